#include "shell/game_database.h"

bool LoadGameDatabase() { return true; }
bool SaveGameDatabase() { return true; }
bool IsGameDatabaseDirty() { return false; }
void CopyGameEntryToCurrentOptions() {}
void CopyCurrentOptionsToGameEntry() {}
