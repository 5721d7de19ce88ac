// The frames of the sample and scene captures that seed the display-list fuzzer.
#pragma once

#include <string>
#include <vector>

#include "capture/common_scenes.h"
#include "capture/frame_buffer_scenes.h"
#include "capture/s2dex_scenes.h"
#include "capture/scene_builder.h"
#include "capture/shading_scenes.h"
#include "capture/texture_scenes.h"
#include "capture/variant_scenes.h"

// Builds small frames in memory and gathers them, each with a name, into one list. A frame builder
// fills its own SceneBuilder with vertices, texels and commands and ends with Finish, so the
// builders share no state. AddCapture takes the list frames out of whole captures, and
// DisplayListSeedFrames joins both sources in a fixed order. A frame is of use as a seed only if
// its non-zero blocks fit the fuzzer's 64 KiB window, which is why the scenes are small.
struct SeedFrame {
    std::string name;
    CaptureFrame frame;
};

namespace display_list_seeds {

inline void AddCapture(std::vector<SeedFrame>& out, const std::string& name,
                       const CaptureFile& capture) {
    // Advances only for frames that are kept, so skipped kinds leave no gaps: list, other, list
    // become name-0 and name-1.
    uint32_t index = 0;
    for (const CaptureFrame& frame : capture.frames) {
        if (frame.kind != kCaptureKindDisplayList && frame.kind != kCaptureKindRdpList) continue;
        // Counts all frames of the capture, skipped ones too, so a lone list frame beside another
        // kind is still named name-0.
        const bool one = capture.frames.size() == 1;
        out.push_back({one ? name : name + "-" + std::to_string(index++), frame});
    }
}

inline CaptureFrame SceneFrame(const std::vector<DisplayCommand>& body, SceneData data) {
    SceneBuilder scene;
    // An empty function means the body needs no data of its own.
    if (data) data(scene);
    SetUpSceneFrame(scene, body);
    return scene.Finish();
}

// A lit surface as the lit-model sample draws it, in strips that fit the window.
inline CaptureFrame LitModelFrame(uint32_t strips) {
    SceneBuilder scene;
    // Zero vertices: the triangle's data is placed because its set-up commands are reused, but the
    // model is drawn in its place.
    const ShadedVertex unused[3] = {};
    PutShadedTriangleData(scene, unused);
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    // Cuts the last two commands of the triangle's list so that the model's commands can follow
    // the set-up. The list must hold at least two.
    list.erase(list.end() - 2, list.end());
    // Replaces the operand of the geometry mode command, turning on lighting for the model.
    for (DisplayCommand& c : list)
        if (c.first == 0xD9000000u) c.second = kGeomShade | kGeomSmooth | kGeomLighting;
    const std::vector<DisplayCommand> model = PutLitModel(scene, strips);
    list.insert(list.end(), model.begin(), model.end());
    SetUpSceneFrame(scene, list);
    return scene.Finish();
}

// An RDP list of its own: the fill-rectangle sample's rectangles between DPC start and end.
inline CaptureFrame RdpFillFrame() {
    SceneBuilder scene(0x400000, kCaptureKindRdpList);
    // This list does not pass through SetUpSceneFrame, so it sets colour image, scissor and fill
    // cycle itself. The scissor is in quarter pixels, hence the 4s. Blue (0x003F) fills 320 by 240
    // pixels, then red (0xF801) covers the upper left quarter; each colour must come before its
    // rectangle.
    const std::vector<DisplayCommand> list = {{0xFF10013F, kSceneColorImage},
                                              {0xED000000, (320u * 4 << 12) | (240u * 4)},
                                              {0xEF300000, 0}, // other modes: fill cycle
                                              FillColorCommand(0x003F),
                                              FillRectCommand(0, 0, 319, 239),
                                              FillColorCommand(0xF801),
                                              FillRectCommand(0, 0, 159, 119),
                                              {0xE9000000, 0}}; // full sync
    const uint32_t size = scene.PlaceDisplayList(kSceneListAddress, list);
    scene.SetDpcRegister(kDpcStart, kSceneListAddress);
    // The end register points just past the last command, not at it.
    scene.SetDpcRegister(kDpcEnd, kSceneListAddress + size);
    return scene.Finish();
}

inline CaptureFrame TexturedQuadFrame() {
    using namespace texture_scenes;
    SceneBuilder scene;
    PutTexturedQuadData(scene, 8, 8);
    std::vector<uint16_t> texels;
    // Red rises across and green down, so no two texels are equal: i = 10 is column 2, row 1, with
    // red 8 and green 4.
    for (uint32_t i = 0; i < 64; i++)
        texels.push_back(Rgba5551(i % 8 * 4, i / 8 * 4, 31, 1));
    PutTexels16(scene, kTexelAddress, texels);
    SetUpSceneFrame(scene, TexturedQuadList({LoadTextureCommands(kFormatRgba, kSize16, 8, 8)}));
    return scene.Finish();
}

inline CaptureFrame PaletteQuadFrame() {
    using namespace texture_scenes;
    SceneBuilder scene;
    PutTexturedQuadData(scene, 16, 8);
    std::vector<uint16_t> palette(16);
    for (uint32_t i = 0; i < 16; i++)
        palette[i] = Rgba5551(2 * i, 31 - 2 * i, i, 1);
    PutTexels16(scene, kPaletteAddress, palette);
    std::vector<uint8_t> texels;
    // Each byte holds two 4-bit indices, so 64 bytes make 16 by 8 texels. As 7 and 5 are odd, each
    // half runs through all 16 palette entries every 16 bytes: i = 3 gives 5 and 15, byte 0x5F.
    for (uint32_t i = 0; i < 64; i++)
        texels.push_back(uint8_t((i * 7 % 16) << 4 | (i * 5 % 16)));
    PutTexels8(scene, kTexelAddress, texels);
    SetUpSceneFrame(scene, TexturedQuadList({{TextureLutCommand(2)},
                                             LoadPaletteCommands(16),
                                             LoadTextureCommands(kFormatCi, kSize4, 16, 8)}));
    return scene.Finish();
}

inline CaptureFrame TexRectFrame() {
    using namespace texture_scenes;
    SceneBuilder scene;
    std::vector<uint16_t> texels;
    for (uint32_t i = 0; i < 256; i++)
        texels.push_back(Rgba5551(i % 16 * 2, i / 16 * 2, 31 - i % 16, 1));
    PutTexels16(scene, kTexelAddress, texels);
    std::vector<DisplayCommand> body = {Texel0CombineCommand()};
    // The texture must be loaded before the rectangle is drawn. Steps of 0.25 texel over pixels 40
    // to 103 run from 0 to 15.75, across the whole 16-texel width.
    for (const auto& part : {LoadTextureCommands(kFormatRgba, kSize16, 16, 16),
                             TexRectCommands(0, 40, 40, 103, 103, 0, 0, 0.25, 0.25)})
        body.insert(body.end(), part.begin(), part.end());
    SetUpSceneFrame(scene, body);
    return scene.Finish();
}

inline CaptureFrame FogFrame() {
    // Fog needs these modes together with kGeomFog, which puts the fog factor into the shade alpha
    // that the render mode blends by.
    const std::vector<DisplayCommand> modes = {FogColorCommand(0x00FF00FF),
                                               FogFactorCommand(256, 0),
                                               RenderModeCommand(kRenderModeFogShade)};
    return SceneFrame(TwoTriangleCommands(modes, kGeomShade | kGeomSmooth | kGeomFog),
                      [](SceneBuilder& scene) {
                          PutTwoTriangles(scene, {0, 0, 255, 0, 0, 64}, {0, 0, 255, 0, 0, 16});
                      });
}

inline CaptureFrame TwoCycleFrame() {
    // A stage computes (a - b) * c + d. The first multiplies shade by the primitive colour, the
    // second multiplies that by the primitive alpha: red 255 becomes about 128 with 0x80, then
    // about 64 with alpha 0x80.
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcCombined, kCcZeroB, kCcPrimAlphaC, kCcZeroD,
                              kAcZero,     kAcZero,  kAcZero,       kAcCombined};
    // Cycle type 1 is two-cycle mode, which the second stage needs to receive the first one's
    // result.
    const std::vector<DisplayCommand> modes = {texture_scenes::CycleTypeCommand(1),
                                               SetCombineCommand(first, second),
                                               PrimColorCommand(0x80FF4080)};
    return SceneFrame(TwoTriangleCommands(modes, kGeomShade | kGeomSmooth),
                      [](SceneBuilder& scene) {
                          PutTwoTriangles(scene, {0, 0, 200, 100, 255}, {0, 0, 255, 255, 255});
                      });
}

} // namespace display_list_seeds

// Every frame that seeds the fuzzer, named after its scene.
inline std::vector<SeedFrame> DisplayListSeedFrames() {
    using namespace display_list_seeds;
    std::vector<SeedFrame> out;
    for (const Scene& scene : CommonScenes())
        AddCapture(out, scene.name, scene.build());
    // The strip count sets how much vertex data the frame holds; a larger one may no longer fit
    // the window.
    out.push_back({"lit_model", LitModelFrame(40)});
    out.push_back({"rdp_fill", RdpFillFrame()});
    out.push_back({"textured_quad", TexturedQuadFrame()});
    out.push_back({"palette_quad", PaletteQuadFrame()});
    out.push_back({"tex_rect", TexRectFrame()});
    out.push_back({"fog", FogFrame()});
    out.push_back({"two_cycle", TwoCycleFrame()});
    AddCapture(out, "render_to_texture", frame_buffer_scenes::RenderToTextureScene());
    AddCapture(out, "s2dex_objects", s2dex_scenes::S2dexCapture("S2DEX OBJECTS"));
    AddCapture(out, "sprite_2d", s2dex_scenes::Sprite2DCapture());
    AddCapture(out, "s2dex_render_texture", s2dex_scenes::S2dexRenderTextureCapture());
    AddCapture(out, "matrix_slots", variant_scenes::MatrixSlotCapture());
    AddCapture(out, "type8_sprite", variant_scenes::Type8SpriteCapture());
    AddCapture(out, "sprite_base", variant_scenes::SpriteBaseCapture());
    AddCapture(out, "yuv_background", variant_scenes::YuvBackgroundCapture());
    return out;
}
