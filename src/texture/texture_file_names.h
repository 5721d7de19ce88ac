// Names of dumped and hi-res texture files: the game's folder name, the
// "<game>#<crc>#<format>#<size>" stems, the name endings and the 64-bit file key.
#pragma once

#include <cstdint>
#include <string>

// Between the parts of a path.
#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif

// Palette checksum of a texture (or file) that has none.
constexpr uint32_t kNoPaletteCrc = 0xFFFFFFFF;

enum TextureFileType : int32_t {
    kTextureFileDumpRecord = 0,
    kTextureFileRgbPng = 1,         // "_rgb.png", optional "_a.png"
    kTextureFilePalettedBmp = 2,    // "_ci.bmp"
    kTextureFileRgbaPng = 3,        // "_all.png"
    kTextureFilePaletteRgbaPng = 4, // "#<palette crc>_ciByRGBA.png"
    kTextureFileAllPalettesPng = 5, // "_allciByRGBA.png"
};

// The game's internal name as one folder name: no path separators, no "..", no
// character Windows forbids, no trailing dot or space, no device name; never empty.
std::string MakeSafeFolderName(const char* internalName);
// MakeSafeFolderName of the running game's internal name.
std::string CurrentTextureGameName();

// Checksum in the high word; palette checksum with its low byte replaced by
// format * 16 + size in the low word.
uint64_t MakeTextureFileKey(uint32_t crc, uint32_t paletteCrc, uint32_t format, uint32_t size);

// "<game>#<crc as 8 upper-case hex digits>#<format>#<size>".
std::string FormatTextureFileStem(const std::string& game, uint32_t crc, uint32_t format,
                                  uint32_t size);
// "#<palette crc as 8 upper-case hex digits>".
std::string FormatPaletteCrcPart(uint32_t paletteCrc);

// Ends with `ending`, in any letter case.
bool NameEndsWith(const std::string& name, const char* ending);
// Starts with `start`, in any letter case.
bool NameStartsWith(const std::string& name, const std::string& start);

struct ParsedTextureFileName {
    int32_t type = -1;
    uint32_t crc = 0;
    uint32_t paletteCrc = kNoPaletteCrc;
    int32_t format = 0, size = 0;
    std::string suffix; // the name after "<game>#<crc>#<format>#<size>"
};

// Classifies a file name by its ending and reads its fields. False (and `out`
// unchanged) unless the name is exactly the game's stem, the palette part for
// "_ciByRGBA.png", and a known ending, with format 0-7 and size 0-3.
bool ParseTextureFileName(const std::string& fileName, const std::string& game,
                          ParsedTextureFileName& out);
