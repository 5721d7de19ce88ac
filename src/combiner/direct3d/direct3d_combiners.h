// Makes the Direct3D stage combiners without exposing the builder's headers.
#pragma once

#include <cstdint>

class ColorCombiner;
class Render;

// The low-end or the full stage combiner; stageLimit 0 keeps the device's stage count.
// Null when out of memory.
ColorCombiner* MakeDirect3DStageCombiner(Render* owner, bool lowEnd, uint32_t stageLimit);
// The two-unit combiner over eight stages; null when out of memory.
ColorCombiner* MakeDirect3DTntCombiner(Render* owner);
// The pixel-shader combiner, or its semi form that keeps the fixed stages for the modes
// that fit them; null when out of memory.
ColorCombiner* MakeDirect3DPixelShaderCombiner(Render* owner, bool semi);
