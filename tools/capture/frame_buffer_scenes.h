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

// Lists in one combine mode with a picture drawn from RDRAM between them: the quad of
// PutTexturedQuadData over N64 pixels (35, 26)-(285, 214), flat green in the shade mode,
// or its yellow 8 x 8 texture times a cyan shade (green again) in the textured mode.
enum class QuadMode { Shaded, Textured };

constexpr uint16_t kQuadTexel = texture_scenes::Rgba5551(31, 31, 0, 1);

inline void PutModeQuad(SceneBuilder& scene, QuadMode mode) {
    using namespace texture_scenes;
    const ShadedVertex unused[3] = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    PutShadedTriangleData(scene, unused);
    const uint8_t blue = mode == QuadMode::Textured ? 255 : 0;
    const TexturedVertex quad[4] = {{-100, 100, 0, 0, 0, 255, blue},
                                    {100, 100, 8, 0, 0, 255, blue},
                                    {100, -100, 8, 8, 0, 255, blue},
                                    {-100, -100, 0, 8, 0, 255, blue}};
    PutTexturedVertices(scene, kTexturedVertexAddress, quad, 4);
    PutTexels16(scene, kTexelAddress, std::vector<uint16_t>(64, kQuadTexel));
}

// The quad's list body in `mode`; with `fill` the screen is filled blue first, without it
// nothing runs in the copy or fill cycle.
inline std::vector<DisplayCommand> ModeQuadBody(QuadMode mode, bool fill) {
    using namespace texture_scenes;
    // The fill, one cycle, the shade combine and the geometry set-up.
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.resize(list.size() - 2);
    if (mode == QuadMode::Textured) {
        const CombineInputs texelTimesShade{1, 15, 4, 7, 7, 7, 7, 1};
        for (DisplayCommand& c : list)
            if ((c.first >> 24) == 0xFC) c = CombineCommand(texelTimesShade, texelTimesShade);
        list.push_back({0xD7000002, 0xFFFFFFFF}); // texture on, tile 0, scale ~1
        list.push_back(TextureFilterCommand(0));
        const std::vector<DisplayCommand> load = LoadTextureCommands(kFormatRgba, kSize16, 8, 8);
        list.insert(list.end(), load.begin(), load.end());
    }
    if (!fill) list.erase(list.begin(), list.begin() + 3);
    const std::vector<DisplayCommand> draw = TexturedQuadDrawCommands();
    list.insert(list.end(), draw.begin(), draw.end());
    return list;
}

// A frame of the quad's list drawn into `colorImage` and shown from `viOrigin`; `rdram`
// sets memory first.
inline CaptureFrame ModeQuadFrame(const CaptureBuilder& capture, QuadMode mode, bool fill,
                                  uint32_t colorImage, uint32_t viOrigin,
                                  void (*rdram)(SceneBuilder&) = nullptr) {
    SceneBuilder scene = capture.NewFrame();
    PutModeQuad(scene, mode);
    if (rdram != nullptr) rdram(scene);
    SetUpSceneFrame(scene, ModeQuadBody(mode, fill));
    scene.WriteWord(kSceneListAddress + 4, colorImage);
    scene.SetViRegister(kViOrigin, viOrigin);
    return scene.Finish();
}

inline void RedScreenImage(SceneBuilder& scene) {
    for (uint32_t i = 0; i < 320 * 240; i++)
        scene.WriteHalf(kSceneColorImage + 2 * i, kRed);
}

// For ShowCFB before each list: the quad over the blue fill, then, after the game's CPU
// wrote a red picture into the colour image, the quad alone. The VI origin lies one row
// into the image, as the video interface shows it.
inline CaptureFile QuadOverCpuPictureCapture(QuadMode mode) {
    CaptureBuilder capture;
    capture.SetRomHeader("CFB THEN LIST", 0x43464254, 0x4C495354, 'E');
    const uint32_t origin = kSceneColorImage + 320 * 2;
    capture.AddFrame(ModeQuadFrame(capture, mode, true, kSceneColorImage, origin));
    capture.AddFrame(
        ModeQuadFrame(capture, mode, false, kSceneColorImage, origin, &RedScreenImage));
    return capture.Finish();
}

// The second screen image of the written-area scene, and the pixels the host writes there:
// left of the quad, red in RDRAM.
constexpr uint32_t kWrittenImage = kSceneColorImage + 0x26000;
constexpr uint32_t kWrittenX = 10, kWrittenY = 120, kWrittenPixels = 4;

constexpr uint32_t WrittenImagePixel(uint32_t x, uint32_t y) {
    return kWrittenImage + (y * 320 + x) * 2;
}

inline void RedWrittenPixels(SceneBuilder& scene) {
    for (uint32_t x = kWrittenX; x < kWrittenX + kWrittenPixels; x++)
        scene.WriteHalf(WrittenImagePixel(x, kWrittenY), kRed);
}

// Two screen images take turns, so that every frame is presented. The host writes pixels of
// the second image, and the present after the next list into that image draws them from
// RDRAM; the list after that draws the quad alone over what was presented.
inline CaptureFile QuadAfterWrittenAreaCapture(QuadMode mode) {
    CaptureBuilder capture;
    capture.SetRomHeader("WRITE THEN LIST", 0x57524954, 0x4C495354, 'E');
    for (uint32_t image : {kSceneColorImage, kWrittenImage, kSceneColorImage})
        capture.AddFrame(ModeQuadFrame(capture, mode, true, image, image));
    for (uint32_t x = kWrittenX; x < kWrittenX + kWrittenPixels; x += 2)
        capture.AddHostCall(kHostCallFBWrite, WrittenImagePixel(x, kWrittenY), 4);
    capture.AddFrame(
        ModeQuadFrame(capture, mode, true, kWrittenImage, kWrittenImage, &RedWrittenPixels));
    capture.AddFrame(ModeQuadFrame(capture, mode, false, kSceneColorImage, kSceneColorImage));
    return capture.Finish();
}

} // namespace frame_buffer_scenes
