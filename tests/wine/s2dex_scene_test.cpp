// S2DEX backgrounds, object rectangles and sprites, a Sprite2D, and the CPU-drawn picture
// (before the first list and through ShowCFB), played by replay-host through the DLL
// with Direct3D and OpenGL; hostile S2DEX lists end with both interrupts.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "capture/s2dex_scenes.h"
#include "process_runner.h"
#include "scene_captures.h"
#include "scene_player.h"

namespace {

using namespace s2dex_scenes;

// Frame pixel (fx, fy) shows texel ((fx + 16) mod 64, (fy + 8) mod 32): the frame is cut
// where the image edge falls, at 48 and 24. Block centres of every part are checked.
void CheckBackground(const Picture& p) {
    for (uint32_t s : {8u, 24u, 40u, 56u}) {
        for (uint32_t t : {4u, 12u, 20u, 28u}) {
            const uint32_t fx = (s + 64 - kImageX) % 64, fy = (t + 32 - kImageY) % 32;
            ExpectTexelAt(p, kFrameX + fx, kFrameY + fy, BackgroundTexel(s, t));
        }
    }
    ExpectTexelAt(p, kFrameX - 3, kFrameY + 10, kBlue);
    ExpectTexelAt(p, kFrameX + 67, kFrameY + 10, kBlue);
    ExpectTexelAt(p, kFrameX + 10, kFrameY + 35, kBlue);
}

void CheckCpuPicture(const Picture& p) {
    const double at[][2] = {{80, 40},  {240, 40},  {160, 120}, {105, 85}, {214, 154},
                            {95, 120}, {225, 120}, {10, 230},  {310, 230}};
    for (const auto& xy : at)
        ExpectTexelAt(p, xy[0], xy[1], CpuPictureTexel(uint32_t(xy[0]), uint32_t(xy[1])));
}

// Each play sets the device choice it needs; the values it leaves behind are the ones the
// test runner puts back to the defaults before the next test (a guard would remove them
// again when the key held none, and later plays would no longer find the default choice).
std::vector<SceneApi> S2dexApis() {
    return {{"Direct3D", Direct3DSettings()},
            {"OpenGL", OpenGLSettings(0), true},
            {"OpenGL1", OpenGLSettings(1), true}};
}

void CheckS2dexObjects(const Picture& p) {
    {
        SCOPED_TRACE("S2DEX background copy");
        CheckBackground(p);
    }
    {
        SCOPED_TRACE("object rectangle of a loaded object texture");
        // 32 x 16 texels over (200, 40)-(231, 55).
        ExpectQuadrants(p, kRectX, kRectY, 31, 15, kObjectQuadrants, kBlue);
    }
    {
        SCOPED_TRACE("object sprite through the object matrix");
        // 16 x 8 texels at twice their size: (100, 120)-(132, 136).
        ExpectQuadrants(p, kSpriteX, kSpriteY, 32, 16, kSpriteQuadrants, kBlue);
    }
}

void CheckSprite2D(const Picture& p) {
    // 16 x 8 texels at scale 0.5: (160, 60)-(192, 76).
    ExpectQuadrants(p, kSprite2DX, kSprite2DY, 32, 16, kSpriteQuadrants, kBlue);
}

class S2dexScene : public ::testing::TestWithParam<SceneApi> {};

TEST_P(S2dexScene, ImagesMatchTheirTexels) {
    const std::vector<CheckedScene> scenes = S2dexCheckedScenes();
    std::vector<CaptureFile> captures;
    for (const CheckedScene& scene : scenes)
        captures.push_back(scene.capture);
    const std::vector<Picture> pictures =
        PlayScenes(captures, "s2dex_" + GetParam().name, GetParam().settings);
    ASSERT_EQ(pictures.size(), scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(scenes[i].name);
        scenes[i].check(pictures[i]);
    }
}

// ShowCFB draws the picture before the next list; the first list finds the screen size.
TEST_P(S2dexScene, ShowCfbDrawsTheCpuPictureBeforeTheList) {
    const TemporaryFolder folder("showcfb_" + GetParam().name);
    const std::string path = folder / "show_cfb.n64cap";
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(path, CpuPictureListCapture(), false, error)) << error;
    const ScenePlay play =
        PlayCaptures({path}, folder / "frames", GetParam().settings, {"--show-cfb"});
    ASSERT_TRUE(play.ok) << play.log;
    ASSERT_EQ(play.frames.size(), 2u) << play.log;
    Picture picture;
    ASSERT_TRUE(ReadPicture(play.frames[1], picture)) << play.log;
    CheckCpuPicture(picture);
}

INSTANTIATE_TEST_SUITE_P(Apis, S2dexScene, ::testing::ValuesIn(S2dexApis()),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

// Hostile records: past the end of RDRAM, widths and scales of 0, a background of 0 x 0.
constexpr uint32_t kRdramEnd = 0x400000;
constexpr uint32_t kHostile = 0x00160000;

void PutHostileRecords(SceneBuilder& scene) {
    PutS2dexData(scene);
    PutBigEndianWords(scene, kHostile, {0, 0, 0, 0, kBackgroundImage, 2, 0, 0}); // 0 x 0
    PutBigEndianWords(scene, kHostile + 0x20,                                    // widest
                      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 2, 0, 0});
    std::vector<uint32_t> zeroScale = TileTextureWords(kObjectImage, 32, 16);
    std::vector<uint32_t> sprite = SpriteWords(10, 10, 32, 16);
    sprite[0] &= 0xFFFF0000; // scaleW 0
    zeroScale.insert(zeroScale.end(), sprite.begin(), sprite.end());
    PutBigEndianWords(scene, kHostile + 0x40, zeroScale);
    std::vector<uint32_t> noWidth = TileTextureWords(kObjectImage, 32, 16);
    noWidth[2] = 0;
    noWidth[3] = 0;
    const std::vector<uint32_t> empty = SpriteWords(10, 10, 0, 0);
    noWidth.insert(noWidth.end(), empty.begin(), empty.end());
    PutBigEndianWords(scene, kHostile + 0x80, noWidth);
    PutBigEndianWords(scene, kHostile + 0xC0, std::vector<uint32_t>(6, 0)); // matrix of 0
}

// One frame of `body`, a full sync and the end command `end` of the microcode `signature`.
CaptureFile HostileCapture(const char* signature, const std::vector<DisplayCommand>& body,
                           uint32_t end) {
    CaptureBuilder capture;
    capture.SetRomHeader("HOSTILE S2DEX", 0x484F5354, 0x494C4500, 'E');
    SceneBuilder scene = capture.NewFrame();
    PutHostileRecords(scene);
    std::vector<DisplayCommand> list = body;
    list.push_back({0xE9000000, 0});
    list.push_back({end, 0});
    scene.SetUpGraphicsTask(kSceneListAddress, list, signature);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

struct FrameLine {
    unsigned index, interrupts;
};

std::vector<FrameLine> FrameLines(const std::string& out) {
    std::vector<FrameLine> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        FrameLine f{};
        if (std::sscanf(line.c_str(), "frame %u: interrupts 0x%x", &f.index, &f.interrupts) == 2)
            lines.push_back(f);
    }
    return lines;
}

TEST(S2dexHostile, ListsEndWithBothInterruptsAndNoFault) {
    const std::vector<DisplayCommand> s2dex2 = {
        {0xDC170000, 0x80000000 | (kHostile + 0xC0)},
        {0x0A000000, kHostile},
        {0x09000000, kHostile},
        {0x0A000000, kHostile + 0x20},
        {0x09000000, kHostile + 0x20},
        {0x0A000000, kRdramEnd - 8},
        {0x09000000, kRdramEnd - 8},
        {0x07000000, kHostile + 0x40},
        {0x08000000, kHostile + 0x40},
        {0x06000000, kHostile + 0x40},
        {0x07000000, kHostile + 0x80},
        {0x06000000, kHostile + 0x80},
        {0x01000000, kHostile + 0x58},
        {0x02000000, kHostile + 0x58},
        {0x01000000, kRdramEnd - 8},
        {0x02000000, kRdramEnd - 8},
        {0x05000000, kRdramEnd - 8},
        {0x06000000, kRdramEnd - 40},
        {0xDC170000, 0x80FFFFF8},
    };
    const std::vector<DisplayCommand> s2dex1 = {
        {0x05170000, kHostile + 0xC0},
        {0x02000000, kHostile},
        {0x01000000, kHostile + 0x20},
        {0x02000000, kRdramEnd - 8},
        {0xC3000000, kHostile + 0x40},
        {0xC4000000, kHostile + 0x40},
        {0xC2000000, kHostile + 0x80},
        {0x03000000, kHostile + 0x58},
        {0xB2000000, kHostile + 0x58},
        {0x04000000, kRdramEnd - 8},
        {0xC1000000, kRdramEnd - 8},
        {0xB1000000, 5},
        {0xE4000000, 0},
    };
    const TemporaryFolder folder("s2dex_hostile");
    std::vector<std::string> paths;
    const CaptureFile captures[] = {
        HostileCapture(kSignatureS2dex2, s2dex2, 0xDF000000),
        HostileCapture("RSP Gfx ucode S2DEX  1.07 Yoshitaka Yasumoto 1998 Nintendo.", s2dex1,
                       0xB8000000)};
    for (size_t i = 0; i < 2; i++) {
        paths.push_back(folder / ("hostile" + std::to_string(i) + ".n64cap"));
        std::string error;
        ASSERT_TRUE(WriteCaptureFile(paths.back(), captures[i], false, error)) << error;
    }
    for (const SceneApi& api : S2dexApis()) {
        SCOPED_TRACE(api.name);
        const ScenePlay play = PlayCaptures(paths, folder / ("frames_" + api.name), api.settings);
        EXPECT_TRUE(play.ok) << play.log;
        const std::vector<FrameLine> frames = FrameLines(play.log);
        ASSERT_EQ(frames.size(), 2u) << play.log;
        for (const FrameLine& f : frames)
            EXPECT_EQ(f.interrupts, 0x21u) << play.log;
        EXPECT_NE(play.log.find("message boxes: 0"), std::string::npos) << play.log;
    }
}

} // namespace

std::vector<CheckedScene> S2dexCheckedScenes() {
    using namespace s2dex_scenes;
    return {
        {"S2dexBackgroundObjectRectangleAndSprite", S2dexCapture("S2DEX SCENE"), CheckS2dexObjects},
        {"Sprite2D", Sprite2DCapture(), CheckSprite2D},
        {"CpuPictureBeforeTheFirstList", CpuPictureCapture(), CheckCpuPicture}};
}
