// The walk the rule engines of HQ2x, HQ2xS, LQ2x, LQ2xS and HQ4x share: a source row
// is taken in strips; the strip's three rows are copied with the edge columns repeated;
// every neighbour's pattern bit (and every pair test the rule tables make) comes from
// one SSE2 comparison of two shifted rows for eight texels at a time; then each texel's
// block is written by the body its pattern picks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <utility>

#include "filters/texel_ops.h"

namespace filter_strips {

constexpr uint32_t kStrip = 256; // texels of a source row per strip
// Strip rows hold the column left of the strip at index 0, the strip at 1..n and the
// column right of it at n + 1; the rest is room for whole eight-texel steps.
constexpr uint32_t kPadded = kStrip + 16;

// Three rows of values held through pointers, so that moving down one source row
// turns them instead of copying.
template <typename T> struct StripArrays {
    alignas(16) T storage[3][kPadded];
    T* v[3] = {storage[0], storage[1], storage[2]};

    StripArrays() = default;
    StripArrays(const StripArrays&) = delete;
    StripArrays& operator=(const StripArrays&) = delete;
    // Row 1 becomes row 0, row 2 row 1; the old row 0 is reused as row 2.
    void Turn() {
        T* first = v[0];
        v[0] = v[1];
        v[1] = v[2];
        v[2] = first;
    }
};

// A strip of the rows above, at and below the source row (rows 0, 1, 2). Columns up to
// `extent` (a multiple of 8, at least n + 16) hold texels: beyond the strip they repeat
// the column right of it.
template <typename Texel> struct StripRows {
    StripArrays<Texel> rows;
    Texel* const* t = rows.v;
    uint32_t n = 0, extent = 0;

    void Load(const Texel* above, const Texel* row, const Texel* below, uint32_t x0, uint32_t count,
              uint32_t width) {
        n = count;
        extent = (count + 16 + 7) & ~7u;
        LoadRow(0, above, x0, width);
        LoadRow(1, row, x0, width);
        LoadRow(2, below, x0, width);
    }
    // The next source row of a texture that fits one strip: only the row below is new.
    void MoveDown(const Texel* below, uint32_t width) {
        rows.Turn();
        LoadRow(2, below, 0, width);
    }

  private:
    void LoadRow(int r, const Texel* source, uint32_t x0, uint32_t width) {
        Texel* out = rows.v[r];
        const Texel* in = source + x0;
        out[0] = source[x0 > 0 ? x0 - 1 : 0];
        for (uint32_t j = 0; j < n; ++j)
            out[j + 1] = in[j];
        const Texel right = source[x0 + n < width ? x0 + n : width - 1];
        for (uint32_t j = n + 1; j < extent; ++j)
            out[j] = right;
    }
};

// The neighbourhood of strip texel j: w(k) for k = 1..9, row by row.
template <typename Texel> struct Window {
    const Texel* r0; // row above, at column j - 1
    const Texel* r1;
    const Texel* r2;
    VANT_FILTER_INLINE Window(const StripRows<Texel>& s, uint32_t j)
        : r0(s.t[0] + j - 1), r1(s.t[1] + j - 1), r2(s.t[2] + j - 1) {}
    template <int K> VANT_FILTER_INLINE Texel W() const {
        static_assert(K >= 1 && K <= 9, "neighbour number");
        const Texel* row = K <= 3 ? r0 : (K <= 6 ? r1 : r2);
        return row[(K - 1) % 3];
    }
};

// A value per texel of the three strip rows, in 16-bit lanes.
using RowValues16 = StripArrays<int16_t>;

VANT_FILTER_INLINE __m128i Load8(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// |a - b| > bound, lane by lane (the differences stay inside 16 bits).
VANT_FILTER_INLINE __m128i ApartBy(__m128i a, __m128i b, __m128i bound) {
    const __m128i d = _mm_sub_epi16(a, b);
    return _mm_cmpgt_epi16(_mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d)), bound);
}
VANT_FILTER_INLINE __m128i Bit16(int bit) {
    return _mm_set1_epi16(static_cast<short>(bit));
}

// Channels of eight texels in 16-bit lanes.
struct Channels8 {
    __m128i r, g, b;
};
VANT_FILTER_INLINE Channels8 ChannelsOf(const uint32_t* t) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4));
    const __m128i byte = _mm_set1_epi32(0xFF);
    auto field = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), byte),
                               _mm_and_si128(_mm_srli_epi32(hi, shift), byte));
    };
    return {field(16), field(8), field(0)};
}
VANT_FILTER_INLINE Channels8 ChannelsOf(const uint16_t* t) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    const __m128i nibble = _mm_set1_epi16(0xF);
    return {_mm_and_si128(_mm_srli_epi16(v, 8), nibble),
            _mm_and_si128(_mm_srli_epi16(v, 4), nibble), _mm_and_si128(v, nibble)};
}
VANT_FILTER_INLINE void Store8(int16_t* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

// The HQ2x colour keys of the strip rows (R + G + B, R - B, 2G - R - B of the channels
// as they stand) and the test that compares them.
struct ColourKeys {
    RowValues16 sum, u, v;
    template <typename Texel> VANT_FILTER_INLINE void Compute(const StripRows<Texel>& s, int r) {
        for (uint32_t j = 0; j < s.extent; j += 8) {
            const Channels8 c = ChannelsOf(s.t[r] + j);
            Store8(sum.v[r] + j, _mm_add_epi16(_mm_add_epi16(c.r, c.g), c.b));
            Store8(u.v[r] + j, _mm_sub_epi16(c.r, c.b));
            Store8(v.v[r] + j, _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(c.g, c.g), c.r), c.b));
        }
    }
    void Turn() {
        sum.Turn();
        u.Turn();
        v.Turn();
    }
    VANT_FILTER_INLINE __m128i Differ(int ra, uint32_t ja, int rb, uint32_t jb) const {
        const __m128i s =
            ApartBy(Load8(sum.v[ra] + ja), Load8(sum.v[rb] + jb), _mm_set1_epi16(192));
        const __m128i du = ApartBy(Load8(u.v[ra] + ja), Load8(u.v[rb] + jb), _mm_set1_epi16(28));
        const __m128i dv = ApartBy(Load8(v.v[ra] + ja), Load8(v.v[rb] + jb), _mm_set1_epi16(48));
        return _mm_or_si128(_mm_or_si128(s, du), dv);
    }
};

// 3R + 3G + 2B of the strip rows: colour bytes with their three low bits cleared, or
// colour nibbles widened by 16.
struct Brightnesses {
    RowValues16 y;
    template <typename Texel> VANT_FILTER_INLINE void Compute(const StripRows<Texel>& s, int r) {
        for (uint32_t j = 0; j < s.extent; j += 8) {
            Channels8 c = ChannelsOf(s.t[r] + j);
            if constexpr (sizeof(Texel) == 4) {
                const __m128i top5 = _mm_set1_epi16(0xF8);
                c = {_mm_and_si128(c.r, top5), _mm_and_si128(c.g, top5), _mm_and_si128(c.b, top5)};
            } else {
                c = {_mm_slli_epi16(c.r, 4), _mm_slli_epi16(c.g, 4), _mm_slli_epi16(c.b, 4)};
            }
            const __m128i rg = _mm_add_epi16(c.r, c.g);
            Store8(y.v[r] + j, _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(rg, rg), rg),
                                             _mm_add_epi16(c.b, c.b)));
        }
    }
    void Turn() { y.Turn(); }
};

// No value per texel (LQ2x compares the texels themselves).
struct NoValues {
    template <typename Texel> void Compute(const StripRows<Texel>&, int) {}
    void Turn() {}
};

// Lanes of eight texels that are not equal in every bit (LQ2x's test).
VANT_FILTER_INLINE __m128i NotEqual(const uint32_t* a, const uint32_t* b) {
    auto load = [](const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i equal = _mm_packs_epi32(_mm_cmpeq_epi32(load(a), load(b)),
                                          _mm_cmpeq_epi32(load(a + 4), load(b + 4)));
    return _mm_xor_si128(equal, _mm_set1_epi16(-1));
}
VANT_FILTER_INLINE __m128i NotEqual(const uint16_t* a, const uint16_t* b) {
    const __m128i equal = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return _mm_xor_si128(equal, _mm_set1_epi16(-1));
}

// Row and column offset of neighbour k in the strip rows.
constexpr int RowOf(int k) {
    return (k - 1) / 3;
}
constexpr int ColumnOf(int k) {
    return (k - 1) % 3 - 1;
}

// Pattern bytes of strip texels 1..n: the bit of neighbour k where differ(rowA, jA,
// rowB, jB) (16-bit lane masks of eight texels, jA and jB their first columns) finds
// the neighbour and the texel different. Pair bytes, when asked for: bit q for pair q
// of kTestedPairs.
template <class Differ>
VANT_FILTER_INLINE void ComparePatterns(uint32_t n, Differ differ, uint8_t* pattern,
                                        uint8_t* pairs) {
    for (uint32_t j = 1; j <= n; j += 8) {
        __m128i p = _mm_setzero_si128();
        auto neighbour = [&](int k) {
            p = _mm_or_si128(
                p, _mm_and_si128(differ(RowOf(k), j + ColumnOf(k), 1, j), Bit16(kNeighbourBit[k])));
        };
        neighbour(1), neighbour(2), neighbour(3), neighbour(4);
        neighbour(6), neighbour(7), neighbour(8), neighbour(9);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pattern + j), _mm_packus_epi16(p, p));
        if (pairs == nullptr) continue;
        __m128i q = _mm_setzero_si128();
        for (int t = 0; t < 4; ++t) {
            const int a = kTestedPairs[t][0], b = kTestedPairs[t][1];
            const __m128i m = differ(RowOf(a), j + ColumnOf(a), RowOf(b), j + ColumnOf(b));
            q = _mm_or_si128(q, _mm_and_si128(m, Bit16(1 << t)));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs + j), _mm_packus_epi16(q, q));
    }
}

// The brightness-contrast pattern (HQ2xS, LQ2xS) of strip texels 1..n from the
// brightness of the strip rows: threshold ((largest - smallest of the nine) * 7) >> 4,
// a neighbour's bit where the threshold exceeds 7 and the neighbour is further than it
// from the texel.
VANT_FILTER_INLINE void BrightnessPatterns(const Brightnesses& values, uint32_t n,
                                           uint8_t* pattern) {
    const RowValues16& y = values.y;
    alignas(16) int16_t lo[kPadded], hi[kPadded];
    for (uint32_t j = 0; j < n + 9; j += 8) {
        const __m128i a = Load8(y.v[0] + j), b = Load8(y.v[1] + j), c = Load8(y.v[2] + j);
        _mm_store_si128(reinterpret_cast<__m128i*>(lo + j), _mm_min_epi16(_mm_min_epi16(a, b), c));
        _mm_store_si128(reinterpret_cast<__m128i*>(hi + j), _mm_max_epi16(_mm_max_epi16(a, b), c));
    }
    for (uint32_t j = 1; j <= n; j += 8) {
        const __m128i low =
            _mm_min_epi16(_mm_min_epi16(Load8(lo + j - 1), Load8(lo + j)), Load8(lo + j + 1));
        const __m128i high =
            _mm_max_epi16(_mm_max_epi16(Load8(hi + j - 1), Load8(hi + j)), Load8(hi + j + 1));
        const __m128i threshold =
            _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(high, low), _mm_set1_epi16(7)), 4);
        const __m128i centre = Load8(y.v[1] + j);
        __m128i p = _mm_setzero_si128();
        auto neighbour = [&](int k) {
            const __m128i m = ApartBy(Load8(y.v[RowOf(k)] + j + ColumnOf(k)), centre, threshold);
            p = _mm_or_si128(p, _mm_and_si128(m, Bit16(kNeighbourBit[k])));
        };
        neighbour(1), neighbour(2), neighbour(3), neighbour(4);
        neighbour(6), neighbour(7), neighbour(8), neighbour(9);
        p = _mm_and_si128(p, _mm_cmpgt_epi16(threshold, _mm_set1_epi16(7)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pattern + j), _mm_packus_epi16(p, p));
    }
}

// The bodies of the 256 patterns of a rule table: Bodies::kOf<P> for P = 0 to 255.
template <class Bodies, std::size_t... P> constexpr auto PatternBodies(std::index_sequence<P...>) {
    return std::array{Bodies::template kOf<int(P)>...};
}
template <class Bodies>
inline constexpr auto kPatternBodies = PatternBodies<Bodies>(std::make_index_sequence<256>{});

// Writes a texel's block through the body of its pattern; pattern 0 (inside an area of
// one colour, the most common) without the table.
template <class Bodies, typename... Args>
VANT_FILTER_INLINE void WriteBody(uint8_t pattern, Args... args) {
    if (pattern == 0) {
        Bodies::template kOf<0>(args...);
    } else {
        kPatternBodies<Bodies>[pattern](args...);
    }
}

// The strip and its values, kept from one source row to the next while a driver walks
// a texture that fits one strip.
template <typename Texel, class Values> struct RowWalk {
    StripRows<Texel> strip;
    Values values;
    const Texel* lastRow = nullptr;
    const Texel* lastBelow = nullptr;
    uint32_t lastWidth = 0;
};

// Walks one source row: strips of up to kStrip texels, their values worked out (for
// the row below only, when the walk moved down one row), `prepare(strip, values)`
// works out the patterns, `block(strip, j, x)` writes the block of strip texel j
// (row texel x).
template <typename Texel, class Values, class Prepare, class WriteBlock>
VANT_FILTER_INLINE void WalkRow(const Texel* above, const Texel* row, const Texel* below,
                                uint32_t width, RowWalk<Texel, Values>& walk, Prepare prepare,
                                WriteBlock block) {
    StripRows<Texel>& strip = walk.strip;
    if (width <= kStrip && width == walk.lastWidth && above == walk.lastRow &&
        row == walk.lastBelow) {
        strip.MoveDown(below, width);
        walk.values.Turn();
        walk.values.Compute(strip, 2);
        prepare(strip, walk.values);
        for (uint32_t j = 1; j <= width; ++j)
            block(strip, j, j - 1);
    } else {
        for (uint32_t x0 = 0; x0 < width; x0 += kStrip) {
            const uint32_t count = width - x0 < kStrip ? width - x0 : kStrip;
            strip.Load(above, row, below, x0, count, width);
            for (int r = 0; r < 3; ++r)
                walk.values.Compute(strip, r);
            prepare(strip, walk.values);
            for (uint32_t j = 1; j <= count; ++j)
                block(strip, j, x0 + j - 1);
        }
    }
    walk.lastWidth = width <= kStrip ? width : 0;
    walk.lastRow = row;
    walk.lastBelow = below;
}

} // namespace filter_strips
