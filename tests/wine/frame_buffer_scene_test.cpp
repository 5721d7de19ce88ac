// The frame-buffer emulation end to end: captures played by replay-host through the DLL,
// checked at chosen pixels of the pictures and of the RDRAM images it writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/frame_buffer_scenes.h"
#include "capture/s2dex_scenes.h"
#include "process_runner.h"
#include "scene_player.h"

namespace {

using namespace frame_buffer_scenes;

struct Levels {
    unsigned frameBuffer, renderToTexture;
};

// Every option these scenes depend on, set for each run.
std::vector<std::string> Settings(bool openGL, Levels levels, std::vector<std::string> extra = {}) {
    std::vector<std::string> s = openGL ? OpenGLSettings(0) : Direct3DSettings();
    s.push_back("FrameBufferSetting=" + std::to_string(levels.frameBuffer));
    s.push_back("RenderToTexture=" + std::to_string(levels.renderToTexture));
    s.push_back("FrameBufferWriteBackControl=0");
    s.push_back("ForceSoftwareClipper=1");
    s.push_back("InN64Resolution=0");
    s.push_back("DoubleSizeForSmallTxtrBuf=0");
    s.push_back("SaveVRAM=0");
    s.insert(s.end(), extra.begin(), extra.end());
    return s;
}

// A run of one capture: its pictures, its RDRAM images and its output.
struct CaptureRun {
    ScenePlay play;
    std::vector<Picture> pictures;
    std::string rdramFolder;
    std::string romName;

    // RDRAM after frame `frame`, in the console's byte order.
    std::vector<uint8_t> Rdram(size_t frame) const {
        std::ifstream file(rdramFolder + romName + "-" + std::to_string(frame) + ".rdram",
                           std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    }
};

uint16_t Half(const std::vector<uint8_t>& rdram, uint32_t address) {
    if (address + 1 >= rdram.size()) return 0xDEAD;
    return uint16_t(rdram[address] << 8 | rdram[address + 1]);
}

CaptureRun Play(const TemporaryFolder& folder, const CaptureFile& capture,
                const std::string& romName, const std::vector<std::string>& settings) {
    CaptureRun run;
    const std::string path = folder / (romName + ".n64cap");
    std::string error;
    EXPECT_TRUE(WriteCaptureFile(path, capture, false, error)) << error;
    run.rdramFolder = folder / "rdram\\";
    run.romName = romName;
    run.play = PlayCaptures({path}, folder / "frames", settings, {"--rdram-out", run.rdramFolder});
    EXPECT_TRUE(run.play.ok) << run.play.log;
    for (const std::string& frame : run.play.frames) {
        Picture picture;
        EXPECT_TRUE(ReadPicture(frame, picture)) << frame << "\n" << run.play.log;
        run.pictures.push_back(picture);
    }
    return run;
}

// The picture's colour at N64 pixel (x, y) of a 320 x 240 screen.
uint32_t At(const Picture& p, uint32_t x, uint32_t y) {
    return p.Pixel((2 * x + 1) * p.width / 640, (2 * y + 1) * p.height / 480);
}

constexpr uint32_t kRgbBlue = 0x0000FF, kRgbRed = 0xFF0000, kRgbGreen = 0x00FF00;

// Inside the texture rectangle: its left half shows the image's left half.
constexpr uint32_t kLeftX = kShownLeft + 5, kRightX = kShownLeft + 25, kMiddleY = kShownTop + 15;

class RenderToTextureScenes : public ::testing::TestWithParam<bool> {
  protected:
    CaptureRun Run(Levels levels) {
        return Play(folder, frame_buffer_scenes::RenderToTextureScene(), "FB TEXTURE",
                    Settings(GetParam(), levels));
    }
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_texture"};
};

TEST_P(RenderToTextureScenes, WithoutEmulationTheImageIsDrawnOnScreenAndReadFromRdram) {
    const CaptureRun run = Run({0, 0});
    ASSERT_EQ(run.pictures.size(), 1u);
    const Picture& p = run.pictures[0];
    EXPECT_TRUE(ColourNear(At(p, 5, 5), kRgbRed)); // the off-screen fills land on the screen
    EXPECT_TRUE(ColourNear(At(p, 20, 5), kRgbBlue));
    EXPECT_TRUE(ColourNear(At(p, kLeftX, kMiddleY), kRgbGreen)); // the texture from RDRAM
    EXPECT_TRUE(ColourNear(At(p, kRightX, kMiddleY), kRgbGreen));
}

TEST_P(RenderToTextureScenes, HiddenRenderTexturesDropTheDrawingAndReadRdram) {
    const CaptureRun run = Run({0, 1});
    ASSERT_EQ(run.pictures.size(), 1u);
    const Picture& p = run.pictures[0];
    EXPECT_TRUE(ColourNear(At(p, 5, 5), kRgbBlue));
    EXPECT_TRUE(ColourNear(At(p, kLeftX, kMiddleY), kRgbGreen));
    EXPECT_TRUE(ColourNear(At(p, kRightX, kMiddleY), kRgbGreen));
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderToTextureScenes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "OpenGL" : "Direct3D";
                         });

class Direct3DRenderToTexture : public ::testing::Test {
  protected:
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_direct3d"};
};

TEST_F(Direct3DRenderToTexture, TextureFromTheRenderTextureShowsTheDrawnColours) {
    const CaptureRun run = Play(folder, frame_buffer_scenes::RenderToTextureScene(), "FB TEXTURE",
                                Settings(false, {0, 2}));
    ASSERT_EQ(run.pictures.size(), 1u);
    const Picture& p = run.pictures[0];
    EXPECT_TRUE(ColourNear(At(p, 5, 5), kRgbBlue)); // nothing of the off-screen image on screen
    EXPECT_TRUE(ColourNear(At(p, kLeftX, kMiddleY), kRgbRed));
    EXPECT_TRUE(ColourNear(At(p, kRightX, kMiddleY), kRgbBlue));
    EXPECT_TRUE(ColourNear(At(p, kShownLeft + 31, kShownTop + 31), kRgbBlue));
    // The drawing stayed in the render texture: RDRAM has only the full-width fill.
    const std::vector<uint8_t> rdram = run.Rdram(0);
    EXPECT_EQ(Half(rdram, kOffscreenImage), kBlue);
}

TEST_F(Direct3DRenderToTexture, RenderTextureWriteBackPutsTheDrawnColoursIntoRdram) {
    const CaptureRun run = Play(folder, frame_buffer_scenes::RenderToTextureScene(), "FB TEXTURE",
                                Settings(false, {0, 3}));
    ASSERT_EQ(run.pictures.size(), 1u);
    const std::vector<uint8_t> rdram = run.Rdram(0);
    ASSERT_EQ(rdram.size(), 0x400000u);
    auto pixel = [&](uint32_t x, uint32_t y) {
        return Half(rdram, kOffscreenImage + (y * kOffscreenSide + x) * 2);
    };
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(15, 31), kRed);
    EXPECT_EQ(pixel(16, 0), kBlue);
    EXPECT_EQ(pixel(31, 31), kBlue);
    EXPECT_EQ(Half(rdram, kOffscreenImage + kOffscreenSide * kOffscreenSide * 2),
              0); // nothing after it
    // Freed after the write-back, the texture comes from RDRAM: the same colours.
    const Picture& p = run.pictures[0];
    EXPECT_TRUE(ColourNear(At(p, kLeftX, kMiddleY), kRgbRed));
    EXPECT_TRUE(ColourNear(At(p, kRightX, kMiddleY), kRgbBlue));
}

TEST_F(Direct3DRenderToTexture, PeriodicWriteBackPutsTheScreenIntoRdram) {
    // At the change to the off-screen image the screen so far (blue) is written back.
    const CaptureRun on = Play(folder, frame_buffer_scenes::RenderToTextureScene(), "FB TEXTURE",
                               Settings(false, {5, 0}));
    const std::vector<uint8_t> rdram = on.Rdram(0);
    // The back buffer may have no alpha channel: the alpha bit is not compared.
    EXPECT_EQ(Half(rdram, ScreenPixel(0, 0)) & 0xFFFE, kBlue & 0xFFFE);
    EXPECT_EQ(Half(rdram, ScreenPixel(319, 239)) & 0xFFFE, kBlue & 0xFFFE);
    const CaptureRun off = Play(folder, frame_buffer_scenes::RenderToTextureScene(), "FB TEXTURE",
                                Settings(false, {0, 0}));
    EXPECT_EQ(Half(off.Rdram(0), ScreenPixel(0, 0)), 0);
}

// An S2DEX background drawn into an off-screen image, shown by an object rectangle: the
// rectangle's pixel (100 + x, 100 + y) shows texel (x, y) of the background, or the image's
// green RDRAM where its drawing is not kept.
class S2dexRenderToTexture : public ::testing::Test {
  protected:
    CaptureRun Run(bool openGL, Levels levels, std::vector<std::string> extra = {}) {
        return Play(folder, s2dex_scenes::S2dexRenderTextureCapture(), "S2DEX OFFSCREEN",
                    Settings(openGL, levels, extra));
    }
    static void ExpectShown(const Picture& p, bool drawn) {
        using s2dex_scenes::BackgroundTexel;
        for (uint32_t x : {8u, 24u, 40u, 56u}) {
            for (uint32_t y : {4u, 12u, 20u, 28u}) {
                const uint16_t texel =
                    drawn ? BackgroundTexel(x, y) : s2dex_scenes::kOffscreenGreen;
                EXPECT_TRUE(ColourNear(At(p, s2dex_scenes::kShownX + x, s2dex_scenes::kShownY + y),
                                       texture_scenes::Rgb5551ToRgb(texel)))
                    << "texel " << x << ", " << y;
            }
        }
        EXPECT_TRUE(
            ColourNear(At(p, s2dex_scenes::kShownX + 67, s2dex_scenes::kShownY + 10), kRgbBlue));
    }
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_s2dex"};
};

TEST_F(S2dexRenderToTexture, RenderTextureHoldsTheBackgroundTheRectangleShows) {
    for (const char* doubled : {"DoubleSizeForSmallTxtrBuf=0", "DoubleSizeForSmallTxtrBuf=1"}) {
        SCOPED_TRACE(doubled);
        const CaptureRun run = Run(false, {0, 2}, {doubled});
        ASSERT_EQ(run.pictures.size(), 1u) << run.play.log;
        const Picture& p = run.pictures[0];
        ExpectShown(p, true);
        EXPECT_TRUE(ColourNear(At(p, 20, 10), kRgbBlue)); // nothing of it on the screen
        EXPECT_EQ(Half(run.Rdram(0), s2dex_scenes::kOffscreenImage), s2dex_scenes::kOffscreenGreen);
    }
}

TEST_F(S2dexRenderToTexture, WriteBackPutsTheBackgroundIntoTheImagesRdram) {
    const CaptureRun run = Run(false, {0, 3});
    ASSERT_EQ(run.pictures.size(), 1u) << run.play.log;
    ExpectShown(run.pictures[0], true);
    const std::vector<uint8_t> rdram = run.Rdram(0);
    ASSERT_EQ(rdram.size(), 0x400000u);
    for (uint32_t x : {0u, 17u, 40u, 63u}) {
        for (uint32_t y : {0u, 9u, 31u}) {
            const uint32_t at = s2dex_scenes::kOffscreenImage + (y * 64 + x) * 2;
            EXPECT_EQ(Half(rdram, at) & 0xFFFE, s2dex_scenes::BackgroundTexel(x, y) & 0xFFFE)
                << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(S2dexRenderToTexture, WithoutRenderTexturesTheRectangleReadsRdram) {
    // Off: the background lands on the screen's top-left; hidden: it is dropped. OpenGL
    // offers the hiding level at most.
    struct Case {
        bool openGL;
        Levels levels;
        bool onScreen;
    };
    for (const Case& c : {Case{false, {0, 0}, true}, Case{false, {0, 1}, false},
                          Case{true, {0, 0}, true}, Case{true, {0, 1}, false}}) {
        SCOPED_TRACE(std::string(c.openGL ? "OpenGL" : "Direct3D") + " level " +
                     std::to_string(c.levels.renderToTexture));
        const CaptureRun run = Run(c.openGL, c.levels);
        ASSERT_EQ(run.pictures.size(), 1u) << run.play.log;
        const Picture& p = run.pictures[0];
        ExpectShown(p, false);
        const uint32_t topLeft =
            c.onScreen ? texture_scenes::Rgb5551ToRgb(s2dex_scenes::BackgroundTexel(20, 10))
                       : kRgbBlue;
        EXPECT_TRUE(ColourNear(At(p, 20, 10), topLeft));
    }
}

// Screen frames and host calls.
class HostCallScene : public ::testing::TestWithParam<bool> {
  protected:
    bool OpenGL() const { return GetParam(); }
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_host"};
};

std::vector<std::string> Lines(const std::string& log, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST_P(HostCallScene, FrameBufferInfoListsTheRecentColourImages) {
    CaptureBuilder capture;
    capture.SetRomHeader("FB INFO", 1, 2, 'E');
    capture.AddFrame(FilledFrame(capture, kBlue, kSceneColorImage));
    capture.AddFrame(FilledFrame(capture, kBlue, kSceneColorImage + 0x26000));
    capture.AddHostCall(kHostCallFBGetFrameBufferInfo);
    const CaptureRun on = Play(folder, capture.Finish(), "FB INFO", Settings(OpenGL(), {1, 0}));
    // The two images in the records they took (the last of the five, then the one before),
    // listed in storage order; an image's height is the RDP scissor's bottom when it was
    // recorded, at most the screen's 240 rows (at the start of the game the renderer's
    // scissor of 640 x 640 is in force); the sixth is the depth image (none) with the size
    // of the last one listed.
    const std::vector<std::string> expected = {
        "fbinfo: address 0x00000000 size 0 width 0 height 0",
        "fbinfo: address 0x00000000 size 0 width 0 height 0",
        "fbinfo: address 0x00000000 size 0 width 0 height 0",
        "fbinfo: address 0x00126000 size 2 width 320 height 240",
        "fbinfo: address 0x00100000 size 2 width 320 height 240",
        "fbinfo: address 0x00000000 size 2 width 320 height 240",
    };
    EXPECT_EQ(Lines(on.play.log, "fbinfo:"), expected) << on.play.log;
    EXPECT_EQ(Lines(on.play.log, "frame 2: host call FBGetFrameBufferInfo").size(), 1u)
        << on.play.log;
    // Without the emulation no image is recorded.
    const CaptureRun off = Play(folder, capture.Finish(), "FB INFO", Settings(OpenGL(), {0, 0}));
    const std::vector<std::string> none = Lines(off.play.log, "fbinfo:");
    ASSERT_EQ(none.size(), 6u) << off.play.log;
    EXPECT_EQ(none[4], "fbinfo: address 0x00000000 size 0 width 0 height 0");
    EXPECT_EQ(none[5], "fbinfo: address 0x00000000 size 2 width 0 height 0");
}

INSTANTIATE_TEST_SUITE_P(Apis, HostCallScene, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "OpenGL" : "Direct3D";
                         });

class Direct3DHostCalls : public ::testing::Test {
  protected:
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_calls"};
};

TEST_F(Direct3DHostCalls, ReadOfARecentImageBringsThePictureIntoRdram) {
    CaptureBuilder capture;
    capture.SetRomHeader("FB READ", 1, 2, 'E');
    capture.AddFrame(FilledFrame(capture, kRed));
    capture.AddFrame(FilledFrame(capture, kRed));
    capture.AddHostCall(kHostCallFBRead, ScreenPixel(0, 10));
    // The second frame is not presented (the same VI origin): the back buffer holds it.
    const CaptureRun on = Play(folder, capture.Finish(), "FB READ", Settings(false, {6, 0}));
    const std::vector<uint8_t> rdram = on.Rdram(2);
    ASSERT_EQ(rdram.size(), 0x400000u) << on.play.log;
    EXPECT_EQ(Half(rdram, ScreenPixel(0, 0)) & 0xFFFE, kRed & 0xFFFE);
    EXPECT_EQ(Half(rdram, ScreenPixel(319, 239)) & 0xFFFE, kRed & 0xFFFE);
    // Recorded at the game's start, under the renderer's scissor of 640 rows, the image is
    // still no taller than the screen: nothing after its 240 rows.
    EXPECT_EQ(Half(rdram, ScreenPixel(0, 240)), 0);
    EXPECT_EQ(Half(rdram, ScreenPixel(319, 479)), 0);
    const CaptureRun off = Play(folder, capture.Finish(), "FB READ", Settings(false, {0, 0}));
    EXPECT_EQ(Half(off.Rdram(2), ScreenPixel(0, 0)), 0);
    // Write-only tracking serves no reads.
    const CaptureRun writeOnly = Play(folder, capture.Finish(), "FB READ", Settings(false, {9, 0}));
    EXPECT_EQ(Half(writeOnly.Rdram(2), ScreenPixel(0, 0)), 0);
}

constexpr uint32_t kSecondImage = kSceneColorImage + 0x26000;

uint32_t SecondPixel(uint32_t x, uint32_t y) {
    return kSecondImage + (y * 320 + x) * 2;
}

void YellowRow(SceneBuilder& scene) {
    for (uint32_t x = 20; x < 24; x++)
        scene.WriteHalf(SecondPixel(x, 10), kYellow);
}

// The areas written are drawn over the next picture and then zeroed in RDRAM. Two images
// take turns, so that every frame is presented (a new VI origin). Pixels 20 to 23 of row 10
// of the second image are yellow in RDRAM; the host reports writes of 4 bytes at pixels 20
// and 22, so the block drawn runs from the first written pixel to the last: 20 to 22. The
// window's back buffer is kept by the copy at each present, so the picture of the frame after
// (which draws only a red square elsewhere) shows what was presented.
CaptureFile WrittenAreaCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("FB WRITE", 1, 2, 'E');
    capture.AddFrame(FilledFrame(capture, kBlue, kSceneColorImage));
    capture.AddFrame(FilledFrame(capture, kBlue, kSecondImage));
    capture.AddFrame(FilledFrame(capture, kBlue, kSceneColorImage));
    capture.AddHostCall(kHostCallFBWrite, SecondPixel(20, 10), 4);
    capture.AddHostCall(kHostCallFBWrite, SecondPixel(22, 10), 4);
    capture.AddFrame(FilledFrame(capture, kBlue, kSecondImage, &YellowRow));
    SceneBuilder after = capture.NewFrame();
    SetUpSceneFrame(
        after, {FillCycleCommand(), FillColorCommand(kRed), FillRectCommand(200, 200, 209, 209)});
    capture.AddFrame(after.Finish());
    return capture.Finish();
}

constexpr size_t kWrittenFrame = 5;
constexpr uint32_t kRgbYellow = 0xFFFF00;

TEST_F(Direct3DHostCalls, WrittenAreaIsTakenAtTheNextPresent) {
    const CaptureFile capture = WrittenAreaCapture();
    const CaptureRun on = Play(folder, capture, "FB WRITE", Settings(false, {9, 0}));
    const std::vector<uint8_t> rdram = on.Rdram(kWrittenFrame);
    ASSERT_EQ(rdram.size(), 0x400000u) << on.play.log;
    EXPECT_EQ(Half(rdram, SecondPixel(20, 10)), 0) << on.play.log;
    EXPECT_EQ(Half(rdram, SecondPixel(21, 10)), 0);
    EXPECT_EQ(Half(rdram, SecondPixel(22, 10)), 0);
    EXPECT_EQ(Half(rdram, SecondPixel(23, 10)), kYellow);
    // The picture: the written block in yellow over the blue screen, nothing around it.
    ASSERT_EQ(on.pictures.size(), 5u) << on.play.log;
    const Picture& after = on.pictures.back();
    EXPECT_TRUE(ColourNear(At(after, 205, 205), kRgbRed)); // the frame after was drawn
    for (uint32_t x = 20; x <= 22; x++)
        EXPECT_TRUE(ColourNear(At(after, x, 10), kRgbYellow)) << "pixel " << x;
    EXPECT_TRUE(ColourNear(At(after, 23, 10), kRgbBlue)); // yellow in RDRAM, not written
    EXPECT_TRUE(ColourNear(At(after, 19, 10), kRgbBlue));
    EXPECT_TRUE(ColourNear(At(after, 21, 9), kRgbBlue));
    EXPECT_TRUE(ColourNear(At(after, 21, 11), kRgbBlue));
    // The written frame's own picture is taken before it is presented: blue there.
    EXPECT_TRUE(ColourNear(At(on.pictures[3], 21, 10), kRgbBlue));

    const CaptureRun off = Play(folder, capture, "FB WRITE", Settings(false, {0, 0}));
    EXPECT_EQ(Half(off.Rdram(kWrittenFrame), SecondPixel(20, 10)), kYellow);
    ASSERT_EQ(off.pictures.size(), 5u) << off.play.log;
    EXPECT_TRUE(ColourNear(At(off.pictures.back(), 21, 10), kRgbBlue));
    // Read-only tracking takes no writes.
    const CaptureRun readOnly = Play(folder, capture, "FB WRITE", Settings(false, {8, 0}));
    EXPECT_EQ(Half(readOnly.Rdram(kWrittenFrame), SecondPixel(20, 10)), kYellow);
    ASSERT_EQ(readOnly.pictures.size(), 5u) << readOnly.play.log;
    EXPECT_TRUE(ColourNear(At(readOnly.pictures.back(), 21, 10), kRgbBlue));
}

// OpenGL offers no frame-buffer level above "Hide Framebuffer Effects": the write-only level
// tracks nothing there, and the written pixels stay in RDRAM.
TEST(OpenGLHostCalls, WrittenAreaIsNotTrackedWithoutTheLevel) {
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_calls_gl"};
    const CaptureRun on = Play(folder, WrittenAreaCapture(), "FB WRITE", Settings(true, {9, 0}));
    const std::vector<uint8_t> rdram = on.Rdram(kWrittenFrame);
    ASSERT_EQ(rdram.size(), 0x400000u) << on.play.log;
    for (uint32_t x = 20; x <= 23; x++)
        EXPECT_EQ(Half(rdram, SecondPixel(x, 10)), kYellow) << "pixel " << x;
}

// The sample captures use no frame-buffer effect: every level gives their pictures unchanged.
struct SampleLevel {
    const char* name;
    bool openGL;
    Levels levels;
};

std::vector<std::string> WriteSampleCaptures(const std::string& folder) {
    const std::string maker = ExecutableFolder() + "make-samples.exe";
    EXPECT_NE(GetFileAttributesA(maker.c_str()), INVALID_FILE_ATTRIBUTES) << "missing " << maker;
    const ProcessResult made = RunProcess(maker, {folder}, 60000);
    EXPECT_TRUE(made.started && !made.timedOut && made.exitCode == 0)
        << made.failure << made.out << made.err;
    std::vector<std::string> captures;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.n64cap").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return captures;
    do
        captures.push_back(folder + data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return captures;
}

class SampleCaptures : public ::testing::TestWithParam<SampleLevel> {
  protected:
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_samples"};
};

TEST_P(SampleCaptures, LookAsWithTheEmulationOff) {
    const SampleLevel& level = GetParam();
    const std::vector<std::string> captures = WriteSampleCaptures(folder.Path());
    ASSERT_GE(captures.size(), 5u);
    const ScenePlay off = PlayCaptures(captures, folder / "off", Settings(level.openGL, {0, 0}));
    ASSERT_TRUE(off.ok) << off.log;
    const ScenePlay on =
        PlayCaptures(captures, folder / "on", Settings(level.openGL, level.levels));
    ASSERT_TRUE(on.ok) << on.log;
    ASSERT_EQ(on.frames.size(), off.frames.size()) << on.log;
    ASSERT_GE(off.frames.size(), 7u);
    for (size_t i = 0; i < off.frames.size(); i++) {
        Picture a, b;
        ASSERT_TRUE(ReadPicture(off.frames[i], a)) << off.frames[i];
        ASSERT_TRUE(ReadPicture(on.frames[i], b)) << on.frames[i];
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        size_t differing = 0;
        for (uint32_t y = 0; y < a.height; y++)
            for (uint32_t x = 0; x < a.width; x++)
                differing += a.Pixel(x, y) != b.Pixel(x, y);
        EXPECT_EQ(differing, 0u) << on.frames[i] << " differs from " << off.frames[i];
    }
}

const SampleLevel kSampleLevels[] = {
    {"Direct3DHide", false, {1, 0}},
    {"Direct3DBasic", false, {2, 0}},
    {"Direct3DBasicWriteBack", false, {3, 0}},
    {"Direct3DWriteBackReload", false, {4, 0}},
    {"Direct3DEveryFrame", false, {5, 0}},
    {"Direct3DWithEmulator", false, {6, 0}},
    {"Direct3DBasicWithEmulator", false, {7, 0}},
    {"Direct3DReadOnly", false, {8, 0}},
    {"Direct3DWriteOnly", false, {9, 0}},
    {"Direct3DHideTextures", false, {0, 1}},
    {"Direct3DTextures", false, {0, 2}},
    {"Direct3DTexturesWriteBack", false, {0, 3}},
    {"Direct3DTexturesReload", false, {0, 4}},
    {"Direct3DBoth", false, {3, 3}},
    {"Direct3DEmulatorTextures", false, {6, 2}},
    {"OpenGLFrameBuffer", true, {1, 0}},
    {"OpenGLTextures", true, {0, 1}},
    {"OpenGLBoth", true, {1, 1}},
};

INSTANTIATE_TEST_SUITE_P(Levels, SampleCaptures, ::testing::ValuesIn(kSampleLevels),
                         [](const ::testing::TestParamInfo<SampleLevel>& i) {
                             return i.param.name;
                         });

// Colour images at the end of RDRAM, of a width of 0 and as large as a command can make
// them, and host calls at addresses outside RDRAM: every level plays them to the end.
CaptureFile HostileFrameBufferCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("FB HOSTILE", 1, 2, 'E');
    auto add = [&](const std::vector<DisplayCommand>& body) {
        SceneBuilder scene = capture.NewFrame();
        SetUpSceneFrame(scene, body);
        capture.AddFrame(scene.Finish());
    };
    // A 32 x 32 image 256 bytes before the end, then the screen image itself there.
    add(RenderToTextureBody(0x3FFF00));
    add({ColorImageCommand(0x3FFF00, 320), FillCycleCommand(), FillColorCommand(kRed),
         FillRectCommand(0, 0, 319, 239)});
    // Width fields giving 1024 (0 in ten bits) and 1 pixel, 16-bit and 8-bit.
    add(RenderToTextureBody(0x300000, 1024));
    add(RenderToTextureBody(0x300000, 1024, 1));
    add(RenderToTextureBody(0x300000, 1));
    // The widest colour image, 4096 pixels of 8 bits, 1023 rows high.
    add(RenderToTextureBody(0x200000, 4096, 1));
    capture.AddHostCall(kHostCallFBRead, 0xFFFFFFFF);
    capture.AddHostCall(kHostCallFBWrite, 0xFFFFFFFF, 0xFFFFFFFF);
    capture.AddHostCall(kHostCallFBWrite, 0x3FFFFE, 4);
    capture.AddHostCall(kHostCallFBRead, 0x3FFFFE);
    capture.AddHostCall(kHostCallFBGetFrameBufferInfo);
    add(RenderToTextureBody());
    return capture.Finish();
}

struct HostileLevel {
    const char* name;
    bool openGL;
    Levels levels;
};

class HostileFrameBuffers : public ::testing::TestWithParam<HostileLevel> {
  protected:
    const ApiSettingsGuard guard;
    const TemporaryFolder folder{"fb_hostile"};
};

TEST_P(HostileFrameBuffers, PlayToTheEnd) {
    const HostileLevel& level = GetParam();
    const CaptureFile capture = HostileFrameBufferCapture();
    const CaptureRun run =
        Play(folder, capture, "FB HOSTILE", Settings(level.openGL, level.levels));
    ASSERT_TRUE(run.play.ok) << run.play.log;
    EXPECT_EQ(run.pictures.size(), 7u) << run.play.log;
    EXPECT_EQ(Lines(run.play.log, "fbinfo:").size(), 6u) << run.play.log;
    EXPECT_EQ(Lines(run.play.log, "frame ").size(), capture.frames.size()) << run.play.log;
    EXPECT_NE(run.play.log.find("message boxes: 0"), std::string::npos) << run.play.log;
    // The last frame is the plain scene: it is drawn as without the frames before it.
    const Picture& p = run.pictures.back();
    EXPECT_TRUE(ColourNear(At(p, 200, 200), kRgbBlue));
}

const HostileLevel kHostileLevels[] = {
    {"Direct3DEverything", false, {6, 3}},
    {"Direct3DWriteBackTextures", false, {3, 2}},
    {"Direct3DReload", false, {4, 4}},
    {"OpenGL", true, {1, 1}},
};

INSTANTIATE_TEST_SUITE_P(Levels, HostileFrameBuffers, ::testing::ValuesIn(kHostileLevels),
                         [](const ::testing::TestParamInfo<HostileLevel>& i) {
                             return i.param.name;
                         });

} // namespace
