// The global texture cache.
#pragma once

#include <cstdint>

class DeviceTexture;

struct TextureSourceDesc {
    uint32_t width, height;
    uint32_t address;
    const uint8_t* source;
    uint32_t format;
    uint32_t size;
    int32_t left, top;
    uint32_t convertWidth, convertHeight;
    int32_t pitch;
    const uint16_t* palette;
    uint32_t tlutType;
    uint32_t paletteNumber;
    int32_t linesSwapped;
    uint32_t maskS, maskT;
    uint32_t clampS, clampT, mirrorS, mirrorT;
    int32_t tile;
};

struct CachedTexture {
    CachedTexture* next;
    TextureSourceDesc key;
    uint32_t crc;
    uint32_t paletteCrc;
    int32_t maxColorIndex;
    uint32_t lastUseTime;
    uint32_t lastUseList;
    DeviceTexture* deviceTexture;
    DeviceTexture* enhancedTexture;
    int32_t enhancementState;
    int32_t renderTextureIndex;
    uint8_t hiResChecked;
};

class TextureCache {
  public:
    virtual ~TextureCache() = default;
    virtual CachedTexture* LookUpEntry(const TextureSourceDesc& desc, bool fromTileLoad,
                                       bool checkCrc, bool extendEdges);
    virtual CachedTexture* ConstantEntryForInput(uint32_t inputCode);
    virtual CachedTexture* BlankEntry();
    void ReturnAllToPool() {}
    void FreeAll() {}
    void ExpireIdle() {}
};

extern TextureCache g_textureCache;
