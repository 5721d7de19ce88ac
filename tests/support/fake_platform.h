// A recording stand-in for the operating-system services.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "shell/platform.h"

// Answers platform queries from public fields that a test sets, and stores what the code asked for
// so that the test can check it. It is the installed platform from construction to destruction;
// keep one alive at a time, because the destructor sets the platform to null whichever object is
// installed.
class FakePlatform : public PlatformServices {
    struct ProcessFolder {
        // The process id keeps the name apart from that of other running test processes: id 123
        // gives a folder ending in vant-test-123.
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vant-test-" + std::to_string(getpid()));
        std::string path;
        ProcessFolder() {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            // The trailing slash lets callers append a file name directly.
            path = dir.string() + "/";
        }
        ~ProcessFolder() {
            // The error_code overload reports failure without throwing a filesystem error, which
            // would end the process if it left a destructor.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };

  public:
    FakePlatform() { SetPlatform(this); }
    ~FakePlatform() override { SetPlatform(nullptr); }

    void ShowMessageBox(const char* caption, const char* text, bool isError) override {
        messages.push_back(std::string(isError ? "error: " : "info: ") + caption + ": " + text);
    }
    void SetWindowCaption(HostHandle, const char* text) override { statusTexts.push_back(text); }
    // Looks only in the set, so a file really written to disk counts as missing until the test
    // adds its path to files.
    bool FileExists(const std::string& path) override { return files.count(path) != 0; }
    bool DirectoryExists(const std::string& path) override { return directories.count(path) != 0; }
    bool MakeDirectory(const std::string& path) override {
        // A refusal leaves the set unchanged. Making a directory that is already listed succeeds
        // and adds nothing.
        if (!canCreateDirectories) return false;
        directories.insert(path);
        return true;
    }
    std::string ModuleDirectory() override { return moduleDirectory; }
    void OpenInShell(HostHandle, const std::string& path) override { shownFiles.push_back(path); }
    uint32_t TimeMilliseconds() override { return now; }
    bool ScreenSaverActive() override { return screenSaver; }
    void SetScreenSaverActive(bool active) override { screenSaver = active; }
    uint32_t StartRateTimer(HostHandle, uint32_t id, uint32_t) override {
        // No timer ever ticks here; the flag only notes that one was asked for, and now changes
        // only when a test sets it.
        timerRunning = true;
        return id;
    }
    void KillRateTimer(HostHandle, uint32_t) override { timerRunning = false; }
    void FitHostWindow(HostHandle, HostHandle, int w, int h) override {
        fittedWidth = w;
        fittedHeight = h;
    }
    void ShowStatusBarAndCursor(HostHandle, bool show) override { statusBarShown = show; }
    uint32_t ProbeRdramSize(const uint8_t*) override { return rdramSize; }

    std::vector<std::string> messages;
    std::vector<std::string> statusTexts;
    std::vector<std::string> shownFiles;
    std::set<std::string> files;
    std::set<std::string> directories;
    bool canCreateDirectories = true;
    // A folder of this test process's own, so parallel test processes never share files;
    // removed with everything in it when the process ends.
    std::string moduleDirectory = ProcessDirectory();

    static std::string ProcessDirectory() {
        // Made on the first call and shared by all FakePlatform objects in the process, so files
        // one test leaves there are visible to the next.
        static const ProcessFolder folder;
        return folder.path;
    }
    uint32_t now = 0;
    bool screenSaver = false;
    bool timerRunning = false;
    // -1 means that FitHostWindow has not been called yet.
    int fittedWidth = -1, fittedHeight = -1;
    bool statusBarShown = true;
    uint32_t rdramSize = 0x400000;
};
