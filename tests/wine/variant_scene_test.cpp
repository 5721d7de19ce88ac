// Scenes of the game-specific microcodes, identified by their code's CRC (the YUV game by
// its name), played by replay-host through the DLL with Direct3D and OpenGL; hostile lists
// of every variant family end with both interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/variant_scenes.h"
#include "process_runner.h"
#include "scene_player.h"

namespace {

using namespace variant_scenes;
using texture_scenes::Rgb5551ToRgb;

// Colour at N64 pixel (x, y) of the 320 x 240 picture, sampled at its centre.
uint32_t AtPixel(const Picture& p, double x, double y) {
    return p.Pixel(uint32_t((x + 0.5) / 320 * p.width), uint32_t((y + 0.5) / 240 * p.height));
}

void ExpectTexel(const Picture& p, double x, double y, uint16_t texel) {
    EXPECT_TRUE(ColourNear(AtPixel(p, x, y), Rgb5551ToRgb(texel))) << "pixel " << x << ", " << y;
}

// A w x h picture of four quadrants (top-left, top-right, bottom-left, bottom-right) at
// (left, top): each quadrant's centre, and blue just outside the left and right edges.
void ExpectQuadrants(const Picture& p, double left, double top, double w, double h,
                     const uint16_t (&quadrants)[4]) {
    for (int q = 0; q < 4; q++)
        ExpectTexel(p, left + (q % 2 ? 0.75 : 0.25) * w, top + (q / 2 ? 0.75 : 0.25) * h,
                    quadrants[q]);
    ExpectTexel(p, left - 3, top + h / 2, kBlue);
    ExpectTexel(p, left + w + 3, top + h / 2, kBlue);
}

std::vector<SceneApi> VariantApis() {
    return {{"Direct3D", Direct3DSettings()},
            {"OpenGL", OpenGLSettings(0), true},
            {"OpenGL1", OpenGLSettings(1), true}};
}

class VariantScene : public ::testing::TestWithParam<SceneApi> {};

TEST_P(VariantScene, FramesMatchTheirScenes) {
    const ApiSettingsGuard guard;
    const std::vector<Picture> pictures = PlayScenes(
        {MatrixSlotCapture(), Type8SpriteCapture(), SpriteBaseCapture(), YuvBackgroundCapture()},
        "variants_" + GetParam().name, GetParam().settings);
    ASSERT_EQ(pictures.size(), 4u);
    {
        SCOPED_TRACE("four matrix slots, 10-byte vertices, DMA triangles");
        const Picture& p = pictures[0];
        // Red over (35, 26)-(135, 101) through slot 0, green 150 pixels on through slot 1.
        for (double x : {45.0, 85.0, 125.0})
            for (double y : {36.0, 63.0, 91.0}) {
                ExpectTexel(p, x, y, kRed);
                ExpectTexel(p, x + 150, y, kGreen);
            }
        for (const auto& xy : {std::pair{160.0, 63.0}, {85.0, 150.0}, {235.0, 150.0}, {20.0, 63.0}})
            ExpectTexel(p, xy.first, xy.second, kBlue);
    }
    {
        SCOPED_TRACE("Sprite2D of the type-8 record");
        ExpectQuadrants(pictures[1], kType8X, kType8Y, 32, 16, s2dex_scenes::kSpriteQuadrants);
    }
    {
        SCOPED_TRACE("Sprite2D of the self-patching sprite base, flipped in x");
        const uint16_t* q = s2dex_scenes::kSpriteQuadrants;
        const uint16_t flipped[4] = {q[1], q[0], q[3], q[2]};
        ExpectQuadrants(pictures[2], kSpriteBaseX, kSpriteBaseY, 32, 16, flipped);
    }
    {
        SCOPED_TRACE("YUV background decoded into the colour image, shown as a texture");
        ExpectQuadrants(pictures[3], kYuvShownX, kYuvShownY, 16, 16, kYuvQuadrants);
        // The decode went into RDRAM only: the screen there keeps the background.
        ExpectTexel(pictures[3], kYuvX + 8, kYuvY + 8, kBlue);
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, VariantScene, ::testing::ValuesIn(VariantApis()),
                         [](const ::testing::TestParamInfo<SceneApi>& info) {
                             return info.param.name;
                         });

} // namespace
