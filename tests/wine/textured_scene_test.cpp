// Textured scenes built from display lists, played by replay-host through the DLL
// with Direct3D; the screenshot PNG is checked at chosen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"
#include "process_runner.h"
#include "render/bmg_image.h"

namespace {

using namespace texture_scenes;

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgr; // bottom-up rows
    uint32_t bytesPerPixel = 0, scan = 0;
    // Colour at N64 pixel (x, y) of the 320 x 240 image, sampled at its centre.
    uint32_t AtPixel(double x, double y) const {
        const uint32_t px = uint32_t((x + 0.5) / 320 * width);
        const uint32_t py = uint32_t((y + 0.5) / 240 * height);
        const uint8_t* p = bgr.data() + size_t(height - 1 - py) * scan + size_t(px) * bytesPerPixel;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
};

bool ReadPicture(const std::string& path, Picture& out) {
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

std::string FirstFrameFile(const std::string& out) {
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t at = line.find(" file ");
        if (line.rfind("frame 0:", 0) == 0 && at != std::string::npos) return line.substr(at + 6);
    }
    return {};
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << want;
    }
    return ::testing::AssertionSuccess();
}

using SceneData = void (*)(SceneBuilder& scene);

Picture Play(const std::vector<DisplayCommand>& body, SceneData data, const char* name) {
    CaptureBuilder capture;
    capture.SetRomHeader("TEXTURE SCENE", 0x0BADF00D, 0x12345678, 'E');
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
    const ProcessResult run =
        RunProcess(ExecutableFolder() + "replay-host.exe", {"--out", frames, path}, 60000);
    EXPECT_TRUE(run.started) << run.failure;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    Picture picture;
    const std::string png = FirstFrameFile(run.out);
    EXPECT_FALSE(png.empty()) << run.out;
    EXPECT_TRUE(ReadPicture(png, picture)) << png << "\n" << run.out;
    return picture;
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

TEST(TexturedScene, Rgba16QuadIsPointSampled) {
    const Picture p = Play(
        Join({TexturedQuadCommands(), LoadTextureCommands(kFormatRgba, kSize16, 8, 8),
              TexturedQuadDrawCommands()}),
        [](SceneBuilder& scene) {
            PutTexturedQuadData(scene, 8, 8);
            PutQuadrantTexture(scene);
        },
        "rgba16_quad");
    ASSERT_GT(p.width, 0u);
    // Quadrant centres, and just inside each side of the s = 4 and t = 4 borders,
    // where bilinear filtering would mix the neighbours.
    const double at[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {3.8, 1}, {4.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t want = Rgb5551ToRgb(QuadrantTexel(uint32_t(st[0]), uint32_t(st[1])));
        EXPECT_TRUE(Near(p.AtPixel(QuadX(st[0], 8), QuadY(st[1], 8)), want))
            << "s " << st[0] << " t " << st[1];
    }
    // Outside the quad: the blue background.
    EXPECT_TRUE(Near(p.AtPixel(20, 20), 0x0000FF));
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

TEST(TexturedScene, TextureRectangleIsPointSampled) {
    for (uint32_t mask : {0u, 3u}) {
        const Picture p = Play(TexRectScene(0, mask), PutQuadrantTexture, "tex_rect");
        ASSERT_GT(p.width, 0u);
        // Pixel 40 + 4 s shows texel s; 55 and 56 lie on each side of the s = 4 border,
        // where bilinear filtering would mix red and green.
        const uint32_t at[][2] = {{48, 48}, {64, 48}, {48, 64}, {64, 64}, {55, 44},
                                  {56, 44}, {44, 55}, {44, 56}, {40, 40}, {71, 71}};
        for (const auto& xy : at) {
            const uint32_t s = (xy[0] - 40) / 4, t = (xy[1] - 40) / 4;
            EXPECT_TRUE(Near(p.AtPixel(xy[0], xy[1]), Rgb5551ToRgb(QuadrantTexel(s, t))))
                << "mask " << mask << " pixel " << xy[0] << ", " << xy[1];
        }
        EXPECT_TRUE(Near(p.AtPixel(39, 50), 0x0000FF)) << "mask " << mask;
        EXPECT_TRUE(Near(p.AtPixel(73, 50), 0x0000FF)) << "mask " << mask;
    }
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

TEST(TexturedScene, Ci4QuadReadsItsPalette) {
    const Picture p = Play(
        Join({TexturedQuadCommands(),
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
                    texels.push_back(uint8_t(Ci4Index(s, t) << 4 | Ci4Index(s + 1, t)));
            PutTexels8(scene, kTexelAddress, texels);
        },
        "ci4_quad");
    ASSERT_GT(p.width, 0u);
    const double at[][2] = {{4, 2},   {12, 2},  {4, 6},   {12, 6},
                            {7.8, 1}, {8.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t want = Rgb5551ToRgb(Ci4Colour(uint32_t(st[0]), uint32_t(st[1])));
        EXPECT_TRUE(Near(p.AtPixel(QuadX(st[0], 16), QuadY(st[1], 8)), want))
            << "s " << st[0] << " t " << st[1];
    }
}

// IA8: intensity in the high nibble, alpha in the low one; one intensity a quadrant.
constexpr uint32_t kIntensity[4] = {0xF, 0x8, 0x3, 0xC};

uint32_t Ia8Intensity(uint32_t s, uint32_t t) {
    return kIntensity[(t >= 4) * 2 + (s >= 4)];
}

TEST(TexturedScene, Ia8QuadShowsItsIntensities) {
    const Picture p = Play(
        Join({TexturedQuadCommands(), LoadTextureCommands(kFormatIa, kSize8, 8, 8),
              TexturedQuadDrawCommands()}),
        [](SceneBuilder& scene) {
            PutTexturedQuadData(scene, 8, 8);
            std::vector<uint8_t> texels;
            for (uint32_t t = 0; t < 8; t++)
                for (uint32_t s = 0; s < 8; s++)
                    texels.push_back(uint8_t(Ia8Intensity(s, t) << 4 | 0xF));
            PutTexels8(scene, kTexelAddress, texels);
        },
        "ia8_quad");
    ASSERT_GT(p.width, 0u);
    const double at[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {3.8, 1}, {4.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t i = Ia8Intensity(uint32_t(st[0]), uint32_t(st[1])) * 0x11; // 4 to 8 bits
        EXPECT_TRUE(Near(p.AtPixel(QuadX(st[0], 8), QuadY(st[1], 8)), i * 0x010101))
            << "s " << st[0] << " t " << st[1];
    }
}

// Copy mode: one texel a pixel (dsdx 4 in copy), the lower-right corner inclusive,
// no filtering even when the other mode asks for bilinear.
TEST(TexturedScene, CopyModeTextureRectangleCopiesEveryTexel) {
    std::vector<DisplayCommand> list = {FillCycleCommand(), FillColorCommand(0x003F),
                                        FillRectCommand(0, 0, 319, 239), CycleTypeCommand(2),
                                        TextureFilterCommand(2)};
    const Picture p = Play(Join({list, LoadTextureCommands(kFormatRgba, kSize16, 8, 8),
                                 TexRectCommands(0, 100, 40, 107, 47, 0, 0, 4.0, 1.0)}),
                           PutQuadrantTexture, "copy_rect");
    ASSERT_GT(p.width, 0u);
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 8; s++)
            EXPECT_TRUE(Near(p.AtPixel(100 + s, 40 + t), Rgb5551ToRgb(QuadrantTexel(s, t))))
                << "texel " << s << ", " << t;
    EXPECT_TRUE(Near(p.AtPixel(108, 44), 0x0000FF));
    EXPECT_TRUE(Near(p.AtPixel(104, 48), 0x0000FF));
    EXPECT_TRUE(Near(p.AtPixel(99, 44), 0x0000FF));
}

} // namespace
