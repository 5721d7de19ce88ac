// The HQ2x rule table (shared by HQ2xS): the upper-left rule as data, the other
// three output texels by mirroring, expanded into one rule per pattern and texel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "filters/filter_strips.h"
#include "filters/texel_ops.h"

enum class Hq2xOp : uint8_t { Copy, Blend211, Blend611, Blend1411, Blend332, Blend521, Blend31 };

// A formula over neighbour numbers 1..9, operands in call order.
struct Hq2xFormula {
    Hq2xOp op;
    uint8_t a, b, c;
};

// An output rule: `alike` when the pair test finds the pair alike (or when there
// is no pair test, pairX == 0), `differ` otherwise.
struct Hq2xRule {
    Hq2xFormula alike;
    Hq2xFormula differ;
    uint8_t pairX, pairY;
};

namespace hq2x_table {

// Codes of the upper-left rule table.
enum Code : uint8_t { None, C211, C611, C1411, C332, C521, C31w1, C31w2, C31w4, Cw5 };

struct Cell {
    Code alike = None, differ = None;
};

struct Row {
    uint8_t key; // pattern AND 0xF4
    Cell a, b, c, d;
};

// Columns: A pattern&0x0B == 0x03, B 0x09, C 0x0A, D 0x0B.
inline constexpr Row kUpperLeftRows[32] = {
    {0x00, {C31w4}, {C31w2}, {C211, C31w1}, {C211, Cw5}},
    {0x04, {C31w4}, {C31w2}, {C332, C31w1}, {C332, Cw5}},
    {0x10, {C521, C31w4}, {C31w2}, {C211, Cw5}, {C211, Cw5}},
    {0x14, {C521, C31w4}, {C31w2}, {C31w1}, {C211, Cw5}},
    {0x20, {C31w4}, {C31w2}, {C332, C31w1}, {C332, Cw5}},
    {0x24, {C31w4}, {C31w2}, {C611, C31w1}, {C1411, Cw5}},
    {0x30, {C521, C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x34, {C521, C31w4}, {C31w2}, {C31w1}, {C1411, Cw5}},
    {0x40, {C31w4}, {C521, C31w2}, {C211, Cw5}, {C211, Cw5}},
    {0x44, {C31w4}, {C521, C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x50, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x54, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x60, {C31w4}, {C521, C31w2}, {C31w1}, {C211, Cw5}},
    {0x64, {C31w4}, {C521, C31w2}, {C31w1}, {C1411, Cw5}},
    {0x70, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x74, {C521, C31w4}, {C521, C31w2}, {C31w1}, {C1411, Cw5}},
    {0x80, {C31w4}, {C31w2}, {C211, C31w1}, {C211, Cw5}},
    {0x84, {C31w4}, {C31w2}, {C332, C31w1}, {C332, Cw5}},
    {0x90, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0x94, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0xA0, {C31w4}, {C31w2}, {C332, C31w1}, {C332, Cw5}},
    {0xA4, {C31w4}, {C31w2}, {C611, C31w1}, {C1411, Cw5}},
    {0xB0, {C31w4}, {C31w2}, {C611, C31w1}, {C332, Cw5}},
    {0xB4, {C31w4}, {C31w2}, {C31w1}, {C1411, Cw5}},
    {0xC0, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0xC4, {C31w4}, {C31w2}, {C611, C31w1}, {C332, Cw5}},
    {0xD0, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0xD4, {C31w4}, {C31w2}, {C31w1}, {C211, Cw5}},
    {0xE0, {C31w4}, {C31w2}, {C611, C31w1}, {C211, Cw5}},
    {0xE4, {C31w4}, {C31w2}, {C31w1}, {C1411, Cw5}},
    {0xF0, {C31w4}, {C31w2}, {C31w1}, {C211, Cw5}},
    {0xF4, {C31w4}, {C31w2}, {C31w1}, {C1411, Cw5}},
};

constexpr int RowIndex(uint8_t key) {
    return ((key >> 2) & 1) | ((key >> 3) & 0x1E);
}

constexpr bool RowsInKeyOrder() {
    for (int i = 0; i < 32; ++i)
        if (RowIndex(kUpperLeftRows[i].key) != i) return false;
    return true;
}
static_assert(RowsInKeyOrder(), "row i of the upper-left table holds the key of index i");

// Neighbour exchanges of the four output texels (upper-left, upper-right,
// lower-left, lower-right), as permutations of the numbers 0..9.
inline constexpr uint8_t kMirror[4][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {0, 3, 2, 1, 6, 5, 4, 9, 8, 7},
    {0, 7, 8, 9, 4, 5, 6, 1, 2, 3},
    {0, 9, 8, 7, 6, 5, 4, 3, 2, 1},
};

constexpr Hq2xFormula Formula(Code code, bool columnB) {
    switch (code) {
    case C211:
        return {Hq2xOp::Blend211, 5, 2, 4};
    case C611:
        return {Hq2xOp::Blend611, 5, 2, 4};
    case C1411:
        return {Hq2xOp::Blend1411, 5, 2, 4};
    case C332:
        return {Hq2xOp::Blend332, 2, 4, 5};
    case C521:
        return columnB ? Hq2xFormula{Hq2xOp::Blend521, 5, 4, 2}
                       : Hq2xFormula{Hq2xOp::Blend521, 5, 2, 4};
    case C31w1:
        return {Hq2xOp::Blend31, 5, 1, 0};
    case C31w2:
        return {Hq2xOp::Blend31, 5, 2, 0};
    case C31w4:
        return {Hq2xOp::Blend31, 5, 4, 0};
    default:
        return {Hq2xOp::Copy, 5, 0, 0};
    }
}

constexpr Hq2xRule UpperLeftRule(uint8_t p) {
    const uint8_t low = p & 0x0B;
    if (low == 0x00 || low == 0x01) return {{Hq2xOp::Blend211, 5, 2, 4}, {}, 0, 0};
    if (low == 0x02 || low == 0x08) return {{Hq2xOp::Blend31, 5, 1, 0}, {}, 0, 0};
    const uint8_t key = p & 0xF4;
    const Row& row = kUpperLeftRows[RowIndex(key)];
    Cell cell{};
    uint8_t px = 2, py = 4;
    bool columnB = false;
    switch (low) {
    case 0x03:
        cell = row.a;
        px = 2;
        py = 6;
        break;
    case 0x09:
        cell = row.b;
        px = 4;
        py = 8;
        columnB = true;
        break;
    case 0x0A:
        cell = row.c;
        break;
    default:
        cell = row.d;
        break;
    }
    if (cell.differ == None) return {Formula(cell.alike, columnB), {}, 0, 0};
    return {Formula(cell.alike, columnB), Formula(cell.differ, columnB), px, py};
}

constexpr uint8_t MirrorPattern(uint8_t p, const uint8_t* m) {
    uint8_t q = 0;
    for (int k = 1; k <= 9; ++k)
        if (k != 5 && (p & kNeighbourBit[m[k]])) q |= kNeighbourBit[k];
    return q;
}

constexpr Hq2xFormula MirrorFormula(Hq2xFormula f, const uint8_t* m) {
    return {f.op, m[f.a], m[f.b], m[f.c]};
}

constexpr std::array<std::array<Hq2xRule, 4>, 256> BuildRules() {
    std::array<std::array<Hq2xRule, 4>, 256> rules{};
    for (int p = 0; p < 256; ++p) {
        for (int t = 0; t < 4; ++t) {
            const uint8_t* m = kMirror[t];
            Hq2xRule r = UpperLeftRule(MirrorPattern(static_cast<uint8_t>(p), m));
            rules[p][t] = {MirrorFormula(r.alike, m), MirrorFormula(r.differ, m), m[r.pairX],
                           m[r.pairY]};
        }
    }
    return rules;
}

} // namespace hq2x_table

// Rules of each pattern for the upper-left, upper-right, lower-left and lower-right texel.
inline constexpr std::array<std::array<Hq2xRule, 4>, 256> kHq2xRules = hq2x_table::BuildRules();

namespace hq2x_engine {

using filter_strips::Window;

template <Hq2xFormula F, class Ops>
VANT_FILTER_INLINE typename Ops::Texel Evaluate(const Window<typename Ops::Texel>& w) {
    if constexpr (F.op == Hq2xOp::Blend211)
        return Ops::Blend211(w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq2xOp::Blend611)
        return Ops::Blend611(w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq2xOp::Blend1411)
        return Ops::Blend1411(w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq2xOp::Blend332)
        return Ops::Blend332(w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq2xOp::Blend521)
        return Ops::Blend521(w.template W<F.a>(), w.template W<F.b>(), w.template W<F.c>());
    else if constexpr (F.op == Hq2xOp::Blend31)
        return Ops::Blend31(w.template W<F.a>(), w.template W<F.b>());
    else
        return w.template W<F.a>();
}

// `pairs` holds the outcome of the pair tests, bit q for pair q of kTestedPairs.
template <Hq2xRule R, class Ops, bool PairTests>
VANT_FILTER_INLINE typename Ops::Texel Output(const Window<typename Ops::Texel>& w,
                                              uint32_t pairs) {
    if constexpr (!PairTests || R.pairX == 0) {
        return Evaluate<R.alike, Ops>(w);
    } else {
        return (pairs >> TestedPairIndex(R.pairX, R.pairY)) & 1 ? Evaluate<R.differ, Ops>(w)
                                                                : Evaluate<R.alike, Ops>(w);
    }
}

// The 2x2 block of one pattern.
template <class Ops, bool PairTests, int P>
void Block(const Window<typename Ops::Texel>& w, uint32_t pairs, typename Ops::Texel* upper,
           typename Ops::Texel* lower) {
    constexpr std::array<Hq2xRule, 4> rules = kHq2xRules[P];
    upper[0] = Output<rules[0], Ops, PairTests>(w, pairs);
    upper[1] = Output<rules[1], Ops, PairTests>(w, pairs);
    lower[0] = Output<rules[2], Ops, PairTests>(w, pairs);
    lower[1] = Output<rules[3], Ops, PairTests>(w, pairs);
}

template <class Ops, bool PairTests> struct Bodies {
    template <int P> static constexpr auto kOf = &Block<Ops, PairTests, P>;
};

} // namespace hq2x_engine

// The walk of HQ2x (colour keys) or HQ2xS (brightness), kept across the rows of a texture.
template <class Ops, bool PairTests>
using Hq2xWalk = filter_strips::RowWalk<
    typename Ops::Texel,
    std::conditional_t<PairTests, filter_strips::ColourKeys, filter_strips::Brightnesses>>;

// One row of HQ2x (PairTests true) or HQ2xS (PairTests false, every pair taken as
// alike): HQ2x flags a neighbour by the colour test, HQ2xS by the brightness contrast;
// the pattern then picks the body that writes the texel's block.
template <class Ops, bool PairTests>
inline void Hq2xFamilyRow(Hq2xWalk<Ops, PairTests>& walk, typename Ops::Texel* upper,
                          typename Ops::Texel* lower, const typename Ops::Texel* above,
                          const typename Ops::Texel* row, const typename Ops::Texel* below,
                          uint32_t width) {
    using namespace filter_strips;
    using Texel = typename Ops::Texel;
    alignas(16) uint8_t pattern[kPadded], pairs[kPadded];
    auto prepare = [&](const StripRows<Texel>& s, const auto& values) {
        if constexpr (PairTests) {
            ComparePatterns(
                s.n,
                [&](int ra, uint32_t ja, int rb, uint32_t jb) {
                    return values.Differ(ra, ja, rb, jb);
                },
                pattern, pairs);
        } else {
            BrightnessPatterns(values, s.n, pattern);
        }
    };
    auto block = [&](const StripRows<Texel>& s, uint32_t j, uint32_t x) {
        WriteBody<hq2x_engine::Bodies<Ops, PairTests>>(pattern[j], Window<Texel>(s, j),
                                                       PairTests ? pairs[j] : 0u, upper + 2 * x,
                                                       lower + 2 * x);
    };
    WalkRow(above, row, below, width, walk, prepare, block);
}
