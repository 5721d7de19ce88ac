// Scenes built from display lists, played by replay-host through the DLL with
// Direct3D; the screenshot PNG is checked at chosen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/scene_builder.h"
#include "process_runner.h"
#include "render/bmg_image.h"

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgr; // bottom-up rows of 3 or 4 bytes
    uint32_t bytesPerPixel = 0, scan = 0;
    // Colour at a position given as a fraction of the picture, top-left origin.
    uint32_t At(double fx, double fy) const {
        const uint32_t x = uint32_t(fx * width), y = uint32_t(fy * height);
        const uint8_t* p = bgr.data() + size_t(height - 1 - y) * scan + size_t(x) * bytesPerPixel;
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

// The PNG named by the "frame 0: ... file PATH" line of a run.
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

bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

using SceneData = void (*)(SceneBuilder& scene);

CaptureFile OneFrame(const std::vector<DisplayCommand>& body, SceneData data = nullptr) {
    CaptureBuilder capture;
    capture.SetRomHeader("SCENE TEST", 0x11223344, 0x55667788, 'E');
    SceneBuilder scene = capture.NewFrame();
    if (data) data(scene);
    SetUpSceneFrame(scene, body);
    capture.AddFrame(scene.Finish());
    return capture.Finish();
}

Picture Play(const CaptureFile& capture, const char* name) {
    const TemporaryFolder folder(name);
    const std::string path = folder / (std::string(name) + ".n64cap");
    std::string error;
    EXPECT_TRUE(WriteCaptureFile(path, capture, false, error)) << error;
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

TEST(RenderScene, FillRectangleCoversItsQuarter) {
    // Blue over the whole image, then red 5551 (0xF801: R 31, A 1) on the top-left quarter.
    const Picture p = Play(
        OneFrame({FillCycleCommand(), FillColorCommand(0x003F), FillRectCommand(0, 0, 319, 239),
                  FillColorCommand(0xF801), FillRectCommand(0, 0, 159, 119)}),
        "fill_rect");
    ASSERT_GT(p.width, 0u);
    EXPECT_TRUE(Near(p.At(0.25, 0.25), 0xFF0000)) << std::hex << p.At(0.25, 0.25);
    EXPECT_TRUE(Near(p.At(0.75, 0.75), 0x0000FF)) << std::hex << p.At(0.75, 0.75);
    EXPECT_TRUE(Near(p.At(0.75, 0.25), 0x0000FF)) << std::hex << p.At(0.75, 0.25);
    EXPECT_TRUE(Near(p.At(0.25, 0.75), 0x0000FF)) << std::hex << p.At(0.25, 0.75);
}

TEST(RenderScene, FlatTriangleIsDrawnInsideItsEdges) {
    const Picture p = Play(OneFrame(ShadedTriangleCommands(),
                                    [](SceneBuilder& scene) {
                                        const ShadedVertex v[3] = {{-100, 100, 255, 0, 0},
                                                                   {100, 100, 255, 0, 0},
                                                                   {-100, -100, 255, 0, 0}};
                                        PutShadedTriangleData(scene, v);
                                    }),
                           "flat_triangle");
    ASSERT_GT(p.width, 0u);
    // (64, 48) and (150, 40) lie inside; (256, 192) and (20, 20) outside.
    EXPECT_TRUE(Near(p.At(0.2, 0.2), 0xFF0000)) << std::hex << p.At(0.2, 0.2);
    EXPECT_TRUE(Near(p.At(150.0 / 320, 40.0 / 240), 0xFF0000))
        << std::hex << p.At(150.0 / 320, 40.0 / 240);
    EXPECT_TRUE(Near(p.At(0.8, 0.8), 0x0000FF)) << std::hex << p.At(0.8, 0.8);
    EXPECT_TRUE(Near(p.At(20.0 / 320, 20.0 / 240), 0x0000FF))
        << std::hex << p.At(20.0 / 320, 20.0 / 240);
}

TEST(RenderScene, GouraudTriangleBlendsItsCornerColours) {
    const Picture p = Play(OneFrame(ShadedTriangleCommands(),
                                    [](SceneBuilder& scene) {
                                        const ShadedVertex v[3] = {{-100, 100, 255, 0, 0},
                                                                   {100, 100, 0, 255, 0},
                                                                   {-100, -100, 0, 0, 255}};
                                        PutShadedTriangleData(scene, v);
                                    }),
                           "gouraud_triangle");
    ASSERT_GT(p.width, 0u);
    // Centroid (118.3, 88.7): a third of each corner colour.
    EXPECT_TRUE(Near(p.At(118.3 / 320, 88.7 / 240), 0x555555, 12))
        << std::hex << p.At(118.3 / 320, 88.7 / 240);
    // Near the red corner (38, 29).
    EXPECT_TRUE(Near(p.At(38.0 / 320, 29.0 / 240), 0xFF0000, 16))
        << std::hex << p.At(38.0 / 320, 29.0 / 240);
    // Halfway along the top edge (160, 26.5): half red, half green.
    EXPECT_TRUE(Near(p.At(160.0 / 320, 27.5 / 240), 0x808000, 16))
        << std::hex << p.At(160.0 / 320, 27.5 / 240);
}

// Red near triangle first, then a green one farther back over the same area.
std::vector<DisplayCommand> DepthScene(bool depthTest) {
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

void PutDepthTriangles(SceneBuilder& scene) {
    const ShadedVertex nearRed[3] = {
        {-100, 100, 255, 0, 0, -64}, {100, 100, 255, 0, 0, -64}, {-100, -100, 255, 0, 0, -64}};
    const ShadedVertex farGreen[3] = {
        {-120, 120, 0, 255, 0, 64}, {120, 120, 0, 255, 0, 64}, {-120, -120, 0, 255, 0, 64}};
    PutShadedTriangleData(scene, nearRed);
    PutShadedVertices(scene, kSceneVertexAddress + 48, farGreen, 3);
}

TEST(RenderScene, DepthTestKeepsTheNearerTriangle) {
    const Picture tested = Play(OneFrame(DepthScene(true), PutDepthTriangles), "depth_on");
    const Picture plain = Play(OneFrame(DepthScene(false), PutDepthTriangles), "depth_off");
    ASSERT_GT(tested.width, 0u);
    ASSERT_GT(plain.width, 0u);
    // (64, 48) lies in both triangles, (20, 20) only in the green one.
    EXPECT_TRUE(Near(tested.At(0.2, 0.2), 0xFF0000)) << std::hex << tested.At(0.2, 0.2);
    EXPECT_TRUE(Near(plain.At(0.2, 0.2), 0x00FF00)) << std::hex << plain.At(0.2, 0.2);
    EXPECT_TRUE(Near(tested.At(20.0 / 320, 20.0 / 240), 0x00FF00))
        << std::hex << tested.At(20.0 / 320, 20.0 / 240);
}

TEST(RenderScene, TranslucentTriangleBlendsWithTheBackground) {
    std::vector<DisplayCommand> list = ShadedTriangleCommands();
    // Blender: colour in x alpha + memory x (1 - alpha) in both cycles.
    list.insert(list.end() - 2, {0xE200001C, 0x00500000});
    const Picture p = Play(OneFrame(list,
                                    [](SceneBuilder& scene) {
                                        const ShadedVertex v[3] = {{-100, 100, 255, 0, 0, 0, 128},
                                                                   {100, 100, 255, 0, 0, 0, 128},
                                                                   {-100, -100, 255, 0, 0, 0, 128}};
                                        PutShadedTriangleData(scene, v);
                                    }),
                           "translucent_triangle");
    ASSERT_GT(p.width, 0u);
    // Red at 128/255 over blue: (128, 0, 127).
    EXPECT_TRUE(Near(p.At(0.2, 0.2), 0x80007F, 4)) << std::hex << p.At(0.2, 0.2);
    EXPECT_TRUE(Near(p.At(0.8, 0.8), 0x0000FF)) << std::hex << p.At(0.8, 0.8);
}

} // namespace
