// The General Options page's tables, its value<->row maps and what its OK stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "backend/display_modes.h"
#include "config/option_choice.h"
#include "config/page_rules.h"

extern const OptionChoice g_renderEngineChoices[2];
extern const OptionChoice g_colorQualityChoices[2];
constexpr size_t kWindowModeSizeCount = 13;
extern const DisplayResolution g_windowModeSizes[kWindowModeSizeCount];

// The advanced boxes, in the order they are shown and hidden.
extern const int kGeneralAdvancedControls[5];
std::span<const EnableRule> GeneralEnableRules();

// The last (largest) entry of the display-mode list; nullopt while the list is empty.
std::optional<DisplayResolution> LargestDisplayMode();
// True when the window size is not below the largest mode in width or in height; never
// while no mode is listed.
bool WindowSizeTooLarge(uint32_t width, uint32_t height, std::optional<DisplayResolution> largest);
// Sets an oversized window size to 640 by 480 (in memory only).
void ResetOversizedWindowSize();
// How many rows of g_windowModeSizes the window combo lists: those before the first row
// that is at least as wide and as tall as the largest mode; all while no mode is listed.
size_t ListedWindowSizeCount(std::optional<DisplayResolution> largest);
// The listed row with this width (heights are not compared).
SelectedRow WindowSizeRowOf(uint32_t width, size_t listedCount);
// The row of the display-mode list with this size.
SelectedRow DisplayModeRowOf(uint32_t width, uint32_t height);

// Refresh-rate rows: row 0 "Default Hz", then one row per listed rate.
size_t RefreshRateRowCount();
// The rate of row k >= 1 (entry k - 1 of the list); 0 for row 0 or a row past the list.
uint32_t RefreshRateOfRow(int row);
// Row 0 for 0, else the row of that rate; nullopt when no listed rate matches.
SelectedRow RefreshRateRowOf(uint32_t frequency);

// The device kind OK selects: 9 for the DirectX row, else the kind OpenGLRenderSetting
// names. While a game runs (the engine combo is disabled) or with no engine selected the
// kind stays, since a change would drop the running game's devices.
int32_t ChosenDeviceKind(std::optional<int32_t> engineValue, int32_t currentKind, bool gameRunning,
                         uint32_t openGLRenderSetting);

// What the page's controls show at OK; a row is nullopt when its combo has no selection.
struct GeneralPageControls {
    bool fog, winFrame, skipFrame, tooltips, hideAdvanced, sse, vertexShader;
    SelectedRow refreshRate, renderEngine, colorQuality, windowSize, fullScreenSize;
};

// Stores the controls into the options (under the plug-in lock). An option whose combo
// shows no selection keeps its value.
void StoreGeneralPage(const GeneralPageControls& controls);
