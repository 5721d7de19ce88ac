// Image drawing with render textures, through the real texture cache and frame-buffer
// emulation over fake surfaces: backgrounds and object sprites drawn into an off-screen
// image, images whose texture is that render texture, and the render-texture image.
#include "backend/frame_buffer_emulator.h"
#include "s2dex_fixture.h"
#include "shell/options.h"

namespace {

// The off-screen image: 64 x 32 RGBA16, small enough for a buffer of twice its size.
constexpr uint32_t kOffscreen = 0x300000;
constexpr uint32_t kWidth = 64, kHeight = 32, kBufferScale = 2;
// A 64 x 32 RGBA16 background in RDRAM.
constexpr uint32_t kTexels = 0x140000;

class RenderTextureImageTest : public S2dexTest {
  protected:
    void SetUp() override {
        S2dexTest::SetUp();
        g_drawTextureCache = &g_textureCache;
        g_frameBufferEmulator = &fb_;
        fb_.ResetTracking();
        g_fakeCombiner->UseTextures(true, false);
        EffectiveGameOptions& e = g_effectiveGameOptions;
        e.frameBufferEmulationOn = e.renderToTextureOn = e.checkRenderTextures = 1;
        e.renderToTextureLevel = 2;
        e.hideOffscreenDrawing = 0;
        e.screenUpdate = 1;
        g_pluginOptions.InN64Resolution = 0;
        g_pluginOptions.DoubleSizeForSmallTxtrBuf = 1;
        g_runtimeState.displayListCount = 100;
        g_runtimeState.isNtsc = 1;
        DisplayState& d = g_displayState;
        d.renderWidth = 960;
        d.renderHeight = 720;
        d.n64Width = 320;
        d.n64Height = 240;
        d.scaleX = d.scaleY = 3.0f; // the window: three times the N64 screen
        gDlistStackPointer = -1;    // no commands to look ahead at
        for (uint32_t i = 0; i < kWidth * kHeight; i++)
            WriteRdramHalf(kTexels + 2 * i, 0x07C1);
    }
    void TearDown() override {
        fb_.ResetTracking();
        g_textureCache.FreeAll();
        S2dexTest::TearDown();
    }

    // The game selects the off-screen image under a scissor of its size.
    void SelectOffscreen() {
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = int32_t(kWidth);
        g_rdpScissor.bottom = int32_t(kHeight);
        fb_.OnColorImageChange(ImageDescriptor{0, 2, kWidth, kOffscreen, kWidth * 2});
    }
    // Back to the screen (512 wide: always a displayed image); the render texture is finished.
    void SelectScreen() {
        g_rdpScissor.right = 320;
        g_rdpScissor.bottom = 240;
        fb_.OnColorImageChange(ImageDescriptor{0, 2, 512, 0x100000, 1024});
    }
    // The off-screen image drawn by a background copy of the RDRAM texels, then finished.
    RenderTextureRecord* DrawBackgroundIntoOffscreen() {
        SelectOffscreen();
        const BackgroundRecord b = MakeBackground(kWidth, kHeight, kTexels);
        render_->LoadBackgroundImage(b);
        render_->DrawUnscaledBackground(b);
        RenderTextureRecord* drawn = g_currentRenderTexture;
        SelectScreen();
        return drawn;
    }
    // An object texture record of the tile form for the off-screen image, and a sprite of
    // its size at (10, 20).
    static ObjectDrawRecord OffscreenObject() {
        ObjectFields f;
        f.image = kOffscreen;
        f.widthField = kWidth - 1;       // ((63 + 1) >> 2) << 2 = 64 texels of 16 bits
        f.heightField = 4 * kHeight - 1; // (127 + 1) >> 2 = 32 lines
        f.objX = 10 * 4;
        f.objY = 20 * 4;
        f.imageW = kWidth * 32;
        f.imageH = kHeight * 32;
        return MakeObject(f);
    }
    bool Logged(const std::string& call) const {
        for (const std::string& c : g_deviceLog.calls)
            if (c == call) return true;
        return false;
    }

    FrameBufferEmulator fb_;
};

TEST_F(RenderTextureImageTest, BackgroundDrawnIntoAnOffscreenImageGoesIntoItsRenderTexture) {
    SelectOffscreen();
    const BackgroundRecord b = MakeBackground(kWidth, kHeight, kTexels);
    ASSERT_TRUE(render_->LoadBackgroundImage(b));
    EXPECT_EQ(g_tileTextures[0].cacheEntry->renderTextureIndex, 0); // the texels from RDRAM
    render_->DrawUnscaledBackground(b);
    EXPECT_TRUE(Logged("Bind 128x64"));
    RenderTextureRecord* target = g_currentRenderTexture;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->knownHeight, kHeight);
    EXPECT_EQ(g_runtimeState.drewIntoRenderTexture, 1);
    EXPECT_EQ(g_runtimeState.drewTexturedIntoRenderTexture, 1);
    // Drawn in the buffer's pixels: the image at twice its size.
    ASSERT_EQ(image_->preparedRects.size(), 1u);
    const std::vector<RenderVertex>& v = image_->preparedRects[0];
    EXPECT_FLOAT_EQ(v[2].x, float(kWidth * kBufferScale));
    EXPECT_FLOAT_EQ(v[2].y, float(kHeight * kBufferScale));
    SelectScreen();
    EXPECT_TRUE(Logged("Unbind"));
    EXPECT_EQ(target->inUse, 1); // drawn with a texture: kept for later reads
    EXPECT_NE(target->surface, nullptr);
    EXPECT_FLOAT_EQ(g_displayState.scaleX, 3.0f);
}

TEST_F(RenderTextureImageTest, ObjectSpriteDrawnFirstIsPlacedInTheBuffersPixels) {
    // A sprite scaled 1:1 through an identity matrix, from its tile's RDRAM texture.
    ServeTexture(kWidth, kHeight);
    render_->BindTileTexture(0, texture_.get(), kWidth, kHeight, nullptr);
    SelectOffscreen();
    render_->DrawObjectSpriteWithMatrix(OffscreenObject(), 1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Logged("Bind 128x64"));
    ASSERT_EQ(image_->quads.size(), 1u);
    const std::vector<RenderVertex>& q = image_->quads[0];
    EXPECT_FLOAT_EQ(q[0].x, 10.0f * kBufferScale);
    EXPECT_FLOAT_EQ(q[0].y, 20.0f * kBufferScale);
    EXPECT_FLOAT_EQ(q[2].x, float(10 + kWidth) * kBufferScale);
    EXPECT_FLOAT_EQ(q[2].y, float(20 + kHeight) * kBufferScale);
}

// The render texture holds the 64 x 32 image in its 128 x 64 buffer: every image drawn from
// it reaches the buffer's right and bottom edges at the image's.
TEST_F(RenderTextureImageTest, ImagesFromTheRenderTextureCoverItsWholeBuffer) {
    RenderTextureRecord* source = DrawBackgroundIntoOffscreen();
    ASSERT_NE(source, nullptr);
    const CachedTexture* own = &source->cachedTexture;
    image_->rects.clear();
    image_->preparedRects.clear();
    g_deviceLog.calls.clear();

    // A background copy of it.
    const BackgroundRecord b = MakeBackground(kWidth, kHeight, kOffscreen);
    ASSERT_TRUE(render_->LoadBackgroundImage(b));
    EXPECT_EQ(g_tileTextures[0].cacheEntry, own);
    EXPECT_EQ(g_tileTextures[0].textureObject, source->surface->deviceTexture);
    render_->DrawUnscaledBackground(b);
    ASSERT_EQ(image_->preparedRects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->preparedRects[0][2].u0, 1.0f);
    EXPECT_FLOAT_EQ(image_->preparedRects[0][2].v0, 1.0f);

    // An object rectangle of it.
    const ObjectDrawRecord object = OffscreenObject();
    ASSERT_TRUE(render_->LoadObjectTexture(object, 0));
    EXPECT_EQ(g_tileTextures[0].cacheEntry, own);
    render_->DrawObjectRectangle(object, 0);
    ASSERT_EQ(image_->preparedRects.size(), 2u);
    EXPECT_FLOAT_EQ(image_->preparedRects[1][2].u0, 1.0f);
    EXPECT_FLOAT_EQ(image_->preparedRects[1][2].v0, 1.0f);

    // An object sprite of it.
    render_->DrawObjectSpriteWithMatrix(object, 1, 0, 0, 0, 0, 0);
    ASSERT_EQ(image_->quads.size(), 1u);
    EXPECT_FLOAT_EQ(image_->quads[0][2].u0, 1.0f);
    EXPECT_FLOAT_EQ(image_->quads[0][2].v0, 1.0f);
    EXPECT_FLOAT_EQ(image_->quads[0][0].u0, 0.0f);
    // Nothing was converted from RDRAM or copied: the surface is the texture.
    EXPECT_FALSE(Logged("CopyIntoCachedTexture"));
}

TEST_F(RenderTextureImageTest, RenderTextureImageIsTheFinishedRenderTexture) {
    RenderTextureRecord* source = DrawBackgroundIntoOffscreen();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(g_currentRenderTexture, source);
    ASSERT_TRUE(render_->LoadRenderTextureImage());
    EXPECT_EQ(g_tileTextures[0].cacheEntry, &source->cachedTexture);
    EXPECT_EQ(g_tileTextures[0].textureObject, source->surface->deviceTexture);
    EXPECT_EQ(source->cachedTexture.key.width, kWidth);
    EXPECT_EQ(source->cachedTexture.key.height, kHeight);
    // Written back and freed, its image is read from RDRAM again.
    g_effectiveGameOptions.renderTextureWriteBack = 1;
    RenderTextureRecord* again = DrawBackgroundIntoOffscreen();
    ASSERT_EQ(again, g_currentRenderTexture);
    EXPECT_EQ(again->inUse, 0);
    EXPECT_TRUE(Logged("WriteToRdram " + std::to_string(again - g_renderTextures)));
    ASSERT_TRUE(render_->LoadRenderTextureImage());
    EXPECT_EQ(g_tileTextures[0].cacheEntry->renderTextureIndex, 0);
}

} // namespace
