/*
 * Loads vertices stored in special layouts from N64 memory into the per-slot arrays that triangles
 * are later built from. Each loader first brings the combined matrix up to date and limits the
 * slot range. Each vertex then passes through position, projection, fog depth, clip flags, colour
 * and fog alpha, in that order. Lighting and texture coordinate generation share g_currentNormal,
 * so the normal must be set and transformed before either uses it.
 */
#include "render/special_vertex_loaders.h"

#include <cmath>

#include "dlist/rdp_state.h"
#include "render/lighting.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

// ProcessVertexData12Byte adds a vertex's index byte to this address to find its colour word, so
// it must be set before that load.
uint32_t g_vertexColorBase = 0;
// Start of the normals for ProcessVertexDataPackedLights, found by slot number at two bytes per
// slot rather than by place in the load.
uint32_t g_vertexNormalBase = 0;

namespace {

int16_t ReadS16(uint32_t address) {
    return int16_t(ReadRdramHalf(address));
}

// Normal components are signed: 0xFF reads as -1 and 0x80 as -128. They are not scaled here.
float SignedByte(uint8_t b) {
    return float(int8_t(b));
}

// Lighting off: the vertex's own colour when shading is on or the microcode is of the
// later families, else the primitive colour.
uint32_t UnlitColor(uint32_t own) {
    if ((g_rdp.geometryMode & kGeometryShade) == 0 && g_rsp.microcodeType < 5)
        return g_rdp.primitiveColor;
    return own;
}

// Transforms g_currentNormal by the modelview and lights it, by the loader form in use.
uint32_t LightCurrentNormal(uint32_t slot) {
    if (g_runtimeState.sseUsed) {
        TransformNormalSse();
        return LightVertexSse();
    }
    TransformNormal();
    return LightVertex(g_currentNormal, slot);
}

// A colour record word (red or normal x, green or normal y, blue or normal z, alpha, in
// N64 byte order): lit as a normal while lighting is on, else the unlit rule; the
// record's own colour in wire-frame mode.
uint32_t ColorFromRecord(uint32_t slot, uint32_t word) {
    // Example: 0xFF804020 splits into red 255, green 128, blue 64 and alpha 32. PackColor takes
    // alpha first.
    const uint32_t red = word >> 24, green = (word >> 16) & 0xFF, blue = (word >> 8) & 0xFF,
                   alpha = word & 0xFF;
    const uint32_t own = PackColor(alpha, red, green, blue);
    if (g_pluginOptions.WinFrameMode) return own;
    if (!g_rsp.lightingOn) return UnlitColor(own);
    g_currentNormal = {SignedByte(uint8_t(red)), SignedByte(uint8_t(green)),
                       SignedByte(uint8_t(blue)), 0.0f};
    // Lighting replaces only the colour; the alpha stays the record's own.
    return (LightCurrentNormal(slot) & 0x00FFFFFF) | (alpha << 24);
}

// (x, y, z) by the upper 3x3 of m, normalised; zero stays zero.
Vector4 TransformNormalBy(float x, float y, float z, const Matrix4& m) {
    // The translation row is left out because a normal is a direction, not a point.
    float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0];
    float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1];
    float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2];
    const float squared = nx * nx + ny * ny + nz * nz;
    // Written as a negated test so that a NaN length also gives the zero vector instead of
    // spreading through the division.
    if (!(squared > 0)) return {0, 0, 0, 0};
    const float length = std::sqrt(squared);
    return {nx / length, ny / length, nz / length, 0};
}

void StoreModelPosition(uint32_t i, int16_t x, int16_t y, int16_t z) {
    g_modelPositions[i] = {float(x), float(y), float(z), 1.0f};
}

} // namespace

// Each record holds x, y and z as signed halves, then four bytes read as a normal or as a colour
// with alpha last. Vertices are placed by the selected variant matrix, not by the combined one.
void ProcessVertexData10Byte(uint32_t address, uint32_t first, uint32_t count) {
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    // The whole span is checked before the loop, so a bad address leaves every slot as it was.
    if (!RdramSpanInRange(address, 10 * count)) return;
    RspState& r = g_rsp;
    const Matrix4& m = r.variantMatrices[r.variantMatrixSlot & 3];
    const bool billboard = r.variantBillboard && r.variantMatrixSlot == 2;
    // A load of several vertices at offset 0 starts counting at 1, as though the origin vertex had
    // already been loaded, and uses the origin stored earlier.
    if (billboard && r.variantVertexOffset == 0 && count > 1) r.variantVertexOffset = 1;
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t i = first + k, at = address + 10 * k;
        const int16_t x = ReadS16(at), y = ReadS16(at + 2), z = ReadS16(at + 4);
        StoreModelPosition(i, x, y, z);
        Vector4 clip = TransformPoint(x, y, z, m);
        // A vertex loaded alone at offset 0 becomes the billboard origin. Later billboard vertices
        // are added to it in clip space and take over its w: origin (100, 50, 10, 200) and corner
        // (5, -5, 0, 1) give (105, 45, 10, 200). Sharing one w keeps the corners at a single
        // perspective scale.
        if (r.variantVertexOffset == 0 && count == 1) {
            r.billboardOrigin[0] = clip.x;
            r.billboardOrigin[1] = clip.y;
            r.billboardOrigin[2] = clip.z;
            r.billboardOrigin[3] = clip.w;
        } else if (billboard) {
            clip.x += r.billboardOrigin[0];
            clip.y += r.billboardOrigin[1];
            clip.z += r.billboardOrigin[2];
            clip.w = r.billboardOrigin[3];
        }
        StoreExactProjection(i, clip);
        // Counts across loads, which is how a later load knows that the origin has been passed.
        r.variantVertexOffset++;
        StoreFogDepth(i);
        SetVertexClipFlags(i);

        const uint8_t b6 = ReadRdramByte(at + 6), b7 = ReadRdramByte(at + 7),
                      b8 = ReadRdramByte(at + 8), b9 = ReadRdramByte(at + 9);
        if (r.lightingOn) {
            // The normal turns with the matrix that places the vertex.
            g_currentNormal = TransformNormalBy(SignedByte(b6), SignedByte(b7), SignedByte(b8), m);
            // Lights directly instead of through LightCurrentNormal, which would turn the normal a
            // second time by the modelview.
            const uint32_t lit =
                g_runtimeState.sseUsed ? LightVertexSse() : LightVertex(g_currentNormal, i, false);
            g_vertexColors[i] = lit | 0xFF000000u;
        } else {
            g_vertexColors[i] = PackColor(b9, b6, b7, b8);
        }
        SetVertexFogAlpha(i);
        // The record has no texture coordinates, so each vertex gets the same fixed pair.
        g_vertexTexCoords[i] = {1.0f, 1.0f};
    }
}

// Each record holds x, y and z, a colour index in byte 7, and s and t at bytes 8 and 10. The index
// is a plain byte offset, so it reaches at most 255 bytes past g_vertexColorBase.
void ProcessVertexData12Byte(uint32_t address, uint32_t first, uint32_t count) {
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    if (!RdramSpanInRange(address, 12 * count)) return;
    const bool primitiveDepth = UsesPrimitiveDepth();
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t i = first + k, at = address + 12 * k;
        StoreModelPosition(i, ReadS16(at), ReadS16(at + 2), ReadS16(at + 4));
        ProjectVertexExactly(i, primitiveDepth);
        StoreFogDepth(i);
        SetVertexClipFlags(i);

        g_vertexColors[i] =
            ColorFromRecord(i, ReadRdramWord(g_vertexColorBase + ReadRdramByte(at + 7)));
        // Runs after the colour store, which writes the whole word and would wipe out any fog
        // value placed in its alpha.
        SetVertexFogAlpha(i);
        if (g_rsp.texGenOn && g_rsp.lightingOn) {
            // ComputeTexGenCoords is given no normal and depends on the one left by the lighting
            // step, so the colour has to be worked out first.
            ComputeTexGenCoords(g_vertexTexCoords[i].s, g_vertexTexCoords[i].t);
        } else {
            g_vertexTexCoords[i] = {float(ReadS16(at + 8)), float(ReadS16(at + 10))};
        }
    }
}

// Reads standard 16-byte vertices but lights them without direction: the light colours are summed
// and tint the vertex colour.
void ProcessVertexDataPackedLights(uint32_t address, uint32_t first, uint32_t count) {
    RefreshCombinedMatrix();
    if (!ClampVertexRange(first, count)) return;
    const bool primitiveDepth = UsesPrimitiveDepth();
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t i = first + k;
        N64Vertex v;
        // Checked per vertex, so a bad address ends the load midway and the vertices before it
        // stay loaded.
        if (!ReadN64Vertex(address + 16 * k, v)) return;
        g_runtimeState.rspCycles += 40;
        StoreModelPosition(i, v.x, v.y, v.z);
        ProjectVertexExactly(i, primitiveDepth);
        StoreFogDepth(i);
        SetVertexClipFlags(i);

        uint32_t color;
        if (g_rsp.lightingOn) {
            const uint32_t ambient = g_rsp.ambientColorWord;
            uint32_t r = (ambient >> 16) & 0xFF, g = (ambient >> 8) & 0xFF, b = ambient & 0xFF;
            // Lights 1 .. g_lightCount; never past the last record.
            const uint32_t last = g_lightCount < kLightCount ? g_lightCount : kLightCount - 1;
            for (uint32_t j = 1; j <= last; j++) {
                r += g_lights[j].colorBytes[0];
                g += g_lights[j].colorBytes[1];
                b += g_lights[j].colorBytes[2];
            }
            // The sum is capped before the product so that each channel still fits a byte. Ambient
            // 60 with lights 100 and 120 makes 280, capped to 255; with a vertex value of 128 the
            // result is 255 * 128 >> 8 = 127.
            r = r > 255 ? 255 : r;
            g = g > 255 ? 255 : g;
            b = b > 255 ? 255 : b;
            color = PackColor(v.a, (r * v.r) >> 8, (g * v.g) >> 8, (b * v.b) >> 8);
        } else {
            color = UnlitColor(VertexOwnColor(v));
        }
        if (g_pluginOptions.WinFrameMode) color = VertexOwnColor(v);
        g_vertexColors[i] = color;
        SetVertexFogAlpha(i);
        if (g_rsp.texGenOn && g_rsp.lightingOn) {
            const uint32_t n = g_vertexNormalBase + 2 * i;
            // The lighting above needs no normal, so it is fetched and transformed only for
            // generated coordinates.
            g_currentNormal = {SignedByte(ReadRdramByte(n)), SignedByte(ReadRdramByte(n + 1)),
                               SignedByte(ReadRdramByte(n + 2)), 0.0f};
            TransformNormal();
            ComputeTexGenCoords(g_vertexTexCoords[i].s, g_vertexTexCoords[i].t);
        } else {
            g_vertexTexCoords[i] = {float(v.s), float(v.t)};
        }
    }
}

// Positions and colours come from two arrays with strides of 8 and 4 bytes. Loading always starts
// at slot 0, and the texture coordinates already in the slots are left unchanged.
void ProcessVertexDataSeparateColor(uint32_t positionAddress, uint32_t colorAddress, uint32_t w0) {
    RefreshCombinedMatrix();
    // The count sits in bits 10 to 15, so 0x2000 gives 8 and the largest count is 63; bits 8 and 9
    // are shifted out.
    uint32_t first = 0, count = (w0 & 0xFF00) >> 10;
    if (!ClampVertexRange(first, count)) return;
    if (!RdramSpanInRange(positionAddress, 8 * count) || !RdramSpanInRange(colorAddress, 4 * count))
        return;
    const bool sse = g_runtimeState.sseUsed;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t at = positionAddress + 8 * i;
        StoreModelPosition(i, ReadS16(at), ReadS16(at + 2), ReadS16(at + 4));
        if (sse)
            TransformVertexSse(i);
        else
            ProjectVertexExactly(i, false);
        StoreFogDepth(i);
        SetVertexClipFlags(i);

        g_vertexColors[i] = ColorFromRecord(i, ReadRdramWord(colorAddress + 4 * i));
        SetVertexFogAlpha(i);
    }
}
