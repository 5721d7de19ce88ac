/*
 * Loads runs of N64 vertices from RDRAM into a fixed set of slots that triangles later refer to by
 * number. A load refreshes the combined matrix, stores clip and projected positions for the whole
 * run, and only then works out colours and texture coordinates, because fog reads the projected
 * depth. The load modes are captured once per run. Later commands may patch single slots, which
 * are then marked as modified so that triangle assembly can treat them differently.
 */
#include "render/vertex_buffer.h"

#include <cmath>
#include <emmintrin.h>

#include "dlist/rdp_state.h"
#include "render/lighting.h"
#include "render/lighting_sse.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "render/vertex_load_steps.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

Vector4 g_modelPositions[kVertexSlotCount];
Vector4 g_clipPositions[kVertexSlotCount];
// The w member holds 1/w, not w; it is 0 where the clip w was 0.
Vector4 g_projectedPositions[kVertexSlotCount];
uint32_t g_vertexColors[kVertexSlotCount];
float g_vertexFogDepths[kVertexSlotCount];
TexCoord g_vertexTexCoords[kVertexSlotCount];
uint32_t g_vertexClipFlags[kVertexSlotCount];
int32_t g_vertexCullCodes[kVertexSlotCount];
uint8_t g_vertexModified[kVertexSlotCount];

Vector4 g_currentNormal;
float g_fogMin = 0, g_fogMax = 0, g_fogFactor = 0;

VertexTransformRoutine g_vertexTransformRoutine = &ProcessVertexDataGeneric;

bool UsesPrimitiveDepth() {
    return (g_currentGameOptions.PrimaryDepthHack || g_gameHackId == 12) &&
           (g_rdp.otherModeLow & 0x4) != 0;
}

// For w = 0 the whole projection becomes 0, including rhw, and SetVertexClipFlags then sets no
// flags for the slot. The clip position is stored as it came.
void StoreExactProjection(uint32_t i, const Vector4& clip) {
    Vector4& p = g_projectedPositions[i];
    if (clip.w != 0.0f) {
        const float rhw = 1.0f / clip.w;
        p = {clip.x * rhw, clip.y * rhw, clip.z * rhw, rhw};
    } else {
        p = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    g_clipPositions[i] = clip;
}

void ProjectVertexExactly(uint32_t i, bool primitiveDepth) {
    const Vector4& m = g_modelPositions[i];
    // Works from the stored model position and does not refresh the combined matrix, which must
    // already be current.
    StoreExactProjection(i, TransformPoint(m.x, m.y, m.z, g_combinedMatrix));
    if (primitiveDepth) {
        g_projectedPositions[i].z = g_rdp.primitiveDepthFloat;
        // Clip z has to follow the replaced depth, so that dividing it by w gives the primitive
        // depth again.
        g_clipPositions[i].z = g_projectedPositions[i].z * g_clipPositions[i].w;
    }
}

void StoreFogDepth(uint32_t i) {
    StoreFogDepth(i, CurrentVertexLoadModes(false), g_projectedPositions[i]);
}

// Snapshot of the global state for one run; a state change after this call does not affect
// vertices stored with the result.
VertexLoadModes CurrentVertexLoadModes(bool sse) {
    VertexLoadModes m;
    m.fogDepth = g_rsp.fogOn;
    m.fogAlpha = (g_rdp.geometryMode & kGeometryFog) != 0;
    m.lighting = g_rsp.lightingOn;
    // Game hack 34 gets the scalar lighting even if the caller asks for SSE.
    m.sseLighting = sse && g_gameHackId != 34;
    m.primitiveColor = (g_rdp.geometryMode & kGeometryShade) == 0 && g_rsp.microcodeType < 5;
    m.ownColor = g_pluginOptions.WinFrameMode != 0;
    m.texGen = g_rsp.texGenOn && g_rsp.lightingOn;
    m.texGenLinear = (g_rdp.geometryMode & kGeometryTexGenLinear) != 0;
    m.fogMin = g_fogMin;
    m.primitiveColorValue = g_rdp.primitiveColor;
    return m;
}

uint32_t vertex_steps::LitColor(uint32_t i, const N64Vertex& v, bool sse) {
    uint32_t lit;
    // With lighting on, the colour bytes carry a signed normal: 0x7F is 127 and 0xFF is -1. Only
    // the scalar branch passes it through g_currentNormal.
    if (sse) {
        // The normal stays in a register from the transform to the lighting.
        const __m128 n =
            _mm_setr_ps(float(int8_t(v.r)), float(int8_t(v.g)), float(int8_t(v.b)), 0.0f);
        lit = lighting_sse::LightVertex(lighting_sse::TransformNormal(n));
    } else {
        g_currentNormal = {float(int8_t(v.r)), float(int8_t(v.g)), float(int8_t(v.b)), 0.0f};
        TransformNormal();
        lit = LightVertex(g_currentNormal, i);
    }
    // Lighting supplies the RGB part only; alpha is still the vertex's own.
    return (lit & 0x00FFFFFF) | (uint32_t(v.a) << 24);
}

void StoreVertexColorAndTexCoords(uint32_t i, const N64Vertex& v, bool sse) {
    StoreVertexColorAndTexCoords(i, v, CurrentVertexLoadModes(sse));
}

void StoreVertexColorAndTexCoords(uint32_t i, const N64Vertex& v, const VertexLoadModes& modes) {
    // The slot's projected position must already be stored, since its depth is handed on here.
    vertex_steps::StoreColorAndTexCoords(i, v, modes, g_projectedPositions[i].z);
}

namespace {

// The exact transform of the plain form. With the rows of the matrix, each lane of
// ((x r0 + y r1) + z r2) + r3 is TransformPoint's sum in its order, and the division and
// products below are its exact projection, lane by lane.
struct ExactTransform {
    __m128 r0, r1, r2, r3;

    // _mm_load_ps needs the matrix rows on 16-byte boundaries. The stores below ask the same of
    // the position arrays.
    explicit ExactTransform(const Matrix4& m)
        : r0(_mm_load_ps(m.m[0])), r1(_mm_load_ps(m.m[1])), r2(_mm_load_ps(m.m[2])),
          r3(_mm_load_ps(m.m[3])) {}

    [[gnu::always_inline]] __m128 operator()(uint32_t i, float x, float y, float z) const {
        const __m128 xy =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), r0), _mm_mul_ps(_mm_set1_ps(y), r1));
        const __m128 clip = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(_mm_set1_ps(z), r2)), r3);
        const __m128 w = _mm_shuffle_ps(clip, clip, _MM_SHUFFLE(3, 3, 3, 3));
        // w = 0 projects to the origin with rhw 0.
        const __m128 valid = _mm_cmpneq_ps(w, _mm_setzero_ps());
        // Division by zero is let through here; the mask clears all four lanes afterwards, which
        // avoids a branch per vertex.
        const __m128 rhw = _mm_div_ps(_mm_set1_ps(1.0f), w);
        const __m128 scaled = _mm_mul_ps(clip, rhw);
        const __m128 upper = _mm_shuffle_ps(scaled, rhw, _MM_SHUFFLE(3, 3, 2, 2)); // z z r r
        // Takes x and y from `scaled` and z and rhw from `upper`, giving x, y, z, rhw.
        const __m128 projected =
            _mm_and_ps(_mm_shuffle_ps(scaled, upper, _MM_SHUFFLE(2, 0, 1, 0)), valid);
        _mm_store_ps(&g_clipPositions[i].x, clip);
        _mm_store_ps(&g_projectedPositions[i].x, projected);
        return projected;
    }
};

} // namespace

void ProcessVertexDataGeneric(uint32_t address, uint32_t first, uint32_t count) {
    // The matrix is refreshed even if the run then turns out to be empty.
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    const uint32_t loadable = LoadableVertexCount(address, count);
    if (loadable == 0) return;
    const bool primDepth = UsesPrimitiveDepth();
    const float primitiveDepth = g_rdp.primitiveDepthFloat;
    // One bounds check for the run; an unaligned run is read byte by byte.
    const uint32_t* words = RdramWordSpan(address, loadable * 4);
    // Positions first: no vertex's steps read another's, and the divisions of a short
    // loop overlap.
    const ExactTransform exact(g_combinedMatrix);
    if (words != nullptr)
        vertex_steps::StoreRunPositions<true>(words, address, first, loadable, exact);
    else
        vertex_steps::StoreRunPositions<false>(words, address, first, loadable, exact);
    // Must come between the two passes: the colour pass reads the projected depth for fog and has
    // to see the primitive depth.
    if (primDepth) {
        for (uint32_t i = first; i < first + loadable; i++) {
            g_projectedPositions[i].z = primitiveDepth;
            g_clipPositions[i].z = primitiveDepth * g_clipPositions[i].w;
        }
    }
    const VertexLoadModes modes = CurrentVertexLoadModes(false);
    if (words != nullptr)
        vertex_steps::StoreRunColors<true>(words, address, first, loadable, modes);
    else
        vertex_steps::StoreRunColors<false>(words, address, first, loadable, modes);
    g_runtimeState.rspCycles += 40 * loadable;
}

// Marks the screen edges a vertex lies beyond: x = 1.5, y = -2 gives 0x1 | 0x8 = 9. A triangle is
// rejected only if its three corners share a flag, so a corner with rhw of 0 or less, which gets
// no flags, keeps it alive.
void SetVertexClipFlags(uint32_t i) {
    g_vertexCullCodes[i] = 0;
    uint32_t flags = 0;
    const Vector4& p = g_projectedPositions[i];
    if (p.w > 0) {
        if (p.x > 1) flags |= 0x1;
        if (p.x < -1) flags |= 0x2;
        if (p.y > 1) flags |= 0x4;
        if (p.y < -1) flags |= 0x8;
    }
    g_vertexClipFlags[i] = flags;
}

void SetVertexFogAlpha(uint32_t i) {
    if ((g_rdp.geometryMode & kGeometryFog) == 0) return;
    const float z = g_projectedPositions[i].z;
    uint32_t alpha;
    // Alpha rises with depth here, 0.5 giving 127, the opposite sense to FogAlpha in triangle
    // assembly.
    if (z > 1)
        alpha = 255;
    else if (z >= 0)
        alpha = uint32_t(z * 255);
    else
        alpha = 0; // below 0, or not a number
    g_vertexColors[i] = (g_vertexColors[i] & 0x00FFFFFF) | (alpha << 24);
}

void ComputeFogRange(float min, float max) {
    if (min > max) {
        const float t = min;
        min = max;
        max = t;
    }
    // Brings the range to projected depth: 900 and 1000 become 0.8 and 1, with a factor of about
    // 1275. The lower end is held at 0 or above.
    g_fogMin = std::fmax(min / 500 - 1, 0.0f);
    g_fogMax = max / 500 - 1;
    // A range of no width fogs nothing.
    g_fogFactor = g_fogMax > g_fogMin ? 255 / (g_fogMax - g_fogMin) : 0.0f;
    // The renderer gets the ordered range in its original units, not the converted one.
    if (HasRender()) g_pRender->SetFogRange(min, max);
}

// Sets the projected position and rebuilds the clip position from it with the slot's existing w,
// so both stay in step.
void SetProjectedVertexPosition(uint32_t i, float x, float y, float z) {
    if (i >= kVertexSlotCount) return;
    Vector4& p = g_projectedPositions[i];
    Vector4& c = g_clipPositions[i];
    p.x = x;
    p.y = y;
    p.z = z;
    c.x = x * c.w;
    c.y = y * c.w;
    c.z = z * c.w;
}

void ModifyVertex(uint32_t where, uint32_t i, uint32_t value) {
    if (i >= kVertexSlotCount) return;
    switch (where) {
    case 16:
        // Rotates RGBA into ARGB: 0x11223344 becomes 0x44112233.
        g_vertexColors[i] = (value >> 8) | (value << 24);
        g_vertexModified[i] = 1;
        break;
    case 20: {
        // The value has five fraction bits, so 64 means 2. The texture scale is divided out
        // because corner building multiplies it in again.
        const float s = int16_t(value >> 16) / 32.0f / g_rsp.textureScaleS;
        const float t = int16_t(value & 0xFFFF) / 32.0f / g_rsp.textureScaleT;
        Render::StoreVertexTexCoords(i, s, t);
        g_vertexModified[i] = 1;
        break;
    }
    case 24: {
        const int widthPixels = g_displayState.n64WidthPixels;
        const int heightPixels = g_displayState.n64HeightPixels;
        // Quarter pixels become an offset from the screen centre, with y turned upwards. At width
        // 320 an x of 1280 is pixel 320, offset 160; doubled and divided by 320 it gives 1, the
        // right edge.
        int16_t x = int16_t(int16_t(value >> 16) / 4 - widthPixels / 2);
        int16_t y = int16_t(heightPixels / 2 - int16_t(value & 0xFFFF) / 4);
        const bool asIs = g_pluginOptions.EnableHacks && g_hostInfo.viXScale != nullptr &&
                          (*g_hostInfo.viXScale & 0xF) != 0;
        float fx = x, fy = y;
        if (!asIs) {
            fx *= 2;
            fy *= 2;
        }
        const float w = g_displayState.n64Width, h = g_displayState.n64Height;
        // Without a screen size the slot keeps its position and is not marked as modified.
        if (w == 0 || h == 0) return;
        SetProjectedVertexPosition(i, fx / w, fy / h, g_projectedPositions[i].z);
        g_vertexModified[i] = 1;
        break;
    }
    case 28:
        // Passes x and y back unchanged so that only depth moves: 0 in the upper half gives 0.25
        // and 1023 gives 0.75.
        SetProjectedVertexPosition(i, g_projectedPositions[i].x, g_projectedPositions[i].y,
                                   (uint16_t(value >> 16) / 1023.0f + 0.5f) / 2);
        g_vertexModified[i] = 1;
        break;
    default:
        break;
    }
}
