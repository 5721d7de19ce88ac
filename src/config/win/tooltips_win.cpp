#include "config/win/tooltips_win.h"

HWND g_currentConfigPage = nullptr;
HWND g_tooltipWindow = nullptr;
HHOOK g_tooltipHook = nullptr;

// The help texts and the tooltip window are not built yet: the sheet runs without
// balloons, as it does when the tooltip window cannot be made.
int CreateTooltipWindow() {
    InitCommonControls();
    return 0;
}

void RegisterPageTools() {}

void ProvideTooltipText(NMHDR*) {}

void RemoveTooltipHook() {
    if (g_tooltipHook != nullptr) UnhookWindowsHookEx(g_tooltipHook);
    g_tooltipHook = nullptr;
    g_currentConfigPage = nullptr;
}
