// The sample captures make-samples writes, built here so the tests can play them too.
#pragma once

#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/s2dex_scenes.h"
#include "capture/scene_builder.h"
#include "capture/shading_scenes.h"
#include "capture/variant_scenes.h"

namespace sample_scenes {

constexpr uint32_t kListAddress = 0x00100000;
constexpr DisplayCommand kEndList = {0xDF000000, 0x00000000}; // F3DEX2 end of list

inline CaptureBuilder NewSampleCapture(const std::string& name) {
    CaptureBuilder capture(0x400000);
    capture.SetRomHeader(name, 0x12345678, 0x9ABCDEF0, 'E');
    return capture;
}

inline CaptureFrame BuildLoneEndFrame(const CaptureBuilder& capture) {
    SceneBuilder scene = capture.NewFrame();
    scene.SetUpGraphicsTask(kListAddress, {kEndList}, kSignatureF3dzex);
    return scene.Finish();
}

inline CaptureFile BuildLoneEnd() {
    CaptureBuilder capture = NewSampleCapture("LONE END");
    capture.AddFrame(BuildLoneEndFrame(capture));
    return capture.Finish();
}

inline CaptureFile BuildTwoFrames() {
    CaptureBuilder capture = NewSampleCapture("TWO FRAMES");
    capture.AddFrame(BuildLoneEndFrame(capture));
    capture.AddFrame(BuildLoneEndFrame(capture));
    return capture.Finish();
}

// Blue image with a red top-left quarter.
inline CaptureFile BuildFillRects() {
    CaptureBuilder capture = NewSampleCapture("FILL RECTS");
    SceneBuilder scene = capture.NewFrame();
    SetUpSceneFrame(scene,
                    {FillCycleCommand(), FillColorCommand(0x003F), FillRectCommand(0, 0, 319, 239),
                     FillColorCommand(0xF801), FillRectCommand(0, 0, 159, 119)});
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// A red, green and blue cornered triangle on blue.
inline CaptureFile BuildShadedTriangle() {
    CaptureBuilder capture = NewSampleCapture("SHADED TRIANGLE");
    SceneBuilder scene = capture.NewFrame();
    const ShadedVertex v[3] = {
        {-100, 100, 255, 0, 0}, {100, 100, 0, 255, 0}, {-100, -100, 0, 0, 255}};
    PutShadedTriangleData(scene, v);
    SetUpSceneFrame(scene, ShadedTriangleCommands());
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// 100 strips of 15 lit quads: 3000 triangles under one directional light, drawn
// into two colour images in turn as a double-buffered game does.
inline CaptureFrame BuildLitModelFrame(const CaptureBuilder& capture, uint32_t colorImage) {
    SceneBuilder scene = capture.NewFrame();
    const ShadedVertex unused[3] = {};
    PutShadedTriangleData(scene, unused); // matrices and viewport
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.erase(list.end() - 2, list.end());
    for (DisplayCommand& c : list)
        if (c.first == 0xD9000000u) c.second = kGeomShade | kGeomSmooth | kGeomLighting;
    const std::vector<DisplayCommand> model = PutLitModel(scene, 100);
    list.insert(list.end(), model.begin(), model.end());
    SetUpSceneFrame(scene, list);
    scene.WriteWord(kSceneListAddress + 4, colorImage); // the colour-image command comes first
    scene.SetViRegister(kViOrigin, colorImage);
    return scene.Finish();
}

inline CaptureFile BuildLitModel() {
    CaptureBuilder capture = NewSampleCapture("LIT MODEL");
    capture.AddFrame(BuildLitModelFrame(capture, kSceneColorImage));
    capture.AddFrame(BuildLitModelFrame(capture, kSceneColorImage + 0x26000));
    return capture.Finish();
}

// An S2DEX background copy that wraps at the image's edges, an object rectangle and an
// object sprite scaled through the object matrix.
inline CaptureFile BuildS2dexObjects() {
    return s2dex_scenes::S2dexCapture("S2DEX OBJECTS");
}

// A game-specific microcode named by its code's CRC: two squares of 10-byte vertices
// placed through two of its four matrix slots, drawn by one DMA triangle list.
inline CaptureFile BuildMatrixSlots() {
    return variant_scenes::MatrixSlotCapture();
}

struct SampleScene {
    const char* fileName;
    CaptureFile (*build)();
    bool compress;
};

inline const SampleScene kSampleScenes[] = {
    {"lone_end.n64cap", BuildLoneEnd, false},
    {"two_frames.n64cap", BuildTwoFrames, true},
    {"fill_rects.n64cap", BuildFillRects, false},
    {"shaded_triangle.n64cap", BuildShadedTriangle, true},
    {"lit_model.n64cap", BuildLitModel, true},
    {"s2dex_objects.n64cap", BuildS2dexObjects, true},
    {"matrix_slots.n64cap", BuildMatrixSlots, true},
};

} // namespace sample_scenes
