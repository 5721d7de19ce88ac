// A host window with a status bar, and a platform that keeps message boxes as text,
// for the tests that open an OpenGL context or expect a report.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/platform.h"

class QuietPlatform : public PortablePlatformServices {
  public:
    QuietPlatform() { SetPlatform(this); }
    ~QuietPlatform() override { SetPlatform(nullptr); }
    void ShowMessageBox(const char* caption, const char* text, bool) override {
        messages.push_back(std::string(caption) + ": " + text);
    }
    std::vector<std::string> messages;
};

inline LRESULT CALLBACK TestHostWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class HostWindow {
  public:
    HostWindow() {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = &TestHostWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VantGLTestHost";
        RegisterClassA(&wc);
        main = CreateWindowExA(0, "VantGLTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               800, 600, nullptr, nullptr, wc.hInstance, nullptr);
        InitCommonControls();
        status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main,
                                 HMENU(7), wc.hInstance, nullptr);
    }
    ~HostWindow() { DestroyWindow(main); }
    HWND main = nullptr;
    HWND status = nullptr;
};
