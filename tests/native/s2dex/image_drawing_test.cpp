// The renderer's image drawing: frame buffers, Sprite2D, object rectangles and sprites,
// backgrounds, with their frame-buffer bookkeeping.
#include "s2dex_fixture.h"

namespace {

// Corner 0 is the upper left and corner 1 the lower right; u and v are fractions of the texture's
// surface. A mismatch is reported at a line in here, not at the caller's, so look at the test
// name. Callers assert the number of rectangles first because they index into the list.
void ExpectRect(const DrawnRect& r, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1) {
    EXPECT_FLOAT_EQ(r.x0, x0);
    EXPECT_FLOAT_EQ(r.y0, y0);
    EXPECT_FLOAT_EQ(r.x1, x1);
    EXPECT_FLOAT_EQ(r.y1, y1);
    EXPECT_FLOAT_EQ(r.u0, u0);
    EXPECT_FLOAT_EQ(r.v0, v0);
    EXPECT_FLOAT_EQ(r.u1, u1);
    EXPECT_FLOAT_EQ(r.v1, v1);
}

// Searches the whole call log, so it tells that blending was switched off at some point, not that
// it is still off at the end.
bool BlenderDisabled() {
    for (const std::string& c : g_fakeBlender->calls)
        if (c == "DisableBlending") return true;
    return false;
}

class ImageDrawingTest : public S2dexTest {
  protected:
    // The base set-up runs first, since the values below go on top of its state.
    void SetUp() override {
        S2dexTest::SetUp();
        host_->vi[2] = 320;      // VI width
        // 0x280 is 640 bytes, one line of 320 pixels of 16 bits, so the renderer has to step back
        // a line to reach 0x100000.
        host_->vi[1] = 0x100280; // VI origin: line 1 of the image at 0x100000
        // The current color image lies at 0x200000, away from the VI image, so a request's address
        // shows which of the two was read.
        g_colorImage = {0, 2, 320, 0x200000, 640};
    }
    // A 24-byte Sprite2D record of an RGBA16 64 x 32 image in RDRAM.
    void PutSprite2D(uint32_t address) {
        // Zeroed first, so the bytes not written below read as 0.
        uint8_t b[24] = {};
        PutWord(b, 0, 0x120000);
        PutWord(b, 4, 0x130000);
        PutHalf(b, 8, 64);
        PutHalf(b, 10, 64);
        PutHalf(b, 12, 32);
        b[14] = 0;
        // Format 0 with size 2 is 16-bit RGBA.
        b[15] = 2;
        PutBytes(address, b, 24);
    }
};

TEST_F(ImageDrawingTest, ViFrameBufferCoversTheScreen) {
    ServeTexture(320, 240, 512, 256);
    // With 1 as first argument the rectangle arguments can stay 0: the 320 x 240 area comes from
    // the screen.
    render_->DrawRdramFrameBuffer(1, 0, 0, 0, 0);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x100000u);
    EXPECT_TRUE(render_->Has("BindTileTexture 0"));
    EXPECT_TRUE(render_->Has("EnableDepthBuffer 0"));
    EXPECT_TRUE(render_->Has("EnableDepthWrite 0"));
    EXPECT_TRUE(render_->Has("EnableAlphaTest 0"));
    EXPECT_TRUE(BlenderDisabled());
    ASSERT_EQ(image_->rects.size(), 1u);
    // The texture covers 320 of 512 columns and 240 of 256 rows of its surface.
    ExpectRect(image_->rects[0], 0, 0, 320, 240, 0, 0, 320.0f / 512, 240.0f / 256);
    EXPECT_EQ(image_->rects[0].diffuse, 0xFFFFFFFFu);
    // The depth must be back at 0 on every way out; the miss test below checks the same for the
    // early return.
    EXPECT_EQ(g_renderNestingDepth, 0);
}

TEST_F(ImageDrawingTest, FrameBufferBlockIsDrawnWhereItLiesWithTheAlphaTest) {
    ServeTexture(32, 24);
    // Left 8, top 16, width 32, height 24: the far corner is (8 + 32, 16 + 24) = (40, 40).
    render_->DrawRdramFrameBuffer(0, 8, 16, 32, 24);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].left, 8);
    EXPECT_EQ(cache_.requests[0].top, 16);
    EXPECT_TRUE(render_->Has("EnableAlphaTest 1"));
    ASSERT_EQ(image_->rects.size(), 1u);
    ExpectRect(image_->rects[0], 8, 16, 40, 40, 0, 0, 1, 1);
}

TEST_F(ImageDrawingTest, FrameBufferMissDrawsAndBindsNothing) {
    // The lookup is still made and recorded, but it yields no entry.
    cache_.serve = false;
    render_->DrawRdramFrameBuffer(1, 0, 0, 0, 0);
    EXPECT_EQ(cache_.requests.size(), 1u);
    EXPECT_FALSE(render_->Has("BindTileTexture 0"));
    EXPECT_TRUE(image_->rects.empty());
    EXPECT_EQ(g_renderNestingDepth, 0);
}

TEST_F(ImageDrawingTest, FrameBufferEntryWithoutTextureDrawsNothing) {
    // An entry whose texture could not be made: an older texture of tile 0 is not drawn.
    ServeTexture(64, 64);
    // Stands for a texture left over from earlier drawing; drawing on the strength of this pointer
    // alone would show the wrong image.
    g_tileTextures[0].textureObject = texture_.get();
    // Unlike a miss, the cache does return an entry here, only without a device texture, so the
    // draw has to check both.
    cache_.entry.deviceTexture = nullptr;
    render_->DrawRdramFrameBuffer(1, 0, 0, 0, 0);
    EXPECT_TRUE(image_->rects.empty());
}

TEST_F(ImageDrawingTest, FirstImageAfterAColorImageChangeActivatesTheRenderTexture) {
    ServeTexture(320, 240);
    const BackgroundRecord b = MakeBackground(320, 240);
    render_->DrawUnscaledBackground(b);
    // Comparing the whole list also proves that the activation happened once and that no other
    // emulator call was made.
    EXPECT_EQ(emulator_.calls, std::vector<std::string>{"ActivateRenderTexture"});
    EXPECT_EQ(g_fakeCombiner->applyCount, 1);
    emulator_.calls.clear();
    // Set by hand to stand for drawing that has already happened since the color image changed;
    // the second draw must then skip the activation but still add its rectangle.
    g_runtimeState.drawnSinceColorImageChange = 1;
    render_->DrawUnscaledBackground(b);
    EXPECT_TRUE(emulator_.calls.empty());
    EXPECT_EQ(image_->rects.size(), 2u);
}

TEST_F(ImageDrawingTest, DrawingIntoARenderTextureMarksIt) {
    RenderTextureRecord target{};
    target.imageHeight = 120;
    // Neither 0 nor the image height, so the 120 expected below can only have been written by the
    // draw.
    target.knownHeight = 3;
    g_currentRenderTexture = &target;
    g_runtimeState.renderTextureActive = 1;
    ServeTexture(64, 32);
    // Drawing an object rectangle does not load a texture, so tile 0 gets one directly.
    g_tileTextures[0].textureObject = texture_.get();
    ObjectFields f;
    // Positions are in quarter pixels and image sizes in 1/32 texels, hence the factors 4 and 32.
    f.objX = 40 * 4;
    f.objY = 20 * 4;
    f.imageW = 64 * 32;
    f.imageH = 32 * 32;
    render_->DrawObjectRectangle(MakeObject(f), 0);
    EXPECT_EQ(target.knownHeight, 120u);
    EXPECT_EQ(g_runtimeState.drewIntoRenderTexture, 1);
    EXPECT_EQ(g_runtimeState.drewTexturedIntoRenderTexture, 1);
    ASSERT_EQ(image_->rects.size(), 1u);
    // A rectangle ends one pixel short of its size: 40 + 64 - 1 = 103 and 20 + 32 - 1 = 51, while
    // u and v still reach 1. The matrix sprite further down has no such step and ends at 104 and
    // 52 before display scaling.
    ExpectRect(image_->rects[0], 40, 20, 103, 51, 0, 0, 1, 1);
}

TEST_F(ImageDrawingTest, ObjectRectangleTakesThePrimitiveDepthWhenAsked) {
    // Bit 2 of the low other-mode word selects the primitive depth as the depth source.
    g_rdp.otherModeLow = 0x4;
    g_rdp.primitiveDepthFloat = 0.25f;
    ObjectFields f;
    f.imageW = 8 * 32;
    f.imageH = 8 * 32;
    render_->DrawObjectRectangle(MakeObject(f), 0);
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].z, 0.25f);
}

TEST_F(ImageDrawingTest, DisabledObjectBackgroundOnlyActivates) {
    g_currentGameOptions.DisableObjBG = 1;
    ServeTexture(320, 240);
    render_->DrawScaledBackground(MakeBackground(320, 240), 1);
    // The option is looked at after the activation but before the combiner is applied, so the
    // render texture becomes active even though nothing is drawn.
    EXPECT_EQ(emulator_.calls, std::vector<std::string>{"ActivateRenderTexture"});
    EXPECT_EQ(g_fakeCombiner->applyCount, 0);
    EXPECT_TRUE(image_->rects.empty());
}

TEST_F(ImageDrawingTest, ScaledBackgroundSwitchesTheAlphaTestOff) {
    ServeTexture(320, 240);
    render_->DrawScaledBackground(MakeBackground(320, 240), 1);
    EXPECT_TRUE(render_->Has("EnableAlphaTest 0"));
    ASSERT_EQ(image_->rects.size(), 1u);
    // The divisor is 64, not the served size: this test calls no load before the draw. The
    // coordinates therefore run past 1, to 5 and 3.75.
    ExpectRect(image_->rects[0], 0, 0, 320, 240, 0, 0, 320.0f / 64, 240.0f / 64);
}

TEST_F(ImageDrawingTest, BackgroundLoadBindsTile0AndRebindsTheTilesLater) {
    ServeTexture(320, 240, 512, 256);
    // Cleared so that the 1 expected after the load comes from the load. The flag makes later
    // drawing bind the tiles again, which is needed because the background took over tile 0.
    g_textureStateChanged = 0;
    EXPECT_TRUE(render_->LoadBackgroundImage(MakeBackground(320, 240)));
    EXPECT_TRUE(render_->Has("BindTileTextureFromCache 0"));
    EXPECT_EQ(g_tileTextures[0].textureObject, texture_.get());
    EXPECT_EQ(g_textureStateChanged, 1);
    render_->DrawUnscaledBackground(MakeBackground(320, 240));
    // One rectangle in total: the load itself draws nothing.
    ASSERT_EQ(image_->rects.size(), 1u);
    ExpectRect(image_->rects[0], 0, 0, 320, 240, 0, 0, 320.0f / 512, 240.0f / 256);
}

TEST_F(ImageDrawingTest, BackgroundMissReportsNoTexture) {
    cache_.serve = false;
    EXPECT_FALSE(render_->LoadBackgroundImage(MakeBackground(320, 240)));
    EXPECT_FALSE(render_->LoadScaledBackgroundImage(MakeBackground(320, 240)));
    EXPECT_FALSE(render_->LoadBackgroundImage(MakeBackground(0, 0)));
    // Three loads but two requests: the 0 x 0 image is refused before the cache is asked.
    EXPECT_EQ(cache_.requests.size(), 2u);
}

TEST_F(ImageDrawingTest, Sprite2DIsDrawnAtItsScaleAndKeepsTheReciprocal) {
    PutSprite2D(0x110000);
    ServeTexture(64, 32);
    Sprite2DState state = {10, 20, 2.0f, 2.0f, 0, 0, RdramHostSpan(0x110000, 1)};
    render_->DrawSprite2DScaled(state, 0);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x120000u);
    EXPECT_EQ(cache_.requests[0].width, 64u);
    ASSERT_EQ(image_->rects.size(), 1u);
    // The scale divides: 64 / 2 = 32 wide and 32 / 2 = 16 high, giving the corner (42, 36).
    ExpectRect(image_->rects[0], 10, 20, 42, 36, 0, 0, 1, 1);
    // The draw overwrites the scale in the caller's state with its reciprocal, 1 / 2, so the state
    // is not the same input for a second call.
    EXPECT_FLOAT_EQ(state.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(state.scaleY, 0.5f);
}

TEST_F(ImageDrawingTest, Sprite2DCopyOutsideRdramIsRead) {
    // A record copied by a command, in RDRAM's word layout.
    uint8_t copy[24] = {};
    // In big-endian order: image address 0x00120000, a second address 0x00130000, then 16, 16 and
    // 8 as halves, format 0 and size 2.
    const uint8_t bytes[24] = {0x00, 0x12, 0x00, 0x00, 0, 0x13, 0, 0, 0, 16, 0, 16,
                               0,    8,    0,    2,    0, 0,    0, 0, 0, 0,  0, 0};
    // RDRAM keeps each 32-bit word byte-reversed, so byte i lives at i ^ 3: the 0x12 of index 1
    // goes to index 2.
    for (int i = 0; i < 24; i++)
        copy[i ^ 3] = bytes[i];
    ServeTexture(16, 8);
    // The record pointer leads to a local array, so a range check must not refuse a pointer merely
    // for lying outside RDRAM.
    Sprite2DState state = {0, 0, 1.0f, 1.0f, 0, 0, copy};
    render_->DrawSprite2DScaled(state, 0);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x120000u);
    EXPECT_EQ(cache_.requests[0].width, 16u);
    EXPECT_EQ(cache_.requests[0].height, 8u);
    EXPECT_EQ(image_->rects.size(), 1u);
}

TEST_F(ImageDrawingTest, Sprite2DWithScale0DrawsNothingAndKeepsItsState) {
    PutSprite2D(0x110000);
    ServeTexture(64, 32);
    Sprite2DState state = {10, 20, 0.0f, 2.0f, 0, 0, RdramHostSpan(0x110000, 1)};
    render_->DrawSprite2DScaled(state, 0);
    EXPECT_TRUE(cache_.requests.empty());
    EXPECT_TRUE(image_->rects.empty());
    // Still 2 and not 0.5: the zero in scaleX is noticed before either scale is inverted.
    EXPECT_FLOAT_EQ(state.scaleY, 2.0f);
}

TEST_F(ImageDrawingTest, Sprite2DRecordRunningPastRdramIsNotRead) {
    // The first byte is inside RDRAM, so the one-byte span is valid, but 20 of the 24 bytes
    // remain. The draw has to check the record's full length itself.
    Sprite2DState state = {0, 0, 1.0f, 1.0f, 0, 0, RdramHostSpan(0x400000 - 20, 1)};
    ServeTexture(64, 32);
    render_->DrawSprite2DScaled(state, 0);
    EXPECT_TRUE(cache_.requests.empty());
    EXPECT_TRUE(image_->rects.empty());
    // The refusal comes before the render texture activation too.
    EXPECT_TRUE(emulator_.calls.empty());
}

TEST_F(ImageDrawingTest, Sprite2DMissDrawsNothing) {
    PutSprite2D(0x110000);
    cache_.serve = false;
    Sprite2DState state = {10, 20, 2.0f, 2.0f, 0, 0, RdramHostSpan(0x110000, 1)};
    render_->DrawSprite2DScaled(state, 0);
    EXPECT_EQ(cache_.requests.size(), 1u);
    EXPECT_TRUE(image_->rects.empty());
}

TEST_F(ImageDrawingTest, ObjectSpriteTakesTheTileSizeWhenGivenNone) {
    ServeTexture(64, 32);
    // The tile's size, 16 x 8, is smaller than the 64 x 32 surface, so the two cannot be confused
    // in the coordinates.
    render_->BindTileTexture(2, texture_.get(), 16, 8, nullptr);
    g_displayState.scaleX = g_displayState.scaleY = 2.0f;
    g_objectMatrix = {1, 0, 0, 1, 0, 0, 1, 1};
    ObjectFields f;
    f.objX = 40 * 4;
    f.objY = 20 * 4;
    f.imageW = 64 * 32;
    f.imageH = 32 * 32;
    // The zeros at the end give no texture size, so that of tile 2 is used.
    render_->DrawObjectSpriteWithMatrix(MakeObject(f), 0, 2, 0, 0, 0, 0);
    ASSERT_EQ(image_->quads.size(), 1u);
    const std::vector<RenderVertex>& q = image_->quads[0];
    // Texels 16 x 8 of a 64 x 32 surface; corners at twice (40, 20)-(104, 52).
    const float x[4] = {80, 208, 208, 80}, y[4] = {40, 40, 104, 104};
    // 16 / 64 and 8 / 32 both come to 0.25. Corners run upper left, upper right, lower right,
    // lower left, so index 2 is opposite index 0.
    const float u[4] = {0, 0.25f, 0.25f, 0}, v[4] = {0, 0, 0.25f, 0.25f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(q[i].x, x[i]) << i;
        EXPECT_FLOAT_EQ(q[i].y, y[i]) << i;
        EXPECT_FLOAT_EQ(q[i].u0, u[i]) << i;
        EXPECT_FLOAT_EQ(q[i].v0, v[i]) << i;
        EXPECT_FLOAT_EQ(q[i].rhw, 1.0f);
        EXPECT_EQ(q[i].diffuse, 0xFFFFFFFFu);
    }
}

TEST_F(ImageDrawingTest, RenderTextureImageReadsTheCurrentRenderTexture) {
    RenderTextureRecord target{};
    target.image = {0, 2, 160, 0x180000, 320};
    target.imageWidth = 160;
    target.imageHeight = 120;
    // With no current render texture the load fails without a request, as the single request
    // counted below confirms.
    EXPECT_FALSE(render_->LoadRenderTextureImage());
    g_currentRenderTexture = &target;
    ServeTexture(160, 120);
    EXPECT_TRUE(render_->LoadRenderTextureImage());
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x180000u);
    EXPECT_EQ(cache_.requests[0].pitch, 320);
}

} // namespace
