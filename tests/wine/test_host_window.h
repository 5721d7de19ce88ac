// A host window with a status bar, as an emulator shows it, and a platform that collects
// messages instead of showing them (no test waits for a click).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "quiet_platform.h"

namespace wine_test {

using ::QuietPlatform;

inline LRESULT CALLBACK TestHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class TestHostWindow {
  public:
    TestHostWindow() {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = &TestHostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VantSurfaceTestHost";
        RegisterClassA(&wc);
        main = CreateWindowExA(0, wc.lpszClassName, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               800, 600, nullptr, nullptr, wc.hInstance, nullptr);
        InitCommonControls();
        status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main,
                                 HMENU(7), wc.hInstance, nullptr);
    }
    ~TestHostWindow() {
        DestroyWindow(main);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    HWND main = nullptr;
    HWND status = nullptr;
};

} // namespace wine_test
