// SSE form of the 16-byte vertex loader.
#include <emmintrin.h>

#include "render/rsp_state.h"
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

// An N64 vertex from its four host-order words (each word is the big-endian N64 word).
inline void DecodeVertexWords(const uint32_t* w, N64Vertex& v) {
    v.x = int16_t(w[0] >> 16);
    v.y = int16_t(w[0] & 0xFFFF);
    v.z = int16_t(w[1] >> 16);
    v.flag = uint16_t(w[1] & 0xFFFF);
    v.s = int16_t(w[2] >> 16);
    v.t = int16_t(w[2] & 0xFFFF);
    v.r = uint8_t(w[3] >> 24);
    v.g = uint8_t(w[3] >> 16);
    v.b = uint8_t(w[3] >> 8);
    v.a = uint8_t(w[3]);
}

// How many of `count` vertices from `address` lie wholly inside RDRAM.
inline uint32_t LoadableVertexCount(uint32_t address, uint32_t count) {
    if (!RdramSpanInRange(address, 16)) return 0;
    const uint32_t fit = (g_rdramSize - address) / 16;
    return count < fit ? count : fit;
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
    for (uint32_t n = 0; n < loadable; n++) {
        const uint32_t i = first + n;
        N64Vertex v;
        if (words != nullptr)
            DecodeVertexWords(words + 4 * n, v);
        else
            ReadN64Vertex(address + n * 16, v);
        g_runtimeState.rspCycles += 40;
        // Built in a register: the model position is stored, not read back.
        const __m128 p = _mm_setr_ps(float(v.x), float(v.y), float(v.z), 1.0f);
        _mm_store_ps(&g_modelPositions[i].x, p);
        const __m128 projected = TransformPosition(i, p, m);
        StoreFogDepth(i);
        StoreClipFlags(i, projected);
        StoreVertexColorAndTexCoords(i, v, true);
    }
}
