// The device side of a render texture: a target the renderer draws into instead of the
// back buffer, which can be copied into a cached texture and read back into RDRAM.
#pragma once

#include <cstdint>

class DeviceTexture;
struct CachedTexture;
struct RenderTextureRecord;

constexpr int32_t kSurfaceUsageRenderTarget = 1;
constexpr int32_t kSurfaceUsageBackBufferCopy = 2;

class RenderTextureSurface {
  public:
    RenderTextureSurface(uint32_t width, uint32_t height, RenderTextureRecord* record,
                         int32_t usage);
    virtual ~RenderTextureSurface() = default;
    RenderTextureSurface(const RenderTextureSurface&) = delete;
    RenderTextureSurface& operator=(const RenderTextureSurface&) = delete;

    virtual bool BindAsRenderTarget(bool on) = 0;
    virtual void CopyIntoCachedTexture(CachedTexture* entry) = 0;
    virtual void WriteToRdram(int32_t index) {}

    bool IsBoundAsTarget() const { return boundAsTarget != 0; }

    uint32_t width = 0, height = 0;
    uint8_t boundAsTarget = 0;
    int32_t usage;
    DeviceTexture* deviceTexture = nullptr;
    RenderTextureRecord* record;

  protected:
    // For the destructors of the API surfaces: a surface that is still the target is
    // unbound and its render texture ends without saving.
    void UnbindOnDelete();
    // Tiles that still hold the API texture `handle` let go of it (`release` drops the
    // reference a tile holds, when the API counts them).
    static void ForgetTilesHolding(void* handle, void (*release)(void* handle));
};
