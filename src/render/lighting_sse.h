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

} // namespace lighting_sse
