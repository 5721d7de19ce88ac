/*
 * Checks the fill, stretch and alpha operations that work on a texture's own texels, using a
 * texture held in plain memory. The image can be smaller than its surface, and the operations fill
 * the space between them. The stretched and edgeFilled flags record for S and T separately what
 * has been done.
 */
#include <gtest/gtest.h>

#include "texture/memory_device_texture.h"

namespace {

TEST(DeviceTexture, ConstructionAndFormat) {
    MemoryDeviceTexture t(5, 3, 2, false, 8, 4);
    EXPECT_EQ(t.GetTexelFormat(), 0);
    EXPECT_EQ(t.GetBytesPerTexel(), 4u);
    MemoryDeviceTexture s(2, 2, 0, true);
    EXPECT_EQ(s.GetTexelFormat(), 1);
    EXPECT_EQ(s.GetBytesPerTexel(), 2u);
    // With no API object the format is 2, whatever the texel size.
    s.apiObject = nullptr;
    EXPECT_EQ(s.GetTexelFormat(), 2);
}

TEST(DeviceTexture, UpdateFillFlags) {
    // The width fills the 8-wide surface, so both S flags are set; height 3 of 4 leaves the T
    // flags clear.
    MemoryDeviceTexture t(8, 3, 0, false, 8, 4);
    t.UpdateFillFlags();
    EXPECT_EQ(t.stretchedS, 1);
    EXPECT_EQ(t.edgeFilledS, 1);
    EXPECT_EQ(t.stretchedT, 0);
    EXPECT_EQ(t.edgeFilledT, 0);
}

TEST(DeviceTexture, ExtendEdges) {
    // A 2 x 2 image in a 4 x 3 surface with 8 padding bytes per row, so bytes 16 to 23 are the
    // padding of row 0.
    MemoryDeviceTexture t(2, 2, 0, false, 4, 3, 8);
    t.SetTexel(1, 0, 5);
    t.SetTexel(1, 1, 6);
    t.SetTexel(0, 1, 4);
    t.ExtendRightEdge();
    EXPECT_EQ(t.TexelAt(3, 0), 5u);
    EXPECT_EQ(t.TexelAt(2, 1), 6u);
    EXPECT_EQ(t.TexelAt(0, 2), 0u); // rows below height untouched
    EXPECT_EQ(t.edgeFilledS, 1);
    // Copies the last image row downwards. The corner (3, 2) becomes 6 only because the right edge
    // was extended first.
    t.ExtendBottomEdge();
    EXPECT_EQ(t.TexelAt(0, 2), 4u);
    EXPECT_EQ(t.TexelAt(3, 2), 6u);
    // Padding bytes past the surface width stay untouched.
    for (int b = 16; b < 24; ++b) EXPECT_EQ(t.memory[b], 0);
    // As wide as its surface: nothing changes but the flag.
    MemoryDeviceTexture w(2, 1, 0);
    w.SetTexel(0, 0, 9);
    w.ExtendRightEdge();
    EXPECT_EQ(w.edgeFilledS, 1);
    EXPECT_EQ(w.lockCount, 0);
    MemoryDeviceTexture f(1, 1, 0, false, 2, 1);
    // Even when the lock fails the flag is set.
    f.failLock = true;
    f.ExtendRightEdge();
    EXPECT_EQ(f.edgeFilledS, 1);
}

TEST(DeviceTexture, StretchToSurfaceNearestLower) {
    // Column x reads source column x * 2 / 4, rounded down, so columns 0 to 3 read 0, 0, 1, 1;
    // rows work the same way.
    MemoryDeviceTexture t(2, 2, 0, true, 4, 4, 6);
    t.SetTexel(0, 0, 1);
    t.SetTexel(1, 0, 2);
    t.SetTexel(0, 1, 3);
    t.SetTexel(1, 1, 4);
    t.StretchToSurface(true, true);
    const uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(t.TexelAt(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(t.stretchedS, 1);
    EXPECT_EQ(t.stretchedT, 1);
    // Only S: rows at and below the height are stretched from themselves.
    MemoryDeviceTexture s(2, 1, 0, false, 4, 2);
    s.SetTexel(0, 0, 1);
    s.SetTexel(1, 0, 2);
    s.SetTexel(0, 1, 7);
    s.SetTexel(1, 1, 8);
    s.StretchToSurface(true, false);
    EXPECT_EQ(s.TexelAt(3, 0), 2u);
    // Row 1 lies outside the image height of 1, yet its own 7, 8 becomes 7, 7, 8, 8.
    EXPECT_EQ(s.TexelAt(1, 1), 7u);
    EXPECT_EQ(s.TexelAt(2, 1), 8u);
    EXPECT_EQ(s.stretchedT, 0);
}

TEST(DeviceTexture, SetAlphaFromIntensity) {
    MemoryDeviceTexture t(2, 1, 0);
    t.SetTexel(0, 0, 0x00306090);
    t.SetTexel(1, 0, 0xFF000003);
    t.SetAlphaFromIntensity();
    // (0x30 + 0x60 + 0x90) / 3 = 0x60. The second texel gives 3 / 3 = 1, which replaces its old
    // alpha 0xFF.
    EXPECT_EQ(t.TexelAt(0, 0), 0x60306090u);
    EXPECT_EQ(t.TexelAt(1, 0), 0x01000003u);
    MemoryDeviceTexture s(1, 1, 0, true);
    s.SetTexel(0, 0, 0x0369); // (3 + 6 + 9) / 3 = 6
    s.SetAlphaFromIntensity();
    EXPECT_EQ(s.TexelAt(0, 0), 0x6369u);
}

} // namespace
