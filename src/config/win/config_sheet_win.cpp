/*
 * Builds the modal property sheet and gives its pages a common way to handle dialog messages. The
 * sheet picks a dialog procedure for each chosen page; a page that follows the shared protocol
 * passes its messages on with a small record of callbacks, which fill the controls, store them and
 * take the remaining messages. OK in the sheet arrives as a PSN_APPLY notification and is turned
 * into an IDOK command, so both routes end in the same store callback. The tooltip hook and window
 * exist around the sheet's run and are shared by the pages.
 */
#include "config/config_sheet.h"

#include <windows.h>
#include <commctrl.h>

#include "config/config_pages.h"
#include "config/option_changes.h"
#include "config/page_rules.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "config/win/tooltips_win.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

DLGPROC ProcedureOf(ConfigPageKind kind) {
    switch (kind) {
    case ConfigPageKind::General:
        return GeneralPageProc;
    case ConfigPageKind::DirectX:
        return DirectXPageProc;
    case ConfigPageKind::OpenGL:
        return OpenGLPageProc;
    case ConfigPageKind::Texture:
        return TexturePageProc;
    case ConfigPageKind::GameDefaults:
        return GameDefaultsPageProc;
    case ConfigPageKind::CurrentGame:
        return CurrentGamePageProc;
    // Leaves the switch for the common return below, which also catches a value outside the
    // enumerators, so the sheet gets a procedure for every page.
    case ConfigPageKind::Placeholder:
        break;
    }
    return PlaceholderPageProc;
}

// The tooltip hook and window go with the sheet, however the sheet ends.
class TooltipScope {
  public:
    TooltipScope() {
        // With a hook already in place, the existing hook and window are kept and no second pair
        // is made.
        if (g_tooltipHook == nullptr) {
            g_tooltipWindow = nullptr;
            g_tooltipHook = nullptr;
            CreateTooltipWindow();
        }
    }
    ~TooltipScope() { RemoveTooltipHook(); }
    // A copy would run the destructor too and remove the hook while the original scope still needs
    // it.
    TooltipScope(const TooltipScope&) = delete;
    TooltipScope& operator=(const TooltipScope&) = delete;
};

// Ends the sheet (the sender of a PSN_ notification) the way every page does.
void EndSheet(const NMHDR* notification) {
    EndDialog(notification->hwndFrom, IDOK);
}

} // namespace

INT_PTR RunPageProtocol(const ConfigPageProtocol& protocol, HWND page, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The page is made current first, because RegisterPageTools is not told which window it
        // works for.
        g_currentConfigPage = page;
        RegisterPageTools();
        protocol.fill(page);
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* notification = reinterpret_cast<NMHDR*>(lParam);
        switch (notification->code) {
        case PSN_SETACTIVE:
            // The option is read again at each activation, so a change of HideAdvancedOptions
            // shows when the user next turns to the page.
            if (!protocol.advanced.empty())
                ShowControls(page, protocol.advanced, g_pluginOptions.HideAdvancedOptions == 0);
            RecordActivePage(protocol.index, GameRunningNow());
            return TRUE;
        case PSN_APPLY:
            // SendMessage returns only after the page has handled IDOK, so the controls are stored
            // before the sheet is ended.
            SendMessageA(page, WM_COMMAND, IDOK, 0);
            EndSheet(notification);
            return TRUE;
        case PSN_RESET:
            EndSheet(notification);
            return TRUE;
        default:
            // Both this branch and the cases above return, so a page's own handler gets no
            // WM_NOTIFY at all.
            ProvideTooltipText(notification);
            return FALSE;
        }
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            protocol.ok(page);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // The store callback is not called here, so the edits in the controls are dropped.
            EndDialog(page, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    // Commands other than OK and Cancel arrive here as well. FALSE leaves the message to the
    // default dialog handling.
    return protocol.other ? protocol.other(page, message, wParam, lParam) : FALSE;
}

// Serves a page without options: it answers the same notifications as the shared protocol, but its
// IDOK only ends the dialog and stores nothing. It does not become the current page and registers
// no tools.
INT_PTR CALLBACK PlaceholderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* notification = reinterpret_cast<NMHDR*>(lParam);
        if (notification->code == UINT(PSN_APPLY)) {
            SendMessageA(page, WM_COMMAND, IDOK, 0);
            EndSheet(notification);
        } else if (notification->code == UINT(PSN_RESET)) {
            EndSheet(notification);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(page, IDOK);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

uint32_t ShowConfigSheet(HostHandle parent) {
    // Read once, so the choice of pages and the start page agree even if the game starts or stops
    // meanwhile.
    const bool running = GameRunningNow();
    const auto choices = ChooseConfigPages(g_pluginOptions.HideAdvancedOptions != 0, running);
    HINSTANCE module = static_cast<HINSTANCE>(g_displayState.moduleHandle);

    PROPSHEETPAGEA pages[kConfigPageCount] = {};
    for (int i = 0; i < kConfigPageCount; i++) {
        pages[i].dwSize = sizeof pages[i];
        // Makes the sheet use pszTitle for the tab instead of the caption in the dialog template.
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = module;
        pages[i].pszTemplate = choices[i].templateName;
        pages[i].pfnDlgProc = ProcedureOf(choices[i].kind);
        pages[i].pszTitle = choices[i].title;
    }

    char caption[128];
    FormatSheetCaption(caption, sizeof caption);
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE says that ppsp points to an array of page structures, not to page handles;
    // PSH_NOAPPLYNOW removes the Apply button.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = static_cast<HWND>(parent);
    header.hInstance = module;
    header.pszCaption = caption;
    header.nPages = kConfigPageCount;
    header.nStartPage = UINT(SheetStartPage(running));
    header.ppsp = pages;

    {
        TooltipScope tooltips;
        // Set before the sheet opens, because a page's OK can apply option changes while
        // PropertySheetA is still running. That call returns only when the sheet closes, so the
        // local page array and caption stay valid throughout.
        SetOptionChangeWait(ServeSentMessages);
        PropertySheetA(&header);
    }
    return GetLastError();
}
