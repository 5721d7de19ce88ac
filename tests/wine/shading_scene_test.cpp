// Fog, a two-cycle combine mode and vertex lighting, played by replay-host through
// the DLL with Direct3D; the screenshot PNG is checked at chosen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "capture/shading_scenes.h"
#include "process_runner.h"
#include "render/bmg_image.h"

namespace {

struct Shot {
    uint32_t width = 0, height = 0, bytesPerPixel = 0, scan = 0;
    std::vector<uint8_t> bgr; // bottom-up rows
    // Colour at N64 pixel (x, y) of the 320 x 240 frame, scaled to the picture.
    uint32_t AtPixel(double x, double y) const {
        const uint32_t px = uint32_t(x / 320 * width), py = uint32_t(y / 240 * height);
        const uint8_t* p = bgr.data() + size_t(height - 1 - py) * scan + size_t(px) * bytesPerPixel;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
};

bool ReadShot(const std::string& path, Shot& out) {
    BMGImageStruct image;
    InitBMGImage(&image);
    if (ReadPNG(path.c_str(), &image) != BMG_OK) return false;
    out.width = image.width;
    out.height = image.height;
    out.bytesPerPixel = image.bitsPerPixel / 8;
    out.scan = image.scanWidth;
    out.bgr.assign(image.bits, image.bits + size_t(image.scanWidth) * image.height);
    FreeBMGImage(&image);
    return true;
}

std::string FrameZeroFile(const std::string& out) {
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t at = line.find(" file ");
        if (line.rfind("frame 0:", 0) == 0 && at != std::string::npos) return line.substr(at + 6);
    }
    return {};
}

uint32_t Rgb(double r, double g, double b) {
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "got " << actual << ", expected " << expected;
    }
    return ::testing::AssertionSuccess();
}

template <typename Data>
Shot PlayScene(const std::vector<DisplayCommand>& body, Data data, const char* name,
               std::vector<std::string> hostArguments = {}) {
    CaptureBuilder capture;
    capture.SetRomHeader("SHADING TEST", 0x10203040, 0x50607080, 'E');
    SceneBuilder scene = capture.NewFrame();
    data(scene);
    SetUpSceneFrame(scene, body);
    capture.AddFrame(scene.Finish());
    const TemporaryFolder folder(name);
    const std::string path = folder / (std::string(name) + ".n64cap");
    std::string error;
    EXPECT_TRUE(WriteCaptureFile(path, capture.Finish(), false, error)) << error;
    const std::string frames = folder / "frames";
    CreateDirectoryA(frames.c_str(), nullptr);
    hostArguments.insert(hostArguments.end(), {"--out", frames, path});
    const ProcessResult run =
        RunProcess(ExecutableFolder() + "replay-host.exe", hostArguments, 60000);
    EXPECT_TRUE(run.started) << run.failure;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    Shot shot;
    const std::string png = FrameZeroFile(run.out);
    EXPECT_FALSE(png.empty()) << run.out;
    EXPECT_TRUE(ReadShot(png, shot)) << png << "\n" << run.out;
    return shot;
}

// (64, 48) lies in the upper-left triangle, (256, 192) in the lower-right one.
constexpr double kFirstX = 64, kFirstY = 48, kSecondX = 256, kSecondY = 192;

// Vertex fog: projected z through the fog range to the factor the device blends by.
double FogKeep(int16_t vertexZ, int16_t multiplier, int16_t offset) {
    const double r = 128000.0 / multiplier;
    const double rawMin = 500 - offset * r / 256, rawMax = r + rawMin;
    const double fogMin = std::max(rawMin / 500 - 1, 0.0), fogMax = rawMax / 500 - 1;
    const double factor = 255 / (fogMax - fogMin);
    const double z = std::max(vertexZ / 128.0, fogMin); // the scene's projection is 1/128
    const uint32_t fog = 255 - (uint32_t(std::trunc((z - fogMin) * factor)) & 0xFF);
    return fog / 255.0;
}

TEST(ShadingScene, FogBlendsTowardsTheFogColourByDepth) {
    const int16_t multiplier = 256, offset = 0; // fog from projected z 0 to 1
    const std::vector<DisplayCommand> modes = {FogColorCommand(0x00FF00FF),
                                               FogFactorCommand(multiplier, offset),
                                               RenderModeCommand(kRenderModeFogShade)};
    const Shot shot = PlayScene(
        TwoTriangleCommands(modes, kGeomShade | kGeomSmooth | kGeomFog),
        [](SceneBuilder& scene) {
            PutTwoTriangles(scene, {0, 0, 255, 0, 0, 64}, {0, 0, 255, 0, 0, 16});
        },
        "fog_scene");
    ASSERT_GT(shot.width, 0u);
    const double keepNear = FogKeep(16, multiplier, offset); // 224 / 255
    const double keepFar = FogKeep(64, multiplier, offset);  // 128 / 255
    EXPECT_TRUE(Near(shot.AtPixel(kFirstX, kFirstY), Rgb(255 * keepFar, 255 * (1 - keepFar), 0)));
    EXPECT_TRUE(
        Near(shot.AtPixel(kSecondX, kSecondY), Rgb(255 * keepNear, 255 * (1 - keepNear), 0)));
    // Outside both triangles the blue fill stays.
    EXPECT_TRUE(Near(shot.AtPixel(10, 10), 0x0000FF));
}

TEST(ShadingScene, TwoCycleModeMultipliesThroughBothCycles) {
    // Cycle 1: shade x prim; cycle 2: combined x prim alpha. Alpha: shade.
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcCombined, kCcZeroB, kCcPrimAlphaC, kCcZeroD,
                              kAcZero,     kAcZero,  kAcZero,       kAcCombined};
    const uint32_t prim = 0x80FF4080;
    const std::vector<DisplayCommand> modes = {
        CycleTypeCommand(1), SetCombineCommand(first, second), PrimColorCommand(prim)};
    const Shot shot = PlayScene(
        TwoTriangleCommands(modes, kGeomShade | kGeomSmooth),
        [](SceneBuilder& scene) {
            PutTwoTriangles(scene, {0, 0, 200, 100, 255}, {0, 0, 255, 255, 255});
        },
        "two_cycle_scene");
    ASSERT_GT(shot.width, 0u);
    auto channel = [](uint32_t word, int shift) { return double((word >> shift) & 0xFF); };
    const double primAlpha = channel(prim, 0) / 255;
    auto expect = [&](double r, double g, double b) {
        return Rgb(r * channel(prim, 24) / 255 * primAlpha, g * channel(prim, 16) / 255 * primAlpha,
                   b * channel(prim, 8) / 255 * primAlpha);
    };
    EXPECT_TRUE(Near(shot.AtPixel(kFirstX, kFirstY), expect(200, 100, 255)));
    EXPECT_TRUE(Near(shot.AtPixel(kSecondX, kSecondY), expect(255, 255, 255)));
}

TEST(ShadingScene, TwoCycleModeAddsTheEnvironmentTermOnTheStages) {
    // Cycle 1: shade x prim; cycle 2: env x prim alpha + combined. Alpha: shade.
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcEnv,  kCcZeroB, kCcPrimAlphaC, kCcCombined,
                              kAcZero, kAcZero,  kAcZero,       kAcCombined};
    const uint32_t prim = 0x80FF4080, env = 0x20C060FF;
    const std::vector<DisplayCommand> modes = {CycleTypeCommand(1),
                                               SetCombineCommand(first, second),
                                               PrimColorCommand(prim), EnvColorCommand(env)};
    auto channel = [](uint32_t word, int shift) { return double((word >> shift) & 0xFF); };
    const double primAlpha = channel(prim, 0) / 255;
    auto expect = [&](double r, double g, double b) {
        return Rgb(r * channel(prim, 24) / 255 + channel(env, 24) * primAlpha,
                   g * channel(prim, 16) / 255 + channel(env, 16) * primAlpha,
                   b * channel(prim, 8) / 255 + channel(env, 8) * primAlpha);
    };
    // 3: the fixed texture stages with every stage the device has; the default choice too.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--set", "DirectXCombiner=3"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(arguments.empty() ? "default combiner" : "stage combiner");
        const Shot shot = PlayScene(
            TwoTriangleCommands(modes, kGeomShade | kGeomSmooth),
            [](SceneBuilder& scene) {
                // Black shade leaves the environment term alone.
                PutTwoTriangles(scene, {0, 0, 0, 0, 0}, {0, 0, 255, 255, 255});
            },
            "two_cycle_env_scene", arguments);
        ASSERT_GT(shot.width, 0u);
        EXPECT_TRUE(Near(shot.AtPixel(kFirstX, kFirstY), expect(0, 0, 0)));
        EXPECT_TRUE(Near(shot.AtPixel(kSecondX, kSecondY), expect(255, 255, 255)));
    }
}

TEST(ShadingScene, DirectionalLightAddsToTheAmbientColour) {
    // Light (200, 100, 0) from (0, 73, 73); ambient (40, 40, 40).
    const std::vector<DisplayCommand> modes = {LightCountCommand(1),
                                               LightCommand(0, kSceneLightAddress),
                                               LightCommand(1, kSceneLightAddress + 16)};
    const Shot shot = PlayScene(
        TwoTriangleCommands(modes, kGeomShade | kGeomSmooth | kGeomLighting),
        [](SceneBuilder& scene) {
            PutLight(scene, kSceneLightAddress, 200, 100, 0, 0, 73, 73);
            PutLight(scene, kSceneLightAddress + 16, 40, 40, 40);
            // Normals in the colour bytes: towards the viewer, then away from the light.
            PutTwoTriangles(scene, {0, 0, 0, 0, 127}, {0, 0, 0, 0, uint8_t(int8_t(-127))});
        },
        "lit_scene");
    ASSERT_GT(shot.width, 0u);
    const double dot = 73 / std::sqrt(73.0 * 73 + 73 * 73); // n (0, 0, 1) . normalised light
    EXPECT_TRUE(Near(shot.AtPixel(kFirstX, kFirstY), Rgb(40 + 200 * dot, 40 + 100 * dot, 40)));
    // N . L below 0: the ambient colour alone.
    EXPECT_TRUE(Near(shot.AtPixel(kSecondX, kSecondY), Rgb(40, 40, 40)));
}

TEST(ShadingScene, TwoUnitCombinerSettingDrawsTheFrame) {
    // DirectXCombiner 4 makes the two-unit combiner; the fill rectangles take the
    // inherited FILL set-up and keep their colour.
    const Shot shot = PlayScene(TwoTriangleCommands({}, kGeomShade | kGeomSmooth),
                                [](SceneBuilder& scene) {
                                    PutTwoTriangles(scene, {0, 0, 255, 0, 0}, {0, 0, 0, 255, 0});
                                },
                                "tnt_scene", {"--set", "DirectXCombiner=4"});
    ASSERT_GT(shot.width, 0u);
    EXPECT_TRUE(Near(shot.AtPixel(10, 10), 0x0000FF));
    EXPECT_TRUE(Near(shot.AtPixel(310, 230), 0x0000FF));
}

TEST(ShadingScene, TimedRunPrintsMediansOfEachCall) {
    CaptureBuilder capture;
    capture.SetRomHeader("TIMING TEST", 0x01020304, 0x05060708, 'E');
    for (int f = 0; f < 2; f++) {
        SceneBuilder scene = capture.NewFrame();
        SetUpSceneFrame(
            scene, {FillCycleCommand(), FillColorCommand(0x003F), FillRectCommand(0, 0, 319, 239)});
        capture.AddFrame(scene.Finish());
    }
    const TemporaryFolder folder("timed_run");
    const std::string path = folder / "timed.n64cap";
    std::string error;
    ASSERT_TRUE(WriteCaptureFile(path, capture.Finish(), false, error)) << error;
    const ProcessResult run =
        RunProcess(ExecutableFolder() + "replay-host.exe", {"--time", "3", path}, 60000);
    ASSERT_TRUE(run.started) << run.failure;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("time: 6 frames"), std::string::npos) << run.out; // 3 runs of 2
    for (const char* line :
         {"time ProcessDList median ", "time UpdateScreen median ", "time frame median "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    EXPECT_EQ(run.out.find("frame 0:"), std::string::npos) << run.out;

    for (const char* bad : {"0", "x", "100001"}) {
        const ProcessResult refused =
            RunProcess(ExecutableFolder() + "replay-host.exe", {"--time", bad, path}, 60000);
        EXPECT_EQ(refused.exitCode, 1u) << bad;
    }
    const ProcessResult missing =
        RunProcess(ExecutableFolder() + "replay-host.exe", {path, "--time"}, 60000);
    EXPECT_EQ(missing.exitCode, 1u);
}

} // namespace
