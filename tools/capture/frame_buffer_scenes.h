// Scenes that draw into colour images other than the screen, use them as textures and
// let the host read and write frame buffers, for the frame-buffer emulation tests.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/scene_builder.h"
#include "capture/texture_scenes.h"

namespace frame_buffer_scenes {

using texture_scenes::kSize16;

// A 32 x 32 RGBA16 colour image the game draws into and then takes as a texture.
constexpr uint32_t kOffscreenImage = 0x00300000;
constexpr uint32_t kOffscreenSide = 32;
// Where the texture rectangle shows it on the screen.
constexpr uint32_t kShownLeft = 100, kShownTop = 100;

constexpr uint16_t kBlue = 0x003F, kRed = 0xF801, kGreen = 0x07C1, kYellow = 0xFFC1;

inline DisplayCommand ColorImageCommand(uint32_t address, uint32_t width, uint32_t size = kSize16,
                                        uint32_t format = 0) {
    return {0xFF000000 | format << 21 | size << 19 | ((width - 1) & 0xFFF), address};
}

inline DisplayCommand ScissorCommand(uint32_t right, uint32_t bottom) {
    return {0xED000000, (right * 4) << 12 | (bottom * 4)};
}

// The screen blue; the off-screen image filled blue (a fill across its width, which also
// goes into its RDRAM) and then red on its left half (drawn only); back to the screen, the
// image copied as a texture to (100, 100)-(131, 131). `side` and `size` describe the
// off-screen image; only the 32 x 32 16-bit one fits TMEM whole.
inline std::vector<DisplayCommand> RenderToTextureBody(uint32_t image = kOffscreenImage,
                                                       uint32_t side = kOffscreenSide,
                                                       uint32_t size = kSize16) {
    using namespace texture_scenes;
    // Rectangles and scissors reach 1023 at most.
    const uint32_t fill = side < 1024 ? side : 1023;
    std::vector<DisplayCommand> body = {FillCycleCommand(),
                                        FillColorCommand(kBlue),
                                        FillRectCommand(0, 0, 319, 239),
                                        ColorImageCommand(image, side, size),
                                        ScissorCommand(fill, fill),
                                        FillColorCommand(kBlue),
                                        FillRectCommand(0, 0, fill - 1, fill - 1),
                                        FillColorCommand(kRed),
                                        FillRectCommand(0, 0, fill / 2 - 1, fill - 1),
                                        ColorImageCommand(kSceneColorImage, 320),
                                        ScissorCommand(320, 240),
                                        CycleTypeCommand(2)};
    TileFields load;
    load.size = kSize16;
    load.tile = 7;
    TileFields draw;
    draw.size = kSize16;
    draw.line = kOffscreenSide * 2 / 8;
    const std::vector<DisplayCommand> texture = {
        SetTextureImageCommand(kFormatRgba, kSize16, 1, image),
        SetTileCommand(load),
        kLoadSync,
        LoadBlockCommand(7, kOffscreenSide * kOffscreenSide - 1, 2048 / draw.line),
        kPipeSync,
        SetTileCommand(draw),
        SetTileSizeCommand(0, 0, 0, kOffscreenSide - 1, kOffscreenSide - 1)};
    body.insert(body.end(), texture.begin(), texture.end());
    const std::vector<DisplayCommand> rect =
        TexRectCommands(0, kShownLeft, kShownTop, kShownLeft + kOffscreenSide - 1,
                        kShownTop + kOffscreenSide - 1, 0, 0, 4.0, 1.0);
    body.insert(body.end(), rect.begin(), rect.end());
    return body;
}

// One frame of RenderToTextureBody; the off-screen image's RDRAM holds green before it.
inline CaptureFile RenderToTextureScene() {
    CaptureBuilder capture;
    capture.SetRomHeader("FB TEXTURE", 0x11223344, 0x55667788, 'E');
    SceneBuilder scene = capture.NewFrame();
    for (uint32_t i = 0; i < kOffscreenSide * kOffscreenSide; i++)
        scene.WriteHalf(kOffscreenImage + 2 * i, kGreen);
    SetUpSceneFrame(scene, RenderToTextureBody());
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// A frame that fills the screen at `colorImage` with one colour; `rdram` sets memory first.
inline CaptureFrame FilledFrame(const CaptureBuilder& capture, uint16_t color,
                                uint32_t colorImage = kSceneColorImage,
                                void (*rdram)(SceneBuilder&) = nullptr) {
    SceneBuilder scene = capture.NewFrame();
    if (rdram != nullptr) rdram(scene);
    SetUpSceneFrame(scene,
                    {FillCycleCommand(), FillColorCommand(color), FillRectCommand(0, 0, 319, 239)});
    scene.WriteWord(kSceneListAddress + 4, colorImage);
    scene.SetViRegister(kViOrigin, colorImage);
    return scene.Finish();
}

// RDRAM address of pixel (x, y) of the 320-wide screen image.
constexpr uint32_t ScreenPixel(uint32_t x, uint32_t y) {
    return kSceneColorImage + (y * 320 + x) * 2;
}

} // namespace frame_buffer_scenes
