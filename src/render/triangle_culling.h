// Back- and front-face culling and the clip-flag test of a software-built triangle.
#pragma once

#include <cstdint>

#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"

// Whether the triangle of slots below kVertexSlotCount is drawn when the software path
// builds it; a culled triangle is counted.
[[gnu::always_inline]] inline bool SoftwareTriangleSurvivesCulling(uint32_t i0, uint32_t i1,
                                                                   uint32_t i2) {
    if ((g_rsp.cullFront || g_rsp.cullBack) && ((g_rdp.otherModeLow >> 10) & 3) != 3) {
        const Vector4& p0 = g_projectedPositions[i0];
        const Vector4& p1 = g_projectedPositions[i1];
        const Vector4& p2 = g_projectedPositions[i2];
        const float area =
            ((p2.x - p0.x) * (p2.y - p1.y) - (p2.y - p0.y) * (p2.x - p1.x)) * p1.w * p2.w * p0.w;
        if ((area < 0 && g_rsp.cullBack) || (area > 0 && g_rsp.cullFront)) {
            g_runtimeState.culledTrianglesInList++;
            return false;
        }
    }
    return (g_vertexClipFlags[i0] & g_vertexClipFlags[i1] & g_vertexClipFlags[i2]) == 0;
}
