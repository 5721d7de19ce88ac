/*
 * Drives the texture loads with raw command words and follows their effect up to the texture that
 * gets bound. A test sets the texture image, then a tile, then runs a load, which reads both and
 * notes itself in g_tmemLoads and g_tmemLoadedBits under the tile's TMEM word. FillTextureRequest
 * later turns the tile, its size and the matching load into a TextureSourceDesc, and
 * BindDrawTextures hands that to the cache and the renderer. All of this state is global, so the
 * order of the commands matters. Every test that reads TMEM bytes turns fullTmemEffective on
 * before its load.
 */
#include <vector>

#include "backend/frame_buffer_writeback.h"
#include "combiner/combiner_mux.h"
#include "texture/memory_device_texture.h"
#include "rdp_fixture.h"

namespace {

// The offset counts bytes, while tiles and load records count 8-byte words, so callers multiply by
// 8, as in 508 * 8. Nothing checks the range against the end of g_tmemImage.
std::vector<uint8_t> TmemBytes(uint32_t offset, uint32_t count) {
    return std::vector<uint8_t>(g_tmemImage + offset, g_tmemImage + offset + count);
}

// 16-bit RGBA texture image of `width` texels at `address`.
void SetImage16(uint32_t address, uint32_t width) {
    // The field holds the width less one, so a width of 0 would wrap around and set every bit of
    // the command word.
    const uint32_t command[2] = {0xFD100000 | (width - 1), address};
    RdpSetTextureImage(command);
}

// SetTile for a 16-bit RGBA tile.
void SetTile16(uint32_t tile, uint32_t line, uint32_t tmem) {
    // Neither value is masked: a tmem above 511 would spill into the line field, which starts at
    // bit 9.
    const uint32_t command[2] = {0xF5100000 | (line << 9) | tmem, tile << 24};
    RdpSetTile(command);
}

TEST_F(RdpTest, LoadBlockRecordsTheLoadAndItsWords) {
    SetImage16(0x1000, 1);
    SetTile16(7, 0, 0);
    SetTile16(3, 2, 0); // shares TMEM word 0
    SetTile16(4, 2, 8);
    // Bits are planted on both sides of the load's end. 64 texels of 2 bytes are 128 bytes or 16
    // words, so the load must clear words 1 to 15 and leave word 16 alone.
    g_tmemLoadedBits[0] = (1u << 5);
    g_tmemLoadedBits[0] |= (1u << 16);
    Run(RdpLoadBlock, 0xF3000000, 0x0703F100); // lrs 63, dxt 0x100
    EXPECT_TRUE(IsTmemWordLoaded(0));
    EXPECT_FALSE(IsTmemWordLoaded(5)); // inside the 16 words of the load
    EXPECT_TRUE(IsTmemWordLoaded(16)); // beyond it
    const TmemLoadRecord& rec = g_tmemLoads[0];
    EXPECT_EQ(rec.loadKind, 2);
    EXPECT_EQ(rec.length, 64);
    EXPECT_EQ(rec.dxt, 0x100);
    EXPECT_EQ(rec.swapped, 0);
    EXPECT_EQ(rec.address, 0x1000);
    EXPECT_EQ(rec.size, 2);
    EXPECT_EQ(rec.imageWidth, 1);
    EXPECT_EQ(rec.sh, 63);
    // A block load has no bottom row; the record and the tile keep dxt in th instead, and
    // sizeValid stays 0 until a real size is set.
    EXPECT_EQ(rec.th, 0x100);
    EXPECT_EQ(g_tiles[7].sh, 63);
    EXPECT_EQ(g_tiles[7].th, 0x100);
    EXPECT_EQ(g_tiles[7].sizeValid, 0);
    EXPECT_EQ(g_tiles[7].lastCommand, 2);
    // The load marks every tile that starts at its TMEM word, not just the one it names: tile 3
    // also sits at word 0 and changes, tile 4 at word 8 does not.
    EXPECT_EQ(g_tiles[3].lastCommand, 2);
    EXPECT_EQ(g_tiles[4].lastCommand, 0);
    EXPECT_EQ(g_lastLoadKind, 2);
}

TEST_F(RdpTest, RecordTmemLoadStartStopsAtTheLastWord) {
    // The last of the sixteen 32-bit groups covers words 480 to 511. A load of 100 words from 500
    // would end at 599, so clearing has to stop at 511, and a query for word 512 must answer
    // false.
    g_tmemLoadedBits[15] = 0xFFFFFFFF;
    RecordTmemLoadStart(500, 100);
    EXPECT_TRUE(IsTmemWordLoaded(500));
    EXPECT_FALSE(IsTmemWordLoaded(511));
    EXPECT_TRUE(IsTmemWordLoaded(499));
    EXPECT_FALSE(IsTmemWordLoaded(512));
}

struct BlockCase {
    uint32_t lrs, dxt;
    // Where the list is one byte longer than the load, the final 0 shows that nothing was written
    // past its end: 16 texels fill 32 bytes and the first list has 33.
    std::vector<uint8_t> expected; // TMEM bytes from 0
};
class LoadBlockImageTable : public RdpTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(LoadBlockImageTable, TmemBytesAfterTheOddLineSwaps) {
    g_pluginOptions.fullTmemEffective = 1;
    PutPattern(0x1000, 64);
    SetImage16(0x1000, 1);
    SetTile16(7, 0, 0);
    const BlockCase& c = GetParam();
    Run(RdpLoadBlock, 0xF3000000, 0x07000000 | (c.lrs << 12) | c.dxt);
    EXPECT_EQ(TmemBytes(0, uint32_t(c.expected.size())), c.expected);
    // With dxt 0 the load has no line boundaries to find odd lines by, so the bytes are copied
    // unchanged and the record is marked swapped for later requests.
    EXPECT_EQ(g_tmemLoads[0].swapped, c.dxt == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadBlockImageTable,
    ::testing::Values(
        // 16 texels, one word per line: lines 1 and 3 have their halves exchanged.
        BlockCase{15, 2048, {0,  1,  2,  3,  4,  5,  6,  7,  12, 13, 14, 15, 8,  9,  10, 11, 16,
                             17, 18, 19, 20, 21, 22, 23, 28, 29, 30, 31, 24, 25, 26, 27, 0}},
        // dxt 0: copied as it lies.
        BlockCase{7, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        // Two words per line (dxt 1024): words 2 and 3 swap halves.
        BlockCase{15, 1024, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                             20, 21, 22, 23, 16, 17, 18, 19, 28, 29, 30, 31, 24, 25, 26, 27}}));

TEST_F(RdpTest, LoadBlockBeyondRdramOrTmemCopiesNothing) {
    g_pluginOptions.fullTmemEffective = 1;
    SetImage16(0x3FFFF0, 1); // 16 bytes before the end of RDRAM
    SetTile16(7, 0, 0);
    // The load needs 64 bytes but 16 are left, and the whole copy is dropped instead of being
    // shortened.
    Run(RdpLoadBlock, 0xF3000000, 0x0701F000); // 32 texels = 64 bytes
    EXPECT_EQ(TmemBytes(0, 64), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(g_tmemLoads[0].loadKind, 2); // still recorded

    PutPattern(0x1000, 64, 1);
    SetImage16(0x1000, 1);
    SetTile16(7, 0, 508); // 32 bytes of TMEM left
    // Four words remain from word 508, half of what the load needs. Even the part that would fit
    // is not written.
    Run(RdpLoadBlock, 0xF3000000, 0x0701F000);
    EXPECT_EQ(TmemBytes(508 * 8, 32), std::vector<uint8_t>(32, 0));
}

TEST_F(RdpTest, LoadTileCopiesRowsWithTheLineStrideAndSwapsOddRows) {
    g_pluginOptions.fullTmemEffective = 1;
    PutPattern(0x2000, 64);
    SetImage16(0x2000, 8); // 16 bytes per image line
    SetTile16(7, 1, 0);    // one TMEM word per row
    // Bits 1 and 2 stand for older loads inside the three words written here, so only bit 0, the
    // start of this load, may remain.
    g_tmemLoadedBits[0] = 0x6;
    Run(RdpLoadTile, 0xF4000000, 0x0700C008); // (0,0)-(3,2)
    // Rows start 16 bytes apart in the image but 8 apart in TMEM, so they come from bytes 0, 16
    // and 32. Row 1 has its 4-byte halves exchanged, giving 20 to 23 before 16 to 19.
    const std::vector<uint8_t> expected = {0,  1,  2,  3,  4,  5,  6,  7,  20, 21, 22, 23,
                                           16, 17, 18, 19, 32, 33, 34, 35, 36, 37, 38, 39};
    EXPECT_EQ(TmemBytes(0, 24), expected);
    EXPECT_EQ(g_tmemLoadedBits[0] & 0xF, 1u);
    const TmemLoadRecord& rec = g_tmemLoads[0];
    EXPECT_EQ(rec.loadKind, 3);
    // The length counts texels, 4 across by 3 down, not bytes or words.
    EXPECT_EQ(rec.length, 12);
    EXPECT_EQ(rec.imageWidth, 8);
    EXPECT_EQ(rec.sh, 3);
    EXPECT_EQ(rec.th, 2);
    EXPECT_EQ(g_tiles[7].sizeValid, 1);
    EXPECT_EQ(g_tiles[7].lastCommand, 3);
    EXPECT_EQ(g_lastLoadKind, 3);
}

TEST_F(RdpTest, LoadTileExchangesRowsGivenBottomFirst) {
    SetImage16(0x2000, 8);
    SetTile16(7, 1, 0);
    // The corners arrive as quarter texels, so ult 8 is row 2. The tile ends up with tl 0 and th
    // 2, which keeps the row count positive.
    Run(RdpLoadTile, 0xF4000008, 0x0700C000); // ult 2, lrt 0
    EXPECT_EQ(g_tiles[7].tl, 0);
    EXPECT_EQ(g_tiles[7].th, 2);
}

TEST_F(RdpTest, LoadTileRefusesRowsThatLeaveTmemOrRdram) {
    g_pluginOptions.fullTmemEffective = 1;
    PutPattern(0x2000, 256, 1);
    SetImage16(0x2000, 8);
    // Four rows of 8 bytes, 32 bytes apart, from TMEM byte 4000: the last row would
    // start at byte 4096.
    SetTile16(7, 4, 500);
    Run(RdpLoadTile, 0xF4000000, 0x0700C00C);
    EXPECT_EQ(TmemBytes(4000, 96), std::vector<uint8_t>(96, 0));
    // Unlike the block load above, a refused tile load leaves no record and no loaded bit, so
    // later requests cannot mistake it for a source.
    EXPECT_EQ(g_tmemLoads[500].loadKind, 0);
    EXPECT_FALSE(IsTmemWordLoaded(500));

    // Rows 2048 bytes apart from 4 KB before the end of RDRAM: row 3 lies beyond it.
    SetImage16(0x3FF000, 1024);
    SetTile16(7, 1, 0);
    Run(RdpLoadTile, 0xF4000000, 0x0700C00C);
    EXPECT_EQ(g_tmemLoads[0].loadKind, 0);
    EXPECT_EQ(TmemBytes(0, 64), std::vector<uint8_t>(64, 0));

    // A tile line of 0 loads nothing either.
    SetImage16(0x2000, 8);
    SetTile16(6, 0, 16);
    Run(RdpLoadTile, 0xF4000000, 0x0600C00C);
    EXPECT_EQ(g_tmemLoads[16].loadKind, 0);
}

TEST_F(RdpTest, LoadTlutAtTmem256FillsThePalette) {
    for (uint32_t i = 0; i < 16; i++)
        WriteRdramHalf(0x3000 + 2 * i, uint16_t(0x1000 + i));
    SetImage16(0x3000, 1);
    SetTile16(7, 0, 256);
    g_reversePaletteDirty = 0;
    Run(RdpLoadTlut, 0xF0000000, 0x0703C000);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(g_tlutCopy[i ^ 1], 0x1000 + i) << i;
    // lrs 0x03C is 60 quarter texels, or 15, so the load brings 16 entries and entry 16 must stay
    // untouched.
    EXPECT_EQ(g_tlutCopy[16 ^ 1], 0);
    EXPECT_EQ(g_reversePaletteDirty, 1);
    EXPECT_EQ(g_lastLoadKind, 4);
    EXPECT_EQ(g_tiles[7].lastCommand, 4);
    EXPECT_EQ(g_tiles[7].sh, 15);
}

TEST_F(RdpTest, LoadTlutAtTmem0LeavesThePaletteAndFillsTmemWords) {
    g_pluginOptions.fullTmemEffective = 1;
    for (uint32_t i = 0; i < 4; i++)
        WriteRdramHalf(0x3000 + 2 * i, uint16_t(0xA0B0 + i));
    SetImage16(0x3000, 1);
    SetTile16(7, 0, 0);
    Run(RdpLoadTlut, 0xF0000000, 0x0700C000); // 4 entries
    // Word 0 lies below the palette half of TMEM, so g_tlutCopy must not change even though the
    // TMEM image does.
    for (uint16_t v : g_tlutCopy)
        EXPECT_EQ(v, 0);
    // Each entry takes a whole 8-byte word: its high byte, its low byte, then six zeros. The 24
    // bytes compared cover three of the four entries.
    EXPECT_EQ(TmemBytes(0, 24),
              std::vector<uint8_t>({0xA0, 0xB0, 0, 0, 0,    0,    0, 0, 0xA0, 0xB1, 0, 0,
                                    0,    0,    0, 0, 0xA0, 0xB2, 0, 0, 0,    0,    0, 0}));
}

TEST_F(RdpTest, LoadTlutSkipsEntriesBeyondRdram) {
    SetImage16(0x3FFFFC, 1); // two entries left
    SetTile16(7, 0, 256);
    WriteRdramHalf(0x3FFFFC, 0x1111);
    WriteRdramHalf(0x3FFFFE, 0x2222);
    // Sixteen entries are asked for and two lie inside RDRAM. Those two are still loaded, whereas
    // a block load that runs past the end copies nothing.
    Run(RdpLoadTlut, 0xF0000000, 0x0703C000);
    EXPECT_EQ(g_tlutCopy[0 ^ 1], 0x1111);
    EXPECT_EQ(g_tlutCopy[1 ^ 1], 0x2222);
    EXPECT_EQ(g_tlutCopy[2 ^ 1], 0);
}

struct MaskedCase {
    uint32_t mask;
    // The mirror flag is false in every row of this table, so a change to the mirrored path would
    // not show up here.
    bool clamp, mirror;
    int32_t extent, width, convertWidth;
};
class MaskedExtentTable : public ::testing::TestWithParam<MaskedCase> {};
TEST_P(MaskedExtentTable, Values) {
    const MaskedCase& c = GetParam();
    int32_t w = -1, cw = -1;
    // The outputs start at -1, so a path that leaves either one unset fails. A mask of 5 means 32
    // texels: an extent of 40 becomes 32 when it wraps, while clamping keeps the width at 40 and
    // converts only 32. An extent of 12 converts 12 texels into a width of 32, but an extent of 16
    // without clamp stays 16.
    ComputeMaskedExtent(c.mask, c.clamp, c.mirror, c.extent, w, cw);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(cw, c.convertWidth);
}
INSTANTIATE_TEST_SUITE_P(Cases, MaskedExtentTable,
                         ::testing::Values(MaskedCase{0, false, false, 37, 37, 37},
                                           MaskedCase{5, false, false, 40, 32, 32},
                                           MaskedCase{5, true, false, 40, 40, 32},
                                           MaskedCase{5, false, false, 16, 16, 16},
                                           MaskedCase{5, true, false, 16, 32, 16},
                                           MaskedCase{5, false, false, 12, 32, 12},
                                           MaskedCase{5, false, false, 32, 32, 32},
                                           MaskedCase{8, true, false, 100, 100, 100},
                                           MaskedCase{8, true, false, 200, 256, 200},
                                           MaskedCase{5, false, false, 0, 0, 0}));

struct DxtCase {
    uint32_t dxt, width, size, words;
};
class LineWordsTable : public ::testing::TestWithParam<DxtCase> {};
TEST_P(LineWordsTable, Values) {
    const DxtCase& c = GetParam();
    // dxt is 2048 divided by the words in a line, rounded up, so small values fit many lengths and
    // the width has to settle it. For dxt 2, 4096 texels of 2 bytes are 1024 words and are
    // accepted; 8 texels are 2 words, which cannot give dxt 2, and the result is 1535, the middle
    // of 1024 to 2047.
    EXPECT_EQ(LineWordsFromDxt(c.dxt, c.width, c.size), c.words);
}
INSTANTIATE_TEST_SUITE_P(Cases, LineWordsTable,
                         ::testing::Values(DxtCase{2048, 64, 2, 1}, DxtCase{512, 16, 2, 4},
                                           DxtCase{205, 40, 2, 10}, DxtCase{2, 4096, 2, 1024},
                                           DxtCase{2, 8, 2, 1535}, DxtCase{1, 8, 2, 1},
                                           DxtCase{0, 8, 2, 1}));

TEST(RowWords, Values) {
    // Size 0 is 4 bits a texel and each further size doubles that. Eight such texels are 4 bytes,
    // half a word, and still count as 1; 16 texels of size 3 are 64 bytes, or 8 words.
    EXPECT_EQ(RowWordsForWidth(8, 0), 1u);
    EXPECT_EQ(RowWordsForWidth(32, 0), 2u);
    EXPECT_EQ(RowWordsForWidth(4, 1), 1u);
    EXPECT_EQ(RowWordsForWidth(16, 1), 2u);
    EXPECT_EQ(RowWordsForWidth(16, 3), 8u);
    EXPECT_EQ(DxtToLineWords(0), 1u);
    EXPECT_EQ(DxtToLineWords(512), 4u);
}

class CutTable : public RdpTest, public ::testing::WithParamInterface<int32_t> {};
INSTANTIATE_TEST_SUITE_P(BothMethods, CutTable, ::testing::Values(0, 1));

// From word 256 there are 256 words left. A row of 64 texels takes 16 words, so 256 / 16 = 16 of
// the 32 rows fit, and both size methods must agree on that.
TEST_P(CutTable, TileOverTheEndOfTmemIsCutTo64By16) {
    g_currentGameOptions.AlternativeTxtSizeMethod = GetParam();
    SetImage16(0x10000, 64);
    SetTile16(0, 16, 256);
    Run(RdpLoadTile, 0xF4000000, 0x000FC07C);    // (0,0)-(63,31)
    Run(RdpSetTileSize, 0xF2000000, 0x000FC07C); // (0,0)-(63,31)
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(request.address, 0x10000u);
    EXPECT_EQ(request.pitch, 128);
    EXPECT_EQ(request.width, 64u);
    EXPECT_EQ(request.convertWidth, 64u);
    EXPECT_EQ(request.height, 16u);
    EXPECT_EQ(request.convertHeight, 16u);
    // The cut is written back to the tile as well as to the request.
    EXPECT_EQ(g_tiles[0].height, 16);
    EXPECT_EQ(request.size, 2u);
    EXPECT_EQ(request.tile, 0);
    EXPECT_EQ(request.left, 0);
    EXPECT_EQ(request.top, 0);
}

TEST_F(RdpTest, TileNotAtALoadStartIsServedFromWordZero) {
    SetImage16(0x20000, 1);
    SetTile16(0, 0, 0);
    Run(RdpLoadBlock, 0xF3000000, 0x007FF000); // 2048 texels, dxt 0
    EXPECT_EQ(g_tmemLoads[0].swapped, 1);
    // Word 64 has no load of its own, but the load from word 0 fills all 512 words. The request
    // therefore points 64 * 8 bytes into that load's image and takes over its swapped flag.
    SetTile16(1, 4, 64);
    Run(RdpSetTileSize, 0xF2000000, 0x0107C07C); // (0,0)-(31,31)
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(1, request));
    EXPECT_EQ(request.address, 0x20000u + 64 * 8);
    EXPECT_EQ(request.linesSwapped, 1);
    EXPECT_EQ(request.pitch, 32); // line 4 x 8
}

TEST_F(RdpTest, ZeroPitchGivesTheBlankTexture) {
    g_fakeCombiner->UseTextures(true, false);
    SetImage16(0x20000, 1);
    SetTile16(0, 0, 0); // line 0
    Run(RdpLoadBlock, 0xF3000000, 0x0000F000);
    Run(RdpSetTileSize, 0xF2000000, 0x0003C03C);
    TextureSourceDesc request{};
    EXPECT_FALSE(FillTextureRequest(0, request));
    g_textureStateChanged = 1;
    BindDrawTextures();
    // A refused request must not reach the cache; the blank texture is bound in its place so that
    // the tile does not keep an earlier one.
    EXPECT_TRUE(cache_.requests.empty());
    EXPECT_EQ(cache_.blankRequests, 1);
    EXPECT_TRUE(render_->Has("BindTileTexture 0"));
}

TEST_F(RdpTest, FourBitTileOfWidthOneOverTmemIsRefused) {
    // 4-bit tile, one texel wide, many rows at the top of TMEM: the cut would divide
    // by (1 << 0) >> 1 = 0.
    const uint32_t image[2] = {0xFD000000, 0x20000};
    RdpSetTextureImage(image);
    const uint32_t tile[2] = {0xF5000000 | (1 << 9) | 500, 0};
    RdpSetTile(tile);
    Run(RdpLoadBlock, 0xF3000000, 0x00000000);
    Run(RdpSetTileSize, 0xF2000000, 0x00000FFC); // 1 x 1024
    TextureSourceDesc request{};
    EXPECT_FALSE(FillTextureRequest(0, request));
}

TEST_F(RdpTest, BindDrawTexturesRequestsOnceWithFastCrc) {
    g_fakeCombiner->UseTextures(true, false);
    g_effectiveGameOptions.fastTextureCrc = 1;
    SetImage16(0x10000, 32);
    SetTile16(0, 8, 0);
    Run(RdpLoadTile, 0xF4000000, 0x0007C07C);
    Run(RdpSetTileSize, 0xF2000000, 0x0007C07C);
    BindDrawTextures();
    // The first call clears g_textureStateChanged, and with fastTextureCrc on the second then adds
    // neither a request nor a bind.
    BindDrawTextures();
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].address, 0x10000u);
    EXPECT_EQ(cache_.requests[0].convertWidth, 32u);
    EXPECT_EQ(cache_.requests[0].convertHeight, 32u);
    EXPECT_EQ(cache_.requests[0].pitch, 64);
    EXPECT_EQ(g_textureStateChanged, 0);
    EXPECT_EQ(render_->Count("BindTileTexture 0"), 1); // no device texture: blank once
}

TEST_F(RdpTest, BindDrawTexturesUsesConstantTexturesAndTheNextTile) {
    g_fakeCombiner->UseTextures(true, true);
    CombinerMux mux;
    // A constant of 0 means that the unit samples its tile; any other value is passed to the cache
    // as a code. Unit 0 therefore makes the single request and unit 1 asks for code 7.
    mux.textureConstants[0] = 0;
    mux.textureConstants[1] = 7;
    g_fakeCombiner->mux = &mux;
    SetImage16(0x10000, 32);
    SetTile16(0, 8, 0);
    Run(RdpLoadTile, 0xF4000000, 0x0007C07C);
    Run(RdpSetTileSize, 0xF2000000, 0x0007C07C);
    // The pointer is only compared and passed along. It does not lead to a real texture, so the
    // entry must stay out of the enhancement steps, which would read through it.
    DeviceTexture* device = reinterpret_cast<DeviceTexture*>(&mux); // any non-null marker
    cache_.entry.deviceTexture = device;
    cache_.entry.renderTextureIndex = 1; // render-texture entry: no enhancement steps
    BindDrawTextures();
    EXPECT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.constantCodes, std::vector<uint32_t>({7}));
    EXPECT_TRUE(render_->Has("BindTileTexture 0"));
    EXPECT_TRUE(render_->Has("BindTileTexture 1"));
    EXPECT_EQ(cache_.blankRequests, 0);
    // The mux is a local variable, so the combiner must let go of it before the test returns.
    g_fakeCombiner->mux = nullptr;
}

TEST_F(RdpTest, FastTileLoadMovesTheLeftOffsetOut) {
    g_currentGameOptions.FastLoadTile = 1;
    SetImage16(0x10000, 64);
    SetTile16(0, 8, 0);
    // uls 0x040 is texel 16, yet the request covers the full 64-texel image row from left 0. The
    // 16 is kept in tileLoadSOffset, with its valid flag, so that it is not lost.
    Run(RdpLoadTile, 0xF4040000, 0x000BC03C); // (16,0)-(47,15)
    Run(RdpSetTileSize, 0xF2000000, 0x0007C03C);
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(request.pitch, 128);
    EXPECT_EQ(request.left, 0);
    EXPECT_EQ(request.width, 64u); // 128 bytes of 16-bit texels
    EXPECT_EQ(request.convertWidth, 64u);
    EXPECT_EQ(request.convertHeight, 16u);
    EXPECT_EQ(g_runtimeState.tileLoadSOffset[0], 16);
    EXPECT_EQ(g_runtimeState.tileLoadSOffsetValid[0], 1);
}

TEST_F(RdpTest, CiTileGetsAPaletteTypeAndFourBitTilesTheirBank) {
    const uint32_t image[2] = {0xFD400000 | 31, 0x10000}; // CI 4-bit
    RdpSetTextureImage(image);
    const uint32_t tile[2] = {0xF5400000 | (1 << 9), 0x00300000}; // CI 4-bit, palette 3
    RdpSetTile(tile);
    Run(RdpLoadBlock, 0xF3000000, 0x000FF800);
    Run(RdpSetTileSize, 0xF2000000, 0x0007C07C);
    g_rdp.otherModeHigh = 0;
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(request.tlutType, 0x8000u);
    // A 4-bit tile uses one bank of 16 entries, so palette 3 starts at 3 * 16 = 48.
    EXPECT_EQ(request.palette, g_tlutCopy + 48);
    EXPECT_EQ(request.paletteNumber, 3u);
    g_pluginOptions.fullTmemEffective = 1;
    ASSERT_TRUE(FillTextureRequest(0, request));
    // With full TMEM on, the request points at the start of the palette copy for the same tile,
    // and no bank offset is added.
    EXPECT_EQ(request.palette, g_tlutCopy);
}

TEST_F(RdpTest, InstalledHiResImageIsDroppedWhenHiResLoadingIsOff) {
    g_fakeCombiner->UseTextures(true, false);
    SetImage16(0x10000, 32);
    SetTile16(0, 8, 0);
    Run(RdpLoadTile, 0xF4000000, 0x0007C07C);
    Run(RdpSetTileSize, 0xF2000000, 0x0007C07C);
    MemoryDeviceTexture device(32, 32, 0, false);
    cache_.entry.deviceTexture = &device;
    // Index 0 marks an ordinary entry, which lets the enhancement steps run and drop the installed
    // image.
    cache_.entry.renderTextureIndex = 0;
    cache_.entry.enhancedTexture = new MemoryDeviceTexture(64, 64, 0, false);
    cache_.entry.enhancementState = 11;
    g_pluginOptions.LoadHiResTextures = 0;
    BindDrawTextures();
    EXPECT_EQ(cache_.entry.enhancedTexture, nullptr);
    EXPECT_TRUE(render_->Has("BindTileTexture 0"));
    EXPECT_EQ(cache_.blankRequests, 0);
    // The device texture lives on this function's stack, so the entry must not keep its address
    // after the test.
    cache_.entry.deviceTexture = nullptr;
}

struct MaskCase {
    uint32_t maskS, clampS;
    uint32_t width, convertWidth;
};
class MaskedTileTable : public RdpTest, public ::testing::WithParamInterface<MaskCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, MaskedTileTable,
                         ::testing::Values(MaskCase{5, 0, 32, 32}, // wrap over 32
                                           MaskCase{4, 1, 32, 16}, // clamp: 16 converted of 32
                                           MaskCase{0, 0, 32, 32}));

TEST_P(MaskedTileTable, BlockLoadedTileExtents) {
    const MaskCase& c = GetParam();
    SetImage16(0x10000, 1);
    // Mask T 4 gives 16 rows, the same as the rectangle, so only the S direction varies between
    // the cases.
    const uint32_t tile[2] = {0xF5100000 | (8 << 9), (4u << 14) | (c.clampS << 9) | (c.maskS << 4)};
    RdpSetTile(tile);
    Run(RdpLoadBlock, 0xF3000000, 0x001FF100);   // 512 texels, dxt 256: 8 words a line
    Run(RdpSetTileSize, 0xF2000000, 0x0007C03C); // (0,0)-(31,15)
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    // 2048 / 256 is 8 words, or 64 bytes, which is 32 texels of 16 bits.
    EXPECT_EQ(request.pitch, 64);
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.convertWidth, c.convertWidth);
    EXPECT_EQ(request.height, 16u);
    EXPECT_EQ(request.convertHeight, 16u);
    EXPECT_EQ(request.linesSwapped, 0);
    EXPECT_EQ(request.maskS, c.maskS);
    EXPECT_EQ(request.maskT, 4u);
    EXPECT_EQ(request.clampS, c.clampS);
}

struct SmallerCase {
    uint32_t mirrorS;
    uint32_t width, convertWidth;
    // Set when the texture is cut to 16 texels and has to repeat over the 32-texel rectangle. With
    // mirroring, plain repetition would not reverse the second half, so the width stays 32 and no
    // wrap is forced.
    uint8_t forcedWrapS;
};
class SmallerTextureTable : public RdpTest, public ::testing::WithParamInterface<SmallerCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, SmallerTextureTable,
                         ::testing::Values(SmallerCase{0, 16, 16, 1}, SmallerCase{1, 32, 16, 0}));

TEST_P(SmallerTextureTable, ClampedMaskOfHalfTheRectangle) {
    const SmallerCase& c = GetParam();
    // The unmirrored case repeats the clamped mask 4 case of the table above, which gives width 32
    // and 16 converted; with this option on, the width drops to 16 as well.
    g_currentGameOptions.UseSmallerTexture = 1;
    SetImage16(0x10000, 1);
    // mask S 4 (16 texels) with clamp over a 32-texel rectangle.
    const uint32_t tile[2] = {0xF5100000 | (8 << 9),
                              (4u << 14) | (1u << 9) | (c.mirrorS << 8) | (4u << 4)};
    RdpSetTile(tile);
    Run(RdpLoadBlock, 0xF3000000, 0x001FF100);
    Run(RdpSetTileSize, 0xF2000000, 0x0007C03C);
    TextureSourceDesc request{};
    ASSERT_TRUE(FillTextureRequest(0, request));
    EXPECT_EQ(request.width, c.width);
    EXPECT_EQ(request.convertWidth, c.convertWidth);
    EXPECT_EQ(g_tiles[0].forcedWrapS, c.forcedWrapS);
}

} // namespace
