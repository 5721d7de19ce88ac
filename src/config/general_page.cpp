/*
 * Maps the General page's combos to window sizes, display modes, refresh rates and device kinds,
 * and stores the page's choices. The mode and rate lists are global arrays filled elsewhere, so
 * lookups stop at both the listed entries and the array's capacity. StoreGeneralPage writes
 * options, runtime state and display state under one lock hold, and treats a running game
 * differently from an idle plug-in where a choice would affect the device in use.
 */
#include "config/general_page.h"

#include <algorithm>

#include "backend/graphics_factory.h"
#include "config/config_control_ids.h"
#include "config/option_changes.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/settings.h"

const OptionChoice g_renderEngineChoices[2] = {{"DirectX", 9}, {"OpenGL", 0}};
// Rows and values run in opposite directions: row 0 stores 1 and row 1 stores 0, so the row index
// cannot stand in for the value.
const OptionChoice g_colorQualityChoices[2] = {{"16-bit", 1}, {"32-bit (def)", 0}};
// Sizes must stay in ascending order, because ListedWindowSizeCount cuts the list at the first row
// that is too large. Widths must stay unique, because WindowSizeRowOf matches on width alone.
const DisplayResolution g_windowModeSizes[kWindowModeSizeCount] = {
    {320, 240},  {400, 300},  {480, 360},   {512, 384},   {640, 480},   {800, 600},  {1024, 768},
    {1152, 864}, {1280, 960}, {1400, 1050}, {1600, 1200}, {1920, 1440}, {2048, 1536}};

const int kGeneralAdvancedControls[5] = {IDC_ENABLE_FOG, IDC_WINFRAME_MODE, IDC_SKIP_FRAME,
                                         IDC_ENABLE_SSE, IDC_VERTEX_SHADER};

namespace {
bool WithSse(const ConfigPageState& s) {
    return s.sseAvailable;
}
bool WithVertexShader(const ConfigPageState& s) {
    return s.vertexShaderAvailable;
}

constexpr EnableRule kRules[] = {
    {IDC_RENDER_ENGINE, WhileNoGameRuns},  {IDC_WINDOW_MODE_SIZE, WhileNoGameRuns},
    {IDC_COLOR_QUALITY, WhileNoGameRuns},  {IDC_ENABLE_SSE, WithSse},
    {IDC_VERTEX_SHADER, WithVertexShader},
};

// A rate of 0 ends the list early; the capacity is tested first so a full list is not read past
// its end.
size_t ListedRefreshRates() {
    size_t n = 0;
    while (n < kMaxRefreshRates && g_refreshRateList[n] != 0)
        n++;
    return n;
}
} // namespace

std::span<const EnableRule> GeneralEnableRules() {
    return kRules;
}

std::optional<DisplayResolution> LargestDisplayMode() {
    uint32_t count = g_displayModeCount;
    if (count == 0) return std::nullopt;
    // The count is capped before it is used as an index, so a count above the capacity selects the
    // array's last entry.
    if (count > uint32_t(kMaxDisplayResolutions)) count = kMaxDisplayResolutions;
    return g_displayModeList[count - 1];
}

// Equality counts as too large: with a largest mode of 1920 by 1080, a window 1920 wide is
// rejected whatever its height.
bool WindowSizeTooLarge(uint32_t width, uint32_t height, std::optional<DisplayResolution> largest) {
    return largest && (width >= largest->width || height >= largest->height);
}

void ResetOversizedWindowSize() {
    DisplayState& ds = g_displayState;
    if (!WindowSizeTooLarge(ds.windowedWidth, ds.windowedHeight, LargestDisplayMode())) return;
    ApplyOptionChange([&ds] {
        ds.windowedWidth = 640;
        ds.windowedHeight = 480;
    });
}

// Both dimensions must reach the largest mode to end the list. For 1920 by 1080, the 1600 by 1200
// row stays because it is narrower, and 1920 by 1440 ends the list, giving 11 rows.
size_t ListedWindowSizeCount(std::optional<DisplayResolution> largest) {
    if (!largest) return kWindowModeSizeCount;
    size_t n = 0;
    while (n < kWindowModeSizeCount && !(g_windowModeSizes[n].width >= largest->width &&
                                         g_windowModeSizes[n].height >= largest->height))
        n++;
    return n;
}

SelectedRow WindowSizeRowOf(uint32_t width, size_t listedCount) {
    for (size_t i = 0; i < listedCount && i < kWindowModeSizeCount; i++)
        if (g_windowModeSizes[i].width == width) return int(i);
    return std::nullopt;
}

SelectedRow DisplayModeRowOf(uint32_t width, uint32_t height) {
    for (uint32_t i = 0; i < g_displayModeCount && i < uint32_t(kMaxDisplayResolutions); i++)
        if (g_displayModeList[i].width == width && g_displayModeList[i].height == height)
            return int(i);
    return std::nullopt;
}

size_t RefreshRateRowCount() {
    return 1 + ListedRefreshRates();
}

// The list is shifted by one row for the default: row 3 reads entry 2. RefreshRateRowOf adds the
// one back.
uint32_t RefreshRateOfRow(int row) {
    if (row < 1 || size_t(row) > ListedRefreshRates()) return 0;
    return g_refreshRateList[row - 1];
}

SelectedRow RefreshRateRowOf(uint32_t frequency) {
    if (frequency == 0) return 0;
    for (size_t i = 0; i < ListedRefreshRates(); i++)
        if (g_refreshRateList[i] == frequency) return int(i + 1);
    return std::nullopt;
}

int32_t ChosenDeviceKind(std::optional<int32_t> engineValue, int32_t currentKind, bool gameRunning,
                         uint32_t openGLRenderSetting) {
    // The running game is tested first, so even a valid engine row cannot change the kind then.
    if (gameRunning || !engineValue) return currentKind;
    if (*engineValue == kApiFamilyDirect3D) return 9;
    return KindFromOpenGLSetting(openGLRenderSetting);
}

void StoreGeneralPage(const GeneralPageControls& c) {
    ApplyOptionChange([&c] {
        PluginOptions& o = g_pluginOptions;
        PluginRuntimeState& rt = g_runtimeState;
        DisplayState& ds = g_displayState;
        o.EnableFog = c.fog;
        o.WinFrameMode = c.winFrame;
        o.SkipFrame = c.skipFrame;
        o.DisplayTooltip = c.tooltips;
        o.HideAdvancedOptions = c.hideAdvanced;
        o.EnableSSE = c.sse;
        // SSE needs both the processor and the option. This is set before the vertex routine is
        // chosen below, which reads it when no game runs.
        rt.sseUsed = (rt.cpuHasSse && o.EnableSSE) ? 1 : 0;
        o.EnableVertexShader = c.vertexShader;
        if (GameRunningNow()) {
            // The running device made its vertex shader (or not) when it was set up: the
            // new choice takes effect at the next game start, and the loader follows the
            // device, so a shader batch is never filled by a plain loader.
            SelectVertexTransformRoutine();
        } else {
            g_vertexTransformRoutine = rt.sseUsed ? ProcessVertexDataSse : ProcessVertexDataGeneric;
            rt.vertexShaderUsed = (rt.vertexShaderPossible && o.EnableVertexShader) ? 1 : 0;
        }

        // With no selection this stores 0, the same as the default row.
        ds.fullScreenFrequency = c.refreshRate ? RefreshRateOfRow(*c.refreshRate) : 0;
        // For the OpenGL row the kind comes from the OpenGLRenderSetting already stored; this page
        // does not change that setting.
        SelectDeviceKind(ChosenDeviceKind(ValueOfRow(g_renderEngineChoices, c.renderEngine),
                                          GetDeviceKind(), GameRunningNow(),
                                          o.OpenGLRenderSetting));
        StoreIfChosen(o.ColorQuality, ValueOfRow(g_colorQualityChoices, c.colorQuality));
        if (auto row = IndexOfRow(c.windowSize, kWindowModeSizeCount)) {
            ds.windowedWidth = uint16_t(g_windowModeSizes[*row].width);
            ds.windowedHeight = uint16_t(g_windowModeSizes[*row].height);
        }
        // The bound is the smaller of the listed count and the capacity, so the row cannot index
        // past the mode array.
        if (auto row = IndexOfRow(c.fullScreenSize,
                                  std::min<size_t>(g_displayModeCount, kMaxDisplayResolutions))) {
            ds.fullScreenWidth = uint16_t(g_displayModeList[*row].width);
            ds.fullScreenHeight = uint16_t(g_displayModeList[*row].height);
        }
        // These copies follow the window-size store so that a newly chosen size reaches the render
        // size too.
        ds.renderWidth = ds.windowedWidth;
        ds.renderHeight = ds.windowedHeight;
    });
}
