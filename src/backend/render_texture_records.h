// The render-to-texture records of the frame-buffer emulation.
#pragma once

#include <cstdint>

#include "dlist/rdp_images.h"
#include "texture/texture_cache.h"

class RenderTextureSurface;

struct RenderTextureRecord {
    RenderTextureSurface* surface;
    ImageDescriptor image;
    uint32_t bufferWidth, bufferHeight;
    uint32_t imageWidth, imageHeight;
    float bufferScaleX, bufferScaleY;
    uint32_t knownHeight;
    uint32_t frameStamp;
    uint32_t commandStamp;
    uint8_t inUse;
    uint32_t heightSource;
    uint32_t checksum;
    uint32_t checksumFrame;
    CachedTexture cachedTexture;
};

constexpr int kRenderTextureCount = 20;
extern RenderTextureRecord g_renderTextures[kRenderTextureCount];
extern RenderTextureRecord g_pendingRenderTexture;
extern RenderTextureRecord* g_currentRenderTexture;

// Rows of a record that hold drawing: the known height when it was estimated.
inline uint32_t EffectiveHeight(const RenderTextureRecord& r) {
    return r.heightSource == 0 ? r.knownHeight : r.imageHeight;
}
// Bytes of RDRAM a record covers for look-ups.
uint64_t RenderTextureByteCount(const RenderTextureRecord& r);

struct RdramWriteBack;
// How a render texture is written into its RDRAM image: rows of its effective height, from
// its surface's pixels.
RdramWriteBack RenderTextureWriteBack(const RenderTextureRecord& r);
