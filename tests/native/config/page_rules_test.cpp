// Which controls each page enables, and which it hides with the advanced options.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "config/config_control_ids.h"
#include "config/directx_page.h"
#include "config/game_defaults_page.h"
#include "config/general_page.h"
#include "config/opengl_page.h"
#include "config/texture_page.h"
#include "shell/options.h"

namespace {

TEST(PageRules, GameAndHardwareDecideWhatCanBeChanged) {
    // The initialisers are positional, so adding or moving a field in ConfigPageState changes the
    // meaning of these rows. The two states differ only in the first flag, gameRunning, so a
    // control that differs between them is locked by the game alone.
    const ConfigPageState idle{false, true, true, 16, 16, 0, false};
    const ConfigPageState running{true, true, true, 16, 16, 0, false};
    // No SSE, no vertex shader, no limits.
    const ConfigPageState bare{false, false, false, 0, 0, 0, false};
    // Each page brings its own rules, and a control is looked up within one page only.
    // IDC_DEPTH_BUFFER is therefore tested under both the DirectX and the OpenGL rules.
    const auto general = GeneralEnableRules();
    const auto directX = DirectXEnableRules();
    const auto openGL = OpenGLEnableRules();
    // bare has no game running, so a control it disables is refused for lack of hardware support:
    // anti-aliasing is off both there and in running, for different reasons. The running rows that
    // stay enabled, such as the full-screen size, guard against locking too much.
    const struct {
        std::span<const EnableRule> rules;
        int id;
        ConfigPageState state;
        bool enabled;
    } cases[] = {
        {general, IDC_RENDER_ENGINE, idle, true},
        {general, IDC_RENDER_ENGINE, running, false},
        {general, IDC_WINDOW_MODE_SIZE, running, false},
        {general, IDC_COLOR_QUALITY, running, false},
        {general, IDC_FULL_SCREEN_SIZE, running, true},
        {general, IDC_REFRESH_RATE, running, true},
        {general, IDC_ENABLE_SSE, idle, true},
        {general, IDC_ENABLE_SSE, bare, false},
        {general, IDC_VERTEX_SHADER, idle, true},
        {general, IDC_VERTEX_SHADER, bare, false},
        {general, IDC_ENABLE_FOG, bare, true},
        {general, IDC_HIDE_ADVANCED, running, true},
        {directX, IDC_SWAP_EFFECT, idle, true},
        {directX, IDC_SWAP_EFFECT, running, false},
        {directX, IDC_DEPTH_BUFFER, running, false},
        {directX, IDC_DIRECTX_COMBINER, running, false},
        {directX, IDC_SOFTWARE_TNL, running, false},
        {directX, IDC_SOFTWARE_CLIPPER, running, true},
        {directX, IDC_ONSCREEN_DISPLAY, running, true},
        {directX, IDC_ONSCREEN_COLOR, running, true},
        {directX, IDC_ANTI_ALIASING, idle, true},
        {directX, IDC_ANTI_ALIASING, running, false},
        {directX, IDC_ANTI_ALIASING, bare, false},
        {directX, IDC_ANISOTROPY, idle, true},
        {directX, IDC_ANISOTROPY, running, false},
        {directX, IDC_ANISOTROPY, bare, false},
        {openGL, IDC_OPENGL_COMBINER, idle, true},
        {openGL, IDC_OPENGL_COMBINER, running, false},
        {openGL, IDC_DEPTH_BUFFER, idle, true},
        {openGL, IDC_DEPTH_BUFFER, running, false},
        {GameDefaultsEnableRules(), IDC_DOUBLE_SMALL_RENDER_TEXTURE, idle, true},
        {GameDefaultsEnableRules(), IDC_DOUBLE_SMALL_RENDER_TEXTURE, running, true},
        {GameDefaultsEnableRules(), IDC_N64_RESOLUTION, idle, true},
        {TextureEnableRules(), IDC_TEXTURE_ENHANCEMENT, running, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlEnabled(c.rules, c.id, c.state), c.enabled)
            << c.id << " running " << c.state.gameRunning;
}

TEST(PageRules, EnhancementControlOnlyForTheEnlargingFilters) {
    ConfigPageState state{false, true, true, 16, 16, 0, false};
    const struct {
        // The enabled range starts at 1 and ends at 8, and the cases sit on both edges: 0 and 9
        // are off. The largest 32-bit value makes sure that an out-of-range option counts as
        // disabled too.
        uint32_t enhancement;
        bool enabled;
    } cases[] = {{0, false}, {1, true},   {2, true},   {7, true},          {8, true},
                 {9, false}, {10, false}, {11, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        // Only this field changes between passes, so nothing else in the state can explain a
        // different result.
        state.textureEnhancement = c.enhancement;
        EXPECT_EQ(ControlEnabled(TextureEnableRules(), IDC_ENHANCEMENT_CONTROL, state), c.enabled)
            << c.enhancement;
    }
}

TEST(PageRules, SmallRenderTexturesAreDoubledOnlyAtScreenResolution) {
    // The game is marked as running here, yet the control is enabled at first, so the native
    // resolution flag alone turns it off below.
    ConfigPageState state{true, true, true, 16, 16, 0, false};
    EXPECT_TRUE(ControlEnabled(GameDefaultsEnableRules(), IDC_DOUBLE_SMALL_RENDER_TEXTURE, state));
    state.inN64Resolution = true;
    EXPECT_FALSE(ControlEnabled(GameDefaultsEnableRules(), IDC_DOUBLE_SMALL_RENDER_TEXTURE, state));
}

TEST(PageRules, TheStateIsReadFromTheOptions) {
    // These tests run without the fixture, so the global options are cleared by hand, here and
    // again at the end, to keep values from leaking in or out.
    g_pluginOptions = {};
    g_pluginOptions.TextureEnhancement = 9;
    g_pluginOptions.InN64Resolution = 1;
    const ConfigPageState state = CurrentPageState();
    EXPECT_EQ(state.textureEnhancement, 9u);
    // The option is a number and the page state a flag, so 1 has to arrive as true.
    EXPECT_TRUE(state.inN64Resolution);
    g_pluginOptions = {};
}

TEST(PageRules, AdvancedControlsInTheOrderTheyAreShownAndHidden) {
    // The ids are written as numbers, so renumbering a constant fails here as well as reordering a
    // list. Vector equality checks order and length together. The ids 1056 and 1073 stand in both
    // the DirectX and the OpenGL list, so a change to either control concerns two pages.
    const struct {
        std::span<const int> controls;
        std::vector<int> expected;
    } cases[] = {
        {kGeneralAdvancedControls, {1066, 1118, 1110, 1069, 1156}},
        {kDirectXAdvancedControls,
         {1056, 1131, 1132, 1090, 1092, 1093, 1072, 1073, 1142, 1145, 1146, 1136, 1094, 1095, 1097,
          1096}},
        {kOpenGLAdvancedControls, {1056, 1073}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<int>(c.controls.begin(), c.controls.end()), c.expected);
}

} // namespace
