// Scenes of the 2D object microcodes and of CPU-drawn pictures: an S2DEX background
// copy that wraps, an object rectangle of a loaded object texture, an object sprite
// scaled through the object matrix, a Sprite2D sprite, a 16-bit picture in RDRAM, and a
// background drawn into an off-screen colour image that an object rectangle then shows.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"

namespace s2dex_scenes {

using texture_scenes::Rgba5551;

constexpr uint32_t kBackgroundImage = 0x00140000; // 64 x 32 RGBA16
constexpr uint32_t kObjectImage = 0x00142000;     // 32 x 16 RGBA16
constexpr uint32_t kSpriteImage = 0x00143000;     // 16 x 8 RGBA16
constexpr uint32_t kBackgroundRecord = 0x00150000;
constexpr uint32_t kObjectTextureRecord = 0x00150040;
constexpr uint32_t kObjectSpriteRecord = 0x00150080;
constexpr uint32_t kMatrixRecord = 0x001500C0;
constexpr uint32_t kTextureAndSpriteRecord = 0x00150100;
constexpr uint32_t kSprite2DRecord = 0x00150140;

constexpr uint16_t kBlue = Rgba5551(0, 0, 31, 1);

// The background: 16 x 8 blocks, red rising to the right, green downwards.
constexpr uint16_t BackgroundTexel(uint32_t s, uint32_t t) {
    return Rgba5551(4 + 9 * (s / 16 % 4), 4 + 9 * (t / 8 % 4), 31 - 9 * (s / 16 % 4), 1);
}
// Quadrant colours of the object texture and of the sprite texture.
constexpr uint16_t kObjectQuadrants[4] = {Rgba5551(31, 0, 0, 1), Rgba5551(0, 31, 0, 1),
                                          Rgba5551(31, 31, 0, 1), Rgba5551(31, 0, 31, 1)};
constexpr uint16_t kSpriteQuadrants[4] = {Rgba5551(0, 31, 31, 1), Rgba5551(31, 31, 31, 1),
                                          Rgba5551(31, 16, 0, 1), Rgba5551(16, 0, 31, 1)};
// Texel (s, t) of a w x h texture of four quadrants.
inline uint16_t QuadrantTexel(const uint16_t (&q)[4], uint32_t s, uint32_t t, uint32_t w,
                              uint32_t h) {
    return q[(t >= h / 2) * 2 + (s >= w / 2)];
}

// Where the scenes draw (N64 pixels): the background frame, 64 x 32 at (40, 40), shows the
// image from texel (16, 8) on, continuing from its left and top edges.
constexpr uint32_t kFrameX = 40, kFrameY = 40, kImageX = 16, kImageY = 8;
// The object rectangle: 32 x 16 texels at (200, 40), one pixel less each way.
constexpr uint32_t kRectX = 200, kRectY = 40;
// The object sprite: 16 x 8 texels at (0, 0) through x' = 100 + 2x, y' = 120 + 2y.
constexpr uint32_t kSpriteX = 100, kSpriteY = 120;
// The Sprite2D: 16 x 8 texels drawn at (160, 60) at twice their size.
constexpr uint32_t kSprite2DX = 160, kSprite2DY = 60;

inline void PutBigEndianWords(SceneBuilder& scene, uint32_t address,
                              const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); i++)
        scene.WriteWord(address + uint32_t(4 * i), words[i]);
}

// An object texture record of the tile form for a w x h RGBA16 texture at `image`.
inline std::vector<uint32_t> TileTextureWords(uint32_t image, uint32_t w, uint32_t h) {
    const uint32_t widthField = w - 1, heightField = 4 * h - 1;
    return {0x00FC1034, image, widthField, heightField << 16, 0, 0};
}

// An object sprite record at (x, y) pixels of a w x h RGBA16 texture at scale 1.
inline std::vector<uint32_t> SpriteWords(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return {
        (x * 4) << 16 | 1024, (w * 32) << 16, (y * 4) << 16 | 1024, (h * 32) << 16, 0, 0x00020000};
}

inline void PutS2dexData(SceneBuilder& scene) {
    std::vector<uint16_t> texels;
    for (uint32_t t = 0; t < 32; t++)
        for (uint32_t s = 0; s < 64; s++)
            texels.push_back(BackgroundTexel(s, t));
    texture_scenes::PutTexels16(scene, kBackgroundImage, texels);
    texels.clear();
    for (uint32_t t = 0; t < 16; t++)
        for (uint32_t s = 0; s < 32; s++)
            texels.push_back(QuadrantTexel(kObjectQuadrants, s, t, 32, 16));
    texture_scenes::PutTexels16(scene, kObjectImage, texels);
    texels.clear();
    for (uint32_t t = 0; t < 8; t++)
        for (uint32_t s = 0; s < 16; s++)
            texels.push_back(QuadrantTexel(kSpriteQuadrants, s, t, 16, 8));
    texture_scenes::PutTexels16(scene, kSpriteImage, texels);

    // Background (copy form): image 64 x 32 from texel (16, 8), frame 64 x 32 at (40, 40).
    PutBigEndianWords(scene, kBackgroundRecord,
                      {(kImageX * 32) << 16 | (64 * 4), (kFrameX * 4) << 16 | (64 * 4),
                       (kImageY * 32) << 16 | (32 * 4), (kFrameY * 4) << 16 | (32 * 4),
                       kBackgroundImage, 0x00000002, 0});
    PutBigEndianWords(scene, kObjectTextureRecord, TileTextureWords(kObjectImage, 32, 16));
    PutBigEndianWords(scene, kObjectSpriteRecord, SpriteWords(kRectX, kRectY, 32, 16));
    // Object matrix: A = D = 2, B = C = 0, X and Y, base scales 1.
    PutBigEndianWords(
        scene, kMatrixRecord,
        {0x00020000, 0, 0, 0x00020000, (kSpriteX * 4) << 16 | (kSpriteY * 4), 1024u << 16 | 1024});
    std::vector<uint32_t> both = TileTextureWords(kSpriteImage, 16, 8);
    const std::vector<uint32_t> sprite = SpriteWords(0, 0, 16, 8);
    both.insert(both.end(), sprite.begin(), sprite.end());
    PutBigEndianWords(scene, kTextureAndSpriteRecord, both);
}

// Blue, then the background in copy mode.
inline std::vector<DisplayCommand> BackgroundCommands() {
    return {FillCycleCommand(),
            FillColorCommand(kBlue),
            FillRectCommand(0, 0, 319, 239),
            texture_scenes::CycleTypeCommand(2),
            {0x0A000000, kBackgroundRecord}};
}

// One cycle from texel 0, point sampled; the object texture load and its rectangle.
inline std::vector<DisplayCommand> ObjectRectangleCommands() {
    return {texture_scenes::CycleTypeCommand(0),
            texture_scenes::TextureFilterCommand(0),
            texture_scenes::Texel0CombineCommand(),
            {0x05000000, kObjectTextureRecord},
            {0x01000000, kObjectSpriteRecord}};
}

// The object matrix, then the texture-and-sprite load that draws through it.
inline std::vector<DisplayCommand> ObjectSpriteCommands() {
    return {{0xDC170000, 0x80000000 | kMatrixRecord}, {0x06000000, kTextureAndSpriteRecord}};
}

// The three S2DEX draws in one frame.
inline CaptureFile S2dexCapture(const char* romName) {
    CaptureBuilder capture;
    capture.SetRomHeader(romName, 0x52444558, 0x32443032, 'E');
    SceneBuilder scene = capture.NewFrame();
    PutS2dexData(scene);
    std::vector<DisplayCommand> list = BackgroundCommands();
    for (const auto& part : {ObjectRectangleCommands(), ObjectSpriteCommands()})
        list.insert(list.end(), part.begin(), part.end());
    list.push_back({0xE9000000, 0}); // full sync
    SetUpSceneFrame(scene, list, kSignatureS2dex2);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// A Sprite2D on a sprite microcode: its code's CRC names it, its list is of the F3D family.
inline CaptureFile Sprite2DCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("SPRITE2D SCENE", 0x53505232, 0x44000000, 'E');
    SceneBuilder scene = capture.NewFrame();
    PutS2dexData(scene);
    PutBigEndianWords(scene, kSprite2DRecord,
                      {kSpriteImage, 0, 16u << 16 | 16, 8u << 16 | 0x0002, 0, 0});
    const std::vector<DisplayCommand> list = {
        {0xFF10013F, kSceneColorImage},
        {0xED000000, (320u * 4 << 12) | (240u * 4)},
        {0xEF300000, 0}, // fill cycle
        FillColorCommand(kBlue),
        FillRectCommand(0, 0, 319, 239),
        {0xEF000000, 0}, // one cycle, point sampled
        texture_scenes::Texel0CombineCommand(),
        {0x09000000, kSprite2DRecord},                           // sprite base
        {0xBE000000, 0x02000200},                                // scale 0.5 each way, no flips
        {0xBD000000, (kSprite2DX * 4) << 16 | (kSprite2DY * 4)}, // draw at (160, 60)
        {0xE9000000, 0},
        {0xB8000000, 0}};
    scene.SetUpGraphicsTask(kSceneListAddress, list, "RSP SW Version: 2.0H, 02-12-97");
    scene.ForceMicrocodeCrc(kSceneUcodeAddress, 0x700DE42E); // a Sprite2D microcode
    scene.SetVideo(kSceneColorImage, 320, 0x006C02EC, 0x002501FF, 0x200, 0x400);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// The picture the game's CPU drew into RDRAM at the VI origin: red left half, green right
// half, a blue block (100, 80)-(219, 159).
constexpr uint32_t kCpuPicture = 0x00100000;
constexpr uint16_t CpuPictureTexel(uint32_t x, uint32_t y) {
    return (x >= 100 && x < 220 && y >= 80 && y < 160) ? Rgba5551(0, 0, 31, 1)
           : x < 160                                   ? Rgba5551(31, 0, 0, 1)
                                                       : Rgba5551(0, 31, 0, 1);
}

inline void PutCpuPicture(SceneBuilder& scene) {
    for (uint32_t y = 0; y < 240; y++)
        for (uint32_t x = 0; x < 320; x++)
            scene.WriteHalf(kCpuPicture + 2 * (y * 320 + x), CpuPictureTexel(x, y));
    scene.SetVideo(kCpuPicture + 640, 320, 0x006C02EC, 0x002501FF, 0x200, 0x400);
}

// A screen update before any display list while the CPU's picture is on show.
inline CaptureFile CpuPictureCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("BOOT LOGO", 0x424F4F54, 0x4C4F474F, 'E');
    SceneBuilder scene = capture.NewFrame(kCaptureKindScreenUpdate);
    PutCpuPicture(scene);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// Two display lists that draw nothing over the CPU's picture (for ShowCFB, which draws
// the picture only once a list has found the screen size).
inline CaptureFile CpuPictureListCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("SHOW CFB", 0x53484F57, 0x43464200, 'E');
    for (int i = 0; i < 2; i++) {
        SceneBuilder scene = capture.NewFrame();
        scene.SetUpGraphicsTask(kSceneListAddress, {{0xDF000000, 0}}, kSignatureF3dzex);
        PutCpuPicture(scene);
        capture.AddFrame(scene.Finish());
    }
    return capture.Finish();
}

// An off-screen 64 x 32 RGBA16 colour image (its RDRAM green) takes the background copy
// of the whole 64 x 32 background image at (0, 0); back on the blue screen an object
// rectangle of that colour image shows it at (100, 100), one pixel less each way.
constexpr uint32_t kOffscreenImage = 0x00300000;
constexpr uint32_t kOffscreenWidth = 64, kOffscreenHeight = 32;
constexpr uint32_t kShownX = 100, kShownY = 100;
constexpr uint16_t kOffscreenGreen = Rgba5551(0, 31, 0, 1);
constexpr uint32_t kWholeBackgroundRecord = 0x00150180;
constexpr uint32_t kOffscreenTextureRecord = 0x001501C0;
constexpr uint32_t kOffscreenSpriteRecord = 0x00150200;

inline CaptureFile S2dexRenderTextureCapture() {
    CaptureBuilder capture;
    capture.SetRomHeader("S2DEX OFFSCREEN", 0x52444558, 0x4F464653, 'E');
    SceneBuilder scene = capture.NewFrame();
    PutS2dexData(scene);
    for (uint32_t i = 0; i < kOffscreenWidth * kOffscreenHeight; i++)
        scene.WriteHalf(kOffscreenImage + 2 * i, kOffscreenGreen);
    PutBigEndianWords(scene, kWholeBackgroundRecord,
                      {64 * 4, 64 * 4, 32 * 4, 32 * 4, kBackgroundImage, 0x00000002, 0});
    PutBigEndianWords(scene, kOffscreenTextureRecord,
                      TileTextureWords(kOffscreenImage, kOffscreenWidth, kOffscreenHeight));
    PutBigEndianWords(scene, kOffscreenSpriteRecord,
                      SpriteWords(kShownX, kShownY, kOffscreenWidth, kOffscreenHeight));
    std::vector<DisplayCommand> list = {
        FillCycleCommand(),
        FillColorCommand(kBlue),
        FillRectCommand(0, 0, 319, 239),
        // the off-screen image and its scissor
        {0xFF100000 | (kOffscreenWidth - 1), kOffscreenImage},
        {0xED000000, (kOffscreenWidth * 4) << 12 | (kOffscreenHeight * 4)},
        texture_scenes::CycleTypeCommand(2),
        {0x0A000000, kWholeBackgroundRecord},
        // back to the screen
        {0xFF10013F, kSceneColorImage},
        {0xED000000, (320u * 4) << 12 | (240u * 4)},
        texture_scenes::CycleTypeCommand(0),
        texture_scenes::TextureFilterCommand(0),
        texture_scenes::Texel0CombineCommand(),
        {0x05000000, kOffscreenTextureRecord},
        {0x01000000, kOffscreenSpriteRecord},
        {0xE9000000, 0}};
    SetUpSceneFrame(scene, list, kSignatureS2dex2);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

} // namespace s2dex_scenes
