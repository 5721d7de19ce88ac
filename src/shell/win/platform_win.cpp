/*
 * Backs the shell's platform interface with Win32 calls for message boxes, files, timers, host
 * window layout and a memory probe. Callers reach the methods through the one static object that
 * InstallWindowsPlatform hands to SetPlatform, so that call has to come first. ModuleDirectory
 * depends on the module handle stored in g_displayState, and the rate timer reports through
 * g_rateTimerTick. A failed file, folder or memory query comes back as false, an empty result or a
 * fallback size.
 */
#include "shell/win/platform_win.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

namespace {

void CALLBACK RateTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    if (g_rateTimerTick) g_rateTimerTick();
}

bool IsReadable(DWORD protect) {
    // PAGE_GUARD is a modifier added to an ordinary protection, so PAGE_READWRITE | PAGE_GUARD
    // would pass the second test, yet touching such a page raises an exception.
    if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    return (protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

} // namespace

void WindowsPlatformServices::ShowMessageBox(const char* caption, const char* text, bool isError) {
    MessageBoxA(nullptr, text, caption, isError ? MB_ICONERROR : MB_ICONINFORMATION);
}

void WindowsPlatformServices::SetWindowCaption(HostHandle window, const char* text) {
    if (window) SetWindowTextA(static_cast<HWND>(window), text);
}

bool WindowsPlatformServices::FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsPlatformServices::DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsPlatformServices::MakeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

std::string WindowsPlatformServices::ModuleDirectory() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(g_displayState.moduleHandle), path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so it counts as a failure. Otherwise the
    // part up to and including the last slash is kept, ready for a file name to be appended.
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string full(path, n);
    size_t slash = full.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

std::vector<DirectoryEntry> WindowsPlatformServices::ListDirectory(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAA data;
    // The pattern is appended directly, so folder must already end with a separator; without one
    // the last folder name would become a prefix to match in its parent.
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return entries;
}

uint32_t WindowsPlatformServices::TimeMilliseconds() { return timeGetTime(); }

bool WindowsPlatformServices::ScreenSaverActive() {
    BOOL active = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active != FALSE;
}

void WindowsPlatformServices::SetScreenSaverActive(bool active) {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr, 0);
}

uint32_t WindowsPlatformServices::StartRateTimer(HostHandle window, uint32_t id, uint32_t periodMs) {
    return uint32_t(SetTimer(static_cast<HWND>(window), id, periodMs, RateTimerProc));
}

void WindowsPlatformServices::KillRateTimer(HostHandle window, uint32_t id) {
    KillTimer(static_cast<HWND>(window), id);
}

void WindowsPlatformServices::FitHostWindow(HostHandle mainWindow, HostHandle statusBar,
                                            int clientWidth, int clientHeight) {
    HWND main = static_cast<HWND>(mainWindow);
    if (main == nullptr) return;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(main, &placement);
    // The rect starts as the wanted client area and grows: 640x480 with a 20-pixel status bar
    // becomes 640x500, then the frame and menu are added. Left and top can turn negative there, so
    // the final size is taken as a difference.
    RECT rect = {0, 0, clientWidth, clientHeight};
    if (statusBar) {
        RECT statusRect = {};
        GetClientRect(static_cast<HWND>(statusBar), &statusRect);
        rect.bottom += statusRect.bottom - statusRect.top;
    }
    LONG style = GetWindowLongA(main, GWL_STYLE);
    LONG exStyle = GetWindowLongA(main, GWL_EXSTYLE);
    AdjustWindowRectEx(&rect, DWORD(style), GetMenu(main) != nullptr, DWORD(exStyle));
    MoveWindow(main, placement.rcNormalPosition.left, placement.rcNormalPosition.top,
               rect.right - rect.left, rect.bottom - rect.top, TRUE);
    Sleep(100);
}

void WindowsPlatformServices::ShowStatusBarAndCursor(HostHandle statusBar, bool show) {
    if (statusBar) ShowWindow(static_cast<HWND>(statusBar), show ? SW_SHOW : SW_HIDE);
    // ShowCursor moves a display counter instead of setting a state, so hide and show calls must
    // balance.
    ShowCursor(show ? TRUE : FALSE);
}

void WindowsPlatformServices::OpenInShell(HostHandle window, const std::string& path) {
    ShellExecuteA(static_cast<HWND>(window), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

uint32_t WindowsPlatformServices::ProbeRdramSize(const uint8_t* rdram) {
    // 8 MB only when every page of the upper 4 MB belongs to the host's RDRAM
    // allocation and is committed and readable.
    MEMORY_BASIC_INFORMATION base = {};
    if (rdram == nullptr || VirtualQuery(rdram, &base, sizeof base) == 0) return 0x400000;
    const uint8_t* p = rdram + 0x400000;
    const uint8_t* end = rdram + 0x800000;
    while (p < end) {
        MEMORY_BASIC_INFORMATION info = {};
        if (VirtualQuery(p, &info, sizeof info) == 0) return 0x400000;
        // A different AllocationBase means p has run into memory that merely sits next to RDRAM,
        // which must not count as the expansion half.
        if (info.AllocationBase != base.AllocationBase || info.State != MEM_COMMIT ||
            !IsReadable(info.Protect))
            return 0x400000;
        const uint8_t* next = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
        // Each query describes a run of pages with like attributes, so the walk jumps run by run;
        // one that fails to get past p would loop forever.
        if (next <= p) return 0x400000;
        p = next;
    }
    return 0x800000;
}

namespace {
WindowsPlatformServices g_windowsPlatform;
}

void InstallWindowsPlatform() { SetPlatform(&g_windowsPlatform); }
