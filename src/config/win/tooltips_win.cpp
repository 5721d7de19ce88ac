/*
 * Shows a balloon with a title and text when the mouse rests on a control of a configuration page.
 * A window and a thread message hook are created together; the page's child controls are then
 * registered as tools. The hook passes mouse messages to the tooltip, which asks for its text
 * through a notification that is answered from the tooltip table. The three globals tie these
 * steps together, so the current page must be set before the window is created and the tools are
 * registered.
 */
#include "config/win/tooltips_win.h"

#include "config/tooltip_table.h"
#include "shell/host_records.h"
#include "shell/options.h"

HWND g_currentConfigPage = nullptr;
HWND g_tooltipWindow = nullptr;
HHOOK g_tooltipHook = nullptr;

namespace {

constexpr DWORD kTooltipStyle = TTS_ALWAYSTIP | TTS_BALLOON;
constexpr LPARAM kMaxTipWidth = 300;
// Both times are sent in the low word of an LPARAM, so they have to fit in 16 bits.
constexpr WORD kInitialDelayMs = 500;
constexpr WORD kShowTimeMs = 32000;
// TOOLINFOA up to its lParam: the form every comctl32 version reads.
constexpr UINT kToolInfoSize = 44;

// Movements and single clicks; a double click is not relayed.
bool IsRelayedMouseMessage(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

void RelayToTooltip(const MSG& message) {
    const int id = GetDlgCtrlID(message.hwnd);
    // The hook gets a const message, so a copy is sent. Only four fields are filled; time and pt
    // stay zero.
    MSG copy{};
    copy.hwnd = message.hwnd;
    copy.message = message.message;
    copy.wParam = message.wParam;
    copy.lParam = message.lParam;
    SendMessageA(g_tooltipWindow, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
    SendMessageA(g_tooltipWindow, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    SendMessageA(g_tooltipWindow, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(kInitialDelayMs, 0));
    SendMessageA(g_tooltipWindow, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kShowTimeMs, 0));
    // The tooltip has one title for all tools, so it is set again for the control under the mouse.
    // A control without a table row leaves the previous title in place.
    if (const TooltipEntry* row = FindTooltip(uint32_t(id)))
        SendMessageA(g_tooltipWindow, TTM_SETTITLEA, TTI_INFO,
                     reinterpret_cast<LPARAM>(row->title));
}

// Sees every message the interface thread retrieves; relays the mouse messages that
// leave the queue (not those only peeked at) and changes nothing.
LRESULT CALLBACK TooltipMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    // A hook must pass a negative code on without acting on it. The option is tested for each
    // message, so turning tooltips off works at once without removing the hook.
    if (code >= 0 && wParam == PM_REMOVE) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (message != nullptr && IsRelayedMouseMessage(message->message) &&
            g_pluginOptions.DisplayTooltip != 0 && g_tooltipWindow != nullptr)
            RelayToTooltip(*message);
    }
    return CallNextHookEx(g_tooltipHook, code, wParam, lParam);
}

BOOL CALLBACK AddControlTool(HWND control, LPARAM) {
    TOOLINFOA tool{};
    tool.cbSize = kToolInfoSize;
    // This flag makes uId a window handle instead of a number. ProvideTooltipText relies on that
    // when it turns idFrom back into a control id.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = g_currentConfigPage;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = nullptr;
    // The text is not stored with the tool; the tooltip asks the page window for it each time with
    // TTN_GETDISPINFOA.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(g_tooltipWindow, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // TRUE keeps the enumeration going; FALSE would leave the remaining controls without tooltips.
    return TRUE;
}

} // namespace

int CreateTooltipWindow() {
    InitCommonControls();
    g_tooltipWindow =
        CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, kTooltipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, g_currentConfigPage, nullptr,
                        static_cast<HINSTANCE>(g_displayState.moduleHandle), nullptr);
    if (g_tooltipWindow == nullptr) return 0;
    // The hook covers only the calling thread, so this must run on the thread that serves the
    // pages. If it fails, the result is 0 but the window stays until RemoveTooltipHook.
    g_tooltipHook =
        SetWindowsHookExA(WH_GETMESSAGE, TooltipMessageHook, nullptr, GetCurrentThreadId());
    return g_tooltipHook != nullptr ? 1 : 0;
}

void RegisterPageTools() {
    // Without a tooltip window the registrations would have no effect.
    if (g_currentConfigPage == nullptr || g_tooltipWindow == nullptr) return;
    EnumChildWindows(g_currentConfigPage, AddControlTool, 0);
}

void ProvideTooltipText(NMHDR* notification) {
    if (notification == nullptr || notification->code != UINT(TTN_GETDISPINFOA)) return;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(notification);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(notification->idFrom));
    // The tooltip gets a pointer to the table's own text, so that text must outlive the call.
    // Without a row the notification is left unchanged.
    if (const TooltipEntry* row = FindTooltip(uint32_t(id)))
        info->lpszText = const_cast<char*>(row->text);
}

// Each handle is tested and then set to null, so a second call does nothing. The hook goes first
// because it sends messages to the window.
void RemoveTooltipHook() {
    if (g_tooltipHook != nullptr) UnhookWindowsHookEx(g_tooltipHook);
    g_tooltipHook = nullptr;
    g_currentConfigPage = nullptr;
    // Nothing uses the tooltip window once its hook is gone.
    if (g_tooltipWindow != nullptr) DestroyWindow(g_tooltipWindow);
    g_tooltipWindow = nullptr;
}
