// Game rules of the tile extents and the block-load corrections of the alternative
// size method.
#include "texture/texel_decoders.h"
#include "rdp_fixture.h"

namespace {

constexpr uint32_t kImage = 0x10000;

void SetImage(uint32_t format, uint32_t size, uint32_t width) {
    const uint32_t command[2] = {0xFD000000 | (format << 21) | (size << 19) | (width - 1), kImage};
    RdpSetTextureImage(command);
}

struct TileBits {
    uint32_t format = 0, size = 2, line = 0, tmem = 0;
    uint32_t maskS = 0, clampS = 0, maskT = 0, clampT = 0;
};

void SetTile(uint32_t tile, const TileBits& b) {
    const uint32_t command[2] = {
        0xF5000000 | (b.format << 21) | (b.size << 19) | (b.line << 9) | b.tmem,
        (tile << 24) | (b.clampT << 19) | (b.maskT << 14) | (b.clampS << 9) | (b.maskS << 4)};
    RdpSetTile(command);
}

void LoadTile(uint32_t tile, uint32_t lrs, uint32_t lrt) {
    const uint32_t command[2] = {0xF4000000, (tile << 24) | (lrs << 14) | (lrt << 2)};
    RdpLoadTile(command);
}

void LoadBlock(uint32_t tile, uint32_t lrs, uint32_t dxt) {
    const uint32_t command[2] = {0xF3000000, (tile << 24) | (lrs << 12) | dxt};
    RdpLoadBlock(command);
}

// Tile size (0,0)-(lrs,lrt) in whole texels.
void SetTileSize(uint32_t tile, uint32_t lrs, uint32_t lrt) {
    const uint32_t command[2] = {0xF2000000, (tile << 24) | ((lrs * 4) << 12) | (lrt * 4)};
    RdpSetTileSize(command);
}

// Game 35 trims a texture one texel wider than its mask or its image.
struct TrimCase {
    const char* name;
    bool tileLoad;
    uint32_t imageWidth, lrs, lrt;
    TileBits tile;
    uint32_t convertWidth, convertHeight;           // with the rule
    uint32_t plainConvertWidth, plainConvertHeight; // without it
    uint32_t width, height;
};

class GameTrimTable : public RdpTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(GameTrimTable, OneTexelOverTheMaskOrTheImage) {
    const TrimCase& c = GetParam();
    for (int32_t game : {35, 0}) {
        ResetDisplayListState();
        g_gameHackId = game;
        SetImage(0, 2, c.imageWidth);
        SetTile(0, c.tile);
        if (c.tileLoad)
            LoadTile(0, c.lrs, c.lrt);
        else
            LoadBlock(0, 511, 0);
        SetTileSize(0, c.lrs, c.lrt);
        TextureSourceDesc request{};
        ASSERT_TRUE(FillTextureRequest(0, request)) << game;
        const bool rule = game == 35;
        EXPECT_EQ(request.convertWidth, rule ? c.convertWidth : c.plainConvertWidth) << game;
        EXPECT_EQ(request.convertHeight, rule ? c.convertHeight : c.plainConvertHeight) << game;
        EXPECT_EQ(request.width, c.width) << game;
        EXPECT_EQ(request.height, c.height) << game;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameTrimTable,
    ::testing::Values(
        // 33 x 15 loaded, mask S 32: width back to 32 and the odd height made even.
        TrimCase{
            "WiderThanMaskS", true, 64, 32, 14, {0, 2, 9, 0, 5, 0, 4, 0}, 32, 14, 32, 15, 32, 16},
        // 31 x 17 loaded, mask T 16: odd width made even, height back to 16.
        TrimCase{
            "HigherThanMaskT", true, 64, 30, 16, {0, 2, 8, 0, 5, 0, 4, 0}, 30, 16, 31, 16, 32, 16},
        // 33 texels of a 32-texel image: the loaded extents and the convert width.
        TrimCase{"WiderThanTheImage",
                 true,
                 32,
                 32,
                 14,
                 {0, 2, 9, 0, 0, 0, 4, 0},
                 32,
                 14,
                 33,
                 15,
                 33,
                 16},
        // Block load, no masks: only the convert rectangle is trimmed (height 15 to 14).
        TrimCase{"ConvertWidthOverTheImage",
                 false,
                 32,
                 32,
                 14,
                 {0, 2, 9, 0, 0, 0, 0, 0},
                 32,
                 14,
                 33,
                 15,
                 33,
                 15}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

// Games 3 and 34 refuse a second tile that would read past its load.
struct OverrunCase {
    const char* name;
    int32_t game;
    uint32_t tmem, lrs, lrt, loadTexels;
    uint32_t currentTile;
    bool ok;
    uint32_t convertHeight;
};

class LoadOverrunTable : public RdpTest, public ::testing::WithParamInterface<OverrunCase> {};

TEST_P(LoadOverrunTable, NonCurrentTileAgainstTheLoadLength) {
    const OverrunCase& c = GetParam();
    g_gameHackId = c.game;
    SetImage(0, 2, 32);
    TileBits bits;
    bits.line = 8;
    bits.tmem = c.tmem;
    SetTile(1, bits);
    LoadBlock(1, c.loadTexels - 1, 0);
    SetTileSize(1, c.lrs, c.lrt);
    g_rsp.currentTile = c.currentTile;
    TextureSourceDesc request{};
    EXPECT_EQ(FillTextureRequest(1, request), c.ok);
    if (c.ok) {
        EXPECT_EQ(request.convertWidth, c.lrs + 1);
        EXPECT_EQ(request.convertHeight, c.convertHeight);
    }
}

// 16-bit tiles of 16 texels: words = rows x 4; a 256-texel load holds 64 words, the
// rule allows words up to 64 + 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOverrunTable,
    ::testing::Values(OverrunCase{"SeventeenRowsFit", 3, 0, 15, 16, 256, 0, true, 17},
                      OverrunCase{"EighteenRowsOverrun", 3, 0, 15, 17, 256, 0, false, 0},
                      OverrunCase{"EighteenRowsGame34", 34, 0, 15, 17, 256, 0, false, 0},
                      OverrunCase{"EighteenRowsCurrentTile", 3, 0, 15, 17, 256, 1, true, 18},
                      OverrunCase{"EighteenRowsOtherGame", 0, 0, 15, 17, 256, 0, true, 18},
                      // 2 x 2 texels: 1 word, 1 - 4 is negative and compares as unsigned.
                      OverrunCase{"TinyTileUnsigned", 3, 0, 1, 1, 256, 0, false, 0},
                      OverrunCase{"TinyTileCurrent", 3, 0, 1, 1, 256, 1, true, 2},
                      // 32 x 40 at word 256 is cut to 16 rows, but the rule counts the
                      // 320 words asked for: 256 < 316.
                      OverrunCase{"WordsBeforeTheCut", 3, 256, 31, 39, 1024, 0, false, 0},
                      OverrunCase{"CutWithoutTheRule", 0, 256, 31, 39, 1024, 0, true, 16}),
    [](const ::testing::TestParamInfo<OverrunCase>& info) { return std::string(info.param.name); });

// The alternative method widens a clamped or short block-loaded texture to its mask
// when the load's pitch or length says it holds that much.
struct BlockFixCase {
    const char* name;
    uint32_t lrs, lrt, loadTexels, dxt;
    TileBits tile;
    int32_t pitch;
    uint32_t convertWidth, width, convertHeight, height;
};

class BlockLoadFixTable : public RdpTest, public ::testing::WithParamInterface<BlockFixCase> {};

TEST_P(BlockLoadFixTable, AlternativeMethod) {
    const BlockFixCase& c = GetParam();
    g_currentGameOptions.AlternativeTxtSizeMethod = 1;
    SetImage(0, 2, 32);
    SetTile(0, c.tile);
    LoadBlock(0, c.loadTexels - 1, c.dxt);
    SetTileSize(0, c.lrs, c.lrt);
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(request.pitch, c.pitch);
    EXPECT_EQ(request.convertWidth, c.convertWidth);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.convertHeight, c.convertHeight);
    EXPECT_EQ(request.height, c.height);
    EXPECT_EQ(request.linesSwapped, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockLoadFixTable,
    ::testing::Values(
        // 16 of a clamped 32 mask; dxt 256 gives 8 words (64 bytes) a line = 32 texels.
        BlockFixCase{
            "WidthFromThePitch", 15, 15, 512, 256, {0, 2, 8, 0, 5, 1, 0, 0}, 64, 32, 32, 16, 16},
        // dxt 512: 4 words a line, 16 texels, not the mask: left at 16.
        BlockFixCase{
            "PitchNotTheMask", 15, 15, 512, 512, {0, 2, 8, 0, 5, 1, 0, 0}, 32, 16, 32, 16, 16},
        // 8 rows of a clamped 16 mask; 512 texels x 2 / 64 = 16 rows.
        BlockFixCase{
            "HeightFromTheLength", 31, 7, 512, 256, {0, 2, 8, 0, 0, 0, 4, 1}, 64, 32, 32, 16, 16},
        // 256 texels: 8 rows, not the mask: left at 8.
        BlockFixCase{
            "LengthNotTheMask", 31, 7, 256, 256, {0, 2, 8, 0, 0, 0, 4, 1}, 64, 32, 32, 8, 16},
        // One row is always replaced by the rows of the load.
        BlockFixCase{
            "OneRowTakesTheLength", 31, 0, 256, 256, {0, 2, 8, 0, 0, 0, 4, 1}, 64, 32, 32, 8, 16}),
    [](const ::testing::TestParamInfo<BlockFixCase>& info) {
        return std::string(info.param.name);
    });

// A 4-bit tile read from inside a 16-bit block load (not at its start) flips I4 nibbles.
struct FlipCase {
    const char* name;
    uint32_t imageSize, tileSize, tileTmem;
    uint8_t flip;
    int32_t pitch;
    uint32_t address;
};

class I4FlipTable : public RdpTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(I4FlipTable, AlternativeMethod) {
    const FlipCase& c = GetParam();
    g_currentGameOptions.AlternativeTxtSizeMethod = 1;
    g_i4SwizzleFlip = 0;
    SetImage(0, c.imageSize, 32);
    TileBits loader;
    loader.size = c.imageSize;
    SetTile(7, loader);
    LoadBlock(7, 511, 256);
    TileBits bits;
    bits.format = 4;
    bits.size = c.tileSize;
    bits.line = 2;
    bits.tmem = c.tileTmem;
    SetTile(0, bits);
    SetTileSize(0, 31, 15);
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(g_i4SwizzleFlip, c.flip);
    EXPECT_EQ(request.pitch, c.pitch);
    EXPECT_EQ(request.address, c.address);
    g_i4SwizzleFlip = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, I4FlipTable,
    ::testing::Values(
        // Word 32 of a load at word 0: the tile's own line (2 words) and swapped lines.
        FlipCase{"FourBitInsideSixteenBitLoad", 2, 0, 32, 1, 16, kImage + 32 * 8},
        FlipCase{"EightBitTile", 2, 1, 32, 0, 16, kImage + 32 * 8},
        FlipCase{"EightBitLoad", 1, 0, 32, 0, 16, kImage + 32 * 8},
        // At the load's own start the pitch comes from dxt 256: 8 words.
        FlipCase{"AtTheLoadStart", 2, 0, 0, 0, 64, kImage}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

} // namespace
