// Enhanced copies of cached textures: 2x/4x enlargements, sharpening,
// smoothing, and mirrored copies for devices without mirror addressing.
#pragma once

#include <cstdint>

#include "texture/device_texture.h"
#include "texture/texture_cache.h"

// Builds, replaces or drops the entry's enhanced texture for the current options.
void ApplyTextureEnhancement(CachedTexture* entry);

void ScaleBilinear2x8888(const TextureLockInfo& source, TextureLockInfo& target);
void ScaleBilinear2x4444(const TextureLockInfo& source, TextureLockInfo& target);
// option 9 "Sharpen" or 10 "Sharpen More"; pitch in texels.
void SharpenTexels8888(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       int32_t option);
void SharpenTexels4444(uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       int32_t option);
// control 1 to 4; pitch in texels.
void SmoothTexels8888(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                      int32_t control);
void SmoothTexels4444(uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                      int32_t control);

// Copies of the mirrored texture, for either texel width.
template <typename Texel>
void CopyTexelRow(const Texel* source, Texel* target, uint32_t width, bool flip) {
    for (uint32_t x = 0; x < width; ++x)
        target[x] = source[flip ? width - 1 - x : x];
}

// Copies the N64 rectangle of the source lock into the target at (x, y),
// reversing each row when flipS and taking the rows bottom-up when flipT.
template <typename Texel>
void CopyTexelBlockToQuadrant(TextureLockInfo& target, const TextureLockInfo& source, uint32_t x,
                              uint32_t y, bool flipS, bool flipT) {
    for (uint32_t row = 0; row < source.height; ++row) {
        const uint32_t from = flipT ? source.height - 1 - row : row;
        const Texel* src = reinterpret_cast<const Texel*>(
            static_cast<const uint8_t*>(source.pixels) + intptr_t(from) * source.pitch);
        Texel* dst = reinterpret_cast<Texel*>(static_cast<uint8_t*>(target.pixels) +
                                              intptr_t(y + row) * target.pitch) +
                     x;
        CopyTexelRow(src, dst, source.width, flipS);
    }
}

// The mirrored copy for a tile's mirror flags.
void BuildMirroredTextureFor(bool mirrorS, bool mirrorT, CachedTexture* entry);

// For any tile record with `mirrorS` and `mirrorT` flags.
template <class Tile> void BuildMirroredTexture(const Tile& tile, CachedTexture* entry) {
    BuildMirroredTextureFor(tile.mirrorS != 0, tile.mirrorT != 0, entry);
}
