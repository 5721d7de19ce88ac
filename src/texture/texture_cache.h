// The global texture cache.
#pragma once

#include <cstdint>

class DeviceTexture;

// One cache entry.
struct CachedTexture {
    DeviceTexture* deviceTexture = nullptr;
    DeviceTexture* enhancedTexture = nullptr; // bound instead when present
    int32_t enhancementState = 0; // 0 none, 1-10 enhancement, 11 hi-res, 12 mirrored copy
};

class TextureCache {
  public:
    void ReturnAllToPool() {}
    void FreeAll() {}
};

extern TextureCache g_textureCache;
