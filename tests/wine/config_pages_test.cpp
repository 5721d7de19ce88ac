// The Texture Enhancement, Game Default Options and Current Game Options pages, driven
// unattended: what they show, what OK stores in the registry and in the game database,
// and what a change does to a running game.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"
#include "config_sheet_driver.h"
#include "process_runner.h"

namespace {

using namespace texture_scenes;

using ConfigPagesTest = SheetTest;

// The same text stands in the ROM header, in the database's Name lines and in the dump folder's
// path, so changing it here means changing the literal Name lines too.
constexpr const char* kGameName = "CONFIG PAGE GAME";
// The database key of the game: CRC1 and CRC2, each word of the header read in host
// order, and the country code 'E'.
constexpr const char* kGameKey = "{fecaad0b68245713-45}";

// One frame drawing an 8 x 8 RGBA16 texture over a quad.
CaptureFile TexturedGame() {
    CaptureBuilder capture;
    // These numbers must agree with kGameKey: the bytes 0B AD CA FE read in little-endian order
    // give fecaad0b, 13 57 24 68 give 68245713, and 'E' is 0x45.
    capture.SetRomHeader(kGameName, 0x0BADCAFE, 0x13572468, 'E');
    SceneBuilder scene = capture.NewFrame();
    PutTexturedQuadData(scene, 8, 8);
    std::vector<uint16_t> texels;
    // Red follows the column and green the row, in steps of 4, so no two texels are equal: texel
    // 10 is column 2, row 1, with red 8 and green 4.
    for (uint32_t i = 0; i < 64; i++)
        texels.push_back(Rgba5551(i % 8 * 4, i / 8 * 4, 31, 1));
    PutTexels16(scene, kTexelAddress, texels);
    SetUpSceneFrame(scene, TexturedQuadList({LoadTextureCommands(kFormatRgba, kSize16, 8, 8)}));
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// Binary mode keeps the line ends as they are on disk, so the database can be compared byte for
// byte. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// CB_SETCURSEL changes a list without telling its parent. This sends the notification a user's
// choice would cause, so that the page's handler runs.
void NotifySelection(HWND page, int id) {
    Send(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(Control(page, id)));
}

// Checks the listed names and ignores other values in the key.
void ExpectRegistry(const std::vector<std::pair<const char*, DWORD>>& expected) {
    const RegistryValues after = ReadPluginValues();
    for (const auto& [name, value] : expected) {
        // A missing name ends this helper before at() could throw. The test that called it still
        // goes on.
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), value) << name;
    }
}

// Returns the raw state, because BoxChecked reports an indeterminate box just like an unchecked
// one.
int BoxState(HWND page, int id) {
    return int(Send(Control(page, id), BM_GETCHECK));
}

// Loads non-default values, checks how the page shows them, changes them and checks what OK
// stores. List rows and stored numbers differ for the enhancement: 9 is shown at row 8, and row 9
// is stored as 10.
TEST_F(ConfigPagesTest, TexturePageShowsTheOptionsAndOkStoresTheChosenRows) {
    RegistryValues values = PlainSettings();
    values["TextureEnhancement"] = 9;
    values["TextureEnhancementControl"] = 2;
    values["TextureQuality"] = 1;
    values["ForceTextureFilter"] = 2;
    values["FullTMEMEmulation"] = 1;
    values["SmallTextureOnly"] = 1;
    values["LoadHiResTextures"] = 0;
    values["DumpTexturesToFiles"] = 1; // set back to 0 whenever the options load
    // A fatal failure inside Load leaves only Load. The wrapper ends the test as well, which would
    // otherwise go on with a plug-in that is not loaded.
    ASSERT_NO_FATAL_FAILURE(Load(values));
    SheetSession session(*plugin);
    HWND page = session.ShowPage(3);
    ASSERT_EQ(TemplateOf(page), "TEXTURES");

    // The sorted lists show their rows in table order.
    const char* const enhancements[] = {"N64 original texture (No enhancement)",
                                        "2x (Double the texture size)",
                                        "2xSaI",
                                        "HQ2x",
                                        "HQ2xS",
                                        "LQ2x",
                                        "LQ2xS",
                                        "HQ4x",
                                        "Sharpen",
                                        "Sharpen More"};
    ASSERT_EQ(RowCount(page, 1076), 10);
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(RowText(page, 1076, row), enhancements[row]) << row;
    EXPECT_EQ(RowText(page, 1078, 4), "Less 2xSaI smooth");
    EXPECT_EQ(RowText(page, 1125, 0), "Default");
    EXPECT_EQ(RowText(page, 1077, 1), "Force Nearest Filter (faster, low quality)");
    EXPECT_EQ(ChosenRow(page, 1076), 8) << "9 is \"Sharpen\", at row 8";
    EXPECT_EQ(ChosenRow(page, 1078), 2);
    EXPECT_EQ(ChosenRow(page, 1125), 1);
    EXPECT_EQ(ChosenRow(page, 1077), 2);
    // Disabled because "Sharpen" is chosen, yet the row check above shows that the stored control
    // value is still displayed.
    EXPECT_FALSE(Enabled(page, 1078));
    EXPECT_TRUE(BoxChecked(page, 1098));
    EXPECT_FALSE(BoxChecked(page, 1138));
    EXPECT_TRUE(BoxChecked(page, 1139));
    EXPECT_FALSE(BoxChecked(page, 1141));
    // Unchecked although 1 was stored, because loading the options resets dumping.
    EXPECT_FALSE(BoxChecked(page, 1144));

    // A new filter enables or disables the control at once.
    const struct {
        int row;
        bool enabled;
    } filters[] = {{3, true}, {0, false}, {7, true}, {9, false}, {1, true}};
    // The control starts disabled and the rows are ordered so that each step flips it: on, off,
    // on, off, on. A handler that did nothing would fail at the first step.
    for (const auto& f : filters) {
        ChooseRow(page, 1076, f.row);
        NotifySelection(page, 1076);
        EXPECT_EQ(Enabled(page, 1078), f.enabled) << enhancements[f.row];
    }

    ChooseRow(page, 1076, 9); // "Sharpen More"
    NotifySelection(page, 1076);
    ChooseRow(page, 1078, 4); // read although disabled
    ChooseRow(page, 1125, 2);
    ChooseRow(page, 1077, 0);
    SetBox(page, 1098, false);
    SetBox(page, 1138, true);
    SetBox(page, 1141, true);
    Close(session, true);
    // SmallTextureOnly was not touched and must come through unchanged, while DumpTexturesToFiles
    // must now be 0 in the registry too, not just in memory.
    ExpectRegistry({{"TextureEnhancement", 10},
                    {"TextureEnhancementControl", 4},
                    {"TextureQuality", 2},
                    {"ForceTextureFilter", 0},
                    {"FullTMEMEmulation", 0},
                    {"TexRectOnly", 1},
                    {"SmallTextureOnly", 1},
                    {"LoadHiResTextures", 1},
                    {"DumpTexturesToFiles", 0}});
}

// Opens the sheet three times: to click the native resolution box and cancel, to let another page
// write the settings, and to change this page and press OK.
TEST_F(ConfigPagesTest, GameDefaultsPageStoresTheDefaultsAndTheNativeResolutionAtOnce) {
    RegistryValues values = PlainSettings();
    values["FrameBufferSetting"] = 9;
    values["RenderToTexture"] = 2;
    values["FrameBufferWriteBackControl"] = 3;
    values["InN64Resolution"] = 1;
    values["DoubleSizeForSmallTxtrBuf"] = 1;
    values["NormalAlphaBlender"] = 1;
    values["AccurateTextureMapping"] = 0;
    values["FastTextureLoading"] = 1;
    values["SaveVRAM"] = 0;
    values["OverlapAutoWriteBack"] = 1;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    {
        // The inner scope destroys the session, which ends its interface thread, before the next
        // sheet is opened.
        SheetSession session(*plugin);
        HWND page = session.ShowPage(4);
        ASSERT_EQ(TemplateOf(page), "DEFAULTS");
        EXPECT_EQ(RowCount(page, 1059), 10);
        EXPECT_EQ(RowText(page, 1059, 0), "None (default)");
        EXPECT_EQ(ChosenRow(page, 1059), 9);
        EXPECT_EQ(RowText(page, 1059, 9), "With Emulator Write Only");
        EXPECT_EQ(RowCount(page, 1126), 8);
        EXPECT_EQ(ChosenRow(page, 1126), 3);
        // The row number is the stored value, one less than the number of frames in the text.
        EXPECT_EQ(RowText(page, 1126, 3), "Every 4 Frames");
        EXPECT_EQ(ChosenRow(page, 1124), 2);
        EXPECT_EQ(RowText(page, 1124, 2), "Basic Render-to-texture");
        EXPECT_TRUE(BoxChecked(page, 1055));
        EXPECT_FALSE(BoxChecked(page, 1101)) << "the normal combiner is 0 after loading";
        EXPECT_TRUE(BoxChecked(page, 1050));
        EXPECT_FALSE(BoxChecked(page, 1061));
        EXPECT_TRUE(BoxChecked(page, 1133));
        // While 1133 is checked, 1121 is disabled but keeps showing its own stored state.
        EXPECT_FALSE(Enabled(page, 1121));
        EXPECT_TRUE(BoxChecked(page, 1121));
        // Three clicks take the box from checked to unchecked, back, and to unchecked again.
        // Memory then holds 0 while the registry still holds 1, the difference that the next two
        // steps rely on.
        ClickBox(page, 1133);
        EXPECT_TRUE(Enabled(page, 1121));
        ClickBox(page, 1133);
        EXPECT_FALSE(Enabled(page, 1121));
        ClickBox(page, 1133);
        Close(session, false);
    }
    EXPECT_EQ(PluginValue("InN64Resolution"), 1u) << "memory only until the next write";
    {
        // Cancel did not undo the click: the DirectX page's write stores it.
        SheetSession session(*plugin);
        // A property sheet sends PSN_APPLY just to pages that have been created, so this page has
        // to be shown before its write can happen at OK.
        session.ShowPage(1);
        Close(session, true);
        EXPECT_EQ(PluginValue("InN64Resolution"), 0u);
    }
    SheetSession session(*plugin);
    HWND page = session.ShowPage(4);
    // The click that was cancelled is still in force in the third sheet.
    EXPECT_FALSE(BoxChecked(page, 1133));
    EXPECT_TRUE(Enabled(page, 1121));
    SetBox(page, 1055, false);
    SetBox(page, 1061, true);
    SetBox(page, 1101, true);
    SetBox(page, 1050, false);
    ChooseRow(page, 1059, 0);
    ChooseRow(page, 1126, 7);
    ChooseRow(page, 1124, 4);
    ClickBox(page, 1133); // checked again: 1121 disabled, its state kept and stored
    EXPECT_FALSE(Enabled(page, 1121));
    SetBox(page, 1134, true);
    SetBox(page, 1135, false);
    Close(session, true);
    ExpectRegistry({{"NormalAlphaBlender", 0},
                    {"AccurateTextureMapping", 1},
                    {"FastTextureLoading", 0},
                    {"FrameBufferSetting", 0},
                    {"FrameBufferWriteBackControl", 7},
                    {"RenderToTexture", 4},
                    {"InN64Resolution", 1},
                    {"SaveVRAM", 1},
                    {"OverlapAutoWriteBack", 0},
                    {"DoubleSizeForSmallTxtrBuf", 1}});
    // Box 1101 was set before OK, but no registry value of this name results, in line with the box
    // being clear after loading.
    EXPECT_EQ(PluginValue("NormalColorCombinerDefault"), std::nullopt);
}

// Shows one game's database entry, edits it and compares the whole file. The entry of another game
// comes first, to show that OK rewrites the current game's section and leaves its neighbour alone.
TEST_F(ConfigPagesTest, CurrentGamePageAppliesTheGamesValuesAndStoresItsSection) {
    const std::string database = std::string("// the games\n"
                                             "{0123456789abcdef-45}\n"
                                             "Name=OTHER GAME\n"
                                             "ZHack\n"
                                             "\n") +
                                 kGameKey +
                                 "\n"
                                 "Name=CONFIG PAGE GAME\n"
                                 "VIWidth=320\n"
                                 "VIHeight=240\n"
                                 "FullTMEM=2\n"
                                 "FrameBufferEmulation=3\n"
                                 "\n";
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings(), database));
    const CaptureFile capture = TexturedGame();
    // Comes before the sheet is opened, because without a running game the page shows a notice in
    // place of these controls.
    ASSERT_NO_FATAL_FAILURE(StartGame(&capture));
    // The host window is the owner here, so that Close can check that it is enabled again
    // afterwards.
    SheetSession session(*plugin, Parent());
    EXPECT_EQ(session.CurrentPage(), 5);
    HWND page = session.ShowPage(5);
    ASSERT_EQ(TemplateOf(page), "ROM_SETTINGS");

    // What the page shows of the game's entry.
    EXPECT_EQ(ChosenRow(page, 1059), 3);
    EXPECT_EQ(RowText(page, 1059, 0), "Default");
    EXPECT_EQ(RowText(page, 1059, 3), "Basic Framebuffer");
    EXPECT_EQ(ChosenRow(page, 1124), 0);
    EXPECT_EQ(RowCount(page, 1116), 8);
    EXPECT_EQ(RowText(page, 1116, 7), "At VI origin update after screen is drawn (default)");
    EXPECT_EQ(ChosenRow(page, 1137), 0);
    EXPECT_EQ(ControlText(page, 1087), "320");
    EXPECT_EQ(ControlText(page, 1099), "240");
    EXPECT_FALSE(Visible(page, 1120));
    EXPECT_FALSE(Enabled(page, 1120));
    // The game's entry says nothing about these four, which the third state shows as "no value of
    // its own".
    for (int id : {1055, 1061, 1101, 1050}) {
        EXPECT_EQ(BoxState(page, id), BST_INDETERMINATE) << id;
        EXPECT_EQ(GetWindowLongA(Control(page, id), GWL_STYLE) & BS_TYPEMASK, BS_AUTO3STATE) << id;
    }
    // The resource's ordinary box cycles through three states like the others.
    EXPECT_EQ(GetWindowLongA(Control(page, 1147), GWL_STYLE) & BS_TYPEMASK, BS_AUTO3STATE);
    // The entry's FullTMEM=2 is shown as checked.
    EXPECT_EQ(BoxState(page, 1147), BST_CHECKED);
    // Four clicks from the checked state end on indeterminate, not where they began. That is why
    // the FullTMEM line is gone from the file expected below.
    const int cycle[] = {BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};
    for (int state : cycle) {
        // BM_CLICK makes the control advance its own state, which tests the changed button style;
        // BM_SETCHECK would set a state whatever the style.
        Send(Control(page, 1147), BM_CLICK);
        EXPECT_EQ(BoxState(page, 1147), state);
    }

    // For three-state boxes the file holds 2 for checked and 1 for unchecked, so these two lines
    // give NormalAlphaBlender=2 and FastTextureCRC=1.
    Send(Control(page, 1055), BM_SETCHECK, BST_CHECKED);
    Send(Control(page, 1050), BM_SETCHECK, BST_UNCHECKED);
    ChooseRow(page, 1059, 1); // "None (default)": level 0 for this game
    ChooseRow(page, 1116, 7);
    ChooseRow(page, 1137, 2);
    SetBox(page, 1114, true);
    SetControlText(page, 1087, "100"); // 100 or less: detect
    // The leading digits are read and the rest is dropped, giving VIHeight=250.
    SetControlText(page, 1099, "250 lines");
    Close(session, true);

    // Settings at their default get no line, so VIWidth disappears along with FullTMEM. The keys
    // come out in the plug-in's own order, not in that of the old entry, so a new key has to be
    // inserted at the right place here.
    const std::string written = std::string("// the games\n"
                                            "{0123456789abcdef-45}\n"
                                            "Name=OTHER GAME\n"
                                            "ZHack\n"
                                            "\n") +
                                kGameKey +
                                "\n"
                                "Name=CONFIG PAGE GAME\n"
                                "FastTextureCRC=1\n"
                                "NormalAlphaBlender=2\n"
                                "ZHack\n"
                                "VIHeight=250\n"
                                "UseCIWidthAndRatio=2\n"
                                "FrameBufferEmulation=1\n"
                                "ScreenUpdateSetting=7\n"
                                "\n";
    EXPECT_EQ(ReadFile(plugin->Folder() + "VantVideo6.1.0.ini"), written)
        << "written at OK, while the game runs";
    // Nothing of this page goes to the registry; the next opening shows the stored values.
    SheetSession again(*plugin, Parent());
    // The handle from the first sheet is no longer valid, so it is replaced before the controls
    // are read.
    page = again.ShowPage(5);
    EXPECT_EQ(ChosenRow(page, 1059), 1);
    EXPECT_EQ(BoxState(page, 1147), BST_INDETERMINATE);
    EXPECT_EQ(ControlText(page, 1087), "");
    EXPECT_EQ(ControlText(page, 1099), "250");
    Close(again, false);
    // Closing the game must not change the file again, hence the second comparison.
    game->Close();
    EXPECT_EQ(ReadFile(plugin->Folder() + "VantVideo6.1.0.ini"), written);
}

// Plays the same frame twice, with dumping off and then on. The second pass meets a texture that
// is already cached, so a file appears only if the change of option reaches cached textures too.
TEST_F(ConfigPagesTest, DumpingSwitchedOnDuringAGameDumpsTheNextFramesTextures) {
    RegistryValues values = PlainSettings();
    values["LoadHiResTextures"] = 0;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    const CaptureFile capture = TexturedGame();
    ASSERT_NO_FATAL_FAILURE(StartGame(&capture));
    const std::string dumps = plugin->Folder() + "texture_dump\\" + kGameName + "\\png_all\\";
    game->Play(capture.frames[0]); // the texture is converted and cached, not dumped
    EXPECT_TRUE(FilesIn(dumps).empty());

    SheetSession session(*plugin, Parent());
    HWND page = session.ShowPage(3);
    EXPECT_FALSE(BoxChecked(page, 1144));
    // No click is sent, so the page has to read the box when OK is pressed.
    SetBox(page, 1144, true);
    Close(session, true);

    game->Play(capture.frames[0]);
    const std::vector<std::string> files = FilesIn(dumps);
    // Fatal, because the lines below index the first name.
    ASSERT_EQ(files.size(), 1u) << dumps;
    const std::string prefix = std::string(kGameName) + "#";
    EXPECT_EQ(files[0].substr(0, prefix.size()), prefix) << files[0];
    // The last 12 characters are exactly "#0#2_all.png"; the part of the name between prefix and
    // ending is not checked.
    EXPECT_EQ(files[0].substr(files[0].size() - 12), "#0#2_all.png") << files[0];
}

// The host stand-in opens the sheet during a capture; its dialog watcher presses OK on
// the page the sheet opens on during a game, the current game's.
TEST(ConfigPagesHost, TheCurrentGamePageStoresTheGameBesideTheDll) {
    const TemporaryFolder folder("config_pages_host");
    // Host and DLL are copied so that the database, which lies beside the DLL, is written in the
    // temporary folder and not among the built files.
    for (const char* file : {"replay-host.exe", "VantVideoDX9.dll"}) {
        const std::string built = ExecutableFolder() + file;
        ASSERT_NE(GetFileAttributesA(built.c_str()), INVALID_FILE_ATTRIBUTES)
            << "missing: " << built;
        ASSERT_TRUE(CopyFileA(built.c_str(), (folder / file).c_str(), FALSE)) << file;
    }
    // "VIWidth=050" reads as 50: the page shows it, and stores 0 (detect) at OK.
    const std::string others =
        "// kept as it is\n{0123456789abcdef-45}\nName=OTHER GAME\nZHack\n\n";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // host starts.
    std::ofstream(folder / "VantVideo6.1.0.ini", std::ios::binary)
        << others << kGameKey << "\nName=CONFIG PAGE GAME\nVIWidth=050\nVIHeight=240\n\n";
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(folder / "game.n64cap", TexturedGame(), false, error)) << error;

    const ProcessResult run =
        RunProcess(folder / "replay-host.exe",
                   {"--set", "HideAdvancedOptions=0", "--set", "RenderEngine=9", "--config-at", "0",
                    folder / "game.n64cap"},
                   60000, folder.Path());
    // Start and timeout are checked first, since the exit code means little if either went wrong.
    ASSERT_TRUE(run.started) << run.failure;
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // Shows that the configuration call was made and came back, which a zero exit code alone would
    // not tell.
    EXPECT_NE(run.out.find("config: DllConfig returned"), std::string::npos) << run.out;
    // 50 is not above 100, so the width becomes 0 for detect, and its line is dropped as a
    // default.
    EXPECT_EQ(ReadFile(folder / "VantVideo6.1.0.ini"),
              others + kGameKey + "\nName=CONFIG PAGE GAME\nVIHeight=240\n\n");
}

} // namespace
