#include "backend/render_texture_surface.h"

#include "backend/frame_buffer_emulator.h"
#include "backend/render_texture_records.h"

RenderTextureSurface::RenderTextureSurface(uint32_t, uint32_t, RenderTextureRecord* owner,
                                           int32_t use)
    : usage(use), record(owner) {}

void RenderTextureSurface::EndRenderTextureOnDelete() {
    // The record no longer holds this surface, so finishing cannot delete it again.
    if (record != nullptr && record->surface == this) {
        record->surface = nullptr;
        record->cachedTexture.deviceTexture = nullptr;
    }
    boundAsTarget = 0;
    if (g_frameBufferEmulator != nullptr) g_frameBufferEmulator->FinishRenderTexture(false);
}
