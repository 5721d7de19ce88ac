/*
 * Runs the shell's exported calls against a fake host, a fake platform and a device factory that
 * logs its calls. A test opens a game or a ROM, sets shared state such as g_runtimeState or the
 * host's video registers, makes the call, then compares the log, the messages and that state. The
 * display list count steers much of this: while it is 0, a screen update shows the frame buffer in
 * RDRAM and holds back a window switch, and a capture request is refused. Opening and closing must
 * also leave g_pluginLock free, whether or not they succeed.
 */
#include <thread>

#include "shell_fixture.h"

#include "backend/graphics_context.h"
#include "dlist/rdp_images.h"
#include "shell/plugin_lock.h"
#include "shell/messages.h"
#include "backend/frame_buffer_emulator.h"

namespace {

// Asks from a second thread, so a lock still held by the test's own thread shows as held even if
// it would let its owner in again. A successful try is undone at once by the thread that made it,
// which leaves the lock as it was found.
bool LockIsFree() {
    bool free = false;
    std::thread other([&] {
        free = g_pluginLock.TryAcquire();
        if (free) g_pluginLock.Release();
    });
    // Joining before `free` is read avoids a race on it and keeps the captured reference valid for
    // as long as the thread runs.
    other.join();
    return free;
}

} // namespace

TEST(PluginInfoTest, FillsTheHostRecord) {
    PluginInfo info;
    // The filler makes a skipped field visible: normalMemory must be written to read as 0.
    std::memset(&info, 0xCC, sizeof info);
    FillPluginInfo(&info);
    EXPECT_EQ(info.version, 0x0103);
    EXPECT_EQ(info.type, 2);
    EXPECT_STREQ(info.name, "Vessiko's Vant Video Build 6.2.0");
    EXPECT_EQ(info.normalMemory, 0);
    EXPECT_EQ(info.memoryByteSwapped, 1);
    FillPluginInfo(nullptr); // ignored
}

TEST_F(ShellTest, InitiateCopiesTheBlockAndResetsTheScreen) {
    // Stale values go in first, so the checks below prove that the call resets them rather than
    // finding them already right.
    g_displayState.n64Width = 123;
    g_runtimeState.displayListCount = 77;
    InitiateGraphics(host.Block());
    EXPECT_EQ(g_hostInfo.rdram, host.rdram.data());
    // Both pointers lead to the host's own bytes. RDRAM is shared with the host, not copied, so
    // the host must keep it alive.
    EXPECT_EQ(g_rdram.words, reinterpret_cast<uint32_t*>(host.rdram.data()));
    EXPECT_EQ(g_displayState.n64Width, 320.0f);
    EXPECT_EQ(g_displayState.n64Height, 240.0f);
    EXPECT_EQ(g_runtimeState.displayListCount, 0u);
}

TEST_F(ShellTest, CountCyclesOfAListThatAddsNoneGives600And600) {
    OpenGame();
    // A display list outside RDRAM ends before its first command.
    const uint32_t outside = 0x00FFFFF8;
    // The task header starts at 0xFC0 in DMEM and holds the address of the list at offset 0x30.
    std::memcpy(host.dmem + 0xFC0 + 0x30, &outside, 4);
    // 600 is 0x258, and the result carries one count in each 16-bit half: 0x0258 twice.
    EXPECT_EQ(RunDisplayListCountingCycles(), 0x02580258u);
    EXPECT_EQ(PackCycleCounts(600, 600), (600u << 16) + 600u);
}

TEST_F(ShellTest, OpenRomBuildsTheDevicesInOrderAndCloseTearsThemDown) {
    OpenRom();
    std::vector<std::string> expected = {"MakeContext", "OpenDisplay 640x480", "MakeRenderer",
                                         "SetUpDevice"};
    EXPECT_EQ(g_deviceLog.calls, expected);
    EXPECT_TRUE(platform.timerRunning);
    EXPECT_TRUE(LockIsFree());
    g_deviceLog.Clear();
    CloseRom();
    // Teardown runs in reverse: the renderer goes before the display closes, and the context it
    // was built on goes last.
    expected = {"DestroyRenderer", "CloseDisplay", "DestroyContext"};
    EXPECT_EQ(g_deviceLog.calls, expected);
    EXPECT_EQ(g_runtimeState.gameRunning, 0);
    EXPECT_FALSE(platform.timerRunning);
    // -1 stands for a rate that has not been measured, so a closed game does not keep showing its
    // last figure.
    EXPECT_EQ(g_displayState.listsPerSecond, -1.0f);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(ShellTest, FailedStartReportsReleasesTheLockAndLeavesTheGameClosed) {
    UseFakeDevices(false);
    OpenRom();
    // The factory reports its own failure, then the start reports once.
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_NE(platform.messages[0].find("Creater out of memory"), std::string::npos);
    EXPECT_NE(platform.messages[1].find("Error to start video"), std::string::npos);
    EXPECT_NE(platform.messages[1].find("Vessiko's Vant Video Build 6.2.0"), std::string::npos);
    EXPECT_EQ(g_runtimeState.gameRunning, 0);
    EXPECT_TRUE(LockIsFree());

    // Per-frame exports are safe no-ops; the task still completes for the host.
    FakeHost::interruptsSeen = 0;
    RunDisplayListLocked();
    // 0x20 is the RDP's bit and 0x01 the RSP's. Both must arrive even though nothing was drawn,
    // because the host's game waits for them.
    EXPECT_EQ(FakeHost::interruptsSeen, 0x21u);
    PresentOnScreenUpdate();
    RequestCapture("shots");
    EXPECT_EQ(g_runtimeState.captureRequested, 0);
}

TEST_F(ShellTest, ExceptionWhileMakingTheRendererUndoesTheContext) {
    // The context is made before the renderer, so at the throw it already exists and has to be
    // destroyed again. The lock taken for the start must be released on this path too.
    g_deviceLog.throwInMakeRenderer = true;
    OpenRom();
    EXPECT_EQ(g_runtimeState.gameRunning, 0);
    EXPECT_EQ(g_graphicsContext, nullptr);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(ShellTest, HeaderIsSwappedAndTheNameMadeSafeForFiles) {
    const char name[] = "ZE:DA/B\\C?*<> \"|   "; // 20 bytes at offset 32 in ROM order
    uint8_t rom[64] = {};
    std::memcpy(rom + 32, name, 20);
    // Byte 62 is the country code, and 'P' marks a PAL game: hence isNtsc 0 and the 9 / 11 aspect
    // ratio below.
    rom[62] = 'P';
    // The host holds the header as 32-bit words in host order.
    for (int i = 0; i < 64; i += 4)
        for (int j = 0; j < 4; j++) host.romHeader[i + j] = rom[i + 3 - j];
    OpenRom();
    // Each character that a file name cannot hold becomes a dash, so `?*<>` turns into four of
    // them. The inner space stays, while the trailing ones are cut.
    EXPECT_STREQ(g_currentGameOptions.name, "ZE-DA-B-C---- --");
    EXPECT_EQ(g_runtimeState.isNtsc, 0);
    EXPECT_FLOAT_EQ(g_runtimeState.aspectRatio, 9.0f / 11.0f);
}

TEST_F(ShellTest, RdramProbeDecidesTheSize) {
    platform.rdramSize = 0x800000;
    EXPECT_EQ(MeasureRdramSize(), 0x800000u);
    platform.rdramSize = 0x400000;
    EXPECT_EQ(MeasureRdramSize(), 0x400000u);
    OpenRom();
    EXPECT_EQ(g_rdramSize, 0x400000u);
    EXPECT_TRUE(platform.messages.empty());
}

// One policy with its expected outcome: frames presented by the update itself, and whether it only
// leaves a request behind.
struct PolicyCase {
    int policy;
    bool listRan;
    int presents;
    int requested;
};

class ScreenUpdatePolicyTest : public ShellTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ScreenUpdatePolicyTest, PresentsOrRequestsAsThePolicySays) {
    const PolicyCase& c = GetParam();
    OpenGame(c.policy);
    // A count above 0 takes the update past the path that shows the CPU's frame buffer, so the
    // policy alone decides.
    g_runtimeState.displayListCount = 1;
    g_runtimeState.listRunSincePresent = c.listRan;
    host.vi[1] = 0x100000; // origin differs from the last one (0)
    PresentOnScreenUpdate();
    EXPECT_EQ(g_deviceLog.presents, c.presents);
    EXPECT_EQ(g_runtimeState.screenUpdateRequested, c.requested);
}

// Policy 7 appears twice because it depends on listRan: it presents only if a list has run since
// the last present. Policy 3 neither presents nor requests, even after a list.
INSTANTIATE_TEST_SUITE_P(Policies, ScreenUpdatePolicyTest,
                         ::testing::Values(PolicyCase{1, false, 1, 0}, PolicyCase{2, false, 1, 0},
                                           PolicyCase{3, true, 0, 0}, PolicyCase{4, false, 0, 1},
                                           PolicyCase{5, false, 0, 1}, PolicyCase{6, false, 0, 1},
                                           PolicyCase{7, false, 0, 0}, PolicyCase{7, true, 1, 0},
                                           PolicyCase{8, false, 0, 1}, PolicyCase{9, false, 0, 1}));

TEST_F(ShellTest, PolicyTwoPresentsEverySecondChangeBetweenCloseBuffers) {
    OpenGame(2);
    g_runtimeState.displayListCount = 1;
    // The distance is exactly 0x2000, the largest upward step that still counts as close. The last
    // origin in the array, a + 0x2001, is one byte beyond it.
    const uint32_t a = 0x100000, b = a + 0x2000;
    g_runtimeState.viOriginBase = g_runtimeState.viOriginLast = a;
    int presents[6];
    uint32_t origins[6] = {b, a, b, a, a, a + 0x2001};
    for (int i = 0; i < 6; i++) {
        host.vi[1] = origins[i];
        // Reset on every pass, so that presents[i] holds the frames of change i alone and not a
        // running total.
        g_deviceLog.presents = 0;
        PresentOnScreenUpdate();
        presents[i] = g_deviceLog.presents;
    }
    // A->B within the window: no; B->A (down): yes; unchanged: no; up by more than 0x2000: yes.
    int expected[6] = {0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(presents[i], expected[i]) << "change " << i;
}

TEST_F(ShellTest, ChangeWindowTwiceCancelsTheRequest) {
    OpenGame();
    g_runtimeState.displayListCount = 1;
    ToggleWindowRequest();
    ToggleWindowRequest();
    EXPECT_EQ(g_runtimeState.windowSwitchRequested, 0);
    PresentOnScreenUpdate();
    for (const std::string& call : g_deviceLog.calls) EXPECT_EQ(call.find("SwitchScreenMode"), std::string::npos);
}

TEST_F(ShellTest, PendingSwitchWaitsForTheFirstListThenSwitches) {
    OpenGame();
    ToggleWindowRequest();
    PresentOnScreenUpdate(); // no list has run yet: no switch
    EXPECT_EQ(g_runtimeState.windowSwitchRequested, 1);
    EXPECT_TRUE(g_graphicsContext->IsWindowedMode());

    g_runtimeState.displayListCount = 1;
    // Drops what was logged so far, because the list below must match the switching update
    // exactly, order included.
    g_deviceLog.Clear();
    PresentOnScreenUpdate();
    std::vector<std::string> expected = {"SwitchScreenMode full", "ClearTargets 3", "PresentFrame",
                                         "ClearTargets 3", "PresentFrame", "ClearTargets 3",
                                         "PresentFrame"};
    EXPECT_EQ(g_deviceLog.calls, expected);
    EXPECT_EQ(g_displayState.fullScreen, 1);
    EXPECT_FALSE(platform.statusBarShown);
    EXPECT_EQ(g_runtimeState.windowSwitchRequested, 0);
    EXPECT_TRUE(IsFullScreen());
}

TEST_F(ShellTest, ErrorsGoToTheStatusBarWhileFullScreen) {
    OpenGame();
    g_runtimeState.displayListCount = 1;
    // Full screen is reached through a request and an update, as in use, so the context and the
    // display state agree when the error is reported.
    ToggleWindowRequest();
    PresentOnScreenUpdate();
    ReportError("value %d", 5);
    ASSERT_EQ(platform.statusTexts.size(), 1u);
    EXPECT_EQ(platform.statusTexts[0], "value 5");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ShellTest, CpuFrameBufferIsShownBeforeTheFirstList) {
    OpenGame();
    host.vi[1] = 0x200000; // origin
    host.vi[2] = 320;      // width
    host.vi[9] = 0;        // h-start zero: nothing shown
    PresentOnScreenUpdate();
    // The list count is still 0 here, so it is the zero h-start alone that holds the frame back.
    EXPECT_EQ(g_deviceLog.presents, 0);
    host.vi[9] = 0x6C02EC;
    PresentOnScreenUpdate();
    std::vector<std::string> expected = {"DrawRdramFrameBuffer 1", "PresentFrame"};
    EXPECT_EQ(g_deviceLog.calls, expected);
}

TEST_F(ShellTest, ScreenshotIsSavedByTheNextUpdateAfterAList) {
    // Policy 3 presents nothing on an update, which leaves the screenshot as the only entry in the
    // log.
    OpenGame(3);
    g_runtimeState.displayListCount = 1;
    std::strcpy(g_currentGameOptions.name, "GAME");
    platform.directories.insert("shots");
    RequestCapture("shots");
    ASSERT_EQ(g_runtimeState.captureRequested, 1);
    // The path is fixed when the request is made. The file itself is only written by the update
    // that follows.
    EXPECT_STREQ(g_runtimeState.capturePath, "shots\\GAME-0.png");
    PresentOnScreenUpdate();
    std::vector<std::string> expected = {"SaveScreenshot shots\\GAME-0.png"};
    EXPECT_EQ(g_deviceLog.calls, expected);
    EXPECT_EQ(g_runtimeState.captureRequested, 0);
}

TEST_F(ShellTest, CaptureNeedsAListAndAUsableDirectory) {
    OpenGame();
    platform.directories.insert("shots");
    RequestCapture("shots"); // no list yet
    EXPECT_EQ(g_runtimeState.captureRequested, 0);
    g_runtimeState.displayListCount = 1;
    // A missing directory is normally created on request, as "made" shows below. With creation
    // blocked, the request has to be dropped instead of left pending with an unusable path.
    platform.canCreateDirectories = false;
    RequestCapture("missing");
    EXPECT_EQ(g_runtimeState.captureRequested, 0);
    platform.canCreateDirectories = true;
    RequestCapture("made");
    EXPECT_EQ(g_runtimeState.captureRequested, 1);
    EXPECT_EQ(platform.directories.count("made"), 1u);
    // Covers a null directory: the call only has to return.
    RequestCapture(nullptr);
}

TEST(CapturePathTest, SkipsNumbersTakenByEitherFormat) {
    // Number 0 is taken by a .bmp and 1 by a .png, so 2 is the first one free in both formats,
    // although only a .png is asked for.
    std::set<std::string> files = {"dir\\G-0.bmp", "dir\\G-1.png"};
    auto exists = [&](const std::string& p) { return files.count(p) != 0; };
    std::string out;
    ASSERT_TRUE(BuildCapturePath("dir", "G", exists, out));
    EXPECT_EQ(out, "dir\\G-2.png");
}

TEST(CapturePathTest, TrailingSeparatorGetsNoBackslash) {
    auto none = [](const std::string&) { return false; };
    std::string out;
    ASSERT_TRUE(BuildCapturePath("dir/", "G", none, out));
    EXPECT_EQ(out, "dir/G-0.png");
    ASSERT_TRUE(BuildCapturePath("dir\\", "G", none, out));
    EXPECT_EQ(out, "dir\\G-0.png");
}

TEST(CapturePathTest, OverLongPathIsRefused) {
    auto none = [](const std::string&) { return false; };
    std::string out = "untouched";
    // 259 characters fit: dir (251) + '\' + "G" + "-0.png" = 259.
    EXPECT_TRUE(BuildCapturePath(std::string(251, 'd'), "G", none, out));
    // 259 is the Windows path limit of 260 characters less the terminating zero.
    EXPECT_EQ(out.size(), 259u);
    out = "untouched";
    EXPECT_FALSE(BuildCapturePath(std::string(252, 'd'), "G", none, out));
    // A refusal leaves the caller's string as it was, with no half-built path in it.
    EXPECT_EQ(out, "untouched");
}

TEST_F(ShellTest, RateTimerFirstTickOnlyRecords) {
    OpenGame();
    g_runtimeState.displayListCount = 10;
    g_runtimeState.framesPresented = 5;
    SampleRatesTimer();
    EXPECT_EQ(g_displayState.listsPerSecond, -1.0f);
    EXPECT_EQ(g_displayState.framesPerSecond, -1.0f);
    // The second tick has no earlier rate to smooth with, so it takes the plain differences: 70 -
    // 10 = 60 lists and 35 - 5 = 30 frames.
    g_runtimeState.displayListCount = 70;
    g_runtimeState.framesPresented = 35;
    SampleRatesTimer();
    EXPECT_FLOAT_EQ(g_displayState.listsPerSecond, 60.0f);
    EXPECT_FLOAT_EQ(g_displayState.framesPerSecond, 30.0f);
    g_runtimeState.displayListCount = 120; // 50 more
    SampleRatesTimer();
    // From the third tick on, the old rate keeps a fifth of the weight: 0.2 * 60 + 0.8 * 50 = 52.
    EXPECT_FLOAT_EQ(g_displayState.listsPerSecond, 0.2f * 60.0f + 0.8f * 50.0f);
}

TEST_F(ShellTest, FrameBufferInfoBeforeAnyColorImage) {
    OpenGame();
    std::memset(g_colorImageRecords, 0, sizeof g_colorImageRecords);
    g_depthImage.address = 0x3DA800;
    FrameBufferInfo records[6];
    // The filler shows that empty records are really written as zeros. Slots 0 to 4 are for colour
    // images and slot 5 is for the depth image.
    std::memset(records, 0xEE, sizeof records);
    FillFrameBufferInfo(records);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(records[i].address, 0u);
        EXPECT_EQ(records[i].size, 0u);
        EXPECT_EQ(records[i].width, 0u);
        EXPECT_EQ(records[i].height, 0u);
    }
    EXPECT_EQ(records[5].address, 0x3DA800u);
    EXPECT_EQ(records[5].size, 2u);
    EXPECT_EQ(records[5].width, 0u);
    EXPECT_EQ(records[5].height, 0u);
}

TEST_F(ShellTest, FrameBufferInfoKeepsRecentImagesOnly) {
    OpenGame();
    std::memset(g_colorImageRecords, 0, sizeof g_colorImageRecords);
    g_runtimeState.displayListCount = 100;
    // The values are positional: the eleventh is the list count at which the image was last used,
    // measured against the current 100. Reordering the record's fields would silently change what
    // this sets.
    g_colorImageRecords[1] = {0, 2, 320, 0x100000, 0, 0, 240, 0, 0, 0, 70, 0, 0}; // 30 ago: kept
    g_colorImageRecords[3] = {0, 2, 640, 0x200000, 0, 0, 480, 0, 0, 0, 69, 0, 0}; // 31 ago: not
    FrameBufferInfo records[6];
    FillFrameBufferInfo(records);
    EXPECT_EQ(records[1].address, 0x100000u);
    EXPECT_EQ(records[1].size, 2u);
    EXPECT_EQ(records[1].width, 320u);
    EXPECT_EQ(records[1].height, 240u);
    EXPECT_EQ(records[3].address, 0u);
    // The depth image takes its dimensions from the colour image that was kept, 320 by 240, and
    // not from the dropped 640 by 480 one.
    EXPECT_EQ(records[5].width, 320u);
    EXPECT_EQ(records[5].height, 240u);
}

TEST_F(ShellTest, InterruptsOrTheirBitsAndCallTheHost) {
    FakeHost::interruptsSeen = 0;
    RaiseDpInterrupt();
    EXPECT_EQ(FakeHost::interruptsSeen, 0x20u);
    RaiseSpInterrupt();
    // The second bit is added to the first, 0x20 | 0x01 = 0x21. Overwriting the register would
    // lose an interrupt the host has not handled yet.
    EXPECT_EQ(FakeHost::interruptsSeen, 0x21u);
    EXPECT_EQ(FakeHost::checkCalls, 2);
}

// Without a game the list is dropped, and the host hears from the RDP and then the RSP,
// as when a list runs without a renderer.
TEST_F(ShellTest, ListWithNoGameOpenRaisesDpThenSp) {
    // The lambdas capture nothing, so they convert to plain function pointers, and the second one
    // drops the returned cycle count.
    const std::pair<const char*, void (*)()> exports[] = {
        {"ProcessDList", [] { RunDisplayListLocked(); }},
        {"ProcessDListCountCycles", [] { RunDisplayListCountingCycles(); }},
    };
    for (const auto& [name, run] : exports) {
        SCOPED_TRACE(name);
        FakeHost::raisedPerCheck.clear();
        run();
        // The order matters as well as the bits: the host is called once for each interrupt, first
        // with 0x20 and then with 0x01.
        EXPECT_EQ(FakeHost::raisedPerCheck, (std::vector<uint32_t>{0x20, 0x01}));
        EXPECT_EQ(g_runtimeState.displayListCount, 0u);
    }
}

TEST_F(ShellTest, OnScreenTextIsCutTo255Characters) {
    std::string longText(300, 'x');
    SetOnScreenTextValue(longText.c_str());
    EXPECT_EQ(std::strlen(g_runtimeState.onScreenText), 255u);
    EXPECT_EQ(g_runtimeState.onScreenTextSet, 1);
    // A null text is ignored and the earlier text stays, which is why the length is still 255.
    SetOnScreenTextValue(nullptr);
    EXPECT_EQ(std::strlen(g_runtimeState.onScreenText), 255u);
}

TEST_F(ShellTest, FullScreenStatusWithNoGameIsFalse) { EXPECT_FALSE(IsFullScreen()); }

TEST_F(ShellTest, AboutBoxText) {
    ShowAboutBox();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0],
              "info: Vessiko's Vant Video Build 6.2.0: Vessiko's Vant Video Build 6.2.0 "
              "(Unofficial)\nDirectX 8\nOpenGL 1.1-1.4/ATI/Nvidia TNT/Geforce Extension\nBased on "
              "Vant's 6.1.1 beta 10 source code");
}
