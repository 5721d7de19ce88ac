// The Sprite2D variants (the type-8 record, the self-patching F3DEX 1.x sprite base and
// its restore) and the background form of the geometry commands.
#include "../s2dex/s2dex_fixture.h"
#include "dlist/rsp_commands.h"
#include "dlist/variant_background.h"
#include "dlist/variant_sprite2d.h"
#include "render/rsp_state.h"

namespace {

class Sprite2DVariantTest : public S2dexTest {
  protected:
    void SetUp() override {
        S2dexTest::SetUp();
        g_spriteState = {0, 0, 1, 1, 0, 0, nullptr};
    }
    // The first 24 bytes of a Sprite2D record of a 16 x 8 RGBA16 image at 0x120000.
    static void FillSprite2D(uint8_t* b) {
        PutWord(b, 0, 0x120000);
        PutHalf(b, 8, 16);
        PutHalf(b, 10, 16);
        PutHalf(b, 12, 8);
        b[15] = 2;
    }
    void PutSprite2D(uint32_t address) {
        uint8_t b[24] = {};
        FillSprite2D(b);
        PutBytes(address, b, 24);
    }
    // A 32-byte type-8 record of that image at (40, -10), scale 2 x 1, whose halves at 22
    // and 24 (3 and 2) become the first texel s and line t.
    void PutType8Record(uint32_t address) {
        uint8_t b[32] = {};
        FillSprite2D(b);
        PutHalf(b, 16, 2048);
        PutHalf(b, 18, 1024);
        PutHalf(b, 20, 0x7777);
        PutHalf(b, 22, 3);
        PutHalf(b, 24, 2);
        PutHalf(b, 26, 160);
        PutHalf(b, 28, uint16_t(-40));
        PutBytes(address, b, 32);
    }
    static void UseType(int32_t type) {
        g_runtimeState.microcodeSelectedLatch = 0;
        SelectMicrocode(type, 0x1000, 0x2000, 0x800);
    }
};

TEST_F(Sprite2DVariantTest, Type8RecordPlacesScalesAndDrawsACopy) {
    PutType8Record(0x10000);
    ServeTexture(16, 8);
    g_spriteState.flipX = g_spriteState.flipY = 1;
    UseType(8);
    RunInMap(0x09000000, 0x00410000); // masked into RDRAM: 0x10000
    ASSERT_EQ(image_->rects.size(), 1u);
    // 16 texels at scale 2 are 8 pixels; 8 lines at scale 1 stay 8.
    EXPECT_FLOAT_EQ(image_->rects[0].x0, 40);
    EXPECT_FLOAT_EQ(image_->rects[0].x1, 48);
    EXPECT_FLOAT_EQ(image_->rects[0].y0, -10);
    EXPECT_FLOAT_EQ(image_->rects[0].y1, -2);
    EXPECT_EQ(g_spriteState.flipX, 0);
    EXPECT_EQ(g_spriteState.flipY, 0);
    EXPECT_FLOAT_EQ(g_spriteState.scaleX, 0.5f) << "the drawing keeps the reciprocal";
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x120000u);
    EXPECT_EQ(cache_.requests[0].left, 3);
    EXPECT_EQ(cache_.requests[0].top, 2);
    // The state points at the copy, not at RDRAM.
    EXPECT_NE(g_spriteState.record, RdramHostSpan(0x10000, 1));
    Sprite2DRecord copy;
    ASSERT_TRUE(ReadSprite2DRecord(g_spriteState, copy));
    EXPECT_EQ(copy.firstS, 3);
    EXPECT_EQ(copy.firstT, 2);
    EXPECT_EQ(copy.width, 16);
    EXPECT_EQ(ReadRdramHalf(0x10010), 2048) << "RDRAM keeps the record";
}

TEST_F(Sprite2DVariantTest, Type8RecordCrossingTheEndOfRdramIsIgnored) {
    const uint32_t end = 0x400000;
    UseType(8);
    RunInMap(0x09000000, end - 24);
    EXPECT_TRUE(image_->rects.empty());
    EXPECT_EQ(g_spriteState.record, nullptr);
    EXPECT_EQ(g_spriteState.flipX, 0);
}

// A game's first sprite before its first base command draws nothing: the record of the
// last game (a copy or RDRAM that may be gone) is forgotten at game start.
TEST_F(Sprite2DVariantTest, GameStartForgetsTheLastGamesSpriteRecord) {
    struct Case {
        const char* name;
        int32_t type;
        uint32_t w1;
    };
    const Case cases[] = {{"type 8 copy", 8, 0x00010000}, {"record in RDRAM", 15, 0x00020000}};
    PutType8Record(0x10000);
    PutSprite2D(0x20000);
    ServeTexture(16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image_->rects.clear();
        UseType(c.type);
        RunInMap(0x09000000, c.w1);
        RunInMap(0xBD000000, 0);
        ASSERT_FALSE(image_->rects.empty()) << "the last game drew its sprite";
        image_->rects.clear();

        ResetDisplayListState();
        UseType(c.type);
        RunInMap(0xBD000000, 0);
        EXPECT_TRUE(image_->rects.empty());
        EXPECT_EQ(g_spriteState.record, nullptr);
    }
}

TEST_F(Sprite2DVariantTest, F3dex1SpriteBasePatchesTheWorkingMapUntilTheSpriteIsDrawn) {
    PutSprite2D(0x10000);
    ServeTexture(16, 8);
    UseType(12);
    ASSERT_EQ(g_activeCommandMap, g_patchedCommandMap);
    RunInMap(0x09000000, 0x00010000);
    EXPECT_EQ(g_spriteState.record, RdramHostSpan(0x10000, 1));
    EXPECT_EQ(g_patchedCommandMap[0x09], SetSpriteBase);
    EXPECT_EQ(g_patchedCommandMap[0xBE], SetSpriteScaleFlip);
    EXPECT_EQ(g_patchedCommandMap[0xBD], DrawSpriteAndRestore);
    EXPECT_EQ(g_f3dex1CommandMap[0xBD], RspPopMatrix) << "the base map is untouched";

    RunInMap(0xBE000000, 0x08000800); // scale 2
    EXPECT_FLOAT_EQ(g_spriteState.scaleX, 2);
    RunInMap(0xBD000000, (40u << 16) | 80u); // at (10, 20)
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].x0, 10);
    EXPECT_FLOAT_EQ(image_->rects[0].x1, 18);
    EXPECT_FLOAT_EQ(image_->rects[0].y1, 24);
    EXPECT_EQ(g_patchedCommandMap[0x09], Gbi1SpriteBase);
    EXPECT_EQ(g_patchedCommandMap[0xBE], RspCullDisplayList);
    EXPECT_EQ(g_patchedCommandMap[0xBD], RspPopMatrix);
}

// Type 1 dispatches through the base map: the patched working copy is not used.
TEST_F(Sprite2DVariantTest, F3dex1SpriteBaseOnTheUnpatchedMapSetsTheBaseOnly) {
    PutSprite2D(0x10000);
    UseType(1);
    ASSERT_EQ(g_activeCommandMap, g_f3dex1CommandMap);
    RunInMap(0x09000000, 0x00010000);
    EXPECT_EQ(g_spriteState.record, RdramHostSpan(0x10000, 1));
    EXPECT_EQ(g_runtimeState.commandMapPatched, 1);
    EXPECT_EQ(g_activeCommandMap[0xBD], RspPopMatrix);
}

// A sprite whose base is set again after a draw patches the map again.
TEST_F(Sprite2DVariantTest, SpriteListOnType19DrawsOnceAndPopsAfterTheRestore) {
    PutSprite2D(0x10000);
    ServeTexture(16, 8);
    UseType(19);
    g_rsp.modelViewTop = 2;
    const uint32_t list[][2] = {{0x09000000, 0x00010000},
                                {0xBD000000, 0},
                                {0xBD000000, 0},
                                {0x09000000, 0x00010000},
                                {0xBD000000, 0}};
    for (const auto& c : list)
        RunInMap(c[0], c[1]);
    EXPECT_EQ(image_->rects.size(), 2u);
    EXPECT_EQ(g_rsp.modelViewTop, 1u) << "the restored 0xBD pops the model-view";
}

// The background form of RspModifyVertex (type 5) and of ZeldaMtx: an object sprite
// through the object matrix.
TEST_F(Sprite2DVariantTest, BackgroundFormDrawsTheObjectSpriteThroughTheMatrix) {
    ObjectFields f;
    f.objX = 8 * 4;
    f.objY = 4 * 4;
    f.imageW = 16 * 32;
    f.imageH = 8 * 32;
    const ObjectDrawRecord record = MakeObject(f);
    PutObject(0x20000, record, kObjectSpriteOffset, kObjectRecordSize);
    g_objectMatrix = {1, 0, 0, 1, 100, 50, 1, 1};
    UseType(5);
    for (uint32_t w0 : {0x02000000u, 0xDA000000u}) {
        image_->quads.clear();
        RunInMap(w0, 0x80020000);
        ASSERT_EQ(image_->quads.size(), 1u) << std::hex << w0;
        const std::vector<RenderVertex>& q = image_->quads[0];
        EXPECT_FLOAT_EQ(q[0].x, 108);
        EXPECT_FLOAT_EQ(q[0].y, 54);
        EXPECT_FLOAT_EQ(q[2].x, 124);
        EXPECT_FLOAT_EQ(q[2].y, 62);
        // 16 x 8 texels of the 64 x 64 tile 0.
        EXPECT_FLOAT_EQ(q[2].u0, 16.0f / 64);
        EXPECT_FLOAT_EQ(q[2].v0, 8.0f / 64);
    }
    image_->quads.clear();
    RunInMap(0x02000000, 0x80FFFFF0); // the record leaves RDRAM
    EXPECT_TRUE(image_->quads.empty());
}

// One game decodes a 16 x 16 YUV block into its colour image at the matrix position.
TEST_F(Sprite2DVariantTest, BackgroundFormOfTheYuvGameDecodesIntoTheColourImage) {
    g_gameHackId = 25;
    g_tiles[7].format = 1;
    g_textureImage = {1, 2, 32, 0x40000, 64};
    for (uint32_t r = 0; r < 16; r++)
        for (uint32_t k = 0; k < 8; k++)
            WriteRdramWord(0x40000 + 64 * r + 4 * k, 0x80FF80FF);
    g_colorImage = {0, 2, 320, 0x100000, 640};
    g_objectMatrix = {1, 0, 0, 1, 20.7f, 10.2f, 1, 1};
    UseType(5);
    RunInMap(0x02000000, 0x80020000);
    EXPECT_TRUE(image_->quads.empty());
    auto pixel = [](uint32_t x, uint32_t y) { return ReadRdramHalf(0x100000 + (y * 320 + x) * 2); };
    // Y 255, U 128, V 128: R, G and B 31.
    EXPECT_EQ(pixel(20, 10), 0xFFFF);
    EXPECT_EQ(pixel(35, 25), 0xFFFF);
    EXPECT_EQ(pixel(36, 25), 0);
    EXPECT_EQ(pixel(20, 26), 0);
    EXPECT_EQ(pixel(19, 10), 0);
    g_tiles[7].format = 0; // not YUV: the object sprite
    ObjectFields f;
    f.imageW = 16 * 32;
    f.imageH = 16 * 32;
    PutObject(0x20000, MakeObject(f), kObjectSpriteOffset, kObjectRecordSize);
    RunInMap(0x02000000, 0x80020000);
    EXPECT_EQ(image_->quads.size(), 1u);
}

// Type 14 copies tile 0's texture into the 16-bit colour image at the matrix position.
TEST_F(Sprite2DVariantTest, Type14BackgroundCopiesTheTileTextureIntoTheColourImage) {
    g_fakeCombiner->UseTextures(true, false);
    const uint32_t image[2] = {0xFD100000 | 3, 0x120000};
    RdpSetTextureImage(image);
    const uint32_t tile[2] = {0xF5100000 | (1 << 9), 0};
    RdpSetTile(tile);
    Run(RdpLoadTile, 0xF4000000, 0x0000C004); // 4 x 2 texels
    Run(RdpSetTileSize, 0xF2000000, 0x0000C004);
    ServeTexture(4, 2);
    const uint32_t texels[2][4] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF},
                                   {0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFF08F800}};
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 4; x++)
            texture_->SetTexel(x, y, texels[y][x]);
    g_colorImage = {0, 2, 320, 0x100000, 640};
    g_objectMatrix = {1, 0, 0, 1, 10.9f, 5.5f, 1, 1};
    UseType(14);
    RunInMap(0xDA000000, 0);
    // The top five bits of each colour and the top bit of alpha.
    const uint16_t want[2][4] = {{0xF801, 0x07C1, 0x003F, 0xFFFE},
                                 {0x8421, 0x0001, 0xFFFF, 0x0FC1}};
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(ReadRdramHalf(0x100000 + ((5 + y) * 320 + 10 + x) * 2), want[y][x]) << x << y;
    EXPECT_EQ(ReadRdramHalf(0x100000 + (5 * 320 + 14) * 2), 0);
    EXPECT_TRUE(image_->rects.empty() && image_->quads.empty()) << "nothing is drawn";
}

} // namespace
