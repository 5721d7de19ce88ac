// Scenes built from display lists, played by replay-host through the DLL with
// Direct3D (as it starts, and with each shader setting); the screenshot PNG is checked
// at chosen pixels.
#include <gtest/gtest.h>

#include <string>

#include "capture/common_scenes.h"
#include "scene_captures.h"
#include "scene_player.h"

namespace {

const Scene& FindScene(const std::string& name) {
    static const std::vector<Scene> scenes = CommonScenes();
    for (const Scene& scene : scenes)
        if (name == scene.name) return scene;
    ADD_FAILURE() << "no scene " << name;
    return scenes.front();
}

// Plays one scene with Direct3D and checks its points.
void PlayAndCheck(const std::string& name) {
    const ApiSettingsGuard guard;
    const Scene& scene = FindScene(name);
    ExpectScenePoints(PlayScene(scene.build(), name, Direct3DSettings()), scene);
}

TEST(RenderScene, FillRectangleCoversItsQuarter) {
    PlayAndCheck("fill_rect");
}

TEST(RenderScene, FlatTriangleIsDrawnInsideItsEdges) {
    PlayAndCheck("flat_triangle");
}

TEST(RenderScene, GouraudTriangleBlendsItsCornerColours) {
    PlayAndCheck("gouraud_triangle");
}

TEST(RenderScene, DepthTestKeepsTheNearerTriangle) {
    PlayAndCheck("depth_on");
    PlayAndCheck("depth_off");
}

TEST(RenderScene, TranslucentTriangleBlendsWithTheBackground) {
    PlayAndCheck("translucent_triangle");
}

// Every scene in one run per shader setting.
TEST(RenderScene, EverySceneKeepsItsPointsWithEachShaderSetting) {
    const ApiSettingsGuard guard;
    const std::vector<Scene> scenes = CommonScenes();
    std::vector<CaptureFile> captures;
    for (const Scene& scene : scenes)
        captures.push_back(scene.build());
    for (const SceneApi& api : Direct3DShaderApis()) {
        SCOPED_TRACE(api.name);
        const std::vector<Picture> pictures =
            PlayScenes(captures, "common_" + api.name, api.settings);
        ASSERT_EQ(pictures.size(), scenes.size());
        for (size_t i = 0; i < scenes.size(); ++i)
            ExpectScenePoints(pictures[i], scenes[i]);
    }
}

// With the software clipper box unticked, Direct3D draws each batch into a left-eye and
// a right-eye target and the present puts them side by side, each squeezed to half the
// width, over the whole picture (the blue fill is covered). The flat triangle ((35, 26.5),
// (285, 26.5), (35, 213) of the 320 x 240 frame) lies at device depth 0.5, so the left eye
// moves it 100 render pixels (50 frame pixels) right and the right eye as far left:
// frame x lands at picture x (2x + 100) / 2 in the left half and 320 + (2x - 100) / 2 in
// the right one, that is at frame x (x + 50) / 2 and (270 + x) / 2 of the picture.
TEST(RenderScene, TwoEyeOutputShowsTheTriangleInEachHalf) {
    const ApiSettingsGuard guard;
    const SettingsGuard clipper({"ForceSoftwareClipper"});
    const Picture p =
        PlayScene(FlatTriangleScene(), "two_eyes", {"RenderEngine=9", "ForceSoftwareClipper=0"});
    ASSERT_GT(p.width, 0u);
    auto left = [](double x) { return (x + 50) / 2; };
    auto right = [](double x) { return (270 + x) / 2; };
    struct Point {
        double x, y;
        uint32_t rgb;
    } points[] = {
        {left(100), 60, 0xFF0000},  {right(100), 60, 0xFF0000}, // inside the triangle
        {left(60), 150, 0xFF0000},  {right(60), 150, 0xFF0000},
        {left(250), 200, 0x000000}, {right(250), 200, 0x000000}, // below the hypotenuse
        {left(30), 150, 0x000000},                               // left of the left edge
        {left(250), 60, 0x000000}, // right of the hypotenuse (at x 240 on row 60)
        {162, 150, 0xFF0000},      // the right eye's triangle starts at the halves' border
        {5, 5, 0x000000},          // the eye targets are cleared to black
    };
    for (const Point& q : points)
        EXPECT_TRUE(ColourNear(AtN64Pixel(p, q.x, q.y), q.rgb)) << "at " << q.x << ", " << q.y;
}

// The red triangle with the scissor's right edge at column 160: a new eye target resets the
// device's viewport, which carries the scissor, so each pass must set it again. Eye columns are
// N64 columns shifted by 50 (left eye right, right eye left) and halved in the picture.
CaptureFile ScissoredFlatTriangleScene() {
    std::vector<DisplayCommand> body = ShadedTriangleCommands();
    body.insert(body.begin() + 3, {0xED000000, (160u * 4 << 12) | (240u * 4)});
    return OneFrame(body, [](SceneBuilder& scene) {
        const ShadedVertex v[3] = {
            {-100, 100, 255, 0, 0}, {100, 100, 255, 0, 0}, {-100, -100, 255, 0, 0}};
        PutShadedTriangleData(scene, v);
    });
}

TEST(RenderScene, TwoEyeOutputKeepsTheScissorInEachPass) {
    const ApiSettingsGuard guard;
    const SettingsGuard clipper({"ForceSoftwareClipper"});
    const Picture p = PlayScene(ScissoredFlatTriangleScene(), "two_eyes_scissor",
                                {"RenderEngine=9", "ForceSoftwareClipper=0"});
    ASSERT_GT(p.width, 0u);
    auto left = [](double x) { return (x + 50) / 2; };
    auto right = [](double x) { return (270 + x) / 2; };
    struct Point {
        double x, y;
        uint32_t rgb;
    } points[] = {
        {left(100), 60, 0xFF0000},  // eye column 150, inside the scissor
        {left(130), 60, 0x000000},  // eye column 180, cut
        {right(180), 60, 0xFF0000}, // eye column 130
        {right(230), 60, 0x000000}, // eye column 180, cut
    };
    for (const Point& q : points)
        EXPECT_TRUE(ColourNear(AtN64Pixel(p, q.x, q.y), q.rgb)) << "at " << q.x << ", " << q.y;
}

} // namespace

std::vector<CheckedScene> CommonCheckedScenes() {
    std::vector<CheckedScene> checked;
    for (const Scene& scene : CommonScenes())
        checked.push_back({scene.name, scene.build(),
                           [scene](const Picture& p) { ExpectScenePoints(p, scene); }});
    return checked;
}
