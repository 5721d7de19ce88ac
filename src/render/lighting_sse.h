// SSE forms of the normal transform and the directional lighting, working on a
// normal held in a register. Inline so the loaders keep the normal out of memory
// between the transform and the lighting.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "render/lighting.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"

namespace lighting_sse {

// Sum of the four lanes of v, in every lane.
inline __m128 HorizontalSum(__m128 v) {
    const __m128 t = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
}

// n (w 0) times the model-view, normalised with the approximate reciprocal square
// root; a normal of no length becomes (0, 0, 0, 0). Also stored in g_currentNormal.
inline __m128 TransformNormal(__m128 n) {
    const Matrix4& t = g_modelViewTransposed;
    const __m128 x = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[0])));
    const __m128 y = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[1])));
    const __m128 z = HorizontalSum(_mm_mul_ps(n, _mm_load_ps(t.m[2])));
    __m128 v = _mm_movelh_ps(_mm_unpacklo_ps(x, y), _mm_unpacklo_ps(z, _mm_setzero_ps()));
    const __m128 squared = HorizontalSum(_mm_mul_ps(v, v));
    const __m128 valid = _mm_cmpgt_ps(squared, _mm_setzero_ps());
    v = _mm_and_ps(_mm_mul_ps(v, _mm_rsqrt_ps(squared)), valid);
    _mm_store_ps(&g_currentNormal.x, v);
    return v;
}

// Ambient plus every directional light facing n, channels limited to 0..255 and
// rounded to the nearest integer: 0xFFRRGGBB.
inline uint32_t LightVertex(__m128 n) {
    __m128 c =
        _mm_setr_ps(g_rsp.ambientColor[0], g_rsp.ambientColor[1], g_rsp.ambientColor[2], 0.0f);
    const uint32_t count = g_lightCount < kLightCount ? g_lightCount : kLightCount;
    for (uint32_t j = 0; j < count; j++) {
        const LightRecord& l = g_lights[j];
        const __m128 dot = HorizontalSum(_mm_mul_ps(_mm_loadu_ps(l.direction), n));
        const __m128 use = _mm_cmpge_ps(dot, _mm_setzero_ps());
        c = _mm_add_ps(c, _mm_and_ps(_mm_mul_ps(dot, _mm_loadu_ps(l.color)), use));
    }
    c = _mm_min_ps(c, _mm_set1_ps(255.0f));
    c = _mm_max_ps(c, _mm_setzero_ps());
    const __m128i v = _mm_cvtps_epi32(c); // r, g, b, 0 in 0..255
    const uint32_t r = uint32_t(_mm_cvtsi128_si32(v));
    const uint32_t g = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    const uint32_t b = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The model-view and the lights of a load as constants in every lane, for four vertices
// at a time (lane k holding vertex k of the group).
struct GroupLighting {
    // Rows of the transposed model-view: elements 0 to 2, then element 3 times a w of 0.
    __m128 normalRows[3][4];
    __m128 ambient[3];
    uint32_t count;
    struct Light {
        __m128 direction[3], pointTerm, color[3]; // pointTerm: pointValue times a w of 0
    } lights[kLightCount];
};

inline void PrepareGroupLighting(GroupLighting& g) {
    const Matrix4& t = g_modelViewTransposed;
    for (int j = 0; j < 3; j++) {
        for (int k = 0; k < 3; k++)
            g.normalRows[j][k] = _mm_set1_ps(t.m[j][k]);
        g.normalRows[j][3] = _mm_mul_ps(_mm_setzero_ps(), _mm_set1_ps(t.m[j][3]));
    }
    for (int k = 0; k < 3; k++)
        g.ambient[k] = _mm_set1_ps(g_rsp.ambientColor[k]);
    g.count = g_lightCount < kLightCount ? g_lightCount : kLightCount;
    for (uint32_t j = 0; j < g.count; j++) {
        const LightRecord& l = g_lights[j];
        GroupLighting::Light& out = g.lights[j];
        for (int k = 0; k < 3; k++) {
            out.direction[k] = _mm_set1_ps(l.direction[k]);
            out.color[k] = _mm_set1_ps(l.color[k]);
        }
        out.pointTerm = _mm_mul_ps(_mm_set1_ps(l.pointValue), _mm_setzero_ps());
    }
}

// One row of TransformNormals: (nx r0 + ny r1) + (nz r2 + r3).
inline __m128 NormalRow(const __m128* r, __m128 nx, __m128 ny, __m128 nz) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, r[0]), _mm_mul_ps(ny, r[1])),
                      _mm_add_ps(_mm_mul_ps(nz, r[2]), r[3]));
}

// TransformNormal of four normals, lane by lane the same operations in the same order.
inline void TransformNormals(const GroupLighting& g, __m128& nx, __m128& ny, __m128& nz) {
    const __m128 x = NormalRow(g.normalRows[0], nx, ny, nz);
    const __m128 y = NormalRow(g.normalRows[1], nx, ny, nz);
    const __m128 z = NormalRow(g.normalRows[2], nx, ny, nz);
    const __m128 squared =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 valid = _mm_cmpgt_ps(squared, _mm_setzero_ps());
    const __m128 scale = _mm_rsqrt_ps(squared);
    nx = _mm_and_ps(_mm_mul_ps(x, scale), valid);
    ny = _mm_and_ps(_mm_mul_ps(y, scale), valid);
    nz = _mm_and_ps(_mm_mul_ps(z, scale), valid);
}

// A lit channel limited to 0..255 and rounded to the nearest integer.
inline __m128i LitChannel(__m128 c) {
    return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(c, _mm_set1_ps(255.0f)), _mm_setzero_ps()));
}

// LightVertex of four transformed normals: r << 16 | g << 8 | b in each lane.
inline __m128i LightNormals(const GroupLighting& g, __m128 nx, __m128 ny, __m128 nz) {
    __m128 r = g.ambient[0], gr = g.ambient[1], b = g.ambient[2];
    for (uint32_t j = 0; j < g.count; j++) {
        const GroupLighting::Light& l = g.lights[j];
        const __m128 dot =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(l.direction[0], nx), _mm_mul_ps(l.direction[1], ny)),
                       _mm_add_ps(_mm_mul_ps(l.direction[2], nz), l.pointTerm));
        const __m128 use = _mm_cmpge_ps(dot, _mm_setzero_ps());
        r = _mm_add_ps(r, _mm_and_ps(_mm_mul_ps(dot, l.color[0]), use));
        gr = _mm_add_ps(gr, _mm_and_ps(_mm_mul_ps(dot, l.color[1]), use));
        b = _mm_add_ps(b, _mm_and_ps(_mm_mul_ps(dot, l.color[2]), use));
    }
    return _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(LitChannel(r), 16), _mm_slli_epi32(LitChannel(gr), 8)),
        LitChannel(b));
}

} // namespace lighting_sse
