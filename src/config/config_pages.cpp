/*
 * Decides what the configuration sheet shows: the dialog on each of its pages, the page it opens
 * on and its caption. The page list is built afresh for each opening from two flags, whether
 * advanced options are hidden and whether a game runs. The start page is remembered in two
 * globals, one for each game state, which RecordActivePage writes and SheetStartPage reads.
 */
#include "config/config_pages.h"

#include <cstdio>

#include "shell/messages.h"

int32_t g_sheetStartPageRunning = kCurrentGamePageIndex;
int32_t g_sheetStartPageIdle = kGeneralPageIndex;

namespace {
constexpr ConfigPageChoice kHidden = {nullptr, "HIDDEN", ConfigPageKind::Placeholder};
constexpr ConfigPageChoice kNotAvailable = {nullptr, "NOT_AVAILABLE", ConfigPageKind::Placeholder};

ConfigPageChoice Titled(ConfigPageChoice choice, const char* title) {
    choice.title = title;
    return choice;
}
} // namespace

std::array<ConfigPageChoice, kConfigPageCount> ChooseConfigPages(bool hideAdvancedOptions,
                                                                 bool gameRunning) {
    constexpr const char* kDefaultsTitle = "Game Default Options";
    constexpr const char* kCurrentGameTitle = "Current Game Options";
    ConfigPageChoice defaults =
        hideAdvancedOptions
            ? Titled(kHidden, kDefaultsTitle)
            : ConfigPageChoice{kDefaultsTitle, "DEFAULTS", ConfigPageKind::GameDefaults};
    // Hiding the advanced options wins over a running game; only when they are shown does the game
    // state matter.
    ConfigPageChoice currentGame =
        hideAdvancedOptions ? Titled(kHidden, kCurrentGameTitle)
        : gameRunning
            ? ConfigPageChoice{kCurrentGameTitle, "ROM_SETTINGS", ConfigPageKind::CurrentGame}
            : Titled(kNotAvailable, kCurrentGameTitle);
    // The position in this list is the page index, so the order must match the constants in the
    // header, with the current game last at 5.
    return {{
        {"General Options", "OPTIONS", ConfigPageKind::General},
        {"DirectX", "DIRECTX", ConfigPageKind::DirectX},
        {"OpenGL", "OPENGL", ConfigPageKind::OpenGL},
        {"Texture Enhancement", "TEXTURES", ConfigPageKind::Texture},
        defaults,
        currentGame,
    }};
}

int32_t SheetStartPage(bool gameRunning) {
    return gameRunning ? g_sheetStartPageRunning : g_sheetStartPageIdle;
}

void RecordActivePage(int32_t index, bool gameRunning) {
    // Without a game that page is a placeholder, and recording it would make the idle sheet open
    // there next time.
    if (index == kCurrentGamePageIndex && !gameRunning) return;
    (gameRunning ? g_sheetStartPageRunning : g_sheetStartPageIdle) = index;
}

void FormatSheetCaption(char* out, size_t size) {
    if (size == 0) return;
    std::snprintf(out, size, "%s %s Configuration", kBuildName, kBuildVersion);
}
