// HQ4x at both depths: one walk and one rule engine over the generated rule table.
#include "filters/filters.h"

#include <array>
#include <cstddef>
#include <emmintrin.h>
#include <utility>

#include "filters/filter_strips.h"
#include "filters/hq4x_rules.h"
#include "filters/texel_blends.h"

// Enlarges an image four times in each direction with HQ4x. ScaleHq4x walks the source rows; its
// prepare step turns YUV comparisons into a pattern byte and condition bits per texel, and its
// block step uses the pattern to select a Block function whose formulas were fixed while
// compiling. The 16-bit path takes its YUV words from this table, so BuildHq4xYuvTable has to run
// before ScaleHq4x4444 or Hq4xDiffers4444, as neither calls it. The 32-bit path computes the words
// directly.
uint32_t g_hq4xYuvTable[4096];
uint8_t g_hq4xYuvTableBuilt = 0;

void BuildHq4xYuvTable() {
    // Repeated calls cost nothing; the flag is set only after all 4096 entries are filled.
    if (g_hq4xYuvTableBuilt) return;
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t g = 0; g < 16; ++g) {
            for (int32_t b = 0; b < 16; ++b) {
                // Nibbles are scaled to 0..240. Entry 0xF00 has r8 = 240, so Y = 60, U = 60 + 128
                // = 188 and V = -30 + 128 = 98, stored as 0x003CBC62.
                const int32_t r8 = r << 4, g8 = g << 4, b8 = b << 4;
                const uint32_t y = static_cast<uint32_t>((r8 + g8 + b8) >> 2);
                const uint32_t u = static_cast<uint32_t>(((r8 - b8) >> 2) + 128);
                const uint32_t v = static_cast<uint32_t>(((2 * g8 - r8 - b8) >> 3) + 128);
                g_hq4xYuvTable[r * 256 + g * 16 + b] = (y << 16) | (u << 8) | v;
            }
        }
    }
    g_hq4xYuvTableBuilt = 1;
}

// Packs alpha, Y, U and V into one byte each. Y reaches at most 191, and the bias of 128 keeps U
// and V within 64..191, so no field spills into the next. For 0x00FF0000, Y is 63, U is 191 and V
// is 96, because -255 >> 3 rounds down to -32; the result is 0x003FBF60.
uint32_t Hq4xRgbToYuv8888(uint32_t texel) {
    const int32_t r = (texel >> 16) & 0xFF, g = (texel >> 8) & 0xFF, b = texel & 0xFF;
    const uint32_t y = static_cast<uint32_t>((r + g + b) >> 2);
    const uint32_t u = static_cast<uint32_t>(((r - b) >> 2) + 128);
    const uint32_t v = static_cast<uint32_t>(((2 * g - r - b) >> 3) + 128);
    return (texel & 0xFF000000) | (y << 16) | (u << 8) | v;
}

namespace {

// Compares two packed YUV words: alpha (bits 24-31, zero in the 16-bit entries) more
// than 0x20 apart, Y more than 0x30, U more than 7 or V more than 6.
VANT_FILTER_INLINE bool YuvDiffer(uint32_t a, uint32_t b) {
    auto apart = [a, b](int shift, int32_t limit) {
        const int32_t d =
            static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
        // One unsigned comparison covers both signs. With limit 7, d = -7 gives 0 and d = 7 gives
        // 14, neither above 14, while d = -8 wraps to a huge value and passes.
        return static_cast<uint32_t>(d + limit) > static_cast<uint32_t>(2 * limit); // |d| > limit
    };
    // The single | evaluates all four tests without short-circuit branches.
    return apart(24, 0x20) | apart(16, 0x30) | apart(8, 7) | apart(0, 6);
}

// The texel type, blends and YUV conversion for 32-bit texels. Hq4x4444Ops offers the same names,
// which is what lets Write, YuvValues and ScaleHq4x serve both depths.
struct Hq4x8888Ops {
    using Texel = uint32_t;
    VANT_FILTER_INLINE static void Blend31(Texel* o, Texel a, Texel b) {
        Hq4xBlend31_8888(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend211(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend211_8888(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend71(Texel* o, Texel a, Texel b) {
        Hq4xBlend71_8888(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend11(Texel* o, Texel a, Texel b) {
        Hq4xBlend11_8888(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend521(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend521_8888(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend611(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend611_8888(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend53(Texel* o, Texel a, Texel b) {
        Hq4xBlend53_8888(o, a, b);
    }
    // Hq4xRgbToYuv8888 of texels p[0..3].
    VANT_FILTER_INLINE static __m128i Yuv4(const Texel* p) {
        // An unaligned load, so p may point at any texel, but four texels must be readable from
        // it.
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(t, 16), byte),
                      g = _mm_and_si128(_mm_srli_epi32(t, 8), byte), b = _mm_and_si128(t, byte);
        const __m128i y = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(r, g), b), 2);
        // r - b can be negative, so the shift has to be arithmetic to agree with Hq4xRgbToYuv8888;
        // the same holds for V below.
        const __m128i u =
            _mm_add_epi32(_mm_srai_epi32(_mm_sub_epi32(r, b), 2), _mm_set1_epi32(128));
        const __m128i v = _mm_add_epi32(
            _mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(g, g), r), b), 3),
            _mm_set1_epi32(128));
        const __m128i alpha = _mm_and_si128(t, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        return _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(y, 16)),
                            _mm_or_si128(_mm_slli_epi32(u, 8), v));
    }
};

struct Hq4x4444Ops {
    using Texel = uint16_t;
    VANT_FILTER_INLINE static void Blend31(Texel* o, Texel a, Texel b) {
        Hq4xBlend31_4444(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend211(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend211_4444(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend71(Texel* o, Texel a, Texel b) {
        Hq4xBlend71_4444(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend11(Texel* o, Texel a, Texel b) {
        Hq4xBlend11_4444(o, a, b);
    }
    VANT_FILTER_INLINE static void Blend521(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend521_4444(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend611(Texel* o, Texel a, Texel b, Texel c) {
        Hq4xBlend611_4444(o, a, b, c);
    }
    VANT_FILTER_INLINE static void Blend53(Texel* o, Texel a, Texel b) {
        Hq4xBlend53_4444(o, a, b);
    }
    // The table entries of texels p[0..3].
    VANT_FILTER_INLINE static __m128i Yuv4(const Texel* p) {
        // The mask drops the alpha nibble, which keeps the index below 4096. The setr order puts
        // p[0] in the lowest lane, matching the 32-bit version.
        return _mm_setr_epi32(static_cast<int>(g_hq4xYuvTable[p[0] & 0x0FFF]),
                              static_cast<int>(g_hq4xYuvTable[p[1] & 0x0FFF]),
                              static_cast<int>(g_hq4xYuvTable[p[2] & 0x0FFF]),
                              static_cast<int>(g_hq4xYuvTable[p[3] & 0x0FFF]));
    }
};

// The packed YUV words of the strip rows and the colour test on them, eight texels at
// a time: alpha more than 0x20 apart, Y more than 0x30, U more than 7, V more than 6.
template <class Ops> struct YuvValues {
    filter_strips::StripArrays<uint32_t> yuv;
    template <typename Texel>
    VANT_FILTER_INLINE void Compute(const filter_strips::StripRows<Texel>& s, int r) {
        // Works in whole groups of four, so an extent of 10 also reads and writes elements 10 and
        // 11; both rows need room for that. The store requires yuv.v[r] to be 16-byte aligned.
        for (uint32_t j = 0; j < s.extent; j += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(yuv.v[r] + j), Ops::Yuv4(s.t[r] + j));
    }
    void Turn() { yuv.Turn(); }
    // Returns eight 16-bit lanes, all ones where the texels differ and zero where they are alike.
    // It has to agree with YuvDiffer, which applies the same limits to one pair.
    VANT_FILTER_INLINE __m128i Differ(int ra, uint32_t ja, int rb, uint32_t jb) const {
        auto alike = [&](uint32_t o) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuv.v[ra] + ja + o));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yuv.v[rb] + jb + o));
            // With saturating subtraction one of the two differences is 0 in each byte, so the OR
            // is the absolute difference.
            const __m128i apart = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
            // Takes each byte's limit away, leaving something only where it is exceeded: U bytes
            // 0x80 and 0x87 leave 0, while 0x80 and 0x88 leave 1 and make the lane differ.
            const __m128i over = _mm_subs_epu8(apart, _mm_set1_epi32(0x20300706));
            return _mm_cmpeq_epi32(over, _mm_setzero_si128());
        };
        // Packing narrows the two sets of four alike masks to eight 16-bit lanes in order, and the
        // XOR turns alike into differ.
        return _mm_xor_si128(_mm_packs_epi32(alike(0), alike(4)), _mm_set1_epi16(-1));
    }
};

using filter_strips::Window;

// The formula is a template argument, so only the chosen blend is compiled into each instance. The
// last branch serves Copy; an op added to Hq4xOp without its own branch here would also end up as
// a plain copy.
template <Hq4xFormula F, class Ops>
VANT_FILTER_INLINE void Write(typename Ops::Texel* out, const Window<typename Ops::Texel>& w) {
    if constexpr (F.op == Hq4xOp::Blend31)
        Ops::Blend31(out, w.template W<F.a>(), w.template W<F.b>());
    else if constexpr (F.op == Hq4xOp::Blend211)
        Ops::Blend211(out, w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq4xOp::Blend71)
        Ops::Blend71(out, w.template W<F.a>(), w.template W<F.b>());
    else if constexpr (F.op == Hq4xOp::Blend11)
        Ops::Blend11(out, w.template W<F.a>(), w.template W<F.b>());
    else if constexpr (F.op == Hq4xOp::Blend521)
        Ops::Blend521(out, w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq4xOp::Blend611)
        Ops::Blend611(out, w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq4xOp::Blend53)
        Ops::Blend53(out, w.template W<F.a>(), w.template W<F.b>());
    else
        *out = w.template W<F.a>();
}

// `conditions` holds the outcome of the colour tests, bit q for pair q of kTestedPairs.
template <Hq4xRule R, class Ops>
VANT_FILTER_INLINE void Output(typename Ops::Texel* out, const Window<typename Ops::Texel>& w,
                               uint32_t conditions) {
    // Decided while compiling, so unconditional rules generate no test and never ask for the index
    // of pair (0, 0).
    if constexpr (R.condX == 0) {
        // Mirroring yields pairs in both orders, such as (4, 8) and (8, 4), so TestedPairIndex
        // must give the same index for either.
        Write<R.rule, Ops>(out, w);
    } else if ((conditions >> TestedPairIndex(R.condX, R.condY)) & 1) {
        Write<R.whenDiffer, Ops>(out, w);
    } else {
        Write<R.rule, Ops>(out, w);
    }
}

template <class Ops, int P, std::size_t... I>
VANT_FILTER_INLINE void WriteBlock(typename Ops::Texel* const* rows,
                                   const Window<typename Ops::Texel>& w, uint32_t conditions,
                                   std::index_sequence<I...>) {
    (Output<kHq4xRules[P][I], Ops>(rows[I / 4] + I % 4, w, conditions), ...);
}

// The 4x4 block of one pattern; rows[r] is block row r.
template <class Ops, int P>
void Block(const Window<typename Ops::Texel>& w, uint32_t conditions,
           typename Ops::Texel* const* rows) {
    WriteBlock<Ops, P>(rows, w, conditions, std::make_index_sequence<16>{});
}

// Names one Block per pattern. They share a single signature, so WriteBody can go from a pattern
// byte known only at run time to code specialised for it.
template <class Ops> struct Bodies { template <int P> static constexpr auto kOf = &Block<Ops, P>; };

// The four output rows of source row y start 4 * y destination pitches after dst.
template <class Ops>
void ScaleHq4x(const typename Ops::Texel* src, typename Ops::Texel* dst, int32_t width,
               int32_t height, int32_t srcPitch, int32_t dstPitch) {
    using namespace filter_strips;
    using Texel = typename Ops::Texel;
    if (width <= 0 || height <= 0) return;
    // Lives across the whole image so that the walk can carry its state, including the YUV words,
    // from one source row to the next.
    RowWalk<Texel, YuvValues<Ops>> walk;
    // Filled by prepare and read by block for the same strip, with one entry per texel position j.
    alignas(16) uint8_t pattern[kPadded], conditions[kPadded];
    for (int32_t y = 0; y < height; ++y) {
        // srcPitch counts texels, while dstPitch below counts bytes. A tightly packed 32-bit image
        // 64 texels wide has srcPitch 64 and dstPitch 64 * 4 * 4 = 1024.
        const Texel* row = src + static_cast<intptr_t>(y) * srcPitch;
        // At the top and bottom edges the row stands in for its missing neighbour; with height 1
        // it is its own row above and below.
        const Texel* above = y > 0 ? row - srcPitch : row;
        const Texel* below = y + 1 < height ? row + srcPitch : row;
        uint8_t* blockRow =
            reinterpret_cast<uint8_t*>(dst) + static_cast<intptr_t>(4 * y) * dstPitch;
        Texel* rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = reinterpret_cast<Texel*>(blockRow + static_cast<intptr_t>(r) * dstPitch);
        // Hands the YUV test to ComparePatterns, which fills both the neighbour patterns and the
        // outcomes that conditional rules look up.
        auto prepare = [&](const StripRows<Texel>& s, const YuvValues<Ops>& values) {
            ComparePatterns(
                s.n,
                [&](int ra, uint32_t ja, int rb, uint32_t jb) {
                    return values.Differ(ra, ja, rb, jb);
                },
                pattern, conditions);
        };
        // j is the position within the strip and x the source column, so the block starts at
        // output column 4 * x in each of the four rows.
        auto block = [&](const StripRows<Texel>& s, uint32_t j, uint32_t x) {
            Texel* const out[4] = {rows[0] + 4 * x, rows[1] + 4 * x, rows[2] + 4 * x,
                                   rows[3] + 4 * x};
            WriteBody<Bodies<Ops>>(pattern[j], Window<Texel>(s, j), uint32_t(conditions[j]), out);
        };
        WalkRow(above, row, below, static_cast<uint32_t>(width), walk, prepare, block);
    }
}

} // namespace

// Equal texels skip the conversion. Here alpha counts: two texels of the same colour differ once
// their alphas are more than 0x20 apart.
bool Hq4xDiffers8888(uint32_t a, uint32_t b) {
    return a != b && YuvDiffer(Hq4xRgbToYuv8888(a), Hq4xRgbToYuv8888(b));
}

// Alpha is masked off, so texels that vary only in alpha are alike. Needs the table built
// beforehand.
bool Hq4xDiffers4444(uint16_t a, uint16_t b) {
    return YuvDiffer(g_hq4xYuvTable[a & 0x0FFF], g_hq4xYuvTable[b & 0x0FFF]);
}

// srcPitch is in texels and dstPitch in bytes, and the sizes come before the pitches.
void ScaleHq4x8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x8888Ops>(src, dst, width, height, srcPitch, dstPitch);
}

// Takes the same pitch units as the 32-bit version, and BuildHq4xYuvTable must have run first.
void ScaleHq4x4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x4444Ops>(src, dst, width, height, srcPitch, dstPitch);
}
