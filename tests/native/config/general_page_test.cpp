/*
 * Exercises the general page from two sides: the helpers that turn display modes into combo rows,
 * and StoreGeneralPage, which turns chosen rows and boxes into options, display sizes, a device
 * kind and a vertex loader. ListModes fills the mode list that the row helpers and the store both
 * read, so it has to run before rows are interpreted. The tests work on global state, and a
 * running game or lacking hardware support changes what a store may touch.
 */
#include <gtest/gtest.h>

#include <optional>

#include "config/config_control_ids.h"
#include "config/general_page.h"
#include "backend/vertex_shader_path.h"
#include "config_fixture.h"
#include "render/vertex_buffer.h"

namespace {

using GeneralPage = ConfigPageTest;

// Leaves the five combos without a selection and the boxes as value-initialised. Each test then
// sets just the controls it is about, and the rest must keep their options, except the refresh
// rate, which falls to 0.
GeneralPageControls NothingChosen() {
    GeneralPageControls c{};
    c.refreshRate = c.renderEngine = c.colorQuality = c.windowSize = c.fullScreenSize =
        std::nullopt;
    return c;
}

TEST_F(GeneralPage, WindowSizesStopBeforeTheFirstAtLeastAsLargeAsTheLargestMode) {
    // The list ends at the first size that reaches the largest mode in both width and height. For
    // 1280x1024, row 8 matches the width but its 960 lines stay below 1024, so rows 0 to 8 make 9.
    // For 640x480, row 4 is the first to reach both, which leaves 4.
    const struct {
        uint32_t width, height;
        size_t listed;
    } cases[] = {
        {1280, 1024, 9},                    // 1280x960 is listed: 960 is below 1024
        {2048, 1536, 12}, {2560, 1440, 13}, // wider than 2048
        {1600, 1600, 13},                   // taller than 1536
        {640, 480, 4},    {320, 240, 0},
    };
    for (const auto& c : cases) {
        // Each pass replaces the mode list with a single mode, which is therefore the largest one.
        ListModes({{c.width, c.height, 60}});
        EXPECT_EQ(ListedWindowSizeCount(LargestDisplayMode()), c.listed)
            << c.width << "x" << c.height;
    }
}

TEST_F(GeneralPage, WithoutListedModesAllWindowSizesShowAndNoneIsReset) {
    // Relies on the fixture starting with an empty mode list. No mode means no limit, so nothing
    // counts as too large.
    EXPECT_EQ(LargestDisplayMode(), std::nullopt);
    EXPECT_EQ(ListedWindowSizeCount(std::nullopt), kWindowModeSizeCount);
    EXPECT_FALSE(WindowSizeTooLarge(2048, 1536, std::nullopt));
    g_displayState.windowedWidth = 2048;
    g_displayState.windowedHeight = 1536;
    ResetOversizedWindowSize();
    EXPECT_EQ(g_displayState.windowedWidth, 2048);
    // Row 12 can only be found because the count without a limit is above 12; the search does not
    // look past the count it is given.
    EXPECT_EQ(WindowSizeRowOf(2048, ListedWindowSizeCount(std::nullopt)), std::optional<int>(12));
}

TEST_F(GeneralPage, LargestModeIsTheLastAfterSorting) {
    // The expected mode comes first here, so input order cannot produce the result. Width sorts
    // before height, and height before rate: 1280x1024 at 60 ends up behind 1280x960 at 75.
    ListModes({{1280, 1024, 60}, {640, 480, 60}, {1280, 960, 75}, {800, 600, 60}});
    ASSERT_TRUE(LargestDisplayMode());
    EXPECT_EQ(LargestDisplayMode()->width, 1280u);
    EXPECT_EQ(LargestDisplayMode()->height, 1024u);
}

TEST_F(GeneralPage, AWindowSizeNotBelowTheLargestModeIsResetInMemoryOnly) {
    ListModes({{640, 480, 60}, {1280, 1024, 60}});
    // One side reaching the largest mode is enough for a reset, unlike the list, which ends only
    // when both do. So 1280x960 resets because its width equals 1280, and 640x1024 because of its
    // height, while 1279x1023 is one below on both sides and stays.
    const struct {
        uint16_t width, height;
        bool reset;
    } cases[] = {{1280, 960, true}, {640, 1024, true}, {1152, 864, false}, {1279, 1023, false}};
    for (const auto& c : cases) {
        g_displayState.windowedWidth = c.width;
        g_displayState.windowedHeight = c.height;
        ResetOversizedWindowSize();
        // A reset falls back to 640x480 for both sides, even when only one of them was too large.
        EXPECT_EQ(g_displayState.windowedWidth, c.reset ? 640 : c.width)
            << c.width << "x" << c.height;
        EXPECT_EQ(g_displayState.windowedHeight, c.reset ? 480 : c.height);
    }
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(GeneralPage, WindowRowIsFoundByWidthAmongTheListedRows) {
    // The width alone identifies a row; the second argument is the number of rows searched, so 9
    // covers rows 0 to 8.
    EXPECT_EQ(WindowSizeRowOf(800, 9), std::optional<int>(5));
    EXPECT_EQ(WindowSizeRowOf(1400, 9), std::nullopt); // not listed
    EXPECT_EQ(WindowSizeRowOf(1000, 13), std::nullopt);
}

TEST_F(GeneralPage, FullScreenRowMatchesWidthAndHeight) {
    // Two modes share the width 1280, so the height must decide between rows 1 and 2. For the same
    // reason 1280x720 finds nothing although its width is listed.
    ListModes({{640, 480, 60}, {1280, 960, 60}, {1280, 1024, 60}});
    EXPECT_EQ(DisplayModeRowOf(1280, 1024), std::optional<int>(2));
    EXPECT_EQ(DisplayModeRowOf(1280, 720), std::nullopt);
}

TEST_F(GeneralPage, RefreshRowsAreDefaultThenEachRate) {
    // The rates arrive unsorted and from two sizes. Row 0 is the default, then come 60, 75 and 85
    // in ascending order; 30 gets no row, which makes four rows in all.
    ListModes({{640, 480, 85}, {800, 600, 60}, {640, 480, 75}, {640, 480, 30}});
    EXPECT_EQ(RefreshRateRowCount(), 4u);
    EXPECT_EQ(RefreshRateOfRow(1), 60u);
    EXPECT_EQ(RefreshRateOfRow(2), 75u);
    EXPECT_EQ(RefreshRateOfRow(3), 85u);
    EXPECT_EQ(RefreshRateOfRow(0), 0u);
    // A row past the end yields 0, the same value as the default row, so callers cannot tell the
    // two apart by the rate.
    EXPECT_EQ(RefreshRateOfRow(4), 0u);
    EXPECT_EQ(RefreshRateRowOf(0), std::optional<int>(0));
    EXPECT_EQ(RefreshRateRowOf(75), std::optional<int>(2));
    // A rate without a row gives no selection; the nearest rate is not taken instead.
    EXPECT_EQ(RefreshRateRowOf(70), std::nullopt);
}

TEST_F(GeneralPage, AFullRateListGivesFortyRateRows) {
    std::vector<DesktopDisplayMode> modes;
    // Offers 45 rates, 50 to 94, of which the list keeps the first 40. Those are 50 to 89, so row
    // 40 holds 89, and with the default row the count is 41.
    for (uint32_t rate = 50; rate < 95; rate++)
        modes.push_back({32, 640, 480, rate});
    BuildDisplayModeLists(modes.data(), modes.size());
    EXPECT_EQ(RefreshRateRowCount(), 41u);
    EXPECT_EQ(RefreshRateOfRow(40), 89u);
    EXPECT_EQ(RefreshRateOfRow(41), 0u);
}

TEST(GeneralDeviceKind, OkSelectsDirect3DOrTheOpenGLSetting) {
    const struct {
        // An engine of 9 is taken as the kind itself, while 0 hands the choice to openGLSetting: a
        // setting of 7 gives kind 7. No selection keeps the current kind, and a running game
        // overrides the choice altogether.
        std::optional<int32_t> engine;
        int32_t current;
        bool running;
        uint32_t openGLSetting;
        int32_t expected;
    } cases[] = {
        {9, 0, false, 7, 9},
        {0, 9, false, 7, 7},
        {0, 9, false, 4, 4},
        {0, 9, false, 20, 0},  // a setting no kind has falls back on 0, as at loading
        {9, 12, true, 12, 12}, // a running game keeps its kind
        {0, 9, true, 7, 9},
        {std::nullopt, 4, false, 7, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChosenDeviceKind(c.engine, c.current, c.running, c.openGLSetting), c.expected)
            << c.engine.value_or(-1) << " " << c.current << " " << c.running;
}

TEST_F(GeneralPage, OkStoresTheBoxesAndPicksTheVertexLoader) {
    // A checked box is not enough to use a feature: the store also needs the matching hardware
    // flag, so both are set first.
    g_runtimeState.cpuHasSse = 1;
    g_runtimeState.vertexShaderPossible = 1;
    GeneralPageControls c = NothingChosen();
    c.fog = c.skipFrame = c.hideAdvanced = c.sse = c.vertexShader = true;
    StoreGeneralPage(c);
    const PluginOptions& o = g_pluginOptions;
    EXPECT_EQ(o.EnableFog, 1u);
    EXPECT_EQ(o.WinFrameMode, 0u);
    EXPECT_EQ(o.SkipFrame, 1u);
    EXPECT_EQ(o.DisplayTooltip, 0u);
    EXPECT_EQ(o.HideAdvancedOptions, 1u);
    EXPECT_EQ(o.EnableSSE, 1u);
    EXPECT_EQ(o.EnableVertexShader, 1u);
    EXPECT_EQ(g_runtimeState.sseUsed, 1);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 1);
    // No game was marked as running, so the transforming loader is picked even though
    // vertexShaderUsed is now 1.
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataSse);

    // The boxes stay checked and only the hardware flags drop, so the used flags fall to 0 and the
    // loader becomes the generic one.
    g_runtimeState.cpuHasSse = 0;
    g_runtimeState.vertexShaderPossible = 0;
    StoreGeneralPage(c);
    EXPECT_EQ(g_runtimeState.sseUsed, 0);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 0);
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataGeneric);
    EXPECT_TRUE(store.writes.empty()); // the page writes the registry itself
}

TEST_F(GeneralPage, OkDuringAGameKeepsTheVertexShaderTheDeviceMade) {
    g_runtimeState.cpuHasSse = 1;
    g_runtimeState.vertexShaderPossible = 1;
    // While a game runs, the store takes vertexShaderUsed as it finds it and does not derive it
    // from the box and vertexShaderPossible. Only the option follows the box, and the loader is
    // chosen to fit the flag.
    g_runtimeState.gameRunning = 1;
    GeneralPageControls c = NothingChosen();
    c.sse = true;

    // The device runs its vertex shader: switching it off here leaves the copier in place
    // until the next game start.
    g_runtimeState.vertexShaderUsed = 1;
    g_vertexTransformRoutine = &CopyRdramVerticesForShader;
    StoreGeneralPage(c);
    EXPECT_EQ(g_pluginOptions.EnableVertexShader, 0u);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 1);
    EXPECT_EQ(g_vertexTransformRoutine, &CopyRdramVerticesForShader);

    // The device made none: switching it on keeps the transforming loader.
    g_runtimeState.vertexShaderUsed = 0;
    c.vertexShader = true;
    StoreGeneralPage(c);
    EXPECT_EQ(g_pluginOptions.EnableVertexShader, 1u);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 0);
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataSse);
}

TEST_F(GeneralPage, OkStoresTheRefreshRateOfTheChosenRow) {
    ListModes({{640, 480, 60}, {640, 480, 75}, {640, 480, 85}});
    const struct {
        SelectedRow row;
        uint32_t expected;
    } cases[] = {{0, 0}, {2, 75}, {3, 85}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        // 99 is none of the expected results, so a store that skipped the write would show.
        g_displayState.fullScreenFrequency = 99;
        GeneralPageControls controls = NothingChosen();
        controls.refreshRate = c.row;
        StoreGeneralPage(controls);
        EXPECT_EQ(g_displayState.fullScreenFrequency, c.expected) << c.row.value_or(-1);
    }
}

TEST_F(GeneralPage, OkSwitchesTheEngineAndDropsTheFactoryWhenTheKindChanges) {
    g_pluginOptions.OpenGLRenderSetting = 7;
    // A factory must exist before the store, or its absence afterwards would prove nothing.
    CreateGraphicsFactory(9);
    GeneralPageControls c = NothingChosen();
    // Row 1 takes its kind from OpenGLRenderSetting, here 7, and row 0 gives kind 9. Moving away
    // from the old kind also drops the factory, which belongs to that kind.
    c.renderEngine = 1; // "OpenGL"
    StoreGeneralPage(c);
    EXPECT_EQ(GetDeviceKind(), 7);
    EXPECT_EQ(GetApiFamily(), kApiFamilyOpenGL);
    EXPECT_FALSE(HasGraphicsFactory());
    c.renderEngine = 0; // "DirectX"
    StoreGeneralPage(c);
    EXPECT_EQ(GetDeviceKind(), 9);
    EXPECT_EQ(GetApiFamily(), kApiFamilyDirect3D);
}

TEST_F(GeneralPage, OkDuringAGameKeepsTheKindAndTheDevices) {
    g_pluginOptions.OpenGLRenderSetting = 12;
    SelectDeviceKind(12);
    CreateGraphicsFactory(12);
    g_runtimeState.gameRunning = 1;
    GeneralPageControls c = NothingChosen();
    c.renderEngine = 0; // the disabled combo shows "DirectX" for the Direct3D family
    // Without the running flag, row 0 would select kind 9 as in the test before; here kind 12 and
    // its factory must survive the store.
    StoreGeneralPage(c);
    EXPECT_EQ(GetDeviceKind(), 12);
    EXPECT_TRUE(HasGraphicsFactory());
}

TEST_F(GeneralPage, OkStoresSizesAndQualityOfTheChosenRows) {
    ListModes({{640, 480, 60}, {1024, 768, 60}, {1280, 1024, 60}});
    GeneralPageControls c = NothingChosen();
    // The option holds a value and not the row position: row 0 is stored as 1.
    c.colorQuality = 0;   // "16-bit"
    c.windowSize = 5;     // 800 x 600
    c.fullScreenSize = 1; // 1024 x 768
    StoreGeneralPage(c);
    EXPECT_EQ(g_pluginOptions.ColorQuality, 1u);
    EXPECT_EQ(g_displayState.windowedWidth, 800);
    EXPECT_EQ(g_displayState.windowedHeight, 600);
    // The render size follows the window size, not the full-screen size, when no game is marked as
    // running.
    EXPECT_EQ(g_displayState.renderWidth, 800);
    EXPECT_EQ(g_displayState.renderHeight, 600);
    EXPECT_EQ(g_displayState.fullScreenWidth, 1024);
    EXPECT_EQ(g_displayState.fullScreenHeight, 768);
}

TEST_F(GeneralPage, CombosWithoutSelectionKeepTheirOptions) {
    ListModes({{640, 480, 60}});
    g_pluginOptions.ColorQuality = 5;
    // 1000x700 has no row and is larger than the only listed mode. That it survives shows that the
    // store does not reset oversized windows; ResetOversizedWindowSize does that separately.
    g_displayState.windowedWidth = 1000;
    g_displayState.windowedHeight = 700;
    g_displayState.fullScreenWidth = 1366;
    g_displayState.fullScreenHeight = 768;
    GeneralPageControls c = NothingChosen();
    // One mode gives only row 0, so row 3 must count as no selection and must not index the list.
    c.fullScreenSize = 3; // past the list
    StoreGeneralPage(c);
    EXPECT_EQ(g_pluginOptions.ColorQuality, 5u);
    EXPECT_EQ(g_displayState.windowedWidth, 1000);
    EXPECT_EQ(g_displayState.windowedHeight, 700);
    // The render size is still copied from the window size, although the window combo had no
    // selection.
    EXPECT_EQ(g_displayState.renderWidth, 1000);
    EXPECT_EQ(g_displayState.renderHeight, 700);
    EXPECT_EQ(g_displayState.fullScreenWidth, 1366);
    EXPECT_EQ(g_displayState.fullScreenHeight, 768);
}

} // namespace
