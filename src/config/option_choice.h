// Rows of the configuration pages' choice lists and the maps between rows and values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

// One row of a choice list: its text and the value it stands for.
struct OptionChoice {
    const char* text;
    int32_t value;
};

// One row of a Direct3D choice list: its text and two numbers (what each holds is the
// list's own business).
struct Direct3DChoice {
    const char* text;
    int32_t first;
    int32_t second;
};

// A combo box's selected row; nullopt when it shows no selection.
using SelectedRow = std::optional<int>;

// The first row whose value equals `value`; nullopt when no row has it.
SelectedRow RowOfValue(std::span<const OptionChoice> table, int32_t value);
// The value of `row`; nullopt for no selection or a row outside the table.
std::optional<int32_t> ValueOfRow(std::span<const OptionChoice> table, SelectedRow row);

// The first row whose second number equals `value`.
SelectedRow RowOfSecond(std::span<const Direct3DChoice> table, int32_t value);
std::optional<int32_t> SecondOfRow(std::span<const Direct3DChoice> table, SelectedRow row);

// `index` as a row of a list of `count` rows; nullopt when outside it.
SelectedRow RowOfIndex(uint32_t index, size_t count);
// The index of `row` when it is one of `count` rows.
std::optional<uint32_t> IndexOfRow(SelectedRow row, size_t count);

// Stores `value` into `option` when there is one; an option whose list showed no
// selection keeps what it held.
template <typename T, typename V> void StoreIfChosen(T& option, const std::optional<V>& value) {
    if (value) option = T(*value);
}
