// Every value a player can pick of the options that change drawing, each in one
// replay-host run with the sample captures and every worked-pixel scene: each picture
// keeps its worked colours, but for the modes a setting cannot draw by its nature, which
// are named with the reason, and those are checked to still be drawn wrong.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "capture/sample_scenes.h"
#include "config/directx_page.h"
#include "config/game_defaults_page.h"
#include "config/opengl_page.h"
#include "config/texture_page.h"
#include "process_runner.h"
#include "registry_reset.h"
#include "scene_captures.h"
#include "scene_player.h"

namespace {

// A kind of mode a setting cannot draw by its nature.
struct Limit {
    uint32_t needs; // the scenes with any of these needs
    const char* reason;
};

const Limit kOneStageLimit = {kNeedsTwoCycles, "a one-stage combiner cannot draw a two-cycle mode"};
const Limit kTextureEnvironmentLimit = {
    kNeedsSecondCycleFactor, "the OpenGL texture-environment combiners cannot draw a two-cycle "
                             "mode that needs the second cycle's factor"};
const Limit kFrameBufferTextureLimit = {
    kReadsItsColourImage, "a level that checks frame-buffer textures reads a recent colour image "
                          "from the device, where what the game wrote into it in RDRAM is not"};
const Limit kEnhancementLimit = {kNeedsExactTexels,
                                 "a smoothing or sharpening filter changes the texels beside a "
                                 "colour edge"};

// Every scene with a picture: the two-eye output (Direct3D without the software clipper's
// single picture) shows each eye's triangles side by side at half width, shifted by their
// depth, over what was drawn into the back buffer. Its own worked pictures are checked by
// the render-scene tests.
constexpr uint32_t kEveryScene = ~0u;
const Limit kTwoEyeLimit = {kEveryScene,
                            "the two-eye output shows the triangles of each eye side by side at "
                            "half width and covers the rectangles"};

// Under Wine's Mesa the register combiners are missing: each game start says so.
constexpr const char* kNoRegisterCombinersBox =
    "Your video card does not support Nvidia OpenGL extension combiner";

struct SweptValue {
    std::string name;
    std::vector<std::string> settings; // "NAME=VALUE", the API's choice first
    std::vector<Limit> limits = {};
    // Option values this run stands for as well: the ones a first run leaves.
    std::vector<std::pair<const char*, DWORD>> defaults = {};
    const char* box = nullptr; // the text of the box each game start shows
};

// Printed as its name, so the case's name stays the same from run to run.
void PrintTo(const SweptValue& value, std::ostream* out) {
    *out << value.name;
}

std::string Setting(const char* name, int64_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

SweptValue Direct3DValue(const char* option, int64_t value, std::vector<std::string> more = {}) {
    SweptValue v{std::string("Direct3D_") + option + std::to_string(value),
                 {"RenderEngine=9", Setting(option, value)}};
    v.settings.insert(v.settings.end(), more.begin(), more.end());
    return v;
}

SweptValue OpenGLValue(const char* option, int64_t value, std::vector<std::string> more = {}) {
    SweptValue v{std::string("OpenGL_") + option + std::to_string(value),
                 {"RenderEngine=0", Setting(option, value)}};
    v.settings.insert(v.settings.end(), more.begin(), more.end());
    return v;
}

// Each list is the choice table of the page that offers the option, less the value a first
// run leaves, which the run as a first run leaves the key stands for. The frame-buffer and
// render-to-texture levels are swept with Direct3D (under OpenGL they act at most as level
// 1); the options of the device-neutral vertex and texture work with OpenGL, whose game
// starts cost a third of Direct3D's under Wine.
std::vector<SweptValue> SweptValues() {
    SweptValue direct3D{"Direct3D_AsAFirstRunLeavesIt", {"RenderEngine=9"}};
    direct3D.defaults = {
        {"DirectXCombiner", 1},    {"ForceSoftwareClipper", 1},     {"ForceSoftwareTnL", 1},
        {"EnableVertexShader", 0}, {"FrameBufferSetting", 0},       {"RenderToTexture", 0},
        {"EnableSSE", 1},          {"FullTMEMEmulation", 0},        {"FastTextureLoading", 0},
        {"TextureEnhancement", 0}, {"TextureEnhancementControl", 0}};
    std::vector<SweptValue> values = {direct3D};
    for (uint32_t i = 0; i < g_direct3DCombinerChoiceCount; i++) {
        const int32_t combiner = g_direct3DCombinerChoices[i].second;
        if (combiner == 1) continue;
        SweptValue v = Direct3DValue("DirectXCombiner", combiner);
        if (combiner == 2) v.limits.push_back(kOneStageLimit);
        values.push_back(v);
    }
    SweptValue twoEyes = Direct3DValue("ForceSoftwareClipper", 0);
    twoEyes.limits.push_back(kTwoEyeLimit);
    values.push_back(twoEyes);
    values.push_back(Direct3DValue("ForceSoftwareTnL", 0));
    values.push_back(Direct3DValue("EnableVertexShader", 1));
    for (size_t level = 1; level < kFrameBufferLevelCount; level++) {
        SweptValue v = Direct3DValue("FrameBufferSetting", int64_t(level));
        if (level == 2 || level == 3 || level == 4 || level == 7)
            v.limits.push_back(kFrameBufferTextureLimit);
        values.push_back(v);
    }
    for (size_t level = 1; level < kRenderToTextureLevelCount; level++)
        values.push_back(Direct3DValue("RenderToTexture", int64_t(level)));

    for (const OptionChoice& c : g_openGLCombinerChoices) {
        SweptValue v = OpenGLValue("OpenGLRenderSetting", c.value);
        // On Mesa the automatic choice (0) is the fragment-program combiner (8).
        if (c.value != 0 && c.value != 8) v.limits.push_back(kTextureEnvironmentLimit);
        if (c.value == 7) v.box = kNoRegisterCombinersBox;
        if (c.value == 0)
            v.defaults = {{"OpenGLVertexClipper", 0}, {"EnableSSE", 1},
                          {"FullTMEMEmulation", 0},   {"FastTextureLoading", 0},
                          {"TextureEnhancement", 0},  {"TextureEnhancementControl", 0}};
        values.push_back(v);
    }
    values.push_back(OpenGLValue("OpenGLVertexClipper", 1));
    values.push_back(OpenGLValue("EnableSSE", 0));
    values.push_back(OpenGLValue("FullTMEMEmulation", 1));
    values.push_back(OpenGLValue("FastTextureLoading", 1));
    // HQ2x, LQ2x and HQ4x (3, 5, 7) keep the edges between flat colours.
    for (const OptionChoice& c : g_textureEnhancementChoices) {
        if (c.value == 0) continue;
        SweptValue v = OpenGLValue("TextureEnhancement", c.value);
        if (c.value != 3 && c.value != 5 && c.value != 7) v.limits.push_back(kEnhancementLimit);
        values.push_back(v);
    }
    // The control acts on an enlarging filter's texels: with the bilinear doubling.
    for (const OptionChoice& c : g_enhancementControlChoices)
        if (c.value != 0) {
            SweptValue v =
                OpenGLValue("TextureEnhancementControl", c.value, {"TextureEnhancement=1"});
            v.limits.push_back(kEnhancementLimit);
            values.push_back(v);
        }
    return values;
}

// The lit model has no worked colours: it is drawn over the blue fill and leaves the fill
// beside it.
void CheckLitModelDrawn(const Picture& p) {
    EXPECT_TRUE(ColourNear(AtN64Pixel(p, 10, 120), 0x0000FF));
    EXPECT_TRUE(ColourNear(AtN64Pixel(p, 310, 120), 0x0000FF));
    EXPECT_FALSE(Near(AtN64Pixel(p, 160, 120), 0x0000FF, 24))
        << std::hex << AtN64Pixel(p, 160, 120);
}

// The sample captures make-samples writes, then every worked-pixel scene. A sample that
// shows a worked scene takes that scene's check and place (each game start costs about half
// a second with Direct3D under Wine); the lists that draw nothing are played for their
// interrupts alone.
std::vector<CheckedScene> SweptScenes() {
    std::vector<CheckedScene> worked;
    for (auto* group : {CommonCheckedScenes, TexturedCheckedScenes, ShadingCheckedScenes,
                        S2dexCheckedScenes, VariantCheckedScenes})
        for (CheckedScene& scene : group())
            worked.push_back(std::move(scene));
    const struct {
        const char* file;
        const char* shows; // the worked scene
        void (*check)(const Picture&);
    } samples[] = {
        {"lone_end.n64cap", nullptr, nullptr},
        {"two_frames.n64cap", nullptr, nullptr},
        {"fill_rects.n64cap", "fill_rect", nullptr},
        {"shaded_triangle.n64cap", "gouraud_triangle", nullptr},
        {"lit_model.n64cap", nullptr, CheckLitModelDrawn},
        {"s2dex_objects.n64cap", "S2dexBackgroundObjectRectangleAndSprite", nullptr},
        {"matrix_slots.n64cap", "FourMatrixSlotsTenByteVerticesAndDmaTriangles", nullptr},
    };
    std::vector<CheckedScene> scenes;
    std::vector<bool> shown(worked.size(), false);
    for (const sample_scenes::SampleScene& sample : sample_scenes::kSampleScenes) {
        const auto* s = std::find_if(std::begin(samples), std::end(samples), [&](const auto& c) {
            return std::string(c.file) == sample.fileName;
        });
        if (s == std::end(samples)) {
            ADD_FAILURE() << "no check for the sample " << sample.fileName;
            continue;
        }
        CheckedScene scene{std::string("sample_") + sample.fileName, sample.build(), s->check};
        if (s->shows) {
            size_t i = 0;
            while (i < worked.size() && worked[i].name != s->shows)
                ++i;
            if (i == worked.size()) {
                ADD_FAILURE() << "no scene " << s->shows;
                continue;
            }
            shown[i] = true;
            scene.check = worked[i].check;
            scene.needs = worked[i].needs;
            scene.name += " (" + worked[i].name + ")";
        }
        scenes.push_back(std::move(scene));
    }
    for (size_t i = 0; i < worked.size(); ++i)
        if (!shown[i]) scenes.push_back(std::move(worked[i]));
    return scenes;
}

const Limit* LimitOf(const SweptValue& value, const CheckedScene& scene) {
    for (const Limit& limit : value.limits)
        if ((scene.needs & limit.needs) || limit.needs == kEveryScene) return &limit;
    return nullptr;
}

// Runs `check` on `p` and counts the failures it reports, without reporting them.
int FailuresOf(const std::function<void(const Picture&)>& check, const Picture& p) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        check(p);
    }
    int count = 0;
    for (int i = 0; i < failures.size(); i++)
        count += failures.GetTestPartResult(i).failed();
    return count;
}

// No box, or one box of `text` for each of the `games` game starts.
void ExpectBoxes(const std::string& log, const char* text, size_t games) {
    const std::string prefix = "message box: ";
    size_t boxes = 0;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        ++boxes;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_TRUE(text && line.find(text) != std::string::npos) << line;
    }
    EXPECT_EQ(boxes, text ? games : 0) << log;
}

class OptionSweep : public ::testing::TestWithParam<SweptValue> {};

TEST_P(OptionSweep, EveryCaptureKeepsItsWorkedColours) {
    const SweptValue& value = GetParam();
    for (const auto& [name, expected] : value.defaults) {
        DWORD stored = 0;
        ASSERT_TRUE(ReadPluginDword(name, stored)) << name;
        EXPECT_EQ(stored, expected) << name << " is not the value a first run leaves";
    }
    const std::vector<CheckedScene> scenes = SweptScenes();
    const TemporaryFolder folder("sweep_" + value.name);
    std::vector<std::string> paths;
    size_t frameCount = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        paths.push_back(folder / ("scene" + std::to_string(i) + ".n64cap"));
        std::string error;
        ASSERT_TRUE(WriteCaptureFile(paths.back(), scenes[i].capture, false, error)) << error;
        frameCount += scenes[i].capture.frames.size();
    }
    const ScenePlay play = PlayCaptures(paths, folder / "frames", value.settings);
    ASSERT_TRUE(play.ok) << play.log;
    ExpectBoxes(play.log, value.box, scenes.size());
    const std::vector<uint32_t> interrupts = FrameInterrupts(play.log);
    ASSERT_EQ(play.frames.size(), frameCount) << play.log;
    ASSERT_EQ(interrupts.size(), frameCount) << play.log;

    std::vector<std::string> excluded;
    std::vector<std::string> drawnWrong; // the limits a left-out scene shows
    size_t frame = 0;
    for (const CheckedScene& scene : scenes) {
        SCOPED_TRACE(scene.name + " with " + value.name);
        const Limit* limit = LimitOf(value, scene);
        size_t pictures = 0;
        for (size_t f = 0; f < scene.capture.frames.size(); ++f, ++frame) {
            if (scene.capture.frames[f].kind == kCaptureKindDisplayList) {
                EXPECT_EQ(interrupts[frame] & 0x01, 0x01u) << "frame " << f << "\n" << play.log;
            }
            if (!scene.check || play.frames[frame] == "-") continue;
            Picture p;
            ASSERT_TRUE(ReadPicture(play.frames[frame], p)) << play.frames[frame];
            ++pictures;
            if (!limit)
                scene.check(p);
            else if (FailuresOf(scene.check, p) > 0)
                drawnWrong.push_back(limit->reason);
        }
        if (scene.check) {
            EXPECT_GT(pictures, 0u) << play.log;
        }
        if (limit) excluded.push_back(scene.name + ": " + limit->reason);
    }
    // Each limit still shows: some scene it leaves out is drawn wrong.
    for (const Limit& limit : value.limits)
        EXPECT_NE(std::find(drawnWrong.begin(), drawnWrong.end(), limit.reason), drawnWrong.end())
            << "every scene left out is drawn right, so this no longer holds: " << limit.reason;
    for (const std::string& line : excluded)
        std::printf("not drawn by its nature with %s: %s\n", value.name.c_str(), line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Values, OptionSweep, ::testing::ValuesIn(SweptValues()),
                         [](const ::testing::TestParamInfo<SweptValue>& info) {
                             return info.param.name;
                         });

} // namespace
