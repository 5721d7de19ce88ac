/*
 * Exercises the parsing of texture file names, the 64-bit key built from the parsed fields, and
 * the opposite step of formatting name stems. A table drives the parsing: each name is read for
 * one game name and, when accepted, its fields go through MakeTextureFileKey and must give a key
 * worked out by hand. Stems are then formatted for 8 formats and 4 sizes and parsed back, so that
 * formatter and parser have to agree. A second table covers turning a game's internal name into a
 * folder name.
 */
#include <gtest/gtest.h>

#include "texture/texture_file_names.h"

namespace {

// The defaults serve the rows that must be refused: the loop leaves such a row before it reads
// type, key or suffix.
struct NameCase {
    const char* name;
    bool parses;
    int32_t type = -1;
    uint64_t key = 0;
    const char* suffix = "";
};

// Keys worked out by hand: crc in the high word; the low word is the palette
// checksum (0xFFFFFFFF without one) with its low byte = format * 16 + size.
const NameCase kNames[] = {
    {"GAMENAME#1234ABCD#2#1#00FF00FF_ciByRGBA.png", true, 4, 0x1234ABCD00FF0021ull,
     "#00FF00FF_ciByRGBA.png"},
    {"GAMENAME#1234ABCD#0#2_all.png", true, 3, 0x1234ABCDFFFFFF02ull, "_all.png"},
    {"GAMENAME#0000BEEF#4#1_rgb.png", true, 1, 0x0000BEEFFFFFFF41ull, "_rgb.png"},
    {"GAMENAME#89ABCDEF#2#0_ci.bmp", true, 2, 0x89ABCDEFFFFFFF20ull, "_ci.bmp"},
    {"GAMENAME#00000001#2#1_allciByRGBA.png", true, 5, 0x00000001FFFFFF21ull, "_allciByRGBA.png"},
    {"GAMENAME#FFFFFFFF#7#3_all.png", true, 3, 0xFFFFFFFFFFFFFF73ull, "_all.png"},
    // Endings and hexadecimal digits in any letter case; the suffix is the usual one.
    {"gamename#1234abcd#0#2_ALL.PNG", true, 3, 0x1234ABCDFFFFFF02ull, "_all.png"},
    {"GAMENAME#1234ABCD#2#1#00ff00ff_CIBYRGBA.PNG", true, 4, 0x1234ABCD00FF0021ull,
     "#00ff00ff_CIBYRGBA.PNG"},
    // Refused: out-of-range format or size, missing or extra fields, bad digits.
    {"GAMENAME#1234ABCD#8#2_all.png", false},
    {"GAMENAME#1234ABCD#0#4_all.png", false},
    {"GAMENAME#1234ABCD#-1#2_all.png", false},
    {"GAMENAME#1234ABCD#02#2_all.png", false},
    {"GAMENAME#1234ABCD#0_all.png", false},
    {"GAMENAME#1234ABC#0#2_all.png", false},
    {"GAMENAME#1234ABCG#0#2_all.png", false},
    {"GAMENAME#1234ABCD#0#2x_all.png", false},
    {"GAMENAME#1234ABCD#0#2", false},
    {"GAMENAME#", false},
    {"GAMENAME", false},
    // A palette checksum only where the ending takes one.
    {"GAMENAME#1234ABCD#2#1_ciByRGBA.png", false},
    {"GAMENAME#1234ABCD#2#1#00FF00FF_ci.bmp", false},
    {"GAMENAME#1234ABCD#2#1#00FF00F_ciByRGBA.png", false},
    // Other endings, the alpha file alone, other games.
    {"GAMENAME#1234ABCD#0#2_a.png", false},
    {"GAMENAME#1234ABCD#0#2_all.jpg", false},
    {"GAMENAME#1234ABCD#0#2_all.png.bak", false},
    {"OTHERGAME#1234ABCD#0#2_all.png", false},
    {"XGAMENAME#1234ABCD#0#2_all.png", false},
    {"GAMENAMEX#1234ABCD#0#2_all.png", false},
};

TEST(TextureFileNames, NameToKeyTable) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        ParsedTextureFileName parsed;
        // No row expects type 99, so a parser that writes to its output before refusing a name is
        // caught below.
        parsed.type = 99;
        ASSERT_EQ(ParseTextureFileName(c.name, "GAMENAME", parsed), c.parses);
        if (!c.parses) {
            EXPECT_EQ(parsed.type, 99) << "untouched on failure";
            continue;
        }
        EXPECT_EQ(parsed.type, c.type);
        // In the first row crc 0x1234ABCD becomes the high word, and palette checksum 0x00FF00FF
        // loses its low byte to format 2 and size 1, which gives 0x00FF0021.
        EXPECT_EQ(MakeTextureFileKey(parsed.crc, parsed.paletteCrc, uint32_t(parsed.format),
                                     uint32_t(parsed.size)),
                  c.key);
        // The two mixed-case rows differ here: _ALL.PNG comes back as _all.png, while the name
        // with a palette checksum keeps its own spelling, #00ff00ff_CIBYRGBA.PNG.
        EXPECT_EQ(parsed.suffix, c.suffix);
        // The key drops the checksum's low byte, so this check is the one that sees all 32 bits of
        // the value used for names without a palette checksum.
        if (c.type != 4) {
            EXPECT_EQ(parsed.paletteCrc, kNoPaletteCrc);
        }
    }
}

TEST(TextureFileNames, KeyKeepsOnlyThreeFormatAndTwoSizeBits) {
    EXPECT_EQ(MakeTextureFileKey(0x01020304, 0xAABBCCDD, 2, 1), 0x01020304AABBCC21ull);
    EXPECT_EQ(MakeTextureFileKey(0, kNoPaletteCrc, 0, 0), 0x00000000FFFFFF00ull);
    // Format 7 and size 3 fill their bits and give the low byte 0x73, and the top bit of the crc
    // has to arrive in bit 63.
    EXPECT_EQ(MakeTextureFileKey(0x80000000, 0, 7, 3), 0x8000000000000073ull);
}

TEST(TextureFileNames, StemsArePaddedUpperCaseHexAndDecimal) {
    EXPECT_EQ(FormatTextureFileStem("GAME", 0xABCD, 2, 1), "GAME#0000ABCD#2#1");
    EXPECT_EQ(FormatTextureFileStem("G", 0xDEADBEEF, 0, 3), "G#DEADBEEF#0#3");
    EXPECT_EQ(FormatPaletteCrcPart(0x00ff00ff), "#00FF00FF");
}

TEST(TextureFileNames, StemsParseBackToTheirFields) {
    for (uint32_t format = 0; format < 8; format++) {
        for (uint32_t size = 0; size < 4; size++) {
            // An ending must be added because a bare stem is refused, as the table's
            // "GAMENAME#1234ABCD#0#2" row shows.
            const std::string name =
                FormatTextureFileStem("A GAME", 0x0F1E2D3C, format, size) + "_all.png";
            ParsedTextureFileName parsed;
            ASSERT_TRUE(ParseTextureFileName(name, "A GAME", parsed)) << name;
            EXPECT_EQ(parsed.crc, 0x0F1E2D3Cu);
            EXPECT_EQ(uint32_t(parsed.format), format);
            EXPECT_EQ(uint32_t(parsed.size), size);
        }
    }
}

// Each forbidden character, each dot of a run and each dot or space at the end turns into one
// dash, so "GAME. ." ends in three. A single inner dot stays. Windows device names get a dash
// after the device part, before any extension and in any letter case: "LPT9.X" gives "LPT9-.X",
// while "COM10" is no device name and stays.
TEST(TextureFileNames, GameNameBecomesOneSafeFolderName) {
    const struct {
        const char* internal;
        const char* folder;
    } cases[] = {
        {"SUPER GAME 64", "SUPER GAME 64"},
        {"A/B\\C:D", "A-B-C-D"},
        {"<>\"|?*", "------"},
        {"TAB\tNAME", "TAB-NAME"},
        {"..", "--"},
        {"...", "---"},
        {"../../WINDOWS", "------WINDOWS"},
        {"A..B", "A--B"},
        {"A.B", "A.B"},
        {"GAME.", "GAME-"},
        {"GAME  ", "GAME--"},
        {"GAME. .", "GAME---"},
        {"", "-"},
        {"CON", "CON-"},
        {"nul", "nul-"},
        {"Com1", "Com1-"},
        {"LPT9.X", "LPT9-.X"},
        {"AUX .TXT", "AUX- .TXT"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeSafeFolderName(c.internal), c.folder) << c.internal;
    }
    EXPECT_EQ(MakeSafeFolderName(nullptr), "-");
}

} // namespace
