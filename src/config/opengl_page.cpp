/*
 * Supplies the OpenGL page's choices and enable rules, and stores its combiner, depth and clipper
 * controls in g_pluginOptions under the plug-in lock.
 */
#include "config/opengl_page.h"

#include "config/config_control_ids.h"
#include "config/option_changes.h"
#include "shell/options.h"

// Values skip numbers, so row and value part ways: "OpenGL 1.4" is row 3 but stores 4, and the
// next row stores 6. Storing must go through ValueOfRow.
const OptionChoice g_openGLCombinerChoices[7] = {
    {"To Fit Your Video Card", 0},
    {"OpenGL 1.1 (Lowest)", 1},
    {"OpenGL 1.2/1.3", 2},
    {"OpenGL 1.4", 4},
    {"OpenGL for Nvidia TNT or better", 6},
    {"OpenGL for Nvidia GeForce or better ", 7},
    {"OpenGL Fragment Program Extension", 8},
};
// The stored value is the bit depth itself, 16 or 32, not the row.
const OptionChoice g_openGLDepthChoices[2] = {{"16-bit (def)", 16}, {"32-bit", 32}};

const int kOpenGLAdvancedControls[2] = {IDC_DEPTH_BUFFER, IDC_DEPTH_BUFFER_LABEL};

namespace {
constexpr EnableRule kRules[] = {
    {IDC_DEPTH_BUFFER, WhileNoGameRuns},
    {IDC_OPENGL_COMBINER, WhileNoGameRuns},
};
} // namespace

std::span<const EnableRule> OpenGLEnableRules() {
    return kRules;
}

void ClearOpenGLVertexClipper() {
    ApplyOptionChange([] { g_pluginOptions.OpenGLVertexClipper = 0; });
}

void StoreOpenGLPage(const OpenGLPageControls& c) {
    ApplyOptionChange([&c] {
        PluginOptions& o = g_pluginOptions;
        StoreIfChosen(o.OpenGLRenderSetting, ValueOfRow(g_openGLCombinerChoices, c.combiner));
        StoreIfChosen(o.OpenGLDepthBufferSetting, ValueOfRow(g_openGLDepthChoices, c.depthBuffer));
        o.OpenGLVertexClipper = c.vertexClipper;
    });
}
