// Fog, a two-cycle combine mode and vertex lighting, played by replay-host through
// the DLL with Direct3D and with each OpenGL combiner setting; the screenshot PNG is
// checked at chosen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "capture/shading_scenes.h"
#include "process_runner.h"
#include "registry_reset.h"
#include "scene_captures.h"
#include "scene_player.h"
#include "shader_device.h"

namespace {

// Colour at N64 pixel (x, y) of the 320 x 240 frame, scaled to the picture.
uint32_t AtPixel(const Picture& p, double x, double y) {
    return p.Pixel(uint32_t(x / 320 * p.width), uint32_t(y / 240 * p.height));
}

uint32_t Rgb(double r, double g, double b) {
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

template <typename Data>
CaptureFile ShadingCapture(const std::vector<DisplayCommand>& body, Data data) {
    CaptureBuilder capture;
    capture.SetRomHeader("SHADING TEST", 0x10203040, 0x50607080, 'E');
    SceneBuilder scene = capture.NewFrame();
    data(scene);
    SetUpSceneFrame(scene, body);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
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

constexpr int16_t kFogMultiplier = 256, kFogOffset = 0; // fog from projected z 0 to 1

CaptureFile FogCapture() {
    const std::vector<DisplayCommand> modes = {FogColorCommand(0x00FF00FF),
                                               FogFactorCommand(kFogMultiplier, kFogOffset),
                                               RenderModeCommand(kRenderModeFogShade)};
    return ShadingCapture(TwoTriangleCommands(modes, kGeomShade | kGeomSmooth | kGeomFog),
                          [](SceneBuilder& scene) {
                              PutTwoTriangles(scene, {0, 0, 255, 0, 0, 64}, {0, 0, 255, 0, 0, 16});
                          });
}

void CheckFog(const Picture& p) {
    const double keepNear = FogKeep(16, kFogMultiplier, kFogOffset); // 224 / 255
    const double keepFar = FogKeep(64, kFogMultiplier, kFogOffset);  // 128 / 255
    EXPECT_TRUE(
        ColourNear(AtPixel(p, kFirstX, kFirstY), Rgb(255 * keepFar, 255 * (1 - keepFar), 0)));
    EXPECT_TRUE(
        ColourNear(AtPixel(p, kSecondX, kSecondY), Rgb(255 * keepNear, 255 * (1 - keepNear), 0)));
    // Outside both triangles the blue fill stays.
    EXPECT_TRUE(ColourNear(AtPixel(p, 10, 10), 0x0000FF));
}

// Cycle 1: shade x prim; cycle 2: combined x prim alpha. Alpha: shade.
constexpr uint32_t kTwoCyclePrim = 0x80FF4080;

CaptureFile TwoCycleCapture() {
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcCombined, kCcZeroB, kCcPrimAlphaC, kCcZeroD,
                              kAcZero,     kAcZero,  kAcZero,       kAcCombined};
    const std::vector<DisplayCommand> modes = {
        CycleTypeCommand(1), SetCombineCommand(first, second), PrimColorCommand(kTwoCyclePrim)};
    return ShadingCapture(TwoTriangleCommands(modes, kGeomShade | kGeomSmooth),
                          [](SceneBuilder& scene) {
                              PutTwoTriangles(scene, {0, 0, 200, 100, 255}, {0, 0, 255, 255, 255});
                          });
}

void CheckTwoCycle(const Picture& p) {
    auto channel = [](uint32_t word, int shift) { return double((word >> shift) & 0xFF); };
    const double primAlpha = channel(kTwoCyclePrim, 0) / 255;
    auto expect = [&](double r, double g, double b) {
        return Rgb(r * channel(kTwoCyclePrim, 24) / 255 * primAlpha,
                   g * channel(kTwoCyclePrim, 16) / 255 * primAlpha,
                   b * channel(kTwoCyclePrim, 8) / 255 * primAlpha);
    };
    EXPECT_TRUE(ColourNear(AtPixel(p, kFirstX, kFirstY), expect(200, 100, 255)));
    EXPECT_TRUE(ColourNear(AtPixel(p, kSecondX, kSecondY), expect(255, 255, 255)));
}

// Light (200, 100, 0) from (0, 73, 73); ambient (40, 40, 40).
CaptureFile LitCapture() {
    const std::vector<DisplayCommand> modes = {LightCountCommand(1),
                                               LightCommand(0, kSceneLightAddress),
                                               LightCommand(1, kSceneLightAddress + 16)};
    return ShadingCapture(
        TwoTriangleCommands(modes, kGeomShade | kGeomSmooth | kGeomLighting),
        [](SceneBuilder& scene) {
            PutLight(scene, kSceneLightAddress, 200, 100, 0, 0, 73, 73);
            PutLight(scene, kSceneLightAddress + 16, 40, 40, 40);
            // Normals in the colour bytes: towards the viewer, then away from the light.
            PutTwoTriangles(scene, {0, 0, 0, 0, 127}, {0, 0, 0, 0, uint8_t(int8_t(-127))});
        });
}

void CheckLit(const Picture& p) {
    const double dot = 73 / std::sqrt(73.0 * 73 + 73 * 73); // n (0, 0, 1) . normalised light
    EXPECT_TRUE(ColourNear(AtPixel(p, kFirstX, kFirstY), Rgb(40 + 200 * dot, 40 + 100 * dot, 40)));
    // N . L below 0: the ambient colour alone.
    EXPECT_TRUE(ColourNear(AtPixel(p, kSecondX, kSecondY), Rgb(40, 40, 40)));
}

// A red triangle whose three vertices are turned green by the modify-vertex command (F3DEX2
// 0x02, colour at offset 0x10) after their load; the second triangle is loaded yellow after.
CaptureFile ModifiedColourCapture() {
    std::vector<DisplayCommand> list = TwoTriangleCommands({}, kGeomShade | kGeomSmooth);
    const auto firstTriangle = std::find(list.begin(), list.end(), DisplayCommand{0x05000204, 0});
    std::vector<DisplayCommand> modify;
    for (uint32_t slot = 0; slot < 3; slot++)
        modify.push_back({0x02100000u | slot * 2, 0x00FF00FF});
    list.insert(firstTriangle, modify.begin(), modify.end());
    return ShadingCapture(list, [](SceneBuilder& scene) {
        PutTwoTriangles(scene, {0, 0, 255, 0, 0}, {0, 0, 255, 255, 0});
    });
}

void CheckModifiedColour(const Picture& p) {
    EXPECT_TRUE(ColourNear(AtPixel(p, kFirstX, kFirstY), 0x00FF00));
    EXPECT_TRUE(ColourNear(AtPixel(p, kSecondX, kSecondY), 0xFFFF00));
}

struct ShadingCase {
    const char* name;
    CaptureFile (*build)();
    void (*check)(const Picture& p);
    uint32_t needs;
};

// The OpenGL texture-environment combiners do not carry the second cycle's factor of
// the two-cycle mode, so it is checked with Direct3D and the fragment programs only.
const ShadingCase kShadingCases[] = {
    {"FogBlendsTowardsTheFogColourByDepth", FogCapture, CheckFog, 0},
    {"TwoCycleModeMultipliesThroughBothCycles", TwoCycleCapture, CheckTwoCycle,
     kNeedsTwoCycles | kNeedsSecondCycleFactor},
    {"DirectionalLightAddsToTheAmbientColour", LitCapture, CheckLit, 0},
    {"ModifiedVertexColourIsDrawn", ModifiedColourCapture, CheckModifiedColour, 0},
};

// Every scene, each as its own capture, played in one run per device choice.
class ShadingScene : public ::testing::TestWithParam<SceneApi> {};

TEST_P(ShadingScene, EverySceneMatchesTheWorkedColours) {
    const ApiSettingsGuard guard;
    std::vector<const ShadingCase*> cases;
    std::vector<CaptureFile> captures;
    for (const ShadingCase& c : kShadingCases) {
        if (GetParam().textureEnvironment && (c.needs & kNeedsSecondCycleFactor)) continue;
        cases.push_back(&c);
        captures.push_back(c.build());
    }
    const std::vector<Picture> pictures =
        PlayScenes(captures, "shading_" + GetParam().name, GetParam().settings);
    ASSERT_EQ(pictures.size(), captures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i]->name) + " with " + GetParam().name);
        ASSERT_GT(pictures[i].width, 0u);
        cases[i]->check(pictures[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, ShadingScene, ::testing::ValuesIn(SceneApis()),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

TEST(ShadingSceneDirect3D, TwoUnitCombinerSettingDrawsTheFrame) {
    // DirectXCombiner 4 makes the two-unit combiner; the fill rectangles take the
    // inherited FILL set-up and keep their colour.
    const Picture p =
        PlayScene(ShadingCapture(TwoTriangleCommands({}, kGeomShade | kGeomSmooth),
                                 [](SceneBuilder& scene) {
                                     PutTwoTriangles(scene, {0, 0, 255, 0, 0}, {0, 0, 0, 255, 0});
                                 }),
                  "tnt_scene", {"DirectXCombiner=4"});
    ASSERT_GT(p.width, 0u);
    EXPECT_TRUE(ColourNear(AtPixel(p, 10, 10), 0x0000FF));
    EXPECT_TRUE(ColourNear(AtPixel(p, 310, 230), 0x0000FF));
    // The triangles keep their shade: red upper left, green lower right (not white).
    EXPECT_TRUE(ColourNear(AtPixel(p, kFirstX, kFirstY), 0xFF0000));
    EXPECT_TRUE(ColourNear(AtPixel(p, kSecondX, kSecondY), 0x00FF00));
}

TEST(ShadingSceneDirect3D, TimedRunPrintsMediansOfEachCall) {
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

// Cycle 1: shade x prim; cycle 2: env x prim alpha + combined. Alpha: shade.
constexpr uint32_t kEnvTermPrim = 0x80FF4080, kEnvTermEnv = 0x20C060FF;

CaptureFile EnvironmentTermCapture() {
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcEnv,  kCcZeroB, kCcPrimAlphaC, kCcCombined,
                              kAcZero, kAcZero,  kAcZero,       kAcCombined};
    const std::vector<DisplayCommand> modes = {
        CycleTypeCommand(1), SetCombineCommand(first, second), PrimColorCommand(kEnvTermPrim),
        EnvColorCommand(kEnvTermEnv)};
    return ShadingCapture(TwoTriangleCommands(modes, kGeomShade | kGeomSmooth),
                          [](SceneBuilder& scene) {
                              // Black shade leaves the environment term alone.
                              PutTwoTriangles(scene, {0, 0, 0, 0, 0}, {0, 0, 255, 255, 255});
                          });
}

void CheckEnvironmentTerm(const Picture& p) {
    auto channel = [](uint32_t word, int shift) { return double((word >> shift) & 0xFF); };
    const double primAlpha = channel(kEnvTermPrim, 0) / 255;
    auto expect = [&](double r, double g, double b) {
        return Rgb(r * channel(kEnvTermPrim, 24) / 255 + channel(kEnvTermEnv, 24) * primAlpha,
                   g * channel(kEnvTermPrim, 16) / 255 + channel(kEnvTermEnv, 16) * primAlpha,
                   b * channel(kEnvTermPrim, 8) / 255 + channel(kEnvTermEnv, 8) * primAlpha);
    };
    EXPECT_TRUE(ColourNear(AtPixel(p, kFirstX, kFirstY), expect(0, 0, 0)));
    EXPECT_TRUE(ColourNear(AtPixel(p, kSecondX, kSecondY), expect(255, 255, 255)));
}

// Each pass starts from the key a first run leaves, not from what the pass before it set;
// no settings is the default choice: Direct3D with the best-fit combiner.
void PlayEnvironmentTermScene(const std::vector<std::string>& settings, const char* what) {
    SCOPED_TRACE(what);
    std::string error;
    ASSERT_TRUE(ResetPluginKey(error)) << error;
    if (settings.empty()) {
        DWORD engine = 0, combiner = 0;
        ASSERT_TRUE(ReadPluginDword("RenderEngine", engine));
        ASSERT_TRUE(ReadPluginDword("DirectXCombiner", combiner));
        EXPECT_EQ(engine, 9u);
        EXPECT_EQ(combiner, 1u);
    }
    const Picture p = PlayScene(EnvironmentTermCapture(), "two_cycle_env_scene", settings);
    ASSERT_GT(p.width, 0u);
    CheckEnvironmentTerm(p);
}

TEST(ShadingSceneDirect3D, TwoCycleModeAddsTheEnvironmentTermWithEachCombiner) {
    // 3: the fixed texture stages with every stage the device has; the default choice,
    // and each shader setting.
    PlayEnvironmentTermScene(Direct3DCombinerSettings(3), "stage combiner");
    PlayEnvironmentTermScene({}, "default combiner");
    for (const SceneApi& api : Direct3DShaderApis())
        PlayEnvironmentTermScene(api.settings, api.name.c_str());
}

TEST(ShadingSceneOpenGL, TwoCycleModeAddsTheEnvironmentTermInTheFragmentProgram) {
    PlayEnvironmentTermScene(OpenGLSettings(8), "fragment-program combiner");
    PlayEnvironmentTermScene(OpenGLSettings(0), "automatic choice");
}

TEST(ShadingSceneModes, EveryCombineModeAssemblesAsAPixelShader) {
    std::vector<CombineMode> modes;
    for (const CaptureFile& capture : ShadingSceneCaptures())
        for (const CombineMode& m : CombineModesOf(capture))
            modes.push_back(m);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(JoinLines(ModesWithoutPixelShader(modes)), "");
}

} // namespace

std::vector<CaptureFile> ShadingSceneCaptures() {
    std::vector<CaptureFile> captures;
    for (const CheckedScene& scene : ShadingCheckedScenes())
        captures.push_back(scene.capture);
    return captures;
}

std::vector<CheckedScene> ShadingCheckedScenes() {
    std::vector<CheckedScene> scenes;
    for (const ShadingCase& c : kShadingCases)
        scenes.push_back({c.name, c.build(), c.check, c.needs});
    scenes.push_back({"TwoCycleModeAddsTheEnvironmentTerm", EnvironmentTermCapture(),
                      CheckEnvironmentTerm, kNeedsTwoCycles | kNeedsSecondCycleFactor});
    return scenes;
}
