// The Texture Enhancement page's tables, its value<->row maps and what its OK stores.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "config/option_choice.h"
#include "config/page_rules.h"

extern const OptionChoice g_textureEnhancementChoices[10];
extern const OptionChoice g_enhancementControlChoices[5];
extern const OptionChoice g_textureQualityChoices[3];
extern const OptionChoice g_textureFilterChoices[3];

std::span<const EnableRule> TextureEnableRules();

// What the page does to the texture lists when its OK changes the hi-res or the dump
// choice during a game, in the order it does it. Switching either on forgets the cached
// textures once, so that every texture is converted again: replaced by its hi-res image,
// or written to the dump folders.
enum class TextureListStep { ScanHiRes, ForgetCachedTextures, ClearHiRes, ScanDumps, ClearDumps };

std::vector<TextureListStep> TextureListSteps(bool gameRunning, bool hiResBefore, bool hiResNow,
                                              bool dumpBefore, bool dumpNow);

struct TexturePageControls {
    SelectedRow enhancement, enhancementControl, filter, quality;
    bool fullTmem, texRectOnly, smallTextureOnly, loadHiRes, dumpTextures;
};

// Stores the controls into the options and, during a game, brings the hi-res list, the
// dump list and the texture cache in line with them, all under the plug-in lock. An
// option whose list shows no selection keeps its value.
void StoreTexturePage(const TexturePageControls& controls);
