// Move-word, move-memory, geometry-mode, other-mode, texture and vertex-edit commands.
#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "dlist/rdp_state.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_commands.h"
#include "dlist/variant_background.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

namespace {

void AddRspCycles(int32_t n) { g_runtimeState.rspCycles += n; }

bool IsObjectAddress(uint32_t w1) { return w1 >= 0x80000000u && w1 <= 0x80FFFFFFu; }

// The ambient entry is tested first, so it is still recognised when its index is not below
// kLightCount.
void SetLightColorWord(uint32_t light, uint32_t w1) {
    if (light == g_rsp.numLights)
        StoreAmbientColor(w1 >> 8);
    else if (light < kLightCount)
        StoreLightColor(light, w1);
}

// The unclamped count is kept because SetLightColorWord and RspSetLight compare a light's index
// with it to find the ambient entry.
void SetNumLights(uint32_t n) {
    g_rsp.numLights = n;
    StoreLightCount(n);
}

// Offsets other than these four are ignored.
void SetClipRatio(uint32_t offset, uint32_t w1) {
    if (offset == 4 || offset == 12 || offset == 20 || offset == 28)
        g_pRender->SetViewportClipRatio(offset, w1);
}

// Bits [shift, shift + length) of a 32-bit word; empty where they leave the word.
uint32_t FieldMask(int32_t shift, int32_t length) {
    uint64_t mask = 0;
    // Going bit by bit avoids shifts by a negative amount or by the full word width. A shift of -2
    // with length 4 yields 0x3, and a shift of 0 with length 32 yields the full word.
    for (int32_t bit = shift; bit < shift + length; bit++)
        if (bit >= 0 && bit < 32) mask |= uint64_t(1) << bit;
    return uint32_t(mask);
}

// Stores both words and then replays them as a set-other-modes command through the active command
// table, so the handler for 0xEF does the remaining work for partial updates too.
void ApplyOtherModeWords(uint32_t high, uint32_t low) {
    g_rdp.otherModeHigh = high;
    g_rdp.otherModeLow = low;
    const uint32_t command[2] = {high, low};
    g_activeCommandMap[0xEF](command);
}

// The field is a fraction of 65536, further divided by 32: 0x4000 gives 1/128. 0xFFFF is the
// largest value the field can hold and is rounded up to a full 1/32.
float TextureScale(uint32_t field) {
    if (field == 0xFFFF) return 1.0f / 32;
    if (field == 0x8000) return 1.0f / 64;
    return float(field) / 2097152.0f;
}

} // namespace

// Recovers the fog range from a signed multiplier and offset. A multiplier of 1280 with offset
// -1024 gives r = 100, min = 900 and max = 1000.
void ApplyFogWord(uint32_t w1) {
    const float m = float(int16_t(w1 >> 16));
    const float o = float(int16_t(w1 & 0xFFFF));
    float min = 996, max = 1000;
    // Also keeps a zero multiplier away from the division.
    if (m > 0) {
        const float r = 128000.0f / m;
        min = 500 - o * r / 256;
        max = r + min;
    }
    // A multiplier that is not positive, or a range that ends below zero, falls back to 996-1000.
    if (m <= 0 || max < 0) {
        min = 996;
        max = 1000;
    }
    ComputeFogRange(min, max);
}

// Here the index is the low byte of w0 and the offset sits in bits 8-23; Gbi2MoveWord has them the
// other way round.
void RspMoveWord(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    const uint32_t index = w0 & 0xFF, offset = (w0 >> 8) & 0xFFFF;
    switch (index) {
    case 0:
        RspWriteMatrixElements(command);
        break;
    case 2:
        // The word is 0x80000000 plus 32 bytes for each light including the ambient one, so
        // 0x80000060 means 2 lights.
        SetNumLights(((w1 - 0x80000000u) >> 5) - 1);
        break;
    case 4:
        SetClipRatio(offset, w1);
        break;
    case 6:
        // Segment entries are 4 bytes apart; the mask wraps the index into the 16-entry table.
        g_segmentTable[(offset >> 2) & 0xF] = w1 & 0xFFFFFF;
        break;
    case 8:
        ApplyFogWord(w1);
        break;
    case 10:
        // Lights are 32 bytes apart: offset 0x20 is light 1. Offset 0x24 fails the test and
        // changes nothing.
        if ((offset & 7) == 0) SetLightColorWord(offset >> 5, w1);
        break;
    case 12:
        // Vertices are 40 bytes apart, so offset 56 means field 0x10 of vertex 1.
        if (offset / 40 < kVertexSlotCount) ModifyVertex(offset % 40, offset / 40, w1);
        break;
    default:
        break;
    }
}

void Gbi2MoveWord(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    const uint32_t index = (w0 >> 16) & 0xFF, offset = w0 & 0xFFFF;
    switch (index) {
    case 0:
        RspWriteMatrixElements(command);
        break;
    case 2:
        // 24 bytes per light, without the ambient one: 48 means 2 lights.
        SetNumLights(w1 / 24);
        break;
    case 4:
        SetClipRatio(offset, w1);
        break;
    case 6:
        // An offset past the table is ignored here, not wrapped as in RspMoveWord.
        if ((offset >> 2) < 16) g_segmentTable[offset >> 2] = w1 & 0xFFFFFF;
        break;
    case 8:
        ApplyFogWord(w1);
        break;
    case 10:
        // Lights are 24 bytes apart, so offset 24 is light 1. Offsets ending in 4 within an 8-byte
        // group are skipped silently, while other odd ones are traced.
        if ((offset & 7) == 0)
            SetLightColorWord(offset / 24, w1);
        else if ((offset & 7) != 4)
            EmitDebugTrace("RSP_MOVE_WORD_LIGHTCOL with unknown offset 0x%08x", offset);
        break;
    default:
        break;
    }
}

// Even indices from 0x86 to 0x94 are lights 0-7, so 0x8A is light 2; 0x80 is the viewport and 0x9E
// a forced combined matrix.
void RspMoveMemory(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t index = (command[0] >> 16) & 0xFF;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (index == 0x80)
        RspSetViewport(address);
    else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0)
        RspSetLight((index - 0x86) / 2, address);
    else if (index == 0x9E)
        ForceMtx(address);
}

void Gbi2MoveMemory(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    // Bit 0 is dropped, so an odd low byte selects the same case as the even one below it.
    const uint32_t kind = w0 & 0xFE;
    const uint32_t address = SegmentedToPhysical(w1);
    switch (kind) {
    case 0:
        // The whole word has to match. This form and the one under case 2 carry the index and
        // offset pairs that S2dexObjMoveMem accepts.
        if (w0 == 0xDC170000 && IsObjectAddress(w1)) S2dexObjMoveMem(command);
        break;
    case 2:
        if (w0 == 0xDC070002 && IsObjectAddress(w1)) S2dexObjMoveMem(command);
        break;
    case 8:
        RspSetViewport(address);
        break;
    case 10: {
        // The byte offset is stored divided by 8 from bit 8 up, and shifting by 5 restores it.
        // Offset 48 is light 0 and 72 is light 1; 0 and 24 are not lights. Another offset below 48
        // wraps to a huge index, which RspSetLight rejects.
        const uint32_t o = (w0 >> 5) & 0x3FFF;
        if (o != 0 && o != 24) RspSetLight((o - 48) / 24, address);
        break;
    }
    case 12:
        EmitDebugMessage("Zelda Move Point");
        break;
    case 14:
        ForceMtx(address);
        break;
    case 48: case 72: case 96: case 120: case 144: case 168: case 192: case 216:
        EmitDebugMessage("Zelda Move Light");
        break;
    default:
        break;
    }
}

void RspModifyVertex(const uint32_t* command) {
    AddRspCycles(40);
    const uint32_t w0 = command[0], w1 = command[1];
    // For this microcode type, an empty w0 with an object address is a background rectangle, not
    // an edit of vertex 0.
    if (g_microcodeType == 5 && (w0 & 0xFFFFFF) == 0 && IsObjectAddress(w1)) {
        DrawBackgroundRectangle(command);
        return;
    }
    // The vertex index is stored doubled. Only the four field offsets listed below are passed on;
    // others are ignored.
    const uint32_t vertex = (w0 >> 1) & 0x7FFF, where = (w0 >> 16) & 0xFF;
    if (vertex < kVertexSlotCount &&
        (where == 0x10 || where == 0x14 || where == 0x18 || where == 0x1C))
        ModifyVertex(where, vertex, w1);
}

void RspSetTexture(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    float s = TextureScale(w1 >> 16), t = TextureScale(w1 & 0xFFFF);
    // For this microcode type a scale of zero is replaced by full scale; elsewhere zero is passed
    // through.
    if (g_microcodeType == 6) {
        if (s == 0) s = 1.0f / 32;
        if (t == 0) t = 1.0f / 32;
    }
    g_pRender->SetTextureTileAndScale((w0 >> 8) & 7, (w0 & 1) != 0, s, t);
}

void Gbi2SetTexture(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t w0 = command[0], w1 = command[1];
    const float s = TextureScale(w1 >> 16), t = TextureScale(w1 & 0xFFFF);
    // The enable flag is bit 1 here, not bit 0 as in RspSetTexture.
    const bool on = (w0 >> 1) & 1;
    g_pRender->SetTextureTileAndScale((w0 >> 8) & 7, on, s, t);
    g_pRender->SetTextureTileAndScale((w0 >> 8) & 7, on, s, t);
}

// Derives the render state from the whole mode word, so the set and clear commands only have to
// edit g_rdp.geometryMode before calling it.
void ApplyGeometryMode() {
    const uint32_t mode = g_rdp.geometryMode;
    const bool cullBack = mode & 0x2000;
    // When both cull bits are set, back-face culling wins and front faces stay visible.
    const bool cullFront = (mode & 0x1000) && !cullBack;
    g_pRender->SetFaceCulling(cullFront, cullBack);
    g_pRender->SelectShadingMode((mode & 0x4) && (mode & 0x200) ? 2 : 1);
    g_pRender->EnableFog(mode & 0x10000);
    StoreTexGenFlag(mode & 0x40000);
    StoreLightingFlag(mode & 0x20000);
    g_pRender->EnableDepthBuffer(mode & 0x1);
}

void RspClearGeometryMode(const uint32_t* command) {
    AddRspCycles(10);
    g_rdp.geometryMode &= ~command[1];
    ApplyGeometryMode();
}

void RspSetGeometryMode(const uint32_t* command) {
    AddRspCycles(10);
    g_rdp.geometryMode |= command[1];
    ApplyGeometryMode();
}

void Gbi2GeometryMode(const uint32_t* command) {
    AddRspCycles(10);
    uint32_t& mode = g_rdp.geometryMode;
    // One command both clears and sets: w0 lists the bits to keep and w1 those to add, so a bit
    // named in both ends up set. Mode 0x020001 with keep 0xFDFFFF and add 0x040000 becomes
    // 0x040001.
    mode = (mode & (command[0] & 0xFFFFFF)) | (command[1] & 0xFFFFFF);
    g_pRender->SetFaceCulling(mode & 0x400, mode & 0x200);
    g_pRender->SelectShadingMode((mode & 0x80000) && g_gameHackId != 16 ? 1 : 2);
    StoreTexGenFlag(mode & 0x40000);
    StoreLightingFlag(mode & 0x20000);
    g_pRender->EnableDepthBuffer(mode & 0x1);
    g_pRender->EnableFog(mode & 0x10000);
}

void RspSetOtherModeLow(const uint32_t* command) {
    AddRspCycles(10);
    // The shift is in bits 8-15 and the length in bits 0-7. Shift 3 with length 29 gives the mask
    // 0xFFFFFFF8. The bits in w1 are expected to be in position already.
    const uint32_t mask = FieldMask((command[0] >> 8) & 0xFF, command[0] & 0xFF);
    ApplyOtherModeWords(g_rdp.otherModeHigh, (g_rdp.otherModeLow & ~mask) | command[1]);
}

void RspSetOtherModeHigh(const uint32_t* command) {
    AddRspCycles(10);
    const uint32_t mask = FieldMask((command[0] >> 8) & 0xFF, command[0] & 0xFF);
    ApplyOtherModeWords((g_rdp.otherModeHigh & ~mask) | command[1], g_rdp.otherModeLow);
}

namespace {
// This family stores the length less one and counts the position from the top of the word.
// Position 0 with a length byte of 0x1C means 29 bits from bit 3, mask 0xFFFFFFF8. An oversized
// field can make the shift negative, which FieldMask tolerates.
uint32_t Gbi2OtherModeMask(uint32_t w0) {
    const int32_t length = int32_t(w0 & 0xFF) + 1;
    const int32_t shift = 32 - int32_t((w0 >> 8) & 0xFF) - length;
    return FieldMask(shift, length);
}
} // namespace

void Gbi2SetOtherModeLow(const uint32_t* command) {
    AddRspCycles(10);
    const uint32_t mask = Gbi2OtherModeMask(command[0]);
    ApplyOtherModeWords(g_rdp.otherModeHigh, (g_rdp.otherModeLow & ~mask) | (command[1] & mask));
}

void Gbi2SetOtherModeHigh(const uint32_t* command) {
    AddRspCycles(10);
    const uint32_t mask = Gbi2OtherModeMask(command[0]);
    ApplyOtherModeWords((g_rdp.otherModeHigh & ~mask) | command[1], g_rdp.otherModeLow);
}

namespace {
// Ends the current display list when every vertex in the inclusive range has a nonzero cull code.
// A single zero code keeps the list running, and so does a reversed range.
void CullDisplayList(const uint32_t* command) {
    AddRspCycles(20);
    if (g_currentGameOptions.DisableCulling) return;
    const uint32_t div = g_vertexIndexDivisor ? g_vertexIndexDivisor : 1;
    // The mask keeps the index within 0-31 after the divisor is applied.
    const uint32_t first = ((command[0] & 0xFFF) / div) & 0x1F;
    const uint32_t last = ((command[1] & 0xFFF) / div) & 0x1F;
    if (last < first || !g_cullDisplayListEnabled) return;
    for (uint32_t i = first; i <= last; i++)
        if (g_vertexCullCodes[i] == 0) return;
    g_runtimeState.culledListsInList++;
    PopDisplayListLevel();
}
} // namespace

void RspCullDisplayList(const uint32_t* command) { CullDisplayList(command); }
void Gbi2CullDisplayList(const uint32_t* command) { CullDisplayList(command); }

// Jumps when the vertex's projected depth is at or below the signed threshold in w1. The target is
// not in this command but in w1 of the one before it. The ForceDepthBuffer option takes the branch
// without looking at the vertex.
void RspBranchOnZ(const uint32_t* command) {
    AddRspCycles(20);
    const uint32_t vertex = (command[0] & 0xFFF) >> 1;
    bool branch = g_currentGameOptions.ForceDepthBuffer != 0;
    // An index past the vertex slots means no branch.
    if (!branch && vertex < kVertexSlotCount) {
        const Vector4& p = g_projectedPositions[vertex];
        const float z = p.z / p.w;
        branch = float(int32_t(command[1])) >= z; // unordered: no branch
    }
    if (branch) BranchDisplayList(SegmentedToPhysical(PrecedingCommandWord1()));
}
