// The page protocol every configuration page follows, and the page procedures.
#pragma once

#include <windows.h>

#include <span>

// What one page adds to the shared protocol.
struct ConfigPageProtocol {
    int index;
    // Fills the controls at WM_INITDIALOG (after the page is current and its tools are made).
    void (*fill)(HWND page);
    // Controls shown or hidden by HideAdvancedOptions at every activation (may be empty).
    std::span<const int> advanced;
    // The OK handler: stores the controls, writes the options, ends the page's dialog.
    void (*ok)(HWND page);
    // Page-specific messages; nullptr when the page has none.
    INT_PTR (*other)(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
};

INT_PTR RunPageProtocol(const ConfigPageProtocol& protocol, HWND page, UINT message, WPARAM wParam,
                        LPARAM lParam);

INT_PTR CALLBACK PlaceholderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DirectXPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OpenGLPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TexturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GameDefaultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CurrentGamePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
