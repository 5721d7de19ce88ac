/*
 * Checks that opening and closing a game, or closing the module, keeps the settings database in
 * memory and its ini file in step. The fixture points the fake platform at a temporary directory,
 * writes a one-line file there and loads the settings. The tests then call the plugin's entry
 * points and compare the global state and the exact file text. The database is global and outlives
 * a test, so teardown empties it.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_fixture.h"

#include "plugin/settings_loading.h"
#include "shell/game_database.h"
#include "shell/settings.h"

namespace {

class SettingsShellTest : public ShellTest {
  protected:
    // The base class runs first, with the platform's own directory; the redirect and the new file
    // must both precede LoadAllSettings. The directory carries the test's name, and leftovers of
    // an earlier run are removed.
    void SetUp() override {
        ShellTest::SetUp();
        directory = std::filesystem::temp_directory_path() /
                    (std::string("vant_shell_") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        platform.moduleDirectory = directory.string() + "/";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the settings are read.
        std::ofstream(File()) << "// games\n";
        ASSERT_TRUE(LoadAllSettings());
    }
    // The base class closes a game that is still running, which can write the database, so it goes
    // before the directory is deleted.
    void TearDown() override {
        ShellTest::TearDown();
        ClearGameDatabase();
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path File() const { return directory / "VantVideo6.1.0.ini"; }
    std::string ReadFile() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The header in ROM byte order; the host holds it as words in host order.
    void SetRomHeader(const uint8_t (&rom)[64]) {
        // XOR 3 reverses the bytes within each 4-byte word: ROM byte 16 lands in host byte 19, and
        // byte 62 in 61.
        for (int i = 0; i < 64; i++)
            host.romHeader[i] = rom[i ^ 3];
        g_hostInfo.romHeader = host.romHeader;
    }
    std::filesystem::path directory;
};

TEST_F(SettingsShellTest, RomClosedWithoutAGameCreatesNoEntry) {
    ASSERT_EQ(g_runtimeState.gameRunning, 0);
    CloseRom();
    EXPECT_TRUE(g_gameDatabase.empty());
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "// games\n");
}

TEST_F(SettingsShellTest, OpeningAGameFindsOrCreatesItsEntryAndClosingStoresIt) {
    uint8_t rom[64] = {};
    const uint8_t crc1[4] = {0x63, 0x5A, 0x2B, 0xFF}, crc2[4] = {0x8B, 0x02, 0x23, 0x26};
    std::memcpy(rom + 16, crc1, 4);
    std::memcpy(rom + 20, crc2, 4);
    std::memcpy(rom + 32, "ZELDA: MASK         ", 20);
    rom[62] = 'E';
    SetRomHeader(rom);
    OpenGame();
    // The CRCs are the header words read in host (little-endian) order.
    ASSERT_EQ(g_gameDatabase.size(), 1u);
    // Each CRC appears with its ROM bytes reversed, so 63 5A 2B FF gives ff2b5a63; the suffix 45
    // is the 'E' at byte 62 in hex.
    EXPECT_STREQ(g_gameDatabase[0].key, "ff2b5a632623028b-45");
    EXPECT_STREQ(g_gameDatabase[0].name, "ZELDA: MASK"); // stored before the file-name fix
    EXPECT_STREQ(g_currentGameOptions.name, "ZELDA- MASK");
    EXPECT_EQ(g_currentGameOptions.VIWidth, -1);
    EXPECT_EQ(g_gameHackId, 34);
    EXPECT_EQ(g_runtimeState.isNtsc, 1);

    g_currentGameOptions.ZHack = 1;
    CloseRom();
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "// games\n{ff2b5a632623028b-45}\nName=ZELDA: MASK\nZHack\n\n");

    // The next start finds the stored entry.
    OpenGame();
    EXPECT_EQ(g_gameDatabase.size(), 1u);
    EXPECT_EQ(g_currentGameOptions.ZHack, 1);
}

TEST_F(SettingsShellTest, ScreenSizeChangesRunTheDetection) {
    g_currentGameOptions.VIWidth = 512;
    g_currentGameOptions.VIHeight = 384;
    g_displayState.renderWidth = 1024;
    g_displayState.renderHeight = 768;
    ChangeScreenSize();
    EXPECT_EQ(g_displayState.n64WidthPixels, 512);
    EXPECT_EQ(g_displayState.n64HeightPixels, 384);
    EXPECT_FLOAT_EQ(g_displayState.scaleX, 2.0f);
}

TEST_F(SettingsShellTest, CloseModuleWritesADirtyDatabase) {
    CurrentGameOptions options{};
    FindOrCreateGameEntry(1, 2, 3, options);
    ASSERT_TRUE(IsGameDatabaseDirty());
    CloseModule();
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "// games\n{0000000100000002-03}\nName=\n\n");
}

} // namespace
