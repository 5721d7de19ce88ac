/*
 * Pins the help texts of the configuration dialogs: the size of the table, its first and last row,
 * exact wording, and that the option controls of the pages have an entry. FindTooltip maps a
 * control id to a row and gives null for an id without one, so the tests check the row before they
 * read it. Ids are mostly written as numbers, which ties the table to the ids themselves and not
 * just to their constants.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/config_control_ids.h"
#include "config/tooltip_table.h"

namespace {

// The common ending of the game setting texts. It starts with two line feeds, so the part before
// it must not end with its own.
const std::string kGameSettingEnd =
    "\n\nWhen a game is not running, it is the default value (for all games), available values "
    "are on/off.\nWhen a game is running, it is the game setting. Three available setting are "
    "on/off/as default.";

bool EndsWith(const std::string& text, const std::string& end) {
    // The length is checked first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(TooltipTable, SixtySixRowsWithUniqueIdsTitlesAndTexts) {
    EXPECT_EQ(g_tooltipCount, 66u);
    std::set<uint32_t> ids;
    for (const TooltipEntry& row : g_tooltipTable) {
        // insert reports false in its second member when the id is already in the set, which is
        // how a duplicate row is caught.
        EXPECT_TRUE(ids.insert(row.controlId).second) << "twice: " << row.controlId;
        // Stops the test at a null pointer, since building a std::string from null below would be
        // undefined.
        ASSERT_NE(row.title, nullptr) << row.controlId;
        ASSERT_NE(row.text, nullptr) << row.controlId;
        EXPECT_GT(std::string(row.title).size(), 0u) << row.controlId;
        EXPECT_GT(std::string(row.text).size(), 0u) << row.controlId;
    }
    // The first and last rows fix both ends of the table; index 65 is valid because the count is
    // 66.
    EXPECT_EQ(g_tooltipTable[0].controlId, 1065u);
    EXPECT_EQ(g_tooltipTable[65].controlId, 1150u);
}

TEST(TooltipTable, LookupByControlId) {
    // Texts are compared to the letter, spelling and line feeds included, so any edit to these
    // rows of the table has to be repeated here.
    const struct {
        uint32_t id;
        const char* title;
        const char* text; // nullptr: not compared
    } cases[] = {
        {1065, "Render Engine", nullptr},
        {1078, "Teture enhancement control", nullptr},
        {1139, "For small textures only",
         "If enabled, texture enhancement will be done only for textures width+height <=128\n"},
        {1138, "For TxtRect ucode only",
         "If enabled, texture enhancement will be done only for TxtRect ucode\n"},
        {1126, "Frame Buffer Write Back Control",
         "Control the frequency of frame buffer writing back to RDRAM\n"},
        {1080, "Default options or Rom specific settings",
         "\nWhen a game is not running, it is the default value (for all games).\nWhen a game is "
         "running, it is the game setting."},
        {1132, "Onscreen FPS Display Text Color",
         "Color must be in 32bit HEX format, as AARRGGBB, AA=alpha, RR=red, GG=green, BB=Blue\n"
         "Data must be entered exactly in 8 hex numbers, or the entered value won't be accepted."},
        {1137, "Sets CI width and ratio",
         "No - doesnt set CI ratio and width\nNTSC - sets CI width and ratio according to NTSC "
         "standards\nPAL - sets CI width and ratio according to PAL specs\n"},
        {1150, "Enables Texture LOD (Level of Detail)", nullptr},
    };
    for (const auto& c : cases) {
        const TooltipEntry* row = FindTooltip(c.id);
        // Must stop the test on null, because the checks after it read through the pointer.
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->controlId, c.id);
        EXPECT_STREQ(row->title, c.title);
        if (c.text != nullptr) {
            EXPECT_STREQ(row->text, c.text) << c.id;
        }
    }
    // The About button, labels without an id and unknown ids have no row.
    for (uint32_t id : {uint32_t(IDC_ABOUT), 0xFFFFu, 0u, 1071u, 9999u})
        EXPECT_EQ(FindTooltip(id), nullptr) << id;
}

TEST(TooltipTable, TheScreenUpdateLabelAndListShareTheTitleNotTheText) {
    const TooltipEntry* label = FindTooltip(IDC_SCREEN_UPDATE_LABEL);
    const TooltipEntry* list = FindTooltip(IDC_SCREEN_UPDATE);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(label->title, list->title);
    // The texts differ in how they begin: the list's text is a line feed and then the lines, and
    // the label's is only checked from those lines onward.
    EXPECT_STRNE(label->text, list->text);
    const std::string lines = "At VI origin update (default)\nAt VI origin change\nAt CI change\n"
                              "At the 1st CI change\nAt the 1st drawing\n\n";
    EXPECT_EQ(list->text, "\n" + lines +
                              "When a game is not running, it is the default value (for all "
                              "games).\nWhen a game is running, it is the game setting.");
    // Only the ending is compared, so whatever the label says before the five choices is left
    // open.
    EXPECT_TRUE(EndsWith(label->text, lines + "When a game is not running, it is the default "
                                              "value (for all games).\nWhen a game is running, "
                                              "it is the game setting."));
}

TEST(TooltipTable, GameSettingsEndInTheSameTwoSentences) {
    for (uint32_t id : {1055u, 1101u, 1050u, 1061u, 1079u, 1117u}) {
        const TooltipEntry* row = FindTooltip(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_TRUE(EndsWith(row->text, kGameSettingEnd)) << id;
    }
    // The loop above has already stopped the test if 1055 had no row, so the result can be read
    // directly. The full comparison shows that nothing stands between the sentence and the common
    // ending.
    EXPECT_EQ(std::string(FindTooltip(1055)->text),
              "Use this option if you have opaque/transparency problems with certain games." +
                  kGameSettingEnd);
}

TEST(TooltipTable, TheFrameBufferHelpEndsWithTheEmulatorLevel) {
    const std::string text = FindTooltip(IDC_FRAME_BUFFER)->text;
    const std::string before = "- Write Back Every Frame,       a complete emulation, very slow\n";
    const size_t at = text.find(before);
    // Needed before the arithmetic below: adding to npos would wrap to a small offset and cut the
    // text at the wrong place.
    ASSERT_NE(at, std::string::npos);
    const std::string last = text.substr(at + before.size());
    // rfind with position 0 can match only at the start, so this is a prefix test. It also rules
    // out an empty remainder, for which the next check would pass, as both sides would then be
    // npos.
    EXPECT_EQ(last.rfind("- With Emulator", 0), 0u) << last;
    EXPECT_EQ(last.find('\n'), last.size() - 1) << "one more line, ended by a line feed";
}

// Every control that edits an option on any page has a row.
TEST(TooltipTable, EveryOptionControlOfEveryPageHasARow) {
    // The list holds 65 different ids. Together with 1080, which the lookup test finds, they
    // account for all 66 rows, so a new option control needs a row, an entry here and a higher
    // count in the first test.
    const int controls[] = {// "OPTIONS"
                            1065, 1000, 1001, 1091, 1085, 1108, 1140, 1066, 1069, 1118, 1156, 1110,
                            // "DIRECTX"
                            1089, 1090, 1056, 1131, 1132, 1086, 1070, 1092, 1093,
                            // "OPENGL"
                            1088, 1155,
                            // "TEXTURES"
                            1125, 1077, 1098, 1076, 1078, 1138, 1139, 1141, 1144,
                            // "DEFAULTS"
                            1055, 1061, 1101, 1050, 1059, 1124, 1126, 1133, 1134, 1135, 1121,
                            // "ROM_SETTINGS"
                            1116, 1083, 1079, 1109, 1107, 1074, 1117, 1123, 1119, 1147, 1106, 1148,
                            1105, 1150, 1102, 1120, 1104, 1087, 1099, 1112, 1137, 1114};
    for (int id : controls)
        EXPECT_NE(FindTooltip(uint32_t(id)), nullptr) << id;
}

} // namespace
