// An API texture object; the API textures derive from it.
#pragma once

#include <cstdint>

struct TextureLockInfo {
    uint16_t width, height;
    uint16_t surfaceWidth, surfaceHeight;
    int32_t pitch;
    void* pixels;
};

class DeviceTexture {
  public:
    DeviceTexture(uint32_t w, uint32_t h, int32_t use)
        : width(w), height(h), surfaceWidth(w), surfaceHeight(h), usage(use) {}
    virtual ~DeviceTexture() = default;

    virtual void StretchToSurface(bool stretchS, bool stretchT);
    virtual void ExtendRightEdge();
    virtual void ExtendBottomEdge();
    virtual void* GetNativeTexture() { return apiObject; }
    virtual bool Lock(TextureLockInfo& info) = 0;
    virtual void Unlock(TextureLockInfo& info) = 0;
    virtual void SetAlphaFromIntensity();

    uint32_t width, height;
    uint32_t surfaceWidth, surfaceHeight;
    float scaleS = 1.0f, scaleT = 1.0f;
    uint8_t stretchedS = 0, stretchedT = 0;
    uint8_t edgeFilledS = 0, edgeFilledT = 0;
    uint8_t enhanced = 0;
    int32_t usage;
    void* apiObject = nullptr;
    int32_t is16Bit = 0;
};
