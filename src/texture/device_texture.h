// The API-neutral texture object; one subclass per graphics interface.
#pragma once

#include <cstdint>

struct TextureLockInfo {
    uint16_t width, height;               // N64 size
    uint16_t surfaceWidth, surfaceHeight; // API surface size
    int32_t pitch;                        // bytes from one surface row to the next
    void* pixels;                         // texel (0, 0): A8R8G8B8 or A4R4G4B4
};

// A checked view of a locked surface: every writer goes through it, so no write
// leaves the surface and 32-bit texels never land in a 16-bit surface.
struct TexelSurface {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0; // texels and rows the surface holds
    uint32_t bytesPerTexel = 0;

    // Empty view when the lock info is unusable.
    static TexelSurface FromLock(const TextureLockInfo& info, uint32_t bytesPerTexel);

    bool IsUsable() const { return pixels != nullptr && width != 0 && height != 0; }
    uint32_t* Row32(uint32_t y) const {
        return (bytesPerTexel == 4 && y < height) ? reinterpret_cast<uint32_t*>(pixels + static_cast<intptr_t>(y) * pitch) : nullptr;
    }
    uint16_t* Row16(uint32_t y) const {
        return (bytesPerTexel == 2 && y < height) ? reinterpret_cast<uint16_t*>(pixels + static_cast<intptr_t>(y) * pitch) : nullptr;
    }
    uint8_t* RowBytes(uint32_t y) const { return y < height ? pixels + static_cast<intptr_t>(y) * pitch : nullptr; }
};

class DeviceTexture {
  public:
    DeviceTexture(uint32_t width, uint32_t height, int32_t usage);
    virtual ~DeviceTexture() = default;

    virtual void StretchToSurface(bool stretchS, bool stretchT);
    virtual void ExtendRightEdge();
    virtual void ExtendBottomEdge();
    virtual void* GetNativeTexture() { return apiObject; }
    virtual bool Lock(TextureLockInfo& info) = 0;
    virtual void Unlock(TextureLockInfo& info) = 0;
    virtual void SetAlphaFromIntensity();

    // 0 32-bit texels, 1 16-bit texels, 2 no API object.
    int GetTexelFormat() const { return apiObject == nullptr ? 2 : (is16Bit ? 1 : 0); }
    uint32_t GetBytesPerTexel() const { return is16Bit ? 2 : 4; }
    void UpdateFillFlags();

    uint32_t width, height;
    uint32_t surfaceWidth, surfaceHeight;
    float scaleS, scaleT;
    uint8_t stretchedS, stretchedT;
    uint8_t edgeFilledS, edgeFilledT;
    uint8_t enhanced;
    int32_t usage;
    void* apiObject;
    int32_t is16Bit;
};
