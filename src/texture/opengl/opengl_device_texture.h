// An OpenGL texture with its texels in a system-memory buffer, uploaded on Unlock.
#pragma once

#include <cstdint>

#include "texture/device_texture.h"

class OpenGLDeviceTexture : public DeviceTexture {
  public:
    OpenGLDeviceTexture(uint32_t width, uint32_t height, int32_t usage);
    ~OpenGLDeviceTexture() override;

    bool Lock(TextureLockInfo& info) override;
    void Unlock(TextureLockInfo& info) override;

    uint32_t textureName = 0;
    uint32_t internalFormat = 0;
};
