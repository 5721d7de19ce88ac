// Where backgrounds, object rectangles, object sprites and Sprite2D sprites are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image_records.h"
#include "render/image_layout.h"

namespace {

// 10.5 and 10.2 fields from texels and pixels.
uint16_t Texels105(float v) {
    // Five fraction bits: texel 100 is stored as 3200. The cast drops finer fractions, and values
    // must lie from 0 to just under 2048 to fit.
    return uint16_t(v * 32);
}
// Two fraction bits: pixel 40 is stored as 160. Values must lie from 0 to just under 16384.
uint16_t Pixels102(float v) {
    return uint16_t(v * 4);
}

// The count is compared first and ends the helper when it differs, so the loop doesn't compare
// rectangles that were never placed. Their order matters too, as they are matched by index.
void ExpectQuads(const BackgroundQuads& got, const std::vector<ImageQuad>& want) {
    ASSERT_EQ(got.count, int(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        const ImageQuad& g = got.quads[i];
        const ImageQuad& w = want[i];
        SCOPED_TRACE("rectangle " + std::to_string(i));
        EXPECT_FLOAT_EQ(g.x0, w.x0);
        EXPECT_FLOAT_EQ(g.y0, w.y0);
        EXPECT_FLOAT_EQ(g.x1, w.x1);
        EXPECT_FLOAT_EQ(g.y1, w.y1);
        EXPECT_FLOAT_EQ(g.u0, w.u0);
        EXPECT_FLOAT_EQ(g.v0, w.v0);
        EXPECT_FLOAT_EQ(g.u1, w.u1);
        EXPECT_FLOAT_EQ(g.v1, w.v1);
    }
}

// The scaled flag picks the function under test. The scaled form takes only gameHackId from the
// rules; the other gets them whole. scaleU and scaleV divide the texel coordinates, so 1 leaves
// them in texels. An empty want means that nothing is drawn.
struct BackgroundCase {
    const char* name;
    BackgroundRecord record;
    bool scaled;
    float scaleU, scaleV;
    BackgroundRules rules;
    std::vector<ImageQuad> want;
};

// A 320 x 240 image in a 320 x 240 frame at (0, 0), starting at texel (x, y).
BackgroundRecord Wrapping(float x, float y, uint16_t scale = 1024) {
    BackgroundRecord b = MakeBackground(320, 240);
    b.imageX = Texels105(x);
    b.imageY = Texels105(y);
    // Scales have 10 fraction bits, so 1024 is a scale of 1.
    b.scaleW = b.scaleH = scale;
    return b;
}

// The frame is smaller than the image. At one texel a pixel it shows texels 0 to 160 across and 0
// to 120 down, and its far corner lies at (40 + 160, 20 + 120) = (200, 140).
BackgroundRecord Offset() {
    BackgroundRecord b = MakeBackground(320, 240);
    b.frameX = int16_t(Pixels102(40));
    b.frameY = int16_t(Pixels102(20));
    b.frameW = Pixels102(160);
    b.frameH = Pixels102(120);
    return b;
}

BackgroundRules Game(int32_t id) {
    BackgroundRules r;
    r.gameHackId = id;
    return r;
}

// The colour image is 512 wide and the VI shows 640.
BackgroundRules Wide(uint32_t viWidth) {
    BackgroundRules r;
    r.enableHacks = true;
    r.colorImage = {0, 2, 512, 0x100000, 1024};
    // A width of 0 leaves nothing to scale by, since the height comes from 240 x 512 / viWidth;
    // such a background gives no rectangle.
    r.viWidth = viWidth;
    return r;
}

// The frame stays at 320 x 240 while image size and start vary. A frame shows its size times the
// scale in texels: 0.5 is stored as 512 and gives 320 x 0.5 = 160 across.
BackgroundRecord ScaledBy(float scale, float x, float y, float imageW, float imageH) {
    BackgroundRecord b = MakeBackground(320, 240);
    b.imageW = Pixels102(imageW);
    b.imageH = Pixels102(imageH);
    b.imageX = Texels105(x);
    b.imageY = Texels105(y);
    b.scaleW = b.scaleH = uint16_t(scale * 1024);
    return b;
}

// Each wanted rectangle lists x0, y0, x1, y1, then u0, v0, u1, v1. A split piece starts again at
// texel 0: from texel 100 a 320 wide image has 220 left, and the other 100 pixels show texels 0 to
// 100. At scale 2 those 220 texels cover 110 pixels, and the remaining 210 pixels run to texel
// 420. At scale 0 the end equals the start, 100 + 320 x 0 = 100, and no edge position can be
// divided out.
const BackgroundCase kBackgroundCases[] = {
    {"WholeImageIsOneRectangle",
     Wrapping(0, 0),
     false,
     1,
     1,
     {},
     {{0, 0, 320, 240, 0, 0, 320, 240}}},
    // Starting at texel 100, the image edge falls at x = 220.
    {"WrapInXSplitsInTwo",
     Wrapping(100, 0),
     false,
     1,
     1,
     {},
     {{0, 0, 220, 240, 100, 0, 320, 240}, {220, 0, 320, 240, 0, 0, 100, 240}}},
    {"WrapInYSplitsInTwo",
     Wrapping(0, 40),
     false,
     1,
     1,
     {},
     {{0, 0, 320, 200, 0, 40, 320, 240}, {0, 200, 320, 240, 0, 0, 320, 40}}},
    {"WrapInBothSplitsInFour",
     Wrapping(100, 40),
     false,
     1,
     1,
     {},
     {{0, 0, 220, 200, 100, 40, 320, 240},
      {220, 0, 320, 200, 0, 40, 100, 240},
      {0, 200, 220, 240, 100, 0, 320, 40},
      {220, 200, 320, 240, 0, 0, 100, 40}}},
    // Texel coordinates are divided by tile 0's scales (a 512 x 256 surface).
    {"CoordinatesAreDividedByTheTileScales",
     Wrapping(100, 0),
     false,
     512,
     256,
     {},
     {{0, 0, 220, 240, 100 / 512.f, 0, 320 / 512.f, 240 / 256.f},
      {220, 0, 320, 240, 0, 0, 100 / 512.f, 240 / 256.f}}},
    {"FramePlacedOnTheScreen", Offset(), false, 1, 1, {}, {{40, 20, 200, 140, 0, 0, 160, 120}}},
    // Game 21 draws one rectangle running past the image edges.
    {"Game21NeverSplits",
     Wrapping(100, 40),
     false,
     1,
     1,
     Game(21),
     {{0, 0, 320, 240, 100, 40, 420, 280}}},
    // 512 wide like the colour image: 640 wide as the VI, 240 x 512 / 640 = 192 lines.
    {"WideImageFollowsTheViWidth",
     MakeBackground(512, 240),
     false,
     1,
     1,
     Wide(640),
     {{0, 0, 640, 192, 0, 0, 640, 192}}},
    {"WideImageWithoutViWidthDrawsNothing", MakeBackground(512, 240), false, 1, 1, Wide(0), {}},
    {"EmptyFrameDrawsNothing", MakeBackground(0, 0), false, 1, 1, {}, {}},

    // One-cycle form: a scale of 0.5 shows half as many texels.
    {"ScaledIsOneRectangle",
     ScaledBy(0.5, 0, 0, 640, 480),
     true,
     1,
     1,
     {},
     {{0, 0, 320, 240, 0, 0, 160, 120}}},
    {"ScaledIsNotSplitWhereItWraps",
     ScaledBy(1, 100, 40, 320, 240),
     true,
     1,
     1,
     {},
     {{0, 0, 320, 240, 100, 40, 420, 280}}},
    {"ScaledOfGame9SplitsWhereItWraps",
     ScaledBy(1, 100, 0, 320, 240),
     true,
     1,
     1,
     Game(9),
     {{0, 0, 220, 240, 100, 0, 320, 240}, {220, 0, 320, 240, 0, 0, 100, 240}}},
    // At scale 2 the image edge (220 texels on) falls at x = 110 and y = 120.
    {"ScaledOfGame9AtScale2",
     ScaledBy(2, 100, 0, 320, 240),
     true,
     1,
     1,
     Game(9),
     {{0, 0, 110, 120, 100, 0, 320, 240},
      {110, 0, 320, 120, 0, 0, 420, 240},
      {0, 120, 110, 240, 100, 0, 320, 240},
      {110, 120, 320, 240, 0, 0, 420, 240}}},
    {"ScaledOfGame9WithScale0IsNotSplit",
     ScaledBy(0, 100, 40, 320, 240),
     true,
     1,
     1,
     Game(9),
     {{0, 0, 320, 240, 100, 40, 100, 40}}},
};

class BackgroundTable : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundTable, PlacesTheRectangles) {
    const BackgroundCase& c = GetParam();
    // Both forms return the same type, so one comparison serves the whole table.
    const BackgroundQuads got =
        c.scaled ? PlaceScaledBackground(c.record, c.scaleU, c.scaleV, c.rules.gameHackId)
                 : PlaceUnscaledBackground(c.record, c.scaleU, c.scaleV, c.rules);
    ExpectQuads(got, c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundTable, ::testing::ValuesIn(kBackgroundCases),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) {
                             // The case name becomes part of the test's name, so it must be unique
                             // in the table and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

// A 64 x 32 texel object at (40, 20).
ObjectFields Object64x32() {
    ObjectFields f;
    // Positions have two fraction bits, so pixel 40 is stored as 160.
    f.objX = 40 * 4;
    f.objY = 20 * 4;
    // Sizes have five fraction bits, so 64 texels are stored as 2048.
    f.imageW = 64 * 32;
    f.imageH = 32 * 32;
    return f;
}

// Form 0 places the object directly, form 1 is the R form that goes through the matrix. Corners
// are compared as they come, so a flipped object has x0 above x1 or y0 above y1. With placed false
// the four numbers aren't looked at.
struct RectangleCase {
    const char* name;
    ObjectFields fields;
    int form;
    ObjectMatrix matrix;
    bool incTexRectEdge;
    bool placed;
    float x0, y0, x1, y1;
};

// The order is the four factors of the 2 x 2 part, row by row, then the move in x and y, then the
// two base scales.
constexpr ObjectMatrix kIdentity = {1, 0, 0, 1, 0, 0, 1, 1};

// Works on its own copy, so the caller's fields stay as they were. Flag 0x01 flips in S and 0x10
// in T. The scales divide the size: 2048 is 2 and halves it.
ObjectFields With(ObjectFields f, uint8_t flags, uint16_t scaleW = 1024, uint16_t scaleH = 1024) {
    f.flags = flags;
    f.scaleW = scaleW;
    f.scaleH = scaleH;
    return f;
}

// The far corner is start plus size less one pixel: 40 + 64 - 1 = 103 and 20 + 32 - 1 = 51. The
// widened edge leaves out the subtraction and gives 104 and 52. In the R form position and size
// are divided by the base scales 2 and 0.5: x runs from 10 + 40 / 2 = 30 to 30 + 32 - 1 = 61, y
// from 5 + 20 / 0.5 = 45 to 45 + 64 - 1 = 108.
const RectangleCase kRectangleCases[] = {
    {"Plain", Object64x32(), 0, kIdentity, false, true, 40, 20, 103, 51},
    {"FlipSDrawsRightToLeft", With(Object64x32(), 0x01), 0, kIdentity, false, true, 103, 20, 40,
     51},
    {"FlipTDrawsBottomToTop", With(Object64x32(), 0x10), 0, kIdentity, false, true, 40, 51, 103,
     20},
    {"ScaleHalvesTheSize", With(Object64x32(), 0, 2048, 2048), 0, kIdentity, false, true, 40, 20,
     71, 35},
    {"IncTexRectEdgeWidens", Object64x32(), 0, kIdentity, true, true, 40, 20, 104, 52},
    // The R form places through X, Y and the base scales and ignores the flips.
    {"RForm",
     With(Object64x32(), 0x11),
     1,
     {1, 0, 0, 1, 10, 5, 2, 0.5},
     false,
     true,
     30,
     45,
     61,
     108},
    {"ScaleOf0DrawsNothing", With(Object64x32(), 0, 0, 1024), 0, kIdentity, false, false, 0, 0, 0,
     0},
    {"RFormWithBaseScale0DrawsNothing",
     Object64x32(),
     1,
     {1, 0, 0, 1, 0, 0, 0, 1},
     false,
     false,
     0,
     0,
     0,
     0},
};

class ObjectRectangleTable : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(ObjectRectangleTable, PlacesTheCorners) {
    const RectangleCase& c = GetParam();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(PlaceObjectRectangle(MakeObject(c.fields), c.form, c.matrix, c.incTexRectEdge, x0, y0,
                                   x1, y1),
              c.placed);
    // A refused object has no corners to compare; its return value was the whole check.
    if (!c.placed) return;
    EXPECT_FLOAT_EQ(x0, c.x0);
    EXPECT_FLOAT_EQ(y0, c.y0);
    EXPECT_FLOAT_EQ(x1, c.x1);
    EXPECT_FLOAT_EQ(y1, c.y1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectRectangleTable, ::testing::ValuesIn(kRectangleCases),
                         [](const ::testing::TestParamInfo<RectangleCase>& info) {
                             return std::string(info.param.name);
                         });

// The corners go round the object: top left, top right, bottom right, bottom left, named as they
// lie before flips and matrix.
struct SpriteCase {
    const char* name;
    ObjectFields fields;
    ObjectMatrix matrix;
    float x[4], y[4]; // window pixels at a window scale of 2
};

// Unlike rectangles, sprites lose no pixel at the far edge: x runs from 40 x 2 = 80 to (40 + 64) x
// 2 = 208. In the quarter turn the corner (40, 20) goes to x = 100 - 20 = 80 and y = 10 + 40 = 50,
// which is (160, 100) in the window. With factors 2 and 0.5 it goes to (2 x 40 + 8, 0.5 x 20 + 4)
// = (88, 14), or (176, 28).
const SpriteCase kSpriteCases[] = {
    {"IdentityMatrix", Object64x32(), kIdentity, {80, 208, 208, 80}, {40, 40, 104, 104}},
    {"FlipSExchangesLeftAndRight",
     With(Object64x32(), 0x01),
     kIdentity,
     {208, 80, 80, 208},
     {40, 40, 104, 104}},
    {"FlipTExchangesTopAndBottom",
     With(Object64x32(), 0x10),
     kIdentity,
     {80, 208, 208, 80},
     {104, 104, 40, 40}},
    {"HalfScaleThroughTheSprite",
     With(Object64x32(), 0, 2048, 2048),
     kIdentity,
     {80, 144, 144, 80},
     {40, 40, 72, 72}},
    // Quarter turn: x = X - py, y = Y + px.
    {"QuarterTurnAndMove",
     Object64x32(),
     {0, -1, 1, 0, 100, 10, 1, 1},
     {160, 160, 96, 96},
     {100, 228, 228, 100}},
    {"MatrixScalesAndMoves",
     Object64x32(),
     {2, 0, 0, 0.5, 8, 4, 1, 1},
     {176, 432, 432, 176},
     {28, 28, 60, 60}},
};

class ObjectSpriteTable : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(ObjectSpriteTable, MapsTheCornersThroughTheMatrix) {
    const SpriteCase& c = GetParam();
    ObjectSpriteQuad q;
    ASSERT_TRUE(PlaceObjectSprite(MakeObject(c.fields), c.matrix, 2, 2, 0, 0, 64, 32, 64, 32, q));
    // The same for every case: a flip exchanges positions and leaves the texture coordinates with
    // their corners.
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(q.x[i], c.x[i]) << i;
        EXPECT_FLOAT_EQ(q.y[i], c.y[i]) << i;
        EXPECT_FLOAT_EQ(q.u[i], u[i]) << i;
        EXPECT_FLOAT_EQ(q.v[i], v[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectSpriteTable, ::testing::ValuesIn(kSpriteCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             return std::string(info.param.name);
                         });

// The rectangle starts at texel (8, 4) and is 16 x 8, so it ends at (24, 12). Dividing by 64 and
// 32 gives 0.125 to 0.375 both ways.
TEST(ObjectSprite, TexelRectangleIsDividedByTheTileScales) {
    ObjectSpriteQuad q;
    ASSERT_TRUE(
        PlaceObjectSprite(MakeObject(Object64x32()), kIdentity, 1, 1, 8, 4, 16, 8, 64, 32, q));
    const float u[4] = {8 / 64.f, 24 / 64.f, 24 / 64.f, 8 / 64.f};
    const float v[4] = {4 / 32.f, 4 / 32.f, 12 / 32.f, 12 / 32.f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(q.u[i], u[i]) << i;
        EXPECT_FLOAT_EQ(q.v[i], v[i]) << i;
    }
}

// One zero scale is enough to refuse the sprite, as the size is divided by it; here the width's
// scale is a valid 1.
TEST(ObjectSprite, ScaleOf0DrawsNothing) {
    ObjectSpriteQuad q;
    EXPECT_FALSE(PlaceObjectSprite(MakeObject(With(Object64x32(), 0, 1024, 0)), kIdentity, 1, 1, 0,
                                   0, 64, 32, 64, 32, q));
}

// want holds the two corners, the end coordinates in u and v, and the scales left behind. Sizes
// are divided by the scale: at 2 the sprite ends at 10 + 64 / 2 = 42 and 20 + 32 / 2 = 36, leaving
// 1 / 2 = 0.5. For game 10 with scales 2 and 4 the end coordinates shrink as well, to 0.5 and
// 0.25. A flip exchanges the corners while uEnd and vEnd stay at 1.
struct Sprite2DCase {
    const char* name;
    float scaleX, scaleY;
    uint8_t flipX, flipY;
    int32_t game;
    bool placed;
    Sprite2DPlacement want;
};

// A 64 x 32 sprite at (10, 20) in a 64 x 32 texture.
const Sprite2DCase kSprite2DCases[] = {
    // A scale of 2 draws it half as wide and leaves 0.5 behind.
    {"ScaleTwoHalves", 2, 2, 0, 0, 0, true, {10, 20, 42, 36, 1, 1, 0.5f, 0.5f}},
    {"ScaleHalfDoubles", 0.5f, 0.5f, 0, 0, 0, true, {10, 20, 138, 84, 1, 1, 2, 2}},
    {"FlipXExchangesTheEnds", 1, 1, 1, 0, 0, true, {74, 20, 10, 52, 1, 1, 1, 1}},
    {"FlipYExchangesTheEnds", 1, 1, 0, 1, 0, true, {10, 52, 74, 20, 1, 1, 1, 1}},
    // Game 10 loaded a texture of the drawn size: the coordinates end inside it.
    {"Game10ScalesTheCoordinates",
     2,
     4,
     0,
     0,
     10,
     true,
     {10, 20, 42, 28, 0.5f, 0.25f, 0.5f, 0.25f}},
    {"ScaleOf0DrawsNothing", 0, 1, 0, 0, 0, false, {}},
    {"InfiniteScaleDrawsNothing", 1, INFINITY, 0, 0, 0, false, {}},
};

class Sprite2DTable : public ::testing::TestWithParam<Sprite2DCase> {};

TEST_P(Sprite2DTable, PlacesTheSprite) {
    const Sprite2DCase& c = GetParam();
    const Sprite2DState state = {10, 20, c.scaleX, c.scaleY, c.flipX, c.flipY, nullptr};
    // The braces zero the fields that aren't set below, so the result doesn't hang on leftover
    // memory.
    Sprite2DRecord record{};
    record.width = 64;
    record.height = 32;
    Sprite2DPlacement p;
    ASSERT_EQ(PlaceSprite2D(state, record, 64, 32, c.game, p), c.placed);
    // For a zero or infinite scale nothing has to be placed, so p isn't read.
    if (!c.placed) return;
    EXPECT_FLOAT_EQ(p.x0, c.want.x0);
    EXPECT_FLOAT_EQ(p.y0, c.want.y0);
    EXPECT_FLOAT_EQ(p.x1, c.want.x1);
    EXPECT_FLOAT_EQ(p.y1, c.want.y1);
    EXPECT_FLOAT_EQ(p.uEnd, c.want.uEnd);
    EXPECT_FLOAT_EQ(p.vEnd, c.want.vEnd);
    EXPECT_FLOAT_EQ(p.scaleX, c.want.scaleX);
    EXPECT_FLOAT_EQ(p.scaleY, c.want.scaleY);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sprite2DTable, ::testing::ValuesIn(kSprite2DCases),
                         [](const ::testing::TestParamInfo<Sprite2DCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
