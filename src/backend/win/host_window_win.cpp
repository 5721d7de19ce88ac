/*
 * Implements the HostWindowServices interface with Win32 calls for child listing, styles,
 * rectangles, display modes, the cursor and simple text output. Handles arrive as untyped
 * HostHandle values and are cast to HWND at the call. The class keeps no state, so one object in
 * the unnamed namespace is enough. It takes effect when InstallWindowsHostWindowServices passes
 * its address to SetHostWindowServices.
 */
#include <windows.h>
#include <commctrl.h>

#include "backend/host_window.h"
#include "backend/win/host_window_win.h"

namespace {

HWND W(HostHandle h) { return static_cast<HWND>(h); }

// EnumChildWindows also visits children of children, so the list can hold nested controls. The
// target vector travels through the LPARAM.
BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<HostChildWindow>*>(param);
    // Zeroed first, so a failed GetClientRect leaves an empty rectangle.
    RECT r{};
    ::GetClientRect(child, &r);
    out->push_back({child, GetDlgCtrlID(child), ::IsWindow(child) != FALSE,
                    {r.left, r.top, r.right, r.bottom}});
    // TRUE keeps the enumeration going; FALSE would end it at this child.
    return TRUE;
}

class WindowsHostWindowServices : public HostWindowServices {
  public:
    void ListChildWindows(HostHandle parent, std::vector<HostChildWindow>& out) override {
        out.clear();
        // With a null parent EnumChildWindows would walk the top-level windows of the desktop, so
        // the list stays empty instead.
        if (parent != nullptr) EnumChildWindows(W(parent), &CollectChild, reinterpret_cast<LPARAM>(&out));
    }
    // The :: prefix reaches the Win32 function; without it the name would find this member.
    bool IsWindow(HostHandle w) override { return w != nullptr && ::IsWindow(W(w)); }
    HostHandle GetMenu(HostHandle w) override { return w ? ::GetMenu(W(w)) : nullptr; }
    uint32_t GetStyle(HostHandle w) override { return w ? uint32_t(GetWindowLongA(W(w), GWL_STYLE)) : 0; }
    uint32_t GetExStyle(HostHandle w) override { return w ? uint32_t(GetWindowLongA(W(w), GWL_EXSTYLE)) : 0; }
    void SetStyle(HostHandle w, uint32_t style) override { SetWindowLongA(W(w), GWL_STYLE, LONG(style)); }
    HostRect GetClientRect(HostHandle w) override {
        RECT r{};
        if (w) ::GetClientRect(W(w), &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    HostRect GetWindowRect(HostHandle w) override {
        RECT r{};
        if (w) ::GetWindowRect(W(w), &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    // Grows a client rectangle to the outer window that holds it, so left and top can come back
    // negative.
    HostRect AdjustWindowRect(HostRect c, uint32_t style, bool menu, uint32_t exStyle) override {
        RECT r{c.left, c.top, c.right, c.bottom};
        AdjustWindowRectEx(&r, style, menu, exStyle);
        return {r.left, r.top, r.right, r.bottom};
    }
    void ResizeWindow(HostHandle w, int32_t width, int32_t height) override {
        // SWP_NOMOVE and SWP_NOZORDER make Windows ignore the zero position and the null
        // insert-after handle. Width and height are the outer size, not the client size.
        SetWindowPos(W(w), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    DesktopDisplayMode CurrentDisplayMode() override {
        DEVMODEA mode{};
        // Windows reads dmSize to learn the structure's size, so it must be set before the call.
        mode.dmSize = sizeof mode;
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        return {mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency};
    }
    void ListDisplayModes(std::vector<DesktopDisplayMode>& out) override {
        out.clear();
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        // The index starts at 0 and rises by one until the call returns zero past the last mode.
        for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); i++)
            out.push_back({mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency});
    }
    // Windows keeps a display counter, so each hide needs a matching show before the cursor
    // returns.
    void ShowCursor(bool show) override { ::ShowCursor(show); }
    void DrawWindowMessage(HostHandle window, const char* text, HostRect rect, uint32_t format) override {
        HDC dc = GetDC(W(window));
        if (dc == nullptr) return;
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // Fills the box with the selected black brush, covering earlier text before the new text
        // is drawn.
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, 0xFFFFFF);
        RECT r{rect.left, rect.top, rect.right, rect.bottom};
        DrawTextA(dc, text, -1, &r, format);
        // A DC from GetDC must go back with the same window handle.
        ReleaseDC(W(window), dc);
    }
    void ShowStatusText(HostHandle statusBar, const char* text) override {
        SendMessageA(W(statusBar), SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    }
};

WindowsHostWindowServices g_windowsHostWindowServices;

} // namespace

void InstallWindowsHostWindowServices() { SetHostWindowServices(&g_windowsHostWindowServices); }
