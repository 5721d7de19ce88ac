// The per-game database beside the DLL, written by a game opened and closed in the host.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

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
