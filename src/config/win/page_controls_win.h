// Small helpers the page procedures use on their controls.
#pragma once

#include <windows.h>

#include <span>

#include "config/option_choice.h"
#include "config/page_rules.h"
#include "shell/options.h"

bool IsChecked(HWND page, int id);
void SetChecked(HWND page, int id, bool checked);

// A check box that shows an on/off option.
struct OptionBox {
    int id;
    uint32_t PluginOptions::*option;
};
// Checks each box whose option is not 0.
void CheckOptionBoxes(HWND page, std::span<const OptionBox> boxes);

// Shows (SW_SHOW) or hides (SW_HIDE) one control of the page.
void ShowControl(HWND page, int id, int show);
void ShowControls(HWND page, std::span<const int> ids, bool show);
// Enables each control of the rules as its rule says for `state`.
void ApplyEnableRules(HWND page, std::span<const EnableRule> rules, const ConfigPageState& state);

// Combo boxes: the selected row (nullopt for CB_ERR), emptying, adding and selecting.
SelectedRow ComboSelection(HWND page, int id);
void EmptyCombo(HWND page, int id);
void AddComboRow(HWND page, int id, const char* text);
void AddComboRows(HWND page, int id, std::span<const OptionChoice> rows);
void SelectComboRow(HWND page, int id, SelectedRow row);
// Rows put at fixed positions, so that a sorted list shows them in table order.
void InsertComboRow(HWND page, int id, int position, const char* text);
void InsertComboRows(HWND page, int id, std::span<const OptionChoice> rows);

// Serves the messages other threads send to this thread's windows, then waits briefly.
void ServeSentMessages();
