// Dumped and replacement (hi-res) texture lists, and the operations on them that
// the game start and end, the texture cache, the draw binding and the textures
// configuration page use.
#pragma once

#include <cstdint>
#include <string>

#include "texture/sorted_key_table.h"

struct CachedTexture;
struct TextureSourceDesc;

// One file of the hi-res folder, or one texture already dumped.
struct TextureFileRecord {
    int32_t imageWidth, imageHeight; // image size (dump records: the convert size)
    int32_t format, size;
    uint32_t crc, paletteCrc;
    char* folder;         // heap copy of the file's folder; null in dump records
    char fileSuffix[24];  // the name after its four "#" fields, e.g. "_all.png"; room for
                          // the 22 characters of "#<palette crc>_ciByRGBA.png"
    char alphaSuffix[20]; // "_a.png" for an RGB file with an alpha file
    int32_t fileType;     // TextureFileType
    uint8_t hasAlphaFile;
    int32_t scaleShift; // set by MatchHiResScale: 0-4, or -1
    uint8_t loadFailed; // the file was tried and could not be used
};

using TextureFileList = SortedKeyTable<TextureFileRecord>;

extern TextureFileList g_hiResList;
extern TextureFileList g_dumpList;

// Inserts or replaces the record of `key`; a replaced record's folder copy is freed.
void PutTextureFileRecord(TextureFileList& list, uint64_t key, const TextureFileRecord& record);

// At game start: ClearTextureLists, ScanHiResTextureFolder, ScanDumpedTextureFolder.
void RescanTextureFolders();
// At game end: ClearHiResList and ClearDumpList.
void ClearTextureLists();

// The operations the textures configuration page calls during a game. Each takes
// the plug-in lock itself (it is recursive), so any thread may call them, with the
// lock held or not.
void ScanHiResTextureFolder();
void ScanDumpedTextureFolder();
void ClearHiResList();
void ClearDumpList();

// Folder scans behind the two operations above: each empties its list first.
void ScanHiResFolder();
void ScanDumpFolder();
// Lists every usable texture file of `folder` (with its trailing separator) and,
// when `recursive`, of the folders below it.
void ScanTextureFolder(const std::string& folder, TextureFileList& list, bool checkSizes,
                       bool recursive);
// True when the folder exists or could be made.
bool EnsureDirectoryExists(const std::string& path);

// Progress text over the host window, centred in the band from `top` to `bottom`.
void DrawTextureFolderMessage(const char* text, int32_t top, int32_t bottom);
// The module's folder with a trailing separator; empty when it is not known.
std::string TextureModuleDirectory();

// 4- or 8-bit and CI or RGBA, or 4- or 8-bit while the RDP's TLUT is on.
bool IsPalettisedTexture(const TextureSourceDesc& key);
// The texture's size is under three times its convert size both ways.
bool IsWithinTextureFileLimits(const TextureSourceDesc& key);

// The record matching the entry, or -1; `indexWithoutPalette` gets the index of
// the record without palette checksum (or -1).
int32_t FindTextureFileRecord(TextureFileList& list, const CachedTexture* entry,
                              int32_t& indexWithoutPalette, bool dumping);
// The first power s (0-4) with image = convert size x 2^s both ways, stored in the
// record's scaleShift; -1 when none fits.
int32_t MatchHiResScale(TextureFileRecord& record, const CachedTexture* entry);

// Writes the entry's converted texture into the dump folders once per game.
void DumpTextureToFiles(CachedTexture* entry);
// Replaces the entry's texture by its hi-res image when one is listed.
void InstallHiResReplacement(CachedTexture* entry);

// Set when a dump file could not be written; reported once in the debug sink until
// the dump list is cleared.
extern bool g_dumpWriteFailed;
