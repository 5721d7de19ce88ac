/*
 * Drives rectangle fills, textured rectangles and wide lines through the RDP command handlers or
 * straight through the renderer, and checks what reaches the device, RDRAM and the runtime state.
 * Commands are built as raw words; a textured rectangle also reads two half commands from the
 * display list, so those tests place them in RDRAM first. The renderer changes filters and the
 * depth switch around a draw and puts them back, which is why a capturing subclass copies the
 * state at the moment of the draw. Fixture setup points the colour and depth images at separate
 * addresses, and tests that need a depth clear make them coincide.
 */
#include <cmath>

#include "render/vertex_buffer.h"
#include "rdp_fixture.h"

namespace {

// Keeps the filters and the corners the renderer saw at each prepared draw.
class CapturingRender : public RecordingRender {
  public:
    // The filters used here are 0 and 1, so a 9 left in place shows that no prepared draw took
    // place.
    uint32_t filterAtDraw[2] = {9, 9};
    RenderVertex cornersAtDraw[4] = {};
    bool DrawPreparedTexRect() override {
        filterAtDraw[0] = bilinearFilter[0];
        filterAtDraw[1] = bilinearFilter[1];
        // The vertices are a shared global that the next rectangle overwrites, so they are copied
        // rather than referenced.
        for (int i = 0; i < 4; i++)
            cornersAtDraw[i] = g_rectVertices[i];
        return RecordingRender::DrawPreparedTexRect();
    }
    // As a device renderer does: the switch is kept in the RSP state.
    void EnableDepthBuffer(bool on) override {
        // Because switching depth off also clears this field, code that wants to restore the
        // switch has to read it before the first call.
        g_rsp.depthTestOn = on;
        RecordingRender::EnableDepthBuffer(on);
    }
};

class RectTest : public RdpTest {
  protected:
    // The plain recording renderer made by the base class is replaced, and render_, capture_ and
    // g_pRender must all name the new one, since TearDown deletes it through render_. The state
    // describes a 320 x 240 screen in 16-bit colour with a scissor over all of it, so a rectangle
    // is not clipped unless a test narrows the scissor.
    void SetUp() override {
        RdpTest::SetUp();
        delete render_;
        capture_ = new CapturingRender;
        render_ = capture_;
        g_pRender = render_;
        g_displayState.scaleX = g_displayState.scaleY = 1.0f; // the renderer set its own
        g_colorImage.address = 0x100000;
        g_colorImage.width = 320;
        g_colorImage.size = 2;
        g_depthImage.address = 0x200000;
        g_rdpScissor.left = g_rdpScissor.top = 0;
        g_rdpScissor.right = 320;
        g_rdpScissor.bottom = 240;
        render_->ops.clear();
    }
    // A texture rectangle with its two half commands at `pc`.
    void PutHalves(uint32_t pc, uint32_t st, uint32_t slopes) {
        // Each half command takes 8 bytes, so a handler that consumes both leaves the pc at `pc` +
        // 16.
        Put(pc, 0xB4000000, st);
        Put(pc + 8, 0xB3000000, slopes);
        StartLevel(pc);
    }
    CapturingRender* capture_ = nullptr;
};

// Bits 20 and 21 of the high word hold the cycle type: 3 here is fill, and 0 in the next constant
// is one-cycle.
constexpr uint32_t kFillCycle = 0xEF300000;
constexpr uint32_t kOneCycle = 0xEF000000;

// Coordinates are whole pixels placed in 12-bit fields with two fraction bits, hence the shifts by
// 14 and 2. (0xF6, 319, 239) gives 0xF64FC3BC. Values above 1023 would spill into the neighbouring
// field. The first command word takes the lower right corner; with op 0 the same layout makes the
// second word with the upper left corner.
uint32_t RectWord(uint32_t op, uint32_t x, uint32_t y) {
    return (op << 24) | (x << 14) | (y << 2);
}

TEST_F(RectTest, FillOnTheDepthImageClearsDepthAndDrawsNothing) {
    // A colour image at the depth image's address turns the fill into a depth clear, so the
    // renderer must not draw a coloured rectangle as well.
    g_depthImage.address = g_colorImage.address;
    g_rdp.otherModeHigh = kFillCycle;
    Run(RdpFillRect, RectWord(0xF6, 319, 239), 0);
    EXPECT_TRUE(render_->Has("ClearColorAndDepth 0"));
    EXPECT_FALSE(render_->Has("DrawFilledRect 0"));
    EXPECT_EQ(g_runtimeState.rdpCycles, 160);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 7);
}

TEST_F(RectTest, EmulateClearWritesTheFillColourIntoRdram) {
    g_depthImage.address = g_colorImage.address;
    g_currentGameOptions.EmulateClear = 1;
    g_rdp.otherModeHigh = kFillCycle;
    // A 16-bit image takes the low half of the raw colour, 0x1234, for even and odd pixels alike.
    // The fill includes its lower right corner, so (319, 239) is the last pixel written and row
    // 240, at byte offset 240 x 640, stays zero.
    g_rdp.fillColorRaw = 0xABCD1234;
    Run(RdpFillRect, RectWord(0xF6, 319, 239), 0);
    EXPECT_EQ(ReadRdramHalf(0x100000), 0x1234);
    EXPECT_EQ(ReadRdramHalf(0x100000 + 319 * 2), 0x1234);
    EXPECT_EQ(ReadRdramHalf(0x100000 + (239 * 320 + 319) * 2), 0x1234);
    EXPECT_EQ(ReadRdramHalf(0x100000 + 240 * 640), 0); // first pixel past the rectangle
    EXPECT_EQ(ReadRdramHalf(0x100000 - 2), 0);
}

TEST_F(RectTest, EmulateClearStopsAtTheEndOfRdram) {
    // Only 0x100 bytes, or 128 pixels, remain before the 4 MiB of RDRAM end, less than one row of
    // 320. The write has to stop there and still reach the last halfword at 0x3FFFFE.
    g_colorImage.address = g_depthImage.address = 0x3FFF00;
    g_currentGameOptions.EmulateClear = 1;
    g_rdp.otherModeHigh = kFillCycle;
    g_rdp.fillColorRaw = 0x5555;
    Run(RdpFillRect, RectWord(0xF6, 319, 239), 0);
    EXPECT_EQ(ReadRdramHalf(0x3FFFFE), 0x5555);
    EXPECT_EQ(ReadRdramHalf(0x3FFF00), 0x5555);
}

TEST_F(RectTest, GameFourSkipsRunsOfFillRectangles) {
    // With this game number the handler draws nothing and steps over the fills that follow. Two
    // commands of 8 bytes move the pc from 0x800 to 0x810, where the 0xE7 command is left for the
    // interpreter to run.
    g_gameHackId = 4;
    Put(0x800, RectWord(0xF6, 10, 10), 0);
    Put(0x808, RectWord(0xF6, 20, 20), 0);
    Put(0x810, 0xE7000000, 0);
    StartLevel(0x800);
    Run(RdpFillRect, RectWord(0xF6, 5, 5), 0);
    EXPECT_EQ(g_displayListStack[0].pc, 0x810u);
    EXPECT_TRUE(render_->ops.empty());
}

TEST_F(RectTest, FillColourByCycleType) {
    g_rdp.primitiveColor = 0x11223344;
    g_rdp.fillColorConverted = 0xFF00FF00;
    // The XOR applies to the primitive colour and not to the converted fill colour: fill mode
    // passes 0xFF00FF00 unchanged, while one-cycle mode turns 0x11223344 into 0x11223345.
    capture_->diffuseAdjustXor = 0x1;
    g_rdp.otherModeHigh = kFillCycle;
    Run(RdpFillRect, RectWord(0xF6, 10, 10), 0);
    EXPECT_TRUE(render_->Has("DrawFilledRect " + std::to_string(0xFF00FF00u)));
    render_->ops.clear();
    g_rdp.otherModeHigh = kOneCycle;
    Run(RdpFillRect, RectWord(0xF6, 10, 10), 0);
    EXPECT_TRUE(render_->Has("DrawFilledRect " + std::to_string(0x11223344u ^ 1)));
}

TEST_F(RectTest, FillIntoAnEightBitImageIsHiddenWhenOffscreenDrawingIsHidden) {
    g_colorImage.size = 1;
    g_effectiveGameOptions.hideOffscreenDrawing = 1;
    // A hidden fill still returns true, so a caller cannot tell from the result that nothing was
    // drawn.
    EXPECT_TRUE(render_->FillN64Rect(0, 0, 10, 10, 0));
    EXPECT_TRUE(render_->ops.empty());
}

TEST_F(RectTest, FillRestoresTheDepthBuffer) {
    g_rdp.otherModeHigh = kFillCycle;
    // The fill switches depth off for its own draw, and that overwrites this field in the
    // capturing renderer. The last recorded call being a switch to 1 shows that the old value was
    // saved beforehand.
    g_rsp.depthTestOn = 1;
    render_->FillN64Rect(0, 0, 10, 10, 0);
    ASSERT_FALSE(render_->ops.empty());
    EXPECT_EQ(render_->ops.back(), "EnableDepthBuffer 1");
}

TEST_F(RectTest, TexRectOutsideTheScissorConsumesItsHalves) {
    g_fakeCombiner->UseTextures(true, false);
    // The rectangle spans x 10 to 50 and so lies wholly left of the scissor. The handler may skip
    // the binding and the draw but not the half commands: if the pc stayed at 0x900, they would be
    // run as commands of their own.
    g_rdpScissor.left = 100;
    PutHalves(0x900, 0, 0x04000400);
    Run(RdpTexRect, RectWord(0xE4, 50, 50), RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0x910u);
    EXPECT_FALSE(render_->Has("DrawPreparedTexRect"));
    EXPECT_FALSE(render_->Has("BindTileTexture 0"));
}

TEST_F(RectTest, TexRectInsideIsDrawnAndTheTileRestored) {
    g_fakeCombiner->UseTextures(true, false);
    g_rsp.currentTile = 3;
    PutHalves(0x900, 0, 0x04000400);
    // Bits 24 to 26 of the second word name the tile, here 2. The handler makes it current for the
    // draw and then puts tile 3 back. A rectangle counts as two primitives.
    Run(RdpTexRect, RectWord(0xE4, 50, 50), 0x02000000 | RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0x910u);
    EXPECT_TRUE(render_->Has("DrawPreparedTexRect"));
    EXPECT_EQ(g_rsp.currentTile, 3u);
    EXPECT_EQ(g_runtimeState.primitivesInList, 2);
}

TEST_F(RectTest, HalfCommandsBeyondRdramReadAsZero) {
    g_fakeCombiner->UseTextures(true, false);
    // The first half fills the last 8 bytes of RDRAM and the second would start at 0x400000. The
    // pc advances by 16 all the same, so the outcome does not depend on whether the data could be
    // read.
    StartLevel(0x3FFFF8); // the second half lies beyond RDRAM
    Run(RdpTexRect, RectWord(0xE4, 50, 50), RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0x3FFFF8u + 16);
}

// A range of texels from start to end is moved into one period of the tile and turned into texture
// coordinates. The period is 2 to the power of mask, or size when mask is 0. The scale is a
// divisor.
struct FitCase {
    float start, end;
    uint32_t size, mask;
    float scale;
    bool ok;
    float first, last;
};
class FitTable : public ::testing::TestWithParam<FitCase> {};
TEST_P(FitTable, Values) {
    const FitCase& c = GetParam();
    // The -7 is a marker: when the range does not fit, both outputs must keep it, so callers may
    // pass in values they want to retain.
    float first = -7, last = -7;
    EXPECT_EQ(Render::FitTexRectRangeToTile(c.start, c.end, c.size, c.mask, c.scale, first, last),
              c.ok);
    EXPECT_FLOAT_EQ(first, c.first);
    EXPECT_FLOAT_EQ(last, c.last);
}
// With mask 4 the period is 16. The range 8 to 24 crosses the boundary at 16 and is refused, while
// 16 to 32 covers one whole period and gives 0 to 1 even though the divisor is 32. Reversed ends
// give 1 to 0. Negative ranges round down to their period: -8 to -2 becomes 8 to 14 of 16. A size
// of 0 without a mask leaves no period and is refused.
INSTANTIATE_TEST_SUITE_P(Cases, FitTable,
                         ::testing::Values(FitCase{8, 24, 32, 4, 32, false, -7, -7},
                                           FitCase{16, 32, 32, 4, 32, true, 0, 1.0f},
                                           FitCase{3, 10, 32, 0, 32, true, 3 / 32.0f, 10 / 32.0f},
                                           FitCase{32, 16, 32, 4, 32, true, 1.0f, 0},
                                           FitCase{-8, -2, 16, 0, 16, true, 0.5f, 14 / 16.0f},
                                           FitCase{0, 1, 0, 0, 1, false, -7, -7}));

// Lower right corners that the renderer extends so that small or edge-aligned rectangles show
// their full texture. incEdge is the per-game option, and expectX and expectY are the corner after
// growth at scale 1.
struct EdgeCase {
    uint32_t texW, texH;
    int32_t lrx, lry;
    int32_t incEdge;
    float expectX, expectY;
};
// RectTest already derives from the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EdgeTable : public RectTest, public ::testing::WithParamInterface<EdgeCase> {};
TEST_P(EdgeTable, GrowthByTheGameRules) {
    const EdgeCase& c = GetParam();
    g_pluginOptions.EnableHacks = 1;
    g_currentGameOptions.IncTexRectEdge = c.incEdge;
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle;
    g_tileTextures[0].width = c.texW;
    g_tileTextures[0].height = c.texH;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    render_->DrawN64TexRect(10, 10, c.lrx, c.lry, 0, 0, 1.0f, 1.0f, false, 0);
    // Corners run clockwise from the upper left, so index 2 is the lower right one.
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[2].x, c.expectX);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[2].y, c.expectY);
}
// From 10 to 41 is 31 pixels for a 32-texel tile, so both edges grow by one to 42. The 31-texel
// tile with 30 pixels stays at 40 unless the option adds one. A rectangle one pixel high gets two
// more rows, 11 becoming 13, while its width is kept.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeTable,
                         ::testing::Values(EdgeCase{32, 32, 41, 41, 0, 42, 42},
                                           EdgeCase{31, 31, 40, 40, 0, 40, 40},
                                           EdgeCase{31, 31, 40, 40, 1, 41, 41},
                                           EdgeCase{64, 64, 40, 11, 0, 40, 13}));

TEST_F(RectTest, ClampedTexRectDrawsBilinearAndRestoresTheFilters) {
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle | 0x2000; // bilinear in the other mode
    // Address mode 2 is clamping. The renderer starts with point filters, so the 1 seen at the
    // draw must have been set for this rectangle, and the 0 afterwards shows it was put back.
    render_->addressModeU[0] = render_->addressModeV[0] = 2;
    render_->bilinearFilter[0] = render_->bilinearFilter[1] = 0;
    render_->DrawN64TexRect(10, 10, 40, 40, 0, 0, 0.5f, 0.5f, false, 0);
    EXPECT_EQ(capture_->filterAtDraw[0], 1u);
    EXPECT_EQ(capture_->filterAtDraw[1], 1u);
    EXPECT_EQ(render_->bilinearFilter[0], 0u);
    EXPECT_EQ(render_->bilinearFilter[1], 0u);
}

// The filter a texture rectangle is drawn with: the other mode's point sampling
// and copy mode are kept whatever the tile's clamping and the scale.
struct FilterCase {
    // filterBits is the filter field of the other mode: 0 is point, 0x2000 bilinear and 0x3000
    // average. Except in the row where bilinear stays, `before` is the opposite of `expected`, so
    // a draw that leaves the filter alone fails.
    uint32_t cycleBits, filterBits, addressMode;
    float dsdx;
    uint32_t before, expected;
};
class TexRectFilterTable : public RectTest, public ::testing::WithParamInterface<FilterCase> {};
TEST_P(TexRectFilterTable, FilterAtTheDraw) {
    const FilterCase& c = GetParam();
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = c.cycleBits | c.filterBits;
    render_->addressModeU[0] = render_->addressModeV[0] = c.addressMode;
    render_->bilinearFilter[0] = render_->bilinearFilter[1] = c.before;
    render_->DrawN64TexRect(10, 10, 40, 40, 0, 0, c.dsdx, c.dsdx, false, 0);
    EXPECT_EQ(capture_->filterAtDraw[0], c.expected);
    EXPECT_EQ(capture_->filterAtDraw[1], c.expected);
    EXPECT_EQ(render_->bilinearFilter[0], c.before);
}
// Cycle type 2, without the opcode byte that the other two constants carry.
constexpr uint32_t kCopyCycle = 0x00200000;
INSTANTIATE_TEST_SUITE_P(
    Cases, TexRectFilterTable,
    ::testing::Values(FilterCase{kOneCycle, 0, 2, 0.25f, 1, 0},       // point, clamped, magnified
                      FilterCase{kOneCycle, 0, 0, 0.25f, 1, 0},       // point, wrapping
                      FilterCase{kOneCycle, 0x2000, 2, 0.25f, 0, 1},  // bilinear, clamped
                      FilterCase{kOneCycle, 0x3000, 2, 2.0f, 0, 1},   // average, clamped
                      FilterCase{kOneCycle, 0x2000, 0, 0.25f, 1, 1},  // bilinear stays
                      FilterCase{kOneCycle, 0x2000, 0, 1.0f, 1, 0},   // 1:1 is point
                      FilterCase{kCopyCycle, 0x2000, 2, 0.25f, 1, 0}, // copy never filters
                      FilterCase{kCopyCycle, 0, 0, 1.0f, 1, 0}));

TEST_F(RectTest, TexRectWithoutDepthCompareRestoresTheDepthBuffer) {
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle;
    // With no depth compare in the low word, the draw runs with depth off. The switch must be back
    // on afterwards, or later triangles would lose their depth test.
    g_rdp.otherModeLow = 0;
    g_rsp.depthTestOn = 1;
    render_->DrawN64TexRect(10, 10, 40, 40, 0, 0, 1, 1, false, 0);
    ASSERT_FALSE(render_->ops.empty());
    EXPECT_EQ(render_->ops.back(), "EnableDepthBuffer 1");
}

TEST_F(RectTest, TexRectCoordinatesFromTheTile) {
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle;
    // Despite the name, scaleU and scaleV divide: texel 4 of a 64-wide texture becomes 4/64.
    g_tileTextures[0].scaleU = 64;
    g_tileTextures[0].scaleV = 32;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    g_tiles[0].slF2 = 4;
    g_tiles[0].tlF2 = 2;
    // The arguments after the corners are the starting s and t, 8 and 4, and the steps per pixel,
    // 2 and 1. The tile's own offset is taken off both ends of each range.
    render_->DrawN64TexRect(0, 0, 16, 8, 8, 4, 2, 1, false, 0);
    // s0 = 8 - 4, s1 = 16 x 2 + 4; t0 = 4 - 2, t1 = 8 + 2.
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u0, 4 / 64.0f);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u1, 36 / 64.0f);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].v0, 2 / 32.0f);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].v1, 10 / 32.0f);
}

// A fill that looks like a clear of the whole screen presents the finished picture first. It
// qualifies when it starts at the scissor's corner or lies centred in the scissor, judged for each
// axis: in the last row x is centred, as 5 + 314 = 319, but y is neither, as 30 + 100 is not 20 +
// 200 - 1.
TEST_F(RectTest, ScreenClearLookAlikePresents) {
    FakeContext context;
    g_graphicsContext = &context;
    g_effectiveGameOptions.screenUpdate = 6;
    struct Case {
        int32_t ulx, uly, lrx, lry;
        uint32_t width;
        int32_t left, top, right, bottom;
        int presents;
    };
    const Case cases[] = {
        {0, 0, 320, 240, 320, 0, 0, 320, 240, 1},
        {0, 0, 319, 100, 320, 0, 0, 320, 240, 1},
        {10, 10, 50, 50, 320, 0, 0, 320, 240, 0},
        {8, 20, 312, 100, 640, 8, 20, 312, 200, 1}, // at the scissor's corner
        {5, 20, 314, 100, 640, 8, 20, 312, 200, 1}, // centred: 5 + 314 = L + R - 1
        {5, 30, 314, 189, 640, 8, 20, 312, 200, 1}, // 30 + 189 = T + B - 1
        {5, 30, 314, 100, 640, 8, 20, 312, 200, 0},
    };
    for (const Case& c : cases) {
        g_colorImage.width = c.width;
        g_rdpScissor.left = c.left;
        g_rdpScissor.top = c.top;
        g_rdpScissor.right = c.right;
        g_rdpScissor.bottom = c.bottom;
        // Set again for each case because a present uses up the request, and a row expecting one
        // would otherwise fail after an earlier present.
        g_runtimeState.drawnSinceColorImageChange = 1;
        g_runtimeState.screenUpdateRequested = 1;
        g_deviceLog.Clear();
        render_->FillN64Rect(c.ulx, c.uly, c.lrx, c.lry, 0);
        EXPECT_EQ(g_deviceLog.presents, c.presents) << c.ulx << "," << c.uly << "-" << c.lrx;
    }
    // The context lives on this test's stack, so the global must not outlive it.
    g_graphicsContext = nullptr;
}

TEST_F(RectTest, HorizontalLineIsFivePixelsHighAtScaleTwo) {
    g_displayState.scaleX = g_displayState.scaleY = 2;
    g_displayState.windowViewportWidth = 640;
    g_displayState.windowViewportHeight = 480;
    // With a 640-pixel viewport, x -0.5 maps to (1 - 0.5) x 320 = 160 and 0.5 maps to 480. Corners
    // 0 and 1 belong to the same end, so their distance in y is the line's thickness.
    g_projectedPositions[0] = {-0.5f, 0, 0.25f, 1};
    g_projectedPositions[1] = {0.5f, 0, 0.25f, 1};
    EXPECT_TRUE(render_->DrawN64Line(0, 1, 2));
    EXPECT_FLOAT_EQ(render_->lineCorners[1][1] - render_->lineCorners[0][1], 5.0f);
    EXPECT_FLOAT_EQ(render_->lineCorners[0][0], 160.0f);
    EXPECT_FLOAT_EQ(render_->lineCorners[2][0], 480.0f);
    EXPECT_TRUE(render_->Has("DrawWideLine"));
}

TEST_F(RectTest, LineWithEndsAtDifferentDepthsIsNotDrawn) {
    g_projectedPositions[0] = {-0.5f, 0, 0.25f, 1};
    // The depths 0.25 and 0.5 differ, and a wide line is drawn flat at one depth, so the call
    // returns false before reaching the device.
    g_projectedPositions[1] = {0.5f, 0, 0.5f, 1};
    EXPECT_FALSE(render_->DrawN64Line(0, 1, 2));
    EXPECT_FALSE(render_->Has("DrawWideLine"));
    EXPECT_FALSE(render_->DrawN64Line(0, 200, 2));
}

TEST_F(RectTest, PrepareRectVerticesScalesToTheWindow) {
    g_displayState.scaleX = 2;
    g_displayState.scaleY = 3;
    g_tileTextures[0].cacheEntry = nullptr;
    // The lower right corner (5, 6) becomes (5 x 2, 6 x 3). Corner 1 takes the right-hand u and
    // corner 3 the bottom v, which fixes the order as upper left, upper right, lower right, lower
    // left.
    render_->PrepareRectVertices(1, 2, 5, 6, 0, 0, 1, 0.5f, 0xFF, 0x10, 0.5f, 1);
    EXPECT_FLOAT_EQ(g_rectVertices[2].x, 10);
    EXPECT_FLOAT_EQ(g_rectVertices[2].y, 18);
    EXPECT_FLOAT_EQ(g_rectVertices[1].u0, 1);
    EXPECT_FLOAT_EQ(g_rectVertices[3].v0, 0.5f);
    EXPECT_EQ(g_rectVertices[0].diffuse, 0xFFu);
}

TEST_F(RectTest, FillIntoAClearedRenderTextureWritesItsRdramImageOnly) {
    RenderTextureRecord target{};
    target.image.address = 0x180000;
    target.image.size = 1; // 8-bit
    target.imageWidth = 64;
    g_currentRenderTexture = &target;
    g_runtimeState.renderTextureActive = 1;
    g_runtimeState.renderTextureCleared = 1;
    // The value -1 marks a saved rectangle that is still empty. After the fill it holds the grown
    // corners, with left at index 0 and bottom at index 3.
    g_runtimeState.savedFillRect[0] = g_runtimeState.savedFillRect[1] = -1;
    g_runtimeState.savedFillRect[2] = g_runtimeState.savedFillRect[3] = -1;
    g_rdp.otherModeHigh = kFillCycle;
    g_rdp.fillColorRaw = 0x77;
    // Two columns and two rows are written, so bytes 2 and 3 of rows 0 and 1 change and byte 4
    // does not. The image holds one byte per pixel, 64 to a row, so row 1 starts at offset 64. The
    // known height becomes 2, the bottom edge.
    Run(RdpFillRect, RectWord(0xF6, 3, 1), RectWord(0, 2, 0)); // (2,0)-(4,2) after growth
    EXPECT_EQ(ReadRdramByte(0x180000 + 2), 0x77);
    EXPECT_EQ(ReadRdramByte(0x180000 + 64 + 3), 0x77);
    EXPECT_EQ(ReadRdramByte(0x180000 + 4), 0);
    EXPECT_EQ(ReadRdramByte(0x180000 + 128 + 2), 0);
    EXPECT_EQ(target.knownHeight, 2u);
    EXPECT_EQ(g_runtimeState.savedFillRect[0], 2);
    EXPECT_EQ(g_runtimeState.savedFillRect[3], 2);
    EXPECT_FALSE(render_->Has("DrawFilledRect 0"));
    EXPECT_EQ(emulator_.calls, std::vector<std::string>({"ActivateRenderTexture"}));
}

TEST_F(RectTest, GameNineteenMovesTheDepthClearByASignedDifference) {
    g_gameHackId = 19;
    g_colorImage.address = 0x100000;
    g_colorImage.width = 320;
    g_depthImage.address = 0x100000 + 320 * 20; // depth image above the colour image
    // The colour image's address stands in the second depth record, so the fill counts as a depth
    // clear although g_depthImage points elsewhere.
    g_depthImageRecords[1].image.address = 0x100000;
    g_depthImageRecords[1].frameStamp = 0;
    g_depthImageRecords[0].frameStamp = 0;
    g_displayState.scaleX = g_displayState.scaleY = 1;
    g_currentGameOptions.EmulateClear = 1;
    g_rdp.otherModeHigh = kFillCycle;
    g_rdp.fillColorRaw = 0x4242;
    // The command covers rows 10 to 20, and the shift of -10 moves them to 0 to 10. The address
    // difference has to be signed, as the depth image lies above the colour image; an unsigned one
    // would give a huge row number.
    Run(RdpFillRect, RectWord(0xF6, 1, 20), RectWord(0, 0, 10));
    // h = (-6400 / 320) >> 1 = -10: rows 0..10 are written.
    EXPECT_EQ(ReadRdramHalf(0x100000), 0x4242);
    EXPECT_EQ(ReadRdramHalf(0x100000 + 10 * 640), 0x4242);
    EXPECT_EQ(ReadRdramHalf(0x100000 + 11 * 640), 0);
}

TEST_F(RectTest, FlippedTexRectTurnsTheCoordinates) {
    g_rdp.otherModeHigh = kOneCycle;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    g_tileTextures[0].scaleU = g_tileTextures[0].scaleV = 64;
    // The coordinates carry 5 fraction bits, so 64 is 2 and 128 is 4. The slopes carry 10, so
    // 0x0400 is 1 and 0x0800 is 2.
    PutHalves(0xA00, (64u << 16) | 128u, 0x04000800); // s 2, t 4, dsdx 1, dtdy 2
    Run(RdpTexRectFlip, RectWord(0xE5, 40, 20), RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0xA10u);
    EXPECT_EQ(g_runtimeState.drawnSinceColorImageChange, 1);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 6);
    EXPECT_EQ(g_runtimeState.primitivesInList, 2);
    // s0 2, t0 4, s1 = 10 x 1 + 2, t1 = 30 x 2 + 4.
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[0].u0, 2 / 64.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[0].v0, 4 / 64.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[1].u0, 2 / 64.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[1].v0, 1.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[3].u0, 12 / 64.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[3].v0, 4 / 64.0f);
    EXPECT_TRUE(render_->Has("SetAddressModeU 2 0"));
    EXPECT_TRUE(render_->Has("SetAddressModeV 2 0"));
}

TEST_F(RectTest, CompactTexRectFormOfGames15And30) {
    g_fakeCombiner->UseTextures(true, false);
    g_gameHackId = 15;
    Put(0xB00, 0xB4000000, 0);
    // The handler looks at the second opcode before consuming it. When it is not 0xB3, the pc
    // moves by 8 and the 0xE7 command still runs; with 0xB3 in place both halves are consumed.
    Put(0xB08, 0xE7000000, 0); // not a half command: compact form
    StartLevel(0xB00);
    Run(RdpTexRect, RectWord(0xE4, 50, 50), RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0xB08u);
    Put(0xB08, 0xB3000000, 0);
    StartLevel(0xB00);
    Run(RdpTexRect, RectWord(0xE4, 50, 50), RectWord(0, 10, 10));
    EXPECT_EQ(g_displayListStack[0].pc, 0xB10u);
}

TEST_F(RectTest, AccurateMappingFitsAWholePeriodAndClamps) {
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle;
    g_effectiveGameOptions.accurateTextureMapping = 1;
    // Mask 4 repeats every 16 texels. The s range 0 to 16 is exactly one period and becomes 0 to
    // 1, while t ends at 8/16. Clamping then keeps the far edge from wrapping round to the first
    // texel.
    g_tiles[0].maskS = g_tiles[0].maskT = 4;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    g_tileTextures[0].width = g_tileTextures[0].height = 16;
    g_tileTextures[0].scaleU = g_tileTextures[0].scaleV = 16;
    render_->DrawN64TexRect(0, 0, 16, 8, 0, 0, 1, 1, false, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u0, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u1, 1);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].v1, 0.5f);
    EXPECT_TRUE(render_->Has("SetAddressModeU 2 0"));
    EXPECT_TRUE(render_->Has("SetAddressModeV 2 0"));
}

// Copy mode with accurate mapping: pixels 100..107 (the corner widened to 108 by the
// command) show texels 0..7, so the far edge lies 8 texels on, not 7.
TEST_F(RectTest, AccurateCopyRectangleReachesItsLastTexel) {
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kCopyCycle;
    g_effectiveGameOptions.accurateTextureMapping = 1;
    g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1;
    g_tileTextures[0].width = g_tileTextures[0].height = 8;
    g_tileTextures[0].scaleU = g_tileTextures[0].scaleV = 8;
    render_->DrawN64TexRect(100, 40, 108, 48, 0, 0, 1, 1, false, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u0, 0);
    // The far edge is 0 + 8 x 1 = 8 texels of 8. Ending at 7 would give 0.875 and squeeze seven
    // texels over eight pixels.
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u1, 1);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].v0, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].v1, 1);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[2].u0, 1);
}

TEST_F(RectTest, SecondTextureUsesTheNextTile) {
    g_fakeCombiner->UseTextures(true, true);
    g_rdp.otherModeHigh = kOneCycle;
    for (int t = 0; t < 2; t++) {
        g_tiles[t].shiftScaleS = g_tiles[t].shiftScaleT = 1;
        g_tileTextures[t].scaleU = g_tileTextures[t].scaleV = 32;
    }
    // Both textures start from s = 8, and the second tile's own offset of 8 is taken off, so its
    // range is 0 to 16 where the first has 8 to 24.
    g_tiles[1].slF2 = 8;
    render_->DrawN64TexRect(0, 0, 16, 16, 8, 0, 1, 1, false, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[0].u0, 8 / 32.0f);
    EXPECT_FLOAT_EQ(render_->texRectUv[1].u0, 0);
    EXPECT_FLOAT_EQ(render_->texRectUv[1].u1, 16 / 32.0f);
    // In a vertex, u1 is the u of the second texture; in texRectUv it is the far end of one
    // texture's range.
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[2].u1, 16 / 32.0f);
    EXPECT_FLOAT_EQ(capture_->cornersAtDraw[2].u0, 24 / 32.0f);
}

// A texture rectangle from an 8-bit colour-indexed tile into an 8-bit colour-indexed
// render texture goes to the render texture's RDRAM image.
struct IndexedCopyCase {
    const char* name;
    int32_t game;
    // `active` means that drawing goes to the render texture, and `cleared` that it has been
    // cleared.
    uint8_t active, cleared;
    uint32_t tileFormat, tileSize;
    int binds; // BindDrawTextures runs (directly or through the draw)
    // Two for a rectangle that goes through the draw, even if the device then draws nothing, and
    // zero when it is merely copied.
    int32_t primitives;
    uint8_t drewTextured;
    bool deviceDraw;
};

class IndexedCopyTable : public RectTest, public ::testing::WithParamInterface<IndexedCopyCase> {};

TEST_P(IndexedCopyTable, CopyDrawAndFlags) {
    const IndexedCopyCase& c = GetParam();
    g_fakeCombiner->UseTextures(true, false);
    g_rdp.otherModeHigh = kOneCycle;
    g_gameHackId = c.game;
    g_effectiveGameOptions.frameBufferEmulationOn = 1;
    // An 8-bit colour-indexed target, format 2 and size 1. A tile must match both values to take
    // the copy path.
    RenderTextureRecord target{};
    target.image.format = 2;
    target.image.size = 1;
    target.image.address = 0x180000;
    target.imageWidth = 64;
    target.knownHeight = 5;
    g_currentRenderTexture = &target;
    g_runtimeState.renderTextureActive = c.active;
    g_runtimeState.renderTextureCleared = c.cleared;
    g_runtimeState.drawnSinceColorImageChange = 1;
    g_tiles[2].format = c.tileFormat;
    g_tiles[2].size = c.tileSize;
    g_tiles[2].shiftScaleS = g_tiles[2].shiftScaleT = 1;
    g_rsp.currentTile = 0;
    PutHalves(0xC00, 0, 0x04000400);
    // The command names tile 2 while tile 0 is current, so a binding counted for tile 2 shows the
    // switch, and the last check shows it was undone.
    Run(RdpTexRect, RectWord(0xE4, 40, 30), 0x02000000 | RectWord(0, 8, 4));
    EXPECT_EQ(g_displayListStack[0].pc, 0xC10u);
    EXPECT_EQ(render_->Count("BindTileTexture 2"), c.binds);
    EXPECT_EQ(g_runtimeState.primitivesInList, c.primitives);
    EXPECT_EQ(g_runtimeState.drewTexturedIntoRenderTexture, c.drewTextured);
    EXPECT_EQ(render_->Has("DrawPreparedTexRect"), c.deviceDraw);
    // The known height grows from 5 to the rectangle's bottom edge at 30 whenever the render
    // texture is active, including when there is only a copy. It must not move for a draw to the
    // screen.
    EXPECT_EQ(target.knownHeight, c.active ? 30u : 5u);
    EXPECT_EQ(g_rsp.currentTile, 0u);
}

// The cleared flag suppresses the draw just for a matching tile: the four-bit row has it set as
// well, yet is bound and drawn as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexedCopyTable,
    ::testing::Values(
        // Game 9 only binds the texture for the copy.
        IndexedCopyCase{"GameNineCopiesOnly", 9, 1, 0, 2, 1, 1, 0, 0, false},
        // Copied and drawn (the renderer draws nothing into an 8-bit render texture).
        IndexedCopyCase{"CopiedAndDrawn", 0, 1, 0, 2, 1, 1, 2, 0, false},
        IndexedCopyCase{"ClearedTextureIsOnlyCopied", 0, 1, 1, 2, 1, 0, 0, 0, false},
        // Not the render texture's format and size: an ordinary textured rectangle.
        IndexedCopyCase{"SixteenBitTile", 0, 1, 0, 0, 2, 1, 2, 1, false},
        IndexedCopyCase{"FourBitIndexedTile", 0, 1, 1, 2, 0, 1, 2, 1, false},
        // No render texture active: drawn on the screen.
        IndexedCopyCase{"NotRenderingToATexture", 0, 0, 0, 2, 1, 1, 2, 1, true}),
    [](const ::testing::TestParamInfo<IndexedCopyCase>& info) {
        // gtest builds the test names from these strings, so they must be unique and free of
        // spaces and punctuation.
        return std::string(info.param.name);
    });

} // namespace
