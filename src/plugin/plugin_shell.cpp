/*
 * Connects the host's plugin calls to the display-list interpreter, the renderer and the host
 * window. InitiateGraphics stores the host block and the RDRAM pointers that OpenRom then needs to
 * size memory and build the devices; gameRunning goes up only when that has worked, and the list,
 * capture and close paths test it. Requests for a capture, a frame buffer draw or a window switch
 * are atomic flags, set without the lock and served by a later list or screen update. Where a
 * display or RDP list throws, the exception is caught and both interrupts are raised for the host.
 */
#include "plugin/plugin_shell.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "dlist/display_list.h"
#include "dlist/rdp_images.h"
#include "dlist/screen_size.h"
#include "plugin/settings_loading.h"
#include "render/render.h"
#include "shell/game_database.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/plugin_lock.h"
#include "shell/settings.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"

namespace {

constexpr uint32_t kRateTimerId = 100;
// Longest path that leaves room for the terminator; the copy in RequestCapture relies on
// BuildCapturePath keeping to it.
constexpr size_t kCapturePathLimit = sizeof(PluginRuntimeState::capturePath) - 1;

// Flags that unlocked exports set and locked code reads.
template <typename T> std::atomic_ref<T> Flag(T& field) { return std::atomic_ref<T>(field); }

// A register the host did not supply reads as 0.
uint32_t ReadRegister(const uint32_t* reg) { return reg ? *reg : 0; }

bool GameOpen() { return g_graphicsContext != nullptr && g_pRender != nullptr; }

// Null when the host gave no DMEM, so callers test the result before running a list.
const uint8_t* TaskRecord() { return g_hostInfo.dmem ? g_hostInfo.dmem + 0xFC0 : nullptr; }

// Frees whatever a failed start made; nothing escapes.
void TearDownDevices() {
    if (!HasGraphicsFactory()) return;
    try {
        GraphicsFactory* factory = GetGraphicsFactory();
        // The renderer goes first and the display is closed while its context still exists, the
        // same order as in EndRomSession.
        factory->DestroyRenderer();
        if (g_graphicsContext) g_graphicsContext->CloseDisplay();
        factory->DestroyContext();
    } catch (...) {
    }
}

void UpdateRate(float& rate, int32_t& last, uint32_t count) {
    if (last != -1) {
        // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFE to 3 is 5.
        float difference = float(uint32_t(count - uint32_t(last)));
        rate = rate < 0 ? difference : 0.2f * rate + 0.8f * difference;
    }
    last = int32_t(count);
}

} // namespace

// The RDP count takes the upper 16 bits: 600 RSP and 800 RDP cycles give 0x03200258.
uint32_t PackCycleCounts(int32_t rspCycles, int32_t rdpCycles) {
    return (uint32_t(rdpCycles) << 16) + uint32_t(rspCycles);
}

void FillPluginInfo(PluginInfo* info) {
    if (info == nullptr) return;
    info->version = 0x0103;
    info->type = 2;
    std::snprintf(info->name, sizeof info->name, "%s %s", kBuildName, kBuildVersion);
    info->normalMemory = 0;
    info->memoryByteSwapped = 1;
}

void InstallShellHooks() {
    g_fullScreenQuery = IsFullScreen;
    g_rateTimerTick = SampleRatesTimer;
}

void InitiateGraphics(const HostGraphicsInfo& block) {
    InstallShellHooks();
    // Wipes the counters, the pending requests and gameRunning, so it belongs before any session
    // is opened.
    std::memset(&g_runtimeState, 0, sizeof g_runtimeState);
    g_displayState.fullScreen = 0;
    // The block is copied, but its pointers still lead to the host's own memory and registers.
    g_hostInfo = block;
    g_rdram.bytes = block.rdram;
    // Three views of one memory block, by byte, halfword and word; nothing is copied.
    g_rdram.halves = reinterpret_cast<uint16_t*>(block.rdram);
    g_rdram.words = reinterpret_cast<uint32_t*>(block.rdram);
    g_displayState.n64Width = 320.0f;
    g_displayState.n64Height = 240.0f;
    Flag(g_runtimeState.windowSwitchRequested).store(0);
    g_runtimeState.windowSwitching = 0;
    LoadAllSettings();
    CaptureHostWindowLayout();
    ListDisplayModes();
}

// Any probe result other than 8 MB counts as 4 MB. The size therefore stays a power of two, which
// PresentOnScreenUpdate needs when it uses size - 1 as an address mask.
uint32_t MeasureRdramSize() {
    if (g_rdram.bytes == nullptr) return 0x400000;
    return GetPlatform().ProbeRdramSize(g_rdram.bytes) == 0x800000 ? 0x800000 : 0x400000;
}

void OpenRom() {
    g_runtimeState.windowSwitching = 0;
    g_rdramSize = MeasureRdramSize();
    BeginRomSession();
}

// Replaces characters one for one, so the length never changes: "A:B" becomes "A-B". The unsigned
// cast keeps bytes from 128 up out of the control-character test, where a signed char would be
// negative and replaced.
void MakeFileNameSafe(char* name) {
    for (char* p = name; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr) *p = '-';
    }
}

void BeginRomSession() {
    PlatformServices& platform = GetPlatform();
    // Remembered so that EndRomSession turns the screen saver back on only if it was on before.
    g_displayState.screenSaverWasActive = platform.ScreenSaverActive() ? 1 : 0;
    if (g_displayState.screenSaverWasActive) platform.SetScreenSaverActive(false);

    g_displayState.rateTimerId = platform.StartRateTimer(g_hostInfo.mainWindow, kRateTimerId, 1000);
    // The -1 values make UpdateRate treat the next timer tick as its first sample.
    g_displayState.framesPerSecond = -1.0f;
    g_displayState.listsPerSecond = -1.0f;
    g_displayState.lastFrameCount = -1;
    g_displayState.lastListCount = -1;

    // Held until the function returns, the failure path included, so a list run that waits for the
    // lock cannot meet half-built devices.
    LockScope lock;
    CurrentGameOptions& game = g_currentGameOptions;
    if (g_hostInfo.romHeader)
        std::memcpy(game.header, g_hostInfo.romHeader, sizeof game.header);
    else
        std::memset(game.header, 0, sizeof game.header);
    // The name, CRCs and country are read below from offsets in the swapped header, so this comes
    // first.
    SwapHeaderWords(game.header, sizeof game.header);
    ExtractRomName(game.name, game.header);
    std::memcpy(&game.crc1, game.header + 16, 4);
    std::memcpy(&game.crc2, game.header + 20, 4);
    game.country = game.header[62];
    CopyGameEntryToCurrentOptions();
    // Done after the game entry has been copied, so that step still sees the name as extracted;
    // RequestCapture later uses the cleaned name in file names.
    MakeFileNameSafe(game.name);
    ApplyGameSettings();

    g_runtimeState.isNtsc = IsNtscCountryCode(game.country) ? 1 : 0;
    g_runtimeState.aspectRatio = g_runtimeState.isNtsc ? 0.75f : 9.0f / 11.0f;

    RescanTextureFolders();
    FitHostWindow();

    try {
        GraphicsFactory* factory = GetGraphicsFactory();
        GraphicsContext* context = factory->MakeContext();
        // Sends a null result down the same path as an exception from the factory.
        if (context == nullptr) throw 0;
        CaptureHostWindowLayout();
        g_displayState.fullScreen = 0;
        bool ok = context->OpenDisplay(g_hostInfo.mainWindow, g_hostInfo.statusBar, 640, 480, true);
        Render* renderer = factory->MakeRenderer();
        if (renderer == nullptr) throw 0;
        renderer->SetUpDevice();
        if (ok) ResetDisplayListState();
    } catch (...) {
        // Nothing may be thrown into the host: report, undo and stay closed.
        ReportError("Error to start video");
        TearDownDevices();
        return;
    }
    // Set last, since other entry points take this flag as proof that the devices exist.
    Flag(g_runtimeState.gameRunning).store(1);
}

void CloseRom() {
    // Without an open game there is no entry to store.
    if (Flag(g_runtimeState.gameRunning).load()) CopyCurrentOptionsToGameEntry();
    EndRomSession();
}

void EndRomSession() {
    // Full screen is left while the context is still there to do the switch.
    if (g_graphicsContext != nullptr && !g_graphicsContext->IsWindowedMode()) {
        Flag(g_runtimeState.windowSwitchRequested).store(1);
        g_graphicsContext->SwitchScreenMode();
        Flag(g_runtimeState.windowSwitchRequested).store(0);
    }
    {
        LockScope lock;
        // Cleared under the lock before anything is freed, so RunDisplayListCountingCycles, which
        // tests it under the lock, drops its task from here on.
        Flag(g_runtimeState.gameRunning).store(0);
        try {
            // Textures are released before the renderer and context are destroyed.
            ClearTextureLists();
            g_textureCache.ReturnAllToPool();
            g_textureCache.FreeAll();
            CloseRenderTextureAtRomClose();
            if (HasGraphicsFactory()) {
                GraphicsFactory* factory = GetGraphicsFactory();
                factory->DestroyRenderer();
                if (g_graphicsContext) g_graphicsContext->CloseDisplay();
                factory->DestroyContext();
            }
        } catch (...) {
        }
    }
    g_displayState.framesPerSecond = g_displayState.listsPerSecond = -1.0f;
    g_displayState.lastFrameCount = g_displayState.lastListCount = -1;
    g_runtimeState.framesPresented = 0;
    // A count of 0 also makes RequestCapture refuse and holds back window switches until the next
    // session has run a list.
    g_runtimeState.displayListCount = 0;

    PlatformServices& platform = GetPlatform();
    platform.KillRateTimer(g_hostInfo.mainWindow, g_displayState.rateTimerId);
    if (g_displayState.screenSaverWasActive) platform.SetScreenSaverActive(true);
}

void CloseModule() {
    // CloseRom copies the current options into the game entry, so it must run before the database
    // is checked for changes.
    if (Flag(g_runtimeState.gameRunning).load()) CloseRom();
    if (IsGameDatabaseDirty()) SaveGameDatabase();
}

void RunDisplayListLocked() {
    // No game: the task is dropped, but the host still learns that the RDP and RSP are done.
    if (!Flag(g_runtimeState.gameRunning).load() || TaskRecord() == nullptr) {
        RaiseDpInterrupt();
        RaiseSpInterrupt();
        return;
    }
    LockScope lock;
    // Cleared only after the draw; without a renderer the request stays pending.
    if (Flag(g_runtimeState.showCfbRequested).load() && g_pRender) {
        g_pRender->DrawRdramFrameBuffer(1, 0, 0, 0, 0);
        Flag(g_runtimeState.showCfbRequested).store(0);
    }
    try {
        RunDisplayList(TaskRecord());
    } catch (...) {
        // A list that broke off must still report completion, or the host could wait for it
        // without end.
        RaiseDpInterrupt();
        RaiseSpInterrupt();
    }
}

uint32_t RunDisplayListCountingCycles() {
    LockScope lock;
    // The starting 100 means that even a dropped task reports 600 cycles for each processor.
    g_runtimeState.rspCycles = 100;
    g_runtimeState.rdpCycles = 0;
    if (Flag(g_runtimeState.gameRunning).load() && TaskRecord() != nullptr) {
        try {
            RunDisplayList(TaskRecord());
        } catch (...) {
            RaiseDpInterrupt();
            RaiseSpInterrupt();
        }
    } else {
        RaiseDpInterrupt();
        RaiseSpInterrupt();
    }
    // Scaled first because the next line adds the scaled value: 100 RSP and 40 RDP cycles become
    // 600 and 200 + 600 = 800.
    g_runtimeState.rspCycles = g_runtimeState.rspCycles * 6;
    g_runtimeState.rdpCycles = g_runtimeState.rdpCycles * 5 + g_runtimeState.rspCycles;
    return PackCycleCounts(g_runtimeState.rspCycles, g_runtimeState.rdpCycles);
}

void RunRdpListGuarded() {
    if (!Flag(g_runtimeState.gameRunning).load()) return;
    try {
        RunRdpList();
    } catch (...) {
        RaiseDpInterrupt();
        RaiseSpInterrupt();
    }
}

void ChangeScreenSize() {
    LockScope lock;
    DetectN64ScreenSize();
    if (g_pRender) g_pRender->ComputeWindowViewport();
}

void PresentOnScreenUpdate() {
    g_runtimeState.screenUpdateRequested = 0;
    // A switch waits until a list has run. PerformWindowToggle takes the lock itself, so it is
    // called before the lock below, and this update presents nothing further.
    if (Flag(g_runtimeState.windowSwitchRequested).load() && g_runtimeState.displayListCount > 0) {
        PerformWindowToggle();
        return;
    }
    LockScope lock;
    if (!GameOpen()) return;

    uint32_t viOrigin = ReadRegister(g_hostInfo.viOrigin);
    if (g_runtimeState.renderTextureActive && g_frameBufferEmulator)
        g_frameBufferEmulator->FinishRenderTexture(true);
    if (g_frameBufferEmulator) g_frameBufferEmulator->NoteDisplayedAddress(viOrigin);

    // Until the first list runs, the picture can only come from RDRAM, so the frame buffer there
    // is drawn directly.
    if (g_runtimeState.displayListCount == 0) {
        uint32_t width = ReadRegister(g_hostInfo.viWidth);
        // The mask turns the origin into an RDRAM offset, which must lie beyond 2 * width bytes:
        // more than 640 for a width of 320. A zero width or horizontal start also means nothing is
        // drawn.
        if ((viOrigin & (g_rdramSize - 1)) > 2 * width && ReadRegister(g_hostInfo.viHStart) != 0 &&
            width != 0) {
            DetectN64ScreenSize();
            g_pRender->DrawRdramFrameBuffer(1, 0, 0, 0, 0);
            g_graphicsContext->PresentFrame(0);
        }
        return;
    }

    // The acquire pairs with the release in RequestCapture, so the path is complete once the flag
    // is seen.
    if (Flag(g_runtimeState.captureRequested).load(std::memory_order_acquire)) {
        g_pRender->SaveScreenshot(g_runtimeState.capturePath);
        // Lowered after saving, because RequestCapture may overwrite the path as soon as it reads
        // 0.
        Flag(g_runtimeState.captureRequested).store(0);
    }

    switch (g_effectiveGameOptions.screenUpdate) {
    case 1:
        g_graphicsContext->PresentFrame(0);
        break;
    case 2:
        if (viOrigin != g_runtimeState.viOriginLast) {
            // Small moves of the origin are not presented. With base 0x100000, an origin of
            // 0x100280 only moves the base there; a following 0x140000 lies outside the 0x2000
            // range and is presented.
            if (viOrigin < g_runtimeState.viOriginBase || viOrigin > g_runtimeState.viOriginBase + 0x2000)
                g_graphicsContext->PresentFrame(0);
            g_runtimeState.viOriginBase = viOrigin;
            g_runtimeState.viOriginLast = viOrigin;
        }
        break;
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
        // These modes do not present here; they only leave a request, which the next screen update
        // clears first.
        g_runtimeState.screenUpdateRequested = 1;
        break;
    case 7:
        if (g_runtimeState.listRunSincePresent) g_graphicsContext->PresentFrame(0);
        break;
    default:
        break;
    }
}

void PerformWindowToggle() {
    g_runtimeState.windowSwitching = 1;
    // A provisional value; the result of SwitchScreenMode replaces it, or 0 when there is no
    // context.
    g_displayState.fullScreen = 1 - g_displayState.fullScreen;
    {
        LockScope lock;
        if (g_graphicsContext != nullptr) {
            g_displayState.fullScreen = g_graphicsContext->SwitchScreenMode() != 0 ? 1 : 0;
            GetPlatform().ShowStatusBarAndCursor(g_hostInfo.statusBar, g_displayState.fullScreen == 0);
            for (int i = 0; i < 3; i++) {
                g_graphicsContext->ClearTargets(3, 0xFF000000, 1.0f);
                g_graphicsContext->PresentFrame(0);
            }
        } else {
            g_displayState.fullScreen = 0;
        }
    }
    g_runtimeState.windowSwitching = 0;
    // Lowered last, so a toggle requested during the switch is dropped with it.
    Flag(g_runtimeState.windowSwitchRequested).store(0);
}

// The XOR lets a second request before the next update cancel the first.
void ToggleWindowRequest() { Flag(g_runtimeState.windowSwitchRequested).fetch_xor(1); }

void RequestShowCfb() { Flag(g_runtimeState.showCfbRequested).store(1); }

bool BuildCapturePath(const std::string& directory, const std::string& romName,
                      const std::function<bool(const std::string&)>& fileExists, std::string& out) {
    std::string base = directory;
    if (base.empty() || (base.back() != '\\' && base.back() != '/')) base += '\\';
    base += romName;
    // Early exit using the shortest possible ending; the test in the loop is still needed because
    // the number gains digits.
    if (base.size() + std::strlen("-0.png") > kCapturePathLimit) return false;
    for (int n = 0; n < 1000000; n++) {
        std::string stem = base + "-" + std::to_string(n);
        // A number is free only if neither format uses it: with Foo-0.png and Foo-1.bmp present,
        // the result is Foo-2.png.
        if (fileExists(stem + ".bmp") || fileExists(stem + ".png")) continue;
        if (stem.size() + 4 > kCapturePathLimit) return false;
        out = stem + ".png";
        return true;
    }
    return false;
}

void RequestCapture(const char* directory) {
    if (directory == nullptr) return;
    if (!Flag(g_runtimeState.gameRunning).load() || g_runtimeState.displayListCount == 0) return;
    // While the flag is up the path belongs to PresentOnScreenUpdate and must not be rewritten.
    if (Flag(g_runtimeState.captureRequested).load(std::memory_order_acquire)) return; // one pending
    PlatformServices& platform = GetPlatform();
    std::string dir = directory;
    if (!platform.DirectoryExists(dir) && !platform.MakeDirectory(dir)) return;
    std::string path;
    auto exists = [&platform](const std::string& p) { return platform.FileExists(p); };
    if (!BuildCapturePath(dir, g_currentGameOptions.name, exists, path)) return;
    std::memcpy(g_runtimeState.capturePath, path.c_str(), path.size() + 1);
    Flag(g_runtimeState.captureRequested).store(1, std::memory_order_release);
}

void SetOnScreenTextValue(const char* text) {
    if (text == nullptr) return;
    std::memset(g_runtimeState.onScreenText, 0, sizeof g_runtimeState.onScreenText);
    // Longer text is cut; the byte left over from the zero fill ends the string.
    std::strncpy(g_runtimeState.onScreenText, text, sizeof g_runtimeState.onScreenText - 1);
    Flag(g_runtimeState.onScreenTextSet).store(1, std::memory_order_release);
}

bool IsFullScreen() { return g_graphicsContext != nullptr && !g_graphicsContext->IsWindowedMode(); }

void NoteHostFrameBufferRead(uint32_t address) {
    if (g_frameBufferEmulator) g_frameBufferEmulator->NoteCpuRead(address);
}

void NoteHostFrameBufferWrite(uint32_t address, uint32_t size) {
    if (g_frameBufferEmulator) g_frameBufferEmulator->NoteCpuWrite(address, size);
}

void FillFrameBufferInfo(FrameBufferInfo* records) {
    if (records == nullptr) return;
    // The caller must provide room for six records; those not filled below stay zero.
    std::memset(records, 0, 6 * sizeof(FrameBufferInfo));
    for (int i = 0; i < kRecentColorImageCount; i++) {
        const ColorImageRecord& image = g_colorImageRecords[i];
        // Age is counted in display lists, and frameSet 0 marks an unused entry. At list 100 an
        // image set at 70 is still reported, one set at 69 is not.
        if (image.frameSet != 0 && g_runtimeState.displayListCount - image.frameSet <= 30) {
            records[i] = {image.address, 2, image.width, image.height};
            // The depth record takes its dimensions from the last image that qualifies.
            records[5].width = image.width;
            records[5].height = image.height;
        }
    }
    records[5].address = g_depthImage.address;
    records[5].size = 2;
}

void FitHostWindow() {
    int width = g_displayState.renderWidth;
    // The division comes first, so widths 640 to 643 all give a height of 480.
    GetPlatform().FitHostWindow(g_hostInfo.mainWindow, g_hostInfo.statusBar, width, (width / 4) * 3);
}

// Each timer tick measures the counts added since the one before, so the rates depend on the
// interval chosen in BeginRomSession.
void SampleRatesTimer() {
    UpdateRate(g_displayState.listsPerSecond, g_displayState.lastListCount,
               g_runtimeState.displayListCount);
    UpdateRate(g_displayState.framesPerSecond, g_displayState.lastFrameCount,
               g_runtimeState.framesPresented);
}
