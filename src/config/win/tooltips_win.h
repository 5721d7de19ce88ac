// The balloon tooltips of the configuration pages.
#pragma once

#include <windows.h>
#include <commctrl.h>

// Window of the page whose initialisation ran last, the tooltip window and the hook that
// relays mouse messages to it.
extern HWND g_currentConfigPage;
extern HWND g_tooltipWindow;
extern HHOOK g_tooltipHook;

// Initialises the common controls, then makes the tooltip window and its hook; 1 when
// both exist.
int CreateTooltipWindow();
// Makes every control of g_currentConfigPage a tool of the tooltip window.
void RegisterPageTools();
// Answers the tooltip's request for a control's text; ignores every other notification.
void ProvideTooltipText(NMHDR* notification);
// Removes the hook when one is installed, forgets it and the current page, and destroys
// the tooltip window.
void RemoveTooltipHook();
