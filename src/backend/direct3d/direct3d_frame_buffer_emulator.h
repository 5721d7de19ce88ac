// The frame-buffer emulation of the Direct3D back end: reads of the back buffer and of
// render-target surfaces into RDRAM and into back-buffer copies.
#pragma once

#include <d3d9.h>

#include "backend/frame_buffer_emulator.h"

// A surface the CPU may lock: the surface itself outside the default pool, else a
// system-memory copy made with GetRenderTargetData (a multisampled target is resolved
// first). Copies are kept for reuse until Release.
class Direct3DReadBack {
  public:
    ~Direct3DReadBack() { Release(); }
    // Borrowed; valid until the next call or Release. Null when the surface cannot be read.
    IDirect3DSurface9* Readable(IDirect3DSurface9* surface);
    void Release();

  private:
    IDirect3DSurface9* systemCopy_ = nullptr;
    IDirect3DSurface9* resolved_ = nullptr;
    IDirect3DDevice9* device_ = nullptr; // the device the copies belong to
};

extern Direct3DReadBack g_direct3DReadBack;

class Direct3DFrameBufferEmulator : public FrameBufferEmulator {
  public:
    void GrabBackBufferIntoRenderTexture(int32_t slot, const ColorImageRecord& image,
                                         const int32_t* rect) override;
    void WriteBackBufferToRdram(const RdramWriteBack& target) override;
    void DeleteRenderTextureSurfaces() override;
    void WriteSurfaceToRdram(const RdramWriteBack& target, IDirect3DSurface9* surface);
};
