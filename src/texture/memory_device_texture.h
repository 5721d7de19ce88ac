// A device texture held in plain memory: the surface the tests and the native
// stand-in factory hand out. Its rows may lie further apart than its width.
#pragma once

#include <vector>

#include "texture/device_texture.h"

class MemoryDeviceTexture : public DeviceTexture {
  public:
    // surfaceWidth/surfaceHeight 0 mean "as the N64 size"; padding adds bytes to each row.
    MemoryDeviceTexture(uint32_t width, uint32_t height, int32_t usage, bool sixteenBit = false,
                        uint32_t surfaceWidth = 0, uint32_t surfaceHeight = 0, uint32_t rowPadding = 0);

    bool Lock(TextureLockInfo& info) override;
    void Unlock(TextureLockInfo& info) override;

    // Texel (x, y) as stored (any x, y inside the pitch and surface).
    uint32_t TexelAt(uint32_t x, uint32_t y) const;
    void SetTexel(uint32_t x, uint32_t y, uint32_t value);
    void FillBytes(uint8_t value);

    std::vector<uint8_t> memory;
    int32_t rowPitch;
    bool failLock = false;
    int lockCount = 0;
    int unlockCount = 0;
};
