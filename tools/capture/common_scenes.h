// Small one-frame scenes for the end-to-end tests, with the colours expected at
// chosen points of the picture, and the PNG reading used to check them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "render/bmg_image.h"

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgr; // bottom-up rows of 3 or 4 bytes
    uint32_t bytesPerPixel = 0, scan = 0;

    // Colour (0xRRGGBB) at pixel (x, y), top-left origin.
    uint32_t Pixel(uint32_t x, uint32_t y) const {
        const uint8_t* p = bgr.data() + size_t(height - 1 - y) * scan + size_t(x) * bytesPerPixel;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    // Colour at a position given as a fraction of the picture, top-left origin.
    uint32_t At(double fx, double fy) const {
        return Pixel(uint32_t(fx * width), uint32_t(fy * height));
    }
};

inline bool ReadPicture(const std::string& path, Picture& out) {
    BMGImageStruct image;
    InitBMGImage(&image);
    if (ReadPNG(path.c_str(), &image) != BMG_OK) return false;
    out.width = image.width;
    out.height = image.height;
    out.bytesPerPixel = image.bitsPerPixel / 8;
    out.scan = image.scanWidth;
    out.bgr.assign(image.bits, image.bits + size_t(image.scanWidth) * image.height);
    FreeBMGImage(&image);
    return out.bytesPerPixel >= 3;
}

// Largest difference of one colour channel between two 0xRRGGBB colours.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < 0) d = -d;
        if (d > largest) largest = d;
    }
    return largest;
}

inline bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
    return ChannelDistance(a, b) <= tolerance;
}

// The "frame N: ..." lines of a replay-host run, in order, without line ends.
inline std::vector<std::string> FrameLineTexts(const std::string& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("frame ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The PNG files named by the "frame N: ... file PATH" lines of a replay-host run, in order.
inline std::vector<std::string> FrameFiles(const std::string& out) {
    std::vector<std::string> files;
    for (const std::string& line : FrameLineTexts(out)) {
        const size_t at = line.find(" file ");
        if (at != std::string::npos) files.push_back(line.substr(at + 6));
    }
    return files;
}

// The interrupt bits of the "frame N: interrupts 0xXX ..." lines of a replay-host run.
inline std::vector<uint32_t> FrameInterrupts(const std::string& out) {
    std::vector<uint32_t> bits;
    for (const std::string& line : FrameLineTexts(out)) {
        const size_t at = line.find(": interrupts 0x");
        if (at != std::string::npos)
            bits.push_back(uint32_t(std::strtoul(line.c_str() + at + 15, nullptr, 16)));
    }
    return bits;
}

using SceneData = void (*)(SceneBuilder& scene);

inline CaptureFile OneFrame(const std::vector<DisplayCommand>& body, SceneData data = nullptr) {
    CaptureBuilder capture;
    capture.SetRomHeader("SCENE TEST", 0x11223344, 0x55667788, 'E');
    SceneBuilder scene = capture.NewFrame();
    if (data) data(scene);
    SetUpSceneFrame(scene, body);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

// A point of a 320 x 240 scene (as a fraction of the picture) and its expected colour.
struct ScenePoint {
    double fx, fy;
    uint32_t rgb;
    int tolerance;
};

struct Scene {
    const char* name;
    CaptureFile (*build)();
    std::vector<ScenePoint> points;
};

// Blue over the whole image (to its last row and column), then red 5551 (0xF801: R 31, A 1) on the
// top-left quarter.
inline CaptureFile FillRectangleScene() {
    return OneFrame({FillCycleCommand(), FillColorCommand(0x003F), FillRectCommand(0, 0, 319, 239),
                     FillColorCommand(0xF801), FillRectCommand(0, 0, 159, 119)});
}

// Red triangle with corners (-100, 100), (100, 100), (-100, -100) over blue.
inline CaptureFile FlatTriangleScene() {
    return OneFrame(ShadedTriangleCommands(), [](SceneBuilder& scene) {
        const ShadedVertex v[3] = {
            {-100, 100, 255, 0, 0}, {100, 100, 255, 0, 0}, {-100, -100, 255, 0, 0}};
        PutShadedTriangleData(scene, v);
    });
}

// The same triangle with red, green and blue corners.
inline CaptureFile GouraudTriangleScene() {
    return OneFrame(ShadedTriangleCommands(), [](SceneBuilder& scene) {
        const ShadedVertex v[3] = {
            {-100, 100, 255, 0, 0}, {100, 100, 0, 255, 0}, {-100, -100, 0, 0, 255}};
        PutShadedTriangleData(scene, v);
    });
}

// Red near triangle first, then a green one farther back over the same area.
inline std::vector<DisplayCommand> DepthSceneCommands(bool depthTest) {
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.insert(list.begin(), {0xFE000000, 0x00140000}); // depth image
    if (depthTest) {
        list.push_back({0xD9000000, 0x00200005}); // + z buffer
        list.push_back({0xE200001C, 0x00000030}); // z compare and update
    }
    list.push_back({0x01003006, kSceneVertexAddress}); // first triangle again, as loaded
    list.push_back({0x05000204, 0});
    list.push_back({0x01003006, kSceneVertexAddress + 48});
    list.push_back({0x05000204, 0});
    return list;
}

inline void PutDepthTriangles(SceneBuilder& scene) {
    const ShadedVertex nearRed[3] = {
        {-100, 100, 255, 0, 0, -64}, {100, 100, 255, 0, 0, -64}, {-100, -100, 255, 0, 0, -64}};
    const ShadedVertex farGreen[3] = {
        {-120, 120, 0, 255, 0, 64}, {120, 120, 0, 255, 0, 64}, {-120, -120, 0, 255, 0, 64}};
    PutShadedTriangleData(scene, nearRed);
    PutShadedVertices(scene, kSceneVertexAddress + 48, farGreen, 3);
}

inline CaptureFile DepthTestedScene() {
    return OneFrame(DepthSceneCommands(true), PutDepthTriangles);
}

inline CaptureFile DepthUntestedScene() {
    return OneFrame(DepthSceneCommands(false), PutDepthTriangles);
}

// The flat triangle at alpha 128, blended as colour x alpha + memory x (1 - alpha).
inline CaptureFile TranslucentTriangleScene() {
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    list.insert(list.end() - 2, {0xE200001C, 0x00500000});
    return OneFrame(list, [](SceneBuilder& scene) {
        const ShadedVertex v[3] = {{-100, 100, 255, 0, 0, 0, 128},
                                   {100, 100, 255, 0, 0, 0, 128},
                                   {-100, -100, 255, 0, 0, 0, 128}};
        PutShadedTriangleData(scene, v);
    });
}

// Every scene with its expected points, in a 320 x 240 frame, where the triangle
// (-100, 100), (100, 100), (-100, -100) lands on (35, 26.5), (285, 26.5), (35, 213).
inline std::vector<Scene> CommonScenes() {
    const double inX = 150.0 / 320, inY = 40.0 / 240;  // inside the triangle
    const double outX = 20.0 / 320, outY = 20.0 / 240; // outside the small triangle
    return {
        {"fill_rect",
         &FillRectangleScene,
         {{0.25, 0.25, 0xFF0000, 8},
          {0.75, 0.75, 0x0000FF, 8},
          {0.75, 0.25, 0x0000FF, 8},
          {0.25, 0.75, 0x0000FF, 8},
          {0.999, 0.999, 0x0000FF, 8}}}, // the last pixel of the picture
        // (64, 48) and (150, 40) lie inside; (256, 192) and (20, 20) outside.
        {"flat_triangle",
         &FlatTriangleScene,
         {{0.2, 0.2, 0xFF0000, 8},
          {inX, inY, 0xFF0000, 8},
          {0.8, 0.8, 0x0000FF, 8},
          {outX, outY, 0x0000FF, 8}}},
        // Centroid (118.3, 88.7): a third of each corner colour; near the red corner
        // (38, 29); halfway along the top edge (160, 27.5): half red, half green.
        {"gouraud_triangle",
         &GouraudTriangleScene,
         {{118.3 / 320, 88.7 / 240, 0x555555, 12},
          {38.0 / 320, 29.0 / 240, 0xFF0000, 16},
          {160.0 / 320, 27.5 / 240, 0x808000, 16}}},
        // (64, 48) lies in both triangles, (20, 20) only in the green one.
        {"depth_on", &DepthTestedScene, {{0.2, 0.2, 0xFF0000, 8}, {outX, outY, 0x00FF00, 8}}},
        {"depth_off", &DepthUntestedScene, {{0.2, 0.2, 0x00FF00, 8}}},
        // Red at 128/255 over blue: (128, 0, 127).
        {"translucent_triangle",
         &TranslucentTriangleScene,
         {{0.2, 0.2, 0x80007F, 4}, {0.8, 0.8, 0x0000FF, 8}}},
    };
}
