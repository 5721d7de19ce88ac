// A render texture of the OpenGL back end: a pixel buffer with its own device and rendering
// context, made current while bound; or a texture holding a copy of the back buffer.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include "backend/render_texture_surface.h"

class OpenGLDeviceTexture;

class OpenGLRenderTextureSurface : public RenderTextureSurface {
  public:
    OpenGLRenderTextureSurface(uint32_t width, uint32_t height, RenderTextureRecord* record,
                               int32_t usage);
    ~OpenGLRenderTextureSurface() override;

    bool BindAsRenderTarget(bool on) override;
    void CopyIntoCachedTexture(CachedTexture* entry) override;
    void WriteToRdram(int32_t index) override;

    bool CreatePixelBuffer();
    void DestroyPixelBuffer();

    HPBUFFERARB pbuffer = nullptr;
    HDC pbufferDc = nullptr;
    HGLRC pbufferContext = nullptr;
    HDC savedDc = nullptr;
    HGLRC savedContext = nullptr;
    uint32_t pbufferWidth = 0, pbufferHeight = 0;
    OpenGLDeviceTexture* ownedTexture = nullptr;
};

// The smallest power of two, from 1, not below `value`.
uint32_t PixelBufferSide(uint32_t value);
