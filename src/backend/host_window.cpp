/*
 * Records the host's windows, their styles and the heights of its bars, and passes text output on
 * to the window services. The capture must run before a display is opened, because the window size
 * is computed from the saved styles and heights. Window calls go through a replaceable services
 * object, with a built-in one standing in when none is installed.
 */
#include "backend/host_window.h"

#include "backend/graphics_context.h"

HostHandle g_hostMainWindow = nullptr;
HostHandle g_hostStatusBar = nullptr;
HostHandle g_hostToolbar = nullptr;
HostHandle g_hostMenu = nullptr;
uint32_t g_savedMainWindowStyle = 0;
uint32_t g_savedMainWindowExStyle = 0;
uint32_t g_savedStatusBarStyle = 0;

namespace {
HostWindowServices g_windowlessServices;
HostWindowServices* g_hostWindowServices = &g_windowlessServices;
} // namespace

HostWindowServices& GetHostWindowServices() { return *g_hostWindowServices; }

void SetHostWindowServices(HostWindowServices* services) {
    // Null brings back the built-in object, so GetHostWindowServices can always return a valid
    // reference.
    g_hostWindowServices = services ? services : &g_windowlessServices;
}

// Recognises the toolbar by shape: a child with a control id, other than the status bar, at the
// client origin, under 40 high and over 320 wide. The result is always true, so the listing
// continues and the last match wins.
bool PickToolbarChildWindow(const HostChildWindow& child) {
    const HostRect& r = child.clientRect;
    if (child.controlId != 0 && child.handle != g_hostStatusBar && child.isWindow && r.left == 0 &&
        r.top == 0 && r.bottom < 40 && r.right > 320)
        g_hostToolbar = child.handle;
    return true;
}

void CaptureHostWindowLayout() {
    HostWindowServices& ws = GetHostWindowServices();
    g_hostMainWindow = g_hostInfo.mainWindow;
    g_hostStatusBar = g_hostInfo.statusBar;
    // Reset first, or a toolbar found by an earlier capture would survive when the window no
    // longer has one.
    g_hostToolbar = nullptr;

    std::vector<HostChildWindow> children;
    ws.ListChildWindows(g_hostMainWindow, children);
    for (const HostChildWindow& child : children)
        if (!PickToolbarChildWindow(child)) break;

    g_hostMenu = ws.GetMenu(g_hostMainWindow);
    g_savedMainWindowStyle = ws.GetStyle(g_hostMainWindow);
    g_savedMainWindowExStyle = ws.GetExStyle(g_hostMainWindow);
    g_savedStatusBarStyle = ws.GetStyle(g_hostStatusBar);

    if (ws.IsWindow(g_hostStatusBar)) {
        HostRect r = ws.GetClientRect(g_hostStatusBar);
        g_displayState.statusBarHeight = r.bottom - r.top;
    } else {
        // Zero keeps an absent bar from adding rows to the window size.
        g_displayState.statusBarHeight = 0;
    }
    if (g_hostToolbar != nullptr && ws.IsWindow(g_hostToolbar)) {
        HostRect r = ws.GetClientRect(g_hostToolbar);
        g_displayState.toolbarHeight = r.bottom - r.top;
    } else {
        g_displayState.toolbarHeight = 0;
    }
}

void DrawWindowMessage(const char* text, HostRect rect, uint32_t format) {
    // A device may present on a thread of its own (Direct3D under Wine does): drawing over
    // the window while it does can lock the two threads against each other in the X library.
    if (g_graphicsContext != nullptr) g_graphicsContext->FinishQueuedWork();
    // Callers give the rectangle relative to the render area, which starts below the toolbar. With
    // a toolbar 30 high, rows 0 to 100 become 30 to 130.
    rect.top += g_displayState.toolbarHeight;
    rect.bottom += g_displayState.toolbarHeight;
    GetHostWindowServices().DrawWindowMessage(g_hostMainWindow, text, rect, format);
}

void ShowStatusBarText(const char* text) {
    HostWindowServices& ws = GetHostWindowServices();
    if (g_hostStatusBar != nullptr && ws.IsWindow(g_hostStatusBar))
        ws.ShowStatusText(g_hostStatusBar, text);
}
