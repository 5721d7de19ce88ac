// The Current Game Options page ("ROM_SETTINGS").
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/current_game_page.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"

namespace {

// Longest size text the page reads, without its terminator.
constexpr int kSizeTextLimit = 255;

// The record the page was filled from; OK stores only into the same game.
CurrentGameOptions g_shownGame;

// A state that is neither Checked nor Unchecked shows as indeterminate; BoxStateOf maps the three
// states back.
void SetBoxState(HWND page, int id, BoxState state) {
    const UINT check = state == BoxState::Checked     ? BST_CHECKED
                       : state == BoxState::Unchecked ? BST_UNCHECKED
                                                      : BST_INDETERMINATE;
    CheckDlgButton(page, id, check);
}

BoxState BoxStateOf(HWND page, int id) {
    switch (IsDlgButtonChecked(page, id)) {
    case BST_CHECKED:
        return BoxState::Checked;
    case BST_UNCHECKED:
        return BoxState::Unchecked;
    default:
        return BoxState::Indeterminate;
    }
}

std::string SizeText(HWND page, int id) {
    // The extra byte holds the terminator, so text beyond 255 characters is cut. The zeroed buffer
    // gives an empty string when there is no text.
    char text[kSizeTextLimit + 1] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

void FillCurrentGamePage(HWND page) {
    // The same copy fills the controls and is kept for OK, which hands it on so that the store can
    // tell which game was shown.
    g_shownGame = RunningGameOptions();
    const CurrentGamePageControls c = ControlsOfGame(g_shownGame);
    for (size_t i = 0; i < kTriStateBoxCount; i++) {
        const int id = g_currentGameTriStateBoxes[i].id;
        // The style has to change before the state is set, since a two-state box can not show the
        // indeterminate state.
        SendDlgItemMessageA(page, id, BM_SETSTYLE, BS_AUTO3STATE, TRUE);
        SetBoxState(page, id, c.triState[i]);
    }
    for (size_t i = 0; i < kOnOffBoxCount; i++)
        SetChecked(page, g_currentGameOnOffBoxes[i].id, c.onOff[i]);
    for (size_t i = 0; i < kGameListCount; i++) {
        const GameValueList& list = g_currentGameLists[i];
        // Emptied first, so that filling starts at row 0 and combo row numbers equal the list's
        // own. The selection below relies on that match.
        EmptyCombo(page, list.id);
        for (size_t row = 0; row < list.RowCount(); row++)
            InsertComboRow(page, list.id, int(row), list.RowText(row));
        SelectComboRow(page, list.id, c.lists[i]);
    }
    SetDlgItemTextA(page, IDC_VI_WIDTH, c.width.c_str());
    SetDlgItemTextA(page, IDC_VI_HEIGHT, c.height.c_str());
}

void CurrentGamePageOk(HWND page) {
    // Reads the controls back through the same id tables that filled them, so index i means the
    // same box or list in both directions.
    CurrentGamePageControls c{};
    for (size_t i = 0; i < kTriStateBoxCount; i++)
        c.triState[i] = BoxStateOf(page, g_currentGameTriStateBoxes[i].id);
    for (size_t i = 0; i < kOnOffBoxCount; i++)
        c.onOff[i] = IsChecked(page, g_currentGameOnOffBoxes[i].id);
    for (size_t i = 0; i < kGameListCount; i++)
        c.lists[i] = ComboSelection(page, g_currentGameLists[i].id);
    c.width = SizeText(page, IDC_VI_WIDTH);
    c.height = SizeText(page, IDC_VI_HEIGHT);
    // Runs after the last control is read and before the dialog ends, because the controls can be
    // read only while the page exists.
    StoreCurrentGamePage(c, g_shownGame);
    EndDialog(page, IDOK);
}

// The empty span means that activation shows or hides nothing here, and the null handler means
// that messages the protocol does not treat get FALSE.
const ConfigPageProtocol kCurrentGamePage = {
    kCurrentGamePageIndex, FillCurrentGamePage, {}, CurrentGamePageOk, nullptr};

} // namespace

INT_PTR CALLBACK CurrentGamePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // The page keeps no message handling of its own; its behaviour comes from the callbacks in
    // kCurrentGamePage.
    return RunPageProtocol(kCurrentGamePage, page, message, wParam, lParam);
}
