/*
 * Clean-up shared by the API surfaces: one helper ends the render texture of a surface deleted
 * while still the target, the other clears tiles that hold its API texture.
 */
#include "backend/render_texture_surface.h"

#include "backend/frame_buffer_emulator.h"
#include "backend/render_texture_records.h"
#include "render/rsp_state.h"

RenderTextureSurface::RenderTextureSurface(uint32_t, uint32_t, RenderTextureRecord* owner,
                                           int32_t use)
    : usage(use), record(owner) {}

void RenderTextureSurface::UnbindOnDelete() {
    if (!boundAsTarget) return;
    // Works only from a derived destructor, since the override is gone by the time the base
    // destructor runs.
    BindAsRenderTarget(false);
    // The record no longer holds this surface, so finishing cannot delete it again.
    if (record != nullptr && record->surface == this) {
        record->surface = nullptr;
        record->cachedTexture.deviceTexture = nullptr;
    }
    // The unbind result is ignored, so the flag is cleared either way.
    boundAsTarget = 0;
    if (g_frameBufferEmulator != nullptr) g_frameBufferEmulator->FinishRenderTexture(false);
}

void RenderTextureSurface::ForgetTilesHolding(void* handle, void (*release)(void* handle)) {
    if (handle == nullptr) return;
    for (TileTextureInfo& tile : g_tileTextures) {
        if (tile.apiTexture != handle) continue;
        if (release != nullptr) release(tile.apiTexture);
        tile.apiTexture = nullptr;
        tile.textureObject = nullptr;
        tile.cacheEntry = nullptr;
    }
}
