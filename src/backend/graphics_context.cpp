/*
 * Holds the pointer to the current display context and does the part of opening and closing a
 * display that is common to the graphics APIs. Opening takes the render size from the shared
 * display state, grows the host window around it and notes the resulting window rectangle and
 * desktop mode. It relies on the styles and bar heights captured from the host window beforehand,
 * and closing puts those styles back.
 */
#include "backend/graphics_context.h"

#include "backend/frame_buffer_emulator.h"

GraphicsContext* g_currentGraphicsContext = nullptr;
uint8_t* g_contextWindowedFlag = nullptr;

GraphicsContext* GetCurrentGraphicsContext() { return g_currentGraphicsContext; }

GraphicsContext::GraphicsContext() { g_contextWindowedFlag = &windowed; }

GraphicsContext::~GraphicsContext() {
    if (g_frameBufferEmulator != nullptr) g_frameBufferEmulator->DeleteRenderTextureSurfaces();
    // Cleared only while it still points here, so destroying an older context leaves the flag of a
    // newer one alone.
    if (g_contextWindowedFlag == &windowed) g_contextWindowedFlag = nullptr;
}

void FitWindowedSizeToDesktop(uint16_t& width, uint16_t& height) {
    // An empty windowed size (no setting stored yet) would give an empty render area.
    if (width == 0 || height == 0) {
        width = 640;
        height = 480;
        return;
    }
    if (g_displayResolutionCount == 0) return;
    // The last entry counts as the largest, so the list must be in ascending order. With 1920 x
    // 1080 last, 1920 x 600 falls back to 640 x 480 while 1600 x 900 stays.
    const DisplayResolution& largest = g_displayResolutions[g_displayResolutionCount - 1];
    if (width >= largest.width || height >= largest.height) {
        width = 640;
        height = 480;
    }
}

bool GraphicsContext::OpenDisplay(HostHandle, HostHandle, uint32_t, uint32_t, bool) {
    HostWindowServices& ws = GetHostWindowServices();
    DisplayState& ds = g_displayState;
    if (ds.fullScreen) {
        ds.renderWidth = ds.fullScreenWidth;
        ds.renderHeight = ds.fullScreenHeight;
    } else {
        FitWindowedSizeToDesktop(ds.windowedWidth, ds.windowedHeight);
        ds.renderWidth = ds.windowedWidth;
        ds.renderHeight = ds.windowedHeight;
    }

    // Both bars lie inside the client area: 480 rendered rows, a 20-row status bar and a 30-row
    // toolbar need 530 client rows.
    HostRect client{0, 0, ds.renderWidth, ds.renderHeight + ds.statusBarHeight + ds.toolbarHeight};
    uint32_t style = g_savedMainWindowStyle & ~(kWindowStyleThickFrame | kWindowStyleMaximizeBox);
    HostRect outer = ws.AdjustWindowRect(client, style, true, g_savedMainWindowExStyle);
    ws.ResizeWindow(g_hostMainWindow, outer.right - outer.left, outer.bottom - outer.top);
    savedWindowRect = ws.GetWindowRect(g_hostMainWindow);
    DesktopDisplayMode mode = ws.CurrentDisplayMode();
    savedDisplayMode = {mode.bitsPerPixel, mode.width, mode.height, mode.refreshRate};

    ws.ShowCursor(windowed != 0);
    if (g_frameBufferEmulator != nullptr) g_frameBufferEmulator->ResetTracking();
    return true;
}

void GraphicsContext::CloseDisplay() {
    HostWindowServices& ws = GetHostWindowServices();
    active = 0;
    ready = 0;
    if (ws.IsWindow(g_hostMainWindow)) ws.SetStyle(g_hostMainWindow, g_savedMainWindowStyle);
    if (ws.IsWindow(g_hostStatusBar)) ws.SetStyle(g_hostStatusBar, g_savedStatusBarStyle);
}
