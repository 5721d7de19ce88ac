// The sky rectangle of types 2 and 9 and the texture rectangle of types 17 and 19.
#include "variant_fixture.h"

#include "dlist/tiles.h"
#include "texture/memory_device_texture.h"

namespace {

// Keeps the corners of every prepared texture rectangle.
class RectRender : public RecordingRender {
  public:
    std::vector<std::vector<RenderVertex>> rects;
    bool DrawPreparedTexRect() override {
        rects.emplace_back(g_rectVertices, g_rectVertices + 4);
        return RecordingRender::DrawPreparedTexRect();
    }
};

class VariantRectTest : public VariantTest {
  protected:
    void SetUp() override {
        VariantTest::SetUp();
        delete render_;
        rects_ = new RectRender;
        render_ = rects_;
        g_pRender = render_;
        g_displayState.scaleX = g_displayState.scaleY = 1.0f;
        g_fakeCombiner->UseTextures(true, false);
        g_tiles[0].shiftScaleS = g_tiles[0].shiftScaleT = 1.0f;
        g_tileTextures[0] = {nullptr, &texture_, 64, 32, 64.0f, 32.0f, nullptr};
        g_rsp.viewportUlx = 10;
        g_rsp.viewportLrx = 310;
    }
    void TearDown() override {
        g_tileTextures[0] = {nullptr, nullptr, 64, 64, 64.0f, 64.0f, nullptr};
        VariantTest::TearDown();
    }
    static void ExpectCorners(const std::vector<RenderVertex>& v, float x0, float y0, float x1,
                              float y1) {
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[0].x, x0);
        EXPECT_FLOAT_EQ(v[0].y, y0);
        EXPECT_FLOAT_EQ(v[2].x, x1);
        EXPECT_FLOAT_EQ(v[2].y, y1);
    }
    static void ExpectUv(const std::vector<RenderVertex>& v, float u0, float v0, float u1,
                         float v1) {
        EXPECT_FLOAT_EQ(v[0].u0, u0);
        EXPECT_FLOAT_EQ(v[0].v0, v0);
        EXPECT_FLOAT_EQ(v[2].u0, u1);
        EXPECT_FLOAT_EQ(v[2].v0, v1);
    }

    RectRender* rects_ = nullptr;
    MemoryDeviceTexture texture_{64, 32, 0, false};
};

// 40 half commands carrying a shade-and-texture triangle from y 20 to 100 in colour
// R 0x40, G 0x80, B 0xC0, A 0xFF; then the list's own commands.
CommandList SkyList(const CommandList& after) {
    CommandList list(40, {0xB4000000, 0});
    list[0].second = 0xCE000000;
    list[1].second = (100u << 18) | (20u << 2) | 1; // YM 100, YH 20 (fractions ignored)
    list[8].second = 0x01400280;                    // R 0x140 -> 0x40, G 0x280 -> 0x80
    list[9].second = 0x00C000FF;                    // B 0xC0, A 0xFF
    list.insert(list.end(), after.begin(), after.end());
    return list;
}

TEST_F(VariantRectTest, SkyPayloadIsOneRectangleOverTheViewportWidth) {
    for (int32_t type : {2, 9}) {
        rects_->rects.clear();
        UseType(type);
        const CommandList list = SkyList({});
        PutList(0x10000, list);
        RunAt(0x10000, list[0].first, list[0].second);
        ASSERT_EQ(rects_->rects.size(), 1u) << type;
        const auto& v = rects_->rects[0];
        // From the viewport's left to its right edge, the texture stretched over it.
        ExpectCorners(v, 10, 20, 310, 100);
        ExpectUv(v, 0, 0, 1, 1);
        EXPECT_EQ(v[0].diffuse, 0xFF4080C0u);
        EXPECT_EQ(Pc(), 0x10000u + 40 * 8) << "the 39 payload commands are skipped";
    }
}

TEST_F(VariantRectTest, ListGoesOnWithTheCommandAfterTheSkyPayload) {
    g_rdp.geometryMode = 0;
    RunList(2, SkyList({{0xB7000000, 0x40}, {0xB8000000, 0}}));
    EXPECT_EQ(rects_->rects.size(), 1u);
    EXPECT_EQ(g_rdp.geometryMode, 0x40u) << "the 41st command ran";
    EXPECT_EQ(g_runtimeState.commandsRun, 3u);
}

TEST_F(VariantRectTest, HalfCommandsWithoutASkyPayloadStayHalfCommands) {
    RunList(2, {{0xB4000000, 0xCD000000}, {0xB7000000, 0x8}, {0xB8000000, 0}});
    EXPECT_TRUE(rects_->rects.empty());
    EXPECT_EQ(g_runtimeState.commandsRun, 3u);
    // A payload running past the end of RDRAM.
    const uint32_t end = uint32_t(host_->rdram.size());
    Put(end - 16, 0xB4000000, 0xCE000000);
    Put(end - 8, 0xB8000000, 0);
    SetTask(0x1000, 0x2000, end - 16);
    g_runtimeState.commandsRun = 0;
    RunDisplayList(Task());
    EXPECT_TRUE(rects_->rects.empty());
    EXPECT_EQ(g_runtimeState.commandsRun, 2u);
    EXPECT_EQ(interrupts().back(), kMiSp);
}

TEST_F(VariantRectTest, SkyWithoutTextureOrHeightIsSkippedWithItsPayload) {
    g_tileTextures[0].textureObject = nullptr;
    RunList(2, SkyList({{0xB7000000, 0x10}, {0xB8000000, 0}}));
    EXPECT_TRUE(rects_->rects.empty());
    EXPECT_EQ(g_rdp.geometryMode & 0x10, 0x10u);

    g_tileTextures[0].textureObject = &texture_;
    CommandList flat = SkyList({});
    flat[1].second = (20u << 18) | (20u << 2); // no height
    UseType(2);
    PutList(0x10000, flat);
    RunAt(0x10000, flat[0].first, flat[0].second);
    EXPECT_EQ(Pc(), 0x10000u + 40 * 8);
    g_rsp.viewportLrx = g_rsp.viewportUlx; // no width
    UseType(9);
    PutList(0x10000, SkyList({}));
    RunAt(0x10000, 0xB4000000, 0xCE000000);
    EXPECT_EQ(Pc(), 0x10000u + 40 * 8);
    EXPECT_TRUE(rects_->rects.empty());
}

// (10, 20)-(42, 36) from tile 0, s = 4 and t = 2 texels, one texel a pixel.
constexpr uint32_t kRectW0 = 0xE4000000 | (42u << 14) | (36u << 2);
constexpr uint32_t kRectW1 = (10u << 14) | (20u << 2);
constexpr uint32_t kStWord = (128u << 16) | 64u, kSlopeWord = 0x04000400;

TEST_F(VariantRectTest, TexRectVariantTakesItsOperandsFromOneCommand) {
    for (int32_t type : {17, 19}) {
        rects_->rects.clear();
        UseType(type);
        Put(0x10008, kStWord, kSlopeWord);
        Put(0x10010, 0xB3000000, 0xDEADBEEF); // not read
        RunAt(0x10000, kRectW0, kRectW1);
        ASSERT_EQ(rects_->rects.size(), 1u) << type << ": drawn though colour = depth image";
        ExpectCorners(rects_->rects[0], 10, 20, 42, 36);
        ExpectUv(rects_->rects[0], 4.0f / 64, 2.0f / 32, 36.0f / 64, 18.0f / 32);
        EXPECT_EQ(Pc(), 0x10010u) << type;
        EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 5);
    }
    // The standard command skips a rectangle into the depth image and reads two halves.
    rects_->rects.clear();
    UseType(1);
    Put(0x10008, 0xB4000000, kStWord);
    Put(0x10010, 0xB3000000, kSlopeWord);
    RunAt(0x10000, kRectW0, kRectW1);
    EXPECT_TRUE(rects_->rects.empty());
    EXPECT_EQ(Pc(), 0x10018u);
}

TEST_F(VariantRectTest, TexRectVariantHasNoCompactForm) {
    g_gameHackId = 15;
    UseType(19);
    Put(0x10008, kStWord, kSlopeWord); // neither word is a half command
    RunAt(0x10000, kRectW0, kRectW1);
    ASSERT_EQ(rects_->rects.size(), 1u);
    ExpectUv(rects_->rects[0], 4.0f / 64, 2.0f / 32, 36.0f / 64, 18.0f / 32);
}

} // namespace
