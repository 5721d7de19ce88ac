// Drives the plug-in's configuration sheet from a test, unattended: the DLL is a copy of
// its own, DllConfig runs on a thread of its own (the host's interface thread), and every
// wait ends at a deadline, so a window that never appears fails the test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "replay-host/host_machine.h"

constexpr DWORD kSheetTimeoutMs = 15000;
constexpr const char* kSheetCaption = "Vessiko's Vant Video Build 6.2.0 Configuration";

// The plug-in's registry key.
using RegistryValues = std::map<std::string, DWORD>;
// Replaces the whole key by `values`.
void ResetPluginKey(const RegistryValues& values);
// Every REG_DWORD value of the key.
RegistryValues ReadPluginValues();
void SetPluginValue(const std::string& name, DWORD value);
std::optional<DWORD> PluginValue(const std::string& name);
// A key the plug-in reads without first-run defaults: advanced options shown, Direct3D.
RegistryValues PlainSettings();

// Runs the calling thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms);

constexpr const char* kEmptyGameDatabase = "// empty\n";

// A copy of the built DLL in a folder of its own beside its game database, loaded.
class PluginCopy {
  public:
    explicit PluginCopy(const std::string& database = kEmptyGameDatabase);
    ~PluginCopy();
    PluginCopy(const PluginCopy&) = delete;
    PluginCopy& operator=(const PluginCopy&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // The copy's folder, with a trailing backslash.
    const std::string& Folder() const { return folder_; }
    const std::string& Failure() const { return failure_; }
    HMODULE Module() const { return module_; }
    FARPROC Export(const char* name) const;

  private:
    std::string folder_;
    std::string failure_;
    HMODULE module_ = nullptr;
};

// A game opened in the copy: a host window, InitiateGFX and RomOpen (with the capture's ROM
// header and first frame when one is given); closed on destruction.
class RunningGame {
  public:
    explicit RunningGame(PluginCopy& plugin, const CaptureFile* capture = nullptr);
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    bool Started() const { return started_; }
    const std::string& Failure() const { return failure_; }
    HWND Window() const { return window_; }
    // ProcessDList and UpdateScreen of one frame.
    void Play(const CaptureFrame& frame);
    void Close();

  private:
    PluginCopy& plugin_;
    HostMachine machine_;
    HWND window_ = nullptr;
    HWND statusBar_ = nullptr;
    bool started_ = false;
    std::string failure_;
};

// One opening of the sheet through DllConfig.
class SheetSession {
  public:
    SheetSession(PluginCopy& plugin, HWND parent = nullptr);
    ~SheetSession();
    SheetSession(const SheetSession&) = delete;
    SheetSession& operator=(const SheetSession&) = delete;

    // The sheet window; nullptr when it did not appear in time.
    HWND Sheet();
    int PageCount();
    std::string Title(int index);
    int CurrentPage();
    // Shows page `index` and returns its window.
    HWND ShowPage(int index);
    void PressOk();
    void PressCancel();
    // Waits for DllConfig to return; true when it did in time.
    bool WaitClosed();
    // Calls DllConfig again on the same thread, once the sheet has closed.
    void Reopen();
    // Class names of the windows the interface thread still has after the sheet closed.
    std::vector<std::string> LeftoverWindows();
    // The interface thread's first top-level window of that class; nullptr when it has none.
    HWND WindowOfClass(const std::string& className);
    // A top-level window of the interface thread other than the sheet (a message box).
    HWND WaitForOtherWindow();
    DWORD ThreadId() const { return threadId_; }

  private:
    static DWORD WINAPI InterfaceThread(void* session);
    HWND FindSheet();

    using ConfigFn = void(__cdecl*)(HWND);
    ConfigFn config_ = nullptr;
    HWND parent_ = nullptr;
    HWND sheet_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE closed_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE reopen_ = nullptr;
};

// Sends with a deadline; a window that does not answer fails the test.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Controls of a page, by id.
HWND Control(HWND page, int id);
int RowCount(HWND page, int id);
std::string RowText(HWND page, int id, int row);
int ChosenRow(HWND page, int id);
void ChooseRow(HWND page, int id, int row);
bool BoxChecked(HWND page, int id);
void SetBox(HWND page, int id, bool checked);
// Toggles a check box and tells the page it was clicked.
void ClickBox(HWND page, int id);
std::string Text(HWND window);
std::string ControlText(HWND page, int id);
void SetControlText(HWND page, int id, const std::string& text);
bool Visible(HWND page, int id);
bool Enabled(HWND page, int id);
// Which dialog template stands on the page, told by controls only it has.
std::string TemplateOf(HWND page);

// Loads a fresh copy of the plug-in over a registry key of the test's choosing, opens games
// in it and closes sheets, checking that nothing of a sheet stays behind.
class SheetTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Writes the key, then loads a fresh copy of the plug-in (which reads it).
    void Load(const RegistryValues& values, const std::string& database = kEmptyGameDatabase);
    void StartGame(const CaptureFile* capture = nullptr);
    HWND Parent() const { return game ? game->Window() : nullptr; }
    // Presses OK or Cancel; the sheet must close and leave no window behind.
    void Close(SheetSession& session, bool ok);

    std::unique_ptr<PluginCopy> plugin;
    std::unique_ptr<RunningGame> game;
};
