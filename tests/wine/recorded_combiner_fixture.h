// OpenGL combiners on a recorded multitexture renderer, with a context that lists a
// chosen set of extensions and a platform that keeps the reports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_renderer.h"
#include "bare_factory.h"
#include "capture/shading_scenes.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_state.h"
#include "opengl_gl_recorder.h"
#include "quiet_platform.h"
#include "render/rsp_state.h"

class RecordedCombinerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetOpenGLRendererCaches();
        std::memset(&g_rdp, 0, sizeof g_rdp);
        std::memset(g_tileTextures, 0, sizeof g_tileTextures);
        g_rsp.currentTile = 0;
        g_rsp.fogOn = 0;
        g_texturesChanged = g_primEnvColorChanged = 0;
        renderer.unitCount = 4;
        renderer.multitextureActive = 1;
        g_currentGraphicsContext = &context;
    }
    void TearDown() override { g_currentGraphicsContext = nullptr; }

    void Extensions(const char* list) { context.extensionString = list; }
    // Selects the mode of two combiner cycles as the renderer would.
    static void Select(ColorCombiner& combiner, const CombineCycle& first,
                       const CombineCycle& second) {
        const DisplayCommand command = SetCombineCommand(first, second);
        combiner.SelectMux(command.first & 0x00FFFFFF, command.second);
    }
    // The recorded calls that start with `prefix`, in order.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : rec.calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }

    BareFactoryInstalled factory;
    OpenGLCallRecorder rec;
    OpenGLMultitextureRenderer renderer;
    OpenGLGraphicsContext context;
    QuietPlatform platform;
};

// Colour a, b, c, d and alpha a, b, c, d in the set-combine field values.
constexpr CombineCycle kTexelTimesShade{1, 15, 4, 7, 7, 7, 7, 1};
