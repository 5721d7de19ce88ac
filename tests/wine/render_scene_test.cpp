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

} // namespace

std::vector<CheckedScene> CommonCheckedScenes() {
    std::vector<CheckedScene> checked;
    for (const Scene& scene : CommonScenes())
        checked.push_back({scene.name, scene.build(),
                           [scene](const Picture& p) { ExpectScenePoints(p, scene); }});
    return checked;
}
