// The global texture cache.
#pragma once

class TextureCache {
  public:
    void ReturnAllToPool() {}
    void FreeAll() {}
};

extern TextureCache g_textureCache;
