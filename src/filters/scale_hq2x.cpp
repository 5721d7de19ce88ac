// HQ2x and HQ2xS: one rule table, colour-tested or brightness-tested patterns.
#include "filters/filters.h"
#include "filters/hq2x_rules.h"

// Provides HQ2x and HQ2xS at both texel depths, for single rows and whole textures, along with a
// colour test for each depth. The exported scalers only fix the texel operations and PairTests,
// true for HQ2x and false for HQ2xS. They go through Hq2xRowAlone or Hq2xTexture, which differ in
// how long the walk object lives, and both end in Hq2xFamilyRow. The colour tests bound three
// values: the sum of the channel differences, red against blue, and green against the other two.
int32_t Hq2xDiffers8888(uint32_t a, uint32_t b) {
    // A shortcut that does not change the result: channels that agree in their top five bits are
    // at most 7 apart, so sum stays within 21, u within 14 and v within 28. Alpha is ignored.
    if ((a & 0xF8F8F8) == (b & 0xF8F8F8)) return 0;
    const int32_t dr =
        static_cast<int32_t>((a >> 16) & 0xFF) - static_cast<int32_t>((b >> 16) & 0xFF);
    const int32_t dg =
        static_cast<int32_t>((a >> 8) & 0xFF) - static_cast<int32_t>((b >> 8) & 0xFF);
    const int32_t db = static_cast<int32_t>(a & 0xFF) - static_cast<int32_t>(b & 0xFF);
    const int32_t sum = dr + dg + db, u = dr - db, v = 2 * dg - dr - db;
    // The bounds themselves still count as alike. Greys 64 apart give sum = 192 and return 0,
    // while greys 65 apart give 195 and return 1; a red difference of 32 alone gives u = 32 and
    // returns 1.
    return (sum < -192 || sum > 192 || u < -28 || u > 28 || v < -48 || v > 48) ? 1 : 0;
}

// The 16-bit test applies the 8-bit bounds to the raw nibble differences.
int32_t Hq2xDiffers4444(uint16_t a, uint16_t b) {
    if (a == b) return 0;
    // Nibble differences lie in -15..15, so sum stays within 45 and only u or v can decide: 0xF00
    // against 0x00F gives u = 30 and returns 1, 0xF00 against 0x000 gives u = 15 and returns 0.
    const int32_t dr = static_cast<int32_t>((a >> 8) & 0xF) - static_cast<int32_t>((b >> 8) & 0xF);
    const int32_t dg = static_cast<int32_t>((a >> 4) & 0xF) - static_cast<int32_t>((b >> 4) & 0xF);
    const int32_t db = static_cast<int32_t>(a & 0xF) - static_cast<int32_t>(b & 0xF);
    const int32_t sum = dr + dg + db, u = dr - db, v = 2 * dg - dr - db;
    return (sum < -192 || sum > 192 || u < -28 || u > 28 || v < -48 || v > 48) ? 1 : 0;
}

namespace {

// Turns a negative size into 0; a bare cast would make -1 into 4294967295.
uint32_t Count(int32_t n) {
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// One row on its own.
template <class Ops, bool PairTests>
void Hq2xRowAlone(typename Ops::Texel* upper, typename Ops::Texel* lower,
                  const typename Ops::Texel* above, const typename Ops::Texel* row,
                  const typename Ops::Texel* below, int32_t width) {
    // A new walk for each call, so nothing is carried over from an earlier row and calls may come
    // in any order.
    Hq2xWalk<Ops, PairTests> walk;
    Hq2xFamilyRow<Ops, PairTests>(walk, upper, lower, above, row, below, Count(width));
}

// Every row of a texture, the walk carried from each row to the next.
template <class Ops, bool PairTests>
void Hq2xTexture(const typename Ops::Texel* src, int32_t srcPitch, typename Ops::Texel* dst,
                 int32_t dstPitch, int32_t width, int32_t height) {
    using Texel = typename Ops::Texel;
    // Declared outside the row callback and captured by reference; inside it, the state kept
    // between rows would be lost.
    Hq2xWalk<Ops, PairTests> walk;
    Drive2xRows(src, srcPitch, dst, dstPitch, Count(width), Count(height),
                [&walk](Texel* upper, Texel* lower, const Texel* above, const Texel* row,
                        const Texel* below, uint32_t w) {
                    Hq2xFamilyRow<Ops, PairTests>(walk, upper, lower, above, row, below, w);
                });
}

} // namespace

void ScaleHq2xRow8888(uint32_t* upper, uint32_t* lower, const uint32_t* above, const uint32_t* row,
                      const uint32_t* below, int32_t width) {
    Hq2xRowAlone<Texel8888Ops, true>(upper, lower, above, row, below, width);
}
void ScaleHq2xRow4444(uint16_t* upper, uint16_t* lower, const uint16_t* above, const uint16_t* row,
                      const uint16_t* below, int32_t width) {
    Hq2xRowAlone<Texel4444Ops, true>(upper, lower, above, row, below, width);
}
// Passing false for PairTests selects the brightness patterns of HQ2xS.
void ScaleHq2xSRow8888(uint32_t* upper, uint32_t* lower, const uint32_t* above, const uint32_t* row,
                       const uint32_t* below, int32_t width) {
    Hq2xRowAlone<Texel8888Ops, false>(upper, lower, above, row, below, width);
}
void ScaleHq2xSRow4444(uint16_t* upper, uint16_t* lower, const uint16_t* above, const uint16_t* row,
                       const uint16_t* below, int32_t width) {
    Hq2xRowAlone<Texel4444Ops, false>(upper, lower, above, row, below, width);
}

void ScaleHq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height) {
    Hq2xTexture<Texel8888Ops, true>(src, srcPitch, dst, dstPitch, width, height);
}
void ScaleHq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height) {
    Hq2xTexture<Texel4444Ops, true>(src, srcPitch, dst, dstPitch, width, height);
}
// A one-row source is its own row above and below, as in HQ2x.
void ScaleHq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Hq2xTexture<Texel8888Ops, false>(src, srcPitch, dst, dstPitch, width, height);
}
void ScaleHq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Hq2xTexture<Texel4444Ops, false>(src, srcPitch, dst, dstPitch, width, height);
}
