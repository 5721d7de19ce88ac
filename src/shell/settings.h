// Settings store: registry options, the running game's header and resolved options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/options.h"

// Loads the game database and, when it could be read, the registry options.
bool LoadAllSettings();
void ReadRegistryOptions();
void WriteRegistryOptions();
// Resolves the running game's options against the defaults.
void ApplyGameSettings();
void UpdateFrameBufferFlags();

void SwapHeaderWords(uint8_t* buffer, size_t length);
void ExtractRomName(char* outName, const uint8_t* header);
bool IsNtscCountryCode(uint8_t code);
