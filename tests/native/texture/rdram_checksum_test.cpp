#include "backend/rdram_checksum.h"

#include "texture_fixture.h"

namespace {

uint32_t Rotl4(uint32_t v) { return (v << 4) | (v >> 28); }

class ChecksumTest : public TextureTest {
  protected:
    uint32_t* Words() { return reinterpret_cast<uint32_t*>(host.rdram.data()); }
};

TEST_F(ChecksumTest, FourTexelRowFullMode) {
    const uint32_t w0 = 0x12345678, w4 = 0x9ABCDEF0;
    Words()[0x40] = w0;
    Words()[0x41] = w4;
    const uint32_t expected = Rotl4(w4 ^ 4) + 2 * w0;
    EXPECT_EQ(HashRdramBlock(host.rdram.data() + 0x100, 0, 0, 4, 1, 2, 8), expected);
    EXPECT_EQ(g_lastRdramChecksum, expected);
    g_effectiveGameOptions.fastTextureCrc = 1; // still small: full mode
    EXPECT_EQ(HashRdramBlock(host.rdram.data() + 0x100, 0, 0, 4, 1, 2, 8), expected);
}

TEST_F(ChecksumTest, TwoRowsAddTheRowCounter) {
    // Rows of one word (8-bit, 4 texels): row c = 1 first, then row 0.
    Words()[0x40] = 5;
    Words()[0x41] = 7;
    uint32_t crc = 0;
    crc = Rotl4(crc) + 5;
    crc += 5 ^ 1;
    crc = Rotl4(crc) + 7;
    crc += 7 ^ 0;
    EXPECT_EQ(HashRdramBlock(host.rdram.data() + 0x100, 0, 0, 4, 2, 1, 4), crc);
}

TEST_F(ChecksumTest, LargeBlocksAreSampledWhenFastCrcIsOn) {
    // 64 texels of 16 bits, 32 rows: 32 words a row, xStep 2, yStep 2.
    uint8_t* base = host.rdram.data() + 0x1000;
    g_effectiveGameOptions.fastTextureCrc = 1;
    const uint32_t before = HashRdramBlock(base, 0, 0, 64, 32, 2, 128);
    Words()[0x400 + 1] = 0xDEADBEEF; // word 1 of row 0: not sampled
    EXPECT_EQ(HashRdramBlock(base, 0, 0, 64, 32, 2, 128), before);
    Words()[0x400 + 2] = 0xDEADBEEF; // word 2 of row 0: sampled
    const uint32_t changed = HashRdramBlock(base, 0, 0, 64, 32, 2, 128);
    EXPECT_NE(changed, before);
    // All-zero sampled rows: each visited row adds 0, 2, ..., 32 and rotates; check one row by hand.
    std::fill(host.rdram.begin(), host.rdram.end(), 0);
    uint32_t crc = 0;
    for (int y = 0; y < 32; y += 2) {
        for (uint32_t x = 0;; x += 2) {
            crc += x;
            if (x >= 32) break;
            crc = Rotl4(crc);
        }
        crc ^= y;
    }
    EXPECT_EQ(HashRdramBlock(base, 0, 0, 64, 32, 2, 128), crc);
    // Hi-res loading forces the full mode.
    g_pluginOptions.LoadHiResTextures = 1;
    Words()[0x400 + 1] = 1;
    const uint32_t fullA = HashRdramBlock(base, 0, 0, 64, 32, 2, 128);
    Words()[0x400 + 1] = 2;
    EXPECT_NE(HashRdramBlock(base, 0, 0, 64, 32, 2, 128), fullA);
}

TEST_F(ChecksumTest, BlocksOutsideRdramGiveZero) {
    const uint32_t end = 0x400000;
    uint8_t* rdram = host.rdram.data();
    Words()[end / 4 - 1] = 0x11111111;
    Words()[end / 4 - 2] = 0x22222222;
    // Exactly the last 8 bytes: computed.
    const uint32_t inside = Rotl4(0x11111111 ^ 4) + 2 * 0x22222222u;
    EXPECT_EQ(HashRdramBlock(rdram + end - 8, 0, 0, 4, 1, 2, 8), inside);
    // One row more runs past the end.
    EXPECT_EQ(HashRdramBlock(rdram + end - 8, 0, 0, 4, 2, 2, 8), 0u);
    EXPECT_EQ(g_lastRdramChecksum, 0u);
    // A row shorter than 4 bytes at the very start reads before RDRAM.
    EXPECT_EQ(HashRdramBlock(rdram, 0, 0, 2, 1, 0, 8), 0u);
    // A sampled block past the end gives 0 too (it visits rows a quarter pitch apart).
    g_effectiveGameOptions.fastTextureCrc = 1;
    EXPECT_EQ(HashRdramBlock(rdram + end - 256, 0, 0, 64, 32, 2, 128), 0u);
    EXPECT_EQ(HashRdramBlock(nullptr, 0, 0, 4, 1, 2, 8), 0u);
}

TEST_F(ChecksumTest, FindMaxColorIndex) {
    uint8_t* base = host.rdram.data() + 0x200;
    base[0] = 0x12;
    base[1] = 0x30;
    EXPECT_EQ(FindMaxColorIndex(base, 0, 0, 4, 1, 0, 8), 3);
    base[8] = 0x0F; // second row
    EXPECT_EQ(FindMaxColorIndex(base, 0, 0, 4, 2, 0, 8), 15);
    base[0] = 5;
    base[1] = 200;
    base[2] = 7;
    EXPECT_EQ(FindMaxColorIndex(base, 0, 0, 3, 1, 1, 8), 200);
    EXPECT_EQ(FindMaxColorIndex(base, 2, 0, 1, 1, 1, 8), 7); // left offset in bytes
    base[9] = 255;
    EXPECT_EQ(FindMaxColorIndex(base, 0, 0, 3, 2, 1, 8), 255);
    EXPECT_EQ(FindMaxColorIndex(base, 0, 0, 0, 4, 1, 8), 0);
    EXPECT_EQ(FindMaxColorIndex(host.rdram.data() + 0x400000 - 4, 0, 0, 8, 1, 1, 8), 0);
}

} // namespace
