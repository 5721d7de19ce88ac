// The display-list fixture with a recording texture cache and frame-buffer emulation,
// for the handlers of the microcode variants.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "../dlist/dlist_fixture.h"
#include "dlist/rdp_commands.h"
#include "dlist/variant_commands.h"
#include "recording_texture_cache.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"

using CommandList = std::vector<std::pair<uint32_t, uint32_t>>;

class VariantTest : public DlistTest {
  protected:
    void SetUp() override {
        DlistTest::SetUp();
        g_apiFamily = 9;
        g_drawTextureCache = &cache_;
        g_frameBufferEmulator = &emulator_;
        for (Matrix4& m : g_rsp.variantMatrices)
            m = IdentityMatrix();
        g_rsp.variantMatrixSlot = g_rsp.variantVertexOffset = 0;
        g_rsp.variantBillboard = 0;
        g_rsp.variantMatrixBase = g_rsp.variantVertexBase = 0;
        g_rsp.renderVertexCount = 0;
        for (uint32_t i = 0; i < kVertexSlotCount; i++) {
            g_vertexColors[i] = i; // a render vertex's diffuse names its slot
            g_vertexClipFlags[i] = 0;
            g_projectedPositions[i] = {0, 0, 0, 1};
        }
        g_rsp.cullFront = g_rsp.cullBack = 0;
    }
    void TearDown() override {
        g_drawTextureCache = &g_textureCache;
        g_frameBufferEmulator = nullptr;
        gDlistStackPointer = -1;
        DlistTest::TearDown();
    }

    // A list at 0x10000 run through the loop on microcode type `type`.
    void RunList(int32_t type, const CommandList& commands, uint32_t at = 0x10000) {
        UseType(type);
        g_currentMicrocode.microcodeAddress = 0x1000;
        SetTask(0x1000, 0x2000, at);
        PutList(at, commands);
        RunDisplayList(Task());
    }
    // The slots of the triangles of the last drawn batch.
    std::vector<uint32_t> DrawnSlots() const {
        std::vector<uint32_t> slots;
        for (uint32_t k = 0; k < render_->drawnVertexCount; k++)
            slots.push_back(g_renderVertices[k].diffuse);
        return slots;
    }
    // A 4 x 2 16-bit texture on tile 0 that every texture binding asks the cache for.
    void LoadSmallTile() {
        g_fakeCombiner->UseTextures(true, false);
        const uint32_t image[2] = {0xFD100000 | 3, 0x10000};
        RdpSetTextureImage(image);
        const uint32_t tile[2] = {0xF5100000 | (1 << 9), 0};
        RdpSetTile(tile);
        const uint32_t load[2] = {0xF4000000, 0x0000C004};
        RdpLoadTile(load);
        const uint32_t size[2] = {0xF2000000, 0x0000C004};
        RdpSetTileSize(size);
        cache_.requests.clear();
    }
    // A 64-byte s15.16 matrix at `address`.
    static void PutMatrix(uint32_t address, const Matrix4& m) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                const int32_t fixed = int32_t(std::lround(m.m[r][c] * 65536));
                WriteRdramHalf(address + 8 * r + 2 * c, uint16_t(uint32_t(fixed) >> 16));
                WriteRdramHalf(address + 32 + 8 * r + 2 * c, uint16_t(fixed & 0xFFFF));
            }
    }
    static uint32_t Pc() { return g_displayListStack[gDlistStackPointer].pc; }
    // Model positions of every slot set to x = -1, so that loads show.
    static void ClearPositions() {
        for (Vector4& p : g_modelPositions)
            p = {-1, 0, 0, 1};
    }
    // The slots whose model x a load wrote, with the record each took: records carry
    // x = 100 + their index.
    static std::vector<std::pair<uint32_t, uint32_t>> LoadedSlots() {
        std::vector<std::pair<uint32_t, uint32_t>> slots;
        for (uint32_t i = 0; i < kVertexSlotCount; i++)
            if (g_modelPositions[i].x >= 100)
                slots.push_back({i, uint32_t(g_modelPositions[i].x) - 100});
        return slots;
    }

    RecordingTextureCache cache_;
    RecordingFrameBufferEmulator emulator_;
};

inline Matrix4 ScaledMatrix(float s) {
    return DiagonalMatrix(s, s, s, 1);
}
