/*
 * Checks the plain and SSE vertex loaders and the steps around them: clip flags, fog, colour
 * choice, bounds and the modification of single vertices. Most tests write vertices to RDRAM, load
 * matrices through the renderer, set the remaining state in globals, run a loader on a range of
 * slots and read back the global vertex arrays. A few write those arrays directly to reach one
 * helper alone. The final test runs both loaders on the same random input, copying the first
 * result because the second load overwrites it.
 */
#include <cmath>
#include <random>

#include "render_fixture.h"

namespace {

using VertexTest = RenderTest;

struct ProjectionCase {
    int16_t x, y, z;
    float w;             // projection's w scale (m[3][3] with no z term)
    float px, py;        // expected projected x, y
    uint32_t flags;
};

TEST_F(VertexTest, ProjectsThroughKnownMatrixWithClipFlags) {
    // Combined: x, y scaled by 1/1000, w = 1.
    const ProjectionCase cases[] = {
        {1000, 0, 0, 1, 1.0f, 0, 0},       // exactly 1: no flag
        {-1000, 0, 0, 1, -1.0f, 0, 0},
        {1001, 0, 0, 1, 1.001f, 0, 0x1},
        {-1001, 0, 0, 1, -1.001f, 0, 0x2},
        {0, 1001, 0, 1, 0, 1.001f, 0x4},
        {0, -1001, 0, 1, 0, -1.001f, 0x8},
        {2000, -2000, 0, 1, 2, -2, 0x1 | 0x8},
    };
    for (auto routine : {&ProcessVertexDataGeneric, &ProcessVertexDataSse}) {
        render_->LoadProjectionMatrix(DiagonalMatrix(0.001f, 0.001f, 0.001f, 1), false, true);
        uint32_t n = 0;
        for (const auto& c : cases) PutVertex(0x1000 + 16 * n++, c.x, c.y, c.z);
        routine(0x1000, 0, n);
        for (uint32_t i = 0; i < n; i++) {
            EXPECT_NEAR(g_projectedPositions[i].x, cases[i].px, 1e-5) << i;
            EXPECT_NEAR(g_projectedPositions[i].y, cases[i].py, 1e-5) << i;
            // Bits 0x1 and 0x2 stand for x above 1 and below -1, 0x4 and 0x8 for the same in y;
            // the last case leaves through two sides and combines them as 0x9.
            EXPECT_EQ(g_vertexClipFlags[i], cases[i].flags) << i;
            EXPECT_EQ(g_vertexCullCodes[i], 0);
        }
    }
}

TEST_F(VertexTest, ClipFlagBoundaryOneAgainstOnePointZeroZeroZeroOne) {
    // Written straight to the projected position, so no rounding in a transform can move the value
    // off the boundary under test.
    g_projectedPositions[0] = {1.0f, 0, 0, 1};
    g_projectedPositions[1] = {1.0001f, 0, 0, 1};
    SetVertexClipFlags(0);
    SetVertexClipFlags(1);
    EXPECT_EQ(g_vertexClipFlags[0], 0u);
    EXPECT_EQ(g_vertexClipFlags[1], 0x1u);
}

TEST_F(VertexTest, VertexBehindViewerHasNoFlagsAndFogMin) {
    g_rsp.fogOn = 1;
    ComputeFogRange(750, 1000); // min 0.5
    Matrix4 m = DiagonalMatrix(1, 1, 1, 0);
    m.m[3][3] = -1; // w = -1
    render_->LoadProjectionMatrix(m, false, true);
    // With w = -1 this projects to x = y = -5000, far outside, so only the rule for a negative w
    // can keep the flags at 0.
    PutVertex(0x2000, 5000, 5000, 100);
    ProcessVertexDataGeneric(0x2000, 3, 1);
    EXPECT_LT(g_projectedPositions[3].w, 0);
    EXPECT_EQ(g_vertexClipFlags[3], 0u);
    EXPECT_FLOAT_EQ(g_vertexFogDepths[3], 0.5f);
}

TEST_F(VertexTest, ZeroWProjectsToOriginInBothForms) {
    // The w scale is 0, so w is 0 for any vertex. The comparisons are exact because the result is
    // set to 0, not computed near it.
    render_->LoadProjectionMatrix(DiagonalMatrix(1, 1, 1, 0), false, true);
    PutVertex(0x2000, 10, 20, 30);
    for (auto routine : {&ProcessVertexDataGeneric, &ProcessVertexDataSse}) {
        routine(0x2000, 0, 1);
        EXPECT_EQ(g_projectedPositions[0].x, 0.0f);
        EXPECT_EQ(g_projectedPositions[0].w, 0.0f);
        EXPECT_EQ(g_vertexClipFlags[0], 0u);
    }
}

TEST_F(VertexTest, FogAlphaAgainstZ) {
    g_rdp.geometryMode = kGeometryFog;
    const struct { float z; uint32_t alpha; } cases[] = {
        {1.2f, 255}, {-0.1f, 0}, {0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        // Alpha is z * 255 truncated and held to 0..255: 0.5 gives 127.5 and so 127, and 1.2 would
        // give 306 but stops at 255. NaN, which fails ordinary comparisons, must come out as 0.
        g_projectedPositions[5].z = c.z;
        g_vertexColors[5] = 0x00123456;
        SetVertexFogAlpha(5);
        EXPECT_EQ(g_vertexColors[5], (c.alpha << 24) | 0x123456u) << c.z;
    }
    // Without the fog bit the colour stays whole, including its alpha of 0.
    g_rdp.geometryMode = 0;
    g_vertexColors[5] = 0x00123456;
    SetVertexFogAlpha(5);
    EXPECT_EQ(g_vertexColors[5], 0x00123456u);
}

TEST_F(VertexTest, FogRangeInputs) {
    // The arguments come in reverse, and the expected minimum of 0 from 500 shows that they are
    // put in order first.
    ComputeFogRange(996, 500);
    EXPECT_FLOAT_EQ(g_fogMin, 0.0f);
    EXPECT_FLOAT_EQ(g_fogMax, 0.992f);
    EXPECT_NEAR(g_fogFactor, 255 / 0.992f, 1e-3);
    EXPECT_TRUE(render_->Has("SetFogRange 500 996"));
    ComputeFogRange(750, 1000);
    EXPECT_FLOAT_EQ(g_fogMin, 0.5f);
    EXPECT_FLOAT_EQ(g_fogMax, 1.0f);
    // 255 divided by the width: 255 / (1 - 0.5) = 510.
    EXPECT_FLOAT_EQ(g_fogFactor, 510.0f);
    // No width: no fog factor rather than infinity.
    ComputeFogRange(800, 800);
    EXPECT_EQ(g_fogFactor, 0.0f);
}

TEST_F(VertexTest, ModifyVertexCases) {
    // 16 selects the colour, given with alpha lowest and stored with alpha on top.
    ModifyVertex(16, 3, 0x11223344);
    EXPECT_EQ(g_vertexColors[3], 0x44112233u);

    g_rsp.textureScaleS = 0.5f;
    g_rsp.textureScaleT = 0.25f;
    // Two signed halves with five fraction bits, divided by the texture scale: 64 / 32 / 0.5 = 4
    // for s and -32 / 32 / 0.25 = -4 for t.
    ModifyVertex(20, 4, (uint32_t(64) << 16) | uint16_t(-32));
    EXPECT_FLOAT_EQ(g_vertexTexCoords[4].s, 64 / 32.0f / 0.5f);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[4].t, -1 / 0.25f);

    // Clip w 2 and projected w 0.5 are reciprocals, as a load would leave them.
    g_clipPositions[6] = {0, 0, 0, 2};
    g_projectedPositions[6] = {0.1f, 0.2f, 0.3f, 0.5f};
    ModifyVertex(28, 6, 0x03FF0000);
    EXPECT_FLOAT_EQ(g_projectedPositions[6].z, 0.75f);
    // The clip position must follow the projected one: 0.75 times the clip w of 2. x and y are
    // left alone by this case.
    EXPECT_FLOAT_EQ(g_clipPositions[6].z, 1.5f);
    EXPECT_FLOAT_EQ(g_projectedPositions[6].x, 0.1f);

    // Screen x 480/4 = 120 - 160 = -40, doubled -80 over 320; y = 120 - 80/4 = 100, doubled over 240.
    ModifyVertex(24, 6, (uint32_t(480) << 16) | 80);
    EXPECT_FLOAT_EQ(g_projectedPositions[6].x, -80 / 320.0f);
    EXPECT_FLOAT_EQ(g_projectedPositions[6].y, 200 / 240.0f);
    EXPECT_FLOAT_EQ(g_clipPositions[6].x, -80 / 320.0f * 2);

    const uint32_t before = g_vertexColors[7];
    // 12 selects none of the fields handled above, so the call must leave the vertex alone.
    ModifyVertex(12, 7, 0xFFFFFFFF);
    ModifyVertex(16, 80, 0xFFFFFFFF); // slot out of range
    EXPECT_EQ(g_vertexColors[7], before);
}

TEST_F(VertexTest, ColourSelection) {
    PutVertex(0x3000, 0, 0, 0, 7, -9, 0x10, 0x20, 0x30, 0x40);
    g_rdp.primitiveColor = 0xAABBCCDD;
    g_rdp.geometryMode = 0; // shade bit clear
    ProcessVertexDataGeneric(0x3000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0xAABBCCDDu);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].s, 7);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].t, -9);
    g_rdp.geometryMode = kGeometryShade;
    ProcessVertexDataGeneric(0x3000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0x40102030u);
    // Lit colour replaced by the vertex bytes in frame mode.
    g_rsp.lightingOn = 1;
    g_rsp.ambientColor[0] = 200;
    g_pluginOptions.WinFrameMode = 1;
    ProcessVertexDataGeneric(0x3000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0x40102030u);
    g_pluginOptions.WinFrameMode = 0;
    ProcessVertexDataGeneric(0x3000, 0, 1);
    // 200 is 0xC8. This also shows that the previous result came from frame mode and not from
    // lighting being ignored.
    EXPECT_EQ(g_vertexColors[0], 0x40C80000u); // ambient red, the vertex's alpha
}

TEST_F(VertexTest, LoadsAreBoundedByBufferAndRdram) {
    g_vertexColors[79] = 0x1234;
    g_rdp.geometryMode = kGeometryShade;
    PutVertex(0x4000 + 16 * 79, 1, 1, 1, 0, 0, 1, 2, 3, 4);
    // A count running past slot 79 stops at 79.
    ProcessVertexDataGeneric(0x4000 + 16 * 79, 79, 10);
    EXPECT_EQ(g_vertexColors[79], 0x04010203u);
    ProcessVertexDataSse(0x4000, 80, 1); // no slot 80
    // An address outside RDRAM loads nothing.
    g_vertexColors[2] = 0x55;
    ProcessVertexDataGeneric(0x3FFFF8, 2, 1);
    // Adding 16 to this address wraps to 0 in 32 bits, so a check on the end address alone would
    // let it through.
    ProcessVertexDataSse(0xFFFFFFF0u, 2, 1);
    EXPECT_EQ(g_vertexColors[2], 0x55u);
}

TEST_F(VertexTest, ZeroCountStillRefreshesCombined) {
    render_->LoadProjectionMatrix(Translation(3, 0, 0), false, true);
    // Nothing is loaded, yet the matrix must be refreshed and its dirty mark cleared, since the
    // refresh comes before the range is looked at.
    ProcessVertexDataGeneric(0x1000, 0, 0);
    EXPECT_FLOAT_EQ(g_combinedMatrix.m[3][0], 3);
    EXPECT_EQ(g_rsp.combinedDirty, 0);
}

TEST_F(VertexTest, SseAgreesWithPlainOnRandomVertices) {
    // A fixed seed, so a failure comes back with the same numbers.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coef(-2, 2);
    std::uniform_int_distribution<int> coord(-32768, 32767), byte(0, 255);
    g_rsp.lightingOn = 1;
    g_rsp.ambientColor[0] = 20;
    g_rsp.ambientColor[1] = 30;
    g_rsp.ambientColor[2] = 40;
    g_lightCount = 2;
    StoreLightColor(0, 0xC0804000);
    StoreLightDirection(0, 1, 2, 3, 0);
    StoreLightColor(1, 0x4080C000);
    StoreLightDirection(1, -1, 0.5f, 0, 0);
    for (int round = 0; round < 50; round++) {
        Matrix4 mv, pr;
        for (auto& row : mv.m)
            for (float& v : row) v = coef(rng);
        for (auto& row : pr.m)
            for (float& v : row) v = coef(rng);
        pr.m[3][3] = 50000; // keep w well away from 0
        render_->LoadModelViewMatrix(mv, false, true);
        render_->LoadProjectionMatrix(pr, false, true);
        // Fills all 80 slots and spans the full 16-bit coordinate range.
        for (uint32_t i = 0; i < 80; i++)
            PutVertex(0x8000 + 16 * i, int16_t(coord(rng)), int16_t(coord(rng)), int16_t(coord(rng)),
                      0, 0, uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), 255);
        ProcessVertexDataGeneric(0x8000, 0, 80);
        // Local copies are needed because the SSE load below writes to the same slots.
        Vector4 plainProj[80];
        uint32_t plainColor[80];
        for (int i = 0; i < 80; i++) {
            plainProj[i] = g_projectedPositions[i];
            plainColor[i] = g_vertexColors[i];
        }
        ProcessVertexDataSse(0x8000, 0, 80);
        for (int i = 0; i < 80; i++) {
            const Vector4& a = plainProj[i];
            const Vector4& b = g_projectedPositions[i];
            EXPECT_NEAR(b.x, a.x, 1e-4f * (1 + std::fabs(a.x)));
            EXPECT_NEAR(b.y, a.y, 1e-4f * (1 + std::fabs(a.y)));
            EXPECT_NEAR(b.z, a.z, 1e-4f * (1 + std::fabs(a.z)));
            EXPECT_NEAR(b.w, a.w, std::fabs(a.w) / 2048); // about 12 bits
            // Stops before the alpha byte and compares the three lit channels. They may differ by
            // 2, because one form truncates with an exact normal and the other rounds with an
            // estimated one.
            for (int shift = 0; shift < 24; shift += 8) {
                const int ca = (plainColor[i] >> shift) & 0xFF, cb = (g_vertexColors[i] >> shift) & 0xFF;
                EXPECT_LE(std::abs(ca - cb), 2) << "slot " << i << " shift " << shift;
            }
        }
    }
}

} // namespace
