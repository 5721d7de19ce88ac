// Drawing the triangle batch.
#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/render_texture_records.h"
#include "backend/vertex_shader_path.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Empties the batch by its counters alone; the vertices stay in g_renderVertices until later ones
// overwrite them.
void DiscardBatch() {
    g_rsp.renderVertexCount = 0;
    g_rsp.maxVertexIndex = 0;
    g_batchTakesFixedPath = 0;
}

// Capped at the array size so that loops over g_renderVertices stay in bounds whatever the counter
// says.
uint32_t BatchCount() {
    return g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize;
}

// Gives 0.5 when the batch's texture coordinates must be halved, else 1. The mask keeps the tile
// index within the eight descriptors.
float HalvingFactor() {
    const TileDescriptor& tile = g_tiles[g_rsp.currentTile & 7];
    if (tile.size == 3 && g_gameHackId == 22) return 0.5f;
    if (g_doubleScaledCoordsSeen && g_currentGameOptions.TexRectScaleHack) return 0.5f;
    if (g_gameHackId == 31 && g_rsp.currentTile == 0 && g_tiles[0].format == 2 &&
        g_tiles[0].size == 1 && g_tiles[7].format == 2 && g_tiles[7].size == 1)
        return 0.5f;
    return 1.0f;
}

// Halves the coordinate with its offset added back, so the offset itself keeps its full size: u =
// 0.75 with offset 0.25 becomes 1.0 / 2 - 0.25 = 0.25. It edits the vertices in place, so it may
// run only once per stage and batch.
void HalveStage(int stage) {
    const float offU = g_rsp.tileOffsetU[stage], offV = g_rsp.tileOffsetV[stage];
    const uint32_t count = BatchCount();
    for (uint32_t k = 0; k < count; k++) {
        RenderVertex& rv = g_renderVertices[k];
        float& u = stage == 0 ? rv.u0 : rv.u1;
        float& v = stage == 0 ? rv.v0 : rv.v1;
        u = (u + offU) / 2 - offU;
        v = (v + offV) / 2 - offV;
    }
}

} // namespace

// Returns true for a batch that is dropped or empty, otherwise the result of DrawTriangleBatch.
// The steps above the vertex count test also run for an empty batch.
bool Render::FlushTriangles() {
    auto& rt = g_runtimeState;
    const uint32_t low = g_rdp.otherModeLow;
    if (rt.drawnSinceColorImageChange == 0 && g_frameBufferEmulator)
        g_frameBufferEmulator->ActivateRenderTexture();
    // The request is cleared first, so one request gives one presentation, and the frame goes out
    // before this batch is drawn.
    if (rt.screenUpdateRequested == 1 && g_effectiveGameOptions.screenUpdate == 5) {
        rt.screenUpdateRequested = 0;
        if (g_graphicsContext) g_graphicsContext->PresentFrame(false);
    }
    const bool drawingIntoDepth = IsDepthImageAddress(g_colorImage.address);
    // A batch aimed at the depth image with depth compare or update on (0x10, 0x20) is dropped
    // together with the flush that follows it.
    if (g_gameHackId == 8) {
        if (skipNextBatch_) {
            skipNextBatch_ = false;
            DiscardBatch();
            return true;
        }
        if (drawingIntoDepth && (low & 0x30)) {
            DiscardBatch();
            skipNextBatch_ = true;
            return true;
        }
    }
    if (rt.colorImageOffscreen && g_effectiveGameOptions.hideOffscreenDrawing) {
        DiscardBatch();
        return true;
    }
    if (g_gameHackId == 14 && g_skipDrawForCurrentMux) {
        DiscardBatch();
        return true;
    }
    if (drawingIntoDepth && !rt.renderTextureActive) rt.drewIntoRenderTexture = 1;
    if (g_rsp.renderVertexCount == 0) return true;

    if (rt.renderTextureActive && g_currentRenderTexture) {
        g_currentRenderTexture->knownHeight = g_currentRenderTexture->imageHeight;
        if (!rt.renderTextureCleared) {
            rt.drewIntoRenderTexture = 1;
            rt.drewTexturedIntoRenderTexture = 1;
        }
    }
    // Remembered so that fog is put back after the draw; later batches would otherwise lose it.
    bool fogSwitchedOff = false;
    if (g_rsp.fogOn && !g_rdp.blenderFlag) {
        SwitchFog(false);
        fogSwitchedOff = true;
    }
    const bool use0 = IsTexture0Used(), use1 = IsTexture1Used();
    if (use0 || use1) {
        const float factor = HalvingFactor();
        // The vertex-shader path takes the factor as a shader constant, kept for its draw.
        const bool shader = VertexShaderDrawsBatch();
        if (shader) SetShaderDrawConstants(factor, factor);
        // HalveStage divides by a fixed 2, which matches 0.5, the one factor below 1 that
        // HalvingFactor returns.
        if (!shader && factor < 1) {
            if (use0) HalveStage(0);
            if (use1) HalveStage(1);
        }
    }
    if (rt.renderTextureActive && g_currentRenderTexture && g_currentRenderTexture->image.size == 1)
        EnableDepthBuffer(false);
    ApplyClipWindowScissor(false);
    if (g_currentGameOptions.ZHack) CompressTriangleBufferDepths();
    const bool r = DrawTriangleBatch();
    // The batch is emptied whether or not the draw succeeded, so a failed batch is not drawn
    // again.
    g_clippedVertexCount = 0;
    g_rsp.renderVertexCount = 0;
    g_rsp.maxVertexIndex = 0;
    g_batchTakesFixedPath = 0;
    if (fogSwitchedOff) SwitchFog(true);
    return r;
}
