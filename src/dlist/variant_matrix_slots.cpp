// The microcodes with four matrix slots, 10-byte vertices and DMA triangle lists
// (types 6 and 11).
#include "dlist/variant_commands.h"

#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rsp_commands.h"
#include "render/render.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "render/special_vertex_loaders.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/rdram_access.h"

namespace {

constexpr uint32_t kDmaTriangleBytes = 16;

// base + offset when [base + offset, + length) lies inside RDRAM without wrapping.
bool OffsetSpanInRdram(uint32_t base, uint32_t offset, uint32_t length, uint32_t& address) {
    // The 64-bit sum keeps a large offset from wrapping back to a low address that would pass the
    // check.
    const uint64_t at = uint64_t(base) + offset;
    if (at + length > g_rdramSize) return false;
    address = uint32_t(at);
    return RdramSpanInRange(address, length);
}

void LoadTenByteVertices(const uint32_t* command, uint32_t first, uint32_t count) {
    // Keeps the load within 32 vertices: first 30 with count 8 loads two.
    if (first > 31) first = 31;
    if (count > 32 - first) count = 32 - first;
    uint32_t address;
    if (!OffsetSpanInRdram(SegmentedToPhysical(g_rsp.variantVertexBase), command[1], 16 * count,
                           address))
        return;
    ProcessVertexData10Byte(address, first, count);
    g_runtimeState.verticesInList += int32_t(count);
}

struct MatrixTarget {
    uint32_t parameter;
    uint32_t slot;
    bool multiply; // by slot 0
    bool selects;  // also becomes variantMatrixSlot
};

// Slots can be selected by number (0 to 3) or by the number times 64 (64, 128, 192), and 32 also
// means slot 0. Parameters 129 to 131 store a product in slots 1 to 3 and leave the selected slot
// alone.
const MatrixTarget kMatrixTargets[] = {
    {0, 0, false, true},   {32, 0, false, true},  {1, 1, false, true},   {64, 1, false, true},
    {2, 2, false, true},   {128, 2, false, true}, {3, 3, false, true},   {192, 3, false, true},
    {129, 1, true, false}, {130, 2, true, false}, {131, 3, true, false},
};

MatrixTarget MatrixTargetFor(uint32_t p, uint32_t w0) {
    for (const MatrixTarget& target : kMatrixTargets)
        if (target.parameter == p) return target;
    EmitDebugTrace("Fix me, mtx DKR, cmd=%08X", w0);
    // An unknown parameter still loads: the matrix replaces slot 0 and the selection stays
    // unchanged.
    return {p, 0, false, false};
}

} // namespace

void DkrSetAddresses(const uint32_t* command) {
    // The loaders add their w1 to these bases, so this command must come before the matrix and
    // vertex loads that rely on them.
    g_rsp.variantMatrixBase = command[0] & 0xFFFFFF;
    g_rsp.variantVertexBase = command[1] & 0xFFFFFF;
    g_rsp.variantVertexOffset = 0;
}

void DkrLoadMatrix(const uint32_t* command) {
    const uint32_t w0 = command[0];
    uint32_t address;
    // A matrix that does not lie inside RDRAM leaves every slot as it is.
    if (!OffsetSpanInRdram(SegmentedToPhysical(g_rsp.variantMatrixBase), command[1], 64, address))
        return;
    const MatrixTarget target = MatrixTargetFor((w0 >> 16) & 0xFF, w0);
    ReadFixedPointMatrix(address);
    Matrix4* slots = g_rsp.variantMatrices;
    // The matrix just read is the left operand and slot 0 the right one. Parameter 130, for
    // example, puts their product in slot 2.
    slots[target.slot] =
        target.multiply ? MultiplyMatrices(g_matrixScratch, slots[0]) : g_matrixScratch;
    if (target.selects) g_rsp.variantMatrixSlot = target.slot;
}

void DkrLoadVertices(const uint32_t* command) {
    const uint32_t w0 = command[0];
    // A clear bit restarts at vertex 0. A set bit starts at 1 in billboard mode, which keeps
    // vertex 0 from an earlier load, and otherwise keeps the current offset.
    if ((w0 & 0x10000) == 0)
        g_rsp.variantVertexOffset = 0;
    else if (g_rsp.variantBillboard)
        g_rsp.variantVertexOffset = 1;
    // The count field holds one less than the number of vertices: 4 loads five.
    LoadTenByteVertices(command, ((w0 >> 9) & 0x1F) + g_rsp.variantVertexOffset,
                        ((w0 >> 19) & 0x1F) + 1);
}

void DkrLoadVerticesNoOffset(const uint32_t* command) {
    const uint32_t w0 = command[0];
    // Here the count field is used as it is, so 4 loads four vertices, and variantVertexOffset
    // plays no part.
    LoadTenByteVertices(command, (w0 >> 9) & 0x1F, (w0 >> 19) & 0x1F);
}

void DkrDrawDmaTriangles(const uint32_t* command) {
    const uint32_t w0 = command[0];
    Render* render = g_pRender;
    render->SetFaceCulling(false, (w0 & 0x10000) != 0);
    const uint32_t count = (w0 >> 4) & 0xFFF;
    const uint64_t start = SegmentedToPhysical(command[1]);
    // w0 & 0xFFF0 equals count * 16, the size of the list in bytes: 0x30 is three triangles and 48
    // bytes. Culling has already been set when a list is rejected here.
    if (start + (w0 & 0xFFF0) >= g_rdramSize) return;
    g_runtimeState.lastPrimitiveKind = 3;
    const uint32_t base = uint32_t(start) & ~3u;
    bool added = false;
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t at = base + kDmaTriangleBytes * k;
        const uint32_t corners = ReadRdramWord(at);
        // Five bits per corner keep each index within the 32 vertices.
        const uint32_t index[3] = {(corners >> 16) & 0x1F, (corners >> 8) & 0x1F, corners & 0x1F};
        // Textures and tile scale are set up once, before the first coordinates are stored; an
        // empty list skips this work.
        if (k == 0) {
            BindDrawTextures();
            UpdateTileScale();
        }
        for (uint32_t c = 0; c < 3; c++) {
            // Coordinates belong to the triangle, not the vertex, so they are stored just before
            // AddTriangle; a later triangle may reuse the same vertex with different ones. Both
            // halves are signed: 0xFFE0 is -32.
            const uint32_t st = ReadRdramWord(at + 4 + 4 * c);
            Render::StoreVertexTexCoords(index[c], float(int16_t(st >> 16)),
                                         float(int16_t(st & 0xFFFF)));
        }
        if (k == 0) render->ApplyCombinerAndBlender();
        // The batch is drawn before it would overflow.
        AddTriangle(index[0], index[1], index[2]);
        added = true;
    }
    if (added) render->FlushTriangles();
    // A later vertex load that keeps the current offset then starts at vertex 0 again.
    g_rsp.variantVertexOffset = 0;
}

void DkrCallDisplayListCounted(const uint32_t* command) {
    // Bits 16 to 23 give the level's countdown, where the type 17 calls pass kLevelCountdown.
    PushDisplayListLevel(command[1], int32_t((command[0] >> 16) & 0xFF));
}

void DkrMoveWord(const uint32_t* command) {
    const uint32_t w1 = command[1];
    switch (command[0] & 0xFF) {
    case 2:
        g_runtimeState.rspCycles += 20;
        g_rsp.numLights = w1 & 7;
        StoreLightCount(w1 & 7);
        // A nonzero light count also turns on billboard mode, which DkrLoadVertices reads to
        // choose its first vertex.
        g_rsp.variantBillboard = (w1 & 7) != 0;
        break;
    case 10: {
        g_runtimeState.rspCycles += 20;
        // The slot number sits above six low bits: 0x40 selects slot 1 and 0xC0 slot 3.
        const uint32_t slot = (w1 >> 6) & 7;
        // Only four slots exist: a larger number keeps the slot in use.
        if (slot < 4)
            g_rsp.variantMatrixSlot = slot;
        else
            EmitDebugTrace("Matrix slot %u out of range", slot);
        break;
    }
    default:
        RspMoveWord(command);
        break;
    }
}
