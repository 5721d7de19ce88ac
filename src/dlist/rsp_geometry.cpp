// Vertex loads, triangles, quads and lines.
#include "backend/vertex_shader_path.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_commands.h"
#include "dlist/triangle_batch.h"
#include "render/render.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "render/triangle_culling.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/rdram_access.h"

void NoteVertexLoad(uint32_t, uint32_t, uint32_t) {}

namespace {

// Shared tail of the three vertex-load commands. It checks nothing itself, so a caller must first
// make sure that 16 bytes per vertex lie inside RDRAM and that the slots are valid.
void LoadVertices(uint32_t address, uint32_t first, uint32_t count) {
    g_vertexTransformRoutine(address, first, count);
    g_runtimeState.verticesInList += int32_t(count);
    NoteVertexLoad(address, first, count);
}

// Both bounds are inclusive. The GBI2 draw handlers pair this with a fixed w0 pattern to tell an
// S2DEX object command from a drawing command with the same opcode.
bool IsObjectAddress(uint32_t w1) { return w1 >= 0x80000000u && w1 <= 0x80FFFFFFu; }

} // namespace

// Draws a run of compatible commands as one batch: decode a command, cull and add its triangles,
// then peek at the next and go on while it belongs to the run. A null `continues` means that the
// next opcode must equal the first one.
void RunTriangleBatch(const uint32_t* command, int32_t primitiveKind, TriangleDecoder decode,
                      BatchContinues continues) {
    g_runtimeState.lastPrimitiveKind = primitiveKind;
    const uint32_t opcode = command[0] >> 24;
    // An unset divisor counts as 1, which keeps the decoders from dividing by zero.
    const uint32_t div = g_vertexIndexDivisor ? g_vertexIndexDivisor : 1;
    uint32_t w0 = command[0], w1 = command[1];
    // Texture and combiner setup waits for the first triangle that survives culling and then runs
    // once per batch, so a fully culled batch skips that work.
    bool prepared = false;
    bool added = false;
    CornerModes modes;
    for (;;) {
        TriangleSet set;
        decode(w0, w1, div, set);
        // Picks both the culling test and the add routine below; the two must come from the same
        // path.
        const bool software = !VertexShaderDrawsTriangles() && !g_runtimeState.hardwareTnlUsed;
        for (int k = 0; k < set.count; k++) {
            const uint32_t* t = set.index[k];
            // A bad index drops this triangle alone; the others of the command are still handled.
            if (t[0] >= kVertexSlotCount || t[1] >= kVertexSlotCount || t[2] >= kVertexSlotCount)
                continue;
            if (software ? !SoftwareTriangleSurvivesCulling(t[0], t[1], t[2])
                         : !TriangleSurvivesCulling(t[0], t[1], t[2]))
                continue;
            // Tested before the add, so a triangle is never split over two batches; filling the
            // batch exactly to kRenderBatchSize is allowed. After the flush, `modes` is
            // invalidated because it described vertices that are no longer in the batch.
            if (g_rsp.renderVertexCount + 3 > kRenderBatchSize) {
                g_pRender->FlushTriangles();
                added = false;
                modes.valid = false;
            }
            if (!prepared) {
                if (g_pRender->IsAnyTextureUsed()) {
                    BindDrawTextures();
                    UpdateTileScale();
                }
                g_pRender->ApplyCombinerAndBlender();
                prepared = true;
            }
            if (software)
                AddSoftwareTriangle(t[0], t[1], t[2], modes);
            else
                AddTriangle(t[0], t[1], t[2], &modes);
            added = true;
        }
        // Peeking comes before consuming, so the command that ends the run stays in the list for
        // normal dispatch.
        uint32_t n0, n1;
        if (!PeekNextCommand(n0, n1)) break;
        if (continues ? !continues(n0, n1) : (n0 >> 24) != opcode) break;
        if (!ConsumeNextCommand()) break;
        w0 = n0;
        w1 = n1;
    }
    // Skipped when nothing was added since the last flush.
    if (added) g_pRender->FlushTriangles();
}

namespace {

// Index bytes are slot numbers scaled by div. With div 10, w1 = 0x00000A14 gives slots 0, 1 and 2.
void DecodeTri1(uint32_t, uint32_t w1, uint32_t div, TriangleSet& out) {
    out.count = 1;
    out.index[0][0] = ((w1 >> 16) & 0xFF) / div;
    out.index[0][1] = ((w1 >> 8) & 0xFF) / div;
    out.index[0][2] = (w1 & 0xFF) / div;
}

// The first triangle comes from w1 and the second from w0. The count must be set after DecodeTri1,
// which writes 1 there.
void DecodeGbi1Tri2(uint32_t w0, uint32_t w1, uint32_t div, TriangleSet& out) {
    DecodeTri1(0, w1, div, out);
    out.count = 2;
    out.index[1][0] = ((w0 >> 16) & 0xFF) / div;
    out.index[1][1] = ((w0 >> 8) & 0xFF) / div;
    out.index[1][2] = (w0 & 0xFF) / div;
}

} // namespace

// Corners are 4-bit slot numbers, so only slots 0-15 are reachable and the divisor is ignored. For
// i = 1, w0 = 0x10 and w1 = 0x3200 give corners 3, 1 and 2. Four triangles are always reported;
// one left as zeros arrives as 0, 0, 0 at the culling test.
void DecodeTri4(uint32_t w0, uint32_t w1, uint32_t, TriangleSet& out) {
    out.count = 4;
    for (int i = 0; i < 4; i++) {
        out.index[i][0] = (w1 >> (8 * i + 4)) & 0xF;
        out.index[i][1] = (w0 >> (4 * i)) & 0xF;
        out.index[i][2] = (w1 >> (8 * i)) & 0xF;
    }
}

namespace {

// Splits the quad along its a-c diagonal into a, b, c and c, d, a, which keeps the same winding
// for both halves. The fourth corner sits in the top byte of w1.
void DecodeQuad(uint32_t, uint32_t w1, uint32_t div, TriangleSet& out) {
    const uint32_t a = ((w1 >> 16) & 0xFF) / div, b = ((w1 >> 8) & 0xFF) / div,
                   c = (w1 & 0xFF) / div, d = (w1 >> 24) / div;
    out.count = 2;
    out.index[0][0] = a, out.index[0][1] = b, out.index[0][2] = c;
    out.index[1][0] = c, out.index[1][1] = d, out.index[1][2] = a;
}

// The corners are in w0 here, with corner 0 in the lowest byte, the reverse of DecodeTri1.
void DecodeGbi2Tri1(uint32_t w0, uint32_t, uint32_t div, TriangleSet& out) {
    out.count = 1;
    out.index[0][0] = (w0 & 0xFF) / div;
    out.index[0][1] = ((w0 >> 8) & 0xFF) / div;
    out.index[0][2] = ((w0 >> 16) & 0xFF) / div;
}

// Indices are stored doubled, so taking seven bits from bit 1 halves them without the divisor: a
// byte of 0x06 is slot 3. The triangle in w1 comes out first.
void DecodeGbi2Tri2(uint32_t w0, uint32_t w1, uint32_t, TriangleSet& out) {
    out.count = 2;
    const uint32_t words[2] = {w1, w0};
    for (int k = 0; k < 2; k++) {
        out.index[k][0] = (words[k] >> 1) & 0x7F;
        out.index[k][1] = (words[k] >> 9) & 0x7F;
        out.index[k][2] = (words[k] >> 17) & 0x7F;
    }
}

// Same byte layout as DecodeGbi2Tri2, but whole bytes are scaled by the divisor.
void DecodeGbi2Quad(uint32_t w0, uint32_t w1, uint32_t div, TriangleSet& out) {
    out.count = 2;
    const uint32_t words[2] = {w1, w0};
    for (int k = 0; k < 2; k++) {
        out.index[k][0] = (words[k] & 0xFF) / div;
        out.index[k][1] = ((words[k] >> 8) & 0xFF) / div;
        out.index[k][2] = ((words[k] >> 16) & 0xFF) / div;
    }
}

// A 0xB5 command whose w1 fits 24 bits is a line, not a quad.
bool IsQuadCommand(uint32_t, uint32_t w1) { return w1 > 0x00FFFFFF; }
// Opcode 0xB5 serves lines as well as quads, so comparing opcodes alone would let a following line
// be decoded as a quad.
bool NextIsQuad(uint32_t w0, uint32_t w1) {
    return (w0 >> 24) == 0xB5 && IsQuadCommand(w0, w1);
}

} // namespace

// The count is stored less one. A w0 of 0x04350000 loads 4 vertices into slots 5-8; the 4-bit
// fields cannot reach past slot 30.
void Gbi0LoadVertices(const uint32_t* command) {
    g_runtimeState.rspCycles += 40;
    const uint32_t count = ((command[0] >> 20) & 0xF) + 1;
    const uint32_t first = (command[0] >> 16) & 0xF;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (!RdramSpanInRange(address, 16 * count)) return;
    LoadVertices(address, first, count);
}

// The first slot is stored doubled, hence the shift by 17. A load that would run past the last
// slot is dropped whole, not shortened.
void Gbi1LoadVertices(const uint32_t* command) {
    const uint32_t first = (command[0] >> 17) & 0x7F;
    const uint32_t count = (command[0] >> 10) & 0x3F;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (!RdramSpanInRange(address, 16 * count) || first + count > kVertexSlotCount) return;
    LoadVertices(address, first, count);
}

// The command gives the slot after the last vertex, doubled, instead of the first slot. A w0 of
// 0x01004008 means count 4 and end 4, so slots 0-3 are filled.
void ProcessVertexData(const uint32_t* command) {
    const uint32_t end = (command[0] & 0xFF) >> 1;
    const uint32_t count = (command[0] >> 12) & 0xFF;
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (end > 64) {
        EmitDebugTrace("Warning, attempting to load into invalid vertex positions, v0=%d, n=%d",
                       int(end) - int(count), int(count));
        return;
    }
    if (!RdramSpanInRange(address, 16 * count)) {
        EmitDebugTrace("ProcessVertexData: Address out of range (0x%08x)", address);
        return;
    }
    // Without this test the unsigned `end - count` would wrap to a huge slot number.
    if (count > end) return;
    LoadVertices(address, end - count, count);
}

void RspDrawTriangles1(const uint32_t* command) { RunTriangleBatch(command, 0, DecodeTri1); }

void Gbi1DrawTriangles2(const uint32_t* command) { RunTriangleBatch(command, 1, DecodeGbi1Tri2); }

void RspDrawTriangles4(const uint32_t* command) {
    RunTriangleBatch(command, 1, DecodeTri4);
    // Reset after the batch, so the offset stands while the triangles are being run.
    g_rsp.variantVertexOffset = 0;
}

// Quads go through the batch loop, while a line is drawn at once and needs its own combiner setup.
// The low byte of w1 is handed to DrawN64Line undivided because it is not a vertex index.
void RspDrawLineOrQuads(const uint32_t* command) {
    const uint32_t w1 = command[1];
    if (IsQuadCommand(command[0], w1)) {
        RunTriangleBatch(command, 4, DecodeQuad, NextIsQuad);
        return;
    }
    const uint32_t div = g_vertexIndexDivisor ? g_vertexIndexDivisor : 1;
    const uint32_t first = ((w1 >> 16) & 0xFF) / div, second = ((w1 >> 8) & 0xFF) / div;
    g_pRender->ApplyCombinerAndBlender();
    g_runtimeState.primitivesInList++;
    if (first < kVertexSlotCount && second < kVertexSlotCount)
        g_pRender->DrawN64Line(first, second, w1 & 0xFF);
    g_runtimeState.rspCycles += 80;
    g_runtimeState.rdpCycles += 80;
}

void Gbi2DrawTriangles1(const uint32_t* command) {
    // Read as a triangle, this w0 would name slot 0 for two of its corners and so have no area; no
    // visible triangle is lost by treating it as an object load.
    if (command[0] == 0x05000017 && IsObjectAddress(command[1])) {
        SPObjLoadTxtr(command);
        return;
    }
    RunTriangleBatch(command, 0, DecodeGbi2Tri1);
}

void RSP_GBI2_Tri2(const uint32_t* command) {
    // As in Gbi2DrawTriangles1, the w0 half would decode to a triangle with two equal corners.
    if (command[0] == 0x0600002F && IsObjectAddress(command[1])) {
        EmitDebugTrace("Fix me, SPObjLoadTxSprite as RSP_GBI2_Tri2");
        SPObjLoadTxSprite(command);
        return;
    }
    RunTriangleBatch(command, 1, DecodeGbi2Tri2);
}

void Gbi2DrawQuads(const uint32_t* command) {
    if (command[0] == 0x0700002F && IsObjectAddress(command[1])) {
        S2dexObjLdTxRect(command);
        return;
    }
    RunTriangleBatch(command, 2, DecodeGbi2Quad);
}

// Only the object form is handled here, matched without its opcode byte; anything else goes to the
// unknown-command handler.
void Gbi2DrawLine(const uint32_t* command) {
    if ((command[0] & 0xFFFFFF) == 0x2F && IsObjectAddress(command[1])) {
        S2dexObjLdTxRectR(command);
        return;
    }
    RspUnknownCommand(command);
}
