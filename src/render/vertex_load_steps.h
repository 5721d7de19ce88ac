// The per-vertex steps the 16-byte loaders share, inline so that a load's loop keeps its
// modes and positions in registers.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "render/lighting.h"
#include "render/vertex_buffer.h"

namespace vertex_steps {

// The alpha SetVertexFogAlpha gives a vertex at projected depth z.
inline uint32_t FogAlphaOfDepth(float z) {
    if (z > 1) return 255;
    if (z >= 0) return uint32_t(z * 255);
    return 0; // below 0, or not a number
}

// The clip flags of SetVertexClipFlags from the projected position in a register.
inline void StoreClipFlags(uint32_t i, __m128 projected) {
    g_vertexCullCodes[i] = 0;
    const __m128 above = _mm_cmpgt_ps(projected, _mm_set1_ps(1.0f));
    const __m128 below = _mm_cmplt_ps(projected, _mm_set1_ps(-1.0f));
    // x > 1, x < -1, y > 1, y < -1 in bits 0 to 3
    const uint32_t flags = uint32_t(_mm_movemask_ps(_mm_unpacklo_ps(above, below)));
    const bool inFront = (_mm_movemask_ps(_mm_cmpgt_ps(projected, _mm_setzero_ps())) & 0x8) != 0;
    g_vertexClipFlags[i] = inFront ? flags : 0;
}

// The lit colour of slot i, alpha from the vertex: in registers with `sse`.
uint32_t LitColor(uint32_t i, const N64Vertex& v, bool sse);

// Steps 6-8 for slot i, its projected depth `z` already stored.
[[gnu::always_inline]] inline void StoreColorAndTexCoords(uint32_t i, const N64Vertex& v,
                                                          const VertexLoadModes& modes, float z) {
    uint32_t color;
    if (modes.lighting) {
        color = LitColor(i, v, modes.sseLighting);
    } else if (modes.primitiveColor) {
        color = modes.primitiveColorValue;
    } else {
        color = VertexOwnColor(v);
    }
    if (modes.ownColor) color = VertexOwnColor(v);
    if (modes.fogAlpha) color = (color & 0x00FFFFFF) | (FogAlphaOfDepth(z) << 24);
    g_vertexColors[i] = color;
    if (modes.texGen) {
        ComputeTexGenCoords(g_vertexTexCoords[i].s, g_vertexTexCoords[i].t);
    } else {
        g_vertexTexCoords[i].s = float(v.s);
        g_vertexTexCoords[i].t = float(v.t);
    }
}

} // namespace vertex_steps
