// Copies of the scalers' engines as they stood, over the product's rule tables.
#include "reference_filters.h"

#include "filters/filters.h"
#include "filters/hq2x_rules.h"
#include "filters/hq4x_rules.h"
#include "filters/lq2x_rules.h"
#include "filters/texel_blends.h"

namespace reference {
namespace {

// Depth policy for the 2x engines: the row templates take it as Ops and use nothing else that
// depends on the texel format, so Texel4444Ops must offer the same members. The blends are the
// product's own, so comparing outputs tests the rule selection and row handling, not the blend
// arithmetic.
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
        // Alpha is left out, so texels that differ just in alpha are equally bright. White gives
        // 248 * (3 + 3 + 2) = 1984, the largest value.
        const int32_t r = (t >> 16) & 0xF8, g = (t >> 8) & 0xF8, b = t & 0xF8;
        return 3 * r + 3 * g + 2 * b;
    }
};

// The 16-bit counterpart of Texel8888Ops, with the same member names and operand orders.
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
        // Multiplying by 16 puts nibbles on the scale of the 32-bit version, so one contrast limit
        // serves both depths: nibble 0xF and byte 0xF0 both count as 240.
        const int32_t r = ((t >> 8) & 0xF) * 16, g = ((t >> 4) & 0xF) * 16, b = (t & 0xF) * 16;
        return 3 * r + 3 * g + 2 * b;
    }
};

// Gathers the 3x3 neighbourhood of column i into w[1..9], repeating the edge
// columns; w[0] is unused.
template <typename Texel>
inline void GatherNeighbourhood(Texel* w, const Texel* above, const Texel* row, const Texel* below,
                                uint32_t i, uint32_t width) {
    // The tests also keep the unsigned index from wrapping at column 0 and from passing the row
    // end. With width 1, left, i and right are all column 0.
    const uint32_t left = i > 0 ? i - 1 : i;
    const uint32_t right = i + 1 < width ? i + 1 : i;
    // Numbers run row by row with the centre at 5. The rule tables and kNeighbourBit rely on this
    // numbering.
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
    // Starting from a real brightness, not a constant, makes lo and hi the true range of the nine
    // texels, centre included.
    int32_t lo = Ops::Brightness(w[1]), hi = lo;
    for (int k = 1; k <= 9; ++k) {
        y[k] = Ops::Brightness(w[k]);
        if (y[k] < lo) lo = y[k];
        if (y[k] > hi) hi = y[k];
    }
    // Seven sixteenths of the contrast, rounded down: a range of 160 gives 1120 >> 4 = 70. hi is
    // never below lo, so the shifted value is not negative.
    const int32_t threshold = ((hi - lo) * 7) >> 4;
    uint8_t pattern = 0;
    // Nearly flat neighbourhoods keep pattern 0: a range of 18 gives 126 >> 4 = 7 and is ignored,
    // while 19 gives 8 and is examined.
    if (threshold > 7) {
        for (int k = 1; k <= 9; ++k) {
            if (k == 5) continue;
            // Absolute distance from the centre, so lighter and darker neighbours are flagged
            // alike. With threshold 70, a distance of 70 is not flagged and 71 is.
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
    // The pitch counts bytes, so the step is made on a byte pointer. Widening r to intptr_t first
    // keeps the product from overflowing 32 bits on large pictures.
    auto srcRow = [&](uint32_t r) {
        return reinterpret_cast<const Texel*>(reinterpret_cast<const uint8_t*>(src) +
                                              static_cast<intptr_t>(r) * srcPitch);
    };
    auto dstRow = [&](uint32_t r) {
        return reinterpret_cast<Texel*>(reinterpret_cast<uint8_t*>(dst) +
                                        static_cast<intptr_t>(r) * dstPitch);
    };
    // An empty picture returns before any row pointer is formed, and dst stays untouched.
    if (width == 0 || height == 0) return;
    for (uint32_t r = 0; r < height; ++r) {
        // Row 0 must not compute r - 1, which would wrap to a huge unsigned value. With height 1,
        // above, current and below are the same row.
        const Texel* above = srcRow(r > 0 ? r - 1 : r);
        const Texel* below = srcRow(r + 1 < height ? r + 1 : r);
        // Source row r fills output rows 2r and 2r + 1, so dst needs 2 * height rows of 2 * width
        // texels. The kernel reads the source while writing, so the two buffers must not overlap.
        kernel(dstRow(2 * r), dstRow(2 * r + 1), above, srcRow(r), below, width);
    }
}

// Turns a table formula into a texel. f.a, f.b and f.c are neighbour numbers into w, and their
// order matters because the heaviest weight goes to the first.
template <class Ops>
inline typename Ops::Texel EvaluateEarlierFormula(const Hq2xFormula& f,
                                                  const typename Ops::Texel* w) {
    switch (f.op) {
    case Hq2xOp::Blend211:
        return Ops::Blend211(w[f.a], w[f.b], w[f.c]);
    case Hq2xOp::Blend611:
        return Ops::Blend611(w[f.a], w[f.b], w[f.c]);
    case Hq2xOp::Blend1411:
        return Ops::Blend1411(w[f.a], w[f.b], w[f.c]);
    case Hq2xOp::Blend332:
        return Ops::Blend332(w[f.a], w[f.b], w[f.c]);
    case Hq2xOp::Blend521:
        return Ops::Blend521(w[f.a], w[f.b], w[f.c]);
    case Hq2xOp::Blend31:
        return Ops::Blend31(w[f.a], w[f.b]);
    // An operation without a case is a plain copy of neighbour f.a.
    default:
        return w[f.a];
    }
}

// One row of HQ2x (PairTests true) or HQ2xS (PairTests false, every pair taken
// as alike); PatternOf makes the pattern of a neighbourhood.
template <class Ops, bool PairTests, class PatternOf>
inline void EarlierHq2xFamilyRow(typename Ops::Texel* upper, typename Ops::Texel* lower,
                                 const typename Ops::Texel* above, const typename Ops::Texel* row,
                                 const typename Ops::Texel* below, uint32_t width,
                                 PatternOf patternOf) {
    using Texel = typename Ops::Texel;
    Texel w[10];
    for (uint32_t i = 0; i < width; ++i) {
        GatherNeighbourhood(w, above, row, below, i, width);
        // One lookup serves the whole 2x2 block: four rules, in the order upper left, upper right,
        // lower left, lower right.
        const auto& rules = kHq2xRules[patternOf(w)];
        Texel out[4];
        for (int t = 0; t < 4; ++t) {
            const Hq2xRule& r = rules[t];
            // pairX = 0 marks a rule without a pair test. It has to be checked before Differs,
            // because w[0] is never filled. With PairTests false the comparison is skipped and
            // r.alike is used throughout.
            const bool differ = PairTests && r.pairX != 0 && Ops::Differs(w[r.pairX], w[r.pairY]);
            out[t] = EvaluateEarlierFormula<Ops>(differ ? r.differ : r.alike, w);
        }
        upper[2 * i] = out[0];
        upper[2 * i + 1] = out[1];
        lower[2 * i] = out[2];
        lower[2 * i + 1] = out[3];
    }
}

// Sets a neighbour's bit when Differs separates it from the centre. If just w2 and w9 differ, the
// pattern is 0x02 | 0x80 = 0x82.
template <class Ops> uint8_t ColourPattern(const typename Ops::Texel* w) {
    uint8_t pattern = 0;
    for (int k = 1; k <= 9; ++k)
        if (k != 5 && Ops::Differs(w[k], w[5])) pattern |= kNeighbourBit[k];
    return pattern;
}

// Fixes the pattern and the pair tests, which gives Drive2xRows a plain function to call as its
// kernel.
template <class Ops>
void Hq2xRow(typename Ops::Texel* upper, typename Ops::Texel* lower,
             const typename Ops::Texel* above, const typename Ops::Texel* row,
             const typename Ops::Texel* below, uint32_t width) {
    EarlierHq2xFamilyRow<Ops, true>(upper, lower, above, row, below, width, ColourPattern<Ops>);
}

// HQ2xS reads the same rule table as HQ2x but indexes it by brightness contrast, and takes the
// alike formula of each rule.
template <class Ops>
void Hq2xSRow(typename Ops::Texel* upper, typename Ops::Texel* lower,
              const typename Ops::Texel* above, const typename Ops::Texel* row,
              const typename Ops::Texel* below, uint32_t width) {
    EarlierHq2xFamilyRow<Ops, false>(upper, lower, above, row, below, width,
                                     BrightnessPattern<Ops>);
}

// Converts a signed size for Drive2xRows. Without the clamp, -1 would become 4294967295 rows; as 0
// it makes the driver return at once.
uint32_t Count(int32_t n) {
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// One row of LQ2x (EqualEdges true: a texel is blended only when its V and H are
// equal) or LQ2xS (EqualEdges false).
template <class Ops, bool EqualEdges, class PatternOf>
inline void EarlierLq2xFamilyRow(typename Ops::Texel* row0, typename Ops::Texel* row1,
                                 const typename Ops::Texel* above, const typename Ops::Texel* row,
                                 const typename Ops::Texel* below, uint32_t width,
                                 PatternOf patternOf) {
    using namespace lq2x_table;
    using Texel = typename Ops::Texel;
    Texel w[10];
    for (uint32_t i = 0; i < width; ++i) {
        GatherNeighbourhood(w, above, row, below, i, width);
        const uint8_t pattern = patternOf(w);
        // Base colour: the first of w1, w2, w3, w4 that is not flagged, else w5.
        Texel c = w[5];
        // Under InequalityPattern an unflagged neighbour equals w5, so c is the centre colour
        // whichever one is found. Under BrightnessPattern it may be another colour of similar
        // brightness, so the search order affects the output.
        for (uint8_t k = 1; k <= 4; ++k) {
            if (!Flagged(pattern, k)) {
                c = w[k];
                break;
            }
        }
        // All four outputs start as the base colour, and the loop below changes those at an edge.
        Texel out[4] = {c, c, c, c};
        // The order of t is part of the result: an edge action also writes a second output, which
        // a later t may overwrite. For example, RowEdge at t = 1 replaces what t = 0 stored in
        // out[0].
        for (int t = 0; t < 4; ++t) {
            // kRoles names the two neighbours that matter to output t. Unless both are flagged,
            // this t writes nothing, though an edge action of another t may still do so.
            const uint8_t* r = kRoles[t];
            if (!Flagged(pattern, r[V]) || !Flagged(pattern, r[H])) continue;
            const Texel v = w[r[V]], h = w[r[H]];
            // In LQ2x, v and h are equal from here on, so Blend332(v, h, c) amounts to 6/8 of v
            // and 2/8 of c. LQ2xS goes on with two different colours.
            if (EqualEdges && v != h) continue;
            switch (ActionOf(pattern, t)) {
            case Lq2xAction::Blend211:
                out[t] = Ops::Blend211(c, v, h);
                break;
            case Lq2xAction::Blend611:
                out[t] = Ops::Blend611(c, v, h);
                break;
            case Lq2xAction::Blend1411:
                out[t] = Ops::Blend1411(c, v, h);
                break;
            case Lq2xAction::RowEdge:
                out[t] = Ops::Blend332(v, h, c);
                // t ^ 1 is the other output in the same row (0 and 1, 2 and 3). It gets a weaker
                // tint, 3/4 c and 1/4 v.
                out[t ^ 1] = Ops::Blend31(c, v);
                break;
            case Lq2xAction::ColEdge:
                out[t] = Ops::Blend332(v, h, c);
                // t ^ 2 is the other output in the same column (0 and 2, 1 and 3), tinted with h
                // instead of v.
                out[t ^ 2] = Ops::Blend31(c, h);
                break;
            default:
                break;
            }
        }
        row0[2 * i] = out[0];
        row0[2 * i + 1] = out[1];
        row1[2 * i] = out[2];
        row1[2 * i + 1] = out[3];
    }
}

// Flags neighbours by exact comparison with no tolerance, so a difference in alpha or in one low
// bit counts.
template <class Ops> uint8_t InequalityPattern(const typename Ops::Texel* w) {
    uint8_t pattern = 0;
    for (int k = 1; k <= 9; ++k)
        if (k != 5 && w[k] != w[5]) pattern |= kNeighbourBit[k];
    return pattern;
}

// LQ2x combines exact inequality with the equal-edge condition, so a blend needs two edge texels
// of one identical colour.
template <class Ops>
void Lq2xRow(typename Ops::Texel* row0, typename Ops::Texel* row1, const typename Ops::Texel* above,
             const typename Ops::Texel* row, const typename Ops::Texel* below, uint32_t width) {
    EarlierLq2xFamilyRow<Ops, true>(row0, row1, above, row, below, width, InequalityPattern<Ops>);
}

// LQ2xS flags by contrast and drops the equal-edge condition, since neighbours flagged for
// brightness need not share a colour.
template <class Ops>
void Lq2xSRow(typename Ops::Texel* row0, typename Ops::Texel* row1,
              const typename Ops::Texel* above, const typename Ops::Texel* row,
              const typename Ops::Texel* below, uint32_t width) {
    EarlierLq2xFamilyRow<Ops, false>(row0, row1, above, row, below, width, BrightnessPattern<Ops>);
}

// Returns the byte as a signed value, so that subtracting two fields can go below zero before Abs
// is applied.
int32_t Field(uint32_t yuv, int shift) {
    return static_cast<int32_t>((yuv >> shift) & 0xFF);
}
int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

// Compares two packed YUV words; alpha (bits 24-31) is zero in the 16-bit entries.
bool YuvDiffer(uint32_t a, uint32_t b) {
    // One field beyond its limit is enough. The comparisons are strict: in bits 8-15 a gap of 7 is
    // still alike and 8 differs. The high field tolerates far more, 0x30, than the two low ones.
    return Abs(Field(a, 24) - Field(b, 24)) > 0x20 || Abs(Field(a, 16) - Field(b, 16)) > 0x30 ||
           Abs(Field(a, 8) - Field(b, 8)) > 7 || Abs(Field(a, 0) - Field(b, 0)) > 6;
}

// Depth policy for ScaleHq4x. Unlike the 2x policies, its blends store through a pointer, and Yuv
// supplies the word that YuvDiffer compares.
struct Hq4x8888Ops {
    using Texel = uint32_t;
    static uint32_t Yuv(Texel t) { return Hq4xRgbToYuv8888(t); }
    static bool Differs(Texel a, Texel b) { return Hq4xDiffers8888(a, b); }
    static void Blend31(Texel* o, Texel a, Texel b) { Hq4xBlend31_8888(o, a, b); }
    static void Blend211(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend211_8888(o, a, b, c); }
    static void Blend71(Texel* o, Texel a, Texel b) { Hq4xBlend71_8888(o, a, b); }
    static void Blend11(Texel* o, Texel a, Texel b) { Hq4xBlend11_8888(o, a, b); }
    static void Blend521(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend521_8888(o, a, b, c); }
    static void Blend611(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend611_8888(o, a, b, c); }
    static void Blend53(Texel* o, Texel a, Texel b) { Hq4xBlend53_8888(o, a, b); }
};

struct Hq4x4444Ops {
    using Texel = uint16_t;
    // The mask drops the alpha nibble, so texels that differ just in alpha share an entry and
    // never set a pattern bit. Nothing here fills the table, so it must be built before a 16-bit
    // run.
    static uint32_t Yuv(Texel t) { return g_hq4xYuvTable[t & 0x0FFF]; }
    static bool Differs(Texel a, Texel b) { return Hq4xDiffers4444(a, b); }
    static void Blend31(Texel* o, Texel a, Texel b) { Hq4xBlend31_4444(o, a, b); }
    static void Blend211(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend211_4444(o, a, b, c); }
    static void Blend71(Texel* o, Texel a, Texel b) { Hq4xBlend71_4444(o, a, b); }
    static void Blend11(Texel* o, Texel a, Texel b) { Hq4xBlend11_4444(o, a, b); }
    static void Blend521(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend521_4444(o, a, b, c); }
    static void Blend611(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend611_4444(o, a, b, c); }
    static void Blend53(Texel* o, Texel a, Texel b) { Hq4xBlend53_4444(o, a, b); }
};

// Writes one output texel from a table formula; out points at the texel itself, not at the start
// of its block. Two-operand cases leave f.c unread.
template <class Ops>
void ApplyEarlier(const Hq4xFormula& f, typename Ops::Texel* out, const typename Ops::Texel* w) {
    switch (f.op) {
    case Hq4xOp::Blend31:
        Ops::Blend31(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend211:
        Ops::Blend211(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend71:
        Ops::Blend71(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend11:
        Ops::Blend11(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend521:
        Ops::Blend521(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend611:
        Ops::Blend611(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend53:
        Ops::Blend53(out, w[f.a], w[f.b]);
        break;
    // Any other operation copies neighbour f.a unblended.
    default:
        *out = w[f.a];
        break;
    }
}

// The four output rows of source row y start 4 * y destination pitches after dst.
template <class Ops>
void ScaleHq4x(const typename Ops::Texel* src, typename Ops::Texel* dst, int32_t width,
               int32_t height, int32_t srcPitch, int32_t dstPitch) {
    using Texel = typename Ops::Texel;
    // Negative sizes are refused here as well, because this engine keeps them signed and later
    // casts width to unsigned for GatherNeighbourhood.
    if (width <= 0 || height <= 0) return;
    Texel w[10];
    for (int32_t y = 0; y < height; ++y) {
        // srcPitch is in texels here, since it is added to a Texel pointer, while dstPitch below
        // is in bytes. Passing a byte pitch for the source would skip rows and read outside the
        // picture.
        const Texel* row = src + static_cast<intptr_t>(y) * srcPitch;
        // The first and last rows repeat themselves, as in Drive2xRows, so no row outside the
        // picture is read.
        const Texel* above = y > 0 ? row - srcPitch : row;
        const Texel* below = y + 1 < height ? row + srcPitch : row;
        uint8_t* blockRow =
            reinterpret_cast<uint8_t*>(dst) + static_cast<intptr_t>(4 * y) * dstPitch;
        for (int32_t x = 0; x < width; ++x) {
            GatherNeighbourhood(w, above, row, below, static_cast<uint32_t>(x),
                                static_cast<uint32_t>(width));
            // Converted once and reused for up to eight comparisons.
            const uint32_t centre = Ops::Yuv(w[5]);
            uint8_t pattern = 0;
            // The cheap equality test comes first and saves the conversion in flat areas. It
            // cannot change the result, because equal texels have equal YUV words.
            for (int k = 1; k <= 9; ++k)
                if (k != 5 && w[k] != w[5] && YuvDiffer(Ops::Yuv(w[k]), centre))
                    pattern |= kNeighbourBit[k];
            // Sixteen rules per pattern, stored row by row: output row 2, column 1 uses rules[9].
            const auto& rules = kHq4xRules[pattern];
            for (int r = 0; r < 4; ++r) {
                // The row offset is in bytes and is added before the cast; 4 * x is in texels and
                // is added after it.
                Texel* out =
                    reinterpret_cast<Texel*>(blockRow + static_cast<intptr_t>(r) * dstPitch) +
                    4 * x;
                for (int c = 0; c < 4; ++c) {
                    const Hq4xRule& rule = rules[4 * r + c];
                    // condX = 0 means the rule is unconditional, and the check keeps the unfilled
                    // w[0] from being read. Otherwise the pair, which need not include the centre,
                    // selects between the two formulas.
                    const bool differ =
                        rule.condX != 0 && Ops::Differs(w[rule.condX], w[rule.condY]);
                    ApplyEarlier<Ops>(differ ? rule.whenDiffer : rule.rule, out + c, w);
                }
            }
        }
    }
}

} // namespace

// Both pitches are in bytes. dst receives a picture twice as wide and twice as high, and a zero or
// negative size writes nothing.
void ScaleHq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, Count(width), Count(height), Hq2xRow<Texel8888Ops>);
}
void ScaleHq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, Count(width), Count(height), Hq2xRow<Texel4444Ops>);
}
// A one-row source is its own row above and below, as in HQ2x.
void ScaleHq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, Count(width), Count(height), Hq2xSRow<Texel8888Ops>);
}
void ScaleHq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, Count(width), Count(height), Hq2xSRow<Texel4444Ops>);
}
// The LQ2x entry points take unsigned sizes, so Count is not applied. A negative size converted by
// the caller would arrive as a huge one, not as empty.
void ScaleLq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, width, height, Lq2xRow<Texel8888Ops>);
}
void ScaleLq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, width, height, Lq2xRow<Texel4444Ops>);
}
void ScaleLq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, width, height, Lq2xSRow<Texel8888Ops>);
}
void ScaleLq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height) {
    Drive2xRows(src, srcPitch, dst, dstPitch, width, height, Lq2xSRow<Texel4444Ops>);
}
// The parameter order differs from the 2x functions: dst comes second and the pitches last, with
// srcPitch in texels and dstPitch in bytes.
void ScaleHq4x8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x8888Ops>(src, dst, width, height, srcPitch, dstPitch);
}

// Reads g_hq4xYuvTable through Hq4x4444Ops::Yuv, so the table has to be ready before the call; the
// 32-bit version computes its YUV words directly.
void ScaleHq4x4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x4444Ops>(src, dst, width, height, srcPitch, dstPitch);
}

} // namespace reference
