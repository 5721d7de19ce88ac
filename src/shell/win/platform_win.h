// The Windows implementation of the platform services.
#pragma once

#include "shell/platform.h"

// Keeps no data members, so one shared instance can serve all callers; what the methods need
// arrives as arguments or through shell globals.
class WindowsPlatformServices : public PlatformServices {
  public:
    void ShowMessageBox(const char* caption, const char* text, bool isError) override;
    void SetWindowCaption(HostHandle window, const char* text) override;
    bool FileExists(const std::string& path) override;
    bool DirectoryExists(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    // The result ends with a separator, or is empty when the path cannot be read or does not fit.
    std::string ModuleDirectory() override;
    // The folder argument must carry its trailing separator.
    std::vector<DirectoryEntry> ListDirectory(const std::string& folder) override;
    uint32_t TimeMilliseconds() override;
    bool ScreenSaverActive() override;
    void SetScreenSaverActive(bool active) override;
    uint32_t StartRateTimer(HostHandle window, uint32_t id, uint32_t periodMs) override;
    void KillRateTimer(HostHandle window, uint32_t id) override;
    void FitHostWindow(HostHandle mainWindow, HostHandle statusBar, int clientWidth,
                       int clientHeight) override;
    void ShowStatusBarAndCursor(HostHandle statusBar, bool show) override;
    void OpenInShell(HostHandle window, const std::string& path) override;
    // Answers 0x400000 or 0x800000, and falls back to the smaller size for a null pointer or a
    // failed query.
    uint32_t ProbeRdramSize(const uint8_t* rdram) override;
};

// Installs the Windows services (called when the module is attached).
void InstallWindowsPlatform();
