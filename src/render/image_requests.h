// Texture requests of the image drawing: what each RDRAM image (frame buffer, render
// texture, Sprite2D, background, object texture) asks of the texture cache.
#pragma once

#include <cstdint>

#include "dlist/rdp_images.h"
#include "dlist/s2dex_records.h"
#include "texture/texture_cache.h"

struct RenderTextureRecord;

// The machine state the requests read.
struct ImageRequestContext {
    const uint8_t* rdram = nullptr; // host image of RDRAM
    uint32_t rdramSize = 0;
    const uint32_t* segments = nullptr; // the 16 segment bases
    const uint16_t* palette = nullptr;  // the 256-entry palette copy
    int32_t gameHackId = 0;
    bool enableHacks = false;
    bool fullTmem = false;
    ImageDescriptor colorImage{};
    uint32_t viOrigin = 0, viWidth = 0;
    uint32_t n64Width = 0, n64Height = 0;

    uint32_t Segmented(uint32_t w) const;
};

// The context of the running machine.
ImageRequestContext CurrentImageRequestContext();

// Each fills `out` and returns true when a request is to be made; false (no request)
// when the image is empty or does not lie inside RDRAM.
bool MakeRdramFrameBufferRequest(const ImageRequestContext& c, bool useViOrigin, uint32_t left,
                                 uint32_t top, uint32_t width, uint32_t height,
                                 TextureSourceDesc& out);
bool MakeRenderTextureRequest(const ImageRequestContext& c, const RenderTextureRecord& texture,
                              TextureSourceDesc& out);
bool MakeSprite2DRequest(const ImageRequestContext& c, const Sprite2DRecord& sprite, float scaleX,
                         float scaleY, TextureSourceDesc& out);
// `scaled`: the one-cycle form (clamped, no 512-wide rule).
bool MakeBackgroundRequest(const ImageRequestContext& c, const BackgroundRecord& background,
                           bool scaled, TextureSourceDesc& out);
bool MakeObjectTextureRequest(const ImageRequestContext& c, const ObjectDrawRecord& object,
                              TextureSourceDesc& out);
