// replay-host: plays the emulator host for VantVideoDX9.dll, feeding it captured frames.
//   replay-host.exe [--set NAME=VALUE]... [--out DIR] [--rdram-out DIR] [--time N]
//                   [--show-cfb] [--config] [--config-at N] [--info] CAPTURE...
// --time N plays the frames N times and prints the median time of each plug-in call.
// --rdram-out DIR writes RDRAM after each frame as <ROM name>-<frame>.rdram, in the
// console's byte order. Host-call frames call FBRead, FBWrite or FBGetFrameBufferInfo
// between frames; the last prints one "fbinfo:" line per record.
// --show-cfb calls ShowCFB before every display list.
// --config opens the plug-in's configuration (DllConfig over the main window) before the
// first capture, --config-at N after frame N of each capture, while the game runs; the
// dialog watcher closes it with OK.
// Every capture's layout is checked before the first plays; each is then read in full when
// its turn comes, so one capture at a time is held, and one that cannot be read then (a
// damaged RDRAM image, or too large for memory) ends the run, named, with exit code 3.
// Exit codes: 0 success, 1 usage, 2 plug-in not loadable or an export missing,
// 3 capture refused, 4 other host failure.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_file.h"
#include "replay-host/frame_buffer_calls.h"
#include "replay-host/host_machine.h"
#include "replay-host/window_picture.h"
#include "shell/host_records.h"

namespace {

constexpr const char* kPluginFile = "VantVideoDX9.dll";
constexpr const char* kSettingsKey = "Software\\Vessiko\\Vant's Video Plugin\\Stable";
// Size of the picture area above the status bar. CreateMainWindow adds the bar's height to it, and
// PlayScreenUpdate uses the same size for its pictures.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitPlugin = 2, kExitCapture = 3, kExitHost = 4 };

using VoidFn = void(__cdecl*)();
using GetDllInfoFn = void(__cdecl*)(PluginInfo*);
using InitiateGfxFn = BOOL(__cdecl*)(HostGraphicsInfo);
using CountCyclesFn = uint32_t(__cdecl*)();
using CaptureScreenFn = void(__cdecl*)(char*);
using SetTextFn = void(__cdecl*)(char*);
using StatusFn = BOOL(__cdecl*)();
using FbReadFn = void(__cdecl*)(uint32_t);
using FbWriteFn = void(__cdecl*)(uint32_t, uint32_t);
using FbListFn = void(__cdecl*)(void*, uint32_t);
using FbInfoFn = void(__cdecl*)(void*);
using WindowFn = void(__cdecl*)(HWND);

// Every export the host looks up, by its plain name.
const char* const g_exportNames[] = {"GetDllInfo",
                                     "InitiateGFX",
                                     "RomOpen",
                                     "RomClosed",
                                     "CloseDLL",
                                     "ProcessDList",
                                     "ProcessDListCountCycles",
                                     "ProcessRDPList",
                                     "UpdateScreen",
                                     "ViStatusChanged",
                                     "ViWidthChanged",
                                     "ChangeWindow",
                                     "DrawScreen",
                                     "MoveScreen",
                                     "ShowCFB",
                                     "CaptureScreen",
                                     "SetOnScreenText",
                                     "GetFullScreenStatus",
                                     "FBRead",
                                     "FBWrite",
                                     "FBWList",
                                     "FBGetFrameBufferInfo",
                                     "DllConfig",
                                     "DllAbout",
                                     "DllTest"};
constexpr size_t kExportCount = sizeof(g_exportNames) / sizeof(g_exportNames[0]);
// Ties the table to its expected length, so adding or dropping a name means changing this number
// as well. ResolveExports refuses a plug-in that lacks one of these names, including those the
// host does not call, such as ProcessDListCountCycles.
static_assert(kExportCount == 25);

// The exports that the host calls. ResolveExports fills the fields after it has found the whole
// name table, so callers use the pointers without a null check.
struct PluginExports {
    GetDllInfoFn getDllInfo;
    InitiateGfxFn initiateGfx;
    VoidFn romOpen;
    VoidFn romClosed;
    VoidFn closeDll;
    VoidFn processDList;
    VoidFn processRdpList;
    VoidFn updateScreen;
    VoidFn showCfb;
    CaptureScreenFn captureScreen;
    WindowFn dllConfig;
    FrameBufferExports frameBuffer;
};

struct RegistrySetting {
    std::string name;
    DWORD value;
};

struct Options {
    std::vector<RegistrySetting> settings;
    std::string outDir;
    std::string rdramOutDir;
    bool info = false;
    uint32_t timeRuns = 0; // --time: repetitions of the frames, 0 plays them once
    bool showCfb = false;
    bool configBefore = false;    // --config
    // -1 means not asked for. The type is wider than DWORD so that the full range of 32-bit frame
    // numbers fits beside that mark.
    long long configAtFrame = -1; // --config-at N
    std::vector<std::string> captures;
};

// Counted on the watcher thread; main reads it after joining that thread.
std::atomic<int> g_messageBoxCount{0};
// main sets this before it starts the watcher and clears it to end the watcher's loop.
std::atomic<bool> g_watcherRunning{false};

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: replay-host.exe [--set NAME=VALUE]... [--out DIR] [--rdram-out DIR] "
                 "[--time N] [--show-cfb] [--config] [--config-at N] [--info] CAPTURE...\n");
}

// Reads an unsigned 32-bit number, decimal or with a 0x prefix. On failure `value` keeps what it
// held. Signs, spaces and trailing characters are refused, because each character must be a digit
// of the chosen base.
bool ParseDword(const std::string& text, DWORD& value) {
    // A bare "0x" is too short to count as hex; it is then read as decimal and refused at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // The length limit keeps the sum far below 64 bits, so the range check after the loop can be
    // relied on. Leading zeros count towards the limit.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
    unsigned long long result = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // "0x1F" goes 0, then 1, then 1 * 16 + 15 = 31.
        result = result * (hex ? 16 : 10) + digit;
    }
    // Ten decimal digits can still be too large: 4294967295 passes and 4294967296 does not.
    if (result > 0xFFFFFFFFull) return false;
    value = DWORD(result);
    return true;
}

// Walks the arguments once and stops at the first bad one. Repeated --set options add up in order,
// while a repeated --out, --rdram-out, --time or --config-at replaces the earlier value.
// Combinations are judged after the loop, so the order of options does not matter.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--time") {
            DWORD runs = 0;
            // The bound is tested before argv[i + 1] is read. Zero is refused because a timeRuns
            // of 0 stands for normal play.
            if (i + 1 >= argc || !ParseDword(argv[i + 1], runs) || runs == 0 || runs > 100000) {
                std::fprintf(stderr, "replay-host: --time wants a count from 1 to 100000\n");
                return false;
            }
            ++i;
            options.timeRuns = runs;
            continue;
        }
        if (arg == "--config") {
            options.configBefore = true;
            continue;
        }
        if (arg == "--config-at") {
            DWORD frame = 0;
            if (i + 1 >= argc || !ParseDword(argv[i + 1], frame)) {
                std::fprintf(stderr, "replay-host: --config-at wants a frame number\n");
                return false;
            }
            ++i;
            options.configAtFrame = frame;
            continue;
        }
        if (arg == "--set" || arg == "--out" || arg == "--rdram-out") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "replay-host: %s needs a value\n", arg.c_str());
                return false;
            }
            const std::string value = argv[++i];
            if (arg == "--out") {
                options.outDir = value;
                continue;
            }
            if (arg == "--rdram-out") {
                options.rdramOutDir = value;
                continue;
            }
            // The first equals sign splits the text: "Width=0x10" gives the name Width and the
            // value 16. An empty name is refused, and so is a second equals sign, since it is not
            // a digit.
            const size_t equals = value.find('=');
            RegistrySetting setting;
            if (equals == std::string::npos || equals == 0 ||
                !ParseDword(value.substr(equals + 1), setting.value)) {
                std::fprintf(stderr,
                             "replay-host: --set wants NAME=VALUE (decimal or 0x hex), "
                             "got \"%s\"\n",
                             value.c_str());
                return false;
            }
            setting.name = value.substr(0, equals);
            options.settings.push_back(setting);
        } else if (arg == "--info") {
            options.info = true;
        } else if (arg == "--show-cfb") {
            options.showCfb = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "replay-host: unknown option %s\n", arg.c_str());
            return false;
        } else {
            // Names with a single dash end up here too and are taken as files; an unknown option
            // is recognised by its two dashes.
            options.captures.push_back(arg);
        }
    }
    // TimeCapture has no step for opening the configuration, so the pair is refused instead of one
    // being ignored.
    if (options.configAtFrame >= 0 && options.timeRuns != 0) {
        std::fprintf(stderr, "replay-host: --config-at does not go with --time\n");
        return false;
    }
    // With --info alone the list may stay empty: CheckCaptures accepts an empty list, and Run
    // returns before it needs a first capture.
    if (options.captures.empty() && !options.info) {
        std::fprintf(stderr, "replay-host: no capture given\n");
        return false;
    }
    return true;
}

std::string ExecutableFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    // The separator is kept so that a file name can be appended directly:
    // "C:\host\replay-host.exe" gives "C:\host\".
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Handles what is queued for this thread's windows and returns when the queue is empty, without
// waiting. The host has no standing message loop, so this runs after plug-in calls; otherwise
// posted messages would lie unhandled while frames play.
void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// ---- Window ----

HWND g_statusBar = nullptr;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // A status bar moves itself to the bottom edge when its parent passes WM_SIZE on. The bar
        // is still null while the main window is being created.
        if (g_statusBar != nullptr) SendMessageA(g_statusBar, WM_SIZE, wParam, lParam);
        return 0;
    case WM_CLOSE:
        return 0; // the run ends the window, not the user
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool CreateMainWindow(HWND& mainWindow, HWND& statusBar) {
    // Registers the status bar's window class, which must exist before the bar is created below.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "VantReplayHost";
    if (RegisterClassA(&windowClass) == 0) return false;
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // A menu bar, as emulator hosts have: the plug-in sizes the window for one.
    HMENU menu = CreateMenu();
    if (menu != nullptr) AppendMenuA(menu, MF_STRING, 1, "&File");
    RECT rect{0, 0, kClientWidth, kClientHeight};
    // Turns the wanted client size into the outer window size. The last argument adds a line for
    // the menu, so it has to match whether a menu was really made.
    AdjustWindowRect(&rect, style, menu != nullptr);
    mainWindow =
        CreateWindowExA(0, windowClass.lpszClassName, "Vant replay host", style, CW_USEDEFAULT,
                        CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                        menu, windowClass.hInstance, nullptr);
    if (mainWindow == nullptr) return false;
    statusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                mainWindow, nullptr, windowClass.hInstance, nullptr);
    if (statusBar == nullptr) return false;
    g_statusBar = statusBar;
    // Grow the window so the area above the status bar is 640x480.
    RECT barRect;
    // The bar's height is known once the bar exists, hence the second sizing. A bar 22 pixels high
    // makes the client area 640 x 502, which leaves 640 x 480 above it.
    GetWindowRect(statusBar, &barRect);
    rect = {0, 0, kClientWidth, kClientHeight + (barRect.bottom - barRect.top)};
    AdjustWindowRect(&rect, style, menu != nullptr);
    SetWindowPos(mainWindow, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    UpdateWindow(mainWindow);
    PumpMessages();
    return true;
}

// ---- Message-box watcher ----

std::string WindowText(HWND window) {
    char text[2048];
    const int length = GetWindowTextA(window, text, sizeof(text));
    return std::string(text, length > 0 ? length : 0);
}

// `param` is the std::string that MessageBoxText collects into. Non-empty texts are joined with a
// space, and TRUE keeps the enumeration going to the next child.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    char className[64];
    if (GetClassNameA(child, className, sizeof(className)) > 0 &&
        lstrcmpiA(className, "Static") == 0) {
        const std::string text = WindowText(child);
        if (!text.empty()) {
            std::string& all = *reinterpret_cast<std::string*>(param);
            if (!all.empty()) all += " ";
            all += text;
        }
    }
    return TRUE;
}

// In a standard message box the text is the control with id 0xFFFF. A dialog with no text there,
// such as a configuration dialog, is described by joining the text of its static controls instead.
std::string MessageBoxText(HWND box) {
    char text[4096];
    const UINT length = GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    if (length > 0) return std::string(text, length);
    std::string all;
    EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&all));
    return all;
}

// The order of the list decides the answer. A box with OK and Cancel gets OK, one with Yes and No
// gets No, and one with Abort, Retry and Ignore gets Ignore. OK must stay first, because the
// configuration dialog is to be closed with it.
void DismissMessageBox(HWND box) {
    // A button that ends the box without asking for more: OK, Cancel, No, Ignore, Yes.
    const int buttons[] = {IDOK, IDCANCEL, IDNO, IDIGNORE, IDYES};
    for (int id : buttons) {
        HWND button = GetDlgItem(box, id);
        if (button != nullptr) {
            // Posted, not sent, so the watcher does not wait while the box's own thread handles
            // the click.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
            return;
        }
    }
    // None of the known buttons was there, so the window is asked to close.
    PostMessageA(box, WM_CLOSE, 0, 0);
}

// `found` is refilled on each pass. `handled` lasts between passes, so a box that is slow to close
// is reported, counted and dismissed once.
struct WatcherState {
    std::set<HWND> handled;
    std::vector<HWND> found;
};

BOOL CALLBACK FindMessageBoxes(HWND window, LPARAM param) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // EnumWindows walks the top-level windows of the whole desktop; those of other processes must
    // be left alone.
    if (processId != GetCurrentProcessId()) return TRUE;
    char className[16];
    // "#32770" is the system's class for dialogs, shared by message boxes and ordinary dialogs,
    // which is how the configuration dialog is caught as well. Hidden windows are passed over and
    // can be picked up on a later pass once they show.
    if (GetClassNameA(window, className, sizeof(className)) > 0 &&
        lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<WatcherState*>(param)->found.push_back(window);
    }
    return TRUE;
}

// Runs on its own thread because a modal box holds up the plug-in call that opened it, and with it
// the main thread. Polls for dialogs, logs their text and closes them, so a run goes on with
// nobody at the screen.
void WatchMessageBoxes() {
    WatcherState state;
    while (g_watcherRunning.load()) {
        state.found.clear();
        EnumWindows(FindMessageBoxes, reinterpret_cast<LPARAM>(&state));
        // Windows can reuse a handle after its window is gone. Dropping dead handles lets a later
        // box with the same value be handled as new.
        for (auto it = state.handled.begin(); it != state.handled.end();) {
            it = IsWindow(*it) ? std::next(it) : state.handled.erase(it);
        }
        for (HWND box : state.found) {
            // insert reports false in `second` for a handle that an earlier pass already dealt
            // with.
            if (!state.handled.insert(box).second) continue;
            // The texts are read before the box is dismissed, since its controls go away with it.
            const std::string caption = WindowText(box);
            const std::string text = MessageBoxText(box);
            std::fprintf(stderr, "message box: %s: %s\n", caption.c_str(), text.c_str());
            std::fflush(stderr);
            ++g_messageBoxCount;
            DismissMessageBox(box);
        }
        // The pause bounds the polling rate. It also adds up to about 50 ms to the time a box
        // stays open and to the join at the end of main.
        Sleep(50);
    }
}

// ---- Plug-in ----

bool ResolveExports(HMODULE plugin, PluginExports& exports) {
    // Runs parallel to g_exportNames: found[i] is the address of name i.
    FARPROC found[kExportCount];
    bool complete = true;
    for (size_t i = 0; i < kExportCount; ++i) {
        found[i] = GetProcAddress(plugin, g_exportNames[i]);
        if (found[i] == nullptr) {
            std::fprintf(stderr, "replay-host: missing export %s\n", g_exportNames[i]);
            // The loop goes on after a miss, so one run lists the missing names together.
            complete = false;
        }
    }
    if (!complete) return false;
    // Gives null for a name that is not in g_exportNames. A new field in PluginExports therefore
    // needs its name in that table first, or the missing-export check does not cover it.
    auto lookUp = [&](const char* name) {
        for (size_t i = 0; i < kExportCount; ++i) {
            if (lstrcmpA(g_exportNames[i], name) == 0) return found[i];
        }
        return FARPROC(nullptr);
    };
    exports.getDllInfo = reinterpret_cast<GetDllInfoFn>(lookUp("GetDllInfo"));
    exports.initiateGfx = reinterpret_cast<InitiateGfxFn>(lookUp("InitiateGFX"));
    exports.romOpen = reinterpret_cast<VoidFn>(lookUp("RomOpen"));
    exports.romClosed = reinterpret_cast<VoidFn>(lookUp("RomClosed"));
    exports.closeDll = reinterpret_cast<VoidFn>(lookUp("CloseDLL"));
    exports.processDList = reinterpret_cast<VoidFn>(lookUp("ProcessDList"));
    exports.processRdpList = reinterpret_cast<VoidFn>(lookUp("ProcessRDPList"));
    exports.updateScreen = reinterpret_cast<VoidFn>(lookUp("UpdateScreen"));
    exports.showCfb = reinterpret_cast<VoidFn>(lookUp("ShowCFB"));
    exports.captureScreen = reinterpret_cast<CaptureScreenFn>(lookUp("CaptureScreen"));
    exports.dllConfig = reinterpret_cast<WindowFn>(lookUp("DllConfig"));
    exports.frameBuffer.read = reinterpret_cast<FbReadFn>(lookUp("FBRead"));
    exports.frameBuffer.write = reinterpret_cast<FbWriteFn>(lookUp("FBWrite"));
    exports.frameBuffer.getInfo = reinterpret_cast<FbInfoFn>(lookUp("FBGetFrameBufferInfo"));
    return true;
}

bool WriteSettings(const std::vector<RegistrySetting>& settings) {
    // With no --set option the registry is not touched, so the key is not created either.
    if (settings.empty()) return true;
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        std::fprintf(stderr, "replay-host: cannot open HKCU\\%s (error %ld)\n", kSettingsKey,
                     result);
        return false;
    }
    bool ok = true;
    // A failed value does not stop the others, and values already written stay in the registry
    // even when the function returns false.
    for (const RegistrySetting& setting : settings) {
        result = RegSetValueExA(key, setting.name.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&setting.value), sizeof(DWORD));
        if (result != ERROR_SUCCESS) {
            std::fprintf(stderr, "replay-host: cannot set %s (error %ld)\n", setting.name.c_str(),
                         result);
            ok = false;
        }
    }
    RegCloseKey(key);
    return ok;
}

// ---- Screenshots ----

struct PngEntry {
    std::string name;
    FILETIME written;
};

// `dir` must end in a separator, which PrepareFolder sees to, as the pattern is simply appended. A
// folder without a match gives an empty list.
std::vector<PngEntry> ListPngFiles(const std::string& dir) {
    std::vector<PngEntry> files;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*.png").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            files.push_back({data.cFileName, data.ftLastWriteTime});
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
}

// The newest .png of `after` not present in `before`, or "-".
std::string NewestNewPng(const std::string& dir, const std::vector<PngEntry>& before,
                         const std::vector<PngEntry>& after) {
    // Points into `after`, which outlives it; the name is copied out on return.
    const PngEntry* newest = nullptr;
    for (const PngEntry& entry : after) {
        bool old = false;
        for (const PngEntry& previous : before) {
            // Compared without regard to case, as Windows treats file names.
            if (lstrcmpiA(previous.name.c_str(), entry.name.c_str()) == 0) old = true;
        }
        if (old) continue;
        if (newest == nullptr) {
            newest = &entry;
            continue;
        }
        const LONG order = CompareFileTime(&entry.written, &newest->written);
        // Equal write times are settled by the greater name in character order, so of shot1.png
        // and shot2.png written at the same time the second is taken.
        if (order > 0 || (order == 0 && entry.name > newest->name)) newest = &entry;
    }
    return newest == nullptr ? std::string("-") : dir + newest->name;
}

// ---- The run ----

// Opens the configuration as a host does, over its main window; returns when it closes.
void OpenConfiguration(const PluginExports& plugin, HWND mainWindow) {
    plugin.dllConfig(mainWindow);
    PumpMessages();
    std::printf("config: DllConfig returned\n");
    std::fflush(stdout);
}

// Reads a capture in full into `capture`, whose earlier frames go first, so that one capture
// is held at a time; says why when the file cannot be played with `rdramSize`.
bool ReadCapture(const std::string& path, uint32_t rdramSize, const std::string& firstPath,
                 CaptureFile& capture) {
    capture = CaptureFile();
    std::string error;
    if (!ReadCaptureFile(path, capture, error)) {
        std::fprintf(stderr, "replay-host: %s\n", error.c_str());
        return false;
    }
    // CheckCaptures has compared the sizes already, but the file is opened afresh here and may
    // have changed since. The machine's RDRAM is allocated once for the whole run, so a different
    // size cannot be played.
    if (capture.rdramSize != rdramSize) {
        std::fprintf(stderr, "replay-host: %s: RDRAM size 0x%X differs from 0x%X of %s\n",
                     path.c_str(), capture.rdramSize, rdramSize, firstPath.c_str());
        return false;
    }
    return true;
}

// Checks every capture before the first is played, as far as can be done without inflating
// its RDRAM images: a bad header, frame or size stops the run before it starts. `rdramSize`
// is the first's, which every other must share.
bool CheckCaptures(const std::vector<std::string>& paths, uint32_t& rdramSize) {
    // Zero means that no capture has been seen yet, so the first one sets the size and later ones
    // are compared with it. An empty list succeeds and leaves zero.
    rdramSize = 0;
    for (const std::string& path : paths) {
        CaptureLayout layout;
        std::string error;
        if (!CheckCaptureFileLayout(path, layout, error)) {
            std::fprintf(stderr, "replay-host: %s\n", error.c_str());
            return false;
        }
        if (rdramSize != 0 && layout.rdramSize != rdramSize) {
            std::fprintf(stderr, "replay-host: %s: RDRAM size 0x%X differs from 0x%X of %s\n",
                         path.c_str(), layout.rdramSize, rdramSize, paths.front().c_str());
            return false;
        }
        rdramSize = layout.rdramSize;
    }
    return true;
}

// A screen update without a display list: the plug-in takes no screenshot before the first
// list, so the stand-in saves its window's picture as <ROM name>-<frame>.png.
std::string PlayScreenUpdate(const PluginExports& plugin, const CaptureFile& capture, size_t index,
                             const std::string& outDir, HWND window) {
    std::vector<uint8_t> before;
    // The window is pictured before the update so that SaveWindowPicture gets the earlier state
    // along with the window itself. Without an output folder neither picture is made.
    if (!outDir.empty()) before = LookAtWindow(window, kClientWidth, kClientHeight);
    plugin.updateScreen();
    PumpMessages();
    if (outDir.empty()) return "-";
    const std::string path =
        outDir + RomName(capture.romHeader) + "-" + std::to_string(index) + ".png";
    std::string error;
    if (!SaveWindowPicture(window, kClientWidth, kClientHeight, before, path, error)) {
        std::fprintf(stderr, "frame %u: %s\n", unsigned(index), error.c_str());
        // A failed picture is reported but does not end the run; the frame's line then shows "-"
        // as its file.
        return "-";
    }
    return path;
}

// Plays one capture from RomOpen to RomClosed. A frame's memory is loaded, the plug-in is called,
// and the interrupts, the new screenshot and the RDRAM image are then collected, in that order.
// The plug-in works on the machine's memory directly, so its writes last until the next LoadFrame
// overwrites them.
void PlayCapture(const PluginExports& plugin, HostMachine& machine, const CaptureFile& capture,
                 const std::string& outDir, const std::string& rdramOutDir,
                 std::vector<char>& outBuffer, HWND mainWindow, long long configAtFrame,
                 bool showCfb) {
    machine.LoadRomHeader(capture.romHeader);
    // A capture may open with a host call, which carries no memory. The first frame that has some
    // is loaded instead, so RomOpen finds this game's header, RDRAM and registers in place.
    machine.LoadFrame(FirstMemoryFrame(capture));
    plugin.romOpen();
    PumpMessages();
    const std::string romName = RomName(capture.romHeader);
    for (size_t index = 0; index < capture.frames.size(); ++index) {
        const CaptureFrame& frame = capture.frames[index];
        if (frame.kind == kCaptureKindHostCall) {
            MakeHostCall(plugin.frameBuffer, frame);
            PumpMessages();
            std::printf("frame %u: host call %s 0x%08X %u\n", unsigned(index),
                        HostCallName(frame.hostCall), frame.hostAddress, frame.hostSize);
            std::fflush(stdout);
            // Host-call frames do not reload memory, so this image shows RDRAM with whatever the
            // call changed. The index runs over all frames, host calls included.
            DumpRdram(rdramOutDir, romName, index, machine);
            continue;
        }
        // CaptureScreen is given a folder, not a file name, so the screenshot is found by
        // comparing the folder's contents before and after.
        const std::vector<PngEntry> before =
            outDir.empty() ? std::vector<PngEntry>() : ListPngFiles(outDir);
        machine.LoadFrame(frame);
        // Throws away bits left by earlier calls, such as RomOpen, so that the count below belongs
        // to this frame.
        machine.TakeSeenInterrupts();
        std::string file;
        if (frame.kind == kCaptureKindScreenUpdate) {
            file = PlayScreenUpdate(plugin, capture, index, outDir, mainWindow);
        } else {
            if (frame.kind == kCaptureKindRdpList) {
                plugin.processRdpList();
            } else {
                if (showCfb) plugin.showCfb();
                plugin.processDList();
            }
            PumpMessages();
            if (!outDir.empty()) {
                // Asked for before UpdateScreen, while the folder is searched after it, so a file
                // written in either call is found.
                plugin.captureScreen(outBuffer.data());
                PumpMessages();
            }
            plugin.updateScreen();
            PumpMessages();
            file = outDir.empty() ? std::string("-")
                                  : NewestNewPng(outDir, before, ListPngFiles(outDir));
        }
        const uint32_t seen = machine.TakeSeenInterrupts();
        // What is still in the register was raised without a call to check-interrupts. Taking it
        // also clears it.
        const uint32_t pending = machine.TakePendingInterrupts();
        if (pending != 0) {
            std::fprintf(stderr,
                         "frame %u: interrupts 0x%02x left raised without "
                         "check-interrupts\n",
                         unsigned(index), pending);
        }
        std::printf("frame %u: interrupts 0x%02x file %s\n", unsigned(index), seen, file.c_str());
        // Flushed per frame, so the line is out even if a later plug-in call ends the process.
        std::fflush(stdout);
        DumpRdram(rdramOutDir, romName, index, machine);
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (configAtFrame >= 0 && index == size_t(configAtFrame))
            OpenConfiguration(plugin, mainWindow);
    }
    plugin.romClosed();
    PumpMessages();
}

// Takes the ticks by value because nth_element reorders them. An even count gives the upper of the
// two middle values: 10, 30, 20, 40 at a frequency of 1000 has middle index 2, so the result is 30
// ms.
double MedianMs(std::vector<int64_t> ticks, int64_t frequency) {
    if (ticks.empty() || frequency <= 0) return 0;
    const size_t middle = ticks.size() / 2;
    std::nth_element(ticks.begin(), ticks.begin() + middle, ticks.end());
    return double(ticks[middle]) * 1000.0 / double(frequency);
}

int64_t Now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// Plays every frame `runs` times, timing the list walk and the screen update apart.
void TimeCapture(const PluginExports& plugin, HostMachine& machine, const CaptureFile& capture,
                 uint32_t runs) {
    machine.LoadRomHeader(capture.romHeader);
    machine.LoadFrame(FirstMemoryFrame(capture));
    plugin.romOpen();
    PumpMessages();
    // Host-call frames are counted too, although they add no samples. The reserved space is thus
    // at least enough, and the vectors do not grow between timed frames.
    const size_t total = size_t(runs) * capture.frames.size();
    std::vector<int64_t> walk, update, frame;
    walk.reserve(total);
    update.reserve(total);
    frame.reserve(total);
    for (uint32_t run = 0; run < runs; ++run) {
        for (const CaptureFrame& f : capture.frames) {
            // Host calls are made as in play, untimed.
            if (f.kind == kCaptureKindHostCall) {
                MakeHostCall(plugin.frameBuffer, f);
                PumpMessages();
                continue;
            }
            // Reloaded on every run, because the plug-in may have written to memory the last time
            // round. The copy lies outside the timed span.
            machine.LoadFrame(f);
            machine.TakeSeenInterrupts();
            const int64_t start = Now();
            if (f.kind == kCaptureKindRdpList)
                plugin.processRdpList();
            else if (f.kind != kCaptureKindScreenUpdate)
                plugin.processDList();
            // Splits the frame in two: what came before is the list walk, what follows is the
            // screen update. A screen-update frame has no list, so its walk is close to zero.
            const int64_t walked = Now();
            plugin.updateScreen();
            const int64_t done = Now();
            walk.push_back(walked - start);
            update.push_back(done - walked);
            frame.push_back(done - start);
            // Messages are pumped after the last clock reading, so their cost stays out of the
            // figures.
            PumpMessages();
            // Nothing is reported here; the bits are dropped so that they do not pile up from
            // frame to frame.
            machine.TakeSeenInterrupts();
            machine.TakePendingInterrupts();
        }
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The three medians are taken separately and may come from different frames, so the two
    // percentages need not add up to 100. Medians of 6, 3 and 10 ms print as 60% and 30%.
    const double walkMs = MedianMs(walk, frequency.QuadPart);
    const double updateMs = MedianMs(update, frequency.QuadPart);
    const double frameMs = MedianMs(frame, frequency.QuadPart);
    std::printf("time: %u frames\n", unsigned(total));
    std::printf("time ProcessDList median %.3f ms\n", walkMs);
    std::printf("time UpdateScreen median %.3f ms\n", updateMs);
    std::printf("time frame median %.3f ms (list walk %.0f%%, device %.0f%%)\n", frameMs,
                frameMs > 0 ? 100.0 * walkMs / frameMs : 0.0,
                frameMs > 0 ? 100.0 * updateMs / frameMs : 0.0);
    std::fflush(stdout);
    plugin.romClosed();
    PumpMessages();
}

// An output folder with a trailing separator, made when missing; an empty name stays empty.
bool PrepareFolder(std::string& dir) {
    if (dir.empty()) return true;
    // File names are appended to the folder as plain text, so "shots" has to become "shots\"
    // first.
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    // The result is not looked at because the call also fails for a folder that exists; the
    // attributes below decide. Just the last level is created, so a missing parent folder ends in
    // the error.
    CreateDirectoryA(dir.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "replay-host: cannot use output folder %s\n", dir.c_str());
        return false;
    }
    return true;
}

// Sets up in order of dependence: captures, folders, window, plug-in, settings, machine, then
// InitiateGFX. Each step that can fail has its own exit code, and once the plug-in is loaded the
// failure paths free it before they return.
int Run(const Options& options) {
    uint32_t rdramSize = 0;
    if (!CheckCaptures(options.captures, rdramSize)) return kExitCapture;

    std::string outDir = options.outDir;
    std::string rdramOutDir = options.rdramOutDir;
    if (!PrepareFolder(outDir) || !PrepareFolder(rdramOutDir)) return kExitHost;

    HWND mainWindow = nullptr;
    HWND statusBar = nullptr;
    if (!CreateMainWindow(mainWindow, statusBar)) {
        std::fprintf(stderr, "replay-host: cannot create the main window (error %lu)\n",
                     GetLastError());
        return kExitHost;
    }

    const std::string pluginPath = ExecutableFolder() + kPluginFile;
    HMODULE plugin = LoadLibraryA(pluginPath.c_str());
    if (plugin == nullptr) {
        std::fprintf(stderr, "replay-host: cannot load %s (error %lu)\n", pluginPath.c_str(),
                     GetLastError());
        return kExitPlugin;
    }
    PumpMessages();
    PluginExports exports{};
    if (!ResolveExports(plugin, exports)) {
        FreeLibrary(plugin);
        return kExitPlugin;
    }
    // Written after the exports are checked, so a refused plug-in leaves the registry as it was,
    // and before GetDllInfo and InitiateGFX, so the values are in place for both.
    if (!WriteSettings(options.settings)) {
        FreeLibrary(plugin);
        return kExitHost;
    }

    PluginInfo info{};
    exports.getDllInfo(&info);
    PumpMessages();
    if (options.info) {
        // One byte longer than the field and zeroed, so the name is terminated even if the plug-in
        // fills the field to its end.
        char name[sizeof(info.name) + 1] = {};
        std::memcpy(name, info.name, sizeof(info.name));
        std::printf("version 0x%04x type %u name \"%s\" normal memory %d byte swapped %d\n",
                    info.version, info.type, name, int(info.normalMemory),
                    int(info.memoryByteSwapped));
        std::fflush(stdout);
        FreeLibrary(plugin);
        return kExitOk;
    }

    const std::vector<std::string>& paths = options.captures;
    CaptureFile capture;
    // The first capture is read before InitiateGFX, because the machine needs a header and a
    // memory frame by then.
    if (!ReadCapture(paths.front(), rdramSize, paths.front(), capture)) {
        FreeLibrary(plugin);
        return kExitCapture;
    }
    // Declared in Run's own scope, so its memory is freed on return, after the FreeLibrary calls
    // on the paths below.
    HostMachine machine;
    std::string error;
    if (!machine.Allocate(rdramSize, error)) {
        std::fprintf(stderr, "replay-host: %s\n", error.c_str());
        FreeLibrary(plugin);
        return kExitHost;
    }
    // InitiateGFX receives the check-interrupts callback, which does nothing until a machine is
    // current.
    machine.MakeCurrent();
    machine.LoadRomHeader(capture.romHeader);
    machine.LoadFrame(FirstMemoryFrame(capture));
    if (!exports.initiateGfx(machine.MakeGraphicsInfo(mainWindow, statusBar))) {
        std::fprintf(stderr, "replay-host: InitiateGFX failed\n");
        PumpMessages();
        FreeLibrary(plugin);
        return kExitHost;
    }
    PumpMessages();

    if (options.configBefore) OpenConfiguration(exports, mainWindow);

    // CaptureScreen takes a writable char pointer, so it gets a copy of the folder name, not the
    // string itself. The added MAX_PATH zeros end the text and leave room behind it: a folder of 7
    // characters gives 267 bytes.
    std::vector<char> outBuffer(outDir.begin(), outDir.end());
    outBuffer.resize(outDir.size() + MAX_PATH, '\0');
    int result = kExitOk;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Capture 0 is already in memory from before InitiateGFX. A failed read leaves the loop
        // instead of returning, so the plug-in is still closed and the window destroyed.
        if (i != 0 && !ReadCapture(paths[i], rdramSize, paths.front(), capture)) {
            result = kExitCapture;
            break;
        }
        std::printf("capture %s: %u frames\n", paths[i].c_str(), unsigned(capture.frames.size()));
        std::fflush(stdout);
        if (options.timeRuns != 0)
            TimeCapture(exports, machine, capture, options.timeRuns);
        else
            PlayCapture(exports, machine, capture, outDir, rdramOutDir, outBuffer, mainWindow,
                        options.configAtFrame, options.showCfb);
    }
    // The plug-in is closed and unloaded while the window it was given still exists; the window
    // goes last.
    exports.closeDll();
    PumpMessages();
    FreeLibrary(plugin);
    DestroyWindow(mainWindow);
    PumpMessages();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Bad arguments return here, before the watcher thread exists, so there is nothing to join.
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return kExitUsage;
    }
    // Set before the thread starts, or the watcher could see false and end at once. The watcher
    // runs before Run does, so a box shown while the plug-in loads is caught too.
    g_watcherRunning = true;
    std::thread watcher(WatchMessageBoxes);
    const int result = Run(options);
    g_watcherRunning = false;
    // A std::thread that is still joinable when destroyed terminates the program, so both outcomes
    // of Run pass through this join. The count below is final after it.
    watcher.join();
    std::fprintf(stderr, "message boxes: %d\n", g_messageBoxCount.load());
    return result;
}
