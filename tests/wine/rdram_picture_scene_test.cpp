// A picture drawn from RDRAM between two display lists (through ShowCFB, or the areas the
// host wrote), then a list that draws in the mode the list before drew last, with no fill
// or copy between: the quad keeps its mode over the picture, with every combiner setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/frame_buffer_scenes.h"
#include "process_runner.h"
#include "scene_player.h"

namespace {

using namespace frame_buffer_scenes;

constexpr uint32_t kRgbBlue = 0x0000FF, kRgbRed = 0xFF0000, kRgbGreen = 0x00FF00;

// Inside the quad, and outside it on three sides.
constexpr uint32_t kInside[2] = {160, 120};
constexpr uint32_t kOutside[3][2] = {{20, 120}, {160, 10}, {310, 230}};

struct PictureApi {
    std::string name;
    std::vector<std::string> settings;
};

void PrintTo(const PictureApi& api, std::ostream* out) {
    *out << api.name;
}

std::vector<PictureApi> Direct3DApis() {
    std::vector<PictureApi> apis;
    for (unsigned long combiner = 1; combiner <= 9; combiner++)
        apis.push_back(
            {"Direct3DCombiner" + std::to_string(combiner), Direct3DCombinerSettings(combiner)});
    return apis;
}

// Every DirectXCombiner value, and every OpenGL combiner setting Mesa offers (7 falls back
// to the extension combiner, as 4 draws).
std::vector<PictureApi> EveryApi() {
    std::vector<PictureApi> apis = Direct3DApis();
    for (unsigned long setting = 0; setting <= 8; setting++)
        if (setting != 7)
            apis.push_back({"OpenGL" + std::to_string(setting), OpenGLSettings(setting)});
    return apis;
}

std::string ApiName(const ::testing::TestParamInfo<PictureApi>& info) {
    return info.param.name;
}

const char* ModeName(QuadMode mode) {
    return mode == QuadMode::Textured ? "textured" : "shaded";
}

// Plays the capture of each mode in one run; the pictures of each capture, in order.
std::vector<std::vector<Picture>> PlayModes(const std::string& name, CaptureFile (*build)(QuadMode),
                                            const std::vector<std::string>& settings,
                                            const std::vector<std::string>& extra) {
    const TemporaryFolder folder(name);
    std::vector<std::string> paths;
    std::vector<size_t> counts;
    for (QuadMode mode : {QuadMode::Shaded, QuadMode::Textured}) {
        const CaptureFile capture = build(mode);
        paths.push_back(folder / (std::string(ModeName(mode)) + ".n64cap"));
        std::string error;
        EXPECT_TRUE(WriteCaptureFile(paths.back(), capture, false, error)) << error;
        size_t pictures = 0;
        for (const CaptureFrame& frame : capture.frames)
            pictures += frame.kind == kCaptureKindDisplayList;
        counts.push_back(pictures);
    }
    const ScenePlay play = PlayCaptures(paths, folder / "frames", settings, extra);
    EXPECT_TRUE(play.ok) << play.log;
    std::vector<std::vector<Picture>> pictures(counts.size());
    size_t next = 0;
    for (size_t c = 0; c < counts.size(); c++) {
        for (size_t k = 0; k < counts[c] && next < play.frames.size(); k++, next++) {
            Picture picture;
            EXPECT_TRUE(ReadPicture(play.frames[next], picture)) << play.frames[next];
            pictures[c].push_back(picture);
        }
        EXPECT_EQ(pictures[c].size(), counts[c]) << play.log;
    }
    return pictures;
}

// The quad green (yellow texels times the cyan shade in the textured mode), `around` it.
void ExpectQuadOver(const Picture& p, uint32_t around) {
    ASSERT_GT(p.width, 0u);
    EXPECT_TRUE(ColourNear(AtN64Pixel(p, kInside[0], kInside[1]), kRgbGreen)) << "inside";
    for (const auto& at : kOutside)
        EXPECT_TRUE(ColourNear(AtN64Pixel(p, at[0], at[1]), around))
            << "pixel " << at[0] << ", " << at[1];
}

const std::vector<std::string> kSettingNames = {"RenderEngine", "OpenGLRenderSetting",
                                                "DirectXCombiner", "FrameBufferSetting",
                                                "RenderToTexture"};

class QuadOverCpuPicture : public ::testing::TestWithParam<PictureApi> {
  protected:
    const SettingsGuard guard{kSettingNames};
};

TEST_P(QuadOverCpuPicture, ListAfterShowCfbDrawsItsModeOverThePicture) {
    const std::vector<std::vector<Picture>> pictures =
        PlayModes("cfb_then_list_" + GetParam().name, &QuadOverCpuPictureCapture,
                  GetParam().settings, {"--show-cfb"});
    ASSERT_EQ(pictures.size(), 2u);
    for (size_t m = 0; m < pictures.size(); m++) {
        SCOPED_TRACE(ModeName(m == 0 ? QuadMode::Shaded : QuadMode::Textured));
        ASSERT_EQ(pictures[m].size(), 2u);
        ExpectQuadOver(pictures[m][0], kRgbBlue);
        ExpectQuadOver(pictures[m][1], kRgbRed); // the CPU's picture around the quad
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, QuadOverCpuPicture, ::testing::ValuesIn(EveryApi()), ApiName);

// Only Direct3D draws the written areas.
class QuadAfterWrittenArea : public ::testing::TestWithParam<PictureApi> {
  protected:
    const SettingsGuard guard{kSettingNames};
};

TEST_P(QuadAfterWrittenArea, ListAfterTheWrittenAreasDrawsItsModeOverThem) {
    std::vector<std::string> settings = GetParam().settings;
    settings.push_back("FrameBufferSetting=9"); // tracks the host's writes only
    settings.push_back("RenderToTexture=0");
    const std::vector<std::vector<Picture>> pictures =
        PlayModes("write_then_list_" + GetParam().name, &QuadAfterWrittenAreaCapture, settings, {});
    ASSERT_EQ(pictures.size(), 2u);
    for (size_t m = 0; m < pictures.size(); m++) {
        SCOPED_TRACE(ModeName(m == 0 ? QuadMode::Shaded : QuadMode::Textured));
        ASSERT_EQ(pictures[m].size(), 5u);
        const Picture& p = pictures[m][4];
        ExpectQuadOver(p, kRgbBlue);
        // The written block, first to last written pixel, drawn at the present before.
        for (uint32_t x = kWrittenX; x <= kWrittenX + 2; x++)
            EXPECT_TRUE(ColourNear(AtN64Pixel(p, x, kWrittenY), kRgbRed)) << "pixel " << x;
        EXPECT_TRUE(ColourNear(AtN64Pixel(p, kWrittenX + 4, kWrittenY), kRgbBlue));
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, QuadAfterWrittenArea, ::testing::ValuesIn(Direct3DApis()), ApiName);

} // namespace
