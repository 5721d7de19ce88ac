// Whole-row texel conversions of the texel converters: N64-order source units in, a
// row of A8R8G8B8 or A4R4G4B4 texels out. Each gives the texels of the single-texel
// conversions; the 16-bit and IA 8 rows work on eight texels per SSE2 step.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "texture/texel_conversions.h"

namespace texel_rows {

inline void Store(uint32_t* out, __m128i lo16, __m128i hi16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(lo16, hi16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(lo16, hi16));
}
inline void Store(uint16_t* out, __m128i texels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), texels);
}
inline __m128i Mask16(int m) {
    return _mm_set1_epi16(static_cast<short>(m));
}
inline __m128i Load8Halves(const uint16_t* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}
inline __m128i Load8Bytes(const uint8_t* in) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)),
                             _mm_setzero_si128());
}
// 0xFFFF in the lanes whose bit 0 is set.
inline __m128i LowBitMask(__m128i v) {
    return _mm_srai_epi16(_mm_slli_epi16(v, 15), 15);
}

// RGBA 5551: each channel widened by bit replication, alpha 0 or full.
inline void Rgba5551Row(const uint16_t* in, uint32_t n, uint32_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Load8Halves(in + x);
        // Blue | green << 8, red | alpha << 8, in 16-bit lanes.
        const __m128i blue = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 2), Mask16(0xF8)),
                                          _mm_and_si128(_mm_srli_epi16(v, 3), Mask16(0x07)));
        const __m128i green = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 5), Mask16(0xF800)),
                                           _mm_and_si128(v, Mask16(0x0700)));
        const __m128i red =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 8), Mask16(0xF8)), _mm_srli_epi16(v, 13));
        const __m128i alpha = _mm_and_si128(LowBitMask(v), Mask16(0xFF00));
        Store(out + x, _mm_or_si128(blue, green), _mm_or_si128(red, alpha));
    }
    for (; x < n; ++x)
        out[x] = ConvertRgba5551To8888(in[x]);
}
inline void Rgba5551Row(const uint16_t* in, uint32_t n, uint16_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Load8Halves(in + x);
        const __m128i rg = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), Mask16(0x0F00)),
                                        _mm_and_si128(_mm_srli_epi16(v, 3), Mask16(0x00F0)));
        const __m128i ba = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), Mask16(0x000F)),
                                        _mm_and_si128(LowBitMask(v), Mask16(0xF000)));
        Store(out + x, _mm_or_si128(rg, ba));
    }
    for (; x < n; ++x)
        out[x] = ConvertRgba5551To4444(in[x]);
}

// IA 8+8: intensity in red, green and blue, the low byte as alpha.
inline void Ia88Row(const uint16_t* in, uint32_t n, uint32_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Load8Halves(in + x);
        const __m128i i = _mm_srli_epi16(v, 8);
        Store(out + x, _mm_or_si128(i, _mm_and_si128(v, Mask16(0xFF00))),
              _mm_or_si128(i, _mm_slli_epi16(v, 8)));
    }
    for (; x < n; ++x)
        out[x] = ConvertIa88To8888(in[x]);
}
inline void Ia88Row(const uint16_t* in, uint32_t n, uint16_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Load8Halves(in + x);
        const __m128i ia = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 8), Mask16(0xF000)),
                                        _mm_and_si128(_mm_srli_epi16(v, 4), Mask16(0x0F00)));
        const __m128i ii = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 8), Mask16(0x00F0)),
                                        _mm_srli_epi16(v, 12));
        Store(out + x, _mm_or_si128(ia, ii));
    }
    for (; x < n; ++x)
        out[x] = ConvertIa88To4444(in[x]);
}

// IA 8: intensity in the high nibble, alpha in the low one.
constexpr uint32_t Ia8To8888(uint8_t b) {
    return PackArgb8888(kFourBitTo8[b & 0xF], kFourBitTo8[b >> 4], kFourBitTo8[b >> 4],
                        kFourBitTo8[b >> 4]);
}
constexpr uint16_t Ia8To4444(uint8_t b) {
    return PackArgb4444(b & 0xF, b >> 4, b >> 4, b >> 4);
}

inline void Ia8Row(const uint8_t* in, uint32_t n, uint32_t* out) {
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        // Intensity and alpha nibbles widened to bytes by replication.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i i = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
        const __m128i a = _mm_and_si128(v, _mm_set1_epi8(0x0F));
        const __m128i i17 = _mm_or_si128(i, _mm_slli_epi16(i, 4)),
                      a17 = _mm_or_si128(a, _mm_slli_epi16(a, 4));
        Store(out + x, _mm_unpacklo_epi8(i17, i17), _mm_unpacklo_epi8(i17, a17));
        Store(out + x + 8, _mm_unpackhi_epi8(i17, i17), _mm_unpackhi_epi8(i17, a17));
    }
    for (; x < n; ++x)
        out[x] = Ia8To8888(in[x]);
}
inline void Ia8Row(const uint8_t* in, uint32_t n, uint16_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i v = Load8Bytes(in + x);
        const __m128i i = _mm_srli_epi16(v, 4);
        const __m128i ai = _mm_or_si128(_mm_slli_epi16(v, 12), _mm_slli_epi16(i, 8));
        Store(out + x, _mm_or_si128(ai, _mm_or_si128(_mm_slli_epi16(i, 4), i)));
    }
    for (; x < n; ++x)
        out[x] = Ia8To4444(in[x]);
}

// Texels looked up by byte value.
template <typename Texel>
inline void TableRow(const uint8_t* in, uint32_t n, const Texel* table, Texel* out) {
    for (uint32_t x = 0; x < n; ++x)
        out[x] = table[in[x]];
}

// Texels looked up by nibble, two per byte, high nibble first; `phase` 1 starts at the
// low nibble of the first byte.
template <typename Texel>
inline void NibbleRow(const uint8_t* in, uint32_t phase, uint32_t n, const Texel* table,
                      Texel* out) {
    uint32_t x = 0;
    if (phase != 0 && n > 0) {
        out[x++] = table[*in++ & 0xF];
    }
    for (; x + 2 <= n; x += 2, ++in) {
        out[x] = table[*in >> 4];
        out[x + 1] = table[*in & 0xF];
    }
    if (x < n) out[x] = table[*in >> 4];
}

} // namespace texel_rows
