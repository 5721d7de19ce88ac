/*
 * Defines the shared option records, which start zeroed as static storage.
 */
#include "shell/options.h"

PluginOptions g_pluginOptions;
CurrentGameOptions g_currentGameOptions;
EffectiveGameOptions g_effectiveGameOptions;
int32_t g_gameHackId = 0;
