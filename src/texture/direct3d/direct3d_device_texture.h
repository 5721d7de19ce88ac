// A Direct3D 9 texture of one level.
#pragma once

#include <d3d9.h>

#include "texture/device_texture.h"

class Direct3DDeviceTexture : public DeviceTexture {
  public:
    Direct3DDeviceTexture(uint32_t width, uint32_t height, int32_t usage);
    ~Direct3DDeviceTexture() override;

    bool Lock(TextureLockInfo& info) override;
    void Unlock(TextureLockInfo& info) override;
    void SetAlphaFromIntensity() override;

    // A managed-pool copy of the same size that can be locked; null when it cannot be made.
    Direct3DDeviceTexture* CreateLockableCopy();
    IDirect3DTexture9* Texture() const { return static_cast<IDirect3DTexture9*>(apiObject); }

  private:
    IDirect3DTexture9* CreateApiTexture(uint32_t width, uint32_t height, int32_t usage);
};

// The format for a display format, usage and TextureQuality.
D3DFORMAT ChooseTextureFormat(D3DFORMAT displayFormat, int32_t usage, uint32_t textureQuality);
