// Whole-row texel conversion: the row converters against the single-texel
// conversions, and rows read after one bounds check against rows read unit by unit.
#include <random>
#include <vector>

#include "texture/texel_conversions.h"
#include "texture/texel_row_convert.h"
#include "texture/texel_rows.h"
#include "texture_fixture.h"

namespace {

// Every 16-bit value, in runs of every length up to 20 and from every alignment, so
// that the eight-texel steps and the single-texel tails both see every value.
template <typename Texel, typename RowFn, typename TexelFn>
void CheckEveryHalf(RowFn row, TexelFn texel, const char* name) {
    std::vector<uint16_t> in(65536 + 32);
    for (uint32_t v = 0; v < in.size(); ++v)
        in[v] = static_cast<uint16_t>(v * 40503u); // a permutation
    std::vector<Texel> out(in.size() + 32);
    uint32_t at = 0;
    for (uint32_t length = 1; at < 65536; length = length % 20 + 1) {
        row(in.data() + at, length, out.data() + at);
        at += length;
    }
    for (uint32_t k = 0; k < at; ++k)
        ASSERT_EQ(out[k], texel(in[k])) << name << " value " << in[k];
}

TEST(TexelRowConvert, SixteenBitRowsMatchTheSingleTexelConversions) {
    CheckEveryHalf<uint32_t>(
        [](const uint16_t* i, uint32_t n, uint32_t* o) { texel_rows::Rgba5551Row(i, n, o); },
        ConvertRgba5551To8888, "RGBA 5551 to 8888");
    CheckEveryHalf<uint16_t>(
        [](const uint16_t* i, uint32_t n, uint16_t* o) { texel_rows::Rgba5551Row(i, n, o); },
        ConvertRgba5551To4444, "RGBA 5551 to 4444");
    CheckEveryHalf<uint32_t>(
        [](const uint16_t* i, uint32_t n, uint32_t* o) { texel_rows::Ia88Row(i, n, o); },
        ConvertIa88To8888, "IA 88 to 8888");
    CheckEveryHalf<uint16_t>(
        [](const uint16_t* i, uint32_t n, uint16_t* o) { texel_rows::Ia88Row(i, n, o); },
        ConvertIa88To4444, "IA 88 to 4444");
}

TEST(TexelRowConvert, Ia8RowsMatchTheNibbleRule) {
    // Intensity from the high nibble, alpha from the low one, each times 17 (or as is).
    std::vector<uint8_t> in(4096);
    for (uint32_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<uint8_t>(k * 7 + k / 256);
    std::vector<uint32_t> out32(in.size() + 16);
    std::vector<uint16_t> out16(in.size() + 16);
    for (uint32_t at = 0, length = 1; at + length <= in.size();
         at += length, length = length % 37 + 1) {
        texel_rows::Ia8Row(in.data() + at, length, out32.data() + at);
        texel_rows::Ia8Row(in.data() + at, length, out16.data() + at);
    }
    for (uint32_t k = 0; k + 37 < in.size(); ++k) {
        const uint32_t i = in[k] >> 4, a = in[k] & 0xF;
        ASSERT_EQ(out32[k], (a * 17) << 24 | (i * 17) * 0x010101u) << int(in[k]);
        ASSERT_EQ(out16[k], a << 12 | i * 0x111u) << int(in[k]);
    }
}

TEST(TexelRowConvert, NibbleRowsStartAtEitherHalfOfTheFirstByte) {
    const uint8_t bytes[3] = {0x12, 0x34, 0x56};
    uint16_t table[16];
    for (int v = 0; v < 16; ++v)
        table[v] = static_cast<uint16_t>(0x100 + v);
    uint16_t out[6] = {};
    texel_rows::NibbleRow(bytes, 0, 5, table, out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6),
              (std::vector<uint16_t>{0x101, 0x102, 0x103, 0x104, 0x105, 0}));
    texel_rows::NibbleRow(bytes, 1, 4, table, out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4),
              (std::vector<uint16_t>{0x102, 0x103, 0x104, 0x105}));
}

constexpr uint32_t kRdramSize = 0x400000;

struct DecoderUnderTest {
    const char* name;
    TexelDecoder decoder;
    bool sixteen;
    uint32_t format, size;
};

// Every converter of the six tables, each with a format and size it serves.
std::vector<DecoderUnderTest> EveryDecoder() {
    std::vector<DecoderUnderTest> all;
    const struct {
        const TexelDecoder* table;
        bool sixteen;
        const char* name;
    } tables[] = {
        {g_decoders8888Tmem, false, "8888 TMEM"}, {g_decoders8888, false, "8888"},
        {g_decoders8888Tlut, false, "8888 TLUT"}, {g_decoders4444Tmem, true, "4444 TMEM"},
        {g_decoders4444, true, "4444"},           {g_decoders4444Tlut, true, "4444 TLUT"}};
    for (const auto& t : tables) {
        for (uint32_t i = 0; i < 32; ++i) {
            if (t.table[i] != nullptr) all.push_back({t.name, t.table[i], t.sixteen, i / 4, i % 4});
        }
    }
    return all;
}

class TexelRowsTest : public TextureTest {
  protected:
    void RandomiseMemory(std::mt19937& rng) {
        // The first and last 64 KB of RDRAM, TMEM, the palette copy.
        for (uint32_t a = 0; a < 0x10000; a += 4) {
            WriteRdramWord(a, rng());
            WriteRdramWord(kRdramSize - 0x10000 + a, rng());
        }
        for (auto& b : g_tmemImage)
            b = static_cast<uint8_t>(rng());
        for (auto& e : g_tlutCopy)
            e = static_cast<uint16_t>(rng());
    }

    TextureSourceDesc RandomDesc(const DecoderUnderTest& d, std::mt19937& rng) {
        auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
        const uint32_t widths[] = {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 64, 100, 257, 300};
        const uint32_t width = widths[pick(14)], height = 1 + pick(12);
        const uint32_t bytesPerTexel2 =
            d.size == 0 ? 1 : (2u << d.size) / 2; // bytes per two texels
        // Pitches from tight to roomy, odd ones included; left offsets odd and even.
        const int32_t pitches[] = {int32_t((width * bytesPerTexel2 + 1) / 2), 8, 7, 64, 130, 1026};
        const int32_t pitch = pitches[pick(6)];
        // Addresses: aligned and not, at the start of RDRAM and where rows run past its end.
        const uint32_t offset = pick(4) == 0 ? pick(8) : 8 * pick(4);
        const uint32_t span = uint32_t(pitch) * height + 4 * width;
        const uint32_t address = pick(3) == 0 ? kRdramSize - 1 - pick(span < 0x8000 ? span : 0x8000)
                                              : 0x100 + 0x40 * pick(64) + offset;
        TextureSourceDesc desc = Desc(d.format, d.size, width, height, pitch, address);
        desc.left = static_cast<int32_t>(pick(9));
        desc.top = static_cast<int32_t>(pick(3));
        desc.linesSwapped = static_cast<int32_t>(pick(2));
        const uint32_t tlutTypes[] = {0, 0x4000, 0x8000, 0xC000};
        desc.tlutType = tlutTypes[pick(4)];
        desc.paletteNumber = pick(16);
        desc.palette = g_tlutCopy + (d.size == 0 && pick(2) ? 16 * desc.paletteNumber : 0);
        desc.tile = pick(3) == 0 ? -1 : static_cast<int32_t>(pick(8));
        TileDescriptor& tile = g_tiles[desc.tile & 7];
        // Tiles anywhere in TMEM, some with rows that run past its end.
        tile.tmem = pick(512);
        tile.line = 1 + pick(d.size == 3 ? 32 : 64);
        g_pluginOptions.fullTmemEffective = static_cast<int32_t>(pick(2));
        g_rdp.otherModeHigh = pick(2) ? 0x8000 : 0;
        g_i4SwizzleFlip = static_cast<uint8_t>(pick(2));
        return desc;
    }

    struct Result {
        std::vector<uint8_t> memory;
        int locks;
        uint8_t flip;
    };
    static Result Convert(const DecoderUnderTest& d, const TextureSourceDesc& desc,
                          bool checkEveryUnit, uint8_t flip) {
        g_i4SwizzleFlip = flip;
        g_texelRowsCheckEveryUnit = checkEveryUnit;
        MemoryDeviceTexture texture(desc.width, desc.height, 0, d.sixteen, 0, 0, 8);
        texture.FillBytes(0xA7);
        d.decoder(&texture, desc);
        g_texelRowsCheckEveryUnit = false;
        return {texture.memory, texture.lockCount, g_i4SwizzleFlip};
    }
};

TEST_F(TexelRowsTest, CheckedRowsAndUnitReadsGiveTheSameTexels) {
    std::mt19937 rng(2121);
    RandomiseMemory(rng);
    int converted = 0;
    for (const DecoderUnderTest& d : EveryDecoder()) {
        for (int round = 0; round < 60; ++round) {
            const TextureSourceDesc desc = RandomDesc(d, rng);
            const uint8_t flip = g_i4SwizzleFlip;
            const Result fast = Convert(d, desc, false, flip);
            const Result checked = Convert(d, desc, true, flip);
            ASSERT_EQ(fast.memory, checked.memory)
                << d.name << " format " << d.format << " size " << d.size << " at 0x" << std::hex
                << desc.address << std::dec << " width " << desc.width << " height " << desc.height
                << " pitch " << desc.pitch << " left " << desc.left << " top " << desc.top
                << " swapped " << desc.linesSwapped << " tile " << desc.tile;
            EXPECT_EQ(fast.locks, checked.locks) << d.name;
            EXPECT_EQ(fast.flip, checked.flip) << d.name;
            converted += fast.locks;
        }
    }
    // Most requests convert something (the rest have no palette type or no tile).
    EXPECT_GT(converted, 1500);
}

// A row that ends past RDRAM reads its texels inside RDRAM and 0 beyond, whole
// 16-bit texels only.
TEST_F(TexelRowsTest, RowRunningPastTheEndOfRdramReadsZeroBeyond) {
    const uint32_t address = kRdramSize - 20; // ten texels fit
    for (uint32_t k = 0; k < 10; ++k)
        WriteRdramHalf(address + 2 * k, 0xF801);
    TextureSourceDesc d = Desc(0, 2, 24, 1, 48, address);
    auto t = Run(DecodeRgba16To8888, d, false);
    for (uint32_t x = 0; x < 24; ++x)
        EXPECT_EQ(t->TexelAt(x, 0), x < 10 ? 0xFFFF0000u : 0u) << x;
}

// With an odd pitch a 16-bit texel can straddle the last byte of RDRAM: it reads 0,
// and nothing past the end is touched (the RDRAM block is exactly 4 MB).
TEST_F(TexelRowsTest, TexelStraddlingTheEndOfRdramReadsZero) {
    const uint32_t address = kRdramSize - 8;
    for (uint32_t k = 0; k < 8; ++k)
        WriteRdramByte(address + k, 0xFF);
    // Row 1 starts at offset 3: its texels are the host halves at 3 ^ 2 = 1 and 5 ^ 2 = 7.
    TextureSourceDesc d = Desc(0, 2, 2, 2, 3, address);
    auto t = Run(DecodeRgba16To8888, d, false);
    EXPECT_EQ(t->TexelAt(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(t->TexelAt(1, 1), 0u);
}

// The same for a tile whose row runs past the end of TMEM.
TEST_F(TexelRowsTest, TmemRowRunningPastTheEndReadsZeroBeyond) {
    g_pluginOptions.fullTmemEffective = 1;
    g_tiles[2].tmem = 511; // the last 8 bytes
    g_tiles[2].line = 4;
    for (int i = 0; i < 8; ++i)
        g_tmemImage[kTmemBytes - 8 + i] = static_cast<uint8_t>(0x10 + i);
    TextureSourceDesc d = Desc(4, 1, 20, 1, 8);
    d.tile = 2;
    auto t = Run(DecodeTmem8BitTo8888, d, false);
    for (uint32_t x = 0; x < 20; ++x)
        EXPECT_EQ(t->TexelAt(x, 0), x < 8 ? (0x10 + x) * 0x01010101u : 0u) << x;
}

} // namespace
