/*
 * Checks the conversion of N64 texels to 32-bit and 16-bit ARGB, from single-texel functions up to
 * whole textures and the choice of decoder. Most tests put bytes in emulated RDRAM, TMEM or the
 * palette, describe the source with Desc, run a decoder onto an in-memory texture and read texels
 * back. The globals for tiles, plugin options and convert coefficients are inputs to the decoders,
 * so a test sets them before the conversion and resets what an earlier step in the same test left
 * behind. Expected values are mostly written out as literals, which keeps them independent of the
 * conversion code.
 */
#include "texture/texel_conversions.h"
#include "texture_fixture.h"

namespace {

// Decoder tables are indexed by format * 4 + size, with sizes 0 to 3 for 4, 8, 16 and 32 bits per
// texel. YUV at 16 bits is therefore entry 1 * 4 + 2 = 6.
constexpr uint32_t kRgba = 0, kYuv = 1, kCi = 2, kIa = 3, kI = 4;

// Filling the low bits with the top bits of the value makes 0 map to 0 and the largest value to
// full scale. For five bits, 31 gives 248 | 7 = 255, where a plain shift would stop at 248.
TEST(TexelConversions, ExpansionTablesAreBitReplication) {
    for (uint32_t v = 0; v < 32; ++v) EXPECT_EQ(kFiveBitTo8[v], (v << 3) | (v >> 2));
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(kThreeBitTo8[v], (v << 5) | (v << 2) | (v >> 1));
        EXPECT_EQ(kThreeBitTo4[v], (v << 1) | (v >> 2));
    }
    for (uint32_t v = 0; v < 16; ++v) {
        EXPECT_EQ(kFourBitTo8[v], v * 17);
        // Multiplying by 0x1111 copies the nibble into all four channels, alpha included, so 8
        // becomes 0x8888.
        EXPECT_EQ(kFourBitToGrey16[v], v * 0x1111);
    }
}

TEST(TexelConversions, SingleTexels) {
    // The alpha flag is the lowest bit, with red in the top five. The 0x07C0 cases below have that
    // bit clear and still keep their green: a transparent texel does not lose its colour.
    EXPECT_EQ(ConvertRgba5551To8888(0xF801), 0xFFFF0000u);
    EXPECT_EQ(ConvertRgba5551To4444(0xF801), 0xFF00);
    EXPECT_EQ(ConvertRgba5551To8888(0x07C0), 0x0000FF00u);
    EXPECT_EQ(ConvertRgba5551To4444(0x07C0), 0x00F0);
    EXPECT_EQ(ConvertIa88To8888(0x80FF), 0xFF808080u);
    EXPECT_EQ(ConvertIa88To4444(0x80FF), 0xF888);
    // The upper three bits are intensity and the lowest is alpha. 0xE is thus full white with zero
    // alpha, and 0x3 is intensity 1 with alpha set: 1 expands to 32 | 4 = 36 (0x24) in eight bits
    // and to 2 in four bits.
    EXPECT_EQ(ConvertIa31To8888(0xF), 0xFFFFFFFFu);
    EXPECT_EQ(ConvertIa31To8888(0xE), 0x00FFFFFFu);
    EXPECT_EQ(ConvertIa31To8888(0x3), 0xFF242424u); // intensity 36
    EXPECT_EQ(ConvertIa31To4444(0x3), 0xF222);
    EXPECT_EQ(ConvertI4To8888(0x8), 0x88888888u);
    EXPECT_EQ(ConvertI4To4444(0x8), 0x8888);
    // Chroma of 128 is neutral, so all three colours equal the luma: 200 is 0xC8. Alpha is full,
    // as YUV carries none.
    EXPECT_EQ(ConvertYuvTo8888(200, 128, 128), 0xFFC8C8C8u);
    EXPECT_EQ(ConvertYuvTo8888(10, 128, 128), 0xFF0A0A0Au);
    // R = 100 + 137.07 -> 237; G = 100 - 69.80 + 33.76 -> 63; B = 100 - 173.24 -> clamped to 0.
    EXPECT_EQ(ConvertYuvTo8888(100, 28, 228), 0xFFED3F00u);
}

// One row of the format table: the same source bytes go through both decoders, and each output
// depth has its own expected texels.
struct TexelCase {
    const char* name;
    TexelDecoder decoder8888;
    TexelDecoder decoder4444;
    uint32_t format, size;
    uint8_t bytes[4]; // N64 bytes at the texture address
    // 0x8000 reads palette entries as RGBA 5551 and 0xC000 as IA 88. The direct formats leave it
    // at 0.
    uint32_t tlutType;
    uint32_t expect8888[2];
    uint16_t expect4444[2];
};

class TexelTableTest : public TextureTest {};

TEST_F(TexelTableTest, EveryFormatAndSizeAtBothDepths) {
    // Entries 2 and 5 serve the CI4 byte 0x25, high nibble first. Entry 3 is written as an IA
    // value (intensity 0x80, alpha 0xFF) for the 0xC000 cases. Entry 0x12 is above 15, so it takes
    // an 8-bit index to reach it with the palette base at 0.
    SetPalette(2, 0xF801);
    SetPalette(3, 0x80FF);
    SetPalette(5, 0x07C0);
    SetPalette(0x12, 0xF801);
    // Some rows worked through: RGBA32 bytes 12 34 56 78 are R, G, B, A, giving 0x78123456, and
    // the top nibble of each channel gives 0x7135. IA8 0x5A is intensity 5 and alpha A. YUV16
    // holds two lumas, at bytes 1 and 3, which share the chroma at bytes 0 and 2.
    const TexelCase cases[] = {
        {"RGBA16", DecodeRgba16To8888, DecodeRgba16To4444, kRgba, 2, {0xF8, 0x01, 0x07, 0xC0}, 0,
         {0xFFFF0000u, 0x0000FF00u}, {0xFF00, 0x00F0}},
        {"RGBA32", DecodeRgba32To8888, DecodeRgba32To4444, kRgba, 3, {0x12, 0x34, 0x56, 0x78}, 0,
         {0x78123456u, 0}, {0x7135, 0}},
        {"IA4", DecodeIa4To8888, DecodeIa4To4444, kIa, 0, {0xF3, 0, 0, 0}, 0, {0xFFFFFFFFu, 0xFF242424u},
         {0xFFFF, 0xF222}},
        {"IA4 no alpha", DecodeIa4To8888, DecodeIa4To4444, kIa, 0, {0xE0, 0, 0, 0}, 0, {0x00FFFFFFu, 0},
         {0x0FFF, 0}},
        {"IA8", DecodeIa8To8888, DecodeIa8To4444, kIa, 1, {0x5A, 0x80, 0, 0}, 0, {0xAA555555u, 0x00888888u},
         {0xA555, 0x0888}},
        {"IA16", DecodeIa16To8888, DecodeIa16To4444, kIa, 2, {0x80, 0xFF, 0x00, 0x00}, 0, {0xFF808080u, 0},
         {0xF888, 0}},
        {"I4", DecodeI4To8888, DecodeI4To4444, kI, 0, {0x8C, 0, 0, 0}, 0, {0x88888888u, 0xCCCCCCCCu},
         {0x8888, 0xCCCC}},
        {"I8", DecodeI8To8888, DecodeI8To4444, kI, 1, {0x80, 0x1F, 0, 0}, 0, {0x80808080u, 0x1F1F1F1Fu},
         {0x8888, 0x1111}},
        {"CI4 RGBA palette", DecodeCi4To8888, DecodeCi4To4444, kCi, 0, {0x25, 0, 0, 0}, 0x8000,
         {0xFFFF0000u, 0x0000FF00u}, {0xFF00, 0x00F0}},
        {"CI4 IA palette", DecodeCi4To8888, DecodeCi4To4444, kCi, 0, {0x30, 0, 0, 0}, 0xC000, {0xFF808080u, 0},
         {0xF888, 0}},
        {"CI8 RGBA palette", DecodeCi8To8888, DecodeCi8To4444, kCi, 1, {0x05, 0x12, 0, 0}, 0x8000,
         {0x0000FF00u, 0xFFFF0000u}, {0x00F0, 0xFF00}},
        {"CI8 IA palette", DecodeCi8To8888, DecodeCi8To4444, kCi, 1, {0x03, 0, 0, 0}, 0xC000, {0xFF808080u, 0},
         {0xF888, 0}},
        {"YUV16", DecodeYuv16To8888, DecodeYuv16To4444, kYuv, 2, {128, 200, 128, 10}, 0,
         {0xFFC8C8C8u, 0xFF0A0A0Au}, {0xFCCC, 0xF000}},
    };
    for (const TexelCase& c : cases) {
        for (int i = 0; i < 4; ++i) WriteRdramByte(0x1000 + i, c.bytes[i]);
        // The four bytes of a case hold just one 32-bit texel. The smaller formats yield two,
        // which also covers the second nibble and the second luma of a YUV pair.
        const uint32_t texels = c.size == 3 ? 1 : 2;
        TextureSourceDesc d = Desc(c.format, c.size, texels, 1, 8);
        d.tlutType = c.tlutType;
        auto t32 = Run(c.decoder8888, d, false);
        auto t16 = Run(c.decoder4444, d, true);
        for (uint32_t x = 0; x < texels; ++x) {
            EXPECT_EQ(t32->TexelAt(x, 0), c.expect8888[x]) << c.name << " texel " << x;
            EXPECT_EQ(t16->TexelAt(x, 0), c.expect4444[x]) << c.name << " texel " << x;
        }
        // A completed conversion must raise these flags; SurfaceDepthAndSizeAreHonoured checks
        // that a failed lock does not.
        EXPECT_TRUE(t32->stretchedS && t32->edgeFilledT) << c.name;
    }
}

TEST_F(TexelTableTest, ColourIndexWithoutPaletteTypeConvertsNothing) {
    WriteRdramByte(0x1000, 0x25);
    TextureSourceDesc d = Desc(kRgba, 0, 2, 1, 8);
    d.tlutType = 0;
    auto t = std::make_unique<MemoryDeviceTexture>(2, 1, 0);
    // A non-zero fill tells an untouched texel from one that was converted to 0. The lock count
    // then shows that the decoder gave up before locking the texture.
    t->FillBytes(0xAB);
    DecodeCi4To8888(t.get(), d);
    EXPECT_EQ(t->TexelAt(0, 0), 0xABABABABu);
    EXPECT_EQ(t->lockCount, 0);
}

TEST_F(TexelTableTest, TmemConvertersReadTheTileAndItsPalette) {
    g_pluginOptions.fullTmemEffective = 1;
    // Tile addresses and line lengths count 8-byte words, so tmem 4 is byte 32 of the TMEM image,
    // where the texels below are stored.
    g_tiles[1].tmem = 4;
    g_tiles[1].line = 1;
    // RGBA 4-bit with TLUT type 0: RGBA 5551 palette with alpha forced full.
    g_tmemImage[32] = 0x20;
    // Palette 2, index 2 is entry 34. Each entry takes four halves, so it sits at 0x400 + 136. The
    // index itself is the high nibble of the 0x20 byte.
    SetTmemHalf(0x400 + (16 * 2 + 2) * 4, 0xF800); // red, alpha bit clear
    TextureSourceDesc d = Desc(kRgba, 0, 2, 1, 8);
    d.tile = 1;
    d.paletteNumber = 2;
    d.tlutType = 0;
    EXPECT_EQ(Run(DecodeTmem4BitTo8888, d, false)->TexelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Run(DecodeTmem4BitTo4444, d, true)->TexelAt(0, 0), 0xFF00);
    // Through the plain table the same request converts nothing.
    auto plain = Run(DecodeCi4To8888, d, false);
    EXPECT_EQ(plain->TexelAt(0, 0), 0u);
    EXPECT_EQ(plain->lockCount, 0);

    // 8-bit palette entries sit at 16-bit index 0x400 + i * 4.
    g_tmemImage[32] = 7;
    SetTmemHalf(0x400 + 7 * 4, 0x07C1);
    TextureSourceDesc d8 = Desc(kCi, 1, 1, 1, 8);
    d8.tile = 1;
    d8.tlutType = 0x8000;
    EXPECT_EQ(Run(DecodeTmem8BitTo8888, d8, false)->TexelAt(0, 0), 0xFF00FF00u);

    // IA 8-bit without TLUT: direct; TLUT type 0x4000 forces alpha.
    g_tmemImage[32] = 0x5A;
    TextureSourceDesc ia = Desc(kIa, 1, 1, 1, 8);
    ia.tile = 1;
    EXPECT_EQ(Run(DecodeTmem8BitTo8888, ia, false)->TexelAt(0, 0), 0xAA555555u);
    ia.tlutType = 0x4000;
    // Intensity 5 still comes from the texel; only its alpha A is replaced, by full alpha.
    EXPECT_EQ(Run(DecodeTmem8BitTo8888, ia, false)->TexelAt(0, 0), 0xFF555555u);
    EXPECT_EQ(Run(DecodeTmem8BitTo4444, ia, true)->TexelAt(0, 0), 0xF555);

    // 16-bit texels are big-endian in TMEM.
    g_tmemImage[32] = 0xF8;
    g_tmemImage[33] = 0x01;
    TextureSourceDesc d16 = Desc(kRgba, 2, 1, 1, 8);
    d16.tile = 1;
    EXPECT_EQ(Run(DecodeTmem16BitTo8888, d16, false)->TexelAt(0, 0), 0xFFFF0000u);
    d16.format = kCi; // left unwritten
    EXPECT_EQ(Run(DecodeTmem16BitTo8888, d16, false)->TexelAt(0, 0), 0u);
}

// Odd rows in TMEM have the two 32-bit words of each 8-byte group exchanged, which the decoder
// undoes by XORing the byte offset with 4.
TEST_F(TexelTableTest, TmemOddRowsXorFour) {
    g_pluginOptions.fullTmemEffective = 1;
    g_tiles[0].line = 1;
    // Each byte identifies its own offset, so a wrong address shows up directly in the texel. Row
    // 1 starts at byte 8, and 8 ^ 4 = 12 holds 0x1C.
    for (int i = 0; i < 16; ++i) g_tmemImage[i] = static_cast<uint8_t>(0x10 + i);
    TextureSourceDesc d = Desc(kI, 1, 2, 2, 8);
    d.tile = 0;
    auto t = Run(DecodeTmem8BitTo8888, d, false);
    EXPECT_EQ(t->TexelAt(0, 0), 0x10101010u);
    EXPECT_EQ(t->TexelAt(1, 0), 0x11111111u);
    EXPECT_EQ(t->TexelAt(0, 1), 0x1C1C1C1Cu); // byte 8 ^ 4
    EXPECT_EQ(t->TexelAt(1, 1), 0x1D1D1D1Du);
    // RGBA 32-bit rows are line * 16 bytes; odd rows XOR 8.
    g_tiles[0].line = 1;
    for (int i = 16; i < 32; ++i) g_tmemImage[i] = static_cast<uint8_t>(i);
    TextureSourceDesc r = Desc(kRgba, 3, 1, 2, 16);
    r.tile = 0;
    auto t32 = Run(DecodeRgba32To8888, r, false);
    // Row 0 still reads bytes 0 to 3 from the first fill, 0x10 to 0x13, in R, G, B, A order.
    // PackArgb8888 takes alpha first, hence 0x13 in front.
    EXPECT_EQ(t32->TexelAt(0, 0), PackArgb8888(0x13, 0x10, 0x11, 0x12));
    EXPECT_EQ(t32->TexelAt(0, 1), PackArgb8888(27, 24, 25, 26)); // byte 16 ^ 8
    // Without a tile the 32-bit converter leaves the texture alone.
    r.tile = -1;
    auto untouched = Run(DecodeRgba32To8888, r, false);
    EXPECT_EQ(untouched->lockCount, 0);
}

TEST_F(TexelTableTest, OddLinesSwapExchangesWordsOfOddRows) {
    // Line 1 (bytes 8..15) holds the halves A B C D.
    const uint16_t halves[4] = {0xF801, 0x07C1, 0x003F, 0xFFFF};
    for (int i = 0; i < 4; ++i) WriteRdramHalf(0x1008 + 2 * i, halves[i]);
    TextureSourceDesc d = Desc(kIa, 2, 4, 2, 8);
    d.linesSwapped = 1;
    for (bool sixteen : {false, true}) {
        auto t = Run(sixteen ? DecodeIa16To4444 : DecodeIa16To8888, d, sixteen);
        // Exchanging the two words of a line is the same as XORing the half index with 2.
        const int order[4] = {2, 3, 0, 1};
        for (int x = 0; x < 4; ++x) {
            const uint16_t v = halves[order[x]];
            EXPECT_EQ(t->TexelAt(x, 1), sixteen ? ConvertIa88To4444(v) : ConvertIa88To8888(v)) << x;
        }
    }
    // Bytes: XOR 7 on odd rows; 32-bit texels: the words of each pair exchanged.
    for (int i = 0; i < 8; ++i) WriteRdramByte(0x1008 + i, static_cast<uint8_t>(0x10 * i));
    auto t8 = Run(DecodeI8To8888, Desc(kI, 1, 1, 2, 8), false);
    TextureSourceDesc s8 = Desc(kI, 1, 1, 2, 8);
    s8.linesSwapped = 1;
    EXPECT_EQ(t8->TexelAt(0, 1), 0u);
    // The XOR 7 applies to the host address, where the bytes of a word are already reversed by an
    // XOR 3. In N64 order it leaves an XOR with 4, so texel 0 comes from byte 4, which holds 0x40.
    EXPECT_EQ(Run(DecodeI8To8888, s8, false)->TexelAt(0, 1), 0x40404040u);
    for (int i = 0; i < 4; ++i) WriteRdramWord(0x1010 + 4 * i, 0x01020304u * (i + 1));
    TextureSourceDesc s32 = Desc(kRgba, 3, 4, 2, 16);
    s32.linesSwapped = 1;
    auto t32 = Run(DecodeRgba32To8888, s32, false);
    EXPECT_EQ(t32->TexelAt(0, 1), PackArgb8888(0x0C, 0x03, 0x06, 0x09)); // word 2 = 0x0306090C
    EXPECT_EQ(t32->TexelAt(2, 1), PackArgb8888(0x04, 0x01, 0x02, 0x03));
}

// With left = 3 the row starts in the middle of a byte. The nibbles from 0x1000 are 0 1 2 3 4 5,
// so the first two texels are 3, the low half of byte 1, and 4, the high half of byte 2.
TEST_F(TexelTableTest, OddLeftOffsetStartsAtTheLowNibble) {
    SetPalette(3, 0xF801);
    SetPalette(4, 0x07C1);
    WriteRdramByte(0x1000, 0x01);
    WriteRdramByte(0x1001, 0x23);
    WriteRdramByte(0x1002, 0x45);
    // This byte is a decoy: without the swap, texel 3 would read nibble 3 here and come out red
    // instead of green.
    WriteRdramByte(0x1009, 0x23); // line 1, byte 1, read with XOR 7 when swapped
    WriteRdramByte(0x100D, 0x34);
    WriteRdramByte(0x100E, 0x50);
    TextureSourceDesc d = Desc(kCi, 0, 2, 1, 8);
    d.left = 3;
    d.tlutType = 0x8000;
    auto t = Run(DecodeCi4To8888, d, false);
    EXPECT_EQ(t->TexelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(t->TexelAt(1, 0), 0xFF00FF00u);
    // Swapped odd row: texel 3 in byte 1 ^ 4 = byte 5 of the line, texel 4 in byte 2 ^ 4.
    d.height = d.convertHeight = 2;
    d.linesSwapped = 1;
    auto s = Run(DecodeCi4To8888, d, false);
    EXPECT_EQ(s->TexelAt(0, 1), ConvertRgba5551To8888(0x07C1)); // low nibble of 0x34
    EXPECT_EQ(s->TexelAt(1, 1), ConvertRgba5551To8888(0)); // high nibble of 0x50 -> entry 5
    // Every 4-bit converter follows the same addressing.
    auto i4 = Run(DecodeI4To8888, Desc(kI, 0, 2, 1, 8), false);
    TextureSourceDesc di = Desc(kI, 0, 2, 1, 8);
    di.left = 3;
    // The decoder is called directly, so the descriptor's format plays no part in choosing it; the
    // same descriptor serves the IA4 check that follows.
    EXPECT_EQ(Run(DecodeI4To8888, di, false)->TexelAt(0, 0), ConvertI4To8888(3));
    EXPECT_EQ(Run(DecodeIa4To8888, di, false)->TexelAt(1, 0), ConvertIa31To8888(4));
    EXPECT_EQ(i4->TexelAt(0, 0), 0u);
}

// With swapped lines, odd rows read byte 4 (nibble 9) and even rows byte 0 (nibble 2). The flip
// inverts that choice for rows with bit 2 set, rows 4 to 7: row 4 now reads 9, while on row 5 the
// two effects cancel and give 2.
TEST_F(TexelTableTest, I4SwizzleFlipSwapsRowsWithBitTwo) {
    for (uint32_t line = 0; line < 8; ++line) {
        WriteRdramByte(0x1000 + 8 * line, 0x20);
        WriteRdramByte(0x1000 + 8 * line + 4, 0x90);
    }
    TextureSourceDesc d = Desc(kI, 0, 1, 8, 8);
    d.linesSwapped = 1;
    const uint8_t normal[8] = {2, 9, 2, 9, 2, 9, 2, 9};
    const uint8_t flipped[8] = {2, 9, 2, 9, 9, 2, 9, 2};
    for (bool sixteen : {false, true}) {
        g_i4SwizzleFlip = 1;
        auto t = Run(sixteen ? DecodeI4To4444 : DecodeI4To8888, d, sixteen);
        // The flag lasts for one conversion: the decoder clears it, so the second run on the same
        // descriptor gives the normal order. It has to be set again for each output depth.
        EXPECT_EQ(g_i4SwizzleFlip, 0);
        auto u = Run(sixteen ? DecodeI4To4444 : DecodeI4To8888, d, sixteen);
        for (uint32_t y = 0; y < 8; ++y) {
            const uint32_t f = sixteen ? ConvertI4To4444(flipped[y]) : ConvertI4To8888(flipped[y]);
            const uint32_t n = sixteen ? ConvertI4To4444(normal[y]) : ConvertI4To8888(normal[y]);
            EXPECT_EQ(t->TexelAt(0, y), f) << y;
            EXPECT_EQ(u->TexelAt(0, y), n) << y;
        }
    }
}

TEST_F(TexelTableTest, PitchWiderThanWidthAndOddWidth) {
    for (int i = 0; i < 8; ++i) WriteRdramByte(0x1000 + i, static_cast<uint8_t>(0x11 * (i + 1)));
    TextureSourceDesc d = Desc(kI, 0, 3, 2, 4);
    // The last argument adds 12 bytes of padding to each row: 3 texels * 4 bytes + 12 = 24.
    auto t = std::make_unique<MemoryDeviceTexture>(3, 2, 0, false, 0, 0, 12);
    t->FillBytes(0xEE);
    DecodeI4To8888(t.get(), d);
    EXPECT_EQ(t->rowPitch, 24);
    // Row 0: nibbles 1 1 2; row 1 starts at byte 4: 5 5 6.
    EXPECT_EQ(t->TexelAt(0, 0), ConvertI4To8888(1));
    EXPECT_EQ(t->TexelAt(2, 0), ConvertI4To8888(2));
    EXPECT_EQ(t->TexelAt(0, 1), ConvertI4To8888(5));
    EXPECT_EQ(t->TexelAt(2, 1), ConvertI4To8888(6));
    for (int y = 0; y < 2; ++y) {
        // The odd width ends on a high nibble. Writing the other half of that byte as a fourth
        // texel would land in this padding.
        for (int b = 12; b < 24; ++b) EXPECT_EQ(t->memory[y * 24 + b], 0xEE) << y << " " << b;
    }
}

TEST_F(TexelTableTest, SurfaceDepthAndSizeAreHonoured) {
    WriteRdramHalf(0x1000, 0xF801);
    // A 32-bit converter on a 16-bit surface writes nothing.
    TextureSourceDesc d = Desc(kRgba, 2, 2, 2, 8);
    auto t = Run(DecodeRgba16To8888, d, true);
    EXPECT_EQ(t->TexelAt(0, 0), 0u);
    // A convert rectangle larger than the surface is cut to it.
    auto small = std::make_unique<MemoryDeviceTexture>(1, 1, 0);
    d.convertWidth = d.convertHeight = 64;
    DecodeRgba16To8888(small.get(), d);
    EXPECT_EQ(small->TexelAt(0, 0), 0xFFFF0000u);
    // A lock failure leaves the fill flags alone.
    auto locked = std::make_unique<MemoryDeviceTexture>(2, 2, 0);
    locked->failLock = true;
    // Cleared beforehand, so that a decoder setting it despite the failed lock would be noticed.
    locked->stretchedS = 0;
    DecodeRgba16To8888(locked.get(), Desc(kRgba, 2, 2, 2, 8));
    EXPECT_EQ(locked->stretchedS, 0);
}

TEST_F(TexelTableTest, RowsBeyondRdramReadNothing) {
    // The last line lies in RDRAM, the next one would not.
    const uint32_t address = 0x400000 - 8;
    WriteRdramHalf(address, 0xF801);
    TextureSourceDesc d = Desc(kRgba, 2, 4, 3, 8, address);
    auto t = Run(DecodeRgba16To8888, d, false);
    EXPECT_EQ(t->TexelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(t->TexelAt(0, 1), 0u);
    d.source = nullptr;
    EXPECT_EQ(Run(DecodeRgba16To8888, d, false)->lockCount, 0);
}

// YUV texels are converted in pairs sharing chroma. A width of 3 makes one whole pair, and the
// third texel keeps its fill value although source bytes for it exist.
TEST_F(TexelTableTest, YuvOddWidthLeavesTheLastTexel) {
    const uint8_t bytes[8] = {128, 200, 128, 10, 128, 50, 128, 60};
    for (int i = 0; i < 8; ++i) WriteRdramByte(0x1000 + i, bytes[i]);
    auto t = std::make_unique<MemoryDeviceTexture>(3, 1, 0);
    t->FillBytes(0x11);
    DecodeYuv16To8888(t.get(), Desc(kYuv, 2, 3, 1, 8));
    EXPECT_EQ(t->TexelAt(0, 0), 0xFFC8C8C8u);
    EXPECT_EQ(t->TexelAt(1, 0), 0xFF0A0A0Au);
    EXPECT_EQ(t->TexelAt(2, 0), 0x11111111u);
}

TEST_F(TexelTableTest, Yuv4444UsesTheConvertCoefficients) {
    // R = Y + K0 V = 10 + 1 * 20 = 30; G = Y + K1 U + K2 V = 10 + 0 + 0; B = Y + K3 U = 10 + 2 * 5 = 20;
    // then c + (c - K4) * K5 with K4 = 10, K5 = 1: R 50, G 10, B 30 -> nibbles 3, 0, 1.
    g_convertCoefficients.k0 = 1;
    g_convertCoefficients.k3 = 2;
    g_convertCoefficients.k4 = 10;
    g_convertCoefficients.k5 = 1;
    // Unlike the 8888 conversion, chroma is used as given, without subtracting 128: V = 20 adds
    // the full 20 to red.
    EXPECT_EQ(ConvertYuvTo4444(10, 5, 20), 0xF301);
    // Channels beyond 255 are held at 255 before the shift.
    g_convertCoefficients = {};
    g_convertCoefficients.k0 = 10;
    EXPECT_EQ(ConvertYuvTo4444(100, 0, 100), 0xFF66);
}

// The inputs of one decoder choice and its expected result, where nullptr means that the
// combination has no decoder.
struct SelectionCase {
    uint32_t format, size;
    bool tlut, fullTmem, fromTileLoad, useTmem, sixteen;
    TexelDecoder expected;
};

TEST_F(TexelTableTest, TableSelectionMatrix) {
    const SelectionCase cases[] = {
        {kRgba, 0, false, false, true, true, false, DecodeCi4To8888},
        {kRgba, 2, false, false, false, false, false, DecodeRgba16To8888},
        {kIa, 0, false, false, false, false, false, DecodeIa4To8888},
        {kIa, 0, true, false, false, false, false, DecodeCi4To8888},
        {kIa, 1, true, false, false, false, false, DecodeCi8To8888},
        {kI, 0, true, false, false, false, false, DecodeCi4To8888},
        {kI, 1, false, false, false, false, false, DecodeI8To8888},
        {kI, 2, false, false, false, false, false, DecodeIa16To8888},
        {kI, 2, true, false, false, false, true, DecodeIa16To4444},
        {kIa, 0, false, true, true, true, false, DecodeTmem4BitTo8888},
        {kIa, 0, false, true, true, false, false, DecodeIa4To8888},
        {kIa, 0, false, true, false, true, false, DecodeIa4To8888},
        {kIa, 0, false, false, true, true, false, DecodeIa4To8888},
        {kI, 2, false, true, true, true, true, DecodeTmem16BitTo4444},
        {kCi, 1, false, true, true, true, true, DecodeTmem8BitTo4444},
        {kRgba, 3, false, true, true, true, false, DecodeRgba32To8888},
        {kYuv, 2, false, false, false, false, true, DecodeYuv16To4444},
        {kIa, 1, false, false, false, false, true, DecodeIa8To4444},
        {kI, 0, false, false, false, false, true, DecodeI4To4444},
        {kCi, 0, true, false, false, false, true, DecodeCi4To4444},
        {kYuv, 1, false, false, false, false, false, nullptr},
        {kCi, 2, false, false, false, false, false, nullptr},
        {kIa, 3, false, true, true, true, false, nullptr},
        {5, 1, false, false, false, false, false, nullptr},
        {7, 2, true, true, true, true, true, nullptr},
    };
    for (const SelectionCase& c : cases) {
        // Bit 0x8000 is what enables the TLUT. The off case sets 0x4000 to show that this bit
        // alone does not.
        g_rdp.otherModeHigh = c.tlut ? 0x8000 : 0x4000;
        g_pluginOptions.fullTmemEffective = c.fullTmem;
        g_runtimeState.useTmemDecoders = c.useTmem;
        TextureSourceDesc d = Desc(c.format, c.size, 1, 1, 8);
        EXPECT_EQ(SelectTexelDecoder(c.sixteen, d, c.fromTileLoad), c.expected)
            << c.format << "/" << c.size << " tlut " << c.tlut << " tmem " << c.fullTmem;
    }
    // A YUV load tile turns 32-bit requests into the YUV row at their size.
    g_rdp.otherModeHigh = 0;
    // The last matrix row leaves full TMEM on, so it is switched off before the load tile checks.
    g_pluginOptions.fullTmemEffective = 0;
    g_tiles[7].format = kYuv;
    EXPECT_EQ(SelectTexelDecoder(false, Desc(kIa, 2, 1, 1, 8), false), DecodeYuv16To8888);
    // The size is kept when the format is replaced, and YUV has no 8-bit decoder. The 16-bit
    // output in the next check ignores the YUV load tile and still gets the IA decoder.
    EXPECT_EQ(SelectTexelDecoder(false, Desc(kIa, 1, 1, 1, 8), false), nullptr);
    EXPECT_EQ(SelectTexelDecoder(true, Desc(kIa, 2, 1, 1, 8), false), DecodeIa16To4444);
    g_rdp.otherModeHigh = 0xC000;
    EXPECT_TRUE(IsTlutEnabled());
}

} // namespace
