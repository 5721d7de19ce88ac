// The captures the scene tests play, with their checks, for tests that scan or sweep them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/common_scenes.h"

std::vector<CaptureFile> TexturedSceneCaptures();
std::vector<CaptureFile> ShadingSceneCaptures();

// What a scene asks of the device beyond one cycle of plain texels.
enum SceneNeed : uint32_t {
    kNeedsTwoCycles = 1,         // a two-cycle combine mode
    kNeedsSecondCycleFactor = 2, // the second cycle multiplies by a factor of its own
    kNeedsExactTexels = 4,       // texels checked beside a colour edge of the texture
    kReadsItsColourImage = 8,    // shows as a texture what it wrote into its colour image
};

// A capture and the check of each picture it writes.
struct CheckedScene {
    std::string name;
    CaptureFile capture;
    std::function<void(const Picture&)> check;
    uint32_t needs = 0;
};

std::vector<CheckedScene> CommonCheckedScenes();
std::vector<CheckedScene> TexturedCheckedScenes();
std::vector<CheckedScene> ShadingCheckedScenes();
std::vector<CheckedScene> S2dexCheckedScenes();
std::vector<CheckedScene> VariantCheckedScenes();
