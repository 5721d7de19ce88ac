// Enhancement of cached textures.
#pragma once

#include <cstdint>

struct CachedTexture;

// Builds, replaces or drops the entry's enhanced texture for the current options.
void ApplyTextureEnhancement(CachedTexture* entry);
// Makes the mirrored copy of the entry for a tile.
void BuildMirroredTexture(uint32_t tile, CachedTexture* entry);
// Deletes the entry's enhanced texture and clears its enhancement state.
void ReleaseEnhancedTexture(CachedTexture* entry);
