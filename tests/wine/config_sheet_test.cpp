// The configuration sheet opened through DllConfig and driven unattended.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config_sheet_driver.h"

namespace {

// Checks the plug-in's property sheet: which pages it offers, what their controls show, and when
// choices reach the registry. A test first calls Load, because the plug-in reads its key while
// loading, then opens a SheetSession, shows pages by index, works controls by id and ends through
// Close with OK or Cancel. Settings exist twice, in the DLL's memory and in the registry key.
// Several tests change the key after Load so that the two differ, which makes a write visible even
// for a setting no page touched.
const char* const kTitles[6] = {
    "General Options",     "DirectX", "OpenGL", "Texture Enhancement", "Game Default Options",
    "Current Game Options"};

BOOL CALLBACK CollectPlaceholderText(HWND child, LPARAM list) {
    const std::string text = Text(child);
    // The size test comes first because front() and back() need a non-empty string, and it keeps a
    // lone "#" from counting as both ends.
    if (text.size() >= 2 && text.front() == '#' && text.back() == '#')
        reinterpret_cast<std::vector<std::string>*>(list)->push_back(text);
    // TRUE continues the enumeration; FALSE would end it at this child and leave later
    // placeholders unreported.
    return TRUE;
}

// The texts of a page's controls that are resource placeholders ("# ... #").
std::vector<std::string> PlaceholderTexts(HWND page) {
    std::vector<std::string> found;
    // The enumeration finishes before the call returns, so handing the callback the address of a
    // local vector is sound. Nested child windows are visited too.
    EnumChildWindows(page, CollectPlaceholderText, reinterpret_cast<LPARAM>(&found));
    return found;
}

class ConfigSheetTest : public SheetTest {
  protected:
    // Walks the six pages in tab order, so it changes the current page; check the opening page
    // before calling it. A failed ASSERT here leaves only this helper, and the calling test goes
    // on to Close.
    void ExpectPages(SheetSession& session, const char* const templates[6]) {
        ASSERT_EQ(session.PageCount(), 6);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(session.Title(i), kTitles[i]) << i;
            HWND page = session.ShowPage(i);
            EXPECT_EQ(TemplateOf(page), templates[i]) << i;
            EXPECT_EQ(PlaceholderTexts(page), std::vector<std::string>{}) << i;
        }
        // Goes back to page 0 once the other pages have been shown, so the sheet is left on the
        // General page.
        EXPECT_EQ(ControlText(session.ShowPage(0), 1156), "Vertex Shader");
    }
};

TEST_F(ConfigSheetTest, PagesFollowHiddenOptionsAndTheGame) {
    // The two inputs act separately: hide turns the last two pages into HIDDEN, while running
    // alone decides the first page. With hide 1 and a game running, the sheet still opens on page
    // 5 although that page is only the HIDDEN template.
    const struct {
        DWORD hide;
        bool running;
        const char* templates[6];
        int firstPage;
    } cases[] = {
        {0, false, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "DEFAULTS", "NOT_AVAILABLE"}, 0},
        {1, false, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "HIDDEN", "HIDDEN"}, 0},
        {0, true, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "DEFAULTS", "ROM_SETTINGS"}, 5},
        {1, true, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "HIDDEN", "HIDDEN"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide " << c.hide << " running " << c.running);
        RegistryValues values = PlainSettings();
        values["HideAdvancedOptions"] = c.hide;
        // A fatal failure inside Load returns only from Load, so the wrapper is needed to stop the
        // test before it uses a plug-in that did not load.
        ASSERT_NO_FATAL_FAILURE(Load(values));
        if (c.running) {
            ASSERT_NO_FATAL_FAILURE(StartGame());
        }
        SheetSession session(*plugin, Parent());
        ASSERT_NE(session.Sheet(), nullptr);
        EXPECT_EQ(session.CurrentPage(), c.firstPage);
        if (c.running) {
            EXPECT_EQ(GetWindow(session.Sheet(), GW_OWNER), Parent());
            EXPECT_FALSE(IsWindowEnabled(Parent())) << "the sheet is modal over the host";
        }
        ExpectPages(session, c.templates);
        Close(session, false);
    }
}

// Pages 3 to 5 are not shown here, so the expected values come from the first three pages and from
// the whole set written along with them.
TEST_F(ConfigSheetTest, OkWritesWhatTheShownPagesChose) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    SetPluginValue("TexRectOnly", 1); // differs from memory: any write puts 0 back
    SheetSession session(*plugin);
    HWND general = session.ShowPage(0);
    SetBox(general, 1066, false); // Enable Fog
    ChooseRow(general, 1000, 5);  // 800 x 600 (no display modes listed: all sizes)
    ChooseRow(general, 1065, 1);  // OpenGL
    ChooseRow(general, 1091, 0);  // 16-bit
    HWND directX = session.ShowPage(1);
    // The stored combiner is the row plus one: row 7 is expected back as 8.
    ChooseRow(directX, 1089, 7); // Pixel Shader
    ChooseRow(directX, 1131, 2); // Display Frame Per Second
    SetControlText(directX, 1132, "80ff0000");
    // Setting the position by message does not notify the page, so the value expected after OK has
    // to be read from the slider itself.
    Send(Control(directX, 1092), TBM_SETPOS, TRUE, 1);
    Send(Control(directX, 1093), TBM_SETPOS, TRUE, 1);
    HWND openGL = session.ShowPage(2);
    ChooseRow(openGL, 1088, 3); // OpenGL 1.4
    ChooseRow(openGL, 1056, 1); // 32-bit
    Close(session, true);

    // Read only after Close, since pressing OK is what makes the pages write.
    const RegistryValues after = ReadPluginValues();
    const std::pair<const char*, DWORD> expected[] = {
        {"EnableFog", 0},
        {"WinModeWidth", 800},
        {"WinModeHeight", 600},
        {"ColorQuality", 1},
        {"DirectXCombiner", 8},
        {"DisplayOnscreenFPS", 2},
        {"FPSColor", 0x80FF0000},
        {"DirectXAntiAliasingValue", 0}, // position 1 stores 0
        {"DirectXAnisotropyValue", 1},
        {"OpenGLRenderSetting", 4},
        {"OpenGLDepthBufferSetting", 32},
        // The General page's OK ran first and chose the kind from the setting it found.
        {"RenderEngine", 0},
        {"TexRectOnly", 0},
        {"ForceSoftwareTnL", 1},
    };
    for (const auto& [name, value] : expected) {
        // The presence check must stop the test first, because at() throws when the name is
        // missing.
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), value) << name;
    }
}

TEST_F(ConfigSheetTest, CancelWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    SetPluginValue("TexRectOnly", 1);
    SetPluginValue("OpenGLVertexClipper", 1);
    // Taken after the two edits above, so the snapshot holds 1 for both names. A write of the
    // whole set would put 0 back and break the comparison at the end.
    const RegistryValues before = ReadPluginValues();
    SheetSession session(*plugin);
    HWND general = session.ShowPage(0);
    SetBox(general, 1066, false);
    ChooseRow(general, 1000, 2);
    HWND directX = session.ShowPage(1);
    ChooseRow(directX, 1089, 3);
    SetControlText(directX, 1132, "00000000");
    HWND openGL = session.ShowPage(2);
    ChooseRow(openGL, 1088, 1);
    Close(session, false);
    // Comparing whole maps also catches values that were added or removed, not just changed ones.
    EXPECT_EQ(ReadPluginValues(), before);
}

// Two check boxes on the General page bypass OK. The registry is read while the sheet is still
// open, to show that the click did the writing, and again after Cancel, to show that nothing is
// rolled back.
TEST_F(ConfigSheetTest, ClicksOnTooltipsAndHiddenOptionsWriteAtOnceAndCancelKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    SetPluginValue("TexRectOnly", 1);
    SetPluginValue("OpenGLVertexClipper", 1);
    {
        SheetSession session(*plugin);
        HWND general = session.ShowPage(0);
        // Checked as visible first, so that finding the same ids hidden after the click proves a
        // change.
        const int advanced[] = {1066, 1118, 1110, 1069, 1156};
        for (int id : advanced)
            EXPECT_TRUE(Visible(general, id)) << id;
        session.ShowPage(2); // clears the OpenGL vertex clipper in memory
        general = session.ShowPage(0);
        ClickBox(general, 1140); // Hide Advanced Options
        for (int id : advanced)
            EXPECT_FALSE(Visible(general, id)) << id;
        EXPECT_EQ(PluginValue("HideAdvancedOptions"), 1u);
        EXPECT_EQ(PluginValue("TexRectOnly"), 0u) << "the click writes the whole set";
        EXPECT_EQ(PluginValue("OpenGLVertexClipper"), 0u);
        ClickBox(general, 1108); // Display Tooltips
        EXPECT_EQ(PluginValue("DisplayTooltip"), 1u);
        Close(session, false);
    }
    EXPECT_EQ(PluginValue("HideAdvancedOptions"), 1u);
    EXPECT_EQ(PluginValue("DisplayTooltip"), 1u);

    // The next opening hides the advanced controls of the first three pages.
    SheetSession session(*plugin);
    // The same loaded copy is used without another Load, so the hidden state takes effect at the
    // next opening, not only at the next start of the plug-in.
    EXPECT_EQ(TemplateOf(session.ShowPage(4)), "HIDDEN");
    HWND directX = session.ShowPage(1);
    const int kept[] = {1129, 1089, 1071, 1086, 1070};
    for (int id : kept)
        EXPECT_TRUE(Visible(directX, id)) << id;
    const int gone[] = {1056, 1131, 1132, 1090, 1092, 1093, 1072, 1073, 1142,
                        1145, 1146, 1136, 1094, 1095, 1097, 1096, 1128, 1130};
    for (int id : gone)
        EXPECT_FALSE(Visible(directX, id)) << id;
    // Ids are unique only within a page: 1056, 1071 and 1073 were checked on the DirectX page too,
    // so each lookup needs the right page window.
    HWND openGL = session.ShowPage(2);
    EXPECT_TRUE(Visible(openGL, 1088));
    EXPECT_TRUE(Visible(openGL, 1071));
    EXPECT_FALSE(Visible(openGL, 1056));
    EXPECT_FALSE(Visible(openGL, 1073));
    Close(session, false);
}

// Two page numbers are remembered, one without a game and one with a game running. Without a game
// it goes 0, then 2; with one it goes 5, 4, 5. Every sheet here closes with Cancel, so remembering
// does not depend on OK. The inner blocks destroy each session before the next one opens.
TEST_F(ConfigSheetTest, EachGameStateOpensOnItsRememberedPage) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    {
        SheetSession session(*plugin);
        EXPECT_EQ(session.CurrentPage(), 0);
        session.ShowPage(2);
        Close(session, false);
    }
    {
        SheetSession session(*plugin);
        EXPECT_EQ(session.CurrentPage(), 2);
        session.ShowPage(5); // "NOT_AVAILABLE" records nothing
        Close(session, false);
    }
    ASSERT_NO_FATAL_FAILURE(StartGame());
    {
        SheetSession session(*plugin, Parent());
        // Page 5 is the starting value for a running game; the 2 recorded without a game has no
        // effect on it.
        EXPECT_EQ(session.CurrentPage(), 5);
        session.ShowPage(1);
        session.ShowPage(4); // "DEFAULTS" records itself
        Close(session, false);
    }
    {
        SheetSession session(*plugin, Parent());
        // Pages 1 and 4 were both shown last time, and the later one wins.
        EXPECT_EQ(session.CurrentPage(), 4);
        session.ShowPage(3);
        session.ShowPage(5); // "ROM_SETTINGS" records itself while the game runs
        Close(session, false);
    }
    {
        SheetSession session(*plugin, Parent());
        EXPECT_EQ(session.CurrentPage(), 5);
        Close(session, false);
    }
    game->Close();
    SheetSession session(*plugin);
    // Still 2: neither the visit to page 5 without a game nor the pages recorded during the game
    // replaced it.
    EXPECT_EQ(session.CurrentPage(), 2);
    Close(session, false);
}

TEST_F(ConfigSheetTest, ARunningGameKeepsItsDeviceSettings) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    SheetSession session(*plugin, Parent());
    HWND general = session.ShowPage(0);
    // The render kind, window size and colour depth lists are locked while the game runs; the next
    // loop covers controls that stay usable.
    for (int id : {1065, 1000, 1091})
        EXPECT_FALSE(Enabled(general, id)) << id;
    for (int id : {1001, 1085, 1066, 1108, 1140})
        EXPECT_TRUE(Enabled(general, id)) << id;

    // The lists the host's desktop gave: "Default Hz" first, the window sizes below the
    // largest full-screen mode.
    EXPECT_EQ(RowText(general, 1085, 0), "Default Hz");
    EXPECT_EQ(ChosenRow(general, 1085), 0);
    for (int row = 1; row < RowCount(general, 1085); row++) {
        const std::string text = RowText(general, 1085, row);
        EXPECT_EQ(text.substr(text.size() - 3), " Hz") << text;
    }
    const int modes = RowCount(general, 1001);
    // Guards the modes - 1 below, which would ask for row -1 of an empty list.
    ASSERT_GT(modes, 0);
    unsigned largestWidth = 0, largestHeight = 0;
    // The last row is taken as the largest mode; sscanf returns 2 only when both numbers were
    // read.
    ASSERT_EQ(std::sscanf(RowText(general, 1001, modes - 1).c_str(), "%u x %u", &largestWidth,
                          &largestHeight),
              2);
    const int sizes = RowCount(general, 1000);
    ASSERT_GT(sizes, 0);
    unsigned width = 0, height = 0;
    ASSERT_EQ(std::sscanf(RowText(general, 1000, sizes - 1).c_str(), "%u x %u", &width, &height),
              2);
    // The last window size must be smaller in at least one direction. Against a largest mode of
    // 1920 x 1080, 1600 x 1200 passes because it is narrower, while 1920 x 1080 itself fails.
    EXPECT_FALSE(width >= largestWidth && height >= largestHeight);
    EXPECT_EQ(RowText(general, 1000, 0), "320 x 240");

    HWND directX = session.ShowPage(1);
    for (int id : {1089, 1090, 1056, 1086, 1092, 1093})
        EXPECT_FALSE(Enabled(directX, id)) << id;
    for (int id : {1070, 1131, 1132})
        EXPECT_TRUE(Enabled(directX, id)) << id;
    HWND openGL = session.ShowPage(2);
    EXPECT_FALSE(Enabled(openGL, 1088));
    EXPECT_FALSE(Enabled(openGL, 1056));
    Close(session, true);

    // OK with the locked kind list leaves 9 here, whereas the test that picked the OpenGL row ends
    // with 0.
    EXPECT_EQ(PluginValue("RenderEngine"), 9u);
    // The game goes on with its devices and closes cleanly.
    SheetSession again(*plugin, Parent());
    EXPECT_EQ(again.CurrentPage(), 2);
    Close(again, false);
}

TEST_F(ConfigSheetTest, DirectXPageShowsTheAdapterAndItsLimits) {
    RegistryValues values = PlainSettings();
    // These limits must be in the key before Load. The stored 16 exceeds the maximum of 12, so
    // showing the page is expected to bring it down to 12.
    values["DirectXMaxFSAA"] = 12;
    values["DirectXAntiAliasingValue"] = 16; // above the maximum
    values["DirectXMaxAnisotropy"] = 0;
    values["FPSColor"] = 0x80FF0000;
    values["DirectXCombiner"] = 5;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    SheetSession session(*plugin);
    HWND page = session.ShowPage(1);
    // No InitiateGFX yet: the adapter has not been probed.
    EXPECT_EQ(ControlText(page, 1129), "Adapter:  HAL, Driver Version: 0.0.0.0");
    // Read with the sheet open and OK not pressed, so showing the page is what wrote the value.
    EXPECT_EQ(PluginValue("DirectXAntiAliasingValue"), 12u) << "lowered and written at once";
    EXPECT_EQ(Send(Control(page, 1092), TBM_GETRANGEMAX), 12);
    EXPECT_EQ(Send(Control(page, 1092), TBM_GETPOS), 12);
    // Both ends count as ticks: from 0 to 12 they stand at 0, 3, 6, 9 and 12.
    EXPECT_EQ(Send(Control(page, 1092), TBM_GETNUMTICS), 5); // every 3 positions
    EXPECT_TRUE(Enabled(page, 1092));
    EXPECT_EQ(ControlText(page, 1094), "Full Screen Anti-Aliasing: 12 X");
    EXPECT_EQ(ControlText(page, 1097), "12 X");
    // A maximum of 0 leaves nothing to choose, so the slider is disabled with an empty range.
    EXPECT_FALSE(Enabled(page, 1093));
    EXPECT_EQ(Send(Control(page, 1093), TBM_GETRANGEMAX), 0);
    EXPECT_EQ(ControlText(page, 1096), "0 X");
    EXPECT_EQ(ControlText(page, 1095), "Anisotropic Filtering: 0 X");
    EXPECT_EQ(ControlText(page, 1132), "80FF0000");
    // The reverse of what OK does: stored 5 selects row 4.
    EXPECT_EQ(ChosenRow(page, 1089), 4);
    EXPECT_EQ(RowText(page, 1089, 4), "Limited 2 stage combiner");
    EXPECT_EQ(ChosenRow(page, 1090), 1);
    EXPECT_EQ(RowText(page, 1090, 1), "Flip (def)");
    EXPECT_EQ(ChosenRow(page, 1128), 0);
    EXPECT_FALSE(Visible(page, 1128));
    EXPECT_FALSE(Visible(page, 1130));

    // Moving the thumb updates the caption; OK is not needed for that.
    Send(Control(page, 1092), TBM_SETPOS, TRUE, 3);
    // The scroll message is sent by hand because TBM_SETPOS does not produce one. Its low word is
    // the scroll code, its high word the thumb position.
    Send(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 3),
         reinterpret_cast<LPARAM>(Control(page, 1092)));
    EXPECT_EQ(ControlText(page, 1094), "Full Screen Anti-Aliasing: 3 X");
    Send(Control(page, 1092), TBM_SETPOS, TRUE, 6);
    // The slider now stands at 6 but the caption stays at 3 X, so this scroll code does not
    // refresh it.
    Send(page, WM_HSCROLL, MAKEWPARAM(TB_LINEDOWN, 0),
         reinterpret_cast<LPARAM>(Control(page, 1092)));
    EXPECT_EQ(ControlText(page, 1094), "Full Screen Anti-Aliasing: 3 X");
    Close(session, false);
    EXPECT_EQ(PluginValue("DirectXAntiAliasingValue"), 12u) << "Cancel does not undo the lowering";
}

// Showing the OpenGL page clears the clipper in memory only. The registry keeps 1 through Cancel,
// and the cleared value outlives the session until another page's OK writes the whole set.
TEST_F(ConfigSheetTest, OpenGLPageSwitchesTheVertexClipperOff) {
    RegistryValues values = PlainSettings();
    values["OpenGLVertexClipper"] = 1;
    values["OpenGLRenderSetting"] = 7;
    values["OpenGLDepthBufferSetting"] = 32;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    {
        SheetSession session(*plugin);
        HWND page = session.ShowPage(2);
        EXPECT_FALSE(Visible(page, 1155));
        EXPECT_FALSE(Enabled(page, 1155));
        EXPECT_FALSE(BoxChecked(page, 1155));
        EXPECT_EQ(RowCount(page, 1088), 7);
        // Rows do not follow the stored number evenly: 7 selects row 5 here, while row 3 is stored
        // as 4 in the OK test.
        EXPECT_EQ(ChosenRow(page, 1088), 5);
        EXPECT_EQ(RowText(page, 1088, 5), "OpenGL for Nvidia GeForce or better ");
        EXPECT_EQ(ChosenRow(page, 1056), 1);
        Close(session, false);
    }
    EXPECT_EQ(PluginValue("OpenGLVertexClipper"), 1u) << "Cancel writes nothing";
    SheetSession session(*plugin);
    session.ShowPage(1);
    Close(session, true); // the DirectX page's write stores the cleared clipper
    EXPECT_EQ(PluginValue("OpenGLVertexClipper"), 0u);
    // The OpenGL page was not shown in this second session, so its setting must come through the
    // DirectX page's write unchanged.
    EXPECT_EQ(PluginValue("OpenGLRenderSetting"), 7u);
}

TEST_F(ConfigSheetTest, AboutShowsTheInformationBoxWithoutOwner) {
    ASSERT_NO_FATAL_FAILURE(Load(PlainSettings()));
    SheetSession session(*plugin);
    HWND page = session.ShowPage(0);
    // Posted, not sent: the click opens a modal box, and a send would not return until that box
    // closed.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(1082, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(page, 1082)));
    HWND box = session.WaitForOtherWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box), "Vessiko's Vant Video Build 6.2.0");
    char text[512] = {};
    // 0xFFFF is the control id Windows gives the text of a message box.
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ(text, "Vessiko's Vant Video Build 6.2.0 (Unofficial)\nDirectX 8\nOpenGL "
                       "1.1-1.4/ATI/Nvidia TNT/Geforce Extension\nBased on Vant's 6.1.1 beta 10 "
                       "source code");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Gives the box time to go away before Close, which expects the sheet to shut and no window to
    // remain.
    PumpFor(100);
    Close(session, false);
}

} // namespace
