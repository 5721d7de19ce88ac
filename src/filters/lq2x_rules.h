// The LQ2x rule table, shared by LQ2x and LQ2xS: corner roles per output texel
// and the action grid indexed by which of them are flagged.
#pragma once

#include <cstdint>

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

// One row of LQ2x (EqualEdges true: a texel is blended only when its V and H are
// equal) or LQ2xS (EqualEdges false).
template <class Ops, bool EqualEdges, class PatternOf>
inline void Lq2xFamilyRow(typename Ops::Texel* row0, typename Ops::Texel* row1,
                          const typename Ops::Texel* above, const typename Ops::Texel* row,
                          const typename Ops::Texel* below, uint32_t width, PatternOf patternOf) {
    using namespace lq2x_table;
    using Texel = typename Ops::Texel;
    Texel w[10];
    for (uint32_t i = 0; i < width; ++i) {
        GatherNeighbourhood(w, above, row, below, i, width);
        const uint8_t pattern = patternOf(w);
        // Base colour: the first of w1, w2, w3, w4 that is not flagged, else w5.
        Texel c = w[5];
        for (uint8_t k = 1; k <= 4; ++k) {
            if (!Flagged(pattern, k)) {
                c = w[k];
                break;
            }
        }
        Texel out[4] = {c, c, c, c};
        for (int t = 0; t < 4; ++t) {
            const uint8_t* r = kRoles[t];
            if (!Flagged(pattern, r[V]) || !Flagged(pattern, r[H])) continue;
            const Texel v = w[r[V]], h = w[r[H]];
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
                out[t ^ 1] = Ops::Blend31(c, v);
                break;
            case Lq2xAction::ColEdge:
                out[t] = Ops::Blend332(v, h, c);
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
