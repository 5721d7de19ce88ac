// Per-depth texel operations shared by the rule engines of the 2x filters, the
// pattern bits and tested pairs of the rule tables, and the 2x row driver.
#pragma once

#include <cstdint>

#include "filters/texel_blends.h"

int32_t Hq2xDiffers8888(uint32_t a, uint32_t b);
int32_t Hq2xDiffers4444(uint16_t a, uint16_t b);

struct Texel8888Ops {
    using Texel = uint32_t;
    VANT_FILTER_INLINE static Texel Blend521(Texel a, Texel b, Texel c) {
        return Hq2xBlend521_8888(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend332(Texel a, Texel b, Texel c) {
        return Hq2xBlend332_8888(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend611(Texel a, Texel b, Texel c) {
        return Hq2xBlend611_8888(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend211(Texel a, Texel b, Texel c) {
        return Hq2xBlend211_8888(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend31(Texel a, Texel b) { return Hq2xBlend31_8888(a, b); }
    VANT_FILTER_INLINE static Texel Blend1411(Texel a, Texel b, Texel c) {
        return Hq2xBlend1411_8888(a, b, c);
    }
};

struct Texel4444Ops {
    using Texel = uint16_t;
    VANT_FILTER_INLINE static Texel Blend521(Texel a, Texel b, Texel c) {
        return Hq2xBlend521_4444(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend332(Texel a, Texel b, Texel c) {
        return Hq2xBlend332_4444(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend611(Texel a, Texel b, Texel c) {
        return Hq2xBlend611_4444(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend211(Texel a, Texel b, Texel c) {
        return Hq2xBlend211_4444(a, b, c);
    }
    VANT_FILTER_INLINE static Texel Blend31(Texel a, Texel b) { return Hq2xBlend31_4444(a, b); }
    VANT_FILTER_INLINE static Texel Blend1411(Texel a, Texel b, Texel c) {
        return Hq2xBlend1411_4444(a, b, c);
    }
};

// Pattern bit of each neighbour number (0 for w5).
inline constexpr uint8_t kNeighbourBit[10] = {0, 0x01, 0x02, 0x04, 0x08, 0, 0x10, 0x20, 0x40, 0x80};

// The four neighbour pairs the rule tables test against each other, by index:
// w2-w4, w2-w6, w4-w8, w6-w8.
inline constexpr uint8_t kTestedPairs[4][2] = {{2, 4}, {2, 6}, {4, 8}, {6, 8}};
constexpr int TestedPairIndex(uint8_t x, uint8_t y) {
    const uint8_t lo = x < y ? x : y, hi = x < y ? y : x;
    return lo == 2 ? (hi == 4 ? 0 : 1) : (lo == 4 ? 2 : 3);
}

// Row driver of the 2x filters: the first row is its own row above, the last
// its own row below. Pitches in bytes.
template <typename Texel, typename Kernel>
inline void Drive2xRows(const Texel* src, int32_t srcPitch, Texel* dst, int32_t dstPitch,
                        uint32_t width, uint32_t height, Kernel kernel) {
    auto srcRow = [&](uint32_t r) {
        return reinterpret_cast<const Texel*>(reinterpret_cast<const uint8_t*>(src) +
                                              static_cast<intptr_t>(r) * srcPitch);
    };
    auto dstRow = [&](uint32_t r) {
        return reinterpret_cast<Texel*>(reinterpret_cast<uint8_t*>(dst) +
                                        static_cast<intptr_t>(r) * dstPitch);
    };
    if (width == 0 || height == 0) return;
    for (uint32_t r = 0; r < height; ++r) {
        const Texel* above = srcRow(r > 0 ? r - 1 : r);
        const Texel* below = srcRow(r + 1 < height ? r + 1 : r);
        kernel(dstRow(2 * r), dstRow(2 * r + 1), above, srcRow(r), below, width);
    }
}
