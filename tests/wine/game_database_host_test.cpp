// The per-game database beside the DLL, written by a game opened and closed in the host.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "process_runner.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Game {
    const char* name;
    uint32_t crc1, crc2;
    char country;
};

// The lines of the host's error output that report a message box of the plug-in's.
std::vector<std::string> MessageBoxLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("message box: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The database beside the DLL as the player left it; none is left when the test ends.
class DatabaseBesideTheDll : public ::testing::Test {
  protected:
    void SetUp() override { RemoveFiles(); }
    void TearDown() override { RemoveFiles(); }

    static std::string Database() { return ExecutableFolder() + "VantVideo6.1.0.ini"; }
    static std::string Temporary() { return Database() + ".tmp"; }
    static void RemoveFiles() {
        for (const std::string& path : {Temporary(), Database()}) {
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
            RemoveDirectoryA(path.c_str());
        }
    }

    // One run of the host that starts and closes each game in turn.
    ProcessResult Play(const std::vector<Game>& games) {
        std::vector<std::string> captures;
        for (const Game& game : games) {
            CaptureBuilder capture;
            capture.SetRomHeader(game.name, game.crc1, game.crc2, game.country);
            SceneBuilder scene = capture.NewFrame();
            scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0x00000000}}, kSignatureF3dzex);
            capture.AddFrame(scene.Finish());
            captures.push_back(folder / (std::to_string(captures.size()) + ".n64cap"));
            std::string error;
            EXPECT_TRUE(WriteCaptureFile(captures.back(), capture.Finish(), false, error)) << error;
        }
        const ProcessResult run =
            RunProcess(ExecutableFolder() + "replay-host.exe", captures, 60000);
        EXPECT_TRUE(run.started) << run.failure;
        EXPECT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        return run;
    }

    TemporaryFolder folder{"vant-db"};
};

// Each key holds the header words read in host order, as in the first test below.
const Game kGame = {"DATABASE TEST", 0x11223344, 0x55667788, 'P'};
const char* const kGameSection = "{4433221188776655-50}\nName=DATABASE TEST\n\n";
const Game kOtherGame = {"OTHER TEST", 0x01020304, 0x0A0B0C0D, 'E'};
const char* const kOtherGameSection = "{040302010d0c0b0a-45}\nName=OTHER TEST\n\n";

} // namespace

TEST(GameDatabaseInHost, FileIsWrittenBesideTheDllAfterAGameOpensAndCloses) {
    const std::string database = ExecutableFolder() + "VantVideo6.1.0.ini";
    DeleteFileA(database.c_str());

    CaptureBuilder capture;
    // The ROM holds its CRCs big-endian; the database key reads the header words in
    // host (little-endian) order, so 0x11223344 appears as 44332211.
    capture.SetRomHeader("DATABASE TEST", 0x11223344, 0x55667788, 'P');
    SceneBuilder scene = capture.NewFrame();
    scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0x00000000}}, kSignatureF3dzex);
    capture.AddFrame(scene.Finish());

    TemporaryFolder folder("vant-db");
    const std::string capturePath = folder / "game.n64cap";
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(capturePath, capture.Finish(), false, error)) << error;

    const ProcessResult run =
        RunProcess(ExecutableFolder() + "replay-host.exe", {capturePath}, 60000);
    ASSERT_TRUE(run.started) << run.failure;
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.err;

    const std::string text = ReadWholeFile(database);
    ASSERT_FALSE(text.empty()) << "no database beside the DLL";
    EXPECT_NE(text.find("{4433221188776655-50}"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=DATABASE TEST"), std::string::npos) << text;
}

// Saved as UTF-8 by an editor, the file starts with a byte-order mark: the player's section
// is still read and kept, and the mark stays at the start.
TEST_F(DatabaseBesideTheDll, EditorsByteOrderMarkAndThePlayersSectionOutliveANewGame) {
    const std::string mark = "\xEF\xBB\xBF";
    WriteWholeFile(Database(), mark + "// my games\r\n{0000000100000002-45}\r\nName=MY GAME\r\n"
                                      "ZHack\r\nVIWidth=320\r\n");
    Play({kGame});
    EXPECT_EQ(ReadWholeFile(Database()),
              mark + "// my games\r\n{0000000100000002-45}\nName=MY GAME\nZHack\nVIWidth=320\n\n" +
                  kGameSection);
}

// A game's internal name is any 20 bytes of its header. One that holds a carriage return or a
// line feed is saved on one line, so the next run reads its section back as it was: the save
// that run makes for another game adds that game's section and changes nothing else.
TEST_F(DatabaseBesideTheDll, NamesWithLineEndsKeepTheirSectionsAcrossRuns) {
    const struct {
        Game game;
        const char* section;
    } games[] = {
        {{"BARS CR\rZHack", 0x0C0C0C0C, 0x0A0A0A0A, 'E'},
         "{0c0c0c0c0a0a0a0a-45}\nName=BARS CR-ZHack\n\n"},
        {{"BARS LF\n{DEADBEEF}", 0x0D0D0D0D, 0x0B0B0B0B, 'E'},
         "{0d0d0d0d0b0b0b0b-45}\nName=BARS LF-{DEADBEEF}\n\n"},
        {kGame, kGameSection},
    };
    std::string expected = "// my games\r\n";
    WriteWholeFile(Database(), expected);
    for (const auto& g : games) {
        SCOPED_TRACE(g.game.name);
        Play({g.game});
        expected += g.section;
        EXPECT_EQ(ReadWholeFile(Database()), expected);
    }
}

// A read-only temporary file left beside the database (by a crash, or copied from a disc)
// is replaced: the database does not become read-only, and the next game is saved too.
TEST_F(DatabaseBesideTheDll, ReadOnlyTemporaryFileLeftBesideItDoesNotStopTheSaves) {
    WriteWholeFile(Database(), "// my games\r\n");
    WriteWholeFile(Temporary(), "{half");
    ASSERT_TRUE(SetFileAttributesA(Temporary().c_str(), FILE_ATTRIBUTE_READONLY));

    const ProcessResult first = Play({kGame});
    EXPECT_EQ(GetFileAttributesA(Temporary().c_str()), INVALID_FILE_ATTRIBUTES);
    const DWORD attributes = GetFileAttributesA(Database().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);

    const ProcessResult second = Play({kOtherGame});
    EXPECT_EQ(ReadWholeFile(Database()),
              std::string("// my games\r\n") + kGameSection + kOtherGameSection);
    EXPECT_TRUE(MessageBoxLines(first.err).empty()) << first.err;
    EXPECT_TRUE(MessageBoxLines(second.err).empty()) << second.err;
}

// A folder of the temporary file's name: nothing can be saved, and the player is told so in
// one box, not one per game.
TEST_F(DatabaseBesideTheDll, SaveThatCannotWriteSaysSoInOneBoxForAllGames) {
    const std::string old = "// my games\r\n";
    WriteWholeFile(Database(), old);
    ASSERT_TRUE(CreateDirectoryA(Temporary().c_str(), nullptr));

    const ProcessResult run = Play({kGame, kOtherGame});
    const std::vector<std::string> boxes = MessageBoxLines(run.err);
    ASSERT_EQ(boxes.size(), 1u) << run.err;
    const std::string text =
        "message box: Vessiko's Vant Video Build 6.2.0: Unable to write ini file to disk: ";
    EXPECT_EQ(boxes[0].rfind(text, 0), 0u) << boxes[0];
    const std::string named = "\\VantVideo6.1.0.ini.tmp";
    EXPECT_EQ(boxes[0].compare(boxes[0].size() - named.size(), named.size(), named), 0) << boxes[0];
    EXPECT_EQ(ReadWholeFile(Database()), old);
}
