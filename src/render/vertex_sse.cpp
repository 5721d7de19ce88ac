// SSE form of the 16-byte vertex loader.
#include <emmintrin.h>

#include "render/rsp_state.h"
#include "render/vertex_load_steps.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

namespace {

// The combined matrix as four row registers, read back from its transposed copy.
struct CombinedRows {
    __m128 r0, r1, r2, r3;
};

inline CombinedRows LoadCombinedRows() {
    const Matrix4& t = g_combinedTransposed;
    CombinedRows m{_mm_load_ps(t.m[0]), _mm_load_ps(t.m[1]), _mm_load_ps(t.m[2]),
                   _mm_load_ps(t.m[3])};
    _MM_TRANSPOSE4_PS(m.r0, m.r1, m.r2, m.r3);
    return m;
}

// Clip and projected position of slot i from the model position p = (x, y, z, w).
// Each lane is (x m0j + y m1j) + (z m2j + w m3j), the sums of the transposed
// matrix's row products taken in that order.
inline __m128 TransformPosition(uint32_t i, __m128 p, const CombinedRows& m) {
    const __m128 px = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 py = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 pz = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 pw = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 xy = _mm_add_ps(_mm_mul_ps(px, m.r0), _mm_mul_ps(py, m.r1));
    const __m128 zw = _mm_add_ps(_mm_mul_ps(pz, m.r2), _mm_mul_ps(pw, m.r3));
    const __m128 clip = _mm_add_ps(xy, zw);
    _mm_store_ps(&g_clipPositions[i].x, clip);
    const __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
    // w = 0 projects to the origin with rhw 0, like the plain form.
    const __m128 valid = _mm_cmpneq_ps(w, _mm_setzero_ps());
    const __m128 divided = _mm_and_ps(_mm_div_ps(clip, w), valid);
    const __m128 rhw = _mm_and_ps(_mm_rcp_ps(w), valid);
    // (x/w, y/w, z/w, approximate 1/w)
    const __m128 upper = _mm_shuffle_ps(divided, rhw, _MM_SHUFFLE(0, 0, 2, 2)); // z z r r
    const __m128 projected = _mm_shuffle_ps(divided, upper, _MM_SHUFFLE(2, 0, 1, 0));
    _mm_store_ps(&g_projectedPositions[i].x, projected);
    return projected;
}

} // namespace

void TransformVertexSse(uint32_t i) {
    TransformPosition(i, _mm_load_ps(&g_modelPositions[i].x), LoadCombinedRows());
}

void ProcessVertexDataSse(uint32_t address, uint32_t first, uint32_t count) {
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    const uint32_t loadable = LoadableVertexCount(address, count);
    if (loadable == 0) return;
    // One bounds check for the run; an unaligned run is read byte by byte.
    const uint32_t* words = RdramWordSpan(address, loadable * 4);
    const CombinedRows m = LoadCombinedRows();
    // Positions first: no vertex's steps read another's, and the divisions of a short
    // loop overlap.
    for (uint32_t n = 0; n < loadable; n++) {
        const uint32_t i = first + n;
        N64Vertex v;
        if (words != nullptr)
            DecodeVertexWords(words + 4 * n, v);
        else
            ReadN64Vertex(address + n * 16, v);
        // Built in a register: the model position is stored, not read back.
        const __m128 p = _mm_setr_ps(float(v.x), float(v.y), float(v.z), 1.0f);
        _mm_store_ps(&g_modelPositions[i].x, p);
        vertex_steps::StoreClipFlags(i, TransformPosition(i, p, m));
    }
    const VertexLoadModes modes = CurrentVertexLoadModes(true);
    for (uint32_t n = 0; n < loadable; n++) {
        const uint32_t i = first + n;
        N64Vertex v;
        if (words != nullptr)
            DecodeVertexWords(words + 4 * n, v);
        else
            ReadN64Vertex(address + n * 16, v);
        const Vector4& projected = g_projectedPositions[i];
        StoreFogDepth(i, modes, projected);
        vertex_steps::StoreColorAndTexCoords(i, v, modes, projected.z);
    }
    g_runtimeState.rspCycles += 40 * loadable;
}
