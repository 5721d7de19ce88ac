// The LQ2x rule table, shared by LQ2x and LQ2xS: corner roles per output texel
// and the action grid indexed by which of them are flagged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "filters/filter_strips.h"
#include "filters/texel_ops.h"

enum class Lq2xAction : uint8_t { Keep, Blend211, Blend611, Blend1411, RowEdge, ColEdge };

namespace lq2x_table {

enum Role { V, H, D, VFar, HFar, HBack, VBack, DBack };

// Neighbour number of each role for the upper-left, upper-right, lower-left and
// lower-right output texel.
inline constexpr uint8_t kRoles[4][8] = {
    {2, 4, 1, 3, 7, 6, 8, 9},
    {2, 6, 3, 1, 9, 4, 8, 7},
    {8, 4, 7, 9, 1, 6, 2, 3},
    {8, 6, 9, 7, 3, 4, 2, 1},
};

constexpr Lq2xAction K = Lq2xAction::Keep, B2 = Lq2xAction::Blend211, B6 = Lq2xAction::Blend611,
                     B14 = Lq2xAction::Blend1411, RE = Lq2xAction::RowEdge,
                     CE = Lq2xAction::ColEdge;

// Rows: flagged among D, V-far, H-far (none, H-far, V-far, V-far+H-far, D,
// D+H-far, D+V-far, all three). Columns: flagged among H-back, V-back, D-back
// (none, H-back, V-back, H-back+V-back, D-back, H-back+D-back, V-back+D-back, all).
inline constexpr Lq2xAction kGrid[8][8] = {
    {B2, B2, B2, B6, B2, B6, B6, B6}, {CE, B6, K, B6, CE, B6, B6, K},
    {RE, K, B6, B6, RE, B6, B6, K},   {B6, K, K, K, B6, K, K, K},
    {B2, B2, B2, B2, B2, B2, B2, B2}, {CE, B2, B2, B2, CE, CE, B2, B2},
    {RE, B2, B2, B2, RE, B2, RE, B2}, {B14, B14, B14, B14, B14, B14, B14, B14},
};

constexpr bool Flagged(uint8_t pattern, uint8_t neighbour) {
    return (pattern & kNeighbourBit[neighbour]) != 0;
}

constexpr Lq2xAction ActionOf(uint8_t pattern, int t) {
    const uint8_t* r = kRoles[t];
    const int row = (Flagged(pattern, r[HFar]) ? 1 : 0) | (Flagged(pattern, r[VFar]) ? 2 : 0) |
                    (Flagged(pattern, r[D]) ? 4 : 0);
    const int col = (Flagged(pattern, r[HBack]) ? 1 : 0) | (Flagged(pattern, r[VBack]) ? 2 : 0) |
                    (Flagged(pattern, r[DBack]) ? 4 : 0);
    return kGrid[row][col];
}

} // namespace lq2x_table

namespace lq2x_engine {

using namespace lq2x_table;
using filter_strips::Window;

// The base colour's neighbour: the first of w1, w2, w3, w4 whose bit is clear, else w5.
constexpr int BaseNeighbour(uint8_t pattern) {
    for (uint8_t k = 1; k <= 4; ++k)
        if (!Flagged(pattern, k)) return k;
    return 5;
}

// Output texel T of pattern P over the base colour c: the action of the rule table
// when its V and H are flagged (and, for LQ2x, equal).
template <class Ops, bool EqualEdges, int P, int T>
VANT_FILTER_INLINE void ApplyRule(const Window<typename Ops::Texel>& w, typename Ops::Texel c,
                                  typename Ops::Texel* out) {
    constexpr uint8_t kV = kRoles[T][V], kH = kRoles[T][H];
    if constexpr (Flagged(P, kV) && Flagged(P, kH)) {
        constexpr Lq2xAction action = ActionOf(P, T);
        const typename Ops::Texel v = w.template W<kV>(), h = w.template W<kH>();
        if (EqualEdges && v != h) return;
        if constexpr (action == Lq2xAction::Blend211) {
            out[T] = Ops::Blend211(c, v, h);
        } else if constexpr (action == Lq2xAction::Blend611) {
            out[T] = Ops::Blend611(c, v, h);
        } else if constexpr (action == Lq2xAction::Blend1411) {
            out[T] = Ops::Blend1411(c, v, h);
        } else if constexpr (action == Lq2xAction::RowEdge) {
            out[T] = Ops::Blend332(v, h, c);
            out[T ^ 1] = Ops::Blend31(c, v);
        } else if constexpr (action == Lq2xAction::ColEdge) {
            out[T] = Ops::Blend332(v, h, c);
            out[T ^ 2] = Ops::Blend31(c, h);
        }
    }
}

// The 2x2 block of one pattern.
template <class Ops, bool EqualEdges, int P>
void Block(const Window<typename Ops::Texel>& w, typename Ops::Texel* row0,
           typename Ops::Texel* row1) {
    using Texel = typename Ops::Texel;
    const Texel c = w.template W<BaseNeighbour(P)>();
    Texel out[4] = {c, c, c, c};
    ApplyRule<Ops, EqualEdges, P, 0>(w, c, out);
    ApplyRule<Ops, EqualEdges, P, 1>(w, c, out);
    ApplyRule<Ops, EqualEdges, P, 2>(w, c, out);
    ApplyRule<Ops, EqualEdges, P, 3>(w, c, out);
    row0[0] = out[0];
    row0[1] = out[1];
    row1[0] = out[2];
    row1[1] = out[3];
}

template <class Ops, bool EqualEdges> struct Bodies {
    template <int P> static constexpr auto kOf = &Block<Ops, EqualEdges, P>;
};

} // namespace lq2x_engine

// The walk of LQ2x (texels compared as they are) or LQ2xS (brightness), kept across the
// rows of a texture.
template <class Ops, bool EqualEdges>
using Lq2xWalk = filter_strips::RowWalk<
    typename Ops::Texel,
    std::conditional_t<EqualEdges, filter_strips::NoValues, filter_strips::Brightnesses>>;

// One row of LQ2x (EqualEdges true: a neighbour is flagged when it is not equal to
// the texel, and a texel is blended only when its V and H are equal) or LQ2xS
// (EqualEdges false: the brightness pattern, no test of V and H).
template <class Ops, bool EqualEdges>
inline void Lq2xFamilyRow(Lq2xWalk<Ops, EqualEdges>& walk, typename Ops::Texel* row0,
                          typename Ops::Texel* row1, const typename Ops::Texel* above,
                          const typename Ops::Texel* row, const typename Ops::Texel* below,
                          uint32_t width) {
    using namespace filter_strips;
    using Texel = typename Ops::Texel;
    alignas(16) uint8_t pattern[kPadded];
    auto prepare = [&](const StripRows<Texel>& s, const auto& values) {
        if constexpr (EqualEdges) {
            ComparePatterns(
                s.n,
                [&s](int ra, uint32_t ja, int rb, uint32_t jb) {
                    return NotEqual(s.t[ra] + ja, s.t[rb] + jb);
                },
                pattern, nullptr);
        } else {
            BrightnessPatterns(values, s.n, pattern);
        }
    };
    auto block = [&](const StripRows<Texel>& s, uint32_t j, uint32_t x) {
        WriteBody<lq2x_engine::Bodies<Ops, EqualEdges>>(pattern[j], Window<Texel>(s, j),
                                                        row0 + 2 * x, row1 + 2 * x);
    };
    WalkRow(above, row, below, width, walk, prepare, block);
}
