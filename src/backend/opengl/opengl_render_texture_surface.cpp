/*
 * Gives the emulated game an off-screen image to draw into: a render target has a WGL pixel buffer
 * with its own contexts, a back-buffer copy has a texture instead. The pixel buffer is made at the
 * first bind that isn't hidden. Binding swaps the thread's current context and remembers the
 * former pair, which unbinding puts back. The picture leaves either row by row into a cached
 * texture or as a read-back that is converted into RDRAM, and both paths turn the rows over.
 */
#include "backend/opengl/opengl_render_texture_surface.h"

#include <new>
#include <vector>

#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_rules.h"
#include "backend/opengl/opengl_api.h"
#include "backend/render_texture_records.h"
#include "shell/options.h"
#include "texture/opengl/opengl_device_texture.h"
#include "texture/texture_cache.h"

// Doubles from 1 until the value is reached: 0 and 1 give 1, 256 stays 256 and 320 gives 512. The
// second test ends the loop at the top bit; without it a larger value would shift side to 0 and
// the loop would not end.
uint32_t PixelBufferSide(uint32_t value) {
    uint32_t side = 1;
    while (side < value && side < 0x80000000u)
        side <<= 1;
    return side;
}

OpenGLRenderTextureSurface::OpenGLRenderTextureSurface(uint32_t w, uint32_t h,
                                                       RenderTextureRecord* owner, int32_t use)
    : RenderTextureSurface(w, h, owner, use) {
    if (use == kSurfaceUsageBackBufferCopy) {
        // May stay null when memory runs out; MakeRenderTextureSurface checks for that and drops
        // the surface.
        ownedTexture = new (std::nothrow) OpenGLDeviceTexture(w, h, use);
        deviceTexture = ownedTexture;
    }
    width = w;
    height = h;
}

OpenGLRenderTextureSurface::~OpenGLRenderTextureSurface() {
    UnbindOnDelete();
    DestroyPixelBuffer();
    // The native texture is read here because the wrapper is gone after the delete below.
    if (deviceTexture != nullptr) ForgetTilesHolding(deviceTexture->GetNativeTexture(), nullptr);
    delete deviceTexture;
    deviceTexture = ownedTexture = nullptr;
    boundAsTarget = 0;
}

// Stops at the first step that fails and keeps what was made so far in the members, where
// DestroyPixelBuffer can release it. A device context must be current, since the format and the
// buffer are requested through it.
bool OpenGLRenderTextureSurface::CreatePixelBuffer() {
    if (wglChoosePixelFormatARB == nullptr || wglCreatePbufferARB == nullptr ||
        wglGetPbufferDCARB == nullptr)
        return false;
    HDC current = wglGetCurrentDC();
    if (current == nullptr) return false;
    const bool lowColor = g_pluginOptions.ColorQuality == 1;
    // Name and value pairs closed by a 0. The low color setting asks for 16 bits with 1 of alpha,
    // otherwise 32 with 8.
    const int attributes[] = {WGL_DRAW_TO_PBUFFER_ARB,
                              1,
                              WGL_COLOR_BITS_ARB,
                              lowColor ? 16 : 32,
                              WGL_ALPHA_BITS_ARB,
                              lowColor ? 1 : 8,
                              WGL_DEPTH_BITS_ARB,
                              int(g_pluginOptions.OpenGLDepthBufferSetting),
                              WGL_STENCIL_BITS_ARB,
                              0,
                              WGL_BIND_TO_TEXTURE_RGBA_ARB,
                              1,
                              0};
    int format = 0;
    UINT count = 0;
    // The call can succeed and still match no format, so the count is tested as well.
    if (!wglChoosePixelFormatARB(current, attributes, nullptr, 1, &format, &count) || count == 0)
        return false;
    // An image of 320 by 240 gets a buffer of 512 by 256.
    pbufferWidth = PixelBufferSide(width);
    pbufferHeight = PixelBufferSide(height);
    const int bufferAttributes[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB,
                                    WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB, 0};
    pbuffer = wglCreatePbufferARB(current, format, int(pbufferWidth), int(pbufferHeight),
                                  bufferAttributes);
    if (pbuffer == nullptr) return false;
    pbufferDc = wglGetPbufferDCARB(pbuffer);
    if (pbufferDc == nullptr) return false;
    pbufferContext = wglCreateContext(pbufferDc);
    if (pbufferContext == nullptr) return false;
    // The game's textures are drawn and copied into in this context too.
    if (HGLRC main = wglGetCurrentContext()) wglShareLists(main, pbufferContext);
    // The driver's real size replaces the requested one, because the row flip in
    // CopyIntoCachedTexture counts from the real height.
    if (wglQueryPbufferARB != nullptr) {
        int w = 0, h = 0;
        if (wglQueryPbufferARB(pbuffer, WGL_PBUFFER_WIDTH_ARB, &w) && w > 0)
            pbufferWidth = uint32_t(w);
        if (wglQueryPbufferARB(pbuffer, WGL_PBUFFER_HEIGHT_ARB, &h) && h > 0)
            pbufferHeight = uint32_t(h);
    }
    return true;
}

// Releases in the reverse order of creation: the rendering context, its device context, then the
// buffer both rest on. With the members nulled a second call does nothing, and the next bind knows
// it has to create a new buffer.
void OpenGLRenderTextureSurface::DestroyPixelBuffer() {
    if (pbufferContext != nullptr) wglDeleteContext(pbufferContext);
    if (pbufferDc != nullptr && wglReleasePbufferDCARB != nullptr)
        wglReleasePbufferDCARB(pbuffer, pbufferDc);
    if (pbuffer != nullptr && wglDestroyPbufferARB != nullptr) wglDestroyPbufferARB(pbuffer);
    pbufferContext = nullptr;
    pbufferDc = nullptr;
    pbuffer = nullptr;
}

// A repeated bind returns early, which keeps savedDc and savedContext from being overwritten with
// the pixel buffer's own pair. The flag is set after the switch has succeeded, and a failed switch
// back leaves it set so that unbinding can be tried again.
bool OpenGLRenderTextureSurface::BindAsRenderTarget(bool on) {
    if (usage == kSurfaceUsageBackBufferCopy) return false;
    const bool hidden = g_effectiveGameOptions.hideOffscreenDrawing != 0;
    if (on) {
        if (boundAsTarget) return true;
        // Hidden drawing is dropped anyway: nothing is switched.
        if (!hidden) {
            if (pbuffer == nullptr) {
                DestroyPixelBuffer();
                if (!CreatePixelBuffer()) return false;
            }
            if (pbufferDc == nullptr || pbufferContext == nullptr) return false;
            savedDc = wglGetCurrentDC();
            savedContext = wglGetCurrentContext();
            if (!wglMakeCurrent(pbufferDc, pbufferContext)) return false;
        }
        boundAsTarget = 1;
        return true;
    }
    if (boundAsTarget) {
        if (!hidden && !wglMakeCurrent(savedDc, savedContext)) return false;
        boundAsTarget = 0;
    }
    return true;
}

void OpenGLRenderTextureSurface::CopyIntoCachedTexture(CachedTexture* entry) {
    if (entry == nullptr || record == nullptr) return;
    // A surface that is bound on entry is taken off for the copy and bound again at the end, so
    // the caller gets back the binding it had.
    const bool wasBound = boundAsTarget != 0;
    if (wasBound) BindAsRenderTarget(false);
    auto* target = dynamic_cast<OpenGLDeviceTexture*>(entry->deviceTexture);
    const RenderTextureRecord& r = *record;
    const TextureSourceDesc& d = entry->key;
    const SurfaceCopyRect from = RenderTextureCopyRect(
        r.image.address, r.image.bytesPerRow, r.image.size, r.bufferScaleX, r.bufferScaleY, width,
        height, d.address, d.left, d.top, d.convertWidth, d.convertHeight);
    // The bind stands last in the condition, so the context is switched when the other tests have
    // already passed.
    if (usage == kSurfaceUsageRenderTarget && target != nullptr && from.valid &&
        pbuffer != nullptr && !g_effectiveGameOptions.hideOffscreenDrawing &&
        BindAsRenderTarget(true)) {
        // The smaller of texture and source rectangle is used, since a copy reaching outside the
        // texture is refused by OpenGL.
        const uint32_t w = target->surfaceWidth < from.right - from.left ? target->surfaceWidth
                                                                         : from.right - from.left;
        const uint32_t h = target->surfaceHeight < from.bottom - from.top ? target->surfaceHeight
                                                                          : from.bottom - from.top;
        g_gl.glEnable(GL_TEXTURE_2D);
        // The texture binding is state of the current context, here the pixel buffer's, so the
        // context saved by the bind keeps its own.
        g_gl.glBindTexture(GL_TEXTURE_2D, target->textureName);
        // Row by row: the pixel buffer's rows run bottom-up, the texture's top-down.
        for (uint32_t row = 0; row < h; row++) {
            const int64_t y = int64_t(pbufferHeight) - 1 - int64_t(from.top + row);
            if (y < 0) break;
            g_gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(row), GLint(from.left), GLint(y),
                                     GLsizei(w), 1);
        }
        BindAsRenderTarget(false);
    }
    if (entry->deviceTexture != nullptr) entry->deviceTexture->UpdateFillFlags();
    if (wasBound) BindAsRenderTarget(true);
}

void OpenGLRenderTextureSurface::WriteToRdram(int32_t index) {
    if (usage == kSurfaceUsageBackBufferCopy || pbuffer == nullptr || pbufferDc == nullptr ||
        pbufferContext == nullptr || index < 0 || index >= kRenderTextureCount ||
        g_frameBufferEmulator == nullptr)
        return;
    int w = int(pbufferWidth), h = int(pbufferHeight);
    if (wglQueryPbufferARB != nullptr) {
        wglQueryPbufferARB(pbuffer, WGL_PBUFFER_WIDTH_ARB, &w);
        wglQueryPbufferARB(pbuffer, WGL_PBUFFER_HEIGHT_ARB, &h);
    }
    if (w <= 0 || h <= 0) return;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(w) * size_t(h) * 4 + 2000);
    } catch (...) {
        return;
    }
    HDC dc = wglGetCurrentDC();
    HGLRC context = wglGetCurrentContext();
    if (!wglMakeCurrent(pbufferDc, pbufferContext)) return;
    // Four-byte pixels fill rows that are a multiple of 4 at whatever width, so no padding is
    // added and a row is exactly w * 4 bytes.
    g_gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    g_gl.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    wglMakeCurrent(dc, context);

    const RdramWriteBack target = RenderTextureWriteBack(g_renderTextures[index]);
    // OpenGL rows run bottom-up: the picture's top is the pixel buffer's last row.
    const int32_t stride = w * 4;
    // The negative stride walks backwards from the last row. For 512 by 256 the source starts at
    // byte 255 * 2048 = 522240, and its second row lies at 520192.
    const PixelSource source{pixels.data() + size_t(h - 1) * size_t(stride), -stride, uint32_t(w),
                             uint32_t(h)};
    g_frameBufferEmulator->ConvertPixelsToRdram(target, false, source);
}
