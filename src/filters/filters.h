// Texture enhancement filters: 2x and 4x scalers for A8R8G8B8 and A4R4G4B4 texels.
// Plain functions over locked texel memory; source and destination never overlap.
#pragma once

#include <cstdint>

// Texel depth of the texture last handed to an HQ2x, HQ2xS, LQ2x or LQ2xS scaler.
extern int32_t g_filterBitDepth;
void SetFilterBitDepth(int32_t depth);
void StoreFilterBitDepth(int32_t depth);

// 2xSaI. Rows of the source lie `pitch` texels apart, rows of the destination
// 2 * pitch texels apart.
void Scale2xSai8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                    int32_t pitch);
void Scale2xSai4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                    int32_t pitch);
// The same with independent byte pitches, as two texture locks give them.
void Scale2xSai8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height);
void Scale2xSai4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height);
int32_t Sai2xVote8888(uint32_t p, uint32_t q, uint32_t m, uint32_t n);
int32_t Sai2xVote4444(uint16_t p, uint16_t q, uint16_t m, uint16_t n);

// 2x filters: pitches in bytes.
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

// Row kernels: one source row (with the rows above and below) into two output rows.
void ScaleHq2xRow8888(uint32_t* upper, uint32_t* lower, const uint32_t* above, const uint32_t* row,
                      const uint32_t* below, int32_t width);
void ScaleHq2xRow4444(uint16_t* upper, uint16_t* lower, const uint16_t* above, const uint16_t* row,
                      const uint16_t* below, int32_t width);
void ScaleHq2xSRow8888(uint32_t* upper, uint32_t* lower, const uint32_t* above, const uint32_t* row,
                       const uint32_t* below, int32_t width);
void ScaleHq2xSRow4444(uint16_t* upper, uint16_t* lower, const uint16_t* above, const uint16_t* row,
                       const uint16_t* below, int32_t width);
void ScaleLq2xRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                      const uint32_t* row, const uint32_t* rowBelow, uint32_t width);
void ScaleLq2xRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                      const uint16_t* row, const uint16_t* rowBelow, uint32_t width);
void ScaleLq2xSRow8888(uint32_t* dstRow0, uint32_t* dstRow1, const uint32_t* rowAbove,
                       const uint32_t* row, const uint32_t* rowBelow, uint32_t width);
void ScaleLq2xSRow4444(uint16_t* dstRow0, uint16_t* dstRow1, const uint16_t* rowAbove,
                       const uint16_t* row, const uint16_t* rowBelow, uint32_t width);

int32_t Hq2xDiffers8888(uint32_t a, uint32_t b);
int32_t Hq2xDiffers4444(uint16_t a, uint16_t b);

// HQ4x. Source pitch in texels, destination pitch in bytes; the four output rows
// of source row y start 4 * y destination pitches after dst.
extern uint32_t g_hq4xYuvTable[4096];
extern uint8_t g_hq4xYuvTableBuilt;
void BuildHq4xYuvTable();
void ScaleHq4x8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch);
void ScaleHq4x4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch);
uint32_t Hq4xRgbToYuv8888(uint32_t texel);
bool Hq4xDiffers8888(uint32_t a, uint32_t b);
bool Hq4xDiffers4444(uint16_t a, uint16_t b);
