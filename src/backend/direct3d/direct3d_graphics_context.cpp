/*
 * Creates, presents, resets and tears down the Direct3D 9 device of a graphics context.
 * OpenDisplay builds a table of adapters, devices and modes, then creates the device from it; the
 * table is kept, so a later switch of screen mode needs no new enumeration. The device is shared
 * as g_direct3DDevice, and cached state calls reach it through the sink attached to
 * g_deviceStateCache, so the three have to be set up and cleared together. PresentFrame shows the
 * picture and also notices a lost device, which RecoverLostDevice resets after
 * ReleaseDeviceObjects has dropped what depends on it.
 */
#include "backend/direct3d/direct3d_graphics_context.h"

#include <d3dx9.h>

#include <string>

#include "texture/direct3d/direct3d_device_texture.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "backend/direct3d/direct3d_frame_buffer_emulator.h"
#include "backend/direct3d_rules.h"
#include "backend/frame_buffer_emulator.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/settings.h"
#include "texture/texture_cache.h"

// Borrowed: the context's device member holds the reference. Set once creation has succeeded, and
// cleared before that device is released.
IDirect3DDevice9* g_direct3DDevice = nullptr;
// Filled by OpenDisplay once a device exists; before that it is all zero and reads as no
// capabilities.
D3DCAPS9 g_direct3DCaps;
// Both eye pictures side by side, made on demand by ComposeEyeImages.
IDirect3DSurface9* g_stereoSurface = nullptr;
IDirect3DSurface9* g_leftEyeTarget = nullptr;
IDirect3DSurface9* g_rightEyeTarget = nullptr;
IDirect3DSurface9* g_leftEyeDepth = nullptr;
IDirect3DSurface9* g_rightEyeDepth = nullptr;

namespace {

// The screen mode g_stereoSurface was made in; when it differs from the context's mode the surface
// is made again.
uint8_t g_stereoSurfaceWindowed = 0;

// Nulling the pointer makes a second release do nothing, which the teardown methods rely on
// because they can run more than once for the same objects.
template <typename T> void ReleaseObject(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Holds the plugin lock for a scope. PresentFrame and OpenDisplay call ClearTargets while they
// hold it already, so PluginLock has to let the same thread acquire it again.
class ContextLock {
  public:
    explicit ContextLock(PluginLock& lock) : lock_(lock) { lock_.Acquire(); }
    ~ContextLock() { lock_.Release(); }

  private:
    PluginLock& lock_;
};

constexpr uint32_t kMaxScratchModes = 100;
constexpr uint32_t kMaxAdapterFormats = 20;

// Carries the fixed arguments of CheckDepthFormat through the void pointer of
// ChooseDepthStencilFormatFrom. It lives on the caller's stack, so it is valid during that call
// only.
struct DepthCheckContext {
    IDirect3D9* d3d;
    UINT adapter;
    D3DDEVTYPE type;
    D3DFORMAT format;
};

// A candidate passes when the adapter can make a depth surface of it and that surface can be
// paired with the render target. The one format stands for both display and render target.
bool CheckDepthFormat(void* user, uint32_t candidate) {
    auto* c = static_cast<DepthCheckContext*>(user);
    return SUCCEEDED(c->d3d->CheckDeviceFormat(c->adapter, c->type, c->format,
                                               D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                               D3DFORMAT(candidate))) &&
           SUCCEEDED(c->d3d->CheckDepthStencilMatch(c->adapter, c->type, c->format, c->format,
                                                    D3DFORMAT(candidate)));
}

// Since this accepts whatever it is given, the first entry in the list of tries in
// EnumerateAdapters wins.
bool AcceptAnyDeviceBehavior(const D3DCAPS9&, DWORD, D3DFORMAT) {
    return true;
}

} // namespace

bool CheckDirect3DResult(HRESULT hr) {
    return SUCCEEDED(hr);
}

// Hands the code back unchanged, so a caller can report and return in one statement. The message
// box is used only for a windowed context with no screen switch requested; otherwise, also when
// there is no context, the text goes to the status bar.
HRESULT ReportDirect3DError(HRESULT code, int kind) {
    char text[512];
    FormatDirect3DError(text, sizeof text, uint32_t(code), kind);
    OutputDebugStringA(text);
    GraphicsContext* context = GetCurrentGraphicsContext();
    if (g_runtimeState.windowSwitchRequested == 0 && context != nullptr &&
        context->IsWindowedMode())
        GetPlatform().ShowMessageBox("str", text, true);
    else
        ShowStatusBarText(text);
    return code;
}

Direct3DGraphicsContext::Direct3DGraphicsContext() {}

Direct3DGraphicsContext::~Direct3DGraphicsContext() {
    if (overlayFontHandle != nullptr) DeleteObject(HGDIOBJ(overlayFontHandle));
    GraphicsContext* current = GetCurrentGraphicsContext();
    if (current == this || current == nullptr)
        CloseDisplay();
    else
        current->CloseDisplay();
}

Direct3DDeviceInfo& Direct3DGraphicsContext::CurrentDevice() {
    // A device number of 5 or more falls back to the first device of the current adapter.
    uint32_t index = g_pluginOptions.DirectXDevice < 5 ? g_pluginOptions.DirectXDevice : 0;
    return adapters[currentAdapter].devices[index];
}

const char* Direct3DGraphicsContext::GetAdapterDescription() const {
    return adapters[currentAdapter].identifier.Description;
}

bool Direct3DGraphicsContext::ChooseDepthStencilFormat(UINT adapter, D3DDEVTYPE type,
                                                       D3DFORMAT adapterFormat, D3DFORMAT* chosen) {
    DepthCheckContext check{direct3D, adapter, type, adapterFormat};
    uint32_t format = 0;
    if (!ChooseDepthStencilFormatFrom(minDepthBits, minStencilBits, &CheckDepthFormat, &check,
                                      &format))
        return false;
    *chosen = D3DFORMAT(format);
    return true;
}

// For each adapter this collects the display modes, then tests the HAL and REF devices against
// them, and at the end selects the first device that can render in a window. Adapters and devices
// are counted only once they prove usable, so a rejected one leaves its slot to the next. The
// 0x8200000x codes have the top bit set, so FAILED recognises them.
HRESULT Direct3DGraphicsContext::EnumerateAdapters() {
    bool halPresent = false, halCompatible = false, halDesktopFormat = false, halMode = false;
    adapterCount = 0;
    UINT systemAdapters = direct3D->GetAdapterCount();
    for (UINT a = 0; a < systemAdapters && adapterCount < kMaxDirect3DAdapters; a++) {
        Direct3DAdapterInfo& info = adapters[adapterCount];
        std::memset(&info, 0, sizeof info);
        direct3D->GetAdapterIdentifier(a, 0, &info.identifier);
        direct3D->GetAdapterDisplayMode(a, &info.desktopMode);

        D3DFORMAT formats[kMaxAdapterFormats];
        uint32_t formatCount = 0;
        // The desktop format goes first, and index 0 keeps that meaning below, where it decides
        // about windowed rendering.
        formats[formatCount++] = info.desktopMode.Format;
        AdapterMode scratch[kMaxScratchModes];
        uint32_t scratchCount = 0;
        UINT modeCount = direct3D->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
        for (UINT m = 0; m < modeCount; m++) {
            D3DDISPLAYMODE mode;
            if (FAILED(direct3D->EnumAdapterModes(a, D3DFMT_X8R8G8B8, m, &mode))) continue;
            if (mode.Width < 320 || mode.Height < 200) continue;
            bool merged = false;
            for (uint32_t s = 0; s < scratchCount; s++) {
                AdapterMode& known = scratch[s];
                // One size at several refresh rates becomes a single entry with the highest: 640 x
                // 480 at 60 and at 75 Hz is kept once, with 75.
                if (known.width == mode.Width && known.height == mode.Height &&
                    known.format == uint32_t(mode.Format)) {
                    if (mode.RefreshRate > known.refreshRate) known.refreshRate = mode.RefreshRate;
                    merged = true;
                    break;
                }
            }
            // With the scratch table full, new sizes are dropped, but the merge above still raises
            // the rates of known ones.
            if (merged || scratchCount >= kMaxScratchModes) continue;
            scratch[scratchCount++] = {mode.Width, mode.Height, uint32_t(mode.Format),
                                       mode.RefreshRate};
            bool knownFormat = false;
            for (uint32_t f = 0; f < formatCount; f++)
                knownFormat |= formats[f] == mode.Format;
            if (!knownFormat && formatCount < kMaxAdapterFormats)
                formats[formatCount++] = mode.Format;
        }
        std::qsort(scratch, scratchCount, sizeof scratch[0], &CompareAdapterModes);

        g_pluginOptions.DirectXAntiAliasingValue =
            NormalizeAntiAliasing(g_pluginOptions.DirectXAntiAliasingValue);
        const D3DDEVTYPE types[2] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
        for (D3DDEVTYPE type : types) {
            // deviceCount moves on only when a mode was found, so after a failed HAL the same slot
            // is cleared and used for REF.
            Direct3DDeviceInfo& dev = info.devices[info.deviceCount];
            std::memset(&dev, 0, sizeof dev);
            dev.deviceType = type;
            if (FAILED(direct3D->GetDeviceCaps(a, type, &dev.caps))) continue;
            dev.typeName = type == D3DDEVTYPE_HAL ? "HAL" : "REF";
            uint32_t wanted = g_pluginOptions.DirectXAntiAliasingValue;
            // Limits the wanted level to the global maximum: 8 with a maximum of 4 gives 4, and 2
            // stays 2. A maximum below 1 gives 0, no multisampling.
            dev.multisampleType =
                g_maxMultisampleType < 1
                    ? 0
                    : (wanted < uint32_t(g_maxMultisampleType) ? wanted
                                                               : uint32_t(g_maxMultisampleType));

            // These three arrays run parallel to formats: creation flags, depth format, and
            // whether the format can be used at all.
            DWORD flagsOf[kMaxAdapterFormats] = {};
            D3DFORMAT depthOf[kMaxAdapterFormats] = {};
            bool confirmed[kMaxAdapterFormats] = {};
            for (uint32_t f = 0; f < formatCount; f++) {
                if (FAILED(direct3D->CheckDeviceType(a, type, formats[f], formats[f], FALSE)))
                    continue;
                if (type == D3DDEVTYPE_HAL) {
                    halPresent = halCompatible = true;
                    if (f == 0) halDesktopFormat = true;
                }
                // Vertex processing modes in order of preference. A card with hardware transform
                // and the pure-device capability gets hardware plus pure; with ForceSoftwareTnL
                // software comes first; without hardware transform software is the sole entry. Six
                // slots fit the longest list: two forced ones, pure, hardware, mixed and software.
                DWORD tries[6];
                int tryCount = 0;
                if (dev.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
                    if (g_pluginOptions.ForceSoftwareTnL) {
                        tries[tryCount++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                        tries[tryCount++] = D3DCREATE_MIXED_VERTEXPROCESSING;
                    }
                    if (dev.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
                        tries[tryCount++] =
                            D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
                    tries[tryCount++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
                    tries[tryCount++] = D3DCREATE_MIXED_VERTEXPROCESSING;
                }
                tries[tryCount++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                for (int t = 0; t < tryCount; t++) {
                    if (AcceptAnyDeviceBehavior(dev.caps, tries[t], formats[f])) {
                        flagsOf[f] = tries[t];
                        confirmed[f] = true;
                        break;
                    }
                }
                // The device is created with an automatic depth buffer, so a format without a
                // matching depth format is of no use.
                if (confirmed[f] && !ChooseDepthStencilFormat(a, type, formats[f], &depthOf[f]))
                    confirmed[f] = false;
            }
            // Joins each mode to the confirmed format it uses. Flags and depth format are stored
            // with the mode, so CreateRenderDevice can take the flags straight from the table. The
            // limit of 150 is also the size of the array in FindFullScreenMode.
            for (uint32_t s = 0; s < scratchCount && dev.modeCount < 150; s++) {
                for (uint32_t f = 0; f < formatCount; f++) {
                    if (!confirmed[f] || uint32_t(formats[f]) != scratch[s].format) continue;
                    dev.modes[dev.modeCount++] = {scratch[s].width,  scratch[s].height,
                                                  scratch[s].format, scratch[s].refreshRate,
                                                  flagsOf[f],        uint32_t(depthOf[f])};
                    if (type == D3DDEVTYPE_HAL) halMode = true;
                    break;
                }
            }
            // Windowed rendering draws in the desktop format, hence index 0. A device with no
            // full-screen mode is still not counted, even when this flag is set.
            if (confirmed[0]) dev.canRenderWindowed = dev.windowed = 1;
            if (dev.modeCount > 0) info.deviceCount++;
            if (info.deviceCount >= 5) break;
        }
        if (info.deviceCount > 0) adapterCount++;
    }
    if (adapterCount == 0) return 0x82000003;
    for (uint32_t a = 0; a < adapterCount; a++) {
        for (uint32_t d = 0; d < adapters[a].deviceCount; d++) {
            const Direct3DDeviceInfo& dev = adapters[a].devices[d];
            // HAL is entered before REF, so within an adapter a usable HAL device is found first.
            if (!dev.windowed) continue;
            currentAdapter = int32_t(a);
            windowed = 1;
            if (dev.deviceType == D3DDEVTYPE_REF) {
                // The reference device renders in software, so the user is told why no HAL device
                // was taken: the chain picks the first requirement that was not met. Enumeration
                // still succeeds.
                HRESULT code = !halPresent         ? 0x82000005
                               : !halMode          ? 0x82000006
                               : !halCompatible    ? 0x82000007
                               : !halDesktopFormat ? 0x82000008
                                                   : 0x82000009;
                ReportDirect3DError(code, 2);
            }
            return S_OK;
        }
    }
    // Adapters were found, but none has a device confirmed for the desktop format.
    return 0x82000004;
}

uint32_t Direct3DGraphicsContext::FindFullScreenMode() {
    const Direct3DDeviceInfo& dev = CurrentDevice();
    // Filled in the order of dev.modes, so the index that comes back is valid for that table too.
    ModeSize sizes[150];
    for (uint32_t i = 0; i < dev.modeCount; i++)
        sizes[i] = {dev.modes[i].width, dev.modes[i].height, dev.modes[i].format};
    return FindFullScreenModeIn(sizes, dev.modeCount, g_displayState.fullScreenWidth,
                                g_displayState.fullScreenHeight, g_pluginOptions.ColorQuality);
}

void Direct3DGraphicsContext::ApplyWindowStyle() {
    HWND main = HWND(g_hostMainWindow);
    if (windowed) {
        // Starts from the saved style, not the current one, so the normal frame returns after full
        // screen. Without the sizing frame and maximize box the user cannot drag the window to
        // another size.
        SetWindowLongA(main, GWL_STYLE,
                       LONG(g_savedMainWindowStyle & ~(WS_THICKFRAME | WS_MAXIMIZEBOX)));
        if (IsWindow(HWND(g_hostStatusBar)))
            SetWindowLongA(HWND(g_hostStatusBar), GWL_STYLE, LONG(g_savedStatusBarStyle & ~0x100u));
    } else {
        SetWindowLongA(main, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
    }
}

void Direct3DGraphicsContext::ReadBackBufferDesc() {
    // On failure backBufferDesc keeps its earlier content. The reference has to be given back, or
    // the next reset of the device fails.
    IDirect3DSurface9* back = nullptr;
    if (device != nullptr &&
        SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&backBufferDesc);
        back->Release();
    }
}

// Needs direct3D and the adapter table in place, and the windowed member equal to
// CurrentDevice().windowed: the member decides the window style, the device's flag the
// presentation settings. The callers therefore set both together.
HRESULT Direct3DGraphicsContext::CreateRenderDevice() {
    Direct3DDeviceInfo& dev = CurrentDevice();
    const Direct3DModeInfo& mode = dev.modes[FindFullScreenMode()];
    const Direct3DAdapterInfo& adapter = adapters[currentAdapter];
    ApplyWindowStyle();
    g_displayState.renderAreaBottomOffset = 0;
    g_displayState.renderAreaTopOffset = 0;

    PresentInputs in{};
    in.windowed = dev.windowed != 0;
    in.frameBufferType = g_pluginOptions.FrameBufferType;
    in.depthSetting = g_pluginOptions.DirectXDepthBufferSetting;
    in.multisampleType = dev.multisampleType;
    in.maxMultisampleType = g_maxMultisampleType;
    in.multisampleSupported = dev.multisampleType != 0 && g_maxMultisampleType > 0 &&
                              SUCCEEDED(direct3D->CheckDeviceMultiSampleType(
                                  0, D3DDEVTYPE_HAL, D3DFORMAT(mode.format), windowed,
                                  D3DMULTISAMPLE_TYPE(dev.multisampleType), nullptr));
    in.frameBufferLevel = g_effectiveGameOptions.frameBufferLevel;
    in.windowedWidth = g_displayState.windowedWidth;
    in.windowedHeight = g_displayState.windowedHeight;
    in.fullScreenWidth = g_displayState.fullScreenWidth;
    in.fullScreenHeight = g_displayState.fullScreenHeight;
    in.desktopFormat = adapter.desktopMode.Format;
    in.modeFormat = mode.format;
    in.modeRefreshRate = mode.refreshRate;
    in.fullScreenFrequency = g_displayState.fullScreenFrequency;
    PresentSettings s = BuildPresentSettings(in);

    multisampleActive = s.multisampleActive ? 1 : 0;
    if (s.fsaaTurnedOffForFrameBuffer)
        ShowStatusBarText("FSAA is turned off in order to use BackBuffer emulation");
    // The rate that was settled on is kept for later, but only in full screen, so a windowed start
    // does not overwrite the stored choice.
    if (!in.windowed) g_displayState.fullScreenFrequency = s.fullScreenFrequency;
    // From here on the render size follows the back buffer; the viewport in OpenDisplay and the
    // rectangles in PresentFrame are built from it.
    g_displayState.renderWidth = uint16_t(s.backBufferWidth);
    g_displayState.renderHeight = uint16_t(s.backBufferHeight);

    std::memset(&presentParameters, 0, sizeof presentParameters);
    presentParameters.Windowed = s.windowed;
    presentParameters.BackBufferCount = s.backBufferCount;
    // Direct3D makes and binds a depth buffer of the back buffer's size, and makes it anew on each
    // reset.
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.AutoDepthStencilFormat = D3DFORMAT(s.autoDepthStencilFormat);
    presentParameters.hDeviceWindow = HWND(g_hostMainWindow);
    presentParameters.Flags = s.flags;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_TYPE(s.multiSampleType);
    presentParameters.SwapEffect = D3DSWAPEFFECT(s.swapEffect);
    presentParameters.BackBufferFormat = D3DFORMAT(s.backBufferFormat);
    presentParameters.FullScreen_RefreshRateInHz = s.refreshRate;
    presentParameters.BackBufferWidth = s.backBufferWidth;
    presentParameters.BackBufferHeight = s.backBufferHeight;
    displayFormat = adapter.desktopMode.Format;

    HRESULT hr =
        direct3D->CreateDevice(currentAdapter, D3DDEVTYPE(dev.deviceType), HWND(g_hostMainWindow),
                               mode.behaviorFlags, &presentParameters, &device);
    // The second try changes nothing but multisampling. The change stays in presentParameters, so
    // a later reset uses it too, and multisampleActive is cleared to match.
    if (FAILED(hr) && presentParameters.MultiSampleType != D3DMULTISAMPLE_NONE) {
        ShowStatusBarText("Can not initialize DX8, try again without FSAA");
        presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
        multisampleActive = 0;
        hr = direct3D->CreateDevice(currentAdapter, D3DDEVTYPE(dev.deviceType),
                                    HWND(g_hostMainWindow), mode.behaviorFlags, &presentParameters,
                                    &device);
    }
    // A success code with a null device also counts as a failure and is returned as E_FAIL.
    if (FAILED(hr) || device == nullptr) {
        device = nullptr;
        if (g_runtimeState.windowSwitchRequested || !windowed)
            ShowStatusBarText("Can not initialize DX8, check your Direct settings");
        else
            ShowInfoBox("Can not initialize DX8, check your Direct settings");
        return FAILED(hr) ? hr : E_FAIL;
    }
    g_direct3DDevice = device;
    queuedWorkWait.Rearm();
    // The cache keeps a bare pointer to the sink, so sink_ owns it and must outlive the
    // attachment. Attaching also wipes the recorded states, which belonged to an earlier device.
    sink_ = std::make_unique<Direct3DDeviceSink>(device);
    g_deviceStateCache.AttachDevice(sink_.get());
    behaviorFlags = mode.behaviorFlags;
    // SWP_FRAMECHANGED makes Windows apply the frame of the style set by ApplyWindowStyle; the
    // size comes from the saved rectangle, right minus left and bottom minus top.
    if (windowed)
        SetWindowPos(HWND(g_hostMainWindow), HWND_NOTOPMOST, savedWindowRect.left,
                     savedWindowRect.top, savedWindowRect.right - savedWindowRect.left,
                     savedWindowRect.bottom - savedWindowRect.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    DescribeDirect3DDevice(descriptionText, sizeof descriptionText, dev.deviceType, behaviorFlags,
                           adapter.identifier.Description);
    ShowStatusBarText(descriptionText);
    ReadBackBufferDesc();
    active = 1;
    return S_OK;
}

// On failure the Direct3D object is released, and the original error comes back to the caller
// through ReportDirect3DError.
HRESULT Direct3DGraphicsContext::StartRenderDevice(bool windowedArgument) {
    windowed = windowedArgument ? 1 : 0;
    CurrentDevice().windowed = windowed;
    HRESULT hr = CreateRenderDevice();
    if (SUCCEEDED(hr)) {
        ready = 1;
        return S_OK;
    }
    ReleaseObject(direct3D);
    return ReportDirect3DError(hr, 1);
}

bool Direct3DGraphicsContext::OpenDisplay(HostHandle mainWindow, HostHandle statusBar,
                                          uint32_t width, uint32_t height, bool windowedArgument) {
    ShowStatusBarText("Initializing DirectX Device, please wait");
    HRESULT started;
    {
        ContextLock guard(lock);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (direct3D == nullptr) {
            // The lock is let go while the error is reported, so other threads are not held up. It
            // must be taken again before the return, because the guard's destructor releases it
            // once more.
            lock.Release();
            ReportDirect3DError(0x82000001, 1);
            lock.Acquire();
            return false;
        }
        HRESULT hr = EnumerateAdapters();
        if (FAILED(hr)) {
            ReleaseObject(direct3D);
            lock.Release();
            ReportDirect3DError(hr, 1);
            lock.Acquire();
            return false;
        }
        GraphicsContext::OpenDisplay(mainWindow, statusBar, width, height, windowedArgument);
        started = StartRenderDevice(windowedArgument);
        if (device != nullptr) {
            // One round for each back buffer and one for the front buffer: with BackBufferCount 1
            // there are two rounds, so old memory content does not show up on the screen.
            for (uint32_t i = 0; i < presentParameters.BackBufferCount + 1; i++) {
                ClearTargets(3, 0xFF000000, 1.0f);
                device->BeginScene();
                device->EndScene();
                PresentFrame(0);
            }
        }
        // Covers the full render area with depth 0 to 1. It goes through the cache so that the
        // record, wiped when the device was attached, holds a real viewport again.
        DeviceViewport vp{0,
                          uint32_t(g_displayState.renderAreaTopOffset),
                          g_displayState.renderWidth,
                          g_displayState.renderHeight,
                          0.0f,
                          1.0f};
        g_deviceStateCache.CacheViewport(vp);
    }
    if (device != nullptr) {
        device->GetDeviceCaps(&g_direct3DCaps);
        supportsMirrorAddressing =
            (g_direct3DCaps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRROR) ? 1 : 0;
        device->SetSoftwareVertexProcessing(g_pluginOptions.ForceSoftwareTnL != 0);
    }
    ShowStatusBarText("DirectX device is ready");
    return started == S_OK;
}

HRESULT Direct3DGraphicsContext::ReleaseDeviceObjects() {
    // Everything in the default pool goes, so that a reset can succeed; the renderer's
    // shaders and declaration go too and are made again on the restored device.
    if (HasRender()) g_pRender->ShutDownDevice();
    ReleaseObject(g_stereoSurface);
    ReleaseObject(g_leftEyeTarget);
    ReleaseObject(g_rightEyeTarget);
    ReleaseObject(g_leftEyeDepth);
    ReleaseObject(g_rightEyeDepth);
    if (g_frameBufferEmulator != nullptr) g_frameBufferEmulator->DeleteRenderTextureSurfaces();
    // The Direct3D emulator does this in its own override, but there may be no emulator. A second
    // Release finds null pointers and does nothing.
    g_direct3DReadBack.Release();
    g_textureCache.ReturnAllToPool();
    g_textureCache.FreeAll();
    return S_OK;
}

// Can be called again after it has run: the pointers are null by then and the steps fall through.
// The adapter table is not touched here, which RebuildForScreenMode depends on.
void Direct3DGraphicsContext::CloseDisplay() {
    GraphicsContext::CloseDisplay();
    if (device != nullptr) {
        ReleaseDeviceObjects();
        ReleaseObject(overlayFont);
        overlayFontReady = 0;
        // Detached before the device goes, so that later state calls return 0 instead of reaching
        // a released device. The sink itself is destroyed only after that.
        g_deviceStateCache.AttachDevice(nullptr);
        // Only this context's own device is withdrawn; a pointer set by another context stays.
        if (g_direct3DDevice == device) g_direct3DDevice = nullptr;
        ReleaseObject(device);
        sink_.reset();
    }
    ReleaseObject(direct3D);
}

void Direct3DGraphicsContext::ClearTargets(uint32_t flags, uint32_t color, float depth) {
    ContextLock guard(lock);
    if (device == nullptr) return;
    // The mask lets through colour (1) and depth (2): 3 clears both, 2 depth alone, and a stencil
    // bit (4) is dropped.
    device->Clear(0, nullptr, flags & 3, color, depth, 0);
}

// Needs a device and both eye targets; PresentFrame checks them and holds the lock during the
// call. When the surface cannot be made, g_stereoSurface stays null and the caller treats the
// frame as an ordinary one.
void Direct3DGraphicsContext::ComposeEyeImages() {
    UINT w = presentParameters.BackBufferWidth, h = presentParameters.BackBufferHeight;
    if (g_stereoSurface != nullptr && g_stereoSurfaceWindowed != windowed)
        ReleaseObject(g_stereoSurface);
    if (g_stereoSurface == nullptr) {
        // Twice the width for the two eyes, and one extra row: 640 x 480 gives 1280 x 481, with
        // the left eye at {0, 0, 640, 480} and the right at {640, 0, 1280, 480}. TRUE makes it
        // lockable, which the write into the extra row needs.
        if (FAILED(device->CreateRenderTarget(2 * w, h + 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                              TRUE, &g_stereoSurface, nullptr)))
            g_stereoSurface = nullptr;
        g_stereoSurfaceWindowed = windowed;
    }
    if (g_stereoSurface == nullptr) return;
    RECT left{0, 0, LONG(w), LONG(h)}, right{LONG(w), 0, LONG(2 * w), LONG(h)};
    device->StretchRect(g_leftEyeTarget, nullptr, g_stereoSurface, &left, D3DTEXF_NONE);
    device->StretchRect(g_rightEyeTarget, nullptr, g_stereoSurface, &right, D3DTEXF_NONE);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(g_stereoSurface->LockRect(&locked, nullptr, 0))) {
        // Points at row h, just below the pictures. Pitch counts bytes, so the offset is added
        // before the cast to 32-bit values. For 640 x 480 the row starts at Pitch * 480 and its
        // second and third values are 1280 and 480.
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + locked.Pitch * h);
        row[0] = 0x4433564E;
        row[1] = 2 * w;
        row[2] = h;
        row[3] = 0x20;
        g_stereoSurface->UnlockRect();
    }
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        RECT whole{0, 0, LONG(w), LONG(h)};
        // A null source rectangle takes the surface as a whole, so the extra row goes along with
        // the pictures.
        device->StretchRect(g_stereoSurface, nullptr, back, &whole, D3DTEXF_NONE);
        back->Release();
    }
}

// No overlay font is made: the texts are chosen but not drawn.
bool Direct3DGraphicsContext::CreateOverlayFont() {
    return true;
}

void Direct3DGraphicsContext::DrawOverlayText(const OverlayText&) {
    if (!overlayFontReady) overlayFontReady = CreateOverlayFont() ? 1 : 0;
    // Without a font object there is nothing to draw the text with.
}

void Direct3DGraphicsContext::PresentFrame(int) {
    // Counts calls, not pictures shown: it rises for a lost or missing device too.
    g_runtimeState.framesPresented++;
    // Areas the host CPU wrote, or a changed colour image, go over the picture first.
    const EffectiveGameOptions& game = g_effectiveGameOptions;
    const bool cpuAreas =
        g_frameBufferEmulator != nullptr && (game.trackHostWrites || game.frameBufferReload);
    const DisplayState& ds = g_displayState;
    OverlayText texts[2];
    const size_t textCount =
        ChooseOverlayTexts({g_pluginOptions.DisplayOnscreenFPS, ds.listsPerSecond,
                            ds.framesPerSecond, ds.renderWidth, ds.renderHeight, ds.toolbarHeight,
                            g_runtimeState.onScreenTextSet != 0, g_runtimeState.onScreenText},
                           texts);
    // Drawing is done before the lock is taken and has to be finished before Present. With no
    // areas to write and no text, the renderer is not started at all.
    if (g_pRender != nullptr && (cpuAreas || textCount != 0)) {
        g_pRender->BeginDrawing();
        if (cpuAreas) g_frameBufferEmulator->DrawCpuWrittenAreas();
        for (size_t i = 0; i < textCount; i++)
            DrawOverlayText(texts[i]);
        g_pRender->EndDrawing();
    }
    {
        ContextLock guard(lock);
        if (device != nullptr) {
            // There are three outcomes. A working device presents; one that can be reset is
            // recovered and shows no picture this time; one that is still lost matches neither
            // branch and is asked again at the next frame.
            HRESULT level = device->TestCooperativeLevel();
            if (level == D3DERR_DEVICENOTRESET) {
                RecoverLostDevice();
            } else if (SUCCEEDED(level)) {
                // Clears depth only, so the picture about to be shown is untouched. With
                // ForceScreenClear set, g_screenClearPending is raised at the end instead.
                if (g_currentGameOptions.ForceScreenClear == 0) ClearTargets(2, 0xFF000000, 1.0f);
                bool composed = false;
                if (g_leftEyeTarget != nullptr && g_rightEyeTarget != nullptr) {
                    ComposeEyeImages();
                    composed = g_stereoSurface != nullptr;
                }
                // Direct3D 9 does not accept rectangles with the discard swap effect, so the whole
                // buffer is shown in that case. Otherwise the picture is moved down below the
                // toolbar: 640 x 480 with a toolbar of 30 goes to {0, 30, 640, 510}.
                if (presentParameters.Windowed &&
                    presentParameters.SwapEffect != D3DSWAPEFFECT_DISCARD) {
                    RECT source{0, 0, g_displayState.renderWidth, g_displayState.renderHeight};
                    RECT dest{0, g_displayState.toolbarHeight, g_displayState.renderWidth,
                              g_displayState.renderHeight + g_displayState.toolbarHeight};
                    device->Present(&source, &dest, nullptr, nullptr);
                } else {
                    device->Present(nullptr, nullptr, nullptr, nullptr);
                }
                if (composed) {
                    // The device's own depth surface, current again after the eye clears.
                    IDirect3DSurface9* depth = nullptr;
                    if (FAILED(device->GetDepthStencilSurface(&depth))) depth = nullptr;
                    IDirect3DSurface9* eyes[2] = {g_leftEyeTarget, g_rightEyeTarget};
                    IDirect3DSurface9* depths[2] = {g_leftEyeDepth, g_rightEyeDepth};
                    // Empties both eyes for the next frame, each with its own depth surface bound.
                    // This has to wait until ComposeEyeImages has read them.
                    for (int i = 0; i < 2; i++) {
                        device->SetRenderTarget(0, eyes[i]);
                        device->SetRenderTarget(1, nullptr);
                        device->SetDepthStencilSurface(depths[i]);
                        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000,
                                      1.0f, 0);
                    }
                    IDirect3DSurface9* back = nullptr;
                    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
                        // The back buffer becomes the render target again, so that later drawing
                        // does not land in the right eye. The device keeps its own reference, and
                        // the local one can go.
                        device->SetRenderTarget(0, back);
                        back->Release();
                    }
                    if (depth != nullptr) {
                        device->SetDepthStencilSurface(depth);
                        depth->Release();
                    }
                }
            }
        }
    }
    g_runtimeState.listRunSincePresent = 0;
    if (g_currentGameOptions.ForceScreenClear) g_screenClearPending = 1;
}

// A reset fails while default-pool objects are alive, so they go first. The device object stays
// the same and the sink remains attached, but its states are back at their defaults; the record is
// therefore wiped before the renderer restores its own. After a failed reset the error is
// returned, and a later PresentFrame tries again while the device still asks for it.
HRESULT Direct3DGraphicsContext::RecoverLostDevice() {
    ReleaseDeviceObjects();
    HRESULT hr = device->Reset(&presentParameters);
    if (FAILED(hr)) return hr;
    ReadBackBufferDesc();
    queuedWorkWait.Rearm();
    g_deviceStateCache.Invalidate();
    if (HasRender()) g_pRender->RestoreDeviceState();
    return S_OK;
}

// Leaves full screen when the current device cannot render in a window, by moving to an adapter
// that has one which can. The table is searched in order and the first match is taken; without a
// match E_FAIL comes back before anything has been released.
HRESULT Direct3DGraphicsContext::FallBackToWindowedDevice() {
    if (!CurrentDevice().canRenderWindowed) {
        bool found = false;
        for (uint32_t a = 0; a < adapterCount && !found; a++) {
            for (uint32_t d = 0; d < adapters[a].deviceCount; d++) {
                if (adapters[a].devices[d].canRenderWindowed) {
                    currentAdapter = int32_t(a);
                    found = true;
                    break;
                }
            }
        }
        if (!found) return E_FAIL;
    }
    CurrentDevice().windowed = 1;
    windowed = 1;
    ready = 0;
    ReleaseDeviceObjects();
    if (device != nullptr) {
        g_deviceStateCache.AttachDevice(nullptr);
        g_direct3DDevice = nullptr;
        // Release returns the number of references left. Above 0 something still holds the old
        // device, so no new one is attempted and the error is reported. The pointer is dropped
        // either way.
        ULONG left = device->Release();
        device = nullptr;
        sink_.reset();
        if (left > 0) return ReportDirect3DError(0x8200000A, 1);
    }
    HRESULT hr = CreateRenderDevice();
    if (SUCCEEDED(hr)) {
        ready = 1;
        return S_OK;
    }
    return ReportDirect3DError(hr, 1);
}

HRESULT Direct3DGraphicsContext::RebuildForScreenMode() {
    // The fallback is needed only on the way from full screen to a window; going to full screen
    // does not ask for windowed support.
    if (!windowed && !CurrentDevice().canRenderWindowed) return FallBackToWindowedDevice();
    // Cleared for the time of the rebuild, so that SwitchScreenMode does not start another one in
    // between.
    ready = 0;
    windowed = windowed ? 0 : 1;
    CurrentDevice().windowed = windowed;
    ApplyWindowStyle();
    {
        ContextLock guard(lock);
        // The adapter table stays; device and Direct3D object are made anew.
        if (HasRender()) g_pRender->ShutDownDevice();
        CloseDisplay();
        // CloseDisplay has released the Direct3D object along with the device, so both have to be
        // created again.
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (direct3D == nullptr) {
            lock.Release();
            HRESULT r = ReportDirect3DError(0x82000001, 1);
            lock.Acquire();
            return r;
        }
        CreateRenderDevice();
    }
    if (windowed)
        SetWindowPos(HWND(g_hostMainWindow), HWND_NOTOPMOST, savedWindowRect.left,
                     savedWindowRect.top, savedWindowRect.right - savedWindowRect.left,
                     savedWindowRect.bottom - savedWindowRect.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    ready = 1;
    return S_OK;
}

// Returns the mode in force afterwards, 0 for windowed and 1 for full screen. When the context is
// not active or not ready, nothing is switched and the current mode is returned.
int Direct3DGraphicsContext::SwitchScreenMode() {
    if (active && ready) {
        HRESULT hr = RebuildForScreenMode();
        if (FAILED(hr)) ReportDirect3DError(0x8200000C, 1);
        // The rebuild shut the renderer's device part down, so it is set up again on the new
        // device.
        if (device != nullptr && g_pRender != nullptr) g_pRender->SetUpDevice();
    }
    if (device != nullptr) device->ShowCursor(windowed != 0);
    return windowed ? 0 : 1;
}

// Saves a surface by way of a texture: the pixels go to a system-memory copy, from there into
// level 0 of a temporary texture, and the renderer writes that texture to the file. When a step
// fails no file is written and no error is reported.
void Direct3DGraphicsContext::WriteSurfaceImage(const char* path, IDirect3DSurface9* surface,
                                                bool open) {
    if (path == nullptr || surface == nullptr || device == nullptr || g_pRender == nullptr) return;
    std::string name = path;
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc))) return;
    Direct3DDeviceTexture texture(desc.Width, desc.Height, 0);
    if (texture.Texture() == nullptr) return;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture.Texture()->GetSurfaceLevel(0, &level)) || level == nullptr) return;
    RECT rect{0, 0, LONG(desc.Width), LONG(desc.Height)};
    // A render target cannot be read directly: it is copied to system memory first.
    IDirect3DSurface9* source = surface;
    IDirect3DSurface9* copy = nullptr;
    if (desc.Pool == D3DPOOL_DEFAULT &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
        // If the copy cannot be made or filled, source remains the surface itself and D3DX is
        // asked to read it directly.
        if (SUCCEEDED(device->GetRenderTargetData(surface, copy))) source = copy;
    }
    const HRESULT loaded = D3DXLoadSurfaceFromSurface(level, nullptr, &rect, source, nullptr, &rect,
                                                      D3DX_FILTER_POINT, 0xFF000000);
    // Released whether or not the load worked; the texture holds its own reference to the level
    // and stays valid for the write below.
    if (copy) copy->Release();
    level->Release();
    if (SUCCEEDED(loaded)) g_pRender->WriteTextureImageFile(&texture, name, 0, open, false, -1, -1);
}
