/*
 * Checks the byte, halfword, word and span accessors for N64 memory, which is held as host-order
 * 32-bit words, so the byte at address a lies at a ^ 3 in the buffer. The fixture installs a fake
 * host with 0x400000 bytes before each test, while the last test has no fixture and clears g_rdram
 * itself. Refused reads give zero, refused writes return false and refused spans give null.
 */
#include <gtest/gtest.h>

#include "fake_host.h"
#include "shell/rdram_access.h"

class RdramAccessTest : public ::testing::Test {
  protected:
    void SetUp() override { host.Install(); }
    FakeHost host{0x400000};
};

TEST_F(RdramAccessTest, BytesAndHalvesSitAtTheirSwappedPositions) {
    // The N64 word 0x11223344 at address 0x100 is one host-order word.
    reinterpret_cast<uint32_t*>(host.rdram.data())[0x40] = 0x11223344;
    EXPECT_EQ(ReadRdramByte(0x100), 0x11);
    EXPECT_EQ(ReadRdramByte(0x103), 0x44);
    EXPECT_EQ(ReadRdramHalf(0x100), 0x1122);
    EXPECT_EQ(ReadRdramHalf(0x102), 0x3344);
    // Odd halfword addresses are allowed: the bytes at 0x101 and 0x102 are 0x22 and 0x33.
    EXPECT_EQ(ReadRdramHalf(0x101), 0x2233);
    EXPECT_EQ(ReadRdramWord(0x100), 0x11223344u);
    ASSERT_TRUE(WriteRdramByte(0x101, 0xAB));
    EXPECT_EQ(ReadRdramWord(0x100), 0x11AB3344u);
}

TEST_F(RdramAccessTest, LastValidByteHalfAndWord) {
    const uint32_t end = 0x400000;
    EXPECT_TRUE(WriteRdramByte(end - 1, 0x5A));
    EXPECT_EQ(ReadRdramByte(end - 1), 0x5A);
    // (0x3FFFFF ^ 3) is 0x3FFFFC, the first buffer byte of the last word.
    EXPECT_EQ(host.rdram[(end - 1) ^ 3], 0x5A);
    EXPECT_TRUE(WriteRdramHalf(end - 2, 0xBEEF));
    EXPECT_EQ(ReadRdramHalf(end - 2), 0xBEEF);
    EXPECT_TRUE(WriteRdramWord(end - 4, 0xCAFEF00D));
    EXPECT_EQ(ReadRdramWord(end - 4), 0xCAFEF00Du);
    EXPECT_NE(RdramWordSpan(end - 4, 1), nullptr);
}

TEST_F(RdramAccessTest, AccessesPastTheEndAreRefused) {
    const uint32_t end = 0x400000;
    EXPECT_FALSE(WriteRdramByte(end, 1));
    // The first byte would still fit; one byte past the end is enough to refuse the write.
    EXPECT_FALSE(WriteRdramHalf(end - 1, 1));
    EXPECT_FALSE(WriteRdramWord(end - 3, 1));
    EXPECT_EQ(ReadRdramWord(end - 2), 0u);
    EXPECT_EQ(ReadRdramByte(0xFFFFFFFF), 0);
    EXPECT_EQ(RdramWordSpan(end - 4, 2), nullptr);
    EXPECT_EQ(RdramWordSpan(2, 1), nullptr); // unaligned
}

TEST_F(RdramAccessTest, SpansThatWrapAreRefused) {
    EXPECT_TRUE(RdramSpanInRange(0, 0x400000));
    EXPECT_FALSE(RdramSpanInRange(1, 0x400000));
    EXPECT_FALSE(RdramSpanInRange(0x10, 0xFFFFFFF8)); // address + length wraps past 2^32
    EXPECT_FALSE(RdramSpanInRange(0xFFFFFFF0, 0x20));
    EXPECT_EQ(RdramWordSpan(0x100, 0x40000000), nullptr); // count * 4 would wrap
    uint8_t buffer[8];
    // 0x3FFFFC + 8 ends four bytes too far, while 0x3FFFF8 + 8 ends exactly at 0x400000.
    EXPECT_FALSE(CopyFromRdram(0x3FFFFC, buffer, 8));
    EXPECT_TRUE(CopyFromRdram(0x3FFFF8, buffer, 8));
}

TEST(RdramAccessNoHostTest, NothingIsReadWithoutRdram) {
    g_rdram = {};
    EXPECT_FALSE(RdramSpanInRange(0, 4));
    EXPECT_EQ(ReadRdramWord(0), 0u);
    EXPECT_FALSE(WriteRdramWord(0, 1));
}
