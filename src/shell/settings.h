// Settings store: registry options, the running game's header and resolved options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/options.h"

bool RegistryKeyExists();
// The value, or 0 when the key, the value or its data is missing.
uint32_t QueryRegistryNumber(const char* keyPath, const char* valueName);
// Reads the options from the registry into the records and sets `deviceKind` to the
// kind they choose; a first run writes the defaults instead and returns false.
bool ReadRegistryValues(int32_t& deviceKind);
// The device kind that OpenGLRenderSetting selects.
int32_t KindFromOpenGLSetting(uint32_t setting);
void WriteRegistryOptions();
// Resolves the running game's options against the defaults.
void ApplyGameSettings();
void UpdateFrameBufferFlags();
// The game-hack id of an internal name; 0 when the game needs none.
int32_t FindGameHackId(const char* name);

bool CpuHasMmx();
bool CpuHasSse();

void SwapHeaderWords(uint8_t* buffer, size_t length);
void ExtractRomName(char* outName, const uint8_t* header);
bool IsNtscCountryCode(uint8_t code);
