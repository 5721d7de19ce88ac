// Vertex loads of the microcodes with other vertex layouts or index packings, with their
// triangle, light and word commands (types 4, 9, 10, 16 and 17).
#include "dlist/variant_commands.h"

#include "dlist/display_list.h"
#include "dlist/rsp_commands.h"
#include "dlist/triangle_batch.h"
#include "render/lighting.h"
#include "render/rsp_state.h"
#include "render/special_vertex_loaders.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

namespace {

// The position array named by the last type-17 position command.
uint32_t g_type17PositionW0 = 0;
// Both values start at zero, so a load that precedes any position command works out a count of 0.
uint32_t g_type17PositionAddress = 0;

// Loads 16-byte vertices through the current transform routine. A span that leaves RDRAM drops the
// whole load, so the vertex total and the load note cover only loads that ran.
void LoadStandardVertices(uint32_t address, uint32_t first, uint32_t count) {
    if (!RdramSpanInRange(address, 16 * count)) return;
    g_vertexTransformRoutine(address, first, count);
    g_runtimeState.verticesInList += int32_t(count);
    NoteVertexLoad(address, first, count);
}

// segaddr(w), masked with the RDRAM size when it lies beyond RDRAM.
uint32_t SegmentedInRdram(uint32_t w) {
    uint32_t address = SegmentedToPhysical(w);
    if (address >= g_rdramSize) address &= g_rdramSize - 1;
    return address;
}

// Four triangles of 5-bit indices per command.
void DecodeTri4Of5Bits(uint32_t w0, uint32_t w1, uint32_t, TriangleSet& out) {
    out.count = 4;
    auto field = [](uint32_t w, int shift) { return (w >> shift) & 0x1F; };
    out.index[0][0] = field(w1, 0), out.index[0][1] = field(w1, 5), out.index[0][2] = field(w1, 10);
    out.index[1][0] = field(w1, 15), out.index[1][1] = field(w1, 20),
    out.index[1][2] = field(w1, 25);
    out.index[2][0] = field(w0, 0), out.index[2][1] = field(w0, 5), out.index[2][2] = field(w0, 10);
    // This index straddles both words: its high three bits are w0 bits 15 to 17 and its low two
    // are w1 bits 30 and 31, so 5 and 2 give 22.
    out.index[3][0] = (((w0 >> 15) & 7) << 2) | (w1 >> 30);
    out.index[3][1] = field(w0, 18), out.index[3][2] = field(w0, 23);
}

bool IsTri4Of5BitsCommand(uint32_t w0, uint32_t) {
    // Only the top nibble is compared, because the low nibble of the command byte holds upper bits
    // of the last index in DecodeTri4Of5Bits.
    return (w0 >> 28) == 1;
}

} // namespace

void Type4LoadVertices(const uint32_t* command) {
    const uint32_t w0 = command[0];
    // The byte holds the first slot times 5, so 10 means slot 2. Capping it at 31 keeps 32 - first
    // at 1 or more for the clamp below.
    uint32_t first = ((w0 >> 16) & 0xFF) / 5;
    if (first > 31) first = 31;
    // The low half is a length less one, at 528 per vertex: 527 gives 1 and 1055 gives 2.
    uint32_t count = ((w0 & 0xFFFF) + 1) / 528;
    if (count > 32 - first) count = 32 - first;
    LoadStandardVertices(SegmentedToPhysical(command[1]), first, count);
}

void Type16LoadVertices(const uint32_t* command) {
    // Here the division comes before the increment, so 0 to 527 give 1 vertex and 528 gives 2; the
    // count is never zero.
    uint32_t count = (command[0] & 0xFFFF) / 528 + 1;
    if (count > 32) count = 32;
    LoadStandardVertices(SegmentedToPhysical(command[1]), 0, count);
}

void Type9LoadVertices(const uint32_t* command) {
    const uint32_t w0 = command[0];
    g_runtimeState.rspCycles += 40;
    // The count nibble is stored less one: 0x32 in bits 16 to 23 means 4 vertices from slot 2.
    const uint32_t count = ((w0 >> 20) & 0xF) + 1, first = (w0 >> 16) & 0xF;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (!RdramSpanInRange(address, 12 * count)) return;
    ProcessVertexData12Byte(address, first, count);
    g_runtimeState.verticesInList += int32_t(count);
}

void Type9SetVertexColorBase(const uint32_t* command) {
    g_vertexColorBase = SegmentedToPhysical(command[1]);
}

void Type9DrawTriangles4(const uint32_t* command) {
    RunTriangleBatch(command, 1, DecodeTri4);
}

void Type10LoadVertices(const uint32_t* command) {
    const uint32_t w0 = command[0];
    const int32_t count = int32_t((w0 >> 12) & 0xFFF);
    // The low field holds twice the end slot: a count of 4 with a field of 12 gives end 6 and
    // first 2. Signed arithmetic lets a count beyond the end show up as a negative first, which is
    // rejected below.
    const int32_t first = int32_t((w0 & 0xFFF) >> 1) - count;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (first < 0 || first + count > int32_t(kVertexSlotCount)) return;
    if (!RdramSpanInRange(address, 16 * uint32_t(count))) return;
    ProcessVertexDataPackedLights(address, uint32_t(first), uint32_t(count));
    g_runtimeState.verticesInList += count;
    NoteVertexLoad(address, uint32_t(first), uint32_t(count));
}

void Type10DrawTriangles4(const uint32_t* command) {
    RunTriangleBatch(command, 1, DecodeTri4Of5Bits, IsTri4Of5BitsCommand);
}

void Type10MoveMemory(const uint32_t* command) {
    const uint32_t w0 = command[0];
    switch (w0 & 0xFE) {
    case 14:
        g_vertexNormalBase = SegmentedToPhysical(command[1]);
        break;
    case 10: {
        const uint32_t o = (w0 >> 5) & 0x3FFF;
        // Offsets step by 48 per light, and the first 48 are skipped, so offset 96 sets light 1.
        // The test keeps the unsigned subtraction from wrapping.
        if (o >= 48) RspSetLight((o - 48) / 48, SegmentedToPhysical(command[1]));
        break;
    }
    default:
        Gbi2MoveMemory(command);
        break;
    }
}

void Type10MoveWord(const uint32_t* command) {
    if (((command[0] >> 16) & 0xFF) != 2) {
        Gbi2MoveWord(command);
        return;
    }
    // Word index 2 carries the light count times 48: 96 stores a count of 2 and sets numLights to
    // 3.
    const uint32_t n = command[1] / 48;
    g_rsp.numLights = n + 1;
    StoreLightCount(n);
}

void Type17SetVertexBase(const uint32_t* command) {
    // The raw word is kept because the later load takes its vertex count from it and passes it on
    // to the vertex routine.
    g_type17PositionW0 = command[0];
    g_type17PositionAddress = SegmentedInRdram(command[1]);
}

void Type17LoadVertices(const uint32_t* command) {
    // The position command names the vertices; this one their colours.
    const uint32_t colors = SegmentedInRdram(command[1]);
    // Bits 10 to 15 hold the count, so 0x4000 means 16 vertices.
    const uint32_t count = (g_type17PositionW0 & 0xFF00) >> 10;
    // Positions take 8 bytes each and colours 4; both arrays must fit in RDRAM before any vertex
    // is processed.
    if (!RdramSpanInRange(g_type17PositionAddress, 8 * count) ||
        !RdramSpanInRange(colors, 4 * count))
        return;
    ProcessVertexDataSeparateColor(g_type17PositionAddress, colors, g_type17PositionW0);
    g_runtimeState.verticesInList += int32_t(count);
    NoteVertexLoad(g_type17PositionAddress, 0, count);
}
