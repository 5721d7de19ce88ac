// Vertex loaders of the microcodes that keep vertices in other layouts than the
// 16-byte N64Vertex; they fill the same 80-slot vertex buffer.
#pragma once

#include <cstdint>

// Colour table of the 12-byte vertices (set by the type-9 colour-base command).
extern uint32_t g_vertexColorBase;
// Normal array of the packed-light vertices (set by the type-10 address commands).
extern uint32_t g_vertexNormalBase;

// 10-byte vertices {x, y, z, r, g, b, a} through the current matrix slot, with billboards.
void ProcessVertexData10Byte(uint32_t address, uint32_t first, uint32_t count);
// 12-byte vertices {x, y, z, -, colour index, s, t} with colours from g_vertexColorBase.
void ProcessVertexData12Byte(uint32_t address, uint32_t first, uint32_t count);
// 16-byte vertices lit by light colours only; normals for texture generation from
// g_vertexNormalBase.
void ProcessVertexDataPackedLights(uint32_t address, uint32_t first, uint32_t count);
// (w0 & 0xFF00) >> 10 vertices into slots 0.. from 8-byte positions and 4-byte colours.
void ProcessVertexDataSeparateColor(uint32_t positionAddress, uint32_t colorAddress, uint32_t w0);
