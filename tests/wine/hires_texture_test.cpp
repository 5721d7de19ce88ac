// Texture dumps and hi-res replacement textures, end to end: a capture played with
// dumping switched on during the game leaves its textures in the dump folders beside
// the plug-in, and a repainted dump placed in the hi-res folder is drawn instead of
// the game's texture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend/rdram_checksum.h"
#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"
#include "in_process_game.h"
#include "process_runner.h"
#include "scene_player.h"
#include "shell/options.h"
#include "shell/plugin_lock.h"
#include "texture/hires_textures.h"

namespace {

using namespace texture_scenes;

// Opaque quadrants of an 8 x 8 RGBA16 texture; texel (7, 7) has alpha 0.
constexpr uint16_t kQuadrants[4] = {Rgba5551(31, 0, 0, 1), Rgba5551(0, 31, 0, 1),
                                    Rgba5551(0, 0, 31, 1), Rgba5551(20, 10, 5, 1)};

uint16_t Texel(uint32_t s, uint32_t t) {
    const uint16_t texel = kQuadrants[(t >= 4) * 2 + (s >= 4)];
    return s == 7 && t == 7 ? uint16_t(texel & ~1u) : texel;
}

// The colours of the replacement: other colours, twice the size, same quadrants.
constexpr uint32_t kReplacement[4] = {0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};

uint32_t ReplacementTexel(uint32_t x, uint32_t y) { // 16 x 16
    return kReplacement[(y >= 8) * 2 + (x >= 8)];
}

// Colour-indexed 4-bit 16 x 8 texture: index 1 + s / 4 + 4 * (t / 4).
uint32_t Ci4Index(uint32_t s, uint32_t t) {
    return 1 + s / 4 + 4 * (t / 4);
}

void PutRgbaTexture(SceneBuilder& scene) {
    PutTexturedQuadData(scene, 8, 8);
    std::vector<uint16_t> texels;
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 8; s++)
            texels.push_back(Texel(s, t));
    PutTexels16(scene, kTexelAddress, texels);
}

CaptureFrame RgbaQuadFrame(const CaptureBuilder& capture) {
    SceneBuilder scene = capture.NewFrame();
    PutRgbaTexture(scene);
    SetUpSceneFrame(scene, TexturedQuadList({LoadTextureCommands(kFormatRgba, kSize16, 8, 8)}));
    return scene.Finish();
}

CaptureFrame Ci4QuadFrame(const CaptureBuilder& capture) {
    SceneBuilder scene = capture.NewFrame();
    PutTexturedQuadData(scene, 16, 8);
    std::vector<uint16_t> palette(16);
    for (uint32_t i = 0; i < 16; i++)
        palette[i] = Rgba5551(2 * i, 31 - 2 * i, i, 1);
    PutTexels16(scene, kPaletteAddress, palette);
    std::vector<uint8_t> texels;
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 16; s += 2)
            texels.push_back(uint8_t(Ci4Index(s, t) << 4 | Ci4Index(s + 1, t)));
    PutTexels8(scene, kTexelAddress, texels);
    SetUpSceneFrame(scene, TexturedQuadList({{TextureLutCommand(2)},
                                             LoadPaletteCommands(16),
                                             LoadTextureCommands(kFormatCi, kSize4, 16, 8)}));
    return scene.Finish();
}

CaptureFile GameCapture(const std::string& game, bool withCi4) {
    CaptureBuilder capture;
    capture.SetRomHeader(game, 0x0BADCAFE, 0x13572468, 'E');
    capture.AddFrame(RgbaQuadFrame(capture));
    if (withCi4) capture.AddFrame(Ci4QuadFrame(capture));
    return capture.Finish();
}

// The texel checksum of a texture at kTexelAddress in a frame's RDRAM.
uint32_t TexelChecksum(const CaptureFrame& frame, uint32_t width, uint32_t height, uint32_t size,
                       int32_t pitch) {
    return HashMemoryBlock(frame.rdram.data(), frame.rdram.size(),
                           frame.rdram.data() + kTexelAddress, 0, 0, width, height, size, pitch);
}

std::string Stem(const std::string& game, uint32_t crc, uint32_t format, uint32_t size) {
    char fields[40];
    std::snprintf(fields, sizeof fields, "#%08X#%u#%u", crc, format, size);
    return game + fields;
}

bool FileThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The game's dump and hi-res folders beside the plug-in, removed before and after.
class GameFolders {
  public:
    explicit GameFolders(const std::string& game)
        : dump(ExecutableFolder() + "texture_dump\\" + game + "\\"),
          hiRes(ExecutableFolder() + "hires_texture\\" + game + "\\") {
        RemoveFolder(dump);
        RemoveFolder(hiRes);
    }
    ~GameFolders() {
        RemoveFolder(dump);
        RemoveFolder(hiRes);
    }
    const std::string dump, hiRes;
};

// Plays the capture in this process; dumping is switched on after the game started,
// between frames, as the textures page does it when the player confirms it.
void PlayWithDumpingSwitchedOn(const CaptureFile& capture) {
    const SettingsGuard guard({"RenderEngine", "LoadHiResTextures", "DumpTexturesToFiles"});
    InProcessGame game;
    ASSERT_TRUE(WriteSettings({"RenderEngine=9", "LoadHiResTextures=0", "DumpTexturesToFiles=1"}));
    std::string error;
    ASSERT_TRUE(game.Open(capture, error)) << error;
    EXPECT_EQ(g_pluginOptions.DumpTexturesToFiles, 0u) << "cleared when the options load";
    g_pluginOptions.DumpTexturesToFiles = 1;
    g_pluginLock.Acquire();
    ScanDumpedTextureFolder();
    g_pluginLock.Release();
    for (const CaptureFrame& frame : capture.frames)
        game.Play(frame);
    game.Close();
    // A first run beside the plug-in finds no game database yet; nothing else is reported.
    for (const std::string& message : game.Messages())
        if (message.find("Unable to read ini file") == std::string::npos)
            ADD_FAILURE() << "message box: " << message;
}

TEST(TextureDump, TexturesOfTheGameLandInTheDumpFoldersUnderTheirNames) {
    const std::string name = "HIRES DUMP TEST";
    const GameFolders folders(name);
    const CaptureFile capture = GameCapture(name, true);
    PlayWithDumpingSwitchedOn(capture);

    // RGBA16 8 x 8: rows of 16 bytes; colour, colour with alpha, and alpha (one texel is clear).
    const std::string rgba = Stem(name, TexelChecksum(capture.frames[0], 8, 8, kSize16, 16), 0, 2);
    const std::string all = folders.dump + "png_all\\" + rgba + "_all.png";
    EXPECT_TRUE(FileThere(all)) << all;
    EXPECT_TRUE(FileThere(folders.dump + "png_by_rgb_a\\" + rgba + "_rgb.png")) << rgba;
    EXPECT_TRUE(FileThere(folders.dump + "png_by_rgb_a\\" + rgba + "_a.png")) << rgba;
    Picture picture;
    ASSERT_TRUE(ReadPicture(all, picture));
    ASSERT_EQ(picture.width, 8u);
    ASSERT_EQ(picture.height, 8u);
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 8; s++)
            EXPECT_EQ(picture.Pixel(s, t), Rgb5551ToRgb(Texel(s, t))) << s << ", " << t;

    // CI4 16 x 8 with TLUT on: rows of 8 bytes; the BMPs and the palette PNG.
    const std::string ci = Stem(name, TexelChecksum(capture.frames[1], 16, 8, kSize4, 8), 2, 0);
    EXPECT_TRUE(FileThere(folders.dump + "ci_bmp\\" + ci + "_ci.bmp")) << ci;
    const std::vector<std::string> withPalette = FilesIn(folders.dump + "ci_bmp_with_pal_crc\\");
    const std::vector<std::string> byPng = FilesIn(folders.dump + "ci_by_png\\");
    ASSERT_EQ(withPalette.size(), 1u);
    ASSERT_EQ(byPng.size(), 1u);
    // "<stem>#<8 hex digits>_ci.bmp" and the same palette checksum in "_ciByRGBA.png".
    const std::string& bmp = withPalette[0];
    ASSERT_EQ(bmp.size(), ci.size() + 9 + 7) << bmp;
    EXPECT_EQ(bmp.substr(0, ci.size() + 1), ci + "#");
    EXPECT_EQ(bmp.substr(bmp.size() - 7), "_ci.bmp");
    const std::string palette = bmp.substr(ci.size(), 9);
    EXPECT_EQ(palette.find_first_not_of("#0123456789ABCDEF"), std::string::npos) << palette;
    EXPECT_EQ(byPng[0], ci + palette + "_ciByRGBA.png");
    // Nothing else: no colour files for the palettised texture.
    EXPECT_EQ(FilesIn(folders.dump + "png_all\\").size(), 1u);
}

// The settings of one run with hi-res loading on or off.
std::vector<std::string> WithHiRes(const SceneApi& api, bool on) {
    std::vector<std::string> settings = api.openGL ? api.settings : Direct3DSettings();
    settings.push_back(on ? "LoadHiResTextures=1" : "LoadHiResTextures=0");
    return settings;
}

// Colour at the centre of texel (s, t) of the quad (35, 26)-(285, 214) of the 320 x 240 picture.
uint32_t QuadColour(const Picture& p, double s, double t) {
    const double x = 35 + 250 * s / 8, y = 26 + 188 * t / 8;
    return p.Pixel(uint32_t((x + 0.5) / 320 * p.width), uint32_t((y + 0.5) / 240 * p.height));
}

class HiResReplacement : public ::testing::TestWithParam<SceneApi> {};

TEST_P(HiResReplacement, RepaintedDumpIsDrawnInPlaceOfTheTextureOnlyWhenLoadingIsOn) {
    const std::string name = GetParam().openGL ? "HIRES GL TEST" : "HIRES D3D TEST";
    const GameFolders folders(name);
    const CaptureFile capture = GameCapture(name, false);
    PlayWithDumpingSwitchedOn(capture);
    const std::vector<std::string> dumped = FilesIn(folders.dump + "png_all\\");
    ASSERT_EQ(dumped.size(), 1u);

    // The dump repainted at twice its size, in a folder of the pack.
    const std::string pack = folders.hiRes + "repainted\\";
    ASSERT_TRUE(CreateDirectoryA((ExecutableFolder() + "hires_texture").c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(folders.hiRes.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(pack.c_str(), nullptr));
    std::vector<uint8_t> bottomUp;
    for (uint32_t r = 0; r < 16; r++) {
        for (uint32_t x = 0; x < 16; x++) {
            const uint32_t c = ReplacementTexel(x, 15 - r);
            for (int shift : {0, 8, 16, 24})
                bottomUp.push_back(uint8_t(c >> shift));
        }
    }
    BMGImageStruct image;
    InitBMGImage(&image);
    image.width = image.height = 16;
    image.bitsPerPixel = 32;
    image.bits = bottomUp.data();
    image.scanWidth = 64;
    ASSERT_EQ(WritePNG((pack + dumped[0]).c_str(), image), BMG_OK);

    const SettingsGuard guard({"RenderEngine", "OpenGLRenderSetting", "LoadHiResTextures"});
    const Picture replaced = PlayScene(capture, "hires_on", WithHiRes(GetParam(), true));
    const Picture original = PlayScene(capture, "hires_off", WithHiRes(GetParam(), false));
    ASSERT_GT(replaced.width, 0u);
    ASSERT_GT(original.width, 0u);
    const double at[][2] = {{2, 2}, {6, 2}, {2, 6}, {6, 6}, {3.8, 1}, {4.2, 1}, {1, 3.8}, {1, 4.2}};
    for (const auto& st : at) {
        const uint32_t s = uint32_t(st[0]), t = uint32_t(st[1]);
        EXPECT_TRUE(ColourNear(QuadColour(replaced, st[0], st[1]),
                               ReplacementTexel(2 * s, 2 * t) & 0xFFFFFF))
            << "replaced at s " << st[0] << " t " << st[1];
        EXPECT_TRUE(ColourNear(QuadColour(original, st[0], st[1]), Rgb5551ToRgb(Texel(s, t))))
            << "original at s " << st[0] << " t " << st[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, HiResReplacement,
                         ::testing::Values(SceneApi{"Direct3D", {}},
                                           SceneApi{"OpenGL", OpenGLSettings(0), true}),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

} // namespace
