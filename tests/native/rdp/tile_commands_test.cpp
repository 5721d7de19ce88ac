/*
 * Sends raw command words for the tile, tile size and texture image commands and compares what
 * they leave in g_tiles and g_textureImage. The commands share state through lastCommand: setting
 * a tile puts it at 0, and setting its size leaves it at 1. A size command that follows another
 * size command takes a different path, so the tests here set the tile before its first size
 * command. With fullTmemEffective on, that second path is not taken.
 */
#include "rdp_fixture.h"

namespace {

struct SetTileCase {
    uint32_t w0, w1;
    uint32_t tile, format, size, line, tmem, palette;
    uint32_t clampT, mirrorT, maskT, shiftT, clampS, mirrorS, maskS, shiftS;
    float scaleS, scaleT;
};

class SetTileTable : public RdpTest, public ::testing::WithParamInterface<SetTileCase> {};

TEST_P(SetTileTable, FieldsDecoded) {
    const SetTileCase& c = GetParam();
    // Nonzero values are planted first, so the zeros expected below show that the command itself
    // clears the forced flags and lastCommand.
    g_tiles[c.tile].forcedWrapS = g_tiles[c.tile].forcedClampT = 1;
    g_tiles[c.tile].lastCommand = 3;
    g_textureStateChanged = 0;
    Run(RdpSetTile, c.w0, c.w1);
    const TileDescriptor& t = g_tiles[c.tile];
    EXPECT_EQ(t.format, c.format);
    EXPECT_EQ(t.size, c.size);
    EXPECT_EQ(t.line, c.line);
    EXPECT_EQ(t.tmem, c.tmem);
    EXPECT_EQ(t.palette, c.palette);
    EXPECT_EQ(t.clampT, c.clampT);
    EXPECT_EQ(t.mirrorT, c.mirrorT);
    EXPECT_EQ(t.maskT, c.maskT);
    EXPECT_EQ(t.shiftT, c.shiftT);
    EXPECT_EQ(t.clampS, c.clampS);
    EXPECT_EQ(t.mirrorS, c.mirrorS);
    EXPECT_EQ(t.maskS, c.maskS);
    EXPECT_EQ(t.shiftS, c.shiftS);
    // The scale is 1 / 2^shift up to shift 10 and 2^(16 - shift) from 11 on: shift 2 gives 0.25,
    // 11 gives 32 and 15 gives 2.
    EXPECT_FLOAT_EQ(t.shiftScaleS, c.scaleS);
    EXPECT_FLOAT_EQ(t.shiftScaleT, c.scaleT);
    EXPECT_EQ(t.lastCommand, 0);
    EXPECT_EQ(t.forcedWrapS + t.forcedClampT, 0);
    EXPECT_EQ(g_textureStateChanged, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetTileTable,
                         ::testing::Values(
                             // CI 8-bit, line 4, TMEM 256, tile 7, palette 5, clamp T, mask T 5,
                             // shift T 11, mirror S, mask S 6, shift S 2.
                             SetTileCase{0xF5480900, 0x07596D62, 7, 2, 1, 4, 256, 5, 1, 0, 5, 11, 0,
                                         1, 6, 2, 0.25f, 32.0f},
                             // Every field at its maximum on tile 0.
                             SetTileCase{0xF5FFFFFF, 0x00FFFFFF, 0, 7, 3, 0x1FF, 0x1FF, 15, 1, 1,
                                         15, 15, 1, 1, 15, 15, 2.0f, 2.0f},
                             // Shift 10 is the last dividing shift.
                             SetTileCase{0xF5100000, 0x0300280A, 3, 0, 2, 0, 0, 0, 0, 0, 0, 10, 0,
                                         0, 0, 10, 1.0f / 1024, 1.0f / 1024}));

struct TileSizeCase {
    uint32_t uls, ult, lrs, lrt;
    // Corners arrive in quarter texels; the integers drop the fraction and the floats keep it. lrs
    // 0x0FE is 254, so sh is 63 and shF is 63.5.
    int32_t sl, tl, sh, th;
    float slF, shF;
    uint8_t sizeValid;
};

class SetTileSizeTable : public RdpTest, public ::testing::WithParamInterface<TileSizeCase> {};

TEST_P(SetTileSizeTable, FirstCommand) {
    const TileSizeCase& c = GetParam();
    // The tile command puts lastCommand at 0, so the size command after it counts as the first and
    // fills both copies of the corners alike.
    Run(RdpSetTile, 0xF5100000, 0x02000000);
    Run(RdpSetTileSize, 0xF2000000 | (c.uls << 12) | c.ult, 0x02000000 | (c.lrs << 12) | c.lrt);
    const TileDescriptor& t = g_tiles[2];
    EXPECT_EQ(t.sl, c.sl);
    EXPECT_EQ(t.tl, c.tl);
    EXPECT_EQ(t.sh, c.sh);
    EXPECT_EQ(t.th, c.th);
    EXPECT_EQ(t.sl2, c.sl);
    EXPECT_EQ(t.th2, c.th);
    EXPECT_FLOAT_EQ(t.slF, c.slF);
    EXPECT_FLOAT_EQ(t.shF2, c.shF);
    EXPECT_EQ(t.sizeValid, c.sizeValid);
    EXPECT_EQ(t.lastCommand, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetTileSizeTable,
    ::testing::Values(TileSizeCase{0x010, 0x008, 0x0FE, 0x07C, 4, 2, 63, 31, 4.0f, 63.5f, 1},
                      // lrs / 4 below uls / 4.
                      TileSizeCase{0x100, 0, 0x0FC, 0x10, 64, 0, 63, 4, 64.0f, 63.0f, 0},
                      // Empty rectangle with shifts 0.
                      TileSizeCase{0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0}));

TEST_F(RdpTest, SecondTileSizeFillsTheSecondCopy) {
    Run(RdpSetTile, 0xF5100000, 0x02000000);
    Run(RdpSetTileSize, 0xF2010008, 0x020FE07C);
    // With lastCommand already 1, uls 0xFF0 is taken as a small negative offset instead of 1020
    // texels.
    Run(RdpSetTileSize, 0xF2FF0004, 0x02100080);
    const TileDescriptor& t = g_tiles[2];
    EXPECT_EQ(t.sl2, -3); // (0xFF0 - 0xFFF) / 4 toward zero
    EXPECT_FLOAT_EQ(t.slF, -3.75f);
    EXPECT_FLOAT_EQ(t.slF2, -3.75f);
    EXPECT_EQ(t.tl2, 1);
    EXPECT_FLOAT_EQ(t.tlF2, 1.0f);
    EXPECT_EQ(t.sh2, 64);
    EXPECT_EQ(t.th2, 32);
    // The second command leaves the float right and bottom edges alone: lrs 0x100 would give 64.0,
    // yet shF2 keeps 63.5 while the integer sh2 moves to 64. The first integer copy, sl and sh,
    // also keeps its old values.
    EXPECT_FLOAT_EQ(t.shF2, 63.5f);
    EXPECT_FLOAT_EQ(t.thF2, 31.0f);
    EXPECT_EQ(t.sl, 4);
    EXPECT_EQ(t.sh, 63);
    EXPECT_FLOAT_EQ(t.shF, 63.5f);
    EXPECT_EQ(t.sizeValid, 1);
    EXPECT_EQ(t.lastCommand, 1);
}

TEST_F(RdpTest, TileSizeWithFullTmemAlwaysTakesTheFirstPath) {
    g_pluginOptions.fullTmemEffective = 1;
    Run(RdpSetTile, 0xF5100000, 0x02000000);
    Run(RdpSetTileSize, 0xF2010008, 0x020FE07C);
    Run(RdpSetTileSize, 0xF2FF0004, 0x02100080);
    // The 0xFF0 that gave -3 in the test above stays positive here, 4080 / 4 = 1020, and lands in
    // both copies.
    EXPECT_EQ(g_tiles[2].sl, 0xFF0 / 4);
    EXPECT_EQ(g_tiles[2].sl2, 0xFF0 / 4);
    EXPECT_EQ(g_tiles[2].sh, 64);
}

TEST_F(RdpTest, TextureImageKeepsA1024TexelWidth) {
    g_segmentTable[2] = 0x100000;
    // The width field holds the width less one, so 0x3FF means 1024, a value that no longer fits
    // the field's ten bits. The address goes through the segment table: segment 2 at 0x100000 plus
    // offset 0x40.
    Run(RdpSetTextureImage, 0xFD1003FF, 0x02000040);
    EXPECT_EQ(g_textureImage.format, 0u);
    EXPECT_EQ(g_textureImage.size, 2u);
    EXPECT_EQ(g_textureImage.width, 1024u);
    EXPECT_EQ(g_textureImage.bytesPerRow, 2048u);
    EXPECT_EQ(g_textureImage.address, 0x100040u);
    Run(RdpSetTextureImage, 0xFD48001F, 0x00001000); // CI 8-bit, 32 texels
    EXPECT_EQ(g_textureImage.format, 2u);
    EXPECT_EQ(g_textureImage.size, 1u);
    EXPECT_EQ(g_textureImage.width, 32u);
    EXPECT_EQ(g_textureImage.bytesPerRow, 32u);
}

} // namespace
