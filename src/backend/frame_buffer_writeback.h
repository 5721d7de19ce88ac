// Pictures back into RDRAM in the console's pixel formats, and the texture-rectangle
// copies into frame buffers.
#pragma once

#include <cstdint>

// RGBA 5551 of four 8-bit channels: alpha bit set from 32 up.
inline uint16_t PackRgba5551(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return uint16_t(((red >> 3) << 11) | ((green >> 3) << 6) | ((blue >> 3) << 1) |
                    (alpha >= 32 ? 1 : 0));
}
// RGBA 5551 of an A8R8G8B8 word: the top five bits of each colour, the top bit of alpha.
inline uint16_t PackArgbWordTo5551(uint32_t v) {
    return uint16_t((((v >> 19) & 0x1F) << 11) | (((v >> 11) & 0x1F) << 6) |
                    (((v >> 3) & 0x1F) << 1) | (v >> 31));
}

// Palette index of each RGBA 5551 colour (0 for colours not in the palette).
extern uint8_t g_reversePalette[65536];
// Set when a palette load may have changed the palette; cleared by the rebuild.
extern uint8_t g_reversePaletteDirty;
void RebuildReversePaletteTable();

// Copies a tile's texture into the current 16-bit colour image.
void TexRectToN64FrameBuffer_16b(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 uint32_t tile);
// Copies a colour-indexed texture rectangle into the current render texture's RDRAM image.
void CopyTexRectToRenderTextureMemory(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry,
                                      float s0, float t0, float s1, float t1, uint32_t tile);
