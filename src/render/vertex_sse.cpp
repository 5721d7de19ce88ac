// SSE form of the 16-byte vertex loader. A run is loaded four vertices at a time, lane k of
// every register holding vertex k of the group, each lane taking the operations of the
// one-vertex form in the same order; the last one to three vertices of a run take the
// one-vertex form itself. The results are those of TransformVertexSse and the SSE lighting
// vertex by vertex.
#include "render/vertex_buffer.h"

#include <emmintrin.h>

#include "render/lighting.h"
#include "render/lighting_sse.h"
#include "render/rsp_state.h"
#include "render/vertex_load_steps.h"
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

// The one-vertex transform for the run loops the loaders share.
struct OneVertexTransform {
    CombinedRows rows;

    [[gnu::always_inline]] __m128 operator()(uint32_t i, float x, float y, float z) const {
        return TransformPosition(i, _mm_setr_ps(x, y, z, 1.0f), rows);
    }
};

// The elements of the transposed combined matrix, each in every lane.
struct CombinedLanes {
    __m128 e[4][4];
};

void LoadCombinedLanes(CombinedLanes& m) {
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++)
            m.e[j][k] = _mm_set1_ps(g_combinedTransposed.m[j][k]);
}

// Word k of the group's four vertices in register k (words as DecodeVertexWords reads them).
struct GroupWords {
    __m128i xy, zFlag, st, rgba;
};

inline GroupWords TransposeWords(const uint32_t* w) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 12));
    const __m128i ab01 = _mm_unpacklo_epi32(a, b), cd01 = _mm_unpacklo_epi32(c, d);
    const __m128i ab23 = _mm_unpackhi_epi32(a, b), cd23 = _mm_unpackhi_epi32(c, d);
    return {_mm_unpacklo_epi64(ab01, cd01), _mm_unpackhi_epi64(ab01, cd01),
            _mm_unpacklo_epi64(ab23, cd23), _mm_unpackhi_epi64(ab23, cd23)};
}

// The words of vertices n .. n + 3 of an unaligned run, read byte by byte into `local`.
const uint32_t* ReadGroupWords(uint32_t address, uint32_t n, uint32_t* local) {
    for (uint32_t k = 0; k < 4; k++) {
        N64Vertex v{};
        ReadN64Vertex(address + 16 * (n + k), v);
        uint32_t* w = local + 4 * k;
        w[0] = uint32_t(uint16_t(v.x)) << 16 | uint16_t(v.y);
        w[1] = uint32_t(uint16_t(v.z)) << 16 | v.flag;
        w[2] = uint32_t(uint16_t(v.s)) << 16 | uint16_t(v.t);
        w[3] = uint32_t(v.r) << 24 | uint32_t(v.g) << 16 | uint32_t(v.b) << 8 | v.a;
    }
    return local;
}

// The signed high and low halves of every lane.
inline __m128i HighHalves(__m128i w) {
    return _mm_srai_epi32(w, 16);
}
inline __m128i LowHalves(__m128i w) {
    return _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
}

inline void StoreLanes(void* out, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(out), v);
}
inline void StoreLanes(void* out, __m128 v) {
    _mm_storeu_ps(static_cast<float*>(out), v);
}

// Lanes k of a, b, c, d as the vector out[k].
inline void StoreTransposed(Vector4* out, __m128 a, __m128 b, __m128 c, __m128 d) {
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_store_ps(&out[0].x, a);
    _mm_store_ps(&out[1].x, b);
    _mm_store_ps(&out[2].x, c);
    _mm_store_ps(&out[3].x, d);
}

struct GroupProjection {
    __m128 x, y, z, rhw;
};

// Model, clip and projected positions, clip flags and cull codes of slots i .. i + 3.
inline GroupProjection StoreGroupPositions(uint32_t i, const GroupWords& g,
                                           const CombinedLanes& m) {
    const __m128 x = _mm_cvtepi32_ps(HighHalves(g.xy)), y = _mm_cvtepi32_ps(LowHalves(g.xy)),
                 z = _mm_cvtepi32_ps(HighHalves(g.zFlag));
    const __m128 one = _mm_set1_ps(1.0f);
    StoreTransposed(&g_modelPositions[i], x, y, z, one);
    // Lane by lane (x t0 + y t1) + (z t2 + t3) for each row t of the transposed matrix.
    auto row = [&](const __m128* t) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, t[0]), _mm_mul_ps(y, t[1])),
                          _mm_add_ps(_mm_mul_ps(z, t[2]), t[3]));
    };
    const __m128 cx = row(m.e[0]), cy = row(m.e[1]), cz = row(m.e[2]), w = row(m.e[3]);
    StoreTransposed(&g_clipPositions[i], cx, cy, cz, w);
    const __m128 valid = _mm_cmpneq_ps(w, _mm_setzero_ps());
    const GroupProjection p{_mm_and_ps(_mm_div_ps(cx, w), valid),
                            _mm_and_ps(_mm_div_ps(cy, w), valid),
                            _mm_and_ps(_mm_div_ps(cz, w), valid), _mm_and_ps(_mm_rcp_ps(w), valid)};
    StoreTransposed(&g_projectedPositions[i], p.x, p.y, p.z, p.rhw);

    const __m128 minusOne = _mm_set1_ps(-1.0f);
    auto bit = [](__m128 test, int value) {
        return _mm_and_si128(_mm_castps_si128(test), _mm_set1_epi32(value));
    };
    const __m128i flags = _mm_or_si128(
        _mm_or_si128(bit(_mm_cmpgt_ps(p.x, one), 0x1), bit(_mm_cmplt_ps(p.x, minusOne), 0x2)),
        _mm_or_si128(bit(_mm_cmpgt_ps(p.y, one), 0x4), bit(_mm_cmplt_ps(p.y, minusOne), 0x8)));
    const __m128 inFront = _mm_cmpgt_ps(p.rhw, _mm_setzero_ps());
    StoreLanes(&g_vertexClipFlags[i], _mm_and_si128(flags, _mm_castps_si128(inFront)));
    StoreLanes(&g_vertexCullCodes[i], _mm_setzero_si128());
    return p;
}

// a where `mask` is clear, b where it is set.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b));
}

// StoreFogDepth of the group.
inline void StoreGroupFogDepths(uint32_t i, const GroupProjection& p, float fogMin) {
    const __m128 least = _mm_set1_ps(fogMin), zero = _mm_setzero_ps();
    const __m128 behind = _mm_or_ps(_mm_cmplt_ps(p.rhw, zero), _mm_cmplt_ps(p.z, zero));
    const __m128 depth = Select(behind, p.z, least);
    StoreLanes(&g_vertexFogDepths[i], Select(_mm_cmplt_ps(depth, least), depth, least));
}

// FogAlphaOfDepth of every lane.
inline __m128i FogAlphas(__m128 z) {
    const __m128i scaled = _mm_cvttps_epi32(_mm_mul_ps(z, _mm_set1_ps(255.0f)));
    const __m128i inRange = _mm_castps_si128(_mm_cmpge_ps(z, _mm_setzero_ps()));
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(z, _mm_set1_ps(1.0f)));
    const __m128i alpha = _mm_and_si128(scaled, inRange);
    return _mm_or_si128(_mm_andnot_si128(above, alpha), _mm_and_si128(above, _mm_set1_epi32(255)));
}

// The normal bytes of the group, lit: colours with the vertices' alphas, the normals left in
// nx, ny, nz and the last one in g_currentNormal.
inline __m128i LightGroup(const GroupWords& g, const lighting_sse::GroupLighting& lights,
                          __m128& nx, __m128& ny, __m128& nz) {
    nx = _mm_cvtepi32_ps(_mm_srai_epi32(g.rgba, 24));
    ny = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(g.rgba, 8), 24));
    nz = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(g.rgba, 16), 24));
    lighting_sse::TransformNormals(lights, nx, ny, nz);
    auto last = [](__m128 v) {
        return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
    };
    g_currentNormal = {last(nx), last(ny), last(nz), 0.0f};
    return _mm_or_si128(lighting_sse::LightNormals(lights, nx, ny, nz), _mm_slli_epi32(g.rgba, 24));
}

// ComputeTexGenCoords of the group's normals into slots i .. i + 3.
void StoreGeneratedCoords(uint32_t i, __m128 nx, __m128 ny, bool linear) {
    if (linear) {
        alignas(16) float x[4], y[4];
        _mm_store_ps(x, nx);
        _mm_store_ps(y, ny);
        const Vector4 last = g_currentNormal;
        for (uint32_t k = 0; k < 4; k++) {
            g_currentNormal = {x[k], y[k], 0.0f, 0.0f};
            ComputeTexGenCoords(g_vertexTexCoords[i + k].s, g_vertexTexCoords[i + k].t);
        }
        g_currentNormal = last;
        return;
    }
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_mul_ps(_mm_add_ps(nx, one), half);
    const __m128 t = _mm_mul_ps(_mm_sub_ps(one, ny), half);
    StoreLanes(&g_vertexTexCoords[i], _mm_unpacklo_ps(s, t));
    StoreLanes(&g_vertexTexCoords[i + 2], _mm_unpackhi_ps(s, t));
}

// Steps 6-8 of slots i .. i + 3 from the group's words.
inline void StoreGroupColors(uint32_t i, const GroupWords& g, const uint32_t* source, __m128 z,
                             const VertexLoadModes& modes,
                             const lighting_sse::GroupLighting& lights) {
    if (modes.lighting && !modes.sseLighting) {
        // Point lights: vertex by vertex through the plain lighting.
        for (uint32_t k = 0; k < 4; k++) {
            N64Vertex v;
            DecodeVertexWords(source + 4 * k, v);
            vertex_steps::StoreColorAndTexCoords(i + k, v, modes, g_projectedPositions[i + k].z);
        }
        return;
    }
    const __m128i own = _mm_or_si128(_mm_srli_epi32(g.rgba, 8), _mm_slli_epi32(g.rgba, 24));
    __m128 nx = _mm_setzero_ps(), ny = nx, nz = nx;
    __m128i color;
    if (modes.lighting)
        color = LightGroup(g, lights, nx, ny, nz);
    else if (modes.primitiveColor)
        color = _mm_set1_epi32(int(modes.primitiveColorValue));
    else
        color = own;
    if (modes.ownColor) color = own;
    if (modes.fogAlpha)
        color = _mm_or_si128(_mm_and_si128(color, _mm_set1_epi32(0x00FFFFFF)),
                             _mm_slli_epi32(FogAlphas(z), 24));
    StoreLanes(&g_vertexColors[i], color);
    if (modes.texGen) {
        StoreGeneratedCoords(i, nx, ny, modes.texGenLinear);
        return;
    }
    const __m128 s = _mm_cvtepi32_ps(HighHalves(g.st)), t = _mm_cvtepi32_ps(LowHalves(g.st));
    StoreLanes(&g_vertexTexCoords[i], _mm_unpacklo_ps(s, t));
    StoreLanes(&g_vertexTexCoords[i + 2], _mm_unpackhi_ps(s, t));
}

// What a load's groups share.
struct GroupConstants {
    CombinedLanes matrix;
    VertexLoadModes modes;
    lighting_sse::GroupLighting lights;
};

// Slots i .. i + 3 from the words of four vertices.
inline void LoadGroup(const uint32_t* source, uint32_t i, const GroupConstants& run) {
    const GroupWords g = TransposeWords(source);
    const GroupProjection p = StoreGroupPositions(i, g, run.matrix);
    if (run.modes.fogDepth) StoreGroupFogDepths(i, p, run.modes.fogMin);
    StoreGroupColors(i, g, source, p.z, run.modes, run.lights);
}

// The vertices of the run past its last group of four, one at a time. The rows are those
// LoadCombinedRows reads back: RefreshCombinedMatrix has just transposed them.
template <bool Words>
void LoadRunEnd(const uint32_t* words, uint32_t address, uint32_t first, uint32_t count,
                const VertexLoadModes& modes) {
    const Matrix4& m = g_combinedMatrix;
    const OneVertexTransform transform{
        {_mm_load_ps(m.m[0]), _mm_load_ps(m.m[1]), _mm_load_ps(m.m[2]), _mm_load_ps(m.m[3])}};
    vertex_steps::StoreRunPositions<Words>(words, address, first, count, transform);
    vertex_steps::StoreRunColors<Words>(words, address, first, count, modes);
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
    GroupConstants run;
    run.modes = CurrentVertexLoadModes(true);
    const uint32_t grouped = loadable & ~3u;
    if (grouped > 0) {
        LoadCombinedLanes(run.matrix);
        if (run.modes.lighting && run.modes.sseLighting)
            lighting_sse::PrepareGroupLighting(run.lights);
        for (uint32_t n = 0; n < grouped; n += 4) {
            uint32_t local[16];
            LoadGroup(words != nullptr ? words + 4 * n : ReadGroupWords(address, n, local),
                      first + n, run);
        }
    }
    if (grouped < loadable) {
        const uint32_t rest = loadable - grouped;
        if (words != nullptr)
            LoadRunEnd<true>(words + 4 * grouped, 0, first + grouped, rest, run.modes);
        else
            LoadRunEnd<false>(nullptr, address + 16 * grouped, first + grouped, rest, run.modes);
    }
    g_runtimeState.rspCycles += 40 * loadable;
}
