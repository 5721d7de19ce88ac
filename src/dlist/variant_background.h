// The background and YUV picture commands of the microcode variants.
#pragma once

#include <cstdint>

// The background form of the geometry commands: an object sprite placed by the object
// matrix, or for one game a 16 x 16 YUV block decoded into the colour image.
void DrawBackgroundRectangle(const uint32_t* command);
// Type 14's background: tile 0's device texture copied into the colour image at the
// object matrix position.
void Type14DrawBackground(const uint32_t* command);
// Y, U, V (0..255) as a 16-bit RGBA 5551 pixel, alpha set.
uint16_t ConvertYuvToRgba16(int32_t y, int32_t u, int32_t v);
// Converts `rows` lines of the YUV texture image into the colour image at pixel (x, y),
// `pixels` per line; pixels outside RDRAM are not written.
void DecodeYuvBlock(int32_t x, int32_t y, uint32_t pixels, uint32_t rows);
