// The HQ2x, HQ2xS, LQ2x, LQ2xS and HQ4x scalers in the form they had before the
// rule engines were rewritten for speed: a rule looked up and evaluated per output
// texel, every colour test made where it is used. The rule tables, colour tests
// and blends are the product's own; the new engines must give the same texels.
#pragma once

#include <cstdint>

namespace reference {

void ScaleHq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height);
void ScaleHq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   int32_t width, int32_t height);
void ScaleHq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height);
void ScaleHq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height);
void ScaleLq2x8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height);
void ScaleLq2x4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                   uint32_t width, uint32_t height);
void ScaleLq2xS8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height);
void ScaleLq2xS4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    uint32_t width, uint32_t height);
void ScaleHq4x8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch);
void ScaleHq4x4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch);

} // namespace reference
