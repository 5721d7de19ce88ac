// The per-game text database beside the module.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "shell/options.h"

constexpr const char* kGameDatabaseFileName = "VantVideo6.1.0.ini";

struct GameDatabaseEntry {
    uint8_t written; // scratch flag of SaveGameDatabase
    char key[50];
    char name[50];
    int32_t NormalColorCombiner;
    int32_t NormalAlphaBlender;
    int32_t FastTextureCRC;
    int32_t AccurateTextureMapping;
    int32_t FrameBufferEmulation;
    int32_t RenderToTexture;
    int32_t ScreenUpdateSetting;
    int32_t DisableAlphaBlender;
    int32_t ForceScreenClear;
    int32_t EmulateClear;
    int32_t ForceDepthBuffer;
    int32_t DisableObjBG;
    int32_t DisableTextureCRC;
    int32_t IncTexRectEdge;
    int32_t ZHack;
    int32_t TexRectScaleHack;
    int32_t FastLoadTile;
    int32_t UseSmallerTexture;
    int32_t PrimaryDepthHack;
    int32_t Texture1Hack;
    int32_t DisableCulling;
    int32_t VIWidth;
    int32_t VIHeight;
    int32_t UseCIWidthAndRatio;
    int32_t FullTMEM;
    int32_t AlternativeTxtSizeMethod;
    int32_t EnableTxtLOD;
};

// In file order; new entries are appended. Changed under the plug-in lock.
extern std::vector<GameDatabaseEntry> g_gameDatabase;

// Empties the list and clears the dirty flag.
void ClearGameDatabase();
void SetGameDatabaseFileName(const char* name);
bool IsGameDatabaseDirty();

// Reads the file into the list; a byte-order mark at its start is no part of the first line.
bool LoadGameDatabase();
// Rewrites the file: sections from memory where they stood, new ones appended, every other
// line but an empty one copied where it stood, a byte-order mark kept at the start and made
// by none of the copied lines. What it writes reads back the same, so a second save changes
// nothing. The old file is replaced only when the new one was written completely; a save
// that cannot write tells the player once, until a save succeeds.
bool SaveGameDatabase();
bool WriteGameEntry(size_t index, std::FILE* file);
// A new entry takes the options' name as its line will read back: each carriage return and
// line feed as '-', without trailing blanks.
size_t FindOrCreateGameEntry(uint32_t crc1, uint32_t crc2, uint8_t country,
                             const CurrentGameOptions& options);
// Finds or creates the running game's entry and copies its values into the options.
void CopyGameEntryToCurrentOptions(CurrentGameOptions& options = g_currentGameOptions);
// Stores the options into the game's entry and saves the database when it changed.
void CopyCurrentOptionsToGameEntry(CurrentGameOptions& options = g_currentGameOptions);

// The first or last n characters of a text, in a buffer of the function's own that
// stays valid until the next call of the same function.
const char* TakeLeft(const char* text, size_t n);
const char* TakeRight(const char* text, size_t n);
// Removes trailing blanks and line ends in place.
void TrimLineEnd(char* text);
// Reads one line; it ends at a line feed, a carriage return and line feed, or a carriage
// return alone. NUL bytes are no part of it; at most 99 characters are kept, the rest of a
// longer line is skipped.
bool ReadDatabaseLine(std::FILE* stream, char* outLine);
