/*
 * Drives the plug-in's configuration sheet from a test: it fills the registry key, loads a private
 * copy of the DLL, can run a game in a host window, and works the sheet's controls through
 * messages. DllConfig returns when the sheet has closed, so it runs on an interface thread, and
 * three events pass its progress to and from the test thread. The test thread owns the host window
 * and therefore pumps messages while it waits. The order is registry, plug-in, game, sheet, and
 * teardown goes the other way.
 */
#include "config_sheet_driver.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "process_runner.h"
#include "shell/host_records.h"

namespace {

// Lies under HKEY_CURRENT_USER and is deleted by ResetPluginKey, so a test run replaces the
// settings the current user has there.
constexpr const char* kKeyPath = "Software\\Vessiko\\Vant's Video Plugin\\Stable";
// Limits each message to ten seconds, so a page that hangs gives a failed test and not a stuck
// one.
constexpr DWORD kSendTimeoutMs = 10000;

// The driver compares the result with "#32770", the system class of dialogs, which property sheets
// and message boxes share.
std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct ThreadWindows {
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectThreadWindow(HWND window, LPARAM param) {
    reinterpret_cast<ThreadWindows*>(param)->windows.push_back(window);
    return TRUE;
}

// Lists top-level windows; controls and pages are children and do not appear. The list is empty
// once the thread has ended.
std::vector<HWND> WindowsOfThread(DWORD threadId) {
    ThreadWindows found;
    EnumThreadWindows(threadId, CollectThreadWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

struct ChildSearch {
    std::string text;
    bool found = false;
};

// Compares the whole text, so a notice must match to the last character and line break.
BOOL CALLBACK FindChildText(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (Text(child) == search->text) search->found = true;
    return TRUE;
}

bool HasChildWithText(HWND page, const std::string& text) {
    ChildSearch search{text};
    EnumChildWindows(page, FindChildText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Dismisses every message box that appears while a game starts; the start fails the test
// with the box's text instead of waiting on it.
class BoxWatcher {
  public:
    // The thread starts while the members are being built. It uses running_ and texts_, so thread_
    // must stay declared after them.
    BoxWatcher() : thread_([this] { Watch(); }) {}
    ~BoxWatcher() { Stop(); }
    // Stops watching; returns the texts of the boxes it dismissed.
    std::string Stop() {
        // The flag ends the loop and the join waits for it, so texts_ is read when no other thread
        // writes to it. A second call, as from the destructor, finds nothing to join.
        running_ = false;
        if (thread_.joinable()) thread_.join();
        return texts_;
    }

  private:
    static BOOL CALLBACK Collect(HWND window, LPARAM param) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // A visible configuration sheet in this process matches too and would be sent IDOK, so no
        // watcher may run while a test needs its sheet open.
        if (process == GetCurrentProcessId() && ClassOf(window) == "#32770" &&
            IsWindowVisible(window))
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        return TRUE;
    }
    void Watch() {
        while (running_) {
            std::vector<HWND> boxes;
            EnumWindows(Collect, reinterpret_cast<LPARAM>(&boxes));
            for (HWND box : boxes) {
                char text[1024] = {};
                // A message box gives its text control the id 0xFFFF.
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                texts_ += Text(box) + ": " + text + "\n";
                // Posted so that the watcher does not wait for the box to act. A box still visible
                // at the next pass, 50 ms later, is listed again.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(50);
        }
    }
    std::atomic<bool> running_{true};
    std::string texts_;
    std::thread thread_;
};

// Ignores WM_CLOSE so that the window lives until RunningGame destroys it.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// ---- Registry ----

void ResetPluginKey(const RegistryValues& values) {
    // Removes values left by an earlier test, so a name missing from the new set is really absent.
    // With no key present the call just fails, and the key is created next.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values)
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    RegCloseKey(key);
}

// Returns an empty map when the key does not exist, the same as for a key without values.
RegistryValues ReadPluginValues() {
    RegistryValues values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++) {
        char name[256];
        // The sizes are both input and output, so they must be set anew in each round. Data longer
        // than four bytes gives an error result and is skipped, as are types other than REG_DWORD.
        DWORD nameSize = sizeof name, type = 0, data = 0, dataSize = sizeof data;
        LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                                    reinterpret_cast<BYTE*>(&data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS && type == REG_DWORD) values[name] = data;
    }
    RegCloseKey(key);
    return values;
}

// Changes one value and leaves the others; the key must already exist.
void SetPluginValue(const std::string& name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
}

// An absent value gives nullopt, so a test can tell "not stored" from a stored 0.
std::optional<DWORD> PluginValue(const std::string& name) {
    RegistryValues values = ReadPluginValues();
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// A base for tests to copy and adjust by name. The names are the registry's own, odd spellings
// such as "FulScreenWidth" included, and must not be corrected.
RegistryValues PlainSettings() {
    return {{"WinModeWidth", 640},
            {"WinModeHeight", 480},
            {"FulScreenWidth", 640},
            {"FulScreenHeight", 480},
            {"RenderEngine", 9},
            {"OpenGLRenderSetting", 0},
            {"OpenGLDepthBufferSetting", 16},
            {"OpenGLVertexClipper", 0},
            {"DirectXCombiner", 1},
            {"DirectXDevice", 0},
            {"DirectXDepthBufferSetting", 0},
            {"FrameBufferType", 1},
            {"DirectXMaxFSAA", 16},
            {"DirectXMaxAnisotropy", 16},
            {"DirectXAntiAliasingValue", 0},
            {"DirectXAnisotropyValue", 0},
            {"FPSColor", 0xFFFFFFFF},
            {"DisplayOnscreenFPS", 0},
            {"EnableFog", 1},
            {"EnableSSE", 1},
            {"ForceSoftwareTnL", 1},
            {"ForceSoftwareClipper", 1},
            {"HideAdvancedOptions", 0},
            {"DisplayTooltip", 0},
            {"ColorQuality", 0},
            {"FullScreenFrequency", 0},
            {"TexRectOnly", 0}};
}

// Handles this thread's messages for at least the given time, and makes one pass even for 0. The
// unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Sleeps up to 5 ms but wakes as soon as a message arrives, so the loop neither spins nor
        // delays another thread's message for long.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

// ---- The plug-in copy ----

PluginCopy::PluginCopy(const std::string& database) {
    // Problems are noted in failure_, since a constructor cannot return a result; the fixture
    // checks it after construction.
    const std::string built = ExecutableFolder() + "VantVideoDX9.dll";
    if (GetFileAttributesA(built.c_str()) == INVALID_FILE_ATTRIBUTES) {
        failure_ = "the plug-in is missing: " + built;
        return;
    }
    folder_ = MakeTemporaryFolder("vant-config");
    const std::string copy = folder_ + "VantVideoDX9.dll";
    if (!CopyFileA(built.c_str(), copy.c_str(), FALSE)) {
        failure_ = "cannot copy the plug-in to " + copy;
        return;
    }
    // Written before the DLL is loaded, so the database is in place for the plug-in's first look
    // at it.
    std::ofstream(folder_ + "VantVideo6.1.0.ini", std::ios::binary) << database;
    module_ = LoadLibraryA(copy.c_str());
    if (module_ == nullptr) failure_ = "cannot load " + copy;
}

PluginCopy::~PluginCopy() {
    // The DLL has to be unloaded first, because Windows does not delete the file of a loaded
    // module.
    if (module_ != nullptr) FreeLibrary(module_);
    if (!folder_.empty()) RemoveFolder(folder_);
}

FARPROC PluginCopy::Export(const char* name) const {
    return module_ ? GetProcAddress(module_, name) : nullptr;
}

// ---- A running game ----

RunningGame::RunningGame(PluginCopy& plugin, const CaptureFile* capture) : plugin_(plugin) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VantConfigTestHost";
    // Fails for a second game in the same process, which does no harm: the class from the first
    // registration is still there.
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "config test host",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 540, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    statusBar_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 window_, nullptr, windowClass.hInstance, nullptr);
    if (window_ == nullptr || statusBar_ == nullptr) {
        failure_ = "cannot create the host window";
        return;
    }
    // Without a capture the machine gets 0x400000 bytes, 4 MiB.
    if (!machine_.Allocate(capture ? capture->rdramSize : 0x400000, failure_)) return;
    machine_.MakeCurrent();
    // ROM header and first frame go into memory before the plug-in is started, so it can read them
    // from its first call on.
    if (capture != nullptr && !capture->frames.empty()) {
        machine_.LoadRomHeader(capture->romHeader);
        machine_.LoadFrame(capture->frames.front());
    }
    using InitiateFn = BOOL(__cdecl*)(HostGraphicsInfo);
    auto initiate = reinterpret_cast<InitiateFn>(plugin.Export("InitiateGFX"));
    auto romOpen = reinterpret_cast<void(__cdecl*)()>(plugin.Export("RomOpen"));
    if (initiate == nullptr || romOpen == nullptr) {
        failure_ = "InitiateGFX or RomOpen is missing";
        return;
    }
    // Must run before the calls below: they are made on this thread, and a message box inside one
    // would block it until somebody pressed OK.
    BoxWatcher watcher;
    PumpFor(10);
    initiate(machine_.MakeGraphicsInfo(window_, statusBar_));
    PumpFor(10);
    romOpen();
    PumpFor(50);
    const std::string boxes = watcher.Stop();
    if (!boxes.empty()) {
        failure_ = "message boxes while the game started:\n" + boxes;
        return;
    }
    // Set last, so after any early return Play and Close do nothing and the object can still be
    // destroyed.
    started_ = true;
}

// Follows a host's order for one frame: memory, then the display list, then the screen update. A
// message box on the way fails the test.
void RunningGame::Play(const CaptureFrame& frame) {
    if (!started_) return;
    BoxWatcher watcher;
    machine_.LoadFrame(frame);
    reinterpret_cast<void(__cdecl*)()>(plugin_.Export("ProcessDList"))();
    PumpFor(10);
    reinterpret_cast<void(__cdecl*)()>(plugin_.Export("UpdateScreen"))();
    PumpFor(10);
    EXPECT_EQ(watcher.Stop(), "");
}

void RunningGame::Close() {
    if (!started_) return;
    // Cleared before the call, so the destructor does not send RomClosed again after a test has
    // closed the game itself.
    started_ = false;
    BoxWatcher watcher;
    reinterpret_cast<void(__cdecl*)()>(plugin_.Export("RomClosed"))();
    PumpFor(10);
    EXPECT_EQ(watcher.Stop(), "");
}

RunningGame::~RunningGame() {
    // The plug-in is told of the end while its window still exists.
    Close();
    if (window_ != nullptr) DestroyWindow(window_);
    PumpFor(10);
}

// ---- The sheet ----

SheetSession::SheetSession(PluginCopy& plugin, HWND parent)
    : config_(reinterpret_cast<ConfigFn>(plugin.Export("DllConfig"))), parent_(parent) {
    // Stays signalled after the sheet has closed, so several waits can see it. reopen_ resets
    // itself, so one signal opens the sheet once.
    closed_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    reopen_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (config_ == nullptr) {
        ADD_FAILURE() << "the plug-in has no DllConfig";
        // Marks the session as closed, so later waits return at once although there is no thread.
        SetEvent(closed_);
        return;
    }
    // Started last, because the thread uses the events made above.
    thread_ = CreateThread(nullptr, 0, InterfaceThread, this, 0, &threadId_);
}

DWORD WINAPI SheetSession::InterfaceThread(void* param) {
    auto* session = static_cast<SheetSession*>(param);
    const HANDLE events[2] = {session->release_, session->reopen_};
    for (;;) {
        // Returns when the sheet has closed, which makes the signal on the next line mean
        // "closed".
        session->config_(session->parent_);
        SetEvent(session->closed_);
        // Keeps the thread, and any window it still has, until the test has looked; then
        // ends, or opens the sheet again.
        DWORD woken;
        // Index 2, one past the two events, means that messages are waiting. They are handled and
        // the wait goes on.
        while ((woken = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT)) ==
               WAIT_OBJECT_0 + 2) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        // Index 1 is reopen_. Release ends the thread, and so does a failed wait.
        if (woken != WAIT_OBJECT_0 + 1) return 0;
    }
}

void SheetSession::Reopen() {
    if (thread_ == nullptr || WaitForSingleObject(closed_, 0) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the sheet is still open";
        return;
    }
    // The cached handle and the closed signal are cleared before the thread is woken. In the other
    // order, a sheet that closed quickly could have its signal erased.
    sheet_ = nullptr;
    ResetEvent(closed_);
    SetEvent(reopen_);
}

// Message boxes on this thread have the same class, so the caption decides.
HWND SheetSession::FindSheet() {
    for (HWND window : WindowsOfThread(threadId_))
        if (ClassOf(window) == "#32770" && IsWindowVisible(window) && Text(window) == kSheetCaption)
            return window;
    return nullptr;
}

// Returns the known handle while that window exists, otherwise searches for up to kSheetTimeoutMs.
// It gives up early if the call has already returned, since no sheet can come then.
HWND SheetSession::Sheet() {
    if (sheet_ != nullptr && IsWindow(sheet_)) return sheet_;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kSheetTimeoutMs) {
        if ((sheet_ = FindSheet()) != nullptr) return sheet_;
        if (WaitForSingleObject(closed_, 0) == WAIT_OBJECT_0) break;
        PumpFor(20);
    }
    ADD_FAILURE() << "the configuration sheet did not appear";
    return nullptr;
}

int SheetSession::PageCount() {
    HWND tabs = Sheet() ? reinterpret_cast<HWND>(Send(sheet_, PSM_GETTABCONTROL)) : nullptr;
    return tabs ? int(Send(tabs, TCM_GETITEMCOUNT)) : 0;
}

std::string SheetSession::Title(int index) {
    HWND tabs = Sheet() ? reinterpret_cast<HWND>(Send(sheet_, PSM_GETTABCONTROL)) : nullptr;
    if (tabs == nullptr) return "";
    char text[128] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    Send(tabs, TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

int SheetSession::CurrentPage() {
    // Returns -1 without a sheet, because 0 is a real page.
    HWND tabs = Sheet() ? reinterpret_cast<HWND>(Send(sheet_, PSM_GETTABCONTROL)) : nullptr;
    return tabs ? int(Send(tabs, TCM_GETCURSEL)) : -1;
}

HWND SheetSession::ShowPage(int index) {
    if (Sheet() == nullptr) return nullptr;
    // The sheet creates a page when it is first selected, so the handle is asked for afterwards. A
    // page may refuse to lose the selection, hence the check of the index.
    Send(sheet_, PSM_SETCURSEL, WPARAM(index), 0);
    HWND page = reinterpret_cast<HWND>(Send(sheet_, PSM_GETCURRENTPAGEHWND));
    EXPECT_EQ(CurrentPage(), index);
    return page;
}

void SheetSession::PressOk() {
    // Posted, not sent: a page may answer OK with a message box, and the test must stay free to
    // find it with WaitForOtherWindow.
    if (Sheet()) PostMessageA(sheet_, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

void SheetSession::PressCancel() {
    if (Sheet()) PostMessageA(sheet_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

// Leaves it to the caller to judge a timeout. Pumping lets the host window answer what the closing
// sheet sends to its owner.
bool SheetSession::WaitClosed() {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(closed_, 0) != WAIT_OBJECT_0) {
        if (GetTickCount() - start > kSheetTimeoutMs) return false;
        PumpFor(20);
    }
    return true;
}

// Works between closing and destruction, while the interface thread is held; windows vanish with
// their thread.
std::vector<std::string> SheetSession::LeftoverWindows() {
    std::vector<std::string> names;
    for (HWND window : WindowsOfThread(threadId_))
        names.push_back(ClassOf(window));
    return names;
}

HWND SheetSession::WindowOfClass(const std::string& className) {
    for (HWND window : WindowsOfThread(threadId_))
        if (ClassOf(window) == className) return window;
    return nullptr;
}

// Needs the sheet to have been found before, since otherwise sheet_ is null and the sheet itself
// would be taken for the other window.
HWND SheetSession::WaitForOtherWindow() {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kSheetTimeoutMs) {
        for (HWND window : WindowsOfThread(threadId_))
            if (window != sheet_ && IsWindowVisible(window) && ClassOf(window) == "#32770")
                return window;
        PumpFor(20);
    }
    ADD_FAILURE() << "no message box appeared";
    return nullptr;
}

SheetSession::~SheetSession() {
    if (thread_ != nullptr && WaitForSingleObject(closed_, 0) != WAIT_OBJECT_0) {
        // The test stopped early: close whatever the interface thread shows.
        for (int attempt = 0; attempt < 3 && !WaitClosed(); attempt++) {
            for (HWND window : WindowsOfThread(threadId_)) {
                // The sheet is cancelled so that nothing is stored; other windows get OK, which
                // lets a message box in front of the sheet go first.
                if (window == sheet_)
                    PostMessageA(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                else
                    PostMessageA(window, WM_COMMAND, IDOK, 0);
            }
        }
        if (WaitForSingleObject(closed_, 0) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "the configuration sheet does not close; ending the test\n");
            std::fflush(stderr);
            // Ending the process is the last resort: going on would unload the plug-in while the
            // interface thread is still running its code.
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
    // Lets the thread leave its wait. The events are closed after the wait for it, because it
    // still uses them.
    SetEvent(release_);
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, kSheetTimeoutMs);
        CloseHandle(thread_);
    }
    CloseHandle(closed_);
    CloseHandle(release_);
    CloseHandle(reopen_);
}

// ---- Controls ----

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stays 0 on a timeout, so after the reported failure a caller sees the same value as for a
    // missing window.
    DWORD_PTR result = 0;
    if (window == nullptr) {
        ADD_FAILURE() << "message " << message << " to no window";
        return 0;
    }
    // SMTO_NORMAL lets this thread answer messages sent to it meanwhile, such as those from the
    // sheet to the host window.
    if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs,
                            &result) == 0)
        ADD_FAILURE() << "no answer to message " << message;
    return LRESULT(result);
}

// Reports a missing control by its id and returns null, which Send then reports once more and
// answers with 0.
HWND Control(HWND page, int id) {
    HWND control = page ? GetDlgItem(page, id) : nullptr;
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

int RowCount(HWND page, int id) {
    return int(Send(Control(page, id), CB_GETCOUNT));
}

std::string RowText(HWND page, int id, int row) {
    HWND combo = Control(page, id);
    // The length leaves out the terminator, which CB_GETLBTEXT does write. The buffer therefore
    // has one more character, cut off afterwards; a row that does not exist gives a negative
    // length.
    LRESULT length = Send(combo, CB_GETLBTEXTLEN, WPARAM(row));
    if (length < 0) return "";
    std::string text(size_t(length) + 1, '\0');
    Send(combo, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return text;
}

// Gives -1 when no row is chosen.
int ChosenRow(HWND page, int id) {
    return int(Send(Control(page, id), CB_GETCURSEL));
}

// The list answers with the new row, or -1 if there is none such. The page is not told of the
// change.
void ChooseRow(HWND page, int id, int row) {
    EXPECT_EQ(Send(Control(page, id), CB_SETCURSEL, WPARAM(row)), LRESULT(row)) << id;
}

bool BoxChecked(HWND page, int id) {
    return Send(Control(page, id), BM_GETCHECK) == BST_CHECKED;
}

// Changes the state without a BN_CLICKED, so the page's handler does not run; ClickBox is for
// tests that need it.
void SetBox(HWND page, int id, bool checked) {
    Send(Control(page, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void ClickBox(HWND page, int id) {
    // An indeterminate box counts as not checked and becomes checked.
    SetBox(page, id, !BoxChecked(page, id));
    Send(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Control(page, id)));
}

// Returns an empty string on failure without failing the test, because windows found by
// enumeration may be gone by now. At most 1023 characters are read.
std::string Text(HWND window) {
    char text[1024] = {};
    DWORD_PTR length = 0;
    if (window == nullptr ||
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_NORMAL, kSendTimeoutMs, &length) == 0)
        return "";
    return std::string(text, length);
}

std::string ControlText(HWND page, int id) {
    return Text(Control(page, id));
}

void SetControlText(HWND page, int id, const std::string& text) {
    Send(Control(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool Visible(HWND page, int id) {
    // Also false while the page itself is hidden, so the page must be the current one.
    return IsWindowVisible(Control(page, id)) != FALSE;
}

bool Enabled(HWND page, int id) {
    return IsWindowEnabled(Control(page, id)) != FALSE;
}

// Recognises a page by a control that sets it apart. Ids such as 1059 and 1124 will not do, since
// DEFAULTS and ROM_SETTINGS both have them.
std::string TemplateOf(HWND page) {
    if (page == nullptr) return "(none)";
    if (GetDlgItem(page, 1065) != nullptr) return "OPTIONS";
    if (GetDlgItem(page, 1129) != nullptr) return "DIRECTX";
    if (GetDlgItem(page, 1088) != nullptr) return "OPENGL";
    if (GetDlgItem(page, 1076) != nullptr) return "TEXTURES";
    if (GetDlgItem(page, 1126) != nullptr) return "DEFAULTS";
    if (GetDlgItem(page, 1116) != nullptr) return "ROM_SETTINGS";
    // The two notice pages are told apart by their text.
    if (HasChildWithText(page, "Advanced Options are not allowed to be changed.")) return "HIDDEN";
    if (HasChildWithText(page, "Rom settings can only be set when a game is running.\n"
                               "Not available at this time."))
        return "NOT_AVAILABLE";
    return "(unknown)";
}

// ---- The fixture ----

void SheetTest::TearDown() {
    // The game goes first, because closing it calls into the DLL that the plug-in object unloads.
    game.reset();
    plugin.reset();
}

void SheetTest::Load(const RegistryValues& values, const std::string& database) {
    // The old game and plug-in are gone before the key is reset, so nothing they store on the way
    // out ends up among the new values. The new copy is loaded after the key is filled.
    game.reset();
    plugin.reset();
    ResetPluginKey(values);
    plugin = std::make_unique<PluginCopy>(database);
    ASSERT_TRUE(plugin->Loaded()) << plugin->Failure();
}

void SheetTest::StartGame(const CaptureFile* capture) {
    game = std::make_unique<RunningGame>(*plugin, capture);
    ASSERT_TRUE(game->Started()) << game->Failure();
}

// Ends the sheet and checks what it leaves behind; the session must still exist, as it keeps the
// interface thread alive for that.
void SheetTest::Close(SheetSession& session, bool ok) {
    if (ok)
        session.PressOk();
    else
        session.PressCancel();
    ASSERT_TRUE(session.WaitClosed()) << "the sheet did not close";
    const std::vector<std::string> left = session.LeftoverWindows();
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    // A modal sheet disables its owner while open, and the host would stay unusable if that were
    // not undone.
    if (Parent() != nullptr) {
        EXPECT_TRUE(IsWindowEnabled(Parent()));
    }
}
