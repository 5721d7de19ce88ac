// The Direct3D 9 context on a real window (wined3d under Xvfb).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/device_state_cache.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/display_modes.h"
#include "backend/win/host_window_win.h"
#include "combiner/direct3d/direct3d_alpha_blender.h"
#include "quiet_platform.h"
#include "shell/options.h"
#include "texture/direct3d/direct3d_device_texture.h"

namespace {

// Opens real Direct3D 9 devices in a host window and checks what the context leaves behind: global
// state, client size and pixels read from the back buffer. The fixture clears shared globals and
// publishes a new context before each of its tests, which call Open first and then work on the
// device. One test swaps a method in the device's table so that its queries never finish. The last
// test needs no device: it attaches a recording sink to the global state cache and detaches it
// again.
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A host window with a status bar, as an emulator shows it.
class HostWindow {
  public:
    HostWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VantTestHost";
        // Each fixture makes its own host window, so from the second one in a run the class
        // already exists and this call fails. The result is not looked at, because the class is
        // still usable.
        RegisterClassA(&wc);
        menu = CreateMenu();
        AppendMenuA(menu, MF_STRING, 1, "File");
        main = CreateWindowExA(0, "VantTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                               nullptr, menu, wc.hInstance, nullptr);
        InitCommonControls();
        status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                 main, HMENU(7), wc.hInstance, nullptr);
    }
    ~HostWindow() {
        DestroyWindow(main);
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    HMENU menu = nullptr;
    HWND main = nullptr;
    HWND status = nullptr;
};

class Direct3DContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallWindowsHostWindowServices();
        // Tests change these globals, for example TextureQuality and the full-screen size, so each
        // one starts from zero.
        std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
        g_pluginOptions.FrameBufferType = 1;
        g_pluginOptions.DirectXCombiner = 1;
        std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
        std::memset(&g_displayState, 0, sizeof g_displayState);
        g_displayState.windowedWidth = 640;
        g_displayState.windowedHeight = 480;
        g_displayState.fullScreenWidth = 1024;
        g_displayState.fullScreenHeight = 768;
        std::memset(&g_hostInfo, 0, sizeof g_hostInfo);
        g_hostInfo.mainWindow = host.main;
        g_hostInfo.statusBar = host.status;
        CaptureHostWindowLayout();
        ListDisplayModes();
        context = new Direct3DGraphicsContext;
        g_currentGraphicsContext = context;
    }
    void TearDown() override {
        // The context goes while the host window still exists, since host is a member and outlives
        // TearDown.
        delete context;
        g_currentGraphicsContext = nullptr;
        host.Pump();
    }
    bool Open() { return context->OpenDisplay(host.main, host.status, 640, 480, true); }

    // Clears the back buffer and reads its first pixel through the lockable back buffer.
    uint32_t ClearAndReadPixel(uint32_t color) {
        context->ClearTargets(1, color, 1.0f);
        IDirect3DSurface9* back = nullptr;
        // 0xDEAD marks a failed read; it equals none of the colours the tests clear to.
        if (FAILED(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0xDEAD;
        D3DLOCKED_RECT locked;
        uint32_t pixel = 0xDEAD;
        if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Drops the top byte, as a format without alpha leaves it undefined: 0xFF3366CC is
            // compared as 0x3366CC.
            pixel = *static_cast<uint32_t*>(locked.pBits) & 0x00FFFFFF;
            back->UnlockRect();
        }
        // GetBackBuffer added a reference. If it were kept, a later device reset would fail.
        back->Release();
        return pixel;
    }

    QuietPlatform platform;
    HostWindow host;
    Direct3DGraphicsContext* context = nullptr;
};

TEST_F(Direct3DContextTest, OpensInTheHostWindowClearsAndPresents) {
    ASSERT_GT(g_displayResolutionCount, 0u);
    ASSERT_TRUE(Open()) << (platform.messages.empty() ? "" : platform.messages[0]);
    EXPECT_NE(g_direct3DDevice, nullptr);
    EXPECT_EQ(g_deviceStateCache.device != nullptr, true);
    EXPECT_TRUE(context->HasReadyDevice());
    EXPECT_TRUE(context->IsWindowedMode());
    EXPECT_EQ(std::string(context->descriptionText).substr(0, 3), "HAL");
    EXPECT_EQ(context->presentParameters.SwapEffect, D3DSWAPEFFECT_COPY);

    RECT client;
    GetClientRect(host.main, &client);
    EXPECT_EQ(client.right - client.left, 640);
    // The client area holds the picture and both bars: a status bar of 20 with no toolbar would
    // give 500.
    EXPECT_EQ(client.bottom - client.top, 480 + g_displayState.statusBarHeight + g_displayState.toolbarHeight);
    EXPECT_GT(g_displayState.statusBarHeight, 0);

    EXPECT_EQ(ClearAndReadPixel(0xFF3366CC), 0x3366CCu);
    EXPECT_EQ(ClearAndReadPixel(0xFF00FF00), 0x00FF00u);
    uint32_t frames = g_runtimeState.framesPresented;
    context->PresentFrame(0);
    EXPECT_EQ(g_runtimeState.framesPresented, frames + 1);
    EXPECT_TRUE(platform.messages.empty());

    context->CloseDisplay();
    EXPECT_EQ(g_direct3DDevice, nullptr);
    EXPECT_EQ(g_deviceStateCache.device, nullptr);
    // With the device gone the cache has to answer 0 instead of calling on a released object.
    EXPECT_EQ(g_deviceStateCache.CacheRenderState(27, 1), 0);
}

TEST_F(Direct3DContextTest, ResetWithEyeTargetsAliveRecovers) {
    ASSERT_TRUE(Open());
    IDirect3DDevice9* d = context->device;
    // Render targets made this way live in the default pool, and a Direct3D 9 reset fails while
    // one is alive. Held in the globals, they have to be released by RecoverLostDevice before it
    // resets.
    ASSERT_TRUE(SUCCEEDED(d->CreateRenderTarget(640, 480, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                &g_leftEyeTarget, nullptr)));
    ASSERT_TRUE(SUCCEEDED(d->CreateRenderTarget(640, 480, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                &g_rightEyeTarget, nullptr)));
    context->PresentFrame(0); // composes side by side and makes the stereo surface
    EXPECT_NE(g_stereoSurface, nullptr);
    EXPECT_TRUE(SUCCEEDED(context->RecoverLostDevice()));
    EXPECT_EQ(g_leftEyeTarget, nullptr);
    EXPECT_EQ(g_stereoSurface, nullptr);
    EXPECT_EQ(ClearAndReadPixel(0xFF102030), 0x102030u);
}

// An event query that never reports its work done, as a hung device's would.
class NeverDoneQuery : public IDirect3DQuery9 {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Only counts: the object is a global and must not delete itself. The test reads the count to
    // see that each reference was given back.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** out) override {
        *out = nullptr;
        return D3DERR_INVALIDCALL;
    }
    D3DQUERYTYPE STDMETHODCALLTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD STDMETHODCALLTYPE GetDataSize() override { return sizeof(BOOL); }
    HRESULT STDMETHODCALLTYPE Issue(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetData(void*, DWORD, DWORD) override {
        polls++;
        // S_FALSE means the work is not finished yet, so a caller that polls for S_OK must give up
        // by itself.
        return S_FALSE;
    }
    ULONG references = 0;
    int polls = 0;
};

NeverDoneQuery g_neverDoneQuery;
int g_queriesMade = 0;

// Takes the device as its first parameter because that is how a COM method receives its object;
// the calling convention has to match for the call through the table to work.
HRESULT STDMETHODCALLTYPE MakeNeverDoneQuery(IDirect3DDevice9*, D3DQUERYTYPE, IDirect3DQuery9** out) {
    g_queriesMade++;
    g_neverDoneQuery.AddRef();
    *out = &g_neverDoneQuery;
    return S_OK;
}

// Gives one device object a copy of its method table whose CreateQuery makes the query
// above; the table is put back at the end of the scope.
class HungQueries {
  public:
    explicit HungQueries(IDirect3DDevice9* device) : device_(device) {
        // A COM object begins with the pointer to its method table. Changing that pointer affects
        // this one device, not others of its class.
        original_ = *reinterpret_cast<void***>(device_);
        // A pointer to a virtual member holds one more than the slot's byte offset.
        auto member = &IDirect3DDevice9::CreateQuery;
        uintptr_t offset = 0;
        std::memcpy(&offset, &member, sizeof offset);
        // With 4-byte pointers slot 118 lies at byte 472, so the member pointer holds 473 and (473
        // - 1) / 4 gives 118 again.
        const size_t slot = (offset - 1) / sizeof(void*);
        // A compiler that stores member pointers otherwise can give some other number; stopping
        // here keeps the write below inside table_.
        if (slot >= sizeof table_ / sizeof table_[0]) std::abort();
        std::memcpy(table_, original_, sizeof table_);
        table_[slot] = reinterpret_cast<void*>(&MakeNeverDoneQuery);
        *reinterpret_cast<void***>(device_) = table_;
    }
    // The device must still exist here. The restore cannot be left out, as table_ goes away with
    // this object.
    ~HungQueries() { *reinterpret_cast<void***>(device_) = original_; }

  private:
    IDirect3DDevice9* device_;
    void** original_;
    void* table_[119];
};

// Milliseconds of processor time the calling thread has used.
double ThreadCpuMilliseconds() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        // FILETIME counts in units of 100 nanoseconds, 10000 to the millisecond: 2500000 units are
        // 250 ms.
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

TEST_F(Direct3DContextTest, ADeviceWhoseWorkNeverEndsCostsOneQuietWaitUntilItIsReset) {
    ASSERT_TRUE(Open());
    g_queriesMade = 0;
    {
        HungQueries hung(context->device);
        const DWORD start = GetTickCount();
        const double cpuStart = ThreadCpuMilliseconds();
        context->FinishQueuedWork();
        const DWORD waited = GetTickCount() - start;
        const double cpu = ThreadCpuMilliseconds() - cpuStart;
        EXPECT_EQ(g_queriesMade, 1);
        // The wait is expected to last about a second; 900 leaves room for the coarse steps of
        // GetTickCount.
        EXPECT_GE(waited, 900u);
        // The wait sleeps between polls: far less than the second is spent on the processor.
        EXPECT_LT(cpu, 300.0) << g_neverDoneQuery.polls << " polls";

        // The next messages go ahead without a query.
        const DWORD again = GetTickCount();
        for (int message = 0; message < 5; message++)
            context->FinishQueuedWork();
        // Five full waits would take about five seconds, so this shows that the context remembers
        // the device as hung.
        EXPECT_LT(GetTickCount() - again, 200u);
        EXPECT_EQ(g_queriesMade, 1);
    }
    EXPECT_EQ(g_neverDoneQuery.references, 0u);

    // A reset device is waited for again.
    ASSERT_TRUE(SUCCEEDED(context->RecoverLostDevice()));
    HungQueries hung(context->device);
    context->FinishQueuedWork();
    EXPECT_EQ(g_queriesMade, 2);
}

TEST_F(Direct3DContextTest, SwitchesToFullScreenAndBack) {
    ASSERT_TRUE(Open());
    // Takes the last mode of the list in place of the 1024 x 768 from SetUp, which the display may
    // not offer.
    const DisplayResolution& largest = g_displayResolutions[g_displayResolutionCount - 1];
    g_displayState.fullScreenWidth = uint16_t(largest.width);
    g_displayState.fullScreenHeight = uint16_t(largest.height);
    EXPECT_EQ(context->SwitchScreenMode(), 1);
    ASSERT_NE(context->device, nullptr);
    EXPECT_FALSE(context->presentParameters.Windowed);
    EXPECT_EQ(context->presentParameters.BackBufferWidth, largest.width);
    EXPECT_EQ(ClearAndReadPixel(0xFF0000FF), 0x0000FFu);
    context->PresentFrame(0);
    EXPECT_EQ(context->SwitchScreenMode(), 0);
    ASSERT_NE(context->device, nullptr);
    EXPECT_TRUE(context->presentParameters.Windowed);
    EXPECT_EQ(ClearAndReadPixel(0xFFFF0000), 0xFF0000u);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(Direct3DContextTest, DeviceTexturesLockWriteAndReadBack) {
    ASSERT_TRUE(Open());
    struct Case { int usage; uint32_t quality; D3DFORMAT format; int is16; };
    const Case cases[] = {{0, 0, D3DFMT_A8R8G8B8, 0}, {2, 0, D3DFMT_X8R8G8B8, 0}, {0, 2, D3DFMT_A4R4G4B4, 1}};
    for (const Case& c : cases) {
        // The texture's constructor is not passed a quality, so the option has to be set before it
        // runs.
        g_pluginOptions.TextureQuality = c.quality;
        Direct3DDeviceTexture texture(5, 3, c.usage);
        ASSERT_NE(texture.Texture(), nullptr) << c.usage;
        D3DSURFACE_DESC desc;
        texture.Texture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(texture.is16Bit, c.is16);
        EXPECT_GE(texture.surfaceWidth, 5u);
        TextureLockInfo info{};
        ASSERT_TRUE(texture.Lock(info));
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 3);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++) {
                // Rows are pitch bytes apart, which may be more than the pixels need, so the step
                // is made on bytes before the cast.
                auto* row = static_cast<uint8_t*>(info.pixels) + y * info.pitch;
                if (c.is16) reinterpret_cast<uint16_t*>(row)[x] = uint16_t(0xF000 | (y << 8) | (x << 4));
                else reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | (y << 16) | (x << 8) | 7;
            }
        texture.Unlock(info);
        ASSERT_TRUE(texture.Lock(info));
        auto* row2 = static_cast<uint8_t*>(info.pixels) + 2 * info.pitch;
        // Pixel x = 4, y = 2 was written as 0xF000 | 0x200 | 0x40 = 0xF240. The 32-bit value is
        // 0xFF020407, of which the top byte is ignored because X8R8G8B8 has no alpha.
        if (c.is16) EXPECT_EQ(reinterpret_cast<uint16_t*>(row2)[4], 0xF240);
        else EXPECT_EQ(reinterpret_cast<uint32_t*>(row2)[4] & 0x00FFFFFFu, 0x020407u);
        texture.Unlock(info);
    }
    Direct3DDeviceTexture empty(0, 0, 0);
    EXPECT_EQ(empty.width, 1u);
    EXPECT_EQ(empty.height, 1u);
    EXPECT_NE(empty.Texture(), nullptr);
}

// Keeps render states in the order they arrive; the other calls are accepted with 0 and leave no
// trace.
class RecordingSink : public DeviceStateSink {
  public:
    int32_t SetRenderState(uint32_t s, uint32_t v) override { calls.push_back({s, v}); return 0; }
    int32_t SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return 0; }
    int32_t SetPixelShader(void*) override { return 0; }
    int32_t SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return 0; }
    int32_t SetViewport(const DeviceViewport&) override { return 0; }
    int32_t SetTexture(uint32_t, void*) override { return 0; }
    int32_t SetFVF(uint32_t) override { return 0; }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
};

TEST(Direct3DAlphaBlenderTest, RenderStatesThroughTheCache) {
    RecordingSink sink;
    g_deviceStateCache.AttachDevice(&sink);
    Direct3DAlphaBlender blender(nullptr);
    blender.EnableNormalBlend();
    blender.EnableOpaqueBlend();
    blender.SetBlendFactors(12, 13);
    blender.EnableBlending();
    blender.DisableBlending();
    // The cache is global and sink is local, so it is detached before the test ends.
    g_deviceStateCache.AttachDevice(nullptr);
    // In Direct3D 9, states 19 and 20 are the source and destination blend factors and 27 switches
    // blending. The repeated {27, 1} entries show that a value already set is sent again.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {19, 5}, {20, 6}, {27, 1}, {19, 2}, {20, 1}, {27, 1}, {19, 12}, {20, 13}, {27, 1}, {27, 0}};
    EXPECT_EQ(sink.calls, expected);
}

} // namespace
