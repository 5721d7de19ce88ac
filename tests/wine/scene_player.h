// Plays captures through replay-host and the DLL, for the end-to-end scene tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/common_scenes.h"
#include "capture/texture_scenes.h"

struct ScenePlay {
    bool ok = false;
    std::string log;                 // why it failed, or the run's output
    std::vector<std::string> frames; // the PNG files written, in frame order
};

// replay-host.exe [--set S]... [EXTRA]... --out OUT CAPTURES..., where each S is "NAME=VALUE".
ScenePlay PlayCaptures(const std::vector<std::string>& captures, const std::string& out,
                       const std::vector<std::string>& settings,
                       const std::vector<std::string>& extraArguments = {});

// Writes `capture` into a temporary folder, plays it with `settings` and reads frame 0.
// Failures are reported as test failures; the picture is then empty.
Picture PlayScene(const CaptureFile& capture, const std::string& name,
                  const std::vector<std::string>& settings);

// Writes each capture into a temporary folder, plays them all in one run with `settings`
// and reads the first frame of each, in order. Failures are reported as test failures;
// the pictures are then fewer than the captures.
std::vector<Picture> PlayScenes(const std::vector<CaptureFile>& captures, const std::string& name,
                                const std::vector<std::string>& settings,
                                const std::vector<std::string>& extraArguments = {});

// Keeps the named REG_DWORD values of the plug-in's key and puts them back (or removes
// the values that were absent) when it goes.
class SettingsGuard {
  public:
    explicit SettingsGuard(std::vector<std::string> names);
    ~SettingsGuard();
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

  private:
    struct Saved {
        std::string name;
        bool present;
        unsigned long value;
    };
    std::vector<Saved> m_saved;
};

// Keeps the plug-in's API choice ("RenderEngine", "OpenGLRenderSetting").
class ApiSettingsGuard : public SettingsGuard {
  public:
    ApiSettingsGuard() : SettingsGuard({"RenderEngine", "OpenGLRenderSetting"}) {}
};

// Writes REG_DWORD values ("NAME=VALUE") under the plug-in's key.
bool WriteSettings(const std::vector<std::string>& settings);

// The settings that pick Direct3D, and OpenGL with a given combiner setting.
std::vector<std::string> Direct3DSettings();
std::vector<std::string> OpenGLSettings(unsigned long combinerSetting);

// A device choice the scene tests run with: Direct3D as the plug-in starts, or OpenGL
// with one combiner setting.
struct SceneApi {
    std::string name;
    std::vector<std::string> settings;
    bool openGL = false;
    // Draws with texture-environment stages (OpenGL settings 1 to 7: on Mesa 6 is the
    // four-argument combine and 7 falls back), which cannot carry every two-cycle mode.
    bool textureEnvironment = false;
};

// Direct3D with a DirectXCombiner setting.
std::vector<std::string> Direct3DCombinerSettings(unsigned long combiner);

// Direct3D with the pixel-shader combiner (8), its semi form (9), and the pixel-shader
// combiner with the vertex-shader path.
std::vector<SceneApi> Direct3DShaderApis();

// Direct3D as it starts, with the stage combiner (3), the two-unit combiner (4) and as
// Direct3DShaderApis, then
// OpenGL with every combiner setting: 1 to 8 and the automatic choice (0), which is the
// fragment-program combiner on Mesa.
std::vector<SceneApi> SceneApis();

// Whether `got` is within `tolerance` of `want` in each channel, with both in the message.
inline ::testing::AssertionResult ColourNear(uint32_t got, uint32_t want, int tolerance = 8) {
    if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
}

// Every point of `scene` shows its colour in `p`.
inline void ExpectScenePoints(const Picture& p, const Scene& scene) {
    ASSERT_GT(p.width, 0u) << scene.name;
    for (const ScenePoint& point : scene.points)
        EXPECT_TRUE(Near(p.At(point.fx, point.fy), point.rgb, point.tolerance))
            << scene.name << " at (" << point.fx * p.width << ", " << point.fy * p.height
            << "): " << std::hex << p.At(point.fx, point.fy) << " not " << point.rgb;
}

// Colour at N64 pixel (x, y) of a 320 x 240 picture, sampled at the pixel's centre.
inline uint32_t AtN64Pixel(const Picture& p, double x, double y) {
    return p.Pixel(uint32_t((x + 0.5) / 320 * p.width), uint32_t((y + 0.5) / 240 * p.height));
}

// N64 pixel (x, y) shows the RGBA 5551 texel.
inline void ExpectTexelAt(const Picture& p, double x, double y, uint16_t texel) {
    EXPECT_TRUE(ColourNear(AtN64Pixel(p, x, y), texture_scenes::Rgb5551ToRgb(texel)))
        << "pixel " << x << ", " << y;
}

// A texture of four quadrants (top-left, top-right, bottom-left, bottom-right) over (left,
// top) + (width, height): the quadrant centres, and `background` left of, right of and
// below it.
inline void ExpectQuadrants(const Picture& p, double left, double top, double width, double height,
                            const uint16_t (&quadrants)[4], uint16_t background) {
    const double x[2] = {left + width / 4, left + 3 * width / 4};
    const double y[2] = {top + height / 4, top + 3 * height / 4};
    for (int q = 0; q < 4; q++)
        ExpectTexelAt(p, x[q % 2], y[q / 2], quadrants[q]);
    ExpectTexelAt(p, left - 4, top + height / 2, background);
    ExpectTexelAt(p, left + width + 4, top + height / 2, background);
    ExpectTexelAt(p, left + width / 2, top + height + 4, background);
}
