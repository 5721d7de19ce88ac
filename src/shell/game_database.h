// The per-game text database beside the module.
#pragma once

bool LoadGameDatabase();
bool SaveGameDatabase();
bool IsGameDatabaseDirty();
// Finds or creates the running game's entry and copies its values into CurrentGameOptions.
void CopyGameEntryToCurrentOptions();
// Stores CurrentGameOptions into the running game's entry.
void CopyCurrentOptionsToGameEntry();
