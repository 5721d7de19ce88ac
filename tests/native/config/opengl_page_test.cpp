/*
 * Checks that the OpenGL page maps combo rows to option values, keeps options whose combo has no
 * selection, and leaves the current device kind alone when storing.
 */
#include <gtest/gtest.h>

#include "config/config_control_ids.h"
#include "config/opengl_page.h"
#include "config_fixture.h"

namespace {

using OpenGLPage = ConfigPageTest;

TEST_F(OpenGLPage, CreationSwitchesTheVertexClipperOffInMemory) {
    g_pluginOptions.OpenGLVertexClipper = 1;
    ClearOpenGLVertexClipper();
    EXPECT_EQ(g_pluginOptions.OpenGLVertexClipper, 0u);
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(OpenGLPage, OkStoresTheValuesOfTheChosenRows) {
    // Rows are positions, not values: combiner row 3 stores setting 4 and row 5 stores 7, while
    // depth row 0 stores 16 bits and row 1 stores 32.
    const struct {
        SelectedRow combiner, depth;
        uint32_t setting, bits;
    } cases[] = {{3, 1, 4, 32}, {5, 0, 7, 16}, {0, 0, 0, 16}, {6, 1, 8, 32}};
    for (const auto& c : cases) {
        StoreOpenGLPage({c.combiner, c.depth, false});
        EXPECT_EQ(g_pluginOptions.OpenGLRenderSetting, c.setting);
        EXPECT_EQ(g_pluginOptions.OpenGLDepthBufferSetting, c.bits);
    }
}

TEST_F(OpenGLPage, CombosWithoutSelectionKeepTheirOptions) {
    g_pluginOptions.OpenGLRenderSetting = 5;
    g_pluginOptions.OpenGLDepthBufferSetting = 24;
    // The box has no unselected state, so false overwrites this 1 while both combos keep their
    // values.
    g_pluginOptions.OpenGLVertexClipper = 1;
    StoreOpenGLPage({std::nullopt, std::nullopt, false});
    EXPECT_EQ(g_pluginOptions.OpenGLRenderSetting, 5u);
    EXPECT_EQ(g_pluginOptions.OpenGLDepthBufferSetting, 24u);
    EXPECT_EQ(g_pluginOptions.OpenGLVertexClipper, 0u);
}

TEST_F(OpenGLPage, OkDoesNotSelectTheDeviceKind) {
    SelectDeviceKind(2);
    StoreOpenGLPage({6, 0, false});
    EXPECT_EQ(GetDeviceKind(), 2);
}

} // namespace
