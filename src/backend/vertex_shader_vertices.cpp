// The vertex loader of the vertex-shader path.
#include "backend/vertex_shader_path.h"

#include "render/lighting.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"

ShaderVertex g_shaderVertices[kVertexSlotCount];

void CopyRdramVerticesForShader(uint32_t address, uint32_t first, uint32_t count) {
    const int32_t cycles = g_runtimeState.rspCycles;
    FixedVertexTransformRoutine()(address, first, count);
    g_runtimeState.rspCycles = cycles;
    if (!ClampVertexRange(first, count)) return;
    const bool generate = g_rsp.lightingOn && g_rsp.texGenOn;
    for (uint32_t n = 0; n < count; n++) {
        N64Vertex v;
        if (!ReadN64Vertex(address + n * 16, v)) return;
        ShaderVertex& out = g_shaderVertices[first + n];
        out.x = float(v.x);
        out.y = float(v.y);
        out.z = float(v.z);
        out.nx = float(int8_t(v.r)) / 128;
        out.ny = float(int8_t(v.g)) / 128;
        out.nz = float(int8_t(v.b)) / 128;
        out.color = uint32_t(v.a) << 24 | uint32_t(v.r) << 16 | uint32_t(v.g) << 8 | v.b;
        if (generate) {
            // The coordinates come from the transformed normal, as in the plain loader.
            g_currentNormal = {float(int8_t(v.r)), float(int8_t(v.g)), float(int8_t(v.b)), 0.0f};
            TransformNormal();
            ComputeTexGenCoords(out.s, out.t);
        } else {
            out.s = float(v.s);
            out.t = float(v.t);
        }
        g_vertexModified[first + n] = 0;
    }
}

bool VertexShaderCarriesMicrocode(uint32_t microcodeType) {
    switch (microcodeType) {
    case 6:  // 10-byte vertices through the matrix slots
    case 9:  // 12-byte vertices with a colour table
    case 10: // vertices lit by light colours
    case 11: // 10-byte vertices without the running offset
    case 17: // separate position and colour arrays
        return false;
    default:
        return true;
    }
}

bool VertexShaderDrawsTriangles() {
    return g_runtimeState.vertexShaderUsed && VertexShaderCarriesMicrocode(g_rsp.microcodeType);
}

bool VertexShaderDrawsTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
    auto modified = [](uint32_t i) { return i < kVertexSlotCount && g_vertexModified[i] != 0; };
    return VertexShaderDrawsTriangles() && !modified(i0) && !modified(i1) && !modified(i2);
}

bool VertexShaderDrawsBatch() {
    return VertexShaderDrawsTriangles() && !g_batchTakesFixedPath;
}
