// The six pages of the configuration sheet: which dialog stands on each, the page the
// sheet opens on, and its caption.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kConfigPageCount = 6;
constexpr int kGeneralPageIndex = 0;
constexpr int kDirectXPageIndex = 1;
constexpr int kOpenGLPageIndex = 2;
constexpr int kTexturePageIndex = 3;
constexpr int kGameDefaultsPageIndex = 4;
constexpr int kCurrentGamePageIndex = 5;

// The dialog procedure a page runs.
enum class ConfigPageKind {
    General,
    DirectX,
    OpenGL,
    Texture,
    GameDefaults,
    CurrentGame,
    Placeholder
};

struct ConfigPageChoice {
    const char* title;
    const char* templateName;
    ConfigPageKind kind;
};

// The pages for one opening of the sheet.
std::array<ConfigPageChoice, kConfigPageCount> ChooseConfigPages(bool hideAdvancedOptions,
                                                                 bool gameRunning);

// The page the sheet opens on, one memory per game state; kept while the module is loaded.
extern int32_t g_sheetStartPageRunning;
extern int32_t g_sheetStartPageIdle;

int32_t SheetStartPage(bool gameRunning);
// An activated page with a procedure of its own records itself; the current game's page
// only while a game runs.
void RecordActivePage(int32_t index, bool gameRunning);

// "<build> <version> Configuration", cut to `size`.
void FormatSheetCaption(char* out, size_t size);
