// LQ2x (inequality pattern) and LQ2xS (brightness pattern) over one rule table.
#include "filters/filters.h"
#include "filters/lq2x_rules.h"

namespace {

// One row on its own.
template <class Ops, bool EqualEdges>
void Lq2xRowAlone(typename Ops::Texel* row0, typename Ops::Texel* row1,
                  const typename Ops::Texel* above, const typename Ops::Texel* row,
                  const typename Ops::Texel* below, uint32_t width) {
    // The walk lives for this one call, so rows handed in by separate calls share no walk state.
    Lq2xWalk<Ops, EqualEdges> walk;
    Lq2xFamilyRow<Ops, EqualEdges>(walk, row0, row1, above, row, below, width);
}

// Every row of a texture, the walk carried from each row to the next.
template <class Ops, bool EqualEdges>
void Lq2xTexture(const typename Ops::Texel* src, int32_t srcPitch, typename Ops::Texel* dst,
                 int32_t dstPitch, uint32_t width, uint32_t height) {
    using Texel = typename Ops::Texel;
    // Made once outside the row callback: declared inside it, the walk would start afresh on each
    // row and nothing would carry over.
    Lq2xWalk<Ops, EqualEdges> walk;
    // Rows are visited from 0 up to height - 1, the order the carried walk relies on. Source row r
    // fills destination rows 2r and 2r + 1, so dst needs 2 * height rows. With a width or height
    // of 0 the callback is not called at all.
    Drive2xRows(src, srcPitch, dst, dstPitch, width, height,
                [&walk](Texel* row0, Texel* row1, const Texel* above, const Texel* row,
                        const Texel* below, uint32_t w) {
                    // The driver takes its kernel by value; the reference capture keeps that copy
                    // working on the same walk.
                    Lq2xFamilyRow<Ops, EqualEdges>(walk, row0, row1, above, row, below, w);
                });
}

} // namespace

void ScaleLq2xRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                      const uint32_t* row, const uint32_t* rowBelow, uint32_t width) {
    // The Ops type sets the texel depth; the flag is true for the LQ2x entry points and false for
    // the LQ2xS ones.
    Lq2xRowAlone<Texel8888Ops, true>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                      const uint16_t* row, const uint16_t* rowBelow, uint32_t width) {
    Lq2xRowAlone<Texel4444Ops, true>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xSRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                       const uint32_t* row, const uint32_t* rowBelow, uint32_t width) {
    Lq2xRowAlone<Texel8888Ops, false>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xSRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                       const uint16_t* row, const uint16_t* rowBelow, uint32_t width) {
    Lq2xRowAlone<Texel4444Ops, false>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}

void ScaleLq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height) {
    // Unlike a loop over ScaleLq2xRow8888, this keeps one walk for the whole texture.
    Lq2xTexture<Texel8888Ops, true>(src, srcPitch, dst, dstPitch, width, height);
}
void ScaleLq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height) {
    Lq2xTexture<Texel4444Ops, true>(src, srcPitch, dst, dstPitch, width, height);
}
void ScaleLq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height) {
    // Pitches are in bytes, not texels, for both depths.
    Lq2xTexture<Texel8888Ops, false>(src, srcPitch, dst, dstPitch, width, height);
}
void ScaleLq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height) {
    Lq2xTexture<Texel4444Ops, false>(src, srcPitch, dst, dstPitch, width, height);
}
