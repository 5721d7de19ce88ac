// Source rows of the texel converters, fetched into N64 order once per row: RDRAM rows
// through the host's word order and the odd-line swizzle, and rows of the TMEM image.
// A row that lies wholly inside RDRAM (or TMEM) is read after one bounds check; a row
// that reaches past either end is read unit by unit, and units outside read as 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "dlist/tmem.h"
#include "shell/rdram_access.h"

// Sends every row through the unit-by-unit reads; the two paths give the same texels.
extern bool g_texelRowsCheckEveryUnit;

namespace texel_rows {

// Fetch buffers hold this many units more than asked for: whole words are stored.
constexpr uint32_t kSlack = 16;

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline uint32_t ByteSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Reverses the bytes of each 16-bit lane.
inline __m128i SwapBytesOfHalves(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
// Exchanges the 16-bit halves of each 32-bit lane (Order 0xB1) or reverses the four
// halves of each 64-bit lane (Order 0x1B).
template <int Order> inline __m128i ShuffleHalves(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, Order), Order);
}

// The host bytes [lo, hi) that `count` units of `unitBytes` touch when unit k lies at
// (start + k * unitBytes) ^ x: the XOR never leaves the aligned block of 8 (or 16) bytes.
struct Span {
    int64_t lo, hi;
};
inline Span SpanOf(int64_t start, uint32_t count, uint32_t unitBytes, int x) {
    const int64_t block = x > 7 ? 15 : 7;
    const int64_t last = start + static_cast<int64_t>(count - 1) * unitBytes;
    return {start & ~block, (last | block) + unitBytes};
}

// N64 bytes from host bytes p[(s + k) ^ x] of a checked span.
inline void UnswizzleBytes(const uint8_t* p, uint32_t s, int x, uint32_t count, uint8_t* out) {
    if ((s & 3) != 0 || (x != 3 && x != 7)) {
        for (uint32_t k = 0; k < count; ++k)
            out[k] = p[(s + k) ^ x];
        return;
    }
    // Bytes s + k .. s + k + 3 are the host word at (s + k) ^ (x & 4), reversed.
    uint32_t k = 0;
    if (x == 3) {
        for (; k + 16 <= count; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             SwapBytesOfHalves(ShuffleHalves<0xB1>(v)));
        }
    } else if ((s & 7) == 0) {
        for (; k + 16 <= count; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             SwapBytesOfHalves(ShuffleHalves<0x1B>(v)));
        }
    }
    for (; k < count; k += 4)
        Store32(out + k, ByteSwap32(Load32(p + ((s + k) ^ (x & 4)))));
}

// N64 halves from host halves at p + ((s + 2k) ^ x) of a checked span.
inline void UnswizzleHalves(const uint8_t* p, uint32_t s, int x, uint32_t count, uint16_t* out) {
    if ((s & 3) != 0 || (x != 2 && x != 6)) {
        for (uint32_t k = 0; k < count; ++k)
            out[k] = Load16(p + ((s + 2 * k) ^ x));
        return;
    }
    // Halves k and k + 1 are the host word at (s + 2k) ^ (x & 4), high half first.
    uint32_t k = 0;
    if (x == 2) {
        for (; k + 8 <= count; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + 2 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), ShuffleHalves<0xB1>(v));
        }
    } else if ((s & 7) == 0) {
        for (; k + 8 <= count; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + 2 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), ShuffleHalves<0x1B>(v));
        }
    }
    for (; k < count; k += 2) {
        const uint32_t w = Load32(p + ((s + 2 * k) ^ (x & 4)));
        Store32(reinterpret_cast<uint8_t*>(out + k), (w >> 16) | (w << 16));
    }
}

// The rows of a texture in RDRAM, offsets counted from its host pointer.
class RdramRows {
  public:
    explicit RdramRows(const uint8_t* source) { readable_ = RdramOffsetOf(source, base_); }
    bool Readable() const { return readable_; }

    // Byte k: the host byte at (start + k) ^ x.
    void Bytes(int64_t start, int x, uint32_t count, uint8_t* out) const {
        Fetch(start, x, count, out,
              [&](const uint8_t* p, uint32_t s) { UnswizzleBytes(p, s, x, count, out); });
    }
    // Half k: the host-order 16-bit value at (start + 2k) ^ x.
    void Halves(int64_t start, int x, uint32_t count, uint16_t* out) const {
        Fetch(start, x, count, out,
              [&](const uint8_t* p, uint32_t s) { UnswizzleHalves(p, s, x, count, out); });
    }
    // Word k: the host-order 32-bit value at (start + 4k) ^ x.
    void Words(int64_t start, int x, uint32_t count, uint32_t* out) const {
        Fetch(start, x, count, out, [&](const uint8_t* p, uint32_t s) {
            for (uint32_t k = 0; k < count; ++k)
                out[k] = Load32(p + ((s + 4 * k) ^ x));
        });
    }

  private:
    // Unit k lies at (start + k * sizeof(Unit)) ^ x. A row wholly inside RDRAM goes to
    // `fast(p, s)`, p the host pointer of its first aligned block and s the row's start
    // within it; any other row is read unit by unit.
    template <typename Unit, typename Fast>
    void Fetch(int64_t start, int x, uint32_t count, Unit* out, Fast fast) const {
        if (count == 0) return;
        const Span span = SpanOf(start, count, sizeof(Unit), x);
        if (const uint8_t* p = SpanAt(span, true)) {
            fast(p, static_cast<uint32_t>(start - span.lo));
            return;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const int64_t o =
                (start + static_cast<int64_t>(k) * static_cast<int64_t>(sizeof(Unit))) ^ x;
            const uint8_t* unit = SpanAt({o, o + static_cast<int64_t>(sizeof(Unit))}, false);
            Unit v = 0;
            if (unit != nullptr) std::memcpy(&v, unit, sizeof(Unit));
            out[k] = v;
        }
    }

    // Host pointer to offset span.lo when the whole span lies in RDRAM.
    const uint8_t* SpanAt(const Span& span, bool wholeRow) const {
        if (wholeRow && g_texelRowsCheckEveryUnit) return nullptr;
        const int64_t first = static_cast<int64_t>(base_) + span.lo, length = span.hi - span.lo;
        if (first < 0 || first > 0xFFFFFFFFll || length > 0xFFFFFFFFll) return nullptr;
        return RdramHostSpan(static_cast<uint32_t>(first), static_cast<uint32_t>(length));
    }

    uint32_t base_ = 0;
    bool readable_ = false;
};

// Byte k of a TMEM row: image byte (start + k) ^ x, 0 past the 4 KB.
inline void TmemBytes(uint64_t start, int x, uint32_t count, uint8_t* out) {
    if (count == 0) return;
    const uint64_t block = x > 7 ? 15 : 7;
    if (!g_texelRowsCheckEveryUnit &&
        ((start + count - 1) | block) < static_cast<uint64_t>(kTmemBytes)) {
        const uint8_t* p = g_tmemImage;
        for (uint32_t k = 0; k < count; ++k)
            out[k] = p[(start + k) ^ x];
        return;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t o = (start + k) ^ static_cast<uint64_t>(x);
        out[k] = o < static_cast<uint64_t>(kTmemBytes) ? g_tmemImage[o] : 0;
    }
}

} // namespace texel_rows
