// The few operating-system services the device-neutral code needs. The module
// installs the Windows implementation when it is attached; tests install fakes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/host_records.h"

struct DirectoryEntry {
    std::string name;
    bool isDirectory;
};

class PlatformServices {
  public:
    virtual ~PlatformServices() = default;

    // Messages to the user.
    virtual void ShowMessageBox(const char* caption, const char* text, bool isError) = 0;
    virtual void SetWindowCaption(HostHandle window, const char* text) = 0;

    // Files.
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool DirectoryExists(const std::string& path) = 0;
    virtual bool MakeDirectory(const std::string& path) = 0;
    virtual std::string ModuleDirectory() = 0; // with its trailing separator
    // The entries of a folder (given with its trailing separator), without "." and "..",
    // in no particular order; empty when the folder cannot be read.
    virtual std::vector<DirectoryEntry> ListDirectory(const std::string& folder) { return {}; }
    // Shows a written file with the program the desktop opens it with.
    virtual void OpenInShell(HostHandle window, const std::string& path) {}

    // Clock (milliseconds, wraps at 2^32).
    virtual uint32_t TimeMilliseconds() = 0;

    // The host's windows and the desktop.
    virtual bool ScreenSaverActive() = 0;
    virtual void SetScreenSaverActive(bool active) = 0;
    virtual uint32_t StartRateTimer(HostHandle window, uint32_t id, uint32_t periodMs) = 0;
    virtual void KillRateTimer(HostHandle window, uint32_t id) = 0;
    virtual void FitHostWindow(HostHandle mainWindow, HostHandle statusBar, int clientWidth,
                               int clientHeight) = 0;
    virtual void ShowStatusBarAndCursor(HostHandle statusBar, bool show) = 0;

    // Size of the RDRAM block the host gave: 8 MB when its upper 4 MB are readable,
    // otherwise 4 MB. Reads nothing the host did not map.
    virtual uint32_t ProbeRdramSize(const uint8_t* rdram) = 0;
};

// Portable defaults: files through the standard library, no windows, messages to stderr.
class PortablePlatformServices : public PlatformServices {
  public:
    void ShowMessageBox(const char* caption, const char* text, bool isError) override;
    void SetWindowCaption(HostHandle window, const char* text) override;
    bool FileExists(const std::string& path) override;
    bool DirectoryExists(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    std::string ModuleDirectory() override;
    std::vector<DirectoryEntry> ListDirectory(const std::string& folder) override;
    uint32_t TimeMilliseconds() override;
    bool ScreenSaverActive() override { return false; }
    void SetScreenSaverActive(bool) override {}
    uint32_t StartRateTimer(HostHandle, uint32_t id, uint32_t) override { return id; }
    void KillRateTimer(HostHandle, uint32_t) override {}
    void FitHostWindow(HostHandle, HostHandle, int, int) override {}
    void ShowStatusBarAndCursor(HostHandle, bool) override {}
    uint32_t ProbeRdramSize(const uint8_t*) override { return 0x400000; }
};

// What the rate timer calls on every tick; the plug-in sets it at start-up.
extern void (*g_rateTimerTick)();

PlatformServices& GetPlatform();
// Installs `services` (not owned); nullptr restores the portable defaults.
void SetPlatform(PlatformServices* services);
