/*
 * Supplies the name lists of the game default options and writes the page's controls into
 * g_pluginOptions. The three lists have no value column, so a row's position is the stored number,
 * and IndexOfRow checks it against the list's length before it is saved. The native-resolution box
 * is stored both on its click and again with the rest of the page.
 */
#include "config/game_defaults_page.h"

#include "config/config_control_ids.h"
#include "config/option_changes.h"
#include "shell/options.h"

// The order is part of the stored setting: "With Emulator", row 6, is saved as 6, so moving a name
// changes what existing values select.
const char* const g_frameBufferSettingNames[kFrameBufferLevelCount] = {
    "None (default)",          "Hide Framebuffer Effects",
    "Basic Framebuffer",       "Basic & Write Back",
    "Write Back & Reload",     "Write Back Every Frame",
    "With Emulator",           "Basic Framebuffer & With Emulator",
    "With Emulator Read Only", "With Emulator Write Only",
};
const char* const g_renderToTextureNames[kRenderToTextureLevelCount] = {
    "None (default)", "Hide Render-to-texture Effects", "Basic Render-to-texture",
    "Basic & Write Back", "Write Back & Reload"};
// The stored number is one less than the interval: "Every 3 Frames" is row 2 and saves 2.
const char* const g_writeBackIntervalNames[kWriteBackIntervalCount] = {
    "Every Frame (default)", "Every 2 Frames", "Every 3 Frames", "Every 4 Frames",
    "Every 5 Frames",        "Every 6 Frames", "Every 7 Frames", "Every 8 Frames"};

namespace {

// Small render-to-textures are doubled only at the screen's resolution.
bool AtScreenResolution(const ConfigPageState& s) {
    return !s.inN64Resolution;
}

constexpr EnableRule kRules[] = {{IDC_DOUBLE_SMALL_RENDER_TEXTURE, AtScreenResolution}};

} // namespace

std::span<const EnableRule> GameDefaultsEnableRules() {
    return kRules;
}

void StoreInN64Resolution(bool checked) {
    ApplyOptionChange([checked] { g_pluginOptions.InN64Resolution = checked; });
}

void StoreGameDefaultsPage(const GameDefaultsPageControls& c) {
    ApplyOptionChange([&c] {
        PluginOptions& o = g_pluginOptions;
        o.NormalAlphaBlender = c.normalBlender;
        o.FastTextureLoading = c.fastTextureLoading;
        o.normalCombinerDefault = c.normalCombiner;
        o.AccurateTextureMapping = c.accurateMapping;
        // A row outside the list is treated like no selection, so the old level stays.
        StoreIfChosen(o.FrameBufferSetting, IndexOfRow(c.frameBuffer, kFrameBufferLevelCount));
        StoreIfChosen(o.FrameBufferWriteBackControl,
                      IndexOfRow(c.writeBack, kWriteBackIntervalCount));
        StoreIfChosen(o.RenderToTexture, IndexOfRow(c.renderToTexture, kRenderToTextureLevelCount));
        o.InN64Resolution = c.inN64Resolution;
        o.SaveVRAM = c.saveVram;
        o.OverlapAutoWriteBack = c.overlapWriteBack;
        o.DoubleSizeForSmallTxtrBuf = c.doubleSmallRenderTextures;
    });
}
