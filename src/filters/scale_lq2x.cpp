// LQ2x (inequality pattern) and LQ2xS (brightness pattern) over one rule table.
#include "filters/filters.h"
#include "filters/lq2x_rules.h"

namespace {

template <class Ops> uint8_t InequalityPattern(const typename Ops::Texel* w) {
    uint8_t pattern = 0;
    for (int k = 1; k <= 9; ++k)
        if (k != 5 && w[k] != w[5]) pattern |= kNeighbourBit[k];
    return pattern;
}

template <class Ops>
void Lq2xRow(typename Ops::Texel* row0, typename Ops::Texel* row1, const typename Ops::Texel* above,
             const typename Ops::Texel* row, const typename Ops::Texel* below, uint32_t width) {
    Lq2xFamilyRow<Ops, true>(row0, row1, above, row, below, width, InequalityPattern<Ops>);
}

template <class Ops>
void Lq2xSRow(typename Ops::Texel* row0, typename Ops::Texel* row1,
              const typename Ops::Texel* above, const typename Ops::Texel* row,
              const typename Ops::Texel* below, uint32_t width) {
    Lq2xFamilyRow<Ops, false>(row0, row1, above, row, below, width, BrightnessPattern<Ops>);
}

} // namespace

void ScaleLq2xRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                      const uint32_t* row, const uint32_t* rowBelow, uint32_t width) {
    Lq2xRow<Texel8888Ops>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                      const uint16_t* row, const uint16_t* rowBelow, uint32_t width) {
    Lq2xRow<Texel4444Ops>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xSRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                       const uint32_t* row, const uint32_t* rowBelow, uint32_t width) {
    Lq2xSRow<Texel8888Ops>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}
void ScaleLq2xSRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                       const uint16_t* row, const uint16_t* rowBelow, uint32_t width) {
    Lq2xSRow<Texel4444Ops>(dstRow0, dstRow1, rowAbove, row, rowBelow, width);
}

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
