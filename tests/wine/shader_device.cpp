/*
 * Brings up a Direct3D renderer on a real window, draws single triangles from vertices written to
 * a private RDRAM, and reads the picture back. The constructor resets the plug-in's global
 * options, display, host and runtime state, then makes the context and after it the renderer; the
 * destructor takes them down in the opposite order. Because that state is global, only one device
 * should be alive at a time. Set-up failures show as Ready() being false, so check it first, then
 * set the geometry state, draw and read.
 */
#include "shader_device.h"

#include <commctrl.h>
#include <d3d9.h>

#include <cstring>

#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/direct3d/direct3d_graphics_factory.h"
#include "backend/direct3d/direct3d_renderer.h"
#include "backend/display_modes.h"
#include "backend/graphics_factory.h"
#include "backend/win/host_window_win.h"
#include "capture/shading_scenes.h"
#include "dlist/rdp_state.h"
#include "render/lighting.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/rdram_access.h"

namespace {

// Messages are collected, never shown: no test waits for a click.
class QuietPlatform : public PortablePlatformServices {
  public:
    void ShowMessageBox(const char* caption, const char* text, bool) override {
        if (sink) sink->push_back(std::string(caption) + ": " + text);
    }
    // Points at the messages of the living device, and is null outside its lifetime, when texts
    // are dropped.
    std::vector<std::string>* sink = nullptr;
};
QuietPlatform g_quietPlatform;

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Three vertices of 16 bytes each take 0x1000 to 0x102F, well inside the 4 MB set up below.
constexpr uint32_t kVertexAddress = 0x1000;

} // namespace

ShaderTestDevice::ShaderTestDevice(uint32_t combiner, bool vertexShader) {
    g_quietPlatform.sink = &messages;
    SetPlatform(&g_quietPlatform);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VantShaderTestHost";
    // The class is not unregistered, so for a second device this call fails. That is harmless,
    // since the window is then made from the first registration.
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "VantShaderTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                             0, 800, 600, nullptr, nullptr, wc.hInstance, nullptr);
    // Registers the common control classes, which the status bar below is made from.
    InitCommonControls();
    status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                             HMENU(7), wc.hInstance, nullptr);

    InstallWindowsHostWindowServices();
    // Every global the renderer reads is put back to its default first, so nothing set by an
    // earlier test leaks in.
    g_pluginOptions = PluginOptions{};
    g_pluginOptions.FrameBufferType = 1;
    g_pluginOptions.DirectXCombiner = combiner;
    g_pluginOptions.EnableFog = 1;
    g_pluginOptions.ForceSoftwareClipper = 1;
    g_pluginOptions.ForceSoftwareTnL = 1;
    g_pluginOptions.EnableVertexShader = vertexShader;
    g_effectiveGameOptions = EffectiveGameOptions{};
    g_currentGameOptions = CurrentGameOptions{};
    g_gameHackId = 0;
    g_displayState = DisplayState{};
    g_displayState.windowedWidth = 640;
    g_displayState.windowedHeight = 480;
    g_displayState.fullScreenWidth = 1024;
    g_displayState.fullScreenHeight = 768;
    g_displayState.n64Width = 320;
    g_displayState.n64Height = 240;
    g_displayState.n64WidthPixels = 320;
    g_displayState.n64HeightPixels = 240;
    g_hostInfo = HostGraphicsInfo{};
    g_hostInfo.mainWindow = window;
    g_hostInfo.statusBar = status;
    // 4 MB held as 0x100000 words, which aligns the byte, half and word views alike. The vector
    // must not be resized while g_rdram points into it.
    rdram_.assign(0x400000 / 4, 0);
    g_rdram.bytes = reinterpret_cast<uint8_t*>(rdram_.data());
    g_rdram.halves = reinterpret_cast<uint16_t*>(rdram_.data());
    g_rdram.words = rdram_.data();
    g_rdramSize = 0x400000;
    g_runtimeState = PluginRuntimeState{};

    InstallDirect3DBackEnd();
    // The probe would write the options it measures to the registry: the test decides.
    SetCapabilityProbe(nullptr);
    CaptureHostWindowLayout();
    ListDisplayModes();
    g_runtimeState.vertexShaderUsed = vertexShader ? 1 : 0;
    // Drops a factory left from earlier, so that the one fetched below is made for kind 9.
    DestroyGraphicsFactory();
    SelectDeviceKind(9);
    try {
        GraphicsFactory* factory = GetGraphicsFactory();
        context = static_cast<Direct3DGraphicsContext*>(factory->MakeContext());
        // Returning here leaves renderer null, so Ready() is false, while a context that was made
        // is still closed by the destructor.
        if (context == nullptr || !context->OpenDisplay(window, status, 640, 480, true)) return;
        renderer = static_cast<Direct3DRenderer*>(factory->MakeRenderer());
        if (renderer) renderer->SetUpDevice();
    } catch (...) {
        // The renderer may exist with its device only half set up. Clearing the pointer makes
        // Ready() false, and the destructor still has the factory destroy the object.
        renderer = nullptr;
    }
}

ShaderTestDevice::~ShaderTestDevice() {
    if (HasGraphicsFactory()) {
        GraphicsFactory* factory = GetGraphicsFactory();
        factory->DestroyRenderer();
        if (context) context->CloseDisplay();
        factory->DestroyContext();
    }
    DestroyGraphicsFactory();
    g_runtimeState.vertexShaderUsed = 0;
    // Chooses the routine again now that the flag is 0, so later tests do not inherit the
    // vertex-shader path.
    SelectVertexTransformRoutine();
    // rdram_ is freed once this body ends, so the global views are cleared first.
    g_rdram = RdramViews{};
    g_rdramSize = 0;
    DestroyWindow(window);
    MSG msg;
    // Empties the thread's queue, so the next device does not receive messages meant for this one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // Unhooked last, so that messages raised during the teardown are still collected.
    SetPlatform(nullptr);
    g_quietPlatform.sink = nullptr;
}

// The checked pixel (128, 96) is N64 (64, 48), which is x -96, y 72 from the centre. That lies
// right of the edge x -100, below y 100 and above the diagonal y = x, so it is inside.
const ShaderTestDevice::Vertex kRedTriangle[3] = {
    {-100, 100, 0, 255, 0, 0, 255}, {100, 100, 0, 255, 0, 0, 255}, {-100, -100, 0, 255, 0, 0, 255}};

// Sets the decoded flags directly, since no display-list command runs here to derive them. Without
// a current renderer only the globals are set.
void PrepareUnlitShade() {
    if (g_pRender) {
        g_pRender->EnableFog(false);
        g_pRender->SetFaceCulling(false, false);
    }
    g_rdp.blenderFlag = 0;
    g_rsp.lightingOn = 0;
    g_rsp.texGenOn = 0;
    g_rdp.geometryMode = kGeomShade | kGeomSmooth;
    g_rdp.otherModeHigh = 0;
    g_rdp.otherModeLow = 0;
}

// Scales only, so w stays 1. An x of -100 becomes -0.625, which lands near column 60 of 320, or
// 120 in the 640-wide window.
Matrix4 ShaderTestDevice::DefaultProjection() {
    Matrix4 projection = IdentityMatrix();
    projection.m[0][0] = 1.0f / 160;
    projection.m[1][1] = 1.0f / 120;
    projection.m[2][2] = 1.0f / 128;
    return projection;
}

void ShaderTestDevice::DrawTriangle(const Vertex (&v)[3], CombineMode mode) {
    DrawTriangleWith(v, mode, DefaultProjection());
}

void ShaderTestDevice::DrawTriangleWith(const Vertex (&v)[3], CombineMode mode,
                                        const Matrix4& projection) {
    if (!Ready()) return;
    // Blue marks whatever the triangle does not cover; it reads back as 0x0000FF because Read
    // drops the top byte.
    context->ClearTargets(3, 0xFF0000FF, 1.0f);
    renderer->BeginDrawing();
    renderer->ResetRenderState();
    // Matrices and viewport must be in place before the vertex routine runs, as it transforms the
    // vertices on loading.
    renderer->LoadProjectionMatrix(projection, false, true);
    renderer->LoadModelViewMatrix(IdentityMatrix(), false, true);
    renderer->SetN64Viewport(0, 0, 319, 239, 1023);
    for (uint32_t i = 0; i < 3; i++) {
        // Lays out an N64 vertex: position at 0 to 5, an unused half, texture coordinates at 8 and
        // 10, colour or normal at 12 to 15. The third vertex starts at 0x1020.
        const uint32_t a = kVertexAddress + 16 * i;
        WriteRdramHalf(a + 0, uint16_t(v[i].x));
        WriteRdramHalf(a + 2, uint16_t(v[i].y));
        WriteRdramHalf(a + 4, uint16_t(v[i].z));
        WriteRdramHalf(a + 6, 0);
        WriteRdramHalf(a + 8, 0);
        WriteRdramHalf(a + 10, 0);
        WriteRdramByte(a + 12, v[i].r);
        WriteRdramByte(a + 13, v[i].g);
        WriteRdramByte(a + 14, v[i].b);
        WriteRdramByte(a + 15, v[i].a);
    }
    renderer->SetCombinerMux(mode.mux0, mode.mux1);
    renderer->ApplyCombinerAndBlender();
    g_vertexTransformRoutine(kVertexAddress, 0, 3);
    // A culled triangle is never queued, so the flush draws nothing and the blue stays.
    if (TriangleSurvivesCulling(0, 1, 2)) AddTriangle(0, 1, 2);
    renderer->FlushTriangles();
    renderer->EndDrawing();
}

// Gives an empty picture of width 0 when there is no device or the buffer cannot be locked. Check
// the width before calling At, which does no bounds check.
BackBuffer ShaderTestDevice::Read() {
    BackBuffer out;
    if (!Ready() || context->device == nullptr) return out;
    IDirect3DDevice9* d = context->device;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return out;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        out.width = desc.Width;
        out.height = desc.Height;
        out.pixels.resize(size_t(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; y++) {
            // Pitch is in bytes and may exceed four times the width, so each row is found through
            // it.
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (uint32_t x = 0; x < desc.Width; x++)
                out.pixels[size_t(y) * desc.Width + x] = row[x] & 0x00FFFFFF;
        }
        back->UnlockRect();
    }
    // GetBackBuffer added a reference, and a reference still held would make a later device reset
    // fail.
    back->Release();
    return out;
}

// The pointer is borrowed: no reference is added, so callers must not release it.
IDirect3DDevice9* ShaderTestDevice::Device() const {
    return context ? context->device : nullptr;
}

bool ShaderTestDevice::ResetDevice() {
    return context != nullptr && SUCCEEDED(context->RecoverLostDevice());
}
