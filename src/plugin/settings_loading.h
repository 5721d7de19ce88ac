// Loading the options at start-up, and what they select above the shell.
#pragma once

// Loads the game database and, even when it could not be read, the registry options.
bool LoadAllSettings();
// Reads the registry options and selects the device kind and the vertex loader they
// choose; a first run writes the defaults and leaves both as they are.
void ReadRegistryOptions();
