// The Direct3D 9 display device.
#pragma once

#include <d3d9.h>

#include <memory>

#include "backend/direct3d/direct3d_device_sink.h"
#include "backend/graphics_context.h"
#include "backend/queued_work_wait.h"

struct OverlayText;

struct Direct3DModeInfo {
    uint32_t width, height, format, refreshRate, behaviorFlags, depthStencilFormat;
};

struct Direct3DDeviceInfo {
    uint32_t deviceType; // 1 HAL, 2 REF
    D3DCAPS9 caps;
    const char* typeName;
    uint8_t canRenderWindowed;
    uint32_t modeCount;
    Direct3DModeInfo modes[150];
    uint8_t windowed;
    uint32_t multisampleType;
};

struct Direct3DAdapterInfo {
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktopMode;
    uint32_t deviceCount;
    Direct3DDeviceInfo devices[5];
};

constexpr int kMaxDirect3DAdapters = 10;

class Direct3DGraphicsContext : public GraphicsContext {
  public:
    Direct3DGraphicsContext();
    ~Direct3DGraphicsContext() override;

    bool OpenDisplay(HostHandle mainWindow, HostHandle statusBar, uint32_t width, uint32_t height,
                     bool windowed) override;
    void CloseDisplay() override;
    void ClearTargets(uint32_t flags, uint32_t color, float depth) override;
    void PresentFrame(int flags) override;
    int SwitchScreenMode() override;
    // Waits, at most a second, for an event query issued after the work queued so far;
    // after a wait that ran out, not again until the device is reset or made again.
    void FinishQueuedWork() override;
    virtual void WriteSurfaceImage(const char* path, IDirect3DSurface9* surface, bool open);

    HRESULT EnumerateAdapters();
    bool ChooseDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT* chosen);
    uint32_t FindFullScreenMode();
    HRESULT StartRenderDevice(bool windowedArgument);
    HRESULT CreateRenderDevice();
    HRESULT RecoverLostDevice();
    HRESULT RebuildForScreenMode();
    HRESULT FallBackToWindowedDevice();
    void ApplyWindowStyle();
    HRESULT ReleaseDeviceObjects();
    bool IsMultisampleActive() const { return multisampleActive != 0; }
    D3DFORMAT GetDisplayFormat() const { return D3DFORMAT(displayFormat); }
    const char* GetAdapterDescription() const;

    IDirect3D9* direct3D = nullptr;
    IDirect3DDevice9* device = nullptr;
    uint32_t behaviorFlags = 0;
    D3DPRESENT_PARAMETERS presentParameters{};
    D3DSURFACE_DESC backBufferDesc{};
    int32_t currentAdapter = 0;
    uint32_t minDepthBits = 16;
    uint32_t minStencilBits = 0;
    Direct3DAdapterInfo adapters[kMaxDirect3DAdapters]{};
    uint32_t adapterCount = 0;
    uint32_t displayFormat = D3DFMT_A8R8G8B8;
    uint8_t multisampleActive = 0;
    void* overlayFontHandle = nullptr;
    IUnknown* overlayFont = nullptr;
    uint8_t overlayFontReady = 0;
    QueuedWorkWait queuedWorkWait;

    // The two eye targets side by side over the back buffer, as the present shows them.
    void ComposeEyeImages();

  private:
    Direct3DDeviceInfo& CurrentDevice();
    void ReadBackBufferDesc();
    bool CreateOverlayFont();
    void DrawOverlayText(const OverlayText& text);
    std::unique_ptr<Direct3DDeviceSink> sink_;
};

extern IDirect3DDevice9* g_direct3DDevice;
extern D3DCAPS9 g_direct3DCaps;
extern int32_t g_maxMultisampleType;
extern uint32_t g_maxAnisotropy;
extern D3DADAPTER_IDENTIFIER9 g_adapterIdentifier;
// Adapter 0 as the capability probe found it; all zero before the probe ran.
const D3DADAPTER_IDENTIFIER9* AdapterIdentifierRecord();
extern IDirect3DSurface9* g_stereoSurface;
extern IDirect3DSurface9* g_leftEyeTarget;
extern IDirect3DSurface9* g_rightEyeTarget;
extern IDirect3DSurface9* g_leftEyeDepth;
extern IDirect3DSurface9* g_rightEyeDepth;
#include "dlist/display_list.h" // g_screenClearPending

// Reports a Direct3D failure in its fixed text; returns the code.
HRESULT ReportDirect3DError(HRESULT code, int kind);
bool CheckDirect3DResult(HRESULT hr);
// Start-up measurement of the first adapter (FSAA, anisotropy, vertex shaders).
void ProbeDirect3DCapabilities();
