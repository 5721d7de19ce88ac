// Textured scenes built from display lists, played by replay-host through the DLL
// with Direct3D and with each OpenGL combiner setting; the screenshot PNG is checked
// at chosen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"
#include "scene_captures.h"
#include "scene_player.h"
#include "shader_device.h"

namespace {

using namespace texture_scenes;

// Colour at N64 pixel (x, y) of the 320 x 240 image, sampled at its centre.
uint32_t AtPixel(const Picture& p, double x, double y) {
    return p.Pixel(uint32_t((x + 0.5) / 320 * p.width), uint32_t((y + 0.5) / 240 * p.height));
}

CaptureFile TexturedCapture(const std::vector<DisplayCommand>& body, SceneData data) {
    CaptureBuilder capture;
    capture.SetRomHeader("TEXTURE SCENE", 0x0BADF00D, 0x12345678, 'E');
    SceneBuilder scene = capture.NewFrame();
    data(scene);
    SetUpSceneFrame(scene, body);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

std::vector<DisplayCommand> Join(std::vector<std::vector<DisplayCommand>> parts) {
    std::vector<DisplayCommand> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 8 x 8 RGBA16 texture of four 4 x 4 quadrants.
constexpr uint16_t kQuadrant[4] = {Rgba5551(31, 0, 0, 1), Rgba5551(0, 31, 0, 1),
                                   Rgba5551(0, 0, 31, 1), Rgba5551(16, 8, 24, 1)};

uint16_t QuadrantTexel(uint32_t s, uint32_t t) {
    return kQuadrant[(t >= 4) * 2 + (s >= 4)];
}

void PutQuadrantTexture(SceneBuilder& scene) {
    std::vector<uint16_t> texels;
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 8; s++)
            texels.push_back(QuadrantTexel(s, t));
    PutTexels16(scene, kTexelAddress, texels);
}

// Pixel of the textured quad at texel coordinate (s, t) of a w x h texture.
double QuadX(double s, double w) {
    return 35 + 250 * s / w;
}
double QuadY(double t, double h) {
    return 26 + 188 * t / h;
}

CaptureFile Rgba16QuadCapture() {
    return TexturedCapture(
        Join({TexturedQuadCommands(), LoadTextureCommands(kFormatRgba, kSize16, 8, 8),
              TexturedQuadDrawCommands()}),
        [](SceneBuilder& scene) {
            PutTexturedQuadData(scene, 8, 8);
            PutQuadrantTexture(scene);
        });
}

void CheckRgba16Quad(const Picture& p) {
    // Quadrant centres, and just inside each side of the s = 4 and t = 4 borders,
    // where bilinear filtering would mix the neighbours.
    const double at[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {3.8, 1}, {4.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t want = Rgb5551ToRgb(QuadrantTexel(uint32_t(st[0]), uint32_t(st[1])));
        EXPECT_TRUE(ColourNear(AtPixel(p, QuadX(st[0], 8), QuadY(st[1], 8)), want))
            << "s " << st[0] << " t " << st[1];
    }
    // Outside the quad: the blue background.
    EXPECT_TRUE(ColourNear(AtPixel(p, 20, 20), 0x0000FF));
}

// A texture rectangle at (40, 40)-(72, 72), four pixels per texel, one cycle.
std::vector<DisplayCommand> TexRectScene(uint32_t filter, uint32_t maskS) {
    std::vector<DisplayCommand> list = {
        FillCycleCommand(),  FillColorCommand(0x003F),     FillRectCommand(0, 0, 319, 239),
        CycleTypeCommand(0), TextureFilterCommand(filter), Texel0CombineCommand()};
    std::vector<DisplayCommand> load = LoadTextureCommands(kFormatRgba, kSize16, 8, 8);
    TileFields draw;
    draw.format = kFormatRgba;
    draw.size = kSize16;
    draw.line = 2;
    draw.maskS = maskS;
    draw.maskT = maskS;
    load[5] = SetTileCommand(draw);
    return Join({list, load, TexRectCommands(0, 40, 40, 72, 72, 0, 0, 0.25, 0.25)});
}

CaptureFile TexRectCapture() {
    return TexturedCapture(TexRectScene(0, 0), PutQuadrantTexture);
}
CaptureFile MaskedTexRectCapture() {
    return TexturedCapture(TexRectScene(0, 3), PutQuadrantTexture);
}

void CheckTexRect(const Picture& p) {
    // Pixel 40 + 4 s shows texel s; 55 and 56 lie on each side of the s = 4 border,
    // where bilinear filtering would mix red and green.
    const uint32_t at[][2] = {{48, 48}, {64, 48}, {48, 64}, {64, 64}, {55, 44},
                              {56, 44}, {44, 55}, {44, 56}, {40, 40}, {71, 71}};
    for (const auto& xy : at) {
        const uint32_t s = (xy[0] - 40) / 4, t = (xy[1] - 40) / 4;
        EXPECT_TRUE(ColourNear(AtPixel(p, xy[0], xy[1]), Rgb5551ToRgb(QuadrantTexel(s, t))))
            << "pixel " << xy[0] << ", " << xy[1];
    }
    EXPECT_TRUE(ColourNear(AtPixel(p, 39, 50), 0x0000FF));
    EXPECT_TRUE(ColourNear(AtPixel(p, 73, 50), 0x0000FF));
}

// Colour-indexed 4-bit 16 x 8 texture (a row is one TMEM line) with an RGBA16
// palette: quadrant q uses index 5 + 3q;
// every other palette entry is white, so a wrong index shows.
constexpr uint16_t kPaletteColours[4] = {Rgba5551(31, 16, 0, 1), Rgba5551(0, 20, 31, 1),
                                         Rgba5551(10, 31, 10, 1), Rgba5551(24, 0, 24, 1)};

uint32_t Ci4Index(uint32_t s, uint32_t t) {
    return 5 + 3 * ((t >= 4) * 2 + (s >= 8));
}

uint16_t Ci4Colour(uint32_t s, uint32_t t) {
    return kPaletteColours[(Ci4Index(s, t) - 5) / 3];
}

CaptureFile Ci4QuadCapture() {
    return TexturedCapture(Join({TexturedQuadCommands(),
                                 {TextureLutCommand(2)},
                                 LoadPaletteCommands(16),
                                 LoadTextureCommands(kFormatCi, kSize4, 16, 8),
                                 TexturedQuadDrawCommands()}),
                           [](SceneBuilder& scene) {
                               PutTexturedQuadData(scene, 16, 8);
                               std::vector<uint16_t> palette(16, Rgba5551(31, 31, 31, 1));
                               for (uint32_t q = 0; q < 4; q++)
                                   palette[5 + 3 * q] = kPaletteColours[q];
                               PutTexels16(scene, kPaletteAddress, palette);
                               std::vector<uint8_t> texels; // two texels a byte, first high
                               for (uint32_t t = 0; t < 8; t++)
                                   for (uint32_t s = 0; s < 16; s += 2)
                                       texels.push_back(
                                           uint8_t(Ci4Index(s, t) << 4 | Ci4Index(s + 1, t)));
                               PutTexels8(scene, kTexelAddress, texels);
                           });
}

void CheckCi4Quad(const Picture& p) {
    const double at[][2] = {{4, 2},   {12, 2},  {4, 6},   {12, 6},
                            {7.8, 1}, {8.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t want = Rgb5551ToRgb(Ci4Colour(uint32_t(st[0]), uint32_t(st[1])));
        EXPECT_TRUE(ColourNear(AtPixel(p, QuadX(st[0], 16), QuadY(st[1], 8)), want))
            << "s " << st[0] << " t " << st[1];
    }
}

// IA8: intensity in the high nibble, alpha in the low one; one intensity a quadrant.
constexpr uint32_t kIntensity[4] = {0xF, 0x8, 0x3, 0xC};

uint32_t Ia8Intensity(uint32_t s, uint32_t t) {
    return kIntensity[(t >= 4) * 2 + (s >= 4)];
}

CaptureFile Ia8QuadCapture() {
    return TexturedCapture(
        Join({TexturedQuadCommands(), LoadTextureCommands(kFormatIa, kSize8, 8, 8),
              TexturedQuadDrawCommands()}),
        [](SceneBuilder& scene) {
            PutTexturedQuadData(scene, 8, 8);
            std::vector<uint8_t> texels;
            for (uint32_t t = 0; t < 8; t++)
                for (uint32_t s = 0; s < 8; s++)
                    texels.push_back(uint8_t(Ia8Intensity(s, t) << 4 | 0xF));
            PutTexels8(scene, kTexelAddress, texels);
        });
}

void CheckIa8Quad(const Picture& p) {
    const double at[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {3.8, 1}, {4.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t i = Ia8Intensity(uint32_t(st[0]), uint32_t(st[1])) * 0x11; // 4 to 8 bits
        EXPECT_TRUE(ColourNear(AtPixel(p, QuadX(st[0], 8), QuadY(st[1], 8)), i * 0x010101))
            << "s " << st[0] << " t " << st[1];
    }
}

// Copy mode: one texel a pixel (dsdx 4 in copy), the lower-right corner inclusive,
// no filtering even when the other mode asks for bilinear.
CaptureFile CopyRectCapture() {
    const std::vector<DisplayCommand> list = {FillCycleCommand(), FillColorCommand(0x003F),
                                              FillRectCommand(0, 0, 319, 239), CycleTypeCommand(2),
                                              TextureFilterCommand(2)};
    return TexturedCapture(Join({list, LoadTextureCommands(kFormatRgba, kSize16, 8, 8),
                                 TexRectCommands(0, 100, 40, 107, 47, 0, 0, 4.0, 1.0)}),
                           PutQuadrantTexture);
}

void CheckCopyRect(const Picture& p) {
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 8; s++)
            EXPECT_TRUE(ColourNear(AtPixel(p, 100 + s, 40 + t), Rgb5551ToRgb(QuadrantTexel(s, t))))
                << "texel " << s << ", " << t;
    EXPECT_TRUE(ColourNear(AtPixel(p, 108, 44), 0x0000FF));
    EXPECT_TRUE(ColourNear(AtPixel(p, 104, 48), 0x0000FF));
    EXPECT_TRUE(ColourNear(AtPixel(p, 99, 44), 0x0000FF));
}

struct TexturedCase {
    const char* name;
    CaptureFile (*build)();
    void (*check)(const Picture& p);
};

const TexturedCase kTexturedCases[] = {
    {"Rgba16QuadIsPointSampled", Rgba16QuadCapture, CheckRgba16Quad},
    {"TextureRectangleIsPointSampled", TexRectCapture, CheckTexRect},
    {"MaskedTextureRectangleIsPointSampled", MaskedTexRectCapture, CheckTexRect},
    {"Ci4QuadReadsItsPalette", Ci4QuadCapture, CheckCi4Quad},
    {"Ia8QuadShowsItsIntensities", Ia8QuadCapture, CheckIa8Quad},
    {"CopyModeTextureRectangleCopiesEveryTexel", CopyRectCapture, CheckCopyRect},
};

TEST(TexturedSceneModes, EveryCombineModeAssemblesAsAPixelShader) {
    std::vector<CombineMode> modes;
    for (const TexturedCase& c : kTexturedCases)
        for (const CombineMode& m : CombineModesOf(c.build()))
            modes.push_back(m);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(JoinLines(ModesWithoutPixelShader(modes)), "");
}

// Every scene, each as its own capture, played in one run per device choice.
class TexturedScene : public ::testing::TestWithParam<SceneApi> {};

TEST_P(TexturedScene, EverySceneMatchesTheTexels) {
    const ApiSettingsGuard guard;
    std::vector<CaptureFile> captures;
    for (const TexturedCase& c : kTexturedCases)
        captures.push_back(c.build());
    const std::vector<Picture> pictures =
        PlayScenes(captures, "textured_" + GetParam().name, GetParam().settings);
    ASSERT_EQ(pictures.size(), captures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(std::string(kTexturedCases[i].name) + " with " + GetParam().name);
        ASSERT_GT(pictures[i].width, 0u);
        kTexturedCases[i].check(pictures[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, TexturedScene, ::testing::ValuesIn(SceneApis()),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

// With full TMEM emulation the colour-index quad reads its palette from the TMEM image
// the TLUT load filled, and shows the same colours.
TEST(TexturedSceneFullTmem, Ci4QuadReadsItsPaletteFromTmem) {
    const SettingsGuard guard({"RenderEngine", "OpenGLRenderSetting", "FullTMEMEmulation"});
    const struct {
        const char* name;
        std::vector<std::string> settings;
    } apis[] = {{"Direct3D", Direct3DSettings()}, {"OpenGL", OpenGLSettings(0)}};
    for (const auto& api : apis) {
        SCOPED_TRACE(api.name);
        std::vector<std::string> settings = api.settings;
        settings.push_back("FullTMEMEmulation=1");
        const Picture p =
            PlayScene(Ci4QuadCapture(), std::string("textured_full_tmem_") + api.name, settings);
        ASSERT_GT(p.width, 0u);
        CheckCi4Quad(p);
    }
}

} // namespace

std::vector<CaptureFile> TexturedSceneCaptures() {
    std::vector<CaptureFile> captures;
    for (const TexturedCase& c : kTexturedCases)
        captures.push_back(c.build());
    return captures;
}

std::vector<CheckedScene> TexturedCheckedScenes() {
    std::vector<CheckedScene> scenes;
    for (const TexturedCase& c : kTexturedCases)
        scenes.push_back({c.name, c.build(), c.check, kNeedsExactTexels});
    return scenes;
}
