/*
 * Checks the vertex lighting, normal transform and generated texture coordinates. The tests store
 * lights, ambient colour, normals and matrices in the shared globals, call the scalar or SSE
 * routine, and compare the packed colour or the changed normal. Since LightVertexSse reads
 * g_currentNormal while LightVertex takes the normal as an argument, the global must be set before
 * the SSE call.
 */
#include <cmath>

#include "render_fixture.h"

namespace {

using LightingTest = RenderTest;

TEST_F(LightingTest, DirectionalTable) {
    struct Case {
        Vector4 normal;
        float ambient[3];
        uint32_t lightColor;
        float dir[3];
        uint32_t expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, {10, 20, 30}, 0x80402000, {0, 0, 1}, 0xFF8A543E},   // dot 1: 10+128, 20+64, 30+32
        {{0, 0, 1, 0}, {10, 20, 30}, 0x80402000, {0, 0, -1}, 0xFF0A141E},  // facing away
        {{0, 0, 0, 0}, {10, 20, 30}, 0x80402000, {0, 0, 1}, 0xFF0A141E},   // zero normal
        {{0, 0, 1, 0}, {200, 0, 0}, 0x64000000, {0, 0, 1}, 0xFFFF0000},    // clamps red
        {{0, 0, 1, 0}, {0, 0, 0}, 0xFF000000, {0, 3, 4}, 0xFFCC0000},      // dot 0.8: 255 x 0.8 = 204
        {{0, 0, 1, 0}, {5, 5, 5}, 0xFFFFFF00, {0, 0, 0}, 0xFF050505},      // zero direction
    };
    for (const auto& c : cases) {
        for (int k = 0; k < 3; k++) g_rsp.ambientColor[k] = c.ambient[k];
        g_lightCount = 1;
        StoreLightColor(0, c.lightColor);
        StoreLightDirection(0, c.dir[0], c.dir[1], c.dir[2], 0);
        EXPECT_EQ(LightVertex(c.normal, 0), c.expected);
        g_currentNormal = c.normal;
        const uint32_t sse = LightVertexSse();
        // The SSE result may differ by 1 in a colour channel because its normalisation is
        // approximate. The loop stops before the alpha byte.
        for (int s = 0; s < 24; s += 8)
            EXPECT_LE(std::abs(int((sse >> s) & 0xFF) - int((c.expected >> s) & 0xFF)), 1);
    }
}

TEST_F(LightingTest, LightColourAndCountBounds) {
    StoreLightColor(2, 0x11223344);
    EXPECT_EQ(g_lights[2].colorBytes[0], 0x11);
    EXPECT_EQ(g_lights[2].colorBytes[2], 0x33);
    EXPECT_EQ(g_lights[2].colorBytes[3], 255);
    EXPECT_FLOAT_EQ(g_lights[2].color[1], 0x22);
    // Indices 16 and 99 lie past the 16 records, so both stores must leave the array alone.
    StoreLightColor(16, 0xFFFFFFFF); // no such light
    StoreLightDirection(99, 1, 0, 0, 0);
    // A count past the array visits only the 16 records.
    for (uint32_t j = 0; j < kLightCount; j++) {
        // Each light adds 1 to red, so 16 lights give 0x10. A loop that trusted the count of 1000
        // would read past the array.
        StoreLightColor(j, 0x01000000);
        StoreLightDirection(j, 0, 0, 1, 0);
    }
    g_lightCount = 1000;
    g_rsp.ambientColor[0] = g_rsp.ambientColor[1] = g_rsp.ambientColor[2] = 0;
    EXPECT_EQ(LightVertex({0, 0, 1, 0}, 0), 0xFF100000u);
}

TEST_F(LightingTest, PointLightsAtTwoDistances) {
    g_gameHackId = 34;
    g_rsp.ambientColor[0] = g_rsp.ambientColor[1] = g_rsp.ambientColor[2] = 0;
    g_lightCount = 1;
    StoreLightColor(0, 0xC8000000); // red 200
    // The second argument of LightVertex picks this position, from which the distance to a point
    // light is measured.
    g_modelPositions[4] = {0, 0, 0, 1};
    StoreLightDirection(0, 0, 0, 150, 1); // distance 150: f 0.5, weight 0.25
    // 200 x 0.25 = 50, which is 0x32.
    EXPECT_EQ(LightVertex({0, 0, 1, 0}, 4), 0xFF320000u);
    StoreLightDirection(0, 0, 0, 300, 1); // f 1: nothing
    EXPECT_EQ(LightVertex({0, 0, 1, 0}, 4), 0xFF000000u);
    // With no distance there is no direction to normalise; the light must add nothing instead of
    // dividing by zero.
    StoreLightDirection(0, 0, 0, 0, 1); // at the vertex
    EXPECT_EQ(LightVertex({0, 0, 1, 0}, 4), 0xFF000000u);
}

TEST_F(LightingTest, NormalTransformBothForms) {
    // This matrix keeps only x, doubled: (3, 4, 0) becomes (6, 0, 0), which normalises to (1, 0,
    // 0).
    render_->LoadModelViewMatrix(DiagonalMatrix(2, 0, 0, 1), false, true);
    g_currentNormal = {3, 4, 0, 0};
    TransformNormal();
    EXPECT_FLOAT_EQ(g_currentNormal.x, 1);
    EXPECT_FLOAT_EQ(g_currentNormal.y, 0);
    // The stray w of 7 must be cleared by the SSE form and not count towards the length.
    g_currentNormal = {3, 4, 0, 7};
    TransformNormalSse();
    EXPECT_NEAR(g_currentNormal.x, 1, 1e-3);
    EXPECT_EQ(g_currentNormal.w, 0);
    g_currentNormal = {0, 5, 0, 0}; // maps to zero
    TransformNormalSse();
    EXPECT_EQ(g_currentNormal.x, 0);
    EXPECT_EQ(g_currentNormal.y, 0);
}

TEST_F(LightingTest, TexGenLinearAndSpherical) {
    g_rdp.geometryMode = kGeometryTexGenLinear;
    float s, t;
    g_currentNormal = {1, 0, 0, 0};
    ComputeTexGenCoords(s, t);
    EXPECT_FLOAT_EQ(s, 0);
    // The linear form is the arc cosine divided by 3.14, not by pi, so a quarter turn lands
    // slightly above 0.5 and a half turn slightly above 1.
    EXPECT_NEAR(t, (3.14159265f / 2) / 3.14f, 1e-5);
    g_currentNormal = {-1, 0, 0, 0};
    ComputeTexGenCoords(s, t);
    EXPECT_NEAR(s, 3.14159265f / 3.14f, 1e-5);
    // The arc cosine of a value above 1 is not a number, so the input has to be clamped first.
    g_currentNormal = {1.0004f, 0, 0, 0}; // approximate normal just past 1
    ComputeTexGenCoords(s, t);
    EXPECT_FLOAT_EQ(s, 0);
    g_rdp.geometryMode = 0;
    g_currentNormal = {0.5f, 0.5f, 0, 0};
    ComputeTexGenCoords(s, t);
    // Without the linear flag s is 0.5 + 0.5 / 2 and t is 0.5 - 0.5 / 2, so t runs against y.
    EXPECT_FLOAT_EQ(s, 0.75f);
    EXPECT_FLOAT_EQ(t, 0.25f);
}

} // namespace
