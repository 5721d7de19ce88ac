/*
 * Holds the light table and turns vertex normals into colours or texture coordinates. The Store
 * functions fill the table; a transform then replaces g_currentNormal with its unit model-view
 * form, which LightVertexSse and ComputeTexGenCoords read, so it has to run before them. The
 * scalar and SSE forms do the same job but differ slightly in rounding and in point lights.
 */
#include "render/lighting.h"

#include <cmath>
#include <emmintrin.h>

#include "dlist/rdp_state.h"
#include "render/lighting_sse.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/options.h"

alignas(16) LightRecord g_lights[kLightCount];
uint32_t g_lightCount = 0;

namespace {

inline uint32_t VisitedLights() {
    // g_lightCount may exceed the table, so loops over the lights stop at its end.
    return g_lightCount < kLightCount ? g_lightCount : kLightCount;
}

} // namespace

// Red, green and blue come from the top three bytes; the low byte is dropped and alpha is 255. An
// index outside the table is ignored.
void StoreLightColor(uint32_t light, uint32_t w) {
    if (light >= kLightCount) return;
    LightRecord& l = g_lights[light];
    l.colorBytes[0] = uint8_t(w >> 24);
    l.colorBytes[1] = uint8_t(w >> 16);
    l.colorBytes[2] = uint8_t(w >> 8);
    l.colorBytes[3] = 255;
    for (int k = 0; k < 4; k++)
        l.color[k] = l.colorBytes[k];
}

void StoreLightDirection(uint32_t light, float x, float y, float z, float pointValue) {
    if (light >= kLightCount) return;
    LightRecord& l = g_lights[light];
    // With a point value the vector is a position, from which LightVertex subtracts the vertex, so
    // it must keep its length. Only plain directions are normalised.
    if (pointValue == 0.0f) {
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length > 0) {
            x /= length;
            y /= length;
            z /= length;
        } else {
            x = y = z = 0; // lights nothing
        }
    }
    l.direction[0] = x;
    l.direction[1] = y;
    l.direction[2] = z;
    l.pointValue = pointValue;
}

// Uses the upper 3 x 3 part, so translation has no effect. The result overwrites its input; a
// second call would transform the normal again.
void TransformNormal() {
    const Matrix4& m = g_modelViewMatrix;
    const float nx = g_currentNormal.x, ny = g_currentNormal.y, nz = g_currentNormal.z;
    float x = nx * m.m[0][0] + ny * m.m[1][0] + nz * m.m[2][0];
    float y = nx * m.m[0][1] + ny * m.m[1][1] + nz * m.m[2][1];
    float z = nx * m.m[0][2] + ny * m.m[1][2] + nz * m.m[2][2];
    const float squared = x * x + y * y + z * z;
    if (squared > 0) {
        const float length = std::sqrt(squared);
        x /= length;
        y /= length;
        z /= length;
    } else {
        x = y = z = 0;
    }
    g_currentNormal = {x, y, z, 0.0f};
}

void TransformNormalSse() {
    // The SSE form multiplies all four lanes, so a leftover w would add the matrix's fourth
    // elements to the result.
    g_currentNormal.w = 0.0f;
    lighting_sse::TransformNormal(_mm_load_ps(&g_currentNormal.x));
}

uint32_t LightVertex(const Vector4& n, uint32_t slot, bool pointLights) {
    float r = g_rsp.ambientColor[0], g = g_rsp.ambientColor[1], b = g_rsp.ambientColor[2];
    bool haveEye = false;
    Vector4 eye{};
    const uint32_t count = VisitedLights();
    for (uint32_t j = 0; j < count; j++) {
        const LightRecord& l = g_lights[j];
        float weight;
        if (pointLights && g_gameHackId == 34 && l.pointValue != 0.0f) {
            // The eye-space position is computed once, at the first point light, and reused for
            // the rest.
            if (!haveEye) {
                const Vector4& p = g_modelPositions[slot < kVertexSlotCount ? slot : 0];
                eye = TransformPoint(p.x, p.y, p.z, g_modelViewMatrix);
                haveEye = true;
            }
            const float dx = l.direction[0] - eye.x, dy = l.direction[1] - eye.y,
                        dz = l.direction[2] - eye.z;
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(dist > 0)) continue; // a light at the vertex has no direction
            const float dot = (dx * n.x + dy * n.y + dz * n.z) / dist;
            if (!(dot > 0)) continue;
            // The falloff reaches zero at distance 300: at 150, f is 0.5 and the weight is a
            // quarter of the cosine.
            float f = dist / 15000 * 50;
            if (f > 1) f = 1;
            weight = dot * (1 - f) * (1 - f);
        } else {
            const float dot = n.x * l.direction[0] + n.y * l.direction[1] + n.z * l.direction[2];
            // Lights behind the surface add nothing; the negated test also skips a NaN.
            if (!(dot > 0)) continue;
            weight = dot;
        }
        r += weight * l.color[0];
        g += weight * l.color[1];
        b += weight * l.color[2];
    }
    // Limited before the conversion, as an out-of-range float has no defined integer value.
    // Fractions are cut here, while the SSE form rounds to nearest.
    auto channel = [](float c) { return c > 255 ? 255u : (c > 0 ? uint32_t(c) : 0u); };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Treats every light as directional, including those with a point value.
uint32_t LightVertexSse() {
    return lighting_sse::LightVertex(_mm_load_ps(&g_currentNormal.x));
}

void ComputeTexGenCoords(float& s, float& t) {
    const float nx = g_currentNormal.x, ny = g_currentNormal.y;
    if (g_rdp.geometryMode & kGeometryTexGenLinear) {
        // The approximate normalisation may step just outside -1..1.
        const float cx = nx > 1 ? 1 : (nx < -1 ? -1 : nx);
        const float cy = ny > 1 ? 1 : (ny < -1 ? -1 : ny);
        // Without the limits above, acos would return NaN. The divisor is slightly below pi, so a
        // component of -1 gives just over 1.
        s = std::acos(cx) / 3.14f;
        t = std::acos(cy) / 3.14f;
    } else {
        // Maps -1..1 to 0..1, with t reversed: a normal of y = 1 gets t = 0.
        s = (nx + 1) * 0.5f;
        t = (1 - ny) * 0.5f;
    }
}
