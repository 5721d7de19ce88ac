// The captures the textured and shading scene tests play, for tests that scan them.
#pragma once

#include <vector>

#include "capture/capture_file.h"

std::vector<CaptureFile> TexturedSceneCaptures();
std::vector<CaptureFile> ShadingSceneCaptures();
