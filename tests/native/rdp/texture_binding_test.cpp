// The draw-texture binding's mirrored copy, hi-res and enhancement steps and the
// texture it binds.
#include "texture/memory_device_texture.h"
#include "rdp_fixture.h"

namespace {

// Keeps what each tile was bound to.
class BindingRender : public RecordingRender {
  public:
    DeviceTexture* bound[8] = {};
    uint32_t boundWidth[8] = {}, boundHeight[8] = {};
    void BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width, uint32_t height,
                         CachedTexture* entry) override {
        bound[tile & 7] = texture;
        boundWidth[tile & 7] = width;
        boundHeight[tile & 7] = height;
        RecordingRender::BindTileTexture(tile, texture, width, height, entry);
    }
};

// Notes its own deletion.
class TrackedTexture : public MemoryDeviceTexture {
  public:
    explicit TrackedTexture(bool& deleted)
        : MemoryDeviceTexture(16, 8, 0, false), deleted_(deleted) {}
    ~TrackedTexture() override { deleted_ = true; }

  private:
    bool& deleted_;
};

class MirrorContext : public FakeContext {
  public:
    MirrorContext() { supportsMirrorAddressing = 1; }
};

int g_texturesToRefuse = 0;
DeviceTexture* RefusingMaker(uint32_t width, uint32_t height, int32_t usage) {
    if (g_texturesToRefuse > 0) {
        g_texturesToRefuse--;
        return nullptr;
    }
    return new MemoryDeviceTexture(width, height, usage, false);
}

uint32_t SourceTexel(uint32_t x, uint32_t y) {
    return 0xFF000000u | (y << 8) | x;
}

struct BindCase {
    const char* name;
    uint32_t mirrorS, mirrorT;
    uint32_t option;
    bool deviceMirrors;
    int32_t renderTextureIndex;
    int32_t stateBefore; // with an enhanced texture of 16 x 8 when not 0
    uint8_t hiResLoading;
    int refusedTextures;                    // the factory refuses this many textures first
    int32_t state;                          // afterwards
    uint32_t enhancedWidth, enhancedHeight; // 0: no enhanced texture
    bool keepsTheOldTexture;
};

class TextureBindingTable : public RdpTest, public ::testing::WithParamInterface<BindCase> {
  protected:
    void SetUp() override {
        RdpTest::SetUp();
        delete render_;
        binding_ = new BindingRender;
        render_ = binding_;
        g_pRender = render_;
        g_fakeCombiner->UseTextures(true, false);
    }
    void TearDown() override {
        delete cache_.entry.deviceTexture;
        delete cache_.entry.enhancedTexture;
        cache_.entry = CachedTexture{};
        g_graphicsContext = nullptr;
        g_fakeTextureMaker = nullptr;
        g_texturesToRefuse = 0;
        RdpTest::TearDown();
    }
    BindingRender* binding_ = nullptr;
    bool oldDeleted_ = false; // outlives the entry's textures
};

TEST_P(TextureBindingTable, StepsAndTheBoundTexture) {
    const BindCase& c = GetParam();
    MirrorContext context;
    if (c.deviceMirrors) g_graphicsContext = &context;
    g_pluginOptions.TextureEnhancement = c.option;
    g_pluginOptions.LoadHiResTextures = c.hiResLoading;
    g_texturesToRefuse = c.refusedTextures;
    g_fakeTextureMaker = &RefusingMaker;

    // A 4 x 2 16-bit tile loaded by a tile load.
    const uint32_t image[2] = {0xFD100000 | 3, 0x10000};
    RdpSetTextureImage(image);
    const uint32_t tile[2] = {0xF5100000 | (1 << 9), (c.mirrorT << 18) | (c.mirrorS << 8)};
    RdpSetTile(tile);
    Run(RdpLoadTile, 0xF4000000, 0x0000C004);    // (0,0)-(3,1)
    Run(RdpSetTileSize, 0xF2000000, 0x0000C004); // (0,0)-(3,1)

    auto* device = new MemoryDeviceTexture(4, 2, 0, false);
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 4; x++)
            device->SetTexel(x, y, SourceTexel(x, y));
    CachedTexture& entry = cache_.entry;
    entry.deviceTexture = device;
    entry.renderTextureIndex = c.renderTextureIndex;
    if (c.stateBefore != 0) {
        entry.enhancedTexture = new TrackedTexture(oldDeleted_);
        entry.enhancementState = c.stateBefore;
    }

    BindDrawTextures();
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(entry.enhancementState, c.state);
    if (c.enhancedWidth == 0) {
        EXPECT_EQ(entry.enhancedTexture, nullptr);
        EXPECT_EQ(binding_->bound[0], device);
    } else {
        ASSERT_NE(entry.enhancedTexture, nullptr);
        EXPECT_EQ(entry.enhancedTexture->width, c.enhancedWidth);
        EXPECT_EQ(entry.enhancedTexture->height, c.enhancedHeight);
        EXPECT_EQ(binding_->bound[0], entry.enhancedTexture);
    }
    if (c.stateBefore != 0) EXPECT_EQ(oldDeleted_, !c.keepsTheOldTexture);
    // The N64 size of the texture, whatever is bound.
    EXPECT_EQ(binding_->boundWidth[0], 4u);
    EXPECT_EQ(binding_->boundHeight[0], 2u);
    EXPECT_EQ(cache_.blankRequests, 0);

    if (c.state == 12 && !c.keepsTheOldTexture) {
        // Right half the left half reversed, lower half the upper half upside down.
        auto* mirrored = static_cast<MemoryDeviceTexture*>(entry.enhancedTexture);
        for (uint32_t y = 0; y < c.enhancedHeight; y++)
            for (uint32_t x = 0; x < c.enhancedWidth; x++)
                EXPECT_EQ(mirrored->TexelAt(x, y),
                          SourceTexel(x < 4 ? x : 7 - x, y < 2 ? y : 3 - y))
                    << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureBindingTable,
    ::testing::Values(
        // The mirrored copy is made first and stays in place of the enhancement.
        BindCase{"MirroredCopyInsteadOfTheEnhancement", 1, 1, 3, false, 0, 0, 0, 0, 12, 8, 4,
                 false},
        BindCase{"MirroredInSOnly", 1, 0, 0, false, 0, 0, 0, 0, 12, 8, 2, false},
        BindCase{"EnhancedWithoutMirrorFlags", 0, 0, 1, false, 0, 0, 0, 0, 1, 8, 4, false},
        BindCase{"DeviceMirrorsItself", 1, 1, 0, true, 0, 0, 0, 0, 0, 0, 0, false},
        BindCase{"DeviceMirrorsThenEnhances", 1, 0, 1, true, 0, 0, 0, 0, 1, 8, 4, false},
        // A render texture's entry gets neither.
        BindCase{"RenderTextureEntryUntouched", 1, 1, 1, false, 1, 0, 0, 0, 0, 0, 0, false},
        // An installed hi-res image stays while hi-res loading is on ...
        BindCase{"HiResKeptWhileLoading", 0, 0, 1, false, 0, 11, 1, 0, 11, 16, 8, true},
        // ... and is dropped, then enhanced, when it is off.
        BindCase{"HiResDroppedThenEnhanced", 0, 0, 1, false, 0, 11, 0, 0, 1, 8, 4, false},
        BindCase{"OptionChangeReplacesTheEnhancement", 0, 0, 3, false, 0, 2, 0, 0, 3, 8, 4, false},
        BindCase{"SameOptionKeepsTheEnhancement", 0, 0, 3, false, 0, 3, 0, 0, 3, 16, 8, true},
        BindCase{"MirroredCopyIsNotRedone", 1, 1, 1, false, 0, 12, 0, 0, 12, 16, 8, true},
        // No texture for the mirrored copy: the enhancement runs in its place.
        BindCase{"RefusedMirroredCopyThenEnhanced", 1, 1, 1, false, 0, 0, 0, 1, 1, 8, 4, false}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

} // namespace
