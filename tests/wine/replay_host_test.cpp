/*
 * Runs replay-host.exe, and once make-samples.exe, as child processes and judges them by exit
 * code, printed text and the files or registry values they leave. Most tests build a small capture
 * in memory, write it to a temporary folder, pass its path to the program and turn the printed
 * frame lines back into records, whose count and interrupt bits show what was played. The exit
 * codes expected are 0 for success, 1 for bad arguments, 2 for a missing plug-in and 3 for a
 * capture that cannot be used. One test instead loads the plug-in into its own process to look up
 * its exports.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "process_runner.h"
#include "registry_reset.h"

namespace {

// The limit for one run of the child; the test that inflates the most data asks for twice this.
constexpr DWORD kRunTimeoutMs = 60000;

// The program is looked for beside the test's own executable, so the working directory does not
// matter. ExecutableFolder has to end in a separator, as the name is appended directly.
std::string ReplayHostPath() {
    return ExecutableFolder() + "replay-host.exe";
}

// A failed start or a timeout is recorded with EXPECT, so the result still comes back and the
// caller's own checks run too. Timing out therefore counts as a failure in every test that goes
// through here.
ProcessResult RunReplayHost(const std::vector<std::string>& arguments,
                            DWORD timeoutMs = kRunTimeoutMs) {
    ProcessResult result = RunProcess(ReplayHostPath(), arguments, timeoutMs);
    EXPECT_TRUE(result.started) << result.failure;
    EXPECT_FALSE(result.timedOut) << "replay-host did not finish in time\n" << result.err;
    return result;
}

// One parsed frame line. The file field is "-" when the frame left no picture.
struct FrameLine {
    unsigned index;
    unsigned interrupts;
    std::string file;
};

// The "frame N: interrupts 0xXX file PATH" lines of a run.
std::vector<FrameLine> FrameLines(const std::string& out) {
    // Lines that do not match all three fields are skipped, so the capture and config lines in the
    // same output do no harm. An empty result means that no frame was reported.
    std::vector<FrameLine> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        // The child may end its lines with \r\n, and getline removes only the \n.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        unsigned index = 0, interrupts = 0;
        char file[MAX_PATH] = {};
        // %259s leaves the last of the 260 bytes of MAX_PATH for the terminating zero. It also
        // stops at white space, so a path to be compared in full must not contain any.
        if (std::sscanf(line.c_str(), "frame %u: interrupts 0x%x file %259s", &index, &interrupts,
                        file) == 3) {
            lines.push_back({index, interrupts, file});
        }
    }
    return lines;
}

// Each frame's display list is one command, the 0xDF that ends a list. That is the least a frame
// can hold and still run, so these tests depend on the host and the capture format rather than on
// drawing.
CaptureFile LoneEndCapture(size_t frameCount) {
    CaptureBuilder capture;
    capture.SetRomHeader("WINE TEST", 0x01020304, 0x05060708, 'E');
    for (size_t i = 0; i < frameCount; ++i) {
        SceneBuilder scene = capture.NewFrame();
        scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0x00000000}}, kSignatureF3dzex);
        capture.AddFrame(scene.Finish());
    }
    return capture.Finish();
}

// The path is returned even when writing fails; the EXPECT reports the reason and the run that
// follows then fails on the file.
std::string WriteTemporaryCapture(const TemporaryFolder& folder, const std::string& name,
                                  const CaptureFile& capture, bool compress) {
    const std::string path = folder / name;
    std::string error;
    EXPECT_TRUE(WriteCaptureFile(path, capture, compress, error)) << error;
    return path;
}

TEST(ReplayHost, InfoShowsVersionTypeAndName) {
    const ProcessResult run = RunReplayHost({"--info"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("version 0x0103"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("type 2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"Vessiko's Vant Video Build 6.2.0\""), std::string::npos) << run.out;
}

// 32-bit stdcall functions are easily exported under decorated names such as _Name@4. Looking them
// up by plain name, as a host does, catches that.
TEST(PluginExports, AllFoundByPlainName) {
    const char* const names[] = {
        "GetDllInfo",     "InitiateGFX",   "RomOpen",         "RomClosed",
        "CloseDLL",       "ProcessDList",  "ProcessDListCountCycles",
        "ProcessRDPList", "UpdateScreen",  "ViStatusChanged", "ViWidthChanged",
        "ChangeWindow",   "DrawScreen",    "MoveScreen",      "ShowCFB",
        "CaptureScreen",  "SetOnScreenText", "GetFullScreenStatus", "FBRead",
        "FBWrite",        "FBWList",       "FBGetFrameBufferInfo", "DllConfig",
        "DllAbout",       "DllTest"};
    // Two neighbouring strings with a missing comma would silently join into one name. The count
    // would then be 24 and the build would stop here.
    static_assert(sizeof(names) / sizeof(names[0]) == 25);
    HMODULE plugin = LoadLibraryA(PluginPath().c_str());
    ASSERT_NE(plugin, nullptr) << "cannot load " << PluginPath() << ", error " << GetLastError();
    for (const char* name : names) {
        EXPECT_NE(GetProcAddress(plugin, name), nullptr) << "missing export " << name;
    }
    FreeLibrary(plugin);
}

TEST(PluginExports, ReplayHostFindsThemAll) {
    // Both ways of running are tried, and the error text is searched as well as the exit code, so
    // a complaint about an export is noticed even in a run that ends with 0.
    const ProcessResult info = RunReplayHost({"--info"});
    EXPECT_EQ(info.exitCode, 0u) << info.err;
    EXPECT_EQ(info.err.find("missing export"), std::string::npos) << info.err;
    const TemporaryFolder folder("replay_host_test");
    const std::string capture = WriteTemporaryCapture(folder, "exports.n64cap", LoneEndCapture(1), false);
    const ProcessResult play = RunReplayHost({capture});
    EXPECT_EQ(play.exitCode, 0u) << play.err;
    EXPECT_EQ(play.err.find("missing export"), std::string::npos) << play.err;
}

TEST(ReplayHost, RefusesBadMagicNamingTheFile) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SerializeCapture(LoneEndCapture(1), false, bytes, error)) << error;
    // Just the first byte of the magic changes, so the rest of the file stays valid and the
    // refusal can come from nothing else.
    bytes[0] = 'X';
    const TemporaryFolder folder("replay_host_test");
    const std::string path = folder / "bad_magic.n64cap";
    {
        // The inner block closes the stream, which flushes it, before the child opens the file.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const ProcessResult run = RunReplayHost({path});
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find(path + ": bad magic"), std::string::npos) << run.err;
    EXPECT_TRUE(FrameLines(run.out).empty()) << run.out;
}

TEST(ReplayHost, ChecksEveryCaptureBeforePlaying) {
    const TemporaryFolder folder("replay_host_test");
    const std::string good = WriteTemporaryCapture(folder, "good.n64cap", LoneEndCapture(1), false);
    const std::string bad = folder / "short.n64cap";
    {
        std::ofstream file(bad, std::ios::binary);
        // These eight bytes are a correct magic with nothing after it, so the file passes the
        // magic check and fails on the header's length.
        file << "N64CAP01";
    }
    // The good capture comes first, yet no frame line may appear: the header of the second has to
    // be checked before the first is played.
    const ProcessResult run = RunReplayHost({good, bad});
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find(bad + ": truncated header"), std::string::npos) << run.err;
    EXPECT_TRUE(FrameLines(run.out).empty()) << run.out;
}

TEST(ReplayHost, LoneEndListRaisesSpInterrupt) {
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteTemporaryCapture(folder, "lone_end.n64cap", LoneEndCapture(1), false);
    const ProcessResult run = RunReplayHost({path});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<FrameLine> frames = FrameLines(run.out);
    ASSERT_EQ(frames.size(), 1u) << run.out;
    EXPECT_EQ(frames[0].index, 0u);
    // Bit 0 is the SP interrupt. It is masked out because the frame may raise others as well.
    EXPECT_EQ(frames[0].interrupts & 0x01, 0x01u) << run.out;
    EXPECT_EQ(frames[0].file, "-");
}

TEST(ReplayHost, EveryFrameOfAZlibCaptureIsPlayed) {
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteTemporaryCapture(folder, "three.n64cap", LoneEndCapture(3), true);
    // The same file is given twice, so 2 * 3 = 6 lines are expected. Frame numbers start again
    // with each capture: 0, 1, 2, 0, 1, 2, which is i % 3.
    const ProcessResult run = RunReplayHost({path, path});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<FrameLine> frames = FrameLines(run.out);
    ASSERT_EQ(frames.size(), 6u) << run.out;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].index, i % 3);
        EXPECT_EQ(frames[i].interrupts & 0x01, 0x01u) << "line " << i;
    }
}

// A capture file of `frameCount` copies of one zlib lone-end frame of 8 MB of RDRAM, written
// without building it in memory: a few kilobytes a frame on disk, 8 MB a frame once read.
std::string WriteRepeatedFrameCapture(const TemporaryFolder& folder, const std::string& name,
                                      uint32_t frameCount) {
    CaptureBuilder builder(0x800000);
    builder.SetRomHeader("MANY FRAMES", 0x01020304, 0x05060708, 'E');
    SceneBuilder scene = builder.NewFrame();
    scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0x00000000}}, kSignatureF3dzex);
    builder.AddFrame(scene.Finish());
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SerializeCapture(builder.Finish(), true, bytes, error)) << error;
    // Everything behind the header is the one compressed frame. It has to be copied out before the
    // resize below cuts the buffer down to the header.
    const std::vector<uint8_t> frame(bytes.begin() + kCaptureHeaderSize, bytes.end());
    bytes.resize(kCaptureHeaderSize);
    // The serialized header says one frame. The count at offset 12 is overwritten to match the
    // copies written below, or the reader would stop after the first.
    std::memcpy(bytes.data() + 12, &frameCount, 4); // the frame count, little-endian
    const std::string path = folder / name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (uint32_t i = 0; i < frameCount; ++i)
        file.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    EXPECT_TRUE(file.good()) << path;
    return path;
}

// The stand-in is a 32-bit program with 2 GB of memory: eight captures of 320 MB each play
// in turn when one is held at a time (2.5 GB of images to inflate: a long run).
TEST(ReplayHost, CapturesLargerTogetherThanMemoryArePlayedOneAtATime) {
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteRepeatedFrameCapture(folder, "forty.n64cap", 40);
    // One file named eight times costs little disk space but is read afresh for each turn: 40
    // frames of 8 MB make 320 MB a time, and 8 * 40 = 320 frame lines in all.
    const std::vector<std::string> paths(8, path);
    const ProcessResult run = RunReplayHost(paths, 2 * kRunTimeoutMs);
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // The C++ runtime's message for an uncaught exception, such as a failed allocation, contains
    // this word.
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    const std::vector<FrameLine> frames = FrameLines(run.out);
    ASSERT_EQ(frames.size(), 320u) << run.err;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].index, i % 40);
        EXPECT_EQ(frames[i].interrupts & 0x01, 0x01u) << "line " << i;
    }
}

// 520 frames of 8 MB are more than any 32-bit program can address: once the capture before it
// has played, the capture is refused by its name and the run ends.
TEST(ReplayHost, RefusesACaptureTooLargeForMemoryByItsName) {
    const TemporaryFolder folder("replay_host_test");
    const std::string good = WriteRepeatedFrameCapture(folder, "good.n64cap", 1);
    const std::string huge = WriteRepeatedFrameCapture(folder, "huge.n64cap", 520);
    // 520 * 8 MB is 4160 MB, more than the 4096 MB that 32 bits can address. With a good capture
    // on either side, exactly one frame line shows that the first was played and that the run
    // stopped before the third.
    const ProcessResult run = RunReplayHost({good, huge, good});
    // The C runtime's abort also exits with 3: the message tells the two apart.
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find("replay-host: " + huge +
                           ": too large for memory (520 frames of 0x800000 bytes of RDRAM)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
    EXPECT_EQ(FrameLines(run.out).size(), 1u) << run.out;
    // The line that announces a capture must not appear for the refused one, so the size has to be
    // judged before the announcement.
    EXPECT_EQ(run.out.find("capture " + huge), std::string::npos) << run.out;
}

// A damaged RDRAM image is found when its capture is read to be played.
TEST(ReplayHost, ACaptureWithADamagedImageEndsTheRunWhenItsTurnComes) {
    const TemporaryFolder folder("replay_host_test");
    const std::string good = WriteTemporaryCapture(folder, "good.n64cap", LoneEndCapture(1), false);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SerializeCapture(LoneEndCapture(1), true, bytes, error)) << error;
    // The file ends with its single frame's stream, so the last byte belongs to the checksum. All
    // the data still inflates to its full length, and the damage shows only when the checksum is
    // compared at the end.
    bytes[bytes.size() - 1] ^= 0x55; // the zlib stream's closing checksum
    const std::string damaged = folder / "damaged.n64cap";
    {
        std::ofstream file(damaged, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const ProcessResult run = RunReplayHost({good, damaged, good});
    EXPECT_EQ(run.exitCode, 3u) << run.err;
    EXPECT_NE(run.err.find("replay-host: " + damaged + ": frame 0 zlib RDRAM stream is corrupt"),
              std::string::npos)
        << run.err;
    // The header is intact, so the check made before playing passes and the first capture is
    // played. The run ends at the second, and the third never gets its turn.
    EXPECT_EQ(FrameLines(run.out).size(), 1u) << run.out;
}

// A screen-update frame runs no list (no interrupt) and leaves the stand-in's own picture
// of its window, named as the plug-in names its screenshots.
TEST(ReplayHost, ScreenUpdateFrameSavesTheWindowsPicture) {
    CaptureBuilder builder;
    builder.SetRomHeader("BOOT:LOGO", 0x01020304, 0x05060708, 'E');
    // The two frames differ in their kind alone. Both carry the same list, so an interrupt from
    // the second but not from the first shows that a screen update does not run it.
    for (uint32_t kind : {kCaptureKindScreenUpdate, kCaptureKindDisplayList}) {
        SceneBuilder scene = builder.NewFrame(kind);
        scene.SetUpGraphicsTask(0x00100000, {{0xDF000000, 0x00000000}}, kSignatureF3dzex);
        builder.AddFrame(scene.Finish());
    }
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteTemporaryCapture(folder, "update.n64cap", builder.Finish(), false);
    const std::string out = folder / "frames";
    const ProcessResult run = RunReplayHost({"--show-cfb", "--out", out, path});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<FrameLine> frames = FrameLines(run.out);
    ASSERT_EQ(frames.size(), 2u) << run.out;
    EXPECT_EQ(frames[0].interrupts, 0u) << run.out;
    EXPECT_EQ(frames[1].interrupts & 0x01, 0x01u) << run.out;
    // The ':' of the name cannot be in a file name.
    const std::string file = out + "\\BOOT-LOGO-0.png";
    // The ROM name BOOT:LOGO and frame number 0 give BOOT-LOGO-0.png in the folder passed with
    // --out.
    EXPECT_EQ(frames[0].file, file) << run.out;
    // The printed name alone proves nothing about the disk, so the file itself is looked up too.
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
}

// The host's dialog watcher closes the sheet with OK, as it closes every box.
constexpr const char* kSheetBox = "message box: Vessiko's Vant Video Build 6.2.0 Configuration";

TEST(ReplayHost, ConfigOpensTheSheetBeforeTheFirstCapture) {
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteTemporaryCapture(folder, "two.n64cap", LoneEndCapture(2), false);
    const ProcessResult run = RunReplayHost({"--config", path});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find(kSheetBox), std::string::npos) << run.err;
    const size_t config = run.out.find("config: DllConfig returned");
    // This check has to come first: npos is the largest value, so a missing line would make the
    // order check below meaningless.
    ASSERT_NE(config, std::string::npos) << run.out;
    // Order is judged by position in the output. If no capture line were printed, find would
    // return npos and the comparison would still hold; the frame count on the next line covers
    // that case.
    EXPECT_LT(config, run.out.find("capture ")) << run.out;
    EXPECT_EQ(FrameLines(run.out).size(), 2u) << run.out;
}

TEST(ReplayHost, ConfigAtOpensTheSheetAfterThatFrameWhileTheGameRuns) {
    const TemporaryFolder folder("replay_host_test");
    const std::string path = WriteTemporaryCapture(folder, "three.n64cap", LoneEndCapture(3), false);
    // Frames count from 0, so 1 means after the second frame. The sheet's line must then stand
    // between the lines of frames 1 and 2.
    const ProcessResult run = RunReplayHost({"--config-at", "1", path});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find(kSheetBox), std::string::npos) << run.err;
    const size_t config = run.out.find("config: DllConfig returned");
    ASSERT_NE(config, std::string::npos) << run.out;
    EXPECT_LT(run.out.find("frame 1:"), config) << run.out;
    EXPECT_LT(config, run.out.find("frame 2:")) << run.out;
    const std::vector<FrameLine> frames = FrameLines(run.out);
    ASSERT_EQ(frames.size(), 3u) << run.out;
    // The frame after the sheet must raise its interrupt as well, which shows that the game went
    // on once the sheet was closed.
    for (const FrameLine& frame : frames) EXPECT_EQ(frame.interrupts & 0x01, 0x01u) << run.out;
}

TEST(ReplayHost, ConfigAtWantsAFrameNumberAndNoTiming) {
    // Three faults in turn: no number, a number that is not one, and --config-at together with
    // --time. No test creates x.n64cap, so an exit code of 1 rather than 3 shows that the
    // arguments are judged before any capture is opened.
    EXPECT_EQ(RunReplayHost({"--config-at"}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--config-at", "x", "x.n64cap"}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--config-at", "0", "--time", "2", "x.n64cap"}).exitCode, 1u);
}

TEST(ReplayHost, UsageErrorsExitWithOne) {
    EXPECT_EQ(RunReplayHost({}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--set", "NoValue", "x.n64cap"}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--set", "Name=12z", "x.n64cap"}).exitCode, 1u);
    // 0x100000000 is 2 to the power 32, one more than a DWORD can hold. It must be refused, not
    // wrapped to 0.
    EXPECT_EQ(RunReplayHost({"--set", "Name=0x100000000", "x.n64cap"}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--out"}).exitCode, 1u);
    EXPECT_EQ(RunReplayHost({"--frobnicate", "x.n64cap"}).exitCode, 1u);
}

TEST(ReplayHost, MissingPluginExitsWithTwo) {
    const TemporaryFolder folder("replay_host_alone");
    const std::string copy = folder / "replay-host.exe";
    // The program is copied without its DLL into a folder of its own, so the plug-in is not found
    // beside it.
    ASSERT_TRUE(CopyFileA(ReplayHostPath().c_str(), copy.c_str(), FALSE));
    const std::string capture = WriteTemporaryCapture(folder, "alone.n64cap", LoneEndCapture(1), false);
    // RunProcess is called directly, because RunReplayHost would start the program in the build
    // folder, which has the plug-in next to it.
    const ProcessResult run = RunProcess(copy, {capture}, kRunTimeoutMs);
    ASSERT_TRUE(run.started) << run.failure;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 2u) << run.err;
    EXPECT_NE(run.err.find("VantVideoDX9.dll"), std::string::npos) << run.err;
    EXPECT_TRUE(FrameLines(run.out).empty()) << run.out;
}

TEST(MakeSamples, WritesTheSampleCaptures) {
    const TemporaryFolder samples("make_samples_test");
    const std::string& folder = samples.Path();
    const ProcessResult run =
        RunProcess(ExecutableFolder() + "make-samples.exe", {folder}, kRunTimeoutMs);
    ASSERT_TRUE(run.started) << run.failure;
    ASSERT_EQ(run.exitCode, 0u) << run.err;

    CaptureFile lone;
    std::string error;
    ASSERT_TRUE(ReadCaptureFile(folder + "lone_end.n64cap", lone, error)) << error;
    ASSERT_EQ(lone.frames.size(), 1u);
    const CaptureFrame& frame = lone.frames[0];
    EXPECT_EQ(frame.kind, kCaptureKindDisplayList);
    uint32_t dataPtr;
    // The task header lies at the end of DMEM, and 0xFF0 is its pointer to the display list.
    // memcpy reads the word in the machine's own byte order without relying on alignment.
    std::memcpy(&dataPtr, frame.dmem + 0xFF0, 4);
    // The list's first command takes 8 bytes from dataPtr. The ASSERT stops the test before the
    // copies below could read outside the RDRAM image.
    ASSERT_LT(dataPtr + 8, lone.rdramSize);
    uint32_t w0, w1;
    std::memcpy(&w0, frame.rdram.data() + dataPtr, 4);
    std::memcpy(&w1, frame.rdram.data() + dataPtr + 4, 4);
    EXPECT_EQ(w0, 0xDF000000u);
    EXPECT_EQ(w1, 0u);

    CaptureFile two;
    ASSERT_TRUE(ReadCaptureFile(folder + "two_frames.n64cap", two, error)) << error;
    EXPECT_EQ(two.frames.size(), 2u);
    // Stored compressed: far smaller than two raw images.
    {
        std::ifstream file(folder + "two_frames.n64cap", std::ios::binary | std::ios::ate);
        // The file was opened at its end, so tellg gives its size. If it could not be opened,
        // tellg gives -1, which becomes a huge unsigned number and fails the check. The limit is
        // one raw image although the file holds two.
        EXPECT_LT(uint64_t(file.tellg()), uint64_t(two.rdramSize));
    }

    const ProcessResult play = RunReplayHost({folder + "two_frames.n64cap"});
    EXPECT_EQ(play.exitCode, 0u) << play.err;
    EXPECT_EQ(FrameLines(play.out).size(), 2u) << play.out;

    // The S2DEX scene of the sample job.
    CaptureFile objects;
    ASSERT_TRUE(ReadCaptureFile(folder + "s2dex_objects.n64cap", objects, error)) << error;
    EXPECT_EQ(objects.frames.size(), 1u);
}

} // namespace

namespace {

// A value of another type makes the call fail just as a missing one does. Both return 0 with found
// set to false, so found is what tells a missing setting from a stored zero.
DWORD ReadSetting(const char* name, bool& found) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    found = RegGetValueA(HKEY_CURRENT_USER, "Software\\Vessiko\\Vant's Video Plugin\\Stable", name,
                         RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
    return value;
}

// A missing key or value is passed over silently, so this can be called whether or not the setting
// was written.
void DeleteSetting(const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vessiko\\Vant's Video Plugin\\Stable", 0,
                      KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

TEST(ReplayHost, SetWritesDwordSettings) {
    const char* hexName = "ReplayHostTestHex";
    const char* decimalName = "ReplayHostTestDecimal";
    // The settings are written by the child and read from the registry after it has ended, so they
    // must outlast the run. One is hexadecimal (0x2A = 42) and the other decimal; 4000000000 is
    // above 2147483647, so a signed 32-bit parse would not do.
    const ProcessResult run = RunReplayHost({"--set", std::string(hexName) + "=0x2A",
                                             "--set", std::string(decimalName) + "=4000000000",
                                             "--info"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    bool found = false;
    EXPECT_EQ(ReadSetting(hexName, found), 42u);
    EXPECT_TRUE(found);
    EXPECT_EQ(ReadSetting(decimalName, found), 4000000000u);
    EXPECT_TRUE(found);
    // The names belong to this test alone and are removed again, so the plug-in's real settings
    // under the same key stay as they were.
    DeleteSetting(hexName);
    DeleteSetting(decimalName);
}

} // namespace
