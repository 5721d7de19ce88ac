// Matrix, viewport and light records read from RDRAM, and the matrix commands.
#include <cmath>
#include <cstdlib>

#include "dlist/display_list.h"
#include "dlist/rsp_commands.h"
#include "dlist/variant_background.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "render/special_vertex_loaders.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

// Output of ReadFixedPointMatrix, overwritten by the next read. A read that is out of range leaves
// the previous matrix here, which is why the callers check the span before they use it.
Matrix4 g_matrixScratch;
// First two words of each light record as read, kept even for the entry that turns out to be the
// ambient light.
uint32_t g_rawLights[16][2];
// Model-view loads made through ZeldaMtx; its depth clear depends on this count.
int32_t g_listModelViewLoads = 0;

namespace {
void AddRspCycles(int32_t n) { g_runtimeState.rspCycles += n; }
} // namespace

// Builds 16.16 fixed-point values from separate integer and fraction halves. Integer 0x0001 with
// fraction 0x8000 gives 1.5, and 0xFFFF with 0x8000 gives -0.5, since the sign is applied after
// joining them.
void ReadFixedPointMatrix(uint32_t address) {
    if (!RdramSpanInRange(address, 64)) return;
    if (const uint32_t* words = RdramWordSpan(address, 16)) {
        // Integer halves in words 0-7, fractions in words 8-15, two elements a word.
        for (uint32_t e = 0; e < 16; e++) {
            // Even elements use the upper half of a word. Element 5 is in the low half of word 2,
            // with its fraction in word 10.
            const uint32_t shift = (e & 1) ? 0 : 16;
            const uint32_t integer = (words[e / 2] >> shift) & 0xFFFF;
            const uint32_t fraction = (words[8 + e / 2] >> shift) & 0xFFFF;
            g_matrixScratch.m[e / 4][e % 4] = float(int32_t((integer << 16) | fraction)) / 65536.0f;
        }
        return;
    }
    // Reached when no direct word span is available; reads the same layout a halfword at a time.
    for (uint32_t row = 0; row < 4; row++) {
        for (uint32_t col = 0; col < 4; col++) {
            const uint32_t o = 8 * row + 2 * col;
            const uint32_t integer = ReadRdramHalf(address + o);
            const uint32_t fraction = ReadRdramHalf(address + 32 + o);
            g_matrixScratch.m[row][col] = float(int32_t((integer << 16) | fraction)) / 65536.0f;
        }
    }
}

// Returns before the read on a bad address, so a stale scratch matrix is never forced.
void ForceMtx(uint32_t address) {
    if (!RdramSpanInRange(address, 64)) {
        EmitDebugTrace("ForceMtx: Address invalid (0x%08x)", address);
        return;
    }
    ReadFixedPointMatrix(address);
    g_pRender->ForceCombinedMatrix(g_matrixScratch);
}

// Stops at 0, so surplus pops have no effect.
void DecrementProjectionDepth() {
    if (g_rsp.projectionTop > 0) g_rsp.projectionTop--;
}

void RspLoadMatrix(const uint32_t* command) {
    AddRspCycles(80);
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (!RdramSpanInRange(address, 64)) return;
    ReadFixedPointMatrix(address);
    const uint32_t w0 = command[0];
    // Bit 18 pushes first, bit 17 replaces the top instead of multiplying, and bit 16 picks the
    // projection stack.
    const bool push = (w0 >> 18) & 1, load = (w0 >> 17) & 1;
    if ((w0 >> 16) & 1)
        g_pRender->LoadProjectionMatrix(g_matrixScratch, push, load);
    else
        g_pRender->LoadModelViewMatrix(g_matrixScratch, push, load);
}

// Matrix load with its flags in the low bits of w0. When the low 24 bits are all zero, the command
// is a background rectangle instead.
void ZeldaMtx(const uint32_t* command) {
    AddRspCycles(80);
    g_vertexNormalBase = 0;
    const uint32_t w0 = command[0];
    if ((w0 & 0xFFFFFF) == 0) {
        DrawBackgroundRectangle(command);
        return;
    }
    const uint32_t address = SegmentedToPhysical(command[1]);
    if (!RdramSpanInRange(address, 64)) {
        EmitDebugTrace("ZeldaMtx: Address invalid (0x%08x)", address);
        return;
    }
    ReadFixedPointMatrix(address);
    // The push bit is inverted compared with RspLoadMatrix: low bits of 2 push and load, 3 loads
    // without a push.
    const bool push = (w0 & 1) == 0, load = (w0 & 2) != 0;
    if (w0 & 4) {
        g_pRender->LoadProjectionMatrix(g_matrixScratch, push, load);
        return;
    }
    g_pRender->LoadModelViewMatrix(g_matrixScratch, push, load);
    // Keeps the value from before the increment, so the depth clear for hack 23 comes with the
    // second model-view load. Projection loads returned earlier and are not counted.
    const int32_t loadsBefore = g_listModelViewLoads++;
    if (g_gameHackId == 23 && loadsBefore == 1) g_pRender->ClearDepth(1.0f);
}

void RspPopMatrix(const uint32_t* command) {
    AddRspCycles(80);
    if (command[1] & 1)
        DecrementProjectionDepth();
    else
        g_pRender->PopModelViewMatrix();
}

void Gbi2PopMatrix(const uint32_t*) {
    AddRspCycles(80);
    g_pRender->PopModelViewMatrix();
}

// Overwrites either the integer or the fraction halves of two neighbouring elements in the
// combined matrix, leaving the other halves in place.
void RspWriteMatrixElements(const uint32_t* command) {
    // Must come first, so that the edit lands on an up-to-date matrix.
    RefreshCombinedMatrix();
    // F3DEX2 carries the offset in bits 0-15, the older families in bits 8-23.
    const uint32_t w0 = command[0], w1 = command[1];
    const uint32_t offset = (w0 >> 24) == 0xDB ? (w0 & 0xFFFF) : ((w0 >> 8) & 0xFFFF);
    // The offset counts bytes, two per element, and bit 5 selects the fraction half. Offset 0x24
    // changes the fractions of elements 2 and 3.
    const uint32_t e = (offset & 0x1F) >> 1;
    float* m = &g_combinedMatrix.m[0][0];
    const bool second = e + 1 < 16; // the last element has no neighbour to write
    if (offset & 0x20) {
        // With 2.75 stored and 0x4000 in the upper half of w1, the result is 2.25.
        m[e] = std::trunc(m[e]) + float(w1 >> 16) / 65536.0f;
        if (second) m[e + 1] = std::trunc(m[e + 1]) + float(w1 & 0xFFFF) / 65536.0f;
    } else {
        // With 2.75 stored and 0x0005 in the upper half of w1, the result is 5.75.
        m[e] = float(int16_t(w1 >> 16)) + std::fabs(m[e] - std::trunc(m[e]));
        if (second)
            m[e + 1] = float(int16_t(w1 & 0xFFFF)) + std::fabs(m[e + 1] - std::trunc(m[e + 1]));
    }
    // Marked only after the edit: the matrix stops counting as dirty and becomes pending instead.
    g_rsp.combinedDirty = 0;
    g_rsp.combinedPending = 1;
}

// Expects red in bits 16-23, so callers shift a light's colour word right by 8. The float
// components stay in the range 0 to 255.
void StoreAmbientColor(uint32_t color) {
    g_rsp.ambientColorWord = color;
    g_rsp.ambientColor[0] = float((color >> 16) & 0xFF);
    g_rsp.ambientColor[1] = float((color >> 8) & 0xFF);
    g_rsp.ambientColor[2] = float(color & 0xFF);
}

// Clamps to kLightCount; g_rsp.numLights is a separate value that keeps the unclamped number.
void StoreLightCount(uint32_t n) { g_lightCount = n < kLightCount ? n : kLightCount; }
void StoreLightingFlag(bool on) { g_rsp.lightingOn = on; }
void StoreTexGenFlag(bool on) { g_rsp.texGenOn = on; }

// The ambient light is the entry whose index equals g_rsp.numLights, so the light count has to be
// set before the records arrive. With two lights, indices 0 and 1 are directional and 2 is
// ambient.
void RspSetLight(uint32_t index, uint32_t address) {
    if (index > 15) {
        EmitDebugTrace("Warning: invalid light # = %d", int(index));
        return;
    }
    if (!RdramSpanInRange(address, 16)) return;
    const uint32_t color = ReadRdramWord(address);
    g_rawLights[index][0] = color;
    g_rawLights[index][1] = ReadRdramWord(address + 4);
    float x, y, z, pointValue = 0;
    // For this hack, the two marker bytes select a record with 16-bit coordinates and a fourth
    // value; other records hold a direction in signed bytes.
    if (g_gameHackId == 34 && ReadRdramByte(address + 3) == 8 &&
        ReadRdramByte(address + 7) == 0xFF) {
        x = int16_t(ReadRdramHalf(address + 8));
        y = int16_t(ReadRdramHalf(address + 10));
        z = int16_t(ReadRdramHalf(address + 12));
        pointValue = int16_t(ReadRdramHalf(address + 14));
    } else {
        x = int8_t(ReadRdramByte(address + 8));
        y = int8_t(ReadRdramByte(address + 9));
        z = int8_t(ReadRdramByte(address + 10));
    }
    if (index == g_rsp.numLights) {
        StoreAmbientColor(0xFF000000 | (color >> 8));
        return;
    }
    StoreLightColor(index, color);
    StoreLightDirection(index, x, y, z, pointValue);
}

void RspSetViewport(uint32_t address) {
    if (!RdramSpanInRange(address, 16) || address + 16 >= g_rdramSize) return;
    // Scale and translation are in quarter pixels. A scale and translation of 640 each become 160,
    // giving an extent from 0 to 320.
    int32_t sx = int16_t(ReadRdramHalf(address + 0)) / 4;
    int32_t sy = int16_t(ReadRdramHalf(address + 2)) / 4;
    const int32_t tx = int16_t(ReadRdramHalf(address + 8)) / 4;
    const int32_t ty = int16_t(ReadRdramHalf(address + 10)) / 4;
    // A negative scale would otherwise swap the edges of the viewport.
    sx = std::abs(sx);
    sy = std::abs(sy);
    g_pRender->SetN64Viewport(tx - sx, ty - sy, tx + sx, ty + sy, 1023);
}
