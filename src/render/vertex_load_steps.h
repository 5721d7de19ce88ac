// The per-vertex steps and run loops the 16-byte loaders share, inline so that a load's loop
// keeps its modes and positions in registers.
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

// Vertex n of a run: from the run's words, or byte by byte from `address` without them.
template <bool Words>
[[gnu::always_inline]] inline void ReadRunVertex(const uint32_t* words, uint32_t address,
                                                 uint32_t n, N64Vertex& v) {
    if constexpr (Words)
        DecodeVertexWords(words + 4 * n, v);
    else
        ReadN64Vertex(address + n * 16, v);
}

// Model positions and clip flags of slots first .. first + loadable - 1 from a run;
// `transform`(i, x, y, z) stores the clip and projected positions of slot i and returns the
// projected one.
template <bool Words, typename Transform>
inline void StoreRunPositions(const uint32_t* words, uint32_t address, uint32_t first,
                              uint32_t loadable, const Transform& transform) {
    for (uint32_t n = 0; n < loadable; n++) {
        const uint32_t i = first + n;
        N64Vertex v{};
        ReadRunVertex<Words>(words, address, n, v);
        const float x = float(v.x), y = float(v.y), z = float(v.z);
        g_modelPositions[i] = {x, y, z, 1.0f};
        StoreClipFlags(i, transform(i, x, y, z));
    }
}

// Fog depth, colour and coordinates of a run whose positions are stored; `Plain` for modes
// without fog, lighting, the wire-frame colour or generated coordinates.
template <bool Words, bool Plain>
void StoreRunColors(const uint32_t* words, uint32_t address, uint32_t first, uint32_t loadable,
                    const VertexLoadModes& modes) {
    for (uint32_t n = 0; n < loadable; n++) {
        const uint32_t i = first + n;
        N64Vertex v{};
        ReadRunVertex<Words>(words, address, n, v);
        if constexpr (Plain) {
            g_vertexColors[i] =
                modes.primitiveColor ? modes.primitiveColorValue : VertexOwnColor(v);
            g_vertexTexCoords[i].s = float(v.s);
            g_vertexTexCoords[i].t = float(v.t);
        } else {
            const Vector4& p = g_projectedPositions[i];
            StoreFogDepth(i, modes, p);
            StoreColorAndTexCoords(i, v, modes, p.z);
        }
    }
}

template <bool Words>
void StoreRunColors(const uint32_t* words, uint32_t address, uint32_t first, uint32_t loadable,
                    const VertexLoadModes& modes) {
    if (!modes.fogDepth && !modes.fogAlpha && !modes.lighting && !modes.ownColor && !modes.texGen)
        StoreRunColors<Words, true>(words, address, first, loadable, modes);
    else
        StoreRunColors<Words, false>(words, address, first, loadable, modes);
}

} // namespace vertex_steps
