/*
 * Holds an image the device can draw into and later read as a texture. Binding puts the texture's
 * top level in place of the back buffer and keeps references to the surfaces needed to go back;
 * unbinding restores them. The finished image can then be copied into a texture cache entry or
 * written back to RDRAM through the frame buffer emulator.
 */
#include "backend/direct3d/direct3d_render_texture_surface.h"

#include <d3dx9.h>

#include <new>

#include "backend/device_state_cache.h"
#include "backend/direct3d/direct3d_frame_buffer_emulator.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/frame_buffer_rules.h"
#include "backend/render_texture_records.h"
#include "shell/options.h"
#include "texture/direct3d/direct3d_device_texture.h"
#include "texture/texture_cache.h"

namespace {

// Clears the caller's pointer as well, so a second call on the same pointer does nothing.
template <typename T> void ReleaseObject(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

void ReleaseTileReference(void* handle) {
    static_cast<IUnknown*>(handle)->Release();
}

// Stages that still hold the texture let go of it.
void UnbindStages(void* handle) {
    // Stages without a texture hold null, so a null handle would match all of those.
    if (handle == nullptr) return;
    for (uint32_t stage = 0; stage < uint32_t(kCachedStageCount); stage++)
        if (g_deviceStateCache.stageTextures[stage] == handle)
            g_deviceStateCache.CacheTexture(stage, nullptr);
}

} // namespace

Direct3DRenderTextureSurface::Direct3DRenderTextureSurface(uint32_t w, uint32_t h,
                                                           RenderTextureRecord* owner, int32_t use)
    : RenderTextureSurface(w, h, owner, use) {
    auto* texture = new (std::nothrow) Direct3DDeviceTexture(w, h, use);
    deviceTexture = texture;
    // A texture the device made smaller than asked cannot hold the image.
    if (texture != nullptr && texture->Texture() != nullptr && texture->surfaceWidth >= w &&
        texture->surfaceHeight >= h) {
        // Set only on success, and the factory reads a width of 0 as failure. For a request of 640
        // by 480 answered with a 512 by 512 texture, 512 is below 640 and the size is not set.
        width = w;
        height = h;
    }
}

Direct3DRenderTextureSurface::~Direct3DRenderTextureSurface() {
    UnbindOnDelete();
    ReleaseObject(savedBackBuffer);
    ReleaseObject(savedDepthSurface);
    // Tiles and stages are matched by the native texture pointer, so both must let go before the
    // texture object is deleted and that pointer is lost.
    if (deviceTexture != nullptr) {
        ForgetTilesHolding(deviceTexture->GetNativeTexture(), &ReleaseTileReference);
        UnbindStages(deviceTexture->GetNativeTexture());
    }
    delete deviceTexture;
    deviceTexture = nullptr;
    boundAsTarget = 0;
}

Direct3DDeviceTexture* Direct3DRenderTextureSurface::Texture() const {
    return static_cast<Direct3DDeviceTexture*>(deviceTexture);
}

// Asking for the state the surface is already in succeeds without touching the device, so the
// saved references are taken once per binding.
bool Direct3DRenderTextureSurface::BindAsRenderTarget(bool on) {
    if (usage != kSurfaceUsageRenderTarget) return false;
    IDirect3DDevice9* device = g_direct3DDevice;
    if (on) {
        if (boundAsTarget) return true;
        if (device == nullptr || Texture() == nullptr || Texture()->Texture() == nullptr ||
            width == 0)
            return false;
        // Both getters add a reference, held until unbinding or destruction. What is saved is the
        // swap chain's back buffer and not the current target, so unbinding goes to the back
        // buffer even if another target was set before.
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &savedBackBuffer)))
            savedBackBuffer = nullptr;
        if (FAILED(device->GetDepthStencilSurface(&savedDepthSurface))) savedDepthSurface = nullptr;
        IDirect3DSurface9* level = nullptr;
        if (FAILED(Texture()->Texture()->GetSurfaceLevel(0, &level)) || level == nullptr) {
            ReleaseObject(savedBackBuffer);
            ReleaseObject(savedDepthSurface);
            return false;
        }
        const HRESULT hr = device->SetRenderTarget(0, level);
        // The device holds its own reference to a target that was set, so this one can go at once,
        // whether or not the call succeeded.
        level->Release();
        if (FAILED(hr)) {
            ReleaseObject(savedBackBuffer);
            ReleaseObject(savedDepthSurface);
            return false;
        }
        // The back buffer's depth surface stays, unless it is too small for this target.
        D3DSURFACE_DESC depth{};
        // Direct3D 9 needs a depth surface at least as large as the target in both directions.
        // With a 640 by 480 depth surface and a 1024 by 512 target, 640 is below 1024 and depth is
        // detached; a 320 by 240 target keeps it.
        depthDetached_ = savedDepthSurface != nullptr &&
                         SUCCEEDED(savedDepthSurface->GetDesc(&depth)) &&
                         (depth.Width < width || depth.Height < height);
        if (depthDetached_) device->SetDepthStencilSurface(nullptr);
        boundAsTarget = 1;
        return true;
    }
    if (!boundAsTarget) return true;
    if (savedBackBuffer == nullptr || device == nullptr) return false;
    device->SetRenderTarget(0, savedBackBuffer);
    // Depth goes back after the back buffer, since it was detached for being smaller than the
    // texture that was the target until then.
    if (depthDetached_ && savedDepthSurface != nullptr)
        device->SetDepthStencilSurface(savedDepthSurface);
    depthDetached_ = false;
    boundAsTarget = 0;
    ReleaseObject(savedBackBuffer);
    ReleaseObject(savedDepthSurface);
    return true;
}

void Direct3DRenderTextureSurface::CopyIntoCachedTexture(CachedTexture* entry) {
    if (entry == nullptr || record == nullptr) return;
    auto* target = dynamic_cast<Direct3DDeviceTexture*>(entry->deviceTexture);
    if (target == nullptr || target->Texture() == nullptr || Texture() == nullptr ||
        Texture()->Texture() == nullptr)
        return;
    // The surface must not be the active target while its pixels are read, so it is unbound for
    // the copy and bound again at the end.
    const bool wasBound = boundAsTarget != 0;
    if (wasBound) BindAsRenderTarget(false);
    const RenderTextureRecord& r = *record;
    const TextureSourceDesc& d = entry->key;
    const SurfaceCopyRect from = RenderTextureCopyRect(
        r.image.address, r.image.bytesPerRow, r.image.size, r.bufferScaleX, r.bufferScaleY, width,
        height, d.address, d.left, d.top, d.convertWidth, d.convertHeight);
    IDirect3DSurface9* to = nullptr;
    IDirect3DSurface9* level = nullptr;
    target->Texture()->GetSurfaceLevel(0, &to);
    Texture()->Texture()->GetSurfaceLevel(0, &level);
    // A render target is read through a system-memory copy.
    IDirect3DSurface9* source = g_direct3DReadBack.Readable(level);
    if (from.valid && to != nullptr && source != nullptr) {
        RECT sourceRect{LONG(from.left), LONG(from.top), LONG(from.right), LONG(from.bottom)};
        // The target rectangle is cut to the texture's real size: a convertWidth of 320 on a
        // surface 256 wide gives 256. The source rectangle is not cut along with it, so the image
        // is scaled to fit with point sampling.
        const uint32_t w =
            d.convertWidth < target->surfaceWidth ? d.convertWidth : target->surfaceWidth;
        const uint32_t h =
            d.convertHeight < target->surfaceHeight ? d.convertHeight : target->surfaceHeight;
        RECT targetRect{0, 0, LONG(w), LONG(h)};
        // The last argument is a colour key: opaque black pixels arrive as transparent black.
        if (w > 0 && h > 0)
            D3DXLoadSurfaceFromSurface(to, nullptr, &targetRect, source, nullptr, &sourceRect,
                                       D3DX_FILTER_POINT, 0xFF000000);
    }
    target->UpdateFillFlags();
    ReleaseObject(to);
    ReleaseObject(level);
    if (wasBound) BindAsRenderTarget(true);
}

// The index picks the record that says where in RDRAM the image goes, while the pixels come from
// this surface, so the caller must pass the index that belongs to it.
void Direct3DRenderTextureSurface::WriteToRdram(int32_t index) {
    if (!g_effectiveGameOptions.renderTextureWriteBack || index < 0 || index >= kRenderTextureCount)
        return;
    // The cast also gives null when the current emulator is of another kind, and then nothing is
    // written.
    auto* emulator = dynamic_cast<Direct3DFrameBufferEmulator*>(g_frameBufferEmulator);
    if (emulator == nullptr || Texture() == nullptr || Texture()->Texture() == nullptr) return;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(Texture()->Texture()->GetSurfaceLevel(0, &level)) || level == nullptr) return;
    const RdramWriteBack target = RenderTextureWriteBack(g_renderTextures[index]);
    emulator->WriteSurfaceToRdram(target, level);
    level->Release();
}
