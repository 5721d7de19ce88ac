// Weighted texel blends of the enhancement filters. Every blend works on two
// channels per integer operation and rounds each channel down; alpha is mixed
// like the colour channels.
#pragma once

#include <cstdint>

// The per-texel helpers of the filters are inlined into their rule bodies at every
// optimisation level: a call per texel costs more than the blend.
#define VANT_FILTER_INLINE inline __attribute__((always_inline))

namespace filter_lanes {

// Weighted mean of up to three texels of A8R8G8B8, two 8-bit lanes at a time.
template <uint32_t W1, uint32_t W2, uint32_t W3, int S>
VANT_FILTER_INLINE constexpr uint32_t Mix8888(uint32_t a, uint32_t b, uint32_t c) {
    // Keeps bytes 0 and 2, so each lane has eight empty bits above it for the weighted sum. The
    // weights must add up to 1 << S; the largest sum used here is 16, and 16 * 255 = 4080 still
    // fits in the 16 bits of a lane.
    constexpr uint32_t m = 0x00FF00FF;
    // With weights 5, 2, 1 and S = 3, lane values 200, 100 and 40 give 1240 >> 3 = 155. The final
    // mask removes the low bits of the upper lane, which the shift moves into the gap above the
    // lower one.
    const uint32_t lo = ((W1 * (a & m) + W2 * (b & m) + W3 * (c & m)) >> S) & m;
    // Bytes 1 and 3 are shifted down before weighting; left in place, the product of the top byte
    // would overflow 32 bits.
    const uint32_t hi =
        ((W1 * ((a >> 8) & m) + W2 * ((b >> 8) & m) + W3 * ((c >> 8) & m)) >> S) & m;
    return lo | (hi << 8);
}

// The same for A4R4G4B4, two 4-bit lanes at a time.
template <uint32_t W1, uint32_t W2, uint32_t W3, int S>
VANT_FILTER_INLINE constexpr uint16_t Mix4444(uint16_t a, uint16_t b, uint16_t c) {
    // Nibble lanes have only four spare bits: 16 * 15 = 240 is the largest sum and still fits in
    // eight.
    constexpr uint32_t m = 0x0F0F;
    const uint32_t lo = ((W1 * (a & m) + W2 * (b & m) + W3 * (c & m)) >> S) & m;
    const uint32_t hi =
        ((W1 * ((a >> 4) & m) + W2 * ((b >> 4) & m) + W3 * ((c >> 4) & m)) >> S) & m;
    // Both halves are already masked, so the OR cannot mix lanes.
    return static_cast<uint16_t>(lo | (hi << 4));
}

} // namespace filter_lanes

// 2x blends (HQ2x, HQ2xS, LQ2x, LQ2xS).
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend521_8888(uint32_t a, uint32_t b, uint32_t c) {
    // The digits in the name are the weights of a, b and c, and the shift is the base-2 logarithm
    // of their sum: 5 + 2 + 1 = 8 gives 3.
    return filter_lanes::Mix8888<5, 2, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend332_8888(uint32_t a, uint32_t b, uint32_t c) {
    return filter_lanes::Mix8888<3, 3, 2, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend611_8888(uint32_t a, uint32_t b, uint32_t c) {
    return filter_lanes::Mix8888<6, 1, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend211_8888(uint32_t a, uint32_t b, uint32_t c) {
    return filter_lanes::Mix8888<2, 1, 1, 2>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend31_8888(uint32_t a, uint32_t b) {
    // The third texel has weight 0, so the 0 passed for it has no effect: 200 and 100 give 700 >>
    // 2 = 175.
    return filter_lanes::Mix8888<3, 1, 0, 2>(a, b, 0);
}
VANT_FILTER_INLINE constexpr uint32_t Hq2xBlend1411_8888(uint32_t a, uint32_t b, uint32_t c) {
    // The weights read 14, 1, 1, with sum 16 and shift 4.
    return filter_lanes::Mix8888<14, 1, 1, 4>(a, b, c);
}

VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend521_4444(uint16_t a, uint16_t b, uint16_t c) {
    // Nibbles 15, 8 and 1 give (75 + 16 + 1) >> 3 = 11.
    return filter_lanes::Mix4444<5, 2, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend332_4444(uint16_t a, uint16_t b, uint16_t c) {
    return filter_lanes::Mix4444<3, 3, 2, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend611_4444(uint16_t a, uint16_t b, uint16_t c) {
    return filter_lanes::Mix4444<6, 1, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend211_4444(uint16_t a, uint16_t b, uint16_t c) {
    return filter_lanes::Mix4444<2, 1, 1, 2>(a, b, c);
}
VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend31_4444(uint16_t a, uint16_t b) {
    return filter_lanes::Mix4444<3, 1, 0, 2>(a, b, 0);
}
VANT_FILTER_INLINE constexpr uint16_t Hq2xBlend1411_4444(uint16_t a, uint16_t b, uint16_t c) {
    return filter_lanes::Mix4444<14, 1, 1, 4>(a, b, c);
}

// 2xSaI averages.
VANT_FILTER_INLINE constexpr uint32_t Sai2xBlend11_8888(uint32_t a, uint32_t b) {
    // Halving before adding keeps each byte from carrying into the next, and the masks drop the
    // bit shifted in from the byte above. The last term returns the 1 lost when both bytes are
    // odd: 255 and 255 give 127 + 127 + 1 = 255, while 3 and 4 give 3.
    return ((a >> 1) & 0x7F7F7F7F) + ((b >> 1) & 0x7F7F7F7F) + (a & b & 0x01010101);
}
VANT_FILTER_INLINE constexpr uint32_t Sai2xBlend1111_8888(uint32_t a, uint32_t b, uint32_t c,
                                                          uint32_t d) {
    // Four quarters reach at most 4 * 63 = 252 per byte, which leaves room for the 3 that low can
    // add.
    const uint32_t high = ((a >> 2) & 0x3F3F3F3F) + ((b >> 2) & 0x3F3F3F3F) +
                          ((c >> 2) & 0x3F3F3F3F) + ((d >> 2) & 0x3F3F3F3F);
    // Sums the two bits that the quarters lose. Bytes 5, 6, 7 and 7 give 4 in high and (1 + 2 + 3
    // + 3) >> 2 = 2 here, so 6 in all, the mean 6.25 rounded down.
    const uint32_t low =
        (((a & 0x03030303) + (b & 0x03030303) + (c & 0x03030303) + (d & 0x03030303)) >> 2) &
        0x03030303;
    return high + low;
}
VANT_FILTER_INLINE constexpr uint16_t Sai2xBlend11_4444(uint16_t a, uint16_t b) {
    // The same carry-free mean per nibble: 15 and 15 give 7 + 7 + 1 = 15.
    return static_cast<uint16_t>(((a >> 1) & 0x7777) + ((b >> 1) & 0x7777) + (a & b & 0x1111));
}
VANT_FILTER_INLINE constexpr uint16_t Sai2xBlend1111_4444(uint16_t a, uint16_t b, uint16_t c,
                                                          uint16_t d) {
    const uint32_t high =
        ((a >> 2) & 0x3333) + ((b >> 2) & 0x3333) + ((c >> 2) & 0x3333) + ((d >> 2) & 0x3333);
    // Four 2-bit remainders add up to at most 12, which fits in a nibble without a carry.
    const uint32_t low =
        (((a & 0x3333) + (b & 0x3333) + (c & 0x3333) + (d & 0x3333)) >> 2) & 0x3333;
    return static_cast<uint16_t>(high + low);
}

// HQ4x blends: each writes one destination texel.
VANT_FILTER_INLINE void Hq4xBlend31_8888(uint32_t* out, uint32_t a, uint32_t b) {
    *out = filter_lanes::Mix8888<3, 1, 0, 2>(a, b, 0);
}
VANT_FILTER_INLINE void Hq4xBlend211_8888(uint32_t* out, uint32_t a, uint32_t b, uint32_t c) {
    *out = filter_lanes::Mix8888<2, 1, 1, 2>(a, b, c);
}
VANT_FILTER_INLINE void Hq4xBlend71_8888(uint32_t* out, uint32_t a, uint32_t b) {
    *out = filter_lanes::Mix8888<7, 1, 0, 3>(a, b, 0);
}
// An odd sum loses its half: 3 and 4 give 3.
VANT_FILTER_INLINE void Hq4xBlend11_8888(uint32_t* out, uint32_t a, uint32_t b) {
    *out = filter_lanes::Mix8888<1, 1, 0, 1>(a, b, 0);
}
VANT_FILTER_INLINE void Hq4xBlend521_8888(uint32_t* out, uint32_t a, uint32_t b, uint32_t c) {
    *out = filter_lanes::Mix8888<5, 2, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE void Hq4xBlend611_8888(uint32_t* out, uint32_t a, uint32_t b, uint32_t c) {
    *out = filter_lanes::Mix8888<6, 1, 1, 3>(a, b, c);
}
// Values 100 and 50 give (500 + 150) >> 3 = 81.
VANT_FILTER_INLINE void Hq4xBlend53_8888(uint32_t* out, uint32_t a, uint32_t b) {
    *out = filter_lanes::Mix8888<5, 3, 0, 3>(a, b, 0);
}

VANT_FILTER_INLINE void Hq4xBlend31_4444(uint16_t* out, uint16_t a, uint16_t b) {
    *out = filter_lanes::Mix4444<3, 1, 0, 2>(a, b, 0);
}
VANT_FILTER_INLINE void Hq4xBlend211_4444(uint16_t* out, uint16_t a, uint16_t b, uint16_t c) {
    *out = filter_lanes::Mix4444<2, 1, 1, 2>(a, b, c);
}
VANT_FILTER_INLINE void Hq4xBlend71_4444(uint16_t* out, uint16_t a, uint16_t b) {
    *out = filter_lanes::Mix4444<7, 1, 0, 3>(a, b, 0);
}
VANT_FILTER_INLINE void Hq4xBlend11_4444(uint16_t* out, uint16_t a, uint16_t b) {
    *out = filter_lanes::Mix4444<1, 1, 0, 1>(a, b, 0);
}
VANT_FILTER_INLINE void Hq4xBlend521_4444(uint16_t* out, uint16_t a, uint16_t b, uint16_t c) {
    *out = filter_lanes::Mix4444<5, 2, 1, 3>(a, b, c);
}
VANT_FILTER_INLINE void Hq4xBlend611_4444(uint16_t* out, uint16_t a, uint16_t b, uint16_t c) {
    *out = filter_lanes::Mix4444<6, 1, 1, 3>(a, b, c);
}
// Nibbles 15 and 0 give 75 >> 3 = 9.
VANT_FILTER_INLINE void Hq4xBlend53_4444(uint16_t* out, uint16_t a, uint16_t b) {
    *out = filter_lanes::Mix4444<5, 3, 0, 3>(a, b, 0);
}
