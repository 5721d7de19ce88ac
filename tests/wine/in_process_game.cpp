/*
 * Runs the plug-in's exported entry points inside the calling process, with a real window and
 * status bar as its host. The constructor installs the services and loads the settings, Open hands
 * over the ROM header and first frame, Play runs one frame, and Close ends the game. Each call
 * into an entry point is followed by Pump, which stands in for a message loop. Message boxes land
 * in one global list shared by all instances, so constructing a second game empties the first
 * one's messages.
 */
#include "in_process_game.h"

#include <commctrl.h>

#include "backend/direct3d/direct3d_graphics_factory.h"
#include "backend/opengl/opengl_graphics_factory.h"
#include "backend/win/host_window_win.h"
#include "plugin/settings_loading.h"
#include "plugin/win/exports.h"
#include "shell/platform.h"
#include "shell/settings.h"
#include "shell/win/platform_win.h"
#include "shell/win/registry_store_win.h"

namespace {

class CollectingPlatform : public WindowsPlatformServices {
  public:
    void ShowMessageBox(const char* caption, const char* text, bool) override {
        messages.push_back(std::string(caption) + ": " + text);
    }
    std::vector<std::string> messages;
};

CollectingPlatform g_collectingPlatform;

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

InProcessGame::InProcessGame() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &GameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "VantInProcessGame";
    // The class is never unregistered, so a later instance fails to register it again; the result
    // is ignored because the existing class still serves CreateWindowExA.
    RegisterClassA(&windowClass);
    m_window = CreateWindowExA(0, windowClass.lpszClassName, "in-process game",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 540, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    m_statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  m_window, nullptr, windowClass.hInstance, nullptr);
    // Emptied before the settings load, so that anything reported while loading is kept for
    // Messages.
    g_collectingPlatform.messages.clear();
    SetPlatform(&g_collectingPlatform);
    InstallWindowsHostWindowServices();
    InstallDirect3DBackEnd();
    InstallOpenGLBackEnd();
    InstallWindowsRegistryStore();
    // As when the module is attached: a missing key gets every default first.
    LoadAllSettings();
    Pump();
}

InProcessGame::~InProcessGame() {
    Close();
    // Detached only after Close, so messages raised during shutdown are still collected.
    // Destroying the main window also destroys its child status bar.
    SetPlatform(nullptr);
    if (m_window != nullptr) DestroyWindow(m_window);
    Pump();
}

bool InProcessGame::Open(const CaptureFile& capture, std::string& error) {
    if (capture.frames.empty()) {
        error = "the capture has no frame";
        return false;
    }
    // The constructor cannot report a failed window creation, so it surfaces here.
    if (m_window == nullptr || m_statusBar == nullptr) {
        error = "no host window";
        return false;
    }
    if (!m_machine.Allocate(capture.rdramSize, error)) return false;
    m_machine.MakeCurrent();
    m_machine.LoadRomHeader(capture.romHeader);
    m_machine.LoadFrame(capture.frames.front());
    InitiateGFX(m_machine.MakeGraphicsInfo(m_window, m_statusBar));
    Pump();
    RomOpen();
    Pump();
    // Set last: after an Open that returned false, Close makes no plug-in calls.
    m_open = true;
    return true;
}

void InProcessGame::Play(const CaptureFrame& frame) {
    m_machine.LoadFrame(frame);
    ProcessDList();
    Pump();
    UpdateScreen();
    Pump();
}

void InProcessGame::Close() {
    if (!m_open) return;
    // Cleared first, so the destructor's Close does nothing after an explicit one.
    m_open = false;
    RomClosed();
    Pump();
    CloseDLL();
    Pump();
}

const std::vector<std::string>& InProcessGame::Messages() const {
    return g_collectingPlatform.messages;
}

void InProcessGame::Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
