// The API-neutral texture object; one subclass per graphics interface.
#pragma once

#include <cstdint>

// What a lock of a device texture gives.
struct TextureLockInfo {
    uint16_t width, height;               // N64 size
    uint16_t surfaceWidth, surfaceHeight; // surface size
    int32_t pitch;                        // bytes from one surface row to the next
    void* pixels;                         // texel (0, 0) of the surface
};

class DeviceTexture {
  public:
    DeviceTexture(uint32_t w, uint32_t h, int32_t use)
        : width(w), height(h), surfaceWidth(w), surfaceHeight(h), usage(use) {}
    virtual ~DeviceTexture() = default;

    virtual bool Lock(TextureLockInfo& info) = 0;
    virtual void Unlock(TextureLockInfo& info) = 0;

    uint32_t GetBytesPerTexel() const { return is16Bit ? 2 : 4; }
    void UpdateFillFlags() {
        stretchedS = edgeFilledS = (width == surfaceWidth);
        stretchedT = edgeFilledT = (height == surfaceHeight);
    }

    uint32_t width, height;
    uint32_t surfaceWidth, surfaceHeight;
    float scaleS = 1.0f, scaleT = 1.0f;
    uint8_t stretchedS = 0, stretchedT = 0;
    uint8_t edgeFilledS = 0, edgeFilledT = 0;
    uint8_t enhanced = 0;
    int32_t usage;
    void* apiObject = nullptr;
    uint32_t is16Bit = 0;
};
