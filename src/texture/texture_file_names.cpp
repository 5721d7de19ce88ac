/*
 * Turns a game name into a usable folder name, and builds and takes apart the names and keys of
 * texture files. ParseTextureFileName reads a name from left to right, game, checksum, format,
 * size, then ending, and fills its result only when the whole name fits. Reading ignores letter
 * case, while building writes upper-case hex digits. Only CurrentTextureGameName depends on a
 * global; the other functions work from their arguments.
 */
#include "texture/texture_file_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/options.h"

namespace {

constexpr char kReplacement = '-';

const char* const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// tolower is undefined for negative values other than EOF, which a signed char can hold, hence the
// casts.
bool SameLetters(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

bool EqualIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (!SameLetters(a[i], b[i])) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Eight hexadecimal digits at `at`.
bool ReadHexWord(const std::string& text, size_t at, uint32_t& value) {
    if (at + 8 > text.size()) return false;
    uint32_t v = 0;
    for (size_t i = 0; i < 8; i++) {
        const int digit = HexValue(text[at + i]);
        if (digit < 0) return false;
        v = (v << 4) | uint32_t(digit);
    }
    value = v;
    return true;
}

// One decimal digit from 0 to `largest` at `at`.
bool ReadDigit(const std::string& text, size_t at, int32_t largest, int32_t& value) {
    if (at >= text.size()) return false;
    const char c = text[at];
    if (c < '0' || c > '0' + largest) return false;
    value = c - '0';
    return true;
}

} // namespace

// The order of steps matters: forbidden characters, double dots, trailing dots and spaces,
// emptiness, then device names, which are checked on the otherwise finished name. A null name
// counts as empty and yields "-".
std::string MakeSafeFolderName(const char* internalName) {
    std::string name = internalName != nullptr ? internalName : "";
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::strchr("<>:\"/\\|?*", u) != nullptr) c = kReplacement;
    }
    // No "..": a dot next to another dot goes.
    for (size_t i = 0; i + 1 < name.size(); i++) {
        if (name[i] == '.' && name[i + 1] == '.') {
            // "a...b" becomes "a--.b": the pair at i = 1 is replaced, after which the third dot
            // has no dot beside it.
            name[i] = name[i + 1] = kReplacement;
        }
    }
    for (size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); i--)
        name[i - 1] = kReplacement;
    if (name.empty()) return std::string(1, kReplacement);
    // Windows reserves device names even with an extension, so only the part before the first dot
    // counts, without its trailing spaces: "aux .x" has the base "aux" and becomes "aux- .x".
    const size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (const char* device : kDeviceNames) {
        if (EqualIgnoringCase(base, device)) {
            name.insert(base.size(), 1, kReplacement);
            break;
        }
    }
    return name;
}

std::string CurrentTextureGameName() {
    return MakeSafeFolderName(g_currentGameOptions.name);
}

// Format and size take the place of the palette checksum's low byte, so palettes that differ only
// there share a key. crc 0x12345678, no palette, format 2 and size 1 give 0x12345678FFFFFF21.
uint64_t MakeTextureFileKey(uint32_t crc, uint32_t paletteCrc, uint32_t format, uint32_t size) {
    const uint32_t low = (paletteCrc & 0xFFFFFF00u) | ((format & 7) << 4) | (size & 3);
    return (uint64_t{crc} << 32) | low;
}

std::string FormatTextureFileStem(const std::string& game, uint32_t crc, uint32_t format,
                                  uint32_t size) {
    // The longest possible text takes 34 bytes with its terminator, so it is never cut off.
    char fields[48];
    std::snprintf(fields, sizeof fields, "#%08X#%d#%d", crc, int(format), int(size));
    return game + fields;
}

std::string FormatPaletteCrcPart(uint32_t paletteCrc) {
    char part[16];
    std::snprintf(part, sizeof part, "#%08X", paletteCrc);
    return part;
}

bool NameEndsWith(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (!SameLetters(name[name.size() - n + i], ending[i])) return false;
    return true;
}

bool NameStartsWith(const std::string& name, const std::string& start) {
    if (name.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); i++)
        if (!SameLetters(name[i], start[i])) return false;
    return true;
}

bool ParseTextureFileName(const std::string& fileName, const std::string& game,
                          ParsedTextureFileName& out) {
    // The appended '#' keeps the game "Game" from accepting files of "Game2".
    if (game.empty() || !NameStartsWith(fileName, game + "#")) return false;
    ParsedTextureFileName parsed;
    size_t at = game.size() + 1;
    if (!ReadHexWord(fileName, at, parsed.crc)) return false;
    at += 8;
    if (at >= fileName.size() || fileName[at] != '#' ||
        !ReadDigit(fileName, at + 1, 7, parsed.format))
        return false;
    at += 2;
    if (at >= fileName.size() || fileName[at] != '#' ||
        !ReadDigit(fileName, at + 1, 3, parsed.size))
        return false;
    at += 2;
    const std::string rest = fileName.substr(at);
    static const struct {
        const char* ending;
        TextureFileType type;
    } kEndings[] = {{"_ci.bmp", kTextureFilePalettedBmp},
                    {"_allciByRGBA.png", kTextureFileAllPalettesPng},
                    {"_rgb.png", kTextureFileRgbPng},
                    {"_all.png", kTextureFileRgbaPng}};
    // An ending must equal the whole rest, so the table's order does not matter. suffix takes the
    // table's spelling, even when the file name uses other letter case.
    for (const auto& e : kEndings) {
        if (EqualIgnoringCase(rest, e.ending)) {
            parsed.type = e.type;
            parsed.suffix = e.ending;
            out = parsed;
            return true;
        }
    }
    // "#<palette crc>_ciByRGBA.png"
    if (rest.size() == 22 && rest[0] == '#' && ReadHexWord(rest, 1, parsed.paletteCrc) &&
        EqualIgnoringCase(rest.substr(9), "_ciByRGBA.png")) {
        // The 22 characters are '#', 8 digits and the 13 of the ending. Here suffix keeps the
        // file's own letter case and includes the palette part.
        parsed.type = kTextureFilePaletteRgbaPng;
        parsed.suffix = rest;
        out = parsed;
        return true;
    }
    return false;
}
