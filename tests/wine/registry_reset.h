// The plug-in's registry key and database file as a first run of the DLL leaves them, put
// back before each test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

constexpr const char* kPluginKeyPath = "Software\\Vessiko\\Vant's Video Plugin\\Stable";

struct RegistryValue {
    std::string name;
    DWORD type = REG_DWORD;
    std::vector<BYTE> data;
};

// Every value of the plug-in's key, in the order the key lists them; empty when the key
// is missing.
std::vector<RegistryValue> ReadPluginKey();

// The DLL beside this executable.
std::string PluginPath();

// The key a first run of the DLL `plugin` leaves: made once per build of the DLL (loaded
// from a folder of its own with an empty database, no key present) and kept in the
// temporary folder. False with `error` when the DLL is missing or writes no key.
bool FirstRunKey(std::vector<RegistryValue>& out, std::string& error,
                 const std::string& plugin = PluginPath());

// Deletes the whole key and writes it anew from `values`.
bool WritePluginKey(const std::vector<RegistryValue>& values, std::string& error);

// FirstRunKey, then WritePluginKey.
bool ResetPluginKey(std::string& error);

// The game database beside the DLL as a first run leaves it: an empty file (a missing one
// would make the next game start stop on a message box), with no temporary file beside it.
bool ResetGameDatabaseFile(std::string& error);

// The REG_DWORD value `name` of the plug-in's key; false when it is missing or not a DWORD.
bool ReadPluginDword(const char* name, DWORD& value);
