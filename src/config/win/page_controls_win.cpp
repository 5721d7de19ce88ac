/*
 * Wraps the Win32 dialog messages for check boxes, combo boxes, visibility and enabling, so that
 * page code works with control ids, bool and optional row numbers. The functions keep no state;
 * apart from the options read by CheckOptionBoxes, everything comes from the arguments and the
 * controls. The plural helpers loop over a table and call the single-control ones.
 */
#include "config/win/page_controls_win.h"

bool IsChecked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void SetChecked(HWND page, int id, bool checked) {
    CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CheckOptionBoxes(HWND page, std::span<const OptionBox> boxes) {
    // The member pointer picks one uint32_t field of the global options, so one loop serves
    // different options.
    for (const OptionBox& box : boxes)
        SetChecked(page, box.id, g_pluginOptions.*box.option != 0);
}

void ShowControl(HWND page, int id, int show) {
    ShowWindow(GetDlgItem(page, id), show ? SW_SHOW : SW_HIDE);
}

void ShowControls(HWND page, std::span<const int> ids, bool show) {
    for (int id : ids)
        ShowControl(page, id, show ? 1 : 0);
}

void ApplyEnableRules(HWND page, std::span<const EnableRule> rules, const ConfigPageState& state) {
    for (const EnableRule& rule : rules)
        EnableWindow(GetDlgItem(page, rule.id), rule.enabled(state) ? TRUE : FALSE);
}

SelectedRow ComboSelection(HWND page, int id) {
    LRESULT row = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    if (row == CB_ERR || row < 0) return std::nullopt;
    return int(row);
}

void EmptyCombo(HWND page, int id) {
    SendDlgItemMessageA(page, id, CB_RESETCONTENT, 0, 0);
}

void AddComboRow(HWND page, int id, const char* text) {
    SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void AddComboRows(HWND page, int id, std::span<const OptionChoice> rows) {
    for (const OptionChoice& row : rows)
        AddComboRow(page, id, row.text);
}

void SelectComboRow(HWND page, int id, SelectedRow row) {
    // An index of -1 clears the selection, which ComboSelection later reports as nullopt.
    SendDlgItemMessageA(page, id, CB_SETCURSEL, row ? WPARAM(*row) : WPARAM(-1), 0);
}

void InsertComboRow(HWND page, int id, int position, const char* text) {
    SendDlgItemMessageA(page, id, CB_INSERTSTRING, WPARAM(position),
                        reinterpret_cast<LPARAM>(text));
}

void InsertComboRows(HWND page, int id, std::span<const OptionChoice> rows) {
    for (size_t i = 0; i < rows.size(); i++)
        InsertComboRow(page, id, int(i), rows[i].text);
}

void ServeSentMessages() {
    MSG message;
    // Peeking lets waiting sent messages run, while the flags leave posted messages in the queue.
    // The wait below has no handles and ends after 1 ms or when another sent message arrives.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
}
