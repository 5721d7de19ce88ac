// The end-to-end scenes played with OpenGL, once for each combiner setting that
// Mesa can run, and the sample captures compared between the two APIs.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "capture/common_scenes.h"
#include "process_runner.h"
#include "scene_captures.h"
#include "scene_player.h"

namespace {

// 0 is the automatic choice (the fragment program on Mesa); 1 to 5 the texture-environment
// combiners; 6 the four-argument combine (Mesa has it); 7 the register combiners, which fall
// back on the extension combiner on Mesa; 8 the fragment program.
const unsigned long kOpenGLSettings[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kNearTolerance = 8; // per channel, out of 255

// Whether `rgb` is within the tolerance of a pixel of `p` at most one step from (x, y).
bool FoundNearby(const Picture& p, uint32_t rgb, uint32_t x, uint32_t y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
            if (nx < 0 || ny < 0 || nx >= int64_t(p.width) || ny >= int64_t(p.height)) continue;
            if (Near(p.Pixel(uint32_t(nx), uint32_t(ny)), rgb, kNearTolerance)) return true;
        }
    return false;
}

size_t SceneCount() {
    return CommonScenes().size();
}

class OpenGLScene : public ::testing::TestWithParam<std::tuple<unsigned long, size_t>> {};

TEST_P(OpenGLScene, MatchesTheExpectedPoints) {
    const ApiSettingsGuard guard;
    const unsigned long setting = std::get<0>(GetParam());
    const Scene scene = CommonScenes()[std::get<1>(GetParam())];
    const Picture p =
        PlayScene(scene.build(), std::string("gl_") + scene.name, OpenGLSettings(setting));
    ASSERT_GT(p.width, 0u);
    for (const ScenePoint& point : scene.points)
        EXPECT_TRUE(Near(p.At(point.fx, point.fy), point.rgb, point.tolerance))
            << scene.name << " setting " << setting << " at (" << point.fx * p.width << ", "
            << point.fy * p.height << "): " << std::hex << p.At(point.fx, point.fy) << " not "
            << point.rgb;
}

INSTANTIATE_TEST_SUITE_P(Combiners, OpenGLScene,
                         ::testing::Combine(::testing::ValuesIn(kOpenGLSettings),
                                            ::testing::Range(size_t(0), SceneCount())),
                         [](const ::testing::TestParamInfo<OpenGLScene::ParamType>& info) {
                             return "Setting" + std::to_string(std::get<0>(info.param)) + "_" +
                                    CommonScenes()[std::get<1>(info.param)].name;
                         });

// A setting that names no combiner (above 8; above 15 it keeps OpenGL as the device) is
// the automatic choice: the game starts without a message and draws, as 8 (the
// fragment-program combiner) does.
TEST(OpenGLSceneSelection, SettingsAboveEightAndEightDraw) {
    const TemporaryFolder folder("gl_selection");
    const std::string path = folder / "fill.n64cap";
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(path, FillRectangleScene(), false, error)) << error;

    for (unsigned long setting : {16ul, 0xFFFFFFFFul, 8ul}) {
        SCOPED_TRACE("OpenGLRenderSetting " + std::to_string(setting));
        const ScenePlay play =
            PlayCaptures({path}, folder / ("s" + std::to_string(setting)), OpenGLSettings(setting));
        EXPECT_TRUE(play.ok) << play.log;
        EXPECT_EQ(play.log.find("message box: "), std::string::npos) << play.log;
        EXPECT_EQ(play.log.find("Creater out of memory"), std::string::npos) << play.log;
        ASSERT_EQ(play.frames.size(), 1u) << play.log;
        Picture p;
        ASSERT_TRUE(ReadPicture(play.frames[0], p));
        EXPECT_TRUE(Near(p.At(0.25, 0.25), 0xFF0000)) << std::hex << p.At(0.25, 0.25);
        EXPECT_TRUE(Near(p.At(0.75, 0.75), 0x0000FF)) << std::hex << p.At(0.75, 0.75);
    }
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Mesa has no register combiners: setting 7 reports it once for each game and draws every
// frame exactly as the extension combiner (setting 4) does. It has the four-argument
// combine, so setting 6 reports nothing.
TEST(OpenGLSceneSelection, RegisterCombinerSettingReportsOnceAndDrawsAsTheExtensionCombiner) {
    const ApiSettingsGuard guard;
    const TemporaryFolder folder("gl_nvidia");
    std::vector<CaptureFile> captures = TexturedSceneCaptures();
    for (CaptureFile& c : ShadingSceneCaptures())
        captures.push_back(c);
    std::vector<std::string> paths;
    for (size_t i = 0; i < captures.size(); ++i) {
        paths.push_back(folder / ("scene" + std::to_string(i) + ".n64cap"));
        std::string error;
        ASSERT_TRUE(WriteCaptureFile(paths.back(), captures[i], false, error)) << error;
    }
    const ScenePlay extension = PlayCaptures(paths, folder / "extension", OpenGLSettings(4));
    ASSERT_TRUE(extension.ok) << extension.log;
    ASSERT_EQ(extension.frames.size(), paths.size()) << extension.log;
    EXPECT_EQ(Occurrences(extension.log, "does not support"), 0u) << extension.log;

    const ScenePlay nv = PlayCaptures(paths, folder / "register", OpenGLSettings(7));
    ASSERT_TRUE(nv.ok) << nv.log;
    EXPECT_EQ(Occurrences(nv.log, "Your video card does not support Nvidia OpenGL extension "
                                  "combiner"),
              paths.size())
        << nv.log;
    EXPECT_EQ(Occurrences(nv.log, "does not support"), paths.size()) << nv.log;
    ASSERT_EQ(nv.frames.size(), extension.frames.size()) << nv.log;
    for (size_t i = 0; i < nv.frames.size(); ++i) {
        Picture a, b;
        ASSERT_TRUE(ReadPicture(extension.frames[i], a)) << extension.frames[i];
        ASSERT_TRUE(ReadPicture(nv.frames[i], b)) << nv.frames[i];
        EXPECT_TRUE(a.width == b.width && a.height == b.height && a.bgr == b.bgr)
            << nv.frames[i] << " differs from " << extension.frames[i];
    }

    const ScenePlay combine4 = PlayCaptures(paths, folder / "combine4", OpenGLSettings(6));
    ASSERT_TRUE(combine4.ok) << combine4.log;
    EXPECT_EQ(combine4.frames.size(), paths.size()) << combine4.log;
    EXPECT_EQ(Occurrences(combine4.log, "does not support"), 0u) << combine4.log;
}

// Every sample frame of make-samples, played once with Direct3D for the whole suite.
class ApiAgreement : public ::testing::TestWithParam<unsigned long> {
  protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TemporaryFolder>("api_agreement");
        const std::string samples = *s_folder / "samples";
        CreateDirectoryA(samples.c_str(), nullptr);
        const ProcessResult made =
            RunProcess(ExecutableFolder() + "make-samples.exe", {samples}, 120000);
        if (!made.started || made.exitCode != 0) {
            *s_problem = "make-samples did not run: " + made.failure + made.err;
            return;
        }
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((samples + "\\*.n64cap").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            *s_problem = "make-samples wrote nothing into " + samples;
            return;
        }
        do
            s_captures->push_back(samples + "\\" + found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        const ApiSettingsGuard guard;
        *s_direct3d = PlayCaptures(*s_captures, *s_folder / "direct3d", Direct3DSettings());
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    static std::unique_ptr<TemporaryFolder> s_folder;
    static std::unique_ptr<std::vector<std::string>> s_captures;
    static std::unique_ptr<ScenePlay> s_direct3d;
    static std::unique_ptr<std::string> s_problem;
};

std::unique_ptr<TemporaryFolder> ApiAgreement::s_folder;
std::unique_ptr<std::vector<std::string>> ApiAgreement::s_captures =
    std::make_unique<std::vector<std::string>>();
std::unique_ptr<ScenePlay> ApiAgreement::s_direct3d = std::make_unique<ScenePlay>();
std::unique_ptr<std::string> ApiAgreement::s_problem = std::make_unique<std::string>();

TEST_P(ApiAgreement, EverySampleFrameMatchesDirect3D) {
    ASSERT_FALSE(s_captures->empty()) << *s_problem;
    ASSERT_TRUE(s_direct3d->ok) << s_direct3d->log;
    const ApiSettingsGuard guard;
    const std::string out = *s_folder / ("opengl" + std::to_string(GetParam()));
    const ScenePlay opengl = PlayCaptures(*s_captures, out, OpenGLSettings(GetParam()));
    ASSERT_TRUE(opengl.ok) << opengl.log;
    ASSERT_GE(s_direct3d->frames.size(), s_captures->size()) << s_direct3d->log;
    ASSERT_EQ(opengl.frames.size(), s_direct3d->frames.size()) << opengl.log;
    for (size_t i = 0; i < opengl.frames.size(); ++i) {
        Picture a, b;
        ASSERT_TRUE(ReadPicture(s_direct3d->frames[i], a)) << s_direct3d->frames[i];
        ASSERT_TRUE(ReadPicture(opengl.frames[i], b)) << opengl.frames[i];
        ASSERT_EQ(a.width, b.width) << opengl.frames[i];
        ASSERT_EQ(a.height, b.height) << opengl.frames[i];
        // Edge pixels may fall either way between the two rasterisers: a pixel that
        // differs must find its colour among the other picture's neighbours, both ways.
        size_t apart = 0, shifted = 0;
        for (uint32_t y = 0; y < a.height; ++y)
            for (uint32_t x = 0; x < a.width; ++x) {
                if (Near(a.Pixel(x, y), b.Pixel(x, y), kNearTolerance)) continue;
                if (FoundNearby(b, a.Pixel(x, y), x, y) && FoundNearby(a, b.Pixel(x, y), x, y))
                    ++shifted;
                else
                    ++apart;
            }
        EXPECT_EQ(apart, 0u) << opengl.frames[i] << " against " << s_direct3d->frames[i];
        // Edges only: far fewer than one pixel in a hundred.
        EXPECT_LE(shifted * 100, size_t(a.width) * a.height) << opengl.frames[i];
        std::printf("%s: %zu pixels apart, %zu edge pixels shifted\n", opengl.frames[i].c_str(),
                    apart, shifted);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGLSettings, ApiAgreement, ::testing::ValuesIn(kOpenGLSettings),
                         [](const ::testing::TestParamInfo<unsigned long>& info) {
                             return "Setting" + std::to_string(info.param);
                         });

} // namespace
