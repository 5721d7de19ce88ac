// The Game Default Options page's name tables, its row maps and what its OK stores.
#pragma once

#include <cstddef>
#include <span>

#include "config/option_choice.h"
#include "config/page_rules.h"

// Frame-buffer emulation levels 0-9 and render-to-texture levels 0-4, by level; the
// current game's page shows them too.
constexpr size_t kFrameBufferLevelCount = 10;
constexpr size_t kRenderToTextureLevelCount = 5;
constexpr size_t kWriteBackIntervalCount = 8;
extern const char* const g_frameBufferSettingNames[kFrameBufferLevelCount];
extern const char* const g_renderToTextureNames[kRenderToTextureLevelCount];
// Write back every n + 1 frames, by n.
extern const char* const g_writeBackIntervalNames[kWriteBackIntervalCount];

std::span<const EnableRule> GameDefaultsEnableRules();

// The click on "In N64 Native Resolution" stores the box at once.
void StoreInN64Resolution(bool checked);

struct GameDefaultsPageControls {
    bool normalBlender, fastTextureLoading, normalCombiner, accurateMapping;
    SelectedRow frameBuffer, writeBack, renderToTexture;
    bool inN64Resolution, saveVram, overlapWriteBack, doubleSmallRenderTextures;
};

// Stores the controls into the options (under the plug-in lock). A level whose list
// shows no selection keeps its value.
void StoreGameDefaultsPage(const GameDefaultsPageControls& controls);
