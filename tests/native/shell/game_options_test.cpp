/*
 * Checks how a game's display settings are worked out from its ROM header and from global and
 * per-game options. The fixture tests share global option structs: a test writes plugin and
 * current-game values, calls ApplyGameSettings, then reads the effective values. The frame buffer
 * tests skip that step and write effective levels directly before UpdateFrameBufferFlags turns
 * them into on/off flags. Because this state outlives a test, the fixture resets it before each
 * one. The remaining tests cover name matching, country codes, header decoding and database keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "backend/graphics_factory.h"
#include "shell/game_database.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// One internal ROM name and the hack id it must give; id 0 means that no row matched.
struct HackCase {
    const char* name;
    int32_t id;
};

// GoogleTest finds this overload through the namespace of HackCase and prints the name as the
// parameter instead of raw bytes.
void PrintTo(const HackCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class GameHackIdTest : public ::testing::TestWithParam<HackCase> {};

TEST_P(GameHackIdTest, ChoosesTheFirstMatchingRow) {
    EXPECT_EQ(FindGameHackId(GetParam().name), GetParam().id) << GetParam().name;
}

// Row order and letter case both matter. "ZELDA MAJORA'S MASK" gives 34 but "ZELDA Ogre" gives 3,
// so the narrower row has to be tested before the plain ZELDA one. Lower-case "zelda" gives 0, as
// that match is case-sensitive. The mariokart64 row ignores case but needs the whole name:
// "MARIOKART64" gives 35, "MARIOKART64 X" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Names, GameHackIdTest,
    ::testing::Values(
        HackCase{"BANJO TOOIE", 1}, HackCase{"banjo tooie", 0}, HackCase{"DR.MARIO 64", 2},
        HackCase{"pilotwings64", 8}, HackCase{"Yoshi Story", 9}, HackCase{"NITRO64", 10},
        HackCase{"tony hawk pro", 11}, HackCase{"THPS3", 11}, HackCase{"SPIDERMAN", 11},
        HackCase{"NASCAR 2000", 12}, HackCase{"ZELDA MAJORA'S MASK", 34},
        HackCase{"THE LEGEND OF ZELDA", 3}, HackCase{"zelda", 0}, HackCase{"Ogre Battle 64", 25},
        HackCase{"OGRE BATTLE 64", 0}, HackCase{"007 - TWINE", 26}, HackCase{"Rogue Squadron", 28},
        HackCase{"All-Star Baseball 99", 15}, HackCase{"Tigger's Honey Hunt", 16},
        HackCase{"Bust A Move 2", 24}, HackCase{"MARIOTENNIS", 4}, HackCase{"SUPER BOWLING", 13},
        HackCase{"conker bfd", 14}, HackCase{"MK_MYTHOLOGIES", 18}, HackCase{"Fighting Force", 17},
        HackCase{"GOLDENEYE", 19}, HackCase{"F-ZERO X", 20}, HackCase{"Command&Conquer", 21},
        HackCase{"READY 2 RUMBLE", 22}, HackCase{"ready to rumble", 22},
        HackCase{"South Park Rally", 23}, HackCase{"Extreme G 2", 27}, HackCase{"MarioGolf64", 29},
        HackCase{"MLB FEATURING K G JR", 30}, HackCase{"POLARISSNOCROSS", 31},
        HackCase{"TOP GEAR RALLY", 32}, HackCase{"DUKE NUKEM", 33}, HackCase{"mariokart64", 35},
        HackCase{"MARIOKART64", 35}, HackCase{"MARIOKART64 X", 0}, HackCase{"MARIO KART 64", 0},
        HackCase{"", 0},
        // Earlier rows win over later ones.
        HackCase{"NASCAR ZELDA", 12}, HackCase{"BANJO TOOIE ZELDA", 1}, HackCase{"ZELDA Ogre", 3},
        HackCase{"SUPER MARIO 64", 0}));

class GameSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The device kind is process-wide and affects level clamping, so it is set before any
        // levels are computed.
        SelectDeviceKind(9);
        std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
        std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
        std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
        // 2 is the highest value that doesn't turn frame buffer emulation on by itself; 3 would
        // change the flags.
        g_pluginOptions.ScreenUpdateSetting = 2;
    }
    // Undoes the switch to kind 0 made by the OpenGL test, so later tests don't inherit its
    // clamping.
    void TearDown() override { SelectDeviceKind(9); }
};

// A per-game value, the global value beside it, and the effective value the two must produce.
struct Resolution {
    int32_t game;
    uint32_t global;
    int32_t expected;
};

TEST_F(GameSettingsTest, GameValueZeroTakesTheGlobalAndNTakesNMinusOne) {
    // Per-game 0 means "use the global", so explicit choices are stored one higher: 1 forces level
    // 0 even when the global is 3, and 5 gives 4 over a global of 7. A negative value such as -2
    // also falls back to the global.
    const Resolution cases[] = {{0, 3, 3}, {1, 3, 0}, {2, 0, 1}, {5, 7, 4}, {-2, 6, 6}};
    for (const Resolution& c : cases) {
        PluginOptions& o = g_pluginOptions;
        CurrentGameOptions& g = g_currentGameOptions;
        o.FrameBufferSetting = o.RenderToTexture = o.normalCombinerDefault = c.global;
        o.NormalAlphaBlender = o.FastTextureLoading = o.AccurateTextureMapping = c.global;
        g.FrameBufferEmulation = g.RenderToTexture = g.NormalColorCombiner = c.game;
        g.NormalAlphaBlender = g.FastTextureCRC = g.AccurateTextureMapping = c.game;
        ApplyGameSettings();
        const EffectiveGameOptions& e = g_effectiveGameOptions;
        SCOPED_TRACE(testing::Message() << "game " << c.game << " global " << c.global);
        EXPECT_EQ(e.frameBufferLevel, c.expected);
        EXPECT_EQ(e.renderToTextureLevel, c.expected);
        EXPECT_EQ(e.normalCombiner, c.expected);
        EXPECT_EQ(e.normalBlender, c.expected);
        EXPECT_EQ(e.fastTextureCrc, c.expected);
        EXPECT_EQ(e.accurateTextureMapping, c.expected);
    }
}

// Unlike the level options, this one is not stored one higher: a game value of 7 stays 7.
TEST_F(GameSettingsTest, ScreenUpdateIsTheGameValueUnlessZero) {
    g_pluginOptions.ScreenUpdateSetting = 2;
    g_currentGameOptions.ScreenUpdateSetting = 0;
    ApplyGameSettings();
    EXPECT_EQ(g_effectiveGameOptions.screenUpdate, 2);
    g_currentGameOptions.ScreenUpdateSetting = 7;
    ApplyGameSettings();
    EXPECT_EQ(g_effectiveGameOptions.screenUpdate, 7);
}

TEST_F(GameSettingsTest, WriteBackIntervalIsTheGlobalBoundedToEightFrames) {
    g_pluginOptions.FrameBufferWriteBackControl = 5;
    g_currentGameOptions.FrameBufferEmulation = 3;
    ApplyGameSettings();
    EXPECT_EQ(g_effectiveGameOptions.writeBackInterval, 5);
    // 12 is capped at 7 in the effective copy only; the user's global setting must keep its 12.
    g_pluginOptions.FrameBufferWriteBackControl = 12;
    ApplyGameSettings();
    EXPECT_EQ(g_effectiveGameOptions.writeBackInterval, 7);
    EXPECT_EQ(g_pluginOptions.FrameBufferWriteBackControl, 12u);
}

// Same encoding as the levels: game 1 forces off, 2 forces on, 0 follows the global. The result
// goes into a separate field of the plugin options, so the global choice itself isn't overwritten.
TEST_F(GameSettingsTest, FullTmemTruthTable) {
    struct Case {
        uint32_t global;
        int32_t game;
        uint32_t effective;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {1, 0, 1}, {1, 1, 0}, {1, 2, 1}};
    for (const Case& c : cases) {
        g_pluginOptions.FullTMEMEmulation = c.global;
        g_currentGameOptions.FullTMEM = c.game;
        ApplyGameSettings();
        EXPECT_EQ(g_pluginOptions.fullTmemEffective, c.effective)
            << "global " << c.global << " game " << c.game;
    }
}

TEST_F(GameSettingsTest, HackIdComesFromTheInternalNameAndSetsSkipOffscreenTexRects) {
    std::strcpy(g_currentGameOptions.name, "MarioTennis");
    ApplyGameSettings();
    EXPECT_EQ(g_gameHackId, 4);
    EXPECT_EQ(g_effectiveGameOptions.skipOffscreenTexRects, 1);
    std::strcpy(g_currentGameOptions.name, "MarioGolf64");
    ApplyGameSettings();
    EXPECT_EQ(g_gameHackId, 29);
    EXPECT_EQ(g_effectiveGameOptions.skipOffscreenTexRects, 1);
    // A name without a hack must clear both results, or the values from the previous game would
    // carry over.
    std::strcpy(g_currentGameOptions.name, "SUPER MARIO 64");
    ApplyGameSettings();
    EXPECT_EQ(g_gameHackId, 0);
    EXPECT_EQ(g_effectiveGameOptions.skipOffscreenTexRects, 0);
}

// Flags in the order fbOn, checkFb, fbWriteBack, fbReload, hideOffscreen, rttOn, checkRt,
// rtWriteBack, rtReload, writeBackEveryFrame, trackHostWrites, serveHostReads.
std::string FlagString() {
    const EffectiveGameOptions& e = g_effectiveGameOptions;
    const uint8_t flags[] = {
        e.frameBufferEmulationOn, e.checkFrameBufferTextures, e.frameBufferWriteBack,
        e.frameBufferReload,      e.hideOffscreenDrawing,     e.renderToTextureOn,
        e.checkRenderTextures,    e.renderTextureWriteBack,   e.renderTextureReload,
        e.writeBackEveryFrame,    e.trackHostWrites,          e.serveHostReads};
    std::string s;
    for (uint8_t f : flags)
        s += char('0' + f);
    return s;
}

// Sets the levels anew on each call because UpdateFrameBufferFlags can lower them. Writing them
// directly also allows values outside the normal range, such as 10 or -1.
void RunFlags(int32_t fbLevel, int32_t rttLevel, int32_t screenUpdate) {
    g_effectiveGameOptions.frameBufferLevel = fbLevel;
    g_effectiveGameOptions.renderToTextureLevel = rttLevel;
    g_effectiveGameOptions.screenUpdate = screenUpdate;
    UpdateFrameBufferFlags();
}

TEST_F(GameSettingsTest, FrameBufferFlagsByLevel) {
    // Levels 1 to 4 build up: emulation on, then texture checks, write-back and reload. Levels 5
    // to 9 choose mixes of the last three flags instead; level 5 sets all three, while level 8
    // only serves host reads.
    const char* expected[] = {
        "000010000000", // 0
        "100010000000", // 1
        "110010000000", // 2
        "111010000000", // 3
        "111110000000", // 4
        "100010000111", // 5
        "100010000011", // 6
        "110010000011", // 7
        "100010000001", // 8
        "100010000010", // 9
        "000010000000", // 10: above 9
    };
    for (int level = 0; level <= 10; level++) {
        RunFlags(level, 0, 2);
        EXPECT_EQ(FlagString(), expected[level]) << "level " << level;
    }
    RunFlags(-1, 0, 2); // a negative global read back as a huge level
    EXPECT_EQ(FlagString(), "000010000000");
}

TEST_F(GameSettingsTest, RenderToTextureFlagsByLevel) {
    // Any level from 1 to 4 turns frame buffer emulation on, even though the frame buffer level is
    // 0. From level 2 the hide-offscreen flag goes off and render texture checks begin; 3 adds
    // write-back and 4 adds reload.
    const char* expected[] = {
        "000010000000", // 0
        "100011000000", // 1
        "100001100000", // 2
        "100001110000", // 3
        "100001111000", // 4
        "000010000000", // 5: nothing changes
    };
    for (int level = 0; level <= 5; level++) {
        RunFlags(0, level, 2);
        EXPECT_EQ(FlagString(), expected[level]) << "level " << level;
    }
}

TEST_F(GameSettingsTest, OpenGLClampsBothLevelsToOne) {
    SelectDeviceKind(0);
    RunFlags(4, 3, 2);
    // The clamp is written back into the levels themselves, so 4 and 3 both read as 1 afterwards.
    // It only lowers: the second run leaves 0 at 0.
    EXPECT_EQ(g_effectiveGameOptions.frameBufferLevel, 1);
    EXPECT_EQ(g_effectiveGameOptions.renderToTextureLevel, 1);
    EXPECT_EQ(FlagString(), "100011000000");
    RunFlags(0, 0, 2);
    EXPECT_EQ(g_effectiveGameOptions.frameBufferLevel, 0);
    EXPECT_EQ(FlagString(), "000010000000");
}

TEST_F(GameSettingsTest, ScreenUpdateThreeOrMoreTurnsEmulationOn) {
    RunFlags(0, 0, 3);
    EXPECT_EQ(FlagString(), "100010000000");
    RunFlags(0, 0, 2);
    EXPECT_EQ(FlagString(), "000010000000");
    RunFlags(0, 0, -1); // compared unsigned
    EXPECT_EQ(FlagString(), "100010000000");
}

// UpdateFrameBufferFlags clears skipOffscreenTexRects, so a caller that needs that flag has to set
// it after the update.
TEST_F(GameSettingsTest, ResetKeepsClearNewRenderTextureAndClearsTheRest) {
    g_effectiveGameOptions.clearNewRenderTexture = 1;
    g_effectiveGameOptions.skipOffscreenTexRects = 1;
    RunFlags(0, 0, 2);
    EXPECT_EQ(g_effectiveGameOptions.clearNewRenderTexture, 1);
    EXPECT_EQ(g_effectiveGameOptions.skipOffscreenTexRects, 0);
}

TEST(CountryCodeTest, OnlyTheNtscCodesAreNtsc) {
    // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; code++) {
        bool ntsc = code == 0 || code == '7' || code == 'A' || code == 'E' || code == 'J';
        EXPECT_EQ(IsNtscCountryCode(uint8_t(code)), ntsc) << code;
    }
}

TEST(RomHeaderTest, SwapReversesEveryWord) {
    uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The length is in bytes. Bytes are reversed inside each four-byte word while the words keep
    // their places, so a second swap would restore the input.
    SwapHeaderWords(buffer, sizeof buffer);
    const uint8_t expected[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
}

TEST(RomHeaderTest, NameIsTwentyBytesAtOffset32WithTrailingBlanksRemoved) {
    struct Case {
        const char* field; // 20 bytes
        const char* name;
    } cases[] = {{"SUPER MARIO 64      ", "SUPER MARIO 64"},
                 {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
                 {"A B                 ", "A B"},
                 {" LEADING            ", " LEADING"},
                 {"                    ", ""}};
    for (const Case& c : cases) {
        uint8_t header[64];
        // The filler exposes reads outside bytes 32 to 51, since a stray 'x' would end up in the
        // name.
        std::memset(header, 'x', sizeof header);
        std::memcpy(header + 32, c.field, 20);
        // Twenty characters plus the terminator. The '?' fill shows up if the terminator is not
        // written, which matters most for the name that uses the full field.
        char name[21];
        std::memset(name, '?', sizeof name);
        ExtractRomName(name, header);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(DatabaseKeyTest, KeyIsLowerCaseHexOfBothCrcsAndTheCountry) {
    // The database is global, so it must start empty for the size check of 2 to hold.
    ClearGameDatabase();
    CurrentGameOptions options{};
    size_t a = FindOrCreateGameEntry(0x12345678, 0x9ABCDEF0, 0x45, options);
    // Small values show the zero padding: each CRC takes eight digits and the country two, so 0x0A
    // becomes "0000000a" and keys have a fixed length of 19 characters.
    size_t b = FindOrCreateGameEntry(0x0000000A, 0x00000000, 0x00, options);
    ASSERT_EQ(g_gameDatabase.size(), 2u);
    EXPECT_STREQ(g_gameDatabase[a].key, "123456789abcdef0-45");
    EXPECT_STREQ(g_gameDatabase[b].key, "0000000a00000000-00");
    ClearGameDatabase();
}

} // namespace
