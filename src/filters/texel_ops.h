// Per-depth texel operations shared by the rule engines of the 2x filters.
#pragma once

#include <cstdint>

#include "filters/texel_blends.h"

int32_t Hq2xDiffers8888(uint32_t a, uint32_t b);
int32_t Hq2xDiffers4444(uint16_t a, uint16_t b);

struct Texel8888Ops {
    using Texel = uint32_t;
    static Texel Blend521(Texel a, Texel b, Texel c) { return Hq2xBlend521_8888(a, b, c); }
    static Texel Blend332(Texel a, Texel b, Texel c) { return Hq2xBlend332_8888(a, b, c); }
    static Texel Blend611(Texel a, Texel b, Texel c) { return Hq2xBlend611_8888(a, b, c); }
    static Texel Blend211(Texel a, Texel b, Texel c) { return Hq2xBlend211_8888(a, b, c); }
    static Texel Blend31(Texel a, Texel b) { return Hq2xBlend31_8888(a, b); }
    static Texel Blend1411(Texel a, Texel b, Texel c) { return Hq2xBlend1411_8888(a, b, c); }
    static bool Differs(Texel a, Texel b) { return Hq2xDiffers8888(a, b) != 0; }
    // 3R + 3G + 2B of the colour bytes with their three low bits cleared.
    static int32_t Brightness(Texel t) {
        const int32_t r = (t >> 16) & 0xF8, g = (t >> 8) & 0xF8, b = t & 0xF8;
        return 3 * r + 3 * g + 2 * b;
    }
};

struct Texel4444Ops {
    using Texel = uint16_t;
    static Texel Blend521(Texel a, Texel b, Texel c) { return Hq2xBlend521_4444(a, b, c); }
    static Texel Blend332(Texel a, Texel b, Texel c) { return Hq2xBlend332_4444(a, b, c); }
    static Texel Blend611(Texel a, Texel b, Texel c) { return Hq2xBlend611_4444(a, b, c); }
    static Texel Blend211(Texel a, Texel b, Texel c) { return Hq2xBlend211_4444(a, b, c); }
    static Texel Blend31(Texel a, Texel b) { return Hq2xBlend31_4444(a, b); }
    static Texel Blend1411(Texel a, Texel b, Texel c) { return Hq2xBlend1411_4444(a, b, c); }
    static bool Differs(Texel a, Texel b) { return Hq2xDiffers4444(a, b) != 0; }
    // 3R + 3G + 2B of the colour nibbles widened by 16.
    static int32_t Brightness(Texel t) {
        const int32_t r = ((t >> 8) & 0xF) * 16, g = ((t >> 4) & 0xF) * 16, b = (t & 0xF) * 16;
        return 3 * r + 3 * g + 2 * b;
    }
};

// Gathers the 3x3 neighbourhood of column i into w[1..9], repeating the edge
// columns; w[0] is unused.
template <typename Texel>
inline void GatherNeighbourhood(Texel* w, const Texel* above, const Texel* row, const Texel* below,
                                uint32_t i, uint32_t width) {
    const uint32_t left = i > 0 ? i - 1 : i;
    const uint32_t right = i + 1 < width ? i + 1 : i;
    w[1] = above[left];
    w[2] = above[i];
    w[3] = above[right];
    w[4] = row[left];
    w[5] = row[i];
    w[6] = row[right];
    w[7] = below[left];
    w[8] = below[i];
    w[9] = below[right];
}

// Pattern bit of each neighbour number (0 for w5).
inline constexpr uint8_t kNeighbourBit[10] = {0, 0x01, 0x02, 0x04, 0x08, 0, 0x10, 0x20, 0x40, 0x80};

// The brightness-contrast pattern of HQ2xS, also used by LQ2xS.
template <class Ops> inline uint8_t BrightnessPattern(const typename Ops::Texel* w) {
    int32_t y[10];
    int32_t lo = Ops::Brightness(w[1]), hi = lo;
    for (int k = 1; k <= 9; ++k) {
        y[k] = Ops::Brightness(w[k]);
        if (y[k] < lo) lo = y[k];
        if (y[k] > hi) hi = y[k];
    }
    const int32_t threshold = ((hi - lo) * 7) >> 4;
    uint8_t pattern = 0;
    if (threshold > 7) {
        for (int k = 1; k <= 9; ++k) {
            if (k == 5) continue;
            const int32_t d = y[k] > y[5] ? y[k] - y[5] : y[5] - y[k];
            if (d > threshold) pattern |= kNeighbourBit[k];
        }
    }
    return pattern;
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
