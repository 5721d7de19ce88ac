/*
 * Moves picture data out of GPU surfaces: from the back buffer or a render target into RDRAM, and
 * from the back buffer into a render texture. Both routes go through the shared
 * g_direct3DReadBack, which turns a surface the CPU cannot lock into a system-memory copy. That
 * copy is reused from call to call, so the result of Readable must be finished with before the
 * next call. DeleteRenderTextureSurfaces drops the copies after the base class has done its part.
 */
#include "backend/direct3d/direct3d_frame_buffer_emulator.h"

#include <d3dx9.h>

#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/render_texture_records.h"
#include "backend/render_texture_surface.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/direct3d/direct3d_device_texture.h"

Direct3DReadBack g_direct3DReadBack;

namespace {

template <typename T> void ReleaseObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Tells whether a kept copy can be used again, since GetRenderTargetData needs equal size and
// format on both sides. A null surface does not match, so the first use creates one.
bool SameShape(IDirect3DSurface9* surface, const D3DSURFACE_DESC& want) {
    D3DSURFACE_DESC have{};
    return surface != nullptr && SUCCEEDED(surface->GetDesc(&have)) && have.Width == want.Width &&
           have.Height == want.Height && have.Format == want.Format;
}

// A rectangle inside a surface of `width` x `height`; false when nothing of it is left.
bool ClipRect(RECT& r, UINT width, UINT height) {
    // In 640 x 480, {-5, 0, 700, 480} becomes {0, 0, 640, 480}; {700, 0, 800, 10} ends with left
    // 700 beyond right 640 and gives false.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > LONG(width)) r.right = LONG(width);
    if (r.bottom > LONG(height)) r.bottom = LONG(height);
    return r.left < r.right && r.top < r.bottom;
}

// The casts drop the fraction: at a scale of 2.5 an edge at 3 lands on 7.
RECT Scaled(const int32_t* rect, float sx, float sy) {
    return RECT{LONG(rect[0] * sx), LONG(rect[1] * sy), LONG(rect[2] * sx), LONG(rect[3] * sy)};
}

} // namespace

IDirect3DSurface9* Direct3DReadBack::Readable(IDirect3DSurface9* surface) {
    if (surface == nullptr || g_direct3DDevice == nullptr) return nullptr;
    if (device_ != g_direct3DDevice) {
        // Copies of an earlier device are not used (the context releases them with it).
        systemCopy_ = resolved_ = nullptr;
        device_ = g_direct3DDevice;
    }
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc))) return nullptr;
    if (desc.Pool != D3DPOOL_DEFAULT) return surface;
    IDirect3DSurface9* source = surface;
    // GetRenderTargetData refuses a multisampled source, so StretchRect first resolves it into a
    // plain target of the same size and format.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (!SameShape(resolved_, desc)) {
            ReleaseObject(resolved_);
            if (FAILED(g_direct3DDevice->CreateRenderTarget(desc.Width, desc.Height, desc.Format,
                                                            D3DMULTISAMPLE_NONE, 0, FALSE,
                                                            &resolved_, nullptr)))
                resolved_ = nullptr;
        }
        if (resolved_ == nullptr || FAILED(g_direct3DDevice->StretchRect(
                                        surface, nullptr, resolved_, nullptr, D3DTEXF_NONE)))
            return nullptr;
        source = resolved_;
    }
    if (!SameShape(systemCopy_, desc)) {
        ReleaseObject(systemCopy_);
        if (FAILED(g_direct3DDevice->CreateOffscreenPlainSurface(
                desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &systemCopy_, nullptr)))
            systemCopy_ = nullptr;
    }
    // The copy is filled anew on each call, also for the same surface, because its pixels may have
    // changed since.
    if (systemCopy_ == nullptr ||
        FAILED(g_direct3DDevice->GetRenderTargetData(source, systemCopy_)))
        return nullptr;
    return systemCopy_;
}

// resolved_ lives in the default pool and must be gone before a device reset. The pointers are
// null afterwards, so the next Readable makes new copies.
void Direct3DReadBack::Release() {
    ReleaseObject(systemCopy_);
    ReleaseObject(resolved_);
}

void Direct3DFrameBufferEmulator::DeleteRenderTextureSurfaces() {
    FrameBufferEmulator::DeleteRenderTextureSurfaces();
    g_direct3DReadBack.Release();
}

void Direct3DFrameBufferEmulator::WriteSurfaceToRdram(const RdramWriteBack& target,
                                                      IDirect3DSurface9* surface) {
    // Address 0 counts as no target. An address at or past the end of RDRAM is turned away before
    // the costly read-back.
    if (target.address == 0 || target.address >= g_rdramSize || surface == nullptr) return;
    IDirect3DSurface9* readable = g_direct3DReadBack.Readable(surface);
    D3DSURFACE_DESC desc{};
    if (readable == nullptr || FAILED(readable->GetDesc(&desc))) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(readable->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return;
    // Only 32-bit pixels are converted, whatever the caller names.
    const bool namedArgb =
        target.surfaceFormat == kSurfaceFormatArgb || target.surfaceFormat == kSurfaceFormatXrgb;
    const bool isArgb = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
    const PixelSource source{static_cast<const uint8_t*>(locked.pBits), locked.Pitch, desc.Width,
                             desc.Height};
    // The flag is false only when the caller names ARGB or XRGB and the surface really has such a
    // format. The pixels are read through the locked pointer, so the conversion has to end before
    // UnlockRect.
    ConvertPixelsToRdram(target, !(namedArgb && isArgb), source);
    readable->UnlockRect();
}

void Direct3DFrameBufferEmulator::WriteBackBufferToRdram(const RdramWriteBack& target) {
    if (g_direct3DDevice == nullptr) return;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(g_direct3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) ||
        back == nullptr)
        return;
    WriteSurfaceToRdram(target, back);
    // GetBackBuffer added a reference; keeping it would make a later device reset fail.
    back->Release();
}

void Direct3DFrameBufferEmulator::GrabBackBufferIntoRenderTexture(int32_t slot,
                                                                  const ColorImageRecord& image,
                                                                  const int32_t* rect) {
    if (slot < 0 || slot >= kRenderTextureCount || g_direct3DDevice == nullptr) return;
    RenderTextureSurface* surface = g_renderTextures[slot].surface;
    // A missing surface or a texture of another class gives null here, and the grab is dropped.
    auto* texture =
        surface ? dynamic_cast<Direct3DDeviceTexture*>(surface->deviceTexture) : nullptr;
    if (texture == nullptr || texture->Texture() == nullptr) return;
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(texture->Texture()->GetSurfaceLevel(0, &level)) || level == nullptr) return;
    if (FAILED(g_direct3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) ||
        back == nullptr) {
        level->Release();
        return;
    }
    // The back buffer is a render target: it is read through a system-memory copy.
    IDirect3DSurface9* source = g_direct3DReadBack.Readable(back);
    D3DSURFACE_DESC from{}, to{};
    if (source != nullptr && SUCCEEDED(source->GetDesc(&from)) && SUCCEEDED(level->GetDesc(&to))) {
        const DisplayState& ds = g_displayState;
        // Factors from colour-image to screen coordinates: an image 320 wide shown at 640 gives sx
        // = 2. A zero image size gives 1 instead of a division by zero.
        const float sx = image.width ? float(ds.renderWidth) / float(image.width) : 1.0f;
        const float sy = image.height ? float(ds.renderHeight) / float(image.height) : 1.0f;
        RECT sourceRect{0, 0, LONG(from.Width), LONG(from.Height)},
            targetRect{0, 0, LONG(to.Width), LONG(to.Height)};
        DWORD filter = D3DX_FILTER_POINT;
        if (g_pluginOptions.InN64Resolution) {
            filter = D3DX_FILTER_LINEAR;
            if (rect != nullptr) {
                // The texture keeps the image's own size here, so only the source is scaled: at a
                // factor of 2, rect {10, 20, 110, 70} is read from {20, 40, 220, 140} and shrunk
                // with linear filtering.
                sourceRect = Scaled(rect, sx, sy);
                targetRect = RECT{rect[0], rect[1], rect[2], rect[3]};
            } else {
                sourceRect = RECT{0, 0, LONG(ds.renderWidth) - 1, LONG(ds.renderHeight) - 1};
                targetRect = RECT{0, 0, LONG(image.width) - 1, LONG(image.height) - 1};
            }
        } else if (rect != nullptr) {
            // Here the texture shares the screen's scale, so the same scaled rectangle serves both
            // ends and point filtering copies pixel for pixel.
            sourceRect = targetRect = Scaled(rect, sx, sy);
        }
        // An area wholly outside either surface is skipped. The last argument, 0xFF000000, is a
        // D3DX colour key: opaque black source pixels arrive as transparent black.
        if (ClipRect(sourceRect, from.Width, from.Height) &&
            ClipRect(targetRect, to.Width, to.Height))
            D3DXLoadSurfaceFromSurface(level, nullptr, &targetRect, source, nullptr, &sourceRect,
                                       filter, 0xFF000000);
    }
    // Both references taken above are given back; source is only borrowed from the read-back
    // object and is not released.
    back->Release();
    level->Release();
}
