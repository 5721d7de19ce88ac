/*
 * Converts between list rows and stored values for the configuration pages. Lookups by value
 * return the first match, and lookups by row are range-checked, so failure in either direction is
 * nullopt, which StoreIfChosen takes as "keep the old value".
 */
#include "config/option_choice.h"

namespace {

// The member pointer picks the column to compare, letting both table types share one search.
template <typename Row>
SelectedRow FirstRowWith(std::span<const Row> table, int32_t Row::*field, int32_t value) {
    for (size_t i = 0; i < table.size(); i++)
        if (table[i].*field == value) return int(i);
    return std::nullopt;
}

template <typename Row>
std::optional<int32_t> FieldOfRow(std::span<const Row> table, int32_t Row::*field,
                                  SelectedRow row) {
    // The sign is tested before the cast to an unsigned size.
    if (!row || *row < 0 || size_t(*row) >= table.size()) return std::nullopt;
    return table[size_t(*row)].*field;
}

} // namespace

SelectedRow RowOfValue(std::span<const OptionChoice> table, int32_t value) {
    return FirstRowWith(table, &OptionChoice::value, value);
}

std::optional<int32_t> ValueOfRow(std::span<const OptionChoice> table, SelectedRow row) {
    return FieldOfRow(table, &OptionChoice::value, row);
}

SelectedRow RowOfSecond(std::span<const Direct3DChoice> table, int32_t value) {
    return FirstRowWith(table, &Direct3DChoice::second, value);
}

std::optional<int32_t> SecondOfRow(std::span<const Direct3DChoice> table, SelectedRow row) {
    return FieldOfRow(table, &Direct3DChoice::second, row);
}

SelectedRow RowOfIndex(uint32_t index, size_t count) {
    if (index >= count) return std::nullopt;
    return int(index);
}

std::optional<uint32_t> IndexOfRow(SelectedRow row, size_t count) {
    // Rows run from 0 to count - 1: with two rows, row 1 gives 1 and row 2 gives nullopt.
    if (!row || *row < 0 || size_t(*row) >= count) return std::nullopt;
    return uint32_t(*row);
}
