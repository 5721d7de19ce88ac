/*
 * Holds the row tables of the texture page and turns the controls the user left behind into option
 * values. Rows become values through the tables, because a row number and its stored value can
 * differ. When a game runs, a change of the hi-res or dump switch also yields an ordered list of
 * steps, planned by one function and carried out by another. The planner works on its arguments
 * alone and touches no global state; the store function supplies the old and new switch values.
 */
#include "config/texture_page.h"

#include "config/config_control_ids.h"
#include "config/option_changes.h"
#include "shell/options.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"

// Row and value part ways at the end: row 7 stores 7, but row 8 (Sharpen) stores 9 and row 9
// stores 10. Code that holds a row must go through the table to get the value.
const OptionChoice g_textureEnhancementChoices[10] = {
    {"N64 original texture (No enhancement)", 0},
    {"2x (Double the texture size)", 1},
    {"2xSaI", 2},
    {"HQ2x", 3},
    {"HQ2xS", 4},
    {"LQ2x", 5},
    {"LQ2xS", 6},
    {"HQ4x", 7},
    {"Sharpen", 9},
    {"Sharpen More", 10},
};
const OptionChoice g_enhancementControlChoices[5] = {
    {"Normal", 0}, {"Smooth", 1}, {"Less smooth", 2}, {"2xSaI smooth", 3}, {"Less 2xSaI smooth", 4},
};
const OptionChoice g_textureQualityChoices[3] = {
    {"Default", 0}, {"32-bit Texture", 1}, {"16-bit Texture", 2}};
const OptionChoice g_textureFilterChoices[3] = {
    {"N64 Default Texture Filter", 0},
    {"Force Nearest Filter (faster, low quality)", 1},
    {"Force Linear Filter (slower, better quality)", 2},
};

namespace {

// The post-filter control applies to the enlarging filters only.
bool WithEnlargingFilter(const ConfigPageState& s) {
    // Values 1 to 8 pass. So 2x (1) and HQ4x (7) enable the control, while no enhancement (0) and
    // the sharpen filters (9 and 10) disable it.
    return s.textureEnhancement >= 1 && s.textureEnhancement < 9;
}

constexpr EnableRule kRules[] = {{IDC_ENHANCEMENT_CONTROL, WithEnlargingFilter}};

void RunTextureListStep(TextureListStep step) {
    switch (step) {
    case TextureListStep::ScanHiRes:
        ScanHiResTextureFolder();
        break;
    case TextureListStep::ForgetCachedTextures:
        g_textureCache.ForgetAll();
        break;
    case TextureListStep::ClearHiRes:
        ClearHiResList();
        break;
    case TextureListStep::ScanDumps:
        ScanDumpedTextureFolder();
        break;
    case TextureListStep::ClearDumps:
        ClearDumpList();
        break;
    }
}

} // namespace

std::span<const EnableRule> TextureEnableRules() {
    return kRules;
}

std::vector<TextureListStep> TextureListSteps(bool gameRunning, bool hiResBefore, bool hiResNow,
                                              bool dumpBefore, bool dumpNow) {
    std::vector<TextureListStep> steps;
    // Without a game there are no list steps, whatever the switches did; the caller then only
    // stores the options.
    if (!gameRunning) return steps;
    if (hiResNow != hiResBefore) {
        if (hiResNow) {
            // The list is filled before the cache is emptied, so textures converted after the
            // forget step meet the new list.
            steps.push_back(TextureListStep::ScanHiRes);
            steps.push_back(TextureListStep::ForgetCachedTextures);
        } else {
            steps.push_back(TextureListStep::ClearHiRes);
        }
    }
    if (dumpNow != dumpBefore) {
        steps.push_back(dumpNow ? TextureListStep::ScanDumps : TextureListStep::ClearDumps);
        // A cached texture is dumped only when it is converted again.
        const bool forgotten = hiResNow && !hiResBefore;
        // The forget step is queued once at most. Switching both on gives ScanHiRes,
        // ForgetCachedTextures, ScanDumps; switching only the dump on gives ScanDumps,
        // ForgetCachedTextures.
        if (dumpNow && !forgotten) steps.push_back(TextureListStep::ForgetCachedTextures);
    }
    return steps;
}

void StoreTexturePage(const TexturePageControls& c) {
    ApplyOptionChange([&c] {
        PluginOptions& o = g_pluginOptions;
        StoreIfChosen(o.TextureEnhancement, ValueOfRow(g_textureEnhancementChoices, c.enhancement));
        StoreIfChosen(o.TextureEnhancementControl,
                      ValueOfRow(g_enhancementControlChoices, c.enhancementControl));
        StoreIfChosen(o.ForceTextureFilter, ValueOfRow(g_textureFilterChoices, c.filter));
        StoreIfChosen(o.TextureQuality, ValueOfRow(g_textureQualityChoices, c.quality));
        o.FullTMEMEmulation = c.fullTmem;
        o.TexRectOnly = c.texRectOnly;
        o.SmallTextureOnly = c.smallTextureOnly;
        // Both old values must be read before the two assignments below. Read afterwards they
        // would equal the new ones, and TextureListSteps would see no change and return no steps.
        const bool hiResBefore = o.LoadHiResTextures != 0;
        const bool dumpBefore = o.DumpTexturesToFiles != 0;
        o.LoadHiResTextures = c.loadHiRes;
        o.DumpTexturesToFiles = c.dumpTextures;
        // The game-running byte is read once here, when the step list is built, so the whole list
        // rests on the same answer.
        for (TextureListStep step : TextureListSteps(GameRunningNow(), hiResBefore, c.loadHiRes,
                                                     dumpBefore, c.dumpTextures))
            RunTextureListStep(step);
    });
}
