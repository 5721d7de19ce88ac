/*
 * Tests the loading, lookup, creation and saving of a text file of per-game settings, against a
 * real file in a scratch directory. A typical test writes text to disk, loads it into the global
 * list g_gameDatabase, finds or creates an entry by crc1, crc2 and country, changes values in
 * memory, saves, and compares the file byte for byte. A save is a merge: the sections on disk are
 * replaced where they stand by entries from memory, other lines are copied, and the remaining
 * entries are appended. Because the list is global, it is cleared around each test and before a
 * reload. Saves go through a temporary file beside the database, so several tests block or plant a
 * file of that name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "shell/game_database.h"
#include "shell/options.h"

namespace {

// Gives each test an empty directory, a fake platform whose module directory points there, and an
// empty list. Nothing is loaded in SetUp: a test chooses whether the file exists at all, which
// matters because a load or save without a file reports failure.
class GameDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture that run at the
        // same time in separate processes do not share a file.
        directory = std::filesystem::temp_directory_path() /
                    (std::string("vant_db_") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut off may have left its directory behind; an old database or temporary
        // file in it would change what the load and save tests see.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        // The slash belongs to the value: the file name is joined straight to the module
        // directory, and the result must be the path that File() gives.
        platform.moduleDirectory = directory.string() + "/";
        ClearGameDatabase();
        // The file name is a global setting as well, so it is put back to the default that File()
        // spells out.
        SetGameDatabaseFileName(kGameDatabaseFileName);
    }
    void TearDown() override {
        // Empties the global list so that no entry of this test is found by the next one.
        ClearGameDatabase();
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path File() const { return directory / "VantVideo6.1.0.ini"; }
    // Binary mode keeps carriage returns, NUL bytes and line feeds exactly as given on platforms
    // that translate line ends. The stream is a temporary, so the text is flushed and the file
    // closed by the end of the statement.
    void WriteFile(const std::string& text) const {
        std::ofstream(File(), std::ios::binary) << text;
    }
    // Reads in binary mode too, so the comparisons see the real line ends: saved sections use a
    // bare line feed while copied lines may keep their carriage return.
    std::string ReadFile() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces both the file and the list, then returns the last entry loaded. The result refers
    // into g_gameDatabase, so it must not be used after another Load, a clear, or the creation of
    // an entry, which may move the list's storage.
    const GameDatabaseEntry& Load(const std::string& text) {
        ClearGameDatabase();
        WriteFile(text);
        EXPECT_TRUE(LoadGameDatabase());
        // Stands in when the text holds no section, as with a file of comments: calling back() on
        // an empty list would be undefined.
        static GameDatabaseEntry none{};
        return g_gameDatabase.empty() ? none : g_gameDatabase.back();
    }

    // Records the messages shown to the user, which lets tests count the errors of failed saves.
    FakePlatform platform;
    std::filesystem::path directory;
};

// One settings line, the entry field it should change, and the number expected there. The member
// pointer lets a single loop check fields of different names.
struct LineCase {
    const char* line;
    int32_t GameDatabaseEntry::*field;
    int32_t value;
};

// Each line is loaded alone under one section, so a value can come from that line or from the new
// entry's defaults and from nowhere else.
TEST_F(GameDatabaseTest, ValueLinesAsTheFormatReadsThem) {
    using E = GameDatabaseEntry;
    // The keys differ in how they read their value. Sizes take the last three characters:
    // "VIWidth=1024" gives "024", so 24, and "VIWidth=64" gives "=64", which is no number, so 0.
    // "RenderToTexture=12" takes the last character, 2, while FrameBufferEmulation reads the whole
    // number and stops at 2147483647. ZHack is set by its presence, even as "ZHack=0". Keys match
    // in any case and as a prefix, and trailing blanks or a carriage return are removed first.
    const LineCase cases[] = {
        {"VIWidth=320", &E::VIWidth, 320},
        {"VIWidth=1024", &E::VIWidth, 24},
        {"VIWidth=64", &E::VIWidth, 0},
        {"VIHeight=240", &E::VIHeight, 240},
        {"viheight=-12", &E::VIHeight, -12},
        {"FrameBufferEmulation=10", &E::FrameBufferEmulation, 10},
        {"FrameBufferEmulation=4", &E::FrameBufferEmulation, 4},
        {"FrameBufferEmulation", &E::FrameBufferEmulation, 0},
        {"FrameBufferEmulation=99999999999", &E::FrameBufferEmulation, 2147483647},
        {"RenderToTexture=12", &E::RenderToTexture, 2},
        {"RenderToTexture=3", &E::RenderToTexture, 3},
        {"ZHack=0", &E::ZHack, 1},
        {"zhack", &E::ZHack, 1},
        {"DisableCullingAnything", &E::DisableCulling, 1},
        {"FastTextureCRC=2", &E::FastTextureCRC, 2},
        {"AccurateTextureMapping=x", &E::AccurateTextureMapping, 0},
        {"ScreenUpdateSetting=7", &E::ScreenUpdateSetting, 7},
        {"UseCIWidthAndRatio=2", &E::UseCIWidthAndRatio, 2},
        {"FullTMEM=2", &E::FullTMEM, 2},
        {"ForceDepthBuffer=1   ", &E::ForceDepthBuffer, 1},
        {"EnableTxtLOD=1\r", &E::EnableTxtLOD, 1},
    };
    for (const LineCase& c : cases) {
        // The reference returned by Load is used before the next turn replaces the list.
        const GameDatabaseEntry& e = Load(std::string("{0000000100000002-45}\n") + c.line + "\n");
        ASSERT_EQ(g_gameDatabase.size(), 1u) << c.line;
        EXPECT_EQ(e.*c.field, c.value) << c.line;
    }
}

TEST_F(GameDatabaseTest, SectionsNamesAndNewEntryValues) {
    // Four sections come out: a normal one, "{}", a bare "{" and one with a 97-character key. The
    // first two lines precede any section and add no entry.
    Load("// comment\nVIWidth=320\n\n{0123456789ABCDEF-45}\r\nName=SUPER MARIO 64\r\n"
         "{}\n{\n{" +
         std::string(97, 'k') + "}\nName=" + std::string(90, 'n') + "\n");
    ASSERT_EQ(g_gameDatabase.size(), 4u);
    EXPECT_STREQ(g_gameDatabase[0].key, "0123456789ABCDEF-45");
    EXPECT_STREQ(g_gameDatabase[0].name, "SUPER MARIO 64");
    EXPECT_EQ(g_gameDatabase[0].VIWidth, -1); // the line before the first section is ignored
    // A size that no line sets stays -1, which differs from the 0 that other values start with; a
    // save leaves either one out.
    EXPECT_EQ(g_gameDatabase[0].VIHeight, -1);
    EXPECT_EQ(g_gameDatabase[0].FrameBufferEmulation, 0);
    EXPECT_STREQ(g_gameDatabase[1].key, "");
    EXPECT_STREQ(g_gameDatabase[2].key, ""); // a bare "{"
    // Keys and names are cut to 49 characters: 97 letters k and 90 letters n both come back as 49.
    EXPECT_EQ(std::string(g_gameDatabase[3].key), std::string(49, 'k'));
    EXPECT_EQ(std::string(g_gameDatabase[3].name), std::string(49, 'n'));
}

TEST_F(GameDatabaseTest, LongLinesDoNotLoseLaterSections) {
    // Both long lines pass 150 characters. The rest of such a line must neither be taken as lines
    // of its own nor swallow the section that follows; the key at the start of the second one
    // still counts, so ZHack becomes 1.
    Load("{0000000000000001-45}\nName=ONE\n/" + std::string(150, 'c') + "\nZHack" +
         std::string(150, ' ') + "x\n{0000000000000002-45}\nName=TWO\nVIWidth=320\n");
    ASSERT_EQ(g_gameDatabase.size(), 2u);
    EXPECT_STREQ(g_gameDatabase[0].name, "ONE");
    EXPECT_EQ(g_gameDatabase[0].ZHack, 1);
    EXPECT_STREQ(g_gameDatabase[1].name, "TWO");
    EXPECT_EQ(g_gameDatabase[1].VIWidth, 320);
}

TEST_F(GameDatabaseTest, MissingFileCannotBeLoaded) {
    // SetUp leaves the directory empty, so the load finds no file and reports it by its result.
    EXPECT_FALSE(LoadGameDatabase());
}

TEST_F(GameDatabaseTest, DuplicateSectionsAreFoundFirstAndRewrittenWhereTheyStood) {
    // The first and third keys differ in case alone and so name the same game, yet the load keeps
    // both as separate entries.
    Load("{0000000a0000000b-45}\nName=FIRST\nZHack\n"
         "{00000001000000fe-50}\nName=OTHER\n"
         "{0000000A0000000B-45}\nName=SECOND\nTexture1Hack\n");
    ASSERT_EQ(g_gameDatabase.size(), 3u);
    CurrentGameOptions options{};
    // The lookup ignores case and returns the first match, index 0. As nothing was created, the
    // dirty flag stays clear.
    EXPECT_EQ(FindOrCreateGameEntry(0xa, 0xb, 0x45, options), 0u);
    EXPECT_FALSE(IsGameDatabaseDirty());
    // Changing the second twin shows that each section gets its own entry back. The field is
    // written directly, which does not set the dirty flag; SaveGameDatabase writes all the same.
    g_gameDatabase[2].VIWidth = 400;
    ASSERT_TRUE(SaveGameDatabase());
    EXPECT_EQ(ReadFile(), "{0000000a0000000b-45}\nName=FIRST\nZHack\n\n"
                          "{00000001000000fe-50}\nName=OTHER\n\n"
                          "{0000000A0000000B-45}\nName=SECOND\nTexture1Hack\nVIWidth=400\n\n");
}

// The file may have changed since it was read: each of its sections takes the first entry
// of its key (in any case) not written yet, a section left over disappears, and the
// entries no section took follow in list order.
TEST_F(GameDatabaseTest, SectionsTakeTheFirstUnwrittenEntryOfTheirKeyInAnyCase) {
    Load("{aa}\nName=ONE\n{AA}\nName=TWO\n{bb}\nName=THREE\n{cc}\nName=FOUR\n");
    ASSERT_EQ(g_gameDatabase.size(), 4u);
    // Traced against the loaded list: {Aa} takes ONE, {dd} has no entry and goes, {aA} takes TWO,
    // {aa} finds both twins used and goes, {cc} takes FOUR. THREE was claimed by no section and is
    // appended. The keys are written in the entries' own case, not in that of the edited file.
    WriteFile("// edited\n{Aa}\n{dd}\n{aA}\n{aa}\n{cc}\n");
    ASSERT_TRUE(SaveGameDatabase());
    EXPECT_EQ(ReadFile(), "// edited\n{aa}\nName=ONE\n\n{AA}\nName=TWO\n\n{cc}\nName=FOUR\n\n"
                          "{bb}\nName=THREE\n\n");
}

TEST_F(GameDatabaseTest, RewriteKeepsCommentsAndStrayLinesAndAppendsNewGames) {
    // The text mixes line ends, a stray line before the first section, values equal to the
    // defaults, an inner comment and a key the load does not know, so one save shows how each kind
    // of line is treated.
    Load("// header comment\r\n"
         "stray line\n"
         "{0000000100000002-45}\n"
         "Name=GAME ONE\n"
         "FrameBufferEmulation=0\n"
         "VIWidth=-1\n"
         "/ inner comment\n"
         "unknown key\n"
         "{00000003000000ff-4a}\n"
         "{ffffffffffffffff-00}\n"
         "Name=GONE\n");
    ASSERT_EQ(g_gameDatabase.size(), 3u);
    g_gameDatabase.erase(g_gameDatabase.begin() + 2); // a section without entry disappears
    CurrentGameOptions options{};
    std::strcpy(options.name, "NEW GAME");
    // The key is built from the three numbers as lower-case hex, 8 + 8 + 2 digits: 0x12345678,
    // 0x9abcdef0 and 0x50 give "123456789abcdef0-50". No section has it, so an entry is added and
    // the list becomes dirty.
    size_t index = FindOrCreateGameEntry(0x12345678, 0x9abcdef0, 0x50, options);
    EXPECT_TRUE(IsGameDatabaseDirty());
    // Taken after the entry was created, since adding one may move the list and leave an earlier
    // reference dangling.
    GameDatabaseEntry& e = g_gameDatabase[index];
    e.AccurateTextureMapping = 2;
    e.NormalColorCombiner = 1;
    e.DisableTextureCRC = 1;
    e.TexRectScaleHack = 1;
    e.VIWidth = 320;
    // A height of 0 counts as not set: no VIHeight line is written, and the reload below gives the
    // default -1.
    e.VIHeight = 0;
    e.FrameBufferEmulation = 10;
    e.ScreenUpdateSetting = 4;
    e.EmulateClear = 1;
    g_gameDatabase[1].FullTMEM = 2;
    ASSERT_TRUE(SaveGameDatabase());
    EXPECT_FALSE(IsGameDatabaseDirty());
    // The defaults FrameBufferEmulation=0 and VIWidth=-1 are dropped from the first section, while
    // Name is written even when empty. Keys come out in the writer's fixed order rather than the
    // order of assignment, and each section ends with a blank line.
    EXPECT_EQ(ReadFile(), "// header comment\r\n"
                          "stray line\n"
                          "{0000000100000002-45}\nName=GAME ONE\n\n"
                          "/ inner comment\n"
                          "unknown key\n"
                          "{00000003000000ff-4a}\nName=\nFullTMEM=2\n\n"
                          "{123456789abcdef0-50}\nName=NEW GAME\n"
                          "AccurateTextureMapping=2\nNormalColorCombiner=1\nDisableTextureCRC\n"
                          "TexRectScaleHack\nVIWidth=320\nEmulateClear=1\n"
                          "FrameBufferEmulation=10\nScreenUpdateSetting=4\n\n");

    // And it reads back as it was written.
    ClearGameDatabase();
    ASSERT_TRUE(LoadGameDatabase());
    ASSERT_EQ(g_gameDatabase.size(), 3u);
    EXPECT_STREQ(g_gameDatabase[2].name, "NEW GAME");
    EXPECT_EQ(g_gameDatabase[2].FrameBufferEmulation, 10);
    EXPECT_EQ(g_gameDatabase[2].VIWidth, 320);
    EXPECT_EQ(g_gameDatabase[2].VIHeight, -1);
}

// A file saved as UTF-8 by an editor starts with a byte-order mark: it is no part of the
// first line, and a save keeps it at the start.
TEST_F(GameDatabaseTest, ByteOrderMarkIsNoPartOfTheFirstLineAndStaysAtTheStart) {
    // The three bytes that encode the byte-order mark in UTF-8.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string section =
        "{0000000100000002-03}\nName=PLAYER\nZHack\nFrameBufferEmulation=3\n";
    const std::string newGame = "{0000000700000008-09}\nName=\n\n";
    // The section added by the lookup of 7, 8, 9 below; it must come last, after the copied lines.
    const struct {
        const char* name;
        std::string file;
        std::string saved; // with a new game added
    } cases[] = {
        {"section first",
         mark + "{0000000100000002-03}\r\nName=PLAYER\r\nZHack\r\nFrameBufferEmulation=3\r\n"
                "// my note\r\n",
         mark + section + "\n// my note\r\n" + newGame},
        {"comment first", mark + "// my games\n" + section,
         mark + "// my games\n" + section + "\n" + newGame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file);
        ASSERT_EQ(g_gameDatabase.size(), 1u);
        EXPECT_STREQ(g_gameDatabase[0].key, "0000000100000002-03");
        EXPECT_STREQ(g_gameDatabase[0].name, "PLAYER");
        EXPECT_EQ(g_gameDatabase[0].ZHack, 1);
        EXPECT_EQ(g_gameDatabase[0].FrameBufferEmulation, 3);
        CurrentGameOptions options{};
        // If the mark stuck to the first line, that section would not open, and this lookup would
        // create a second entry for the same game instead of returning 0.
        EXPECT_EQ(FindOrCreateGameEntry(1, 2, 3, options), 0u);
        FindOrCreateGameEntry(7, 8, 9, options);
        ASSERT_TRUE(SaveGameDatabase());
        EXPECT_EQ(ReadFile(), c.saved);
    }
}

// Lines the load does not take (no section open yet, or no key it knows) are copied where
// they stood, as comments are; a section's keys are written from memory at its section line.
// So such a line stays in its section: after the section's keys, before the next section.
TEST_F(GameDatabaseTest, LinesTheLoadDoesNotTakeAreCopiedWhereTheyStood) {
    // Both lines before the first section look like valid settings. They must not reach the entry
    // that opens after them, and must still be in the file after a save.
    Load("VIWidth=320\n"
         "Name=NOBODY\n"
         "{0000000100000002-03}\n"
         "Name=PLAYER\n"
         "Note: needs the expansion pak\n"
         "ZHack\n"
         "   indented\n"
         "{0000000300000004-05}\n"
         "[my own section]\n");
    ASSERT_EQ(g_gameDatabase.size(), 2u);
    EXPECT_EQ(g_gameDatabase[0].VIWidth, -1);
    EXPECT_STREQ(g_gameDatabase[0].name, "PLAYER");
    // Returning ZHack to 0 must remove its line, and the new width must appear, although neither
    // change touches the lines copied around them.
    g_gameDatabase[0].ZHack = 0;
    g_gameDatabase[0].VIWidth = 400;
    ASSERT_TRUE(SaveGameDatabase());
    // The ZHack line stood between the note and the indented line. The load took it as a setting,
    // so it is not copied, and the two stray lines now follow each other after the keys.
    const std::string saved = "VIWidth=320\n"
                              "Name=NOBODY\n"
                              "{0000000100000002-03}\nName=PLAYER\nVIWidth=400\n\n"
                              "Note: needs the expansion pak\n"
                              "   indented\n"
                              "{0000000300000004-05}\nName=\n\n"
                              "[my own section]\n";
    EXPECT_EQ(ReadFile(), saved);

    // Read again, nothing has moved into another section, and a save changes nothing.
    ClearGameDatabase();
    ASSERT_TRUE(LoadGameDatabase());
    ASSERT_EQ(g_gameDatabase.size(), 2u);
    EXPECT_STREQ(g_gameDatabase[0].name, "PLAYER");
    EXPECT_EQ(g_gameDatabase[0].VIWidth, 400);
    EXPECT_STREQ(g_gameDatabase[1].name, "");
    ASSERT_TRUE(SaveGameDatabase());
    EXPECT_EQ(ReadFile(), saved);
}

// A NUL byte is no part of a line, and a carriage return alone ends a line as a line feed
// does: a damaged line never changes the section before or after it.
TEST_F(GameDatabaseTest, DamagedLinesNeverChangeANeighbouringSection) {
    // Built with a length of 1, because a string made from the literal "\0" would end at once and
    // be empty.
    const std::string nul(1, '\0');
    // All the damaged inputs hold the same two sections, so they share this result; a case with a
    // comment line adds that in front.
    const std::string saved = "{0000000100000002-03}\nName=FIRST\n\n"
                              "{0000000500000006-07}\nName=SECOND\nZHack\n\n";
    const struct {
        const char* name;
        std::string file;
        std::string saved;
    } cases[] = {
        {"NUL before a section",
         "{0000000100000002-03}\nName=FIRST\n" + nul +
             "{0000000500000006-07}\nName=SECOND\nZHack\n",
         saved},
        {"NUL inside a section key, a name and a key",
         "{0000000100000002-03}\nName=FI" + nul + "RST\n{00000005" + nul +
             "00000006-07}\nName=SECOND\nZHa" + nul + "ck\n",
         saved},
        {"carriage returns alone",
         "// mine\r{0000000100000002-03}\rName=FIRST\r{0000000500000006-07}\rName=SECOND\rZHack\r",
         "// mine\r" + saved},
        {"mixed line ends",
         "{0000000100000002-03}\r\nName=FIRST\n\r{0000000500000006-07}\rName=SECOND\r\nZHack",
         saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.file);
        // The second pass checks the file that the first pass saved: it must load to the same
        // entries and be written again without a change.
        for (const char* pass : {"as read", "read again after a save"}) {
            SCOPED_TRACE(pass);
            ASSERT_EQ(g_gameDatabase.size(), 2u);
            EXPECT_STREQ(g_gameDatabase[0].key, "0000000100000002-03");
            EXPECT_STREQ(g_gameDatabase[0].name, "FIRST");
            EXPECT_EQ(g_gameDatabase[0].ZHack, 0);
            EXPECT_STREQ(g_gameDatabase[1].key, "0000000500000006-07");
            EXPECT_STREQ(g_gameDatabase[1].name, "SECOND");
            EXPECT_EQ(g_gameDatabase[1].ZHack, 1);
            ASSERT_TRUE(SaveGameDatabase());
            EXPECT_EQ(ReadFile(), c.saved);
            // Prepares the next pass by reading the file just saved; after the second pass this
            // load goes unchecked.
            ClearGameDatabase();
            ASSERT_TRUE(LoadGameDatabase());
        }
    }
}

// Each entry's key, name and 27 values, in list order.
std::vector<std::string> EntryImages() {
    std::vector<std::string> images;
    for (const GameDatabaseEntry& e : g_gameDatabase) {
        std::string image = std::string(e.key) + '|' + e.name + '|';
        // Copies 27 * 4 = 108 raw bytes from the address of NormalColorCombiner. This relies on
        // that value being the first of the 27 and on the others following it without a gap; a
        // change to the entry's layout must be matched here.
        image.append(reinterpret_cast<const char*>(&e.NormalColorCombiner), 27 * sizeof(int32_t));
        images.push_back(image);
    }
    return images;
}

// What a save writes, the next load reads back the same, and a save of a file just saved
// changes nothing: no copied line becomes a byte-order mark, no name a second line, no size
// another number.
TEST_F(GameDatabaseTest, WhatASaveWritesReadsBackTheSame) {
    const std::string mark = "\xEF\xBB\xBF";
    // Lines that would form a section if the mark before them were taken as the start of the file.
    // Placed on the second line they are stray text, and must stay so through every save.
    const std::string playersLines =
        mark + "{0123456789abcdef-45}\nName=A GAME\nZHack\nVIWidth=320\n";
    // The mark cases turn on position. A blank line is normally not copied, but if a line starting
    // with the mark's bytes came first in the file, the next load would strip them, so a line feed
    // is put before it. When the file already starts with its own mark, that danger is gone and
    // the blank line is dropped. In names, a line end becomes '-' and trailing blanks go.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> games; // the internal names of games started, in turn
        std::string saved;
        std::vector<std::string> names; // the entries' names as read back
    } cases[] = {
        {"the mark's bytes after a carriage return", "\r" + mark, {}, "\n" + mark + "\n", {}},
        {"the mark's bytes after a line feed", "\n" + mark, {}, "\n" + mark + "\n", {}},
        {"a stray line that would become a section",
         "\n" + playersLines,
         {},
         "\n" + playersLines,
         {}},
        {"the mark's bytes after blanks and NUL bytes",
         std::string(" \0\r", 3) + mark + "x\n",
         {},
         "\n" + mark + "x\n",
         {}},
        {"the file's own mark, then the mark's bytes again",
         mark + "\n" + mark + "x\n",
         {},
         mark + mark + "x\n",
         {}},
        {"a name holding a carriage return",
         "// mine\r\n",
         {"BARS CR\rZHack"},
         "// mine\r\n{0000010000000000-45}\nName=BARS CR-ZHack\n\n",
         {"BARS CR-ZHack"}},
        {"a name holding a line feed",
         "",
         {"BARS LF\n{DEADBEEF}"},
         "{0000010000000000-45}\nName=BARS LF-{DEADBEEF}\n\n",
         {"BARS LF-{DEADBEEF}"}},
        {"names ending in a line end or in blanks",
         "",
         {"ENDS CR\r", "ENDS LF \n", "PADDED   "},
         "{0000010000000000-45}\nName=ENDS CR-\n\n{0000010100000000-45}\nName=ENDS LF -\n\n"
         "{0000010200000000-45}\nName=PADDED\n\n",
         {"ENDS CR-", "ENDS LF -", "PADDED"}},
        {"a name cut short before blanks",
         "{0000000100000002-03}\nName=" + std::string(45, 'n') + "     x\n",
         {},
         "{0000000100000002-03}\nName=" + std::string(45, 'n') + "\n\n",
         {std::string(45, 'n')}},
        {"sizes of one to three digits",
         "{0000000100000002-03}\nVIWidth=1024\nVIHeight= 64\n{0000000400000005-06}\nVIWidth=  5\n",
         {},
         "{0000000100000002-03}\nName=\nVIWidth=024\nVIHeight=064\n\n"
         "{0000000400000005-06}\nName=\nVIWidth=005\n\n",
         {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // May leave the list empty, as the mark cases do; the load itself must still succeed.
        Load(c.file);
        for (size_t i = 0; i < c.games.size(); i++) {
            CurrentGameOptions options{};
            // Gives each started game its own key: the first has crc1 0x100, crc2 0 and country
            // 0x45, so "0000010000000000-45".
            options.crc1 = 0x100 + uint32_t(i);
            options.country = 0x45;
            // Copies at most one character less than the array holds. The options were zeroed, so
            // the name stays terminated, which copy() does not do by itself.
            c.games[i].copy(options.name, sizeof options.name - 1);
            // No entry has this key yet, so the call creates one and takes the name from the
            // options.
            CopyGameEntryToCurrentOptions(options);
        }
        std::vector<std::string> names;
        for (const GameDatabaseEntry& e : g_gameDatabase)
            names.push_back(e.name);
        // Checked before the save because names are cleaned when they enter the list, not just
        // when written. For the name of 45 letters, 5 blanks and an x, the cut at 49 leaves 4
        // trailing blanks, which must be trimmed after the cut to match what a reload gives.
        EXPECT_EQ(names, c.names) << "the names before the save";
        // A copy of the contents, not references, since the list is about to be cleared.
        const std::vector<std::string> entries = EntryImages();
        ASSERT_TRUE(SaveGameDatabase());
        EXPECT_EQ(ReadFile(), c.saved);

        ClearGameDatabase();
        ASSERT_TRUE(LoadGameDatabase());
        EXPECT_EQ(EntryImages(), entries) << "read back";
        ASSERT_TRUE(SaveGameDatabase());
        EXPECT_EQ(ReadFile(), c.saved) << "saved again";
    }
}

// A size is written so that the last three characters of its line read it back; one the
// line cannot hold is not written, and the game's size is detected.
TEST_F(GameDatabaseTest, SizesAreWrittenAsTheirLineReadsThemBack) {
    // Sizes are padded to three digits because the reader takes three characters: 64 as "64" would
    // be read as "=64" and give 0, while "064" gives 64. A size of 1000 would come back as "000",
    // so it gets no line and reads back as the default -1, as do 0 and -1.
    const struct {
        int32_t size;
        const char* line; // none: not written
        int32_t readBack;
    } cases[] = {
        {320, "VIWidth=320\n", 320}, {999, "VIWidth=999\n", 999},
        {100, "VIWidth=100\n", 100}, {64, "VIWidth=064\n", 64},
        {5, "VIWidth=005\n", 5},     {1000, nullptr, -1},
        {1024, nullptr, -1},         {0, nullptr, -1},
        {-1, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ClearGameDatabase();
        // An empty file must exist, as a save that finds none fails.
        WriteFile("");
        CurrentGameOptions options{};
        // The index is used at once, on the list as it stands after the entry was added.
        g_gameDatabase[FindOrCreateGameEntry(1, 2, 3, options)].VIWidth = c.size;
        ASSERT_TRUE(SaveGameDatabase());
        EXPECT_EQ(ReadFile(),
                  std::string("{0000000100000002-03}\nName=\n") + (c.line ? c.line : "") + "\n");
        ClearGameDatabase();
        ASSERT_TRUE(LoadGameDatabase());
        ASSERT_EQ(g_gameDatabase.size(), 1u);
        EXPECT_EQ(g_gameDatabase[0].VIWidth, c.readBack);
    }
}

// An entry changed in memory may hold anything: its section and name lines stay one line each.
TEST_F(GameDatabaseTest, KeyAndNameInMemoryNeverWriteASecondLine) {
    CurrentGameOptions options{};
    GameDatabaseEntry& e = g_gameDatabase[FindOrCreateGameEntry(1, 2, 3, options)];
    // Writes past the cleaning that names get when an entry is created, so the writer itself has
    // to deal with the line ends. Each one becomes a '-': "N\r\nZHack" gives "N--ZHack", not a
    // name followed by a ZHack line.
    std::strcpy(e.key, "ab\rcd\n");
    std::strcpy(e.name, "N\r\nZHack");
    const std::string path = File().string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Calls the writer of a single section directly, by index and open file, without the merge
    // that a save does.
    EXPECT_TRUE(WriteGameEntry(0, f));
    // Closing flushes the buffered text; ReadFile opens the file separately and could miss it
    // otherwise.
    std::fclose(f);
    EXPECT_EQ(ReadFile(), "{ab-cd-}\nName=N--ZHack\n\n");
}

// Gives all 27 values something other than their default, since a default value produces no line.
// The assignments are deliberately in a different order from the expected text, which follows the
// writer's order.
TEST_F(GameDatabaseTest, EveryKeyIsWrittenInOrder) {
    CurrentGameOptions options{};
    size_t i = FindOrCreateGameEntry(1, 2, 3, options);
    GameDatabaseEntry& e = g_gameDatabase[i];
    std::strcpy(e.name, "ALL");
    e.AccurateTextureMapping = 1, e.FastTextureCRC = 2, e.NormalAlphaBlender = 1;
    e.NormalColorCombiner = 2, e.DisableTextureCRC = 1, e.DisableCulling = 1;
    e.PrimaryDepthHack = 1, e.Texture1Hack = 1, e.FastLoadTile = 1, e.UseSmallerTexture = 1;
    e.IncTexRectEdge = 1, e.ZHack = 1, e.TexRectScaleHack = 1, e.VIWidth = 640;
    e.VIHeight = 480, e.UseCIWidthAndRatio = 1, e.FullTMEM = 1, e.AlternativeTxtSizeMethod = 1;
    e.EnableTxtLOD = 1, e.DisableObjBG = 1, e.ForceScreenClear = 1, e.EmulateClear = 1;
    e.DisableAlphaBlender = 1, e.ForceDepthBuffer = 1, e.FrameBufferEmulation = 3;
    e.RenderToTexture = 5, e.ScreenUpdateSetting = 6;
    std::string path = File().string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(WriteGameEntry(i, f));
    std::fclose(f);
    // On/off keys such as ZHack are written bare, as their presence is what sets them; the others
    // carry "=value". A new setting needs a place in this order.
    EXPECT_EQ(ReadFile(), "{0000000100000002-03}\nName=ALL\nAccurateTextureMapping=1\n"
                          "FastTextureCRC=2\nNormalAlphaBlender=1\nNormalColorCombiner=2\n"
                          "DisableTextureCRC\nDisableCulling\nPrimaryDepthHack\nTexture1Hack\n"
                          "FastLoadTile\nUseSmallerTexture\nIncTexRectEdge\nZHack\n"
                          "TexRectScaleHack\nVIWidth=640\nVIHeight=480\nUseCIWidthAndRatio=1\n"
                          "FullTMEM=1\nAlternativeTxtSizeMethod=1\nEnableTxtLOD=1\n"
                          "DisableObjBG=1\nForceScreenClear=1\nEmulateClear=1\n"
                          "DisableAlphaBlender=1\nForceDepthBuffer=1\nFrameBufferEmulation=3\n"
                          "RenderToTexture=5\nScreenUpdateSetting=6\n\n");
}

// A save's work grows with the file, not with its square. Timed in the same run, the
// processor time of a save of four times the sections is compared with that of a quarter,
// so the machine's speed and load cancel out: when each section line searched the whole
// list it grew by 25 to 35 times; found by key, by 4 to 7 (the table outgrows the caches).
TEST_F(GameDatabaseTest, LargeDatabaseIsSavedInLinearTime) {
    constexpr unsigned kSections = 80000;
    // Four times the sections should cost about 4 times as much if the work is linear and about 16
    // times if it is quadratic; a limit of 10 lies between the two.
    constexpr double kMostGrowth = 10.0;
    // Writes a database of the given number of sections, loads it, and returns the processor time
    // of the save alone; building, loading and comparing the files stay outside the measured
    // stretch.
    auto saveSeconds = [&](unsigned sections) {
        {
            // The inner block ends the stream's life, which flushes and closes the file before it
            // is loaded.
            std::ofstream out(File(), std::ios::binary);
            char section[64];
            for (unsigned i = 0; i < sections; i++) {
                // The product wraps at 32 bits and scatters the first eight digits, so the
                // sections are not in key order: i = 2 gives a smaller number than i = 1. The next
                // eight digits are i itself, which keeps all keys different. The longest section
                // has 41 characters and fits the buffer.
                std::snprintf(section, sizeof section, "{%08x%08x-%02x}\nName=G%u\nZHack\n\n",
                              i * 2654435761u, i, i & 0xFF, i);
                out << section;
            }
        }
        ClearGameDatabase();
        EXPECT_TRUE(LoadGameDatabase());
        EXPECT_EQ(g_gameDatabase.size(), sections);
        // The generated text is already in the form a save writes, so an unchanged list must
        // reproduce it exactly.
        const std::string before = ReadFile();
        const std::clock_t start = std::clock();
        EXPECT_TRUE(SaveGameDatabase());
        const double spent = double(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_EQ(ReadFile(), before) << "every section is written back where it stood";
        return spent;
    };
    // The best of up to three rounds of each, so that a busy moment does not count.
    double quarter = 1e9, whole = 1e9;
    for (int round = 0; round < 3; round++) {
        quarter = std::min(quarter, saveSeconds(kSections / 4));
        whole = std::min(whole, saveSeconds(kSections));
        // Stops as soon as the limit is met, so further rounds are run just when the first timing
        // looks too slow.
        if (whole < kMostGrowth * quarter) break;
    }
    EXPECT_LT(whole, kMostGrowth * quarter) << kSections / 4 << " sections: " << quarter << " s, "
                                            << kSections << ": " << whole << " s";
}

TEST_F(GameDatabaseTest, SaveWithoutAFileCreatesItEmptyAndStaysDirty) {
    CurrentGameOptions options{};
    FindOrCreateGameEntry(1, 2, 3, options);
    // The first save finds no file to merge with. It makes an empty one and reports failure, and
    // the flag stays set so that the new entry is still written by the next save, which then
    // succeeds.
    EXPECT_FALSE(SaveGameDatabase());
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_EQ(ReadFile(), "");
    EXPECT_TRUE(IsGameDatabaseDirty());
    EXPECT_TRUE(SaveGameDatabase());
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "{0000000100000002-03}\nName=\n\n");
}

TEST_F(GameDatabaseTest, FailedSaveLeavesTheOldFileAndTheDirtyFlag) {
    const std::string old = "// keep me\n{0000000100000002-03}\nName=OLD\n";
    // The old text lacks the blank line that a save puts after a section, so even a rewrite
    // without the new game would show in the comparison.
    Load(old);
    CurrentGameOptions options{};
    FindOrCreateGameEntry(7, 8, 9, options);
    // The temporary file cannot be made: a directory holds its name.
    std::filesystem::create_directory(directory / "VantVideo6.1.0.ini.tmp");
    EXPECT_FALSE(SaveGameDatabase());
    // The flag must outlive the failure: it marks that the new game is still in memory alone, and
    // a later save can write it.
    EXPECT_TRUE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), old);
}

// A temporary file left by a crash, or copied read-only from a disc, is replaced by the save:
// the database never takes its mode, so later saves still write.
TEST_F(GameDatabaseTest, StaleReadOnlyTemporaryFileIsReplacedWithoutPassingOnItsMode) {
    using std::filesystem::perms;
    const std::filesystem::path temporary = directory / "VantVideo6.1.0.ini.tmp";
    Load("{0000000100000002-03}\nName=OLD\n");
    CurrentGameOptions options{};
    FindOrCreateGameEntry(7, 8, 9, options);
    // Half a section: if the save added to this file instead of starting afresh, the fragment
    // would end up in the database.
    std::ofstream(temporary, std::ios::binary) << "{half";
    std::filesystem::permissions(temporary,
                                 perms::owner_read | perms::group_read | perms::others_read);

    ASSERT_TRUE(SaveGameDatabase());
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // Had the read-only temporary file become the database with its mode kept, the owner could no
    // longer write it and the second save below would fail.
    EXPECT_NE(std::filesystem::status(File()).permissions() & perms::owner_write, perms::none);
    FindOrCreateGameEntry(10, 11, 12, options);
    EXPECT_TRUE(SaveGameDatabase());
    EXPECT_EQ(ReadFile(), "{0000000100000002-03}\nName=OLD\n\n{0000000700000008-09}\nName=\n\n"
                          "{0000000a0000000b-0c}\nName=\n\n");
    EXPECT_TRUE(platform.messages.empty());
}

// A save that cannot write says so once, naming what it could not write, however many games
// start and close meanwhile; once a save has succeeded, a new failure is told again.
TEST_F(GameDatabaseTest, SaveThatCannotWriteSaysSoOnceUntilASaveSucceeds) {
    namespace fs = std::filesystem;
    const fs::path temporary = directory / "VantVideo6.1.0.ini.tmp";
    // One way to make saves fail, how to lift it, and the path the message has to name: the
    // temporary file when that cannot be made, the database when it is read-only.
    const struct {
        const char* name;
        std::function<void()> block, unblock;
        fs::path named;
    } cases[] = {
        {"a folder holds the temporary file's name", [&] { fs::create_directory(temporary); },
         [&] { fs::remove(temporary); }, temporary},
        {"read-only database", [&] { fs::permissions(File(), fs::perms::owner_read); },
         [&] { fs::permissions(File(), fs::perms::owner_all); }, File()},
    };
    Load("// mine\n");
    // A success here sets the starting point, so the first failure below is a new one and has to
    // be told.
    ASSERT_TRUE(SaveGameDatabase()); // from a save that succeeded
    // Collects the file expected after each obstacle is lifted. It grows across both cases, since
    // the games of the first stay in the list and in the file.
    std::string saved = "// mine\n";
    CurrentGameOptions options{};
    uint32_t game = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        c.block();
        for (int start = 0; start < 3; start++) {
            // The counter gives each start a new key, so the list has something unsaved every
            // time: game 1 becomes "{0000000100000000-00}".
            FindOrCreateGameEntry(++game, 0, 0, options);
            EXPECT_FALSE(SaveGameDatabase());
            char section[64];
            std::snprintf(section, sizeof section, "{%08x00000000-00}\nName=\n\n", game);
            saved += section;
        }
        // Three failed saves, one message.
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0],
                  "error: Vessiko's Vant Video Build 6.2.0: Unable to write ini file to disk: " +
                      c.named.string());
        c.unblock();
        // Writes all three games added while saving was blocked: failed saves leave their entries
        // in memory. The success also lets the next case's failure be told again.
        EXPECT_TRUE(SaveGameDatabase());
        EXPECT_EQ(ReadFile(), saved);
        EXPECT_EQ(platform.messages.size(), 1u);
    }
}

// A save that does not finish takes its temporary file with it; one left by a save that
// was cut off (the host ended the process) goes at the next load.
TEST_F(GameDatabaseTest, NoTemporaryFileOutlivesASaveThatDidNotFinish) {
    const std::filesystem::path temporary = directory / "VantVideo6.1.0.ini.tmp";
    const std::string old = "{0000000100000002-03}\nName=OLD\n";
    // Plants the unfinished file that a save cut off halfway would leave.
    auto leaveTemporary = [&] { std::ofstream(temporary, std::ios::binary) << "{half"; };

    leaveTemporary();
    // The load removes the leftover and must take nothing from it: the entry comes from the
    // database itself.
    Load(old);
    EXPECT_FALSE(std::filesystem::exists(temporary)) << "load";
    ASSERT_EQ(g_gameDatabase.size(), 1u);
    EXPECT_STREQ(g_gameDatabase[0].name, "OLD");

    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // In both cases the save fails because of the database rather than the temporary file, and the
    // leftover still has to go.
    const Case cases[] = {
        {"no file", [&] { std::filesystem::remove(File()); }},
        {"read-only file",
         [&] {
             WriteFile(old);
             std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        leaveTemporary();
        EXPECT_FALSE(SaveGameDatabase());
        EXPECT_FALSE(std::filesystem::exists(temporary));
        // Makes the file writable for the next case and for the removal of the directory. It
        // exists in the first case as well, because the failed save created it empty.
        std::filesystem::permissions(File(), std::filesystem::perms::owner_all);
    }
}

TEST_F(GameDatabaseTest, ReadOnlyFileIsLeftAsItIsAndTheSaveFails) {
    const std::string old = "// keep me\n{0000000100000002-03}\nName=OLD\n";
    Load(old);
    CurrentGameOptions options{};
    FindOrCreateGameEntry(7, 8, 9, options);
    // On POSIX systems a file can be replaced if its directory is writable, whatever the file's
    // own mode, so respecting a read-only database takes a check by the save itself.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    EXPECT_FALSE(SaveGameDatabase());
    // The new game remains pending, which is why the save after the mode is changed can still
    // write it.
    EXPECT_TRUE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), old);
    EXPECT_FALSE(std::filesystem::exists(directory / "VantVideo6.1.0.ini.tmp"));

    // Writable again, the next save writes the new game.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(SaveGameDatabase());
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "// keep me\n{0000000100000002-03}\nName=OLD\n\n"
                          "{0000000700000008-09}\nName=\n\n");
}

// The key is what follows the opening brace, with trailing blanks and at most one closing brace
// removed. A missing brace must not cost the key its last character, or the game would not be
// found.
TEST_F(GameDatabaseTest, SectionLineWithoutItsBracketKeepsItsWholeKey) {
    struct Case {
        const char* line;
        const char* key;
    } cases[] = {
        {"{0000000100000002-03", "0000000100000002-03"},
        {"{0000000100000002-03   ", "0000000100000002-03"},
        {"{0000000100000002-03}  ", "0000000100000002-03"},
        {"{0000000100000002-03}}", "0000000100000002-03}"},
        {"{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(Load(std::string(c.line) + "\nName=GAME\nZHack\n").key, c.key);
    }

    // The player's settings are found under the game's key; a save writes the section
    // with its bracket and no empty twin.
    Load("{0000000100000002-03\r\nName=GAME\r\nZHack\r\n");
    CurrentGameOptions options{};
    // Index 0 and a clean list show that the section without its bracket was matched; a failed
    // match would have added an entry and set the flag.
    EXPECT_EQ(FindOrCreateGameEntry(1, 2, 3, options), 0u);
    EXPECT_FALSE(IsGameDatabaseDirty());
    options.crc1 = 1;
    options.crc2 = 2;
    options.country = 3;
    CopyGameEntryToCurrentOptions(options);
    EXPECT_EQ(options.ZHack, 1);
    EXPECT_EQ(g_gameDatabase.size(), 1u);
    EXPECT_TRUE(SaveGameDatabase());
    EXPECT_EQ(ReadFile(), "{0000000100000002-03}\nName=GAME\nZHack\n\n");
}

// Checks that each of the 27 values reaches the option of the same name, with a different number
// in each field.
TEST_F(GameDatabaseTest, EntryValuesReachTheCurrentOptionsByName) {
    CurrentGameOptions options{};
    options.crc1 = 0x11111111;
    options.crc2 = 0x22222222;
    options.country = 'E';
    std::strcpy(options.name, "NAMED");
    size_t i = FindOrCreateGameEntry(options.crc1, options.crc2, options.country, options);
    ASSERT_EQ(g_gameDatabase.size(), 1u);
    EXPECT_STREQ(g_gameDatabase[i].name, "NAMED");
    GameDatabaseEntry& e = g_gameDatabase[i];
    // The numbers run from 101 to 127, so two fields swapped in the copy would both show up as
    // wrong. They lie outside the normal range of the settings, and the copy must pass them on
    // unchanged.
    int32_t v = 100;
    e.NormalColorCombiner = ++v, e.NormalAlphaBlender = ++v, e.FastTextureCRC = ++v;
    e.AccurateTextureMapping = ++v, e.FrameBufferEmulation = ++v, e.RenderToTexture = ++v;
    e.ScreenUpdateSetting = ++v, e.DisableAlphaBlender = ++v, e.ForceScreenClear = ++v;
    e.EmulateClear = ++v, e.ForceDepthBuffer = ++v, e.DisableObjBG = ++v;
    e.DisableTextureCRC = ++v, e.IncTexRectEdge = ++v, e.ZHack = ++v, e.TexRectScaleHack = ++v;
    e.FastLoadTile = ++v, e.UseSmallerTexture = ++v, e.PrimaryDepthHack = ++v;
    e.Texture1Hack = ++v, e.DisableCulling = ++v, e.VIWidth = ++v, e.VIHeight = ++v;
    e.UseCIWidthAndRatio = ++v, e.FullTMEM = ++v, e.AlternativeTxtSizeMethod = ++v;
    e.EnableTxtLOD = ++v;
    // Finds the entry by crc1, crc2 and country in the options; the unchanged list size at the end
    // shows that no second entry was made.
    CopyGameEntryToCurrentOptions(options);
    EXPECT_EQ(options.NormalColorCombiner, 101);
    EXPECT_EQ(options.NormalAlphaBlender, 102);
    EXPECT_EQ(options.FastTextureCRC, 103);
    EXPECT_EQ(options.AccurateTextureMapping, 104);
    EXPECT_EQ(options.FrameBufferEmulation, 105);
    EXPECT_EQ(options.RenderToTexture, 106);
    EXPECT_EQ(options.ScreenUpdateSetting, 107);
    EXPECT_EQ(options.DisableAlphaBlender, 108);
    EXPECT_EQ(options.ForceScreenClear, 109);
    EXPECT_EQ(options.EmulateClear, 110);
    EXPECT_EQ(options.ForceDepthBuffer, 111);
    EXPECT_EQ(options.DisableObjBG, 112);
    EXPECT_EQ(options.DisableTextureCRC, 113);
    EXPECT_EQ(options.IncTexRectEdge, 114);
    EXPECT_EQ(options.ZHack, 115);
    EXPECT_EQ(options.TexRectScaleHack, 116);
    EXPECT_EQ(options.FastLoadTile, 117);
    EXPECT_EQ(options.UseSmallerTexture, 118);
    EXPECT_EQ(options.PrimaryDepthHack, 119);
    EXPECT_EQ(options.Texture1Hack, 120);
    EXPECT_EQ(options.DisableCulling, 121);
    EXPECT_EQ(options.VIWidth, 122);
    EXPECT_EQ(options.VIHeight, 123);
    EXPECT_EQ(options.UseCIWidthAndRatio, 124);
    EXPECT_EQ(options.FullTMEM, 125);
    EXPECT_EQ(options.AlternativeTxtSizeMethod, 126);
    EXPECT_EQ(options.EnableTxtLOD, 127);
    EXPECT_EQ(g_gameDatabase.size(), 1u);
}

TEST_F(GameDatabaseTest, StoringOptionsSavesOnlyWhenSomethingChanged) {
    // The save triggered below needs a file to merge with.
    WriteFile("");
    CurrentGameOptions options{};
    options.crc1 = 5;
    options.crc2 = 6;
    options.country = 0x45;
    std::strcpy(options.name, "STORED");
    CopyGameEntryToCurrentOptions(options); // creates the entry: dirty
    // A new entry starts with no size set, and the copy hands that -1 to the options in place of
    // their 0.
    EXPECT_EQ(options.VIWidth, -1);
    EXPECT_TRUE(IsGameDatabaseDirty());
    CopyCurrentOptionsToGameEntry(options); // unchanged values, but dirty from the creation
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(), "{0000000500000006-45}\nName=STORED\n\n");

    // Changes the file behind the list's back, so that any save would show: it would append the
    // stored game after this line.
    WriteFile("// untouched\n");
    CopyCurrentOptionsToGameEntry(options); // nothing changed: no save
    EXPECT_EQ(ReadFile(), "// untouched\n");

    options.ZHack = 1;
    options.TexRectScaleHack = 1;
    std::strcpy(options.name, "RENAMED"); // the entry's name is not updated
    // Two values now differ from the entry, so it is updated and saved. The file has no section
    // for the game any more, so the entry is appended after the comment.
    CopyCurrentOptionsToGameEntry(options);
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_EQ(ReadFile(),
              "// untouched\n{0000000500000006-45}\nName=STORED\nZHack\nTexRectScaleHack\n\n");
}

// The settings lines are taken apart with these helpers. Asking for more characters than the text
// holds gives the whole text, so short lines need no length check first.
TEST(TextHelpersTest, TakeLeftTakeRightAndTrim) {
    EXPECT_STREQ(TakeLeft("VIWidth=320", 7), "VIWidth");
    EXPECT_STREQ(TakeRight("VIWidth=320", 3), "320");
    EXPECT_STREQ(TakeRight("ab", 3), "ab");
    EXPECT_STREQ(TakeLeft("ab", 5), "ab");
    EXPECT_STREQ(TakeLeft("", 0), "");
    // An array rather than a literal, because TrimLineEnd shortens the text in place. Blanks,
    // carriage returns and line feeds go in any mix from the end, up to the last other character.
    char text[] = "value  \r\n \n";
    TrimLineEnd(text);
    EXPECT_STREQ(text, "value");
    // Trimming has to stop at the start of the text when nothing but blanks is there.
    char blank[] = "   ";
    TrimLineEnd(blank);
    EXPECT_STREQ(blank, "");
}

} // namespace
