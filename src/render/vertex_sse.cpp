// SSE form of the 16-byte vertex loader.
#include <xmmintrin.h>

#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"

namespace {

// Sum of the four lanes of v, in every lane.
inline __m128 HorizontalSum(__m128 v) {
    __m128 t = _mm_add_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
}

} // namespace

void TransformVertexSse(uint32_t i) {
    const __m128 p = _mm_load_ps(&g_modelPositions[i].x);
    const Matrix4& t = g_combinedTransposed;
    const __m128 x = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[0])));
    const __m128 y = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[1])));
    const __m128 z = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[2])));
    const __m128 w = HorizontalSum(_mm_mul_ps(p, _mm_load_ps(t.m[3])));
    const __m128 xy = _mm_unpacklo_ps(x, y);              // x y x y
    const __m128 zw = _mm_unpacklo_ps(z, w);              // z w z w
    const __m128 clip = _mm_movelh_ps(xy, zw);            // x y z w
    _mm_store_ps(&g_clipPositions[i].x, clip);
    // w = 0 projects to the origin with rhw 0, like the plain form.
    const __m128 valid = _mm_cmpneq_ps(w, _mm_setzero_ps());
    const __m128 divided = _mm_and_ps(_mm_div_ps(clip, w), valid);
    const __m128 rhw = _mm_and_ps(_mm_rcp_ps(w), valid);
    // (x/w, y/w, z/w, approximate 1/w)
    const __m128 upper = _mm_shuffle_ps(divided, rhw, _MM_SHUFFLE(0, 0, 2, 2)); // z z r r
    _mm_store_ps(&g_projectedPositions[i].x, _mm_shuffle_ps(divided, upper, _MM_SHUFFLE(2, 0, 1, 0)));
}

void ProcessVertexDataSse(uint32_t address, uint32_t first, uint32_t count) {
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t i = first + n;
        N64Vertex v;
        if (!ReadN64Vertex(address + n * 16, v)) return;
        g_runtimeState.rspCycles += 40;
        g_modelPositions[i] = {float(v.x), float(v.y), float(v.z), 1.0f};
        TransformVertexSse(i);
        StoreFogDepth(i);
        SetVertexClipFlags(i);
        StoreVertexColorAndTexCoords(i, v, true);
    }
}
