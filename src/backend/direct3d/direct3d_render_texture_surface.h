// A render texture of the Direct3D back end: a render-target texture that replaces render
// target 0 while bound, or a texture holding a copy of the back buffer.
#pragma once

#include <d3d9.h>

#include "backend/render_texture_surface.h"

class Direct3DDeviceTexture;

class Direct3DRenderTextureSurface : public RenderTextureSurface {
  public:
    Direct3DRenderTextureSurface(uint32_t width, uint32_t height, RenderTextureRecord* record,
                                 int32_t usage);
    ~Direct3DRenderTextureSurface() override;

    bool BindAsRenderTarget(bool on) override;
    void CopyIntoCachedTexture(CachedTexture* entry) override;
    void WriteToRdram(int32_t index) override;

    Direct3DDeviceTexture* Texture() const;

    IDirect3DSurface9* savedBackBuffer = nullptr;
    IDirect3DSurface9* savedDepthSurface = nullptr;

  private:
    // The back buffer's depth surface is smaller than this target: none is used while bound.
    bool depthDetached_ = false;
};
