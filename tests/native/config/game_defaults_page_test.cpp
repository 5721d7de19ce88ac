/*
 * Checks how the defaults page turns its controls into plugin options. StoreGameDefaultsPage
 * copies check boxes as 0 or 1 and list positions as numbers into g_pluginOptions, while
 * StoreInN64Resolution handles one box apart from it, at the click. The fixture's store records
 * registry writes, and the tests expect none, since these functions change memory only.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/game_defaults_page.h"
#include "config_fixture.h"

namespace {

using GameDefaultsPage = ConfigPageTest;

// Clears the three list selections explicitly, so a test that picks a row in one list leaves the
// other two without a choice.
GameDefaultsPageControls NothingChosen() {
    GameDefaultsPageControls c{};
    c.frameBuffer = c.writeBack = c.renderToTexture = std::nullopt;
    return c;
}

TEST(GameDefaultsNames, LevelNamesByLevel) {
    const struct {
        std::span<const char* const> names;
        std::vector<std::string> expected;
    } cases[] = {
        {g_frameBufferSettingNames,
         {"None (default)", "Hide Framebuffer Effects", "Basic Framebuffer", "Basic & Write Back",
          "Write Back & Reload", "Write Back Every Frame", "With Emulator",
          "Basic Framebuffer & With Emulator", "With Emulator Read Only",
          "With Emulator Write Only"}},
        {g_renderToTextureNames,
         {"None (default)", "Hide Render-to-texture Effects", "Basic Render-to-texture",
          "Basic & Write Back", "Write Back & Reload"}},
        {g_writeBackIntervalNames,
         {"Every Frame (default)", "Every 2 Frames", "Every 3 Frames", "Every 4 Frames",
          "Every 5 Frames", "Every 6 Frames", "Every 7 Frames", "Every 8 Frames"}},
    };
    // Building strings from the pointers compares text instead of addresses, and the vector
    // comparison also fails on a missing, extra or reordered name.
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<std::string>(c.names.begin(), c.names.end()), c.expected);
}

TEST_F(GameDefaultsPage, OkStoresBoxesAndListPositions) {
    GameDefaultsPageControls c{};
    c.normalBlender = c.normalCombiner = c.saveVram = c.doubleSmallRenderTextures = true;
    c.frameBuffer = 9; // "With Emulator Write Only"
    c.writeBack = 7;
    c.renderToTexture = 0;
    // Both options start non-zero so that the unchecked box and row 0 must really overwrite them
    // with 0.
    g_pluginOptions.AccurateTextureMapping = 1;
    g_pluginOptions.RenderToTexture = 3;
    StoreGameDefaultsPage(c);
    const PluginOptions& o = g_pluginOptions;
    EXPECT_EQ(o.NormalAlphaBlender, 1u);
    EXPECT_EQ(o.FastTextureLoading, 0u);
    EXPECT_EQ(o.normalCombinerDefault, 1u);
    EXPECT_EQ(o.AccurateTextureMapping, 0u);
    EXPECT_EQ(o.FrameBufferSetting, 9u);
    EXPECT_EQ(o.FrameBufferWriteBackControl, 7u);
    EXPECT_EQ(o.RenderToTexture, 0u);
    EXPECT_EQ(o.InN64Resolution, 0u);
    EXPECT_EQ(o.SaveVRAM, 1u);
    EXPECT_EQ(o.OverlapAutoWriteBack, 0u);
    EXPECT_EQ(o.DoubleSizeForSmallTxtrBuf, 1u);
    EXPECT_TRUE(store.writes.empty()) << "the page writes the registry itself";
}

TEST_F(GameDefaultsPage, ListsWithoutSelectionKeepTheirLevels) {
    PluginOptions& o = g_pluginOptions;
    // Ten names give positions 0 to 9 and eight intervals give 0 to 7, so 12 and 8 would change if
    // the store clamped them.
    o.FrameBufferSetting = 12; // written by hand: outside the list
    o.FrameBufferWriteBackControl = 8;
    o.RenderToTexture = 4;
    GameDefaultsPageControls c = NothingChosen();
    c.frameBuffer = 10; // past the list
    StoreGameDefaultsPage(c);
    EXPECT_EQ(o.FrameBufferSetting, 12u);
    EXPECT_EQ(o.FrameBufferWriteBackControl, 8u);
    EXPECT_EQ(o.RenderToTexture, 4u);
}

TEST_F(GameDefaultsPage, TheNativeResolutionClickIsStoredAtOnce) {
    StoreInN64Resolution(true);
    EXPECT_EQ(g_pluginOptions.InN64Resolution, 1u);
    StoreInN64Resolution(false);
    EXPECT_EQ(g_pluginOptions.InN64Resolution, 0u);
    EXPECT_TRUE(store.writes.empty());
}

} // namespace
