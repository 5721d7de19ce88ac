// The host's window layout and the window-system calls the contexts need.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/host_records.h"

struct HostRect {
    int32_t left, top, right, bottom;
};

struct HostChildWindow {
    HostHandle handle;
    int32_t controlId;
    bool isWindow;
    HostRect clientRect;
};

struct DesktopDisplayMode {
    uint32_t bitsPerPixel, width, height, refreshRate;
};

constexpr uint32_t kWindowStyleThickFrame = 0x00040000;  // WS_THICKFRAME
constexpr uint32_t kWindowStyleMaximizeBox = 0x00010000; // WS_MAXIMIZEBOX

// Window-system services; the module installs the Windows implementation, tests fakes.
class HostWindowServices {
  public:
    virtual ~HostWindowServices() = default;

    virtual void ListChildWindows(HostHandle parent, std::vector<HostChildWindow>& out) {}
    virtual bool IsWindow(HostHandle window) { return false; }
    virtual HostHandle GetMenu(HostHandle window) { return nullptr; }
    virtual uint32_t GetStyle(HostHandle window) { return 0; }
    virtual uint32_t GetExStyle(HostHandle window) { return 0; }
    virtual void SetStyle(HostHandle window, uint32_t style) {}
    virtual HostRect GetClientRect(HostHandle window) { return {0, 0, 0, 0}; }
    virtual HostRect GetWindowRect(HostHandle window) { return {0, 0, 0, 0}; }
    // The outer rectangle of a window with the given client rectangle (with a menu bar when `menu`).
    virtual HostRect AdjustWindowRect(HostRect client, uint32_t style, bool menu, uint32_t exStyle) {
        return client;
    }
    // Resizes without moving, re-ordering or activating.
    virtual void ResizeWindow(HostHandle window, int32_t width, int32_t height) {}
    virtual DesktopDisplayMode CurrentDisplayMode() { return {0, 0, 0, 0}; }
    // Every display mode of the desktop's display, in the system's order.
    virtual void ListDisplayModes(std::vector<DesktopDisplayMode>& out) {}
    virtual void ShowCursor(bool show) {}
    // White system-font text on a black rectangle, drawn into the window (DrawText format).
    virtual void DrawWindowMessage(HostHandle window, const char* text, HostRect rect,
                                   uint32_t format) {}
    virtual void ShowStatusText(HostHandle statusBar, const char* text) {}
};

HostWindowServices& GetHostWindowServices();
// Installs `services` (not owned); nullptr restores the window-less defaults.
void SetHostWindowServices(HostWindowServices* services);

// Captured by CaptureHostWindowLayout.
extern HostHandle g_hostMainWindow;
extern HostHandle g_hostStatusBar;
extern HostHandle g_hostToolbar;
extern HostHandle g_hostMenu;
extern uint32_t g_savedMainWindowStyle;
extern uint32_t g_savedMainWindowExStyle;
extern uint32_t g_savedStatusBarStyle;

void CaptureHostWindowLayout();
// Takes `child` as the toolbar when it looks like one; always continues the enumeration.
bool PickToolbarChildWindow(const HostChildWindow& child);
// Writes a message into the host's main window (the rectangle is moved below the toolbar).
void DrawWindowMessage(const char* text, HostRect rect, uint32_t format);
// Shows `text` in the host's status bar when it has one.
void ShowStatusBarText(const char* text);
