// The Current Game Options page: which control shows which per-game value, how the
// values map to box states, list rows and size texts, and what its OK stores.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "config/option_choice.h"
#include "shell/options.h"

// Per-game values that may follow the game default: 0 as the default, 1 off, 2 on.
enum class BoxState { Unchecked, Checked, Indeterminate };
// 2 checked, 1 unchecked, anything else indeterminate.
BoxState TriStateBoxOf(int32_t value);
int32_t TriStateValueOf(BoxState state);

struct GameValueBox {
    int id;
    int32_t CurrentGameOptions::*value;
};

struct GameValueList {
    int id;
    int32_t CurrentGameOptions::*value;
    bool defaultRow; // row 0 "Default", then one row per name
    std::span<const char* const> names;

    size_t RowCount() const { return names.size() + (defaultRow ? 1 : 0); }
    const char* RowText(size_t row) const;
};

constexpr size_t kScreenUpdateNameCount = 7;
extern const char* const g_screenUpdateNames[kScreenUpdateNameCount];
extern const char* const g_ciWidthAndRatioNames[3];

constexpr size_t kTriStateBoxCount = 5;
constexpr size_t kOnOffBoxCount = 16;
constexpr size_t kGameListCount = 4;
// In the order the page fills them.
extern const GameValueBox g_currentGameTriStateBoxes[kTriStateBoxCount];
extern const GameValueBox g_currentGameOnOffBoxes[kOnOffBoxCount];
extern const GameValueList g_currentGameLists[kGameListCount];

// A screen size as the page shows it: the number when above 0, else nothing.
std::string ScreenSizeText(int32_t value);
// The leading decimal number of a size text when it lies in 101 to 999 (the sizes the game's
// database holds), else 0 (detect the size).
int32_t ScreenSizeOfText(const char* text);

// What the page's controls show; a list row is nullopt when the list has no selection.
struct CurrentGamePageControls {
    std::array<BoxState, kTriStateBoxCount> triState;
    std::array<bool, kOnOffBoxCount> onOff;
    std::array<SelectedRow, kGameListCount> lists;
    std::string width, height;
};

CurrentGamePageControls ControlsOfGame(const CurrentGameOptions& game);
// Stores the controls into the record; a value whose list shows no selection keeps its value.
void StoreControlsInGame(const CurrentGamePageControls& controls, CurrentGameOptions& game);

// The running game's record, copied under the plug-in lock.
CurrentGameOptions RunningGameOptions();
// The game the record belongs to, as its database entry knows it.
bool SameGame(const CurrentGameOptions& a, const CurrentGameOptions& b);

// Under the plug-in lock: stores the controls into the running game's options, resolves
// them against the defaults and stores them in the game's database entry, rewriting the
// database file when anything changed. Stores nothing and returns false when `shownGame`
// (the game the page was filled from) is no longer the one running.
bool StoreCurrentGamePage(const CurrentGamePageControls& controls,
                          const CurrentGameOptions& shownGame);
