#include "config/option_choice.h"

SelectedRow RowOfValue(std::span<const OptionChoice> table, int32_t value) {
    for (size_t i = 0; i < table.size(); i++)
        if (table[i].value == value) return int(i);
    return std::nullopt;
}

std::optional<int32_t> ValueOfRow(std::span<const OptionChoice> table, SelectedRow row) {
    if (!row || *row < 0 || size_t(*row) >= table.size()) return std::nullopt;
    return table[size_t(*row)].value;
}

SelectedRow RowOfSecond(std::span<const Direct3DChoice> table, int32_t value) {
    for (size_t i = 0; i < table.size(); i++)
        if (table[i].second == value) return int(i);
    return std::nullopt;
}

std::optional<int32_t> SecondOfRow(std::span<const Direct3DChoice> table, SelectedRow row) {
    if (!row || *row < 0 || size_t(*row) >= table.size()) return std::nullopt;
    return table[size_t(*row)].second;
}

SelectedRow RowOfIndex(uint32_t index, size_t count) {
    if (index >= count) return std::nullopt;
    return int(index);
}

std::optional<uint32_t> IndexOfRow(SelectedRow row, size_t count) {
    if (!row || *row < 0 || size_t(*row) >= count) return std::nullopt;
    return uint32_t(*row);
}
