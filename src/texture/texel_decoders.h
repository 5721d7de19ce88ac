// Texel format converters: N64 texels from RDRAM or the TMEM image into a locked
// device texture, and the six tables that choose them.
#pragma once

#include <cstdint>

#include "texture/texture_cache.h"

class DeviceTexture;

using TexelDecoder = void (*)(DeviceTexture* texture, const TextureSourceDesc& desc);

// Set by the texture-info builder for a 4-bit tile loaded by a 16-bit load at
// another TMEM address; an I 4 conversion with swapped lines uses and clears it.
extern uint8_t g_i4SwizzleFlip;

// Counts converters that found their texture unlockable (the cache then drops the entry).
extern int g_texelDecodeLockFailures;

// Indexed format * 4 + size; null where the pair has no converter.
extern const TexelDecoder g_decoders8888Tmem[32];
extern const TexelDecoder g_decoders8888[32];
extern const TexelDecoder g_decoders8888Tlut[32];
extern const TexelDecoder g_decoders4444Tmem[32];
extern const TexelDecoder g_decoders4444[32];
extern const TexelDecoder g_decoders4444Tlut[32];

// TLUT is on when bits 14-15 of the other-mode high word read 2 or 3.
bool IsTlutEnabled();
// The converter the cache runs for a texture of the given depth (null: none).
TexelDecoder SelectTexelDecoder(bool sixteenBit, const TextureSourceDesc& desc, bool fromTileLoad);

void DecodeTmem4BitTo8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeTmem8BitTo8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeTmem16BitTo8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeCi4To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeCi8To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeRgba16To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeRgba32To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeYuv16To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa4To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa8To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa16To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeI4To8888(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeI8To8888(DeviceTexture* texture, const TextureSourceDesc& desc);

void DecodeTmem4BitTo4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeTmem8BitTo4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeTmem16BitTo4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeCi4To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeCi8To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeRgba16To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeRgba32To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeYuv16To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa4To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa8To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeIa16To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeI4To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
void DecodeI8To4444(DeviceTexture* texture, const TextureSourceDesc& desc);
