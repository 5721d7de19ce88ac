/*
 * Creates, locks and destroys the Direct3D 9 texture behind a DeviceTexture. The constructor picks
 * a format from display, usage and quality, lets D3DX adjust format and size to the device, and
 * stores the resulting surface size and scale for the base class's texel writers. If creation
 * fails, apiObject stays null and Lock returns false, so callers must be ready for a texture with
 * no API object. The destructor also clears the shared tile table, whose entries hold their own
 * references.
 */
#include "texture/direct3d/direct3d_device_texture.h"

#include <d3dx9.h>

#include "backend/direct3d/direct3d_graphics_context.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/options.h"

namespace {
bool Is16BitDisplay(D3DFORMAT f) {
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 ||
           f == D3DFMT_A4R4G4B4 || f == D3DFMT_X4R4G4B4;
}

// The texel writers handle these four formats only.
bool IsWritableFormat(D3DFORMAT f) {
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A4R4G4B4 ||
           f == D3DFMT_X4R4G4B4;
}

// Without a Direct3D context the display is taken to be 32-bit, so the choice of format still
// works.
D3DFORMAT CurrentDisplayFormat() {
    auto* context = dynamic_cast<Direct3DGraphicsContext*>(GetCurrentGraphicsContext());
    return context ? context->GetDisplayFormat() : D3DFMT_A8R8G8B8;
}
} // namespace

// Usages 1 and 2 follow the display depth and ignore quality. For other usages quality can
// override the depth: 1 gives 32-bit texels on a 16-bit display, and 2 gives 16-bit texels on a
// 32-bit one.
D3DFORMAT ChooseTextureFormat(D3DFORMAT display, int32_t usage, uint32_t quality) {
    if (Is16BitDisplay(display)) {
        if (usage == 1) return D3DFMT_A4R4G4B4;
        if (usage == 2) return D3DFMT_X4R4G4B4;
        return quality == 1 ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4;
    }
    if (usage == 1) return D3DFMT_A8R8G8B8;
    if (usage == 2) return D3DFMT_X8R8G8B8;
    return quality == 2 ? D3DFMT_A4R4G4B4 : D3DFMT_A8R8G8B8;
}

Direct3DDeviceTexture::Direct3DDeviceTexture(uint32_t w, uint32_t h, int32_t use)
    : DeviceTexture(w, h, use) {
    // A zero size is raised to 1, which also keeps the scale divisions from dividing by zero.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    IDirect3DTexture9* texture = CreateApiTexture(w, h, use);
    width = w;
    height = h;
    apiObject = texture;
}

IDirect3DTexture9* Direct3DDeviceTexture::CreateApiTexture(uint32_t w, uint32_t h, int32_t use) {
    if (g_direct3DDevice == nullptr) return nullptr;
    D3DFORMAT format =
        ChooseTextureFormat(CurrentDisplayFormat(), use, g_pluginOptions.TextureQuality);
    surfaceWidth = width = w;
    surfaceHeight = height = h;
    DWORD usageFlags = use == 1 ? D3DUSAGE_RENDERTARGET : 0;
    // Direct3D 9 accepts render targets only in the default pool; the others use the managed pool,
    // where textures can be locked and survive a device reset.
    D3DPOOL pool = use == 1 ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    UINT sw = w, sh = h, levels = 1;
    D3DFORMAT checked = format;
    // The call rewrites sw, sh and checked to what the device supports. On a device that needs
    // powers of two, a width of 48 becomes 64 and scaleS becomes about 1.33, while width stays 48.
    if (FAILED(D3DXCheckTextureRequirements(g_direct3DDevice, &sw, &sh, &levels, usageFlags,
                                            &checked, pool)))
        return nullptr;
    // A substitute the texel writers cannot fill is refused rather than written wrongly.
    if (!IsWritableFormat(checked)) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    if (!CheckDirect3DResult(
            D3DXCreateTexture(g_direct3DDevice, sw, sh, 1, usageFlags, checked, pool, &texture)))
        return nullptr;
    surfaceWidth = sw;
    surfaceHeight = sh;
    scaleT = float(surfaceHeight) / float(height);
    scaleS = float(surfaceWidth) / float(width);
    // This must follow the format really created, not the one asked for, since GetBytesPerTexel
    // and so every texel write depend on it.
    is16Bit = (checked == D3DFMT_A8R8G8B8 || checked == D3DFMT_X8R8G8B8) ? 0 : 1;
    return texture;
}

Direct3DDeviceTexture::~Direct3DDeviceTexture() {
    // Tiles bound to this texture let go of it and of their reference to its API object, so
    // nothing reads through a tile's pointer after the texture goes.
    for (TileTextureInfo& tile : g_tileTextures) {
        if (tile.textureObject != this) continue;
        // The tile holds a COM reference of its own, separate from the one this object releases
        // below.
        if (tile.apiTexture != nullptr) static_cast<IUnknown*>(tile.apiTexture)->Release();
        tile.apiTexture = nullptr;
        tile.textureObject = nullptr;
        // Flags the texture state as changed, since a bound tile has just lost its texture.
        g_textureStateChanged = 1;
    }
    if (Texture() != nullptr) Texture()->Release();
    apiObject = nullptr;
    width = height = 0;
}

bool Direct3DDeviceTexture::Lock(TextureLockInfo& info) {
    if (Texture() == nullptr) return false;
    D3DLOCKED_RECT locked;
    // Fails for a texture in the default pool that was not created as dynamic, which includes the
    // render targets made here.
    if (FAILED(Texture()->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK))) return false;
    info.width = uint16_t(width);
    info.height = uint16_t(height);
    info.surfaceWidth = uint16_t(surfaceWidth);
    info.surfaceHeight = uint16_t(surfaceHeight);
    info.pitch = locked.Pitch;
    info.pixels = locked.pBits;
    return true;
}

void Direct3DDeviceTexture::Unlock(TextureLockInfo&) {
    if (Texture() != nullptr) Texture()->UnlockRect(0);
}

Direct3DDeviceTexture* Direct3DDeviceTexture::CreateLockableCopy() {
    auto* copy = new Direct3DDeviceTexture(width, height, 0);
    if (copy->Texture() == nullptr || Texture() == nullptr || g_direct3DDevice == nullptr) {
        delete copy;
        return nullptr;
    }
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    Texture()->GetSurfaceLevel(0, &from);
    copy->Texture()->GetSurfaceLevel(0, &to);
    if (from && to) g_direct3DDevice->UpdateSurface(from, nullptr, to, nullptr);
    // GetSurfaceLevel adds a reference to each surface it returns, so each one is released here.
    if (from) from->Release();
    if (to) to->Release();
    return copy;
}

void Direct3DDeviceTexture::SetAlphaFromIntensity() {
    TextureLockInfo info;
    if (Lock(info)) {
        // The first lock only tests whether locking works. It has to be released because the base
        // method takes its own lock, and a level cannot be locked twice.
        Unlock(info);
        DeviceTexture::SetAlphaFromIntensity();
        return;
    }
    Direct3DDeviceTexture* copy = CreateLockableCopy();
    if (copy == nullptr) return;
    copy->DeviceTexture::SetAlphaFromIntensity();
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    copy->Texture()->GetSurfaceLevel(0, &from);
    Texture()->GetSurfaceLevel(0, &to);
    if (from && to) g_direct3DDevice->UpdateSurface(from, nullptr, to, nullptr);
    if (from) from->Release();
    if (to) to->Release();
    delete copy;
}
