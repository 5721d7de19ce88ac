/*
 * Checks the settings page of the running game, from the tables that tie dialog controls to game
 * values down to the rewritten database file. Plain tests cover the conversions: game values to
 * box states, list rows and size texts, and back. The fixture tests go the whole way:
 * RunningGameOptions gives a snapshot, ControlsOfGame turns it into controls, the test may edit
 * these, and StoreCurrentGamePage receives the controls together with the snapshot. Those tests
 * share global plug-in state and a database file on disk, which the fixture sets up before and
 * clears after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "config/config_control_ids.h"
#include "config/current_game_page.h"
#include "config_fixture.h"
#include "shell/game_database.h"

namespace {

using C = CurrentGameOptions;

// The mapping is not symmetrical: 0, 3 and -1 show as indeterminate, but indeterminate converts
// back to 0, so a 3 that is shown and converted back ends as 0.
TEST(CurrentGameBoxes, TriStateValuesAndBoxStates) {
    const struct {
        int32_t value;
        BoxState state;
    } shown[] = {{0, BoxState::Indeterminate},
                 {1, BoxState::Unchecked},
                 {2, BoxState::Checked},
                 {3, BoxState::Indeterminate},
                 {-1, BoxState::Indeterminate}};
    for (const auto& c : shown)
        EXPECT_EQ(TriStateBoxOf(c.value), c.state) << c.value;
    EXPECT_EQ(TriStateValueOf(BoxState::Checked), 2);
    EXPECT_EQ(TriStateValueOf(BoxState::Unchecked), 1);
    EXPECT_EQ(TriStateValueOf(BoxState::Indeterminate), 0);
}

// Which box shows which value: a mis-wired box would store into another game value.
TEST(CurrentGameBoxes, EachControlShowsItsOwnValue) {
    // These maps state the pairing of control number and game field independently of the page's
    // own tables, so a swapped field shows up as a mismatch. A control added to a table needs its
    // entry here too, or the size checks fail.
    const std::map<int, int32_t C::*> triState = {
        {1055, &C::NormalAlphaBlender}, {1101, &C::NormalColorCombiner},
        {1050, &C::FastTextureCRC},     {1061, &C::AccurateTextureMapping},
        {1147, &C::FullTMEM},
    };
    const std::map<int, int32_t C::*> onOff = {
        {1109, &C::DisableAlphaBlender},
        {1074, &C::ForceDepthBuffer},
        {1079, &C::ForceScreenClear},
        {1107, &C::EmulateClear},
        {1117, &C::DisableObjBG},
        {1112, &C::IncTexRectEdge},
        {1114, &C::ZHack},
        {1106, &C::TexRectScaleHack},
        {1105, &C::FastLoadTile},
        {1123, &C::UseSmallerTexture},
        {1104, &C::PrimaryDepthHack},
        {1102, &C::Texture1Hack},
        {1119, &C::DisableCulling},
        {1120, &C::DisableTextureCRC},
        {1148, &C::AlternativeTxtSizeMethod},
        {1150, &C::EnableTxtLOD},
    };
    const std::map<int, int32_t C::*> lists = {
        {1116, &C::ScreenUpdateSetting},
        {1059, &C::FrameBufferEmulation},
        {1124, &C::RenderToTexture},
        {1137, &C::UseCIWidthAndRatio},
    };
    // The loops below walk the page's tables and cannot notice a row missing from them; a table
    // that lost one fails here.
    ASSERT_EQ(std::size(g_currentGameTriStateBoxes), triState.size());
    ASSERT_EQ(std::size(g_currentGameOnOffBoxes), onOff.size());
    ASSERT_EQ(std::size(g_currentGameLists), lists.size());
    // Testing count() first makes an unknown control number a failed expectation that prints the
    // number; at() alone would throw.
    for (const GameValueBox& box : g_currentGameTriStateBoxes)
        EXPECT_TRUE(triState.count(box.id) && triState.at(box.id) == box.value) << box.id;
    for (const GameValueBox& box : g_currentGameOnOffBoxes)
        EXPECT_TRUE(onOff.count(box.id) && onOff.at(box.id) == box.value) << box.id;
    for (const GameValueList& list : g_currentGameLists)
        EXPECT_TRUE(lists.count(list.id) && lists.at(list.id) == list.value) << list.id;
}

// Returns a reference into the page's table. An unknown number is recorded as a test failure, and
// the first list stands in so that the caller still has a valid reference and can go on.
const GameValueList& ListOf(int id) {
    for (const GameValueList& list : g_currentGameLists)
        if (list.id == id) return list;
    ADD_FAILURE() << "no list " << id;
    return g_currentGameLists[0];
}

// The row index is the number kept for the game, so moving a row would change the meaning of
// entries already saved. In the frame buffer list, row 0 defers to the default and row 1 is level
// 0. The CI width list has no default row: its row 0 is "No".
TEST(CurrentGameLists, RowsAreDefaultThenTheLevels) {
    const struct {
        int id;
        size_t rows;
        std::vector<std::pair<size_t, std::string>> texts;
    } cases[] = {
        {IDC_SCREEN_UPDATE,
         8,
         {{0, "Default"},
          {1, "At VI origin update"},
          {2, "At VI origin change"},
          {3, "At CI change"},
          {4, "At the 1st CI change"},
          {5, "At the 1st drawing"},
          {6, "Before clear the screen"},
          {7, "At VI origin update after screen is drawn (default)"}}},
        {IDC_FRAME_BUFFER,
         11,
         {{0, "Default"}, {1, "None (default)"}, {10, "With Emulator Write Only"}}},
        {IDC_RENDER_TO_TEXTURE,
         6,
         {{0, "Default"}, {1, "None (default)"}, {5, "Write Back & Reload"}}},
        {IDC_CI_WIDTH_RATIO, 3, {{0, "No"}, {1, "NTSC"}, {2, "PAL"}}},
    };
    for (const auto& c : cases) {
        const GameValueList& list = ListOf(c.id);
        EXPECT_EQ(list.RowCount(), c.rows) << c.id;
        for (const auto& [row, text] : c.texts)
            EXPECT_STREQ(list.RowText(row), text.c_str()) << c.id << " row " << row;
        // The first index past the end must give null, not a read beyond the texts.
        EXPECT_EQ(list.RowText(c.rows), nullptr) << c.id;
    }
}

TEST(CurrentGameSizes, ShownWhenAboveZero) {
    EXPECT_EQ(ScreenSizeText(320), "320");
    EXPECT_EQ(ScreenSizeText(0), "");
    EXPECT_EQ(ScreenSizeText(-1), "");
}

// The game's database keeps a size in three digits: a larger one would come back as its
// last three (1024 as 24) at the next start, so it is not taken.
TEST(CurrentGameSizes, TheLeadingNumberFrom101To999IsStored) {
    // The limits are tested from both sides: 100 and 1000 are refused, 101 and 999 taken. A
    // leading blank or plus sign is accepted and text after the digits is ignored. The 14-digit
    // number does not fit in 32 bits and must give 0, not a wrapped remainder.
    const struct {
        const char* text;
        int32_t size;
    } cases[] = {
        {"100", 0},  {"101", 101},          {"320abc", 320}, {"", 0},
        {"abc", 0},  {"-500", 0},           {" 240", 240},   {"+300", 300},
        {"0", 0},    {"999", 999},          {"1000", 0},     {"1024", 0},
        {"4096", 0}, {"99999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenSizeOfText(c.text), c.size) << '"' << c.text << '"';
    EXPECT_EQ(ScreenSizeOfText(nullptr), 0);
}

// The CRCs and country match the section {1122334455667788-45} in kFile, which is how the
// fixture's game finds its entry. The values mix set, unset and out-of-range cases for the control
// tests.
CurrentGameOptions SomeGame() {
    CurrentGameOptions game{};
    std::strcpy(game.name, "PAGE TEST");
    game.crc1 = 0x11223344;
    game.crc2 = 0x55667788;
    game.country = 0x45;
    game.NormalAlphaBlender = 2;
    game.FullTMEM = 1;
    game.FrameBufferEmulation = 4;
    game.ScreenUpdateSetting = 7;
    game.UseCIWidthAndRatio = 2;
    game.ZHack = 1;
    game.DisableTextureCRC = 5; // any non-zero value shows checked
    game.VIWidth = -1;
    game.VIHeight = 240;
    return game;
}

// The positions used here follow the order of the page's tables, so reordering a table means
// changing these indexes. The lists run frame buffer, render to texture, screen update, CI width,
// which is not the order of the map above.
TEST(CurrentGameControls, WhatThePageShowsOfAGame) {
    const CurrentGamePageControls c = ControlsOfGame(SomeGame());
    EXPECT_EQ(c.triState[0], BoxState::Checked);       // NormalAlphaBlender 2
    EXPECT_EQ(c.triState[1], BoxState::Indeterminate); // NormalColorCombiner 0
    EXPECT_EQ(c.triState[4], BoxState::Unchecked);     // FullTMEM 1
    EXPECT_TRUE(c.onOff[6]);                           // ZHack
    EXPECT_TRUE(c.onOff[13]);                          // DisableTextureCRC
    EXPECT_FALSE(c.onOff[0]);
    EXPECT_EQ(c.lists[0], std::optional<int>(4));
    EXPECT_EQ(c.lists[2], std::optional<int>(7));
    EXPECT_EQ(c.lists[3], std::optional<int>(2));
    EXPECT_EQ(c.width, "");
    EXPECT_EQ(c.height, "240");
}

// The values 11, 8 and 3 each equal their list's row count, the first index without a row; -2
// covers the negative side. With no row selected, storing must leave the game's number alone
// instead of replacing it with 0.
TEST(CurrentGameControls, ValuesOutsideAListShowNoRowAndAreKept) {
    CurrentGameOptions game = SomeGame();
    game.FrameBufferEmulation = 11;
    game.RenderToTexture = -2;
    game.ScreenUpdateSetting = 8;
    game.UseCIWidthAndRatio = 3;
    CurrentGamePageControls c = ControlsOfGame(game);
    for (const SelectedRow& row : c.lists)
        EXPECT_EQ(row, std::nullopt);
    StoreControlsInGame(c, game);
    EXPECT_EQ(game.FrameBufferEmulation, 11);
    EXPECT_EQ(game.RenderToTexture, -2);
    EXPECT_EQ(game.ScreenUpdateSetting, 8);
    EXPECT_EQ(game.UseCIWidthAndRatio, 3);
}

TEST(CurrentGameControls, OkStoresStatesPositionsAndSizes) {
    CurrentGameOptions game = SomeGame();
    CurrentGamePageControls c = ControlsOfGame(game);
    c.triState = {BoxState::Indeterminate, BoxState::Checked, BoxState::Unchecked,
                  BoxState::Checked, BoxState::Checked};
    // Clearing the boxes shows that storing also switches values off: ZHack goes from 1 to 0 and
    // DisableTextureCRC from 5 to 0.
    c.onOff.fill(false);
    c.onOff[0] = true; // DisableAlphaBlender
    c.lists = {1, 0, 3, 0};
    c.width = "101";
    // 100 is below the smallest accepted size, so the earlier height of 240 becomes 0 rather than
    // staying.
    c.height = "100";
    StoreControlsInGame(c, game);
    EXPECT_EQ(game.NormalAlphaBlender, 0);
    EXPECT_EQ(game.NormalColorCombiner, 2);
    EXPECT_EQ(game.FastTextureCRC, 1);
    EXPECT_EQ(game.AccurateTextureMapping, 2);
    EXPECT_EQ(game.FullTMEM, 2);
    EXPECT_EQ(game.DisableAlphaBlender, 1);
    EXPECT_EQ(game.ZHack, 0);
    EXPECT_EQ(game.DisableTextureCRC, 0);
    EXPECT_EQ(game.FrameBufferEmulation, 1);
    EXPECT_EQ(game.RenderToTexture, 0);
    EXPECT_EQ(game.ScreenUpdateSetting, 3);
    EXPECT_EQ(game.UseCIWidthAndRatio, 0);
    EXPECT_EQ(game.VIWidth, 101);
    EXPECT_EQ(game.VIHeight, 0);
}

// The running game with its database file beside the module.
class CurrentGamePage : public ConfigPageTest {
  protected:
    // The base SetUp comes first because it resets the runtime state, which would undo
    // gameRunning. The temporary stream closes at the end of its statement, so the file is
    // complete before the load. Copying the entry then replaces SomeGame's values with those of
    // the file, such as FrameBufferEmulation 4 and no ZHack.
    void SetUp() override {
        ConfigPageTest::SetUp();
        ClearGameDatabase();
        SetGameDatabaseFileName(kGameDatabaseFileName);
        file = platform.moduleDirectory + kGameDatabaseFileName;
        std::ofstream(file, std::ios::binary) << kFile;
        ASSERT_TRUE(LoadGameDatabase());
        g_currentGameOptions = SomeGame();
        CopyGameEntryToCurrentOptions(g_currentGameOptions);
        g_runtimeState.gameRunning = 1;
        g_effectiveGameOptions = {};
    }
    void TearDown() override {
        ClearGameDatabase();
        std::remove(file.c_str());
        g_currentGameOptions = {};
        g_effectiveGameOptions = {};
        ConfigPageTest::TearDown();
    }
    std::string File() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The first section belongs to another game and must survive a rewrite unchanged.
    static constexpr const char* kFile = "// the plug-in's game settings\n"
                                         "{0badf00d0badf00d-45}\n"
                                         "Name=OTHER GAME\n"
                                         "ZHack\n"
                                         "\n"
                                         "{1122334455667788-45}\n"
                                         "Name=PAGE TEST\n"
                                         "FrameBufferEmulation=4\n"
                                         "\n";
    std::string file;
};

TEST_F(CurrentGamePage, OkAppliesTheValuesAndRewritesTheGamesSection) {
    g_pluginOptions.FrameBufferSetting = 5;
    g_pluginOptions.NormalAlphaBlender = 0;
    // The snapshot is handed back on storing, so that the store can tell whether the game shown is
    // still the one running.
    const CurrentGameOptions shown = RunningGameOptions();
    CurrentGamePageControls c = ControlsOfGame(shown);
    EXPECT_EQ(c.lists[0], std::optional<int>(4));
    c.lists[0] = 1; // "None (default)": level 0 for this game
    c.triState[0] = BoxState::Checked;
    c.width = "320abc";
    c.height = "240";
    ASSERT_TRUE(StoreCurrentGamePage(c, shown));

    EXPECT_EQ(g_currentGameOptions.FrameBufferEmulation, 1);
    EXPECT_EQ(g_effectiveGameOptions.frameBufferLevel, 0) << "whatever the default says";
    EXPECT_EQ(g_effectiveGameOptions.normalBlender, 1);
    // Values follow the writer's order, not the order in which they were set, and those left at
    // their defaults get no line. The width text "320abc" arrives as 320.
    EXPECT_EQ(File(), "// the plug-in's game settings\n"
                      "{0badf00d0badf00d-45}\n"
                      "Name=OTHER GAME\n"
                      "ZHack\n"
                      "\n"
                      "{1122334455667788-45}\n"
                      "Name=PAGE TEST\n"
                      "NormalAlphaBlender=2\n"
                      "VIWidth=320\n"
                      "VIHeight=240\n"
                      "FrameBufferEmulation=1\n"
                      "\n");
    EXPECT_FALSE(IsGameDatabaseDirty());
}

TEST_F(CurrentGamePage, TheGameChangesOnlyWhenNoDisplayListRuns) {
    const CurrentGameOptions shown = RunningGameOptions();
    CurrentGamePageControls c = ControlsOfGame(shown);
    c.lists[0] = 1;
    // The list holds the plug-in lock once this constructor returns. Its callback runs just before
    // the release and checks that neither the game nor the file has changed yet.
    ListRunningElsewhere list([this] {
        EXPECT_EQ(g_currentGameOptions.FrameBufferEmulation, 4);
        EXPECT_EQ(File(), kFile);
    });
    // The store needs a thread of its own: it waits for the lock, and this thread must stay free
    // to call Finish().
    std::thread dialog([&] { EXPECT_TRUE(StoreCurrentGamePage(c, shown)); });
    // Gives the dialog thread time to reach the lock, so that the callback's checks run while it
    // waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    list.Finish();
    dialog.join();
    EXPECT_EQ(g_currentGameOptions.FrameBufferEmulation, 1);
    EXPECT_NE(File(), kFile);
}

TEST_F(CurrentGamePage, AnUnchangedPageDoesNotRewriteTheFile) {
    // Both sizes must be ones that survive being shown and stored; the -1 from the file would
    // itself count as a change.
    g_currentGameOptions.VIWidth = 320;
    g_currentGameOptions.VIHeight = 240;
    CopyCurrentOptionsToGameEntry(g_currentGameOptions);
    // A rewrite drops empty lines; these show whether the file was written again.
    std::ofstream(file, std::ios::binary | std::ios::app) << "\n\n";
    const std::string before = File();
    const CurrentGameOptions shown = RunningGameOptions();
    ASSERT_TRUE(StoreCurrentGamePage(ControlsOfGame(shown), shown));
    EXPECT_EQ(File(), before);

    // An entry holding -1 (detect) shows an empty box, stores 0 and so changes.
    g_currentGameOptions.VIWidth = g_currentGameOptions.VIHeight = -1;
    CopyCurrentOptionsToGameEntry(g_currentGameOptions);
    const CurrentGameOptions detected = RunningGameOptions();
    ASSERT_TRUE(StoreCurrentGamePage(ControlsOfGame(detected), detected));
    EXPECT_EQ(g_currentGameOptions.VIWidth, 0);
    EXPECT_EQ(g_currentGameOptions.VIHeight, 0);
}

TEST_F(CurrentGamePage, NothingIsStoredOnceTheShownGameHasGone) {
    const CurrentGameOptions shown = RunningGameOptions();
    CurrentGamePageControls c = ControlsOfGame(shown);
    c.lists[0] = 2;

    CurrentGameOptions other = SomeGame();
    other.crc1 = 0x0BADF00D;
    other.crc2 = 0x0BADF00D;
    // Only the CRCs differ from the game shown. The value 4 checked below comes from SomeGame; a
    // store let through would have made it 2.
    g_currentGameOptions = other; // another game was opened meanwhile
    EXPECT_FALSE(StoreCurrentGamePage(c, shown));
    EXPECT_EQ(g_currentGameOptions.FrameBufferEmulation, 4);

    // The shown game is put back, so this time the cleared running flag alone must cause the
    // refusal.
    g_currentGameOptions = shown;
    g_runtimeState.gameRunning = 0; // the game was closed
    EXPECT_FALSE(StoreCurrentGamePage(c, shown));
    EXPECT_EQ(g_currentGameOptions.FrameBufferEmulation, 4);
    EXPECT_EQ(File(), kFile);
}

} // namespace
