/*
 * Checks how the configuration sheet is put together: the title, template and kind of each page,
 * the page it opens on, and its caption. The page choice depends on two flags, whether advanced
 * options are hidden and whether a game is running. The opening page is kept in two globals, one
 * for each game state, which RecordActivePage updates and SheetStartPage reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config_pages.h"

namespace {

struct PageCase {
    bool hideAdvanced;
    bool gameRunning;
    const char* templates[kConfigPageCount];
};

// Hiding the advanced options wins over the game state: the last two pages are then HIDDEN whether
// or not a game runs. Otherwise only the last page depends on the game.
TEST(ConfigPages, TemplatesFollowHiddenOptionsAndGameState) {
    const PageCase cases[] = {
        {false, false, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "DEFAULTS", "NOT_AVAILABLE"}},
        {false, true, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "DEFAULTS", "ROM_SETTINGS"}},
        {true, false, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "HIDDEN", "HIDDEN"}},
        {true, true, {"OPTIONS", "DIRECTX", "OPENGL", "TEXTURES", "HIDDEN", "HIDDEN"}},
    };
    const char* titles[kConfigPageCount] = {
        "General Options",     "DirectX", "OpenGL", "Texture Enhancement", "Game Default Options",
        "Current Game Options"};
    for (const PageCase& c : cases) {
        auto pages = ChooseConfigPages(c.hideAdvanced, c.gameRunning);
        for (int i = 0; i < kConfigPageCount; i++) {
            SCOPED_TRACE(testing::Message() << "hide " << c.hideAdvanced << " running "
                                            << c.gameRunning << " page " << i);
            EXPECT_STREQ(pages[i].title, titles[i]);
            EXPECT_STREQ(pages[i].templateName, c.templates[i]);
            bool placeholder = std::strcmp(c.templates[i], "HIDDEN") == 0 ||
                               std::strcmp(c.templates[i], "NOT_AVAILABLE") == 0;
            // Comparing the two conditions checks both directions, so a real page marked as a
            // placeholder fails as well.
            EXPECT_EQ(pages[i].kind == ConfigPageKind::Placeholder, placeholder);
        }
    }
}

TEST(ConfigPages, EachTemplateHasItsOwnProcedure) {
    // Of the four flag combinations, only this one gives all six pages a real template.
    auto pages = ChooseConfigPages(false, true);
    const ConfigPageKind kinds[kConfigPageCount] = {
        ConfigPageKind::General, ConfigPageKind::DirectX,      ConfigPageKind::OpenGL,
        ConfigPageKind::Texture, ConfigPageKind::GameDefaults, ConfigPageKind::CurrentGame};
    for (int i = 0; i < kConfigPageCount; i++)
        EXPECT_EQ(pages[i].kind, kinds[i]) << i;
}

class StartPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Page 5 is "Current Game Options" and page 0 "General Options".
        g_sheetStartPageRunning = 5;
        g_sheetStartPageIdle = 0;
    }
    // The globals outlive a test, so they are put back for whichever test runs next.
    void TearDown() override { SetUp(); }
};

TEST_F(StartPageTest, FirstOpeningShowsTheCurrentGamePageDuringAGameAndGeneralOtherwise) {
    EXPECT_EQ(SheetStartPage(true), 5);
    EXPECT_EQ(SheetStartPage(false), 0);
}

TEST_F(StartPageTest, EachGameStateRemembersItsOwnPage) {
    RecordActivePage(2, false); // left on OpenGL without a game
    EXPECT_EQ(SheetStartPage(false), 2);
    EXPECT_EQ(SheetStartPage(true), 5);
    RecordActivePage(1, true);
    EXPECT_EQ(SheetStartPage(true), 1);
    EXPECT_EQ(SheetStartPage(false), 2);
}

TEST_F(StartPageTest, TheCurrentGamePageRecordsItselfOnlyWhileAGameRuns) {
    RecordActivePage(3, false);
    // Ignored, because page 5 is no real page without a game; the 3 recorded before it stays.
    RecordActivePage(5, false);
    EXPECT_EQ(SheetStartPage(false), 3);
    RecordActivePage(0, true);
    RecordActivePage(5, true);
    EXPECT_EQ(SheetStartPage(true), 5);
}

TEST(ConfigPages, CaptionNamesBuildAndVersion) {
    char caption[128];
    FormatSheetCaption(caption, sizeof caption);
    EXPECT_STREQ(caption, "Vessiko's Vant Video Build 6.2.0 Configuration");
    // Eight bytes hold seven characters and the terminator, so the caption is cut but still a
    // valid string.
    char small[8];
    FormatSheetCaption(small, sizeof small);
    EXPECT_STREQ(small, "Vessiko");
}

} // namespace
