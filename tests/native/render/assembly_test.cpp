/*
 * Exercises triangle assembly: the cull test, the building of screen vertices, batching, tile
 * selection and the primitive registers. Most tests follow one path: they write renderer globals
 * directly, call one function, then read the globals it changed. Input slots hold projected
 * positions, clip flags, colours and texture coordinates, and BuildRenderVertex turns a slot into
 * a record in g_renderVertices. That state is shared, so within a test the order of steps matters,
 * and later checks often rely on values set earlier.
 */
#include <cmath>

#include "render_fixture.h"

namespace {

using AssemblyTest = RenderTest;

// The defaults give a vertex in front of the viewer with no clip flags, so a test that passes just
// x and y exercises winding alone.
void SetSlot(uint32_t i, float x, float y, float rhw = 1, uint32_t flags = 0) {
    g_projectedPositions[i] = {x, y, 0, rhw};
    g_vertexClipFlags[i] = flags;
}

TEST_F(AssemblyTest, WindingAgainstCullFlags) {
    SetSlot(0, 0, 0);
    SetSlot(1, 1, 0);
    SetSlot(2, 0, 1);
    // area of (0,1,2) = (0-0)(1-0) - (1-0)(0-1) = 1 > 0; (0,2,1) has -1.
    const struct { uint8_t front, back; bool keep012, keep021; } cases[] = {
        {0, 0, true, true}, {0, 1, true, false}, {1, 0, false, true}, {1, 1, false, false}};
    for (const auto& c : cases) {
        g_rsp.cullFront = c.front;
        g_rsp.cullBack = c.back;
        // Cleared per row because the counter accumulates over calls; the row with both flags set
        // then expects exactly 2.
        g_runtimeState.culledTrianglesInList = 0;
        EXPECT_EQ(TriangleSurvivesCulling(0, 1, 2), c.keep012);
        EXPECT_EQ(TriangleSurvivesCulling(0, 2, 1), c.keep021);
        EXPECT_EQ(g_runtimeState.culledTrianglesInList, int(!c.keep012) + int(!c.keep021));
    }
    // A vertex behind the viewer flips the sign.
    g_rsp.cullFront = 0;
    g_rsp.cullBack = 1;
    SetSlot(2, 0, 1, -1);
    EXPECT_FALSE(TriangleSurvivesCulling(0, 1, 2));
    EXPECT_TRUE(TriangleSurvivesCulling(0, 2, 1));
    // Decal depth mode culls nothing by area.
    g_rdp.otherModeLow = 3 << 10;
    EXPECT_TRUE(TriangleSurvivesCulling(0, 1, 2));
    // The slot range check still applies when area culling is bypassed, so index 80 is rejected
    // here.
    EXPECT_FALSE(TriangleSurvivesCulling(0, 1, 80));
}

// A triangle is rejected when its three flag words share a bit: 0x1 & 0x5 & 0x1 = 0x1. With slot 1
// at 0x2 the AND is 0, so no single boundary excludes the triangle and it is kept.
TEST_F(AssemblyTest, SharedClipFlags) {
    g_rsp.cullFront = g_rsp.cullBack = 0;
    SetSlot(0, 2, 0, 1, 0x1);
    SetSlot(1, 2, 1, 1, 0x1 | 0x4);
    SetSlot(2, 3, 0, 1, 0x1);
    EXPECT_FALSE(TriangleSurvivesCulling(0, 1, 2));
    g_vertexClipFlags[1] = 0x2;
    EXPECT_TRUE(TriangleSurvivesCulling(0, 1, 2));
}

TEST_F(AssemblyTest, UvsFromTileScaleAndOffset) {
    g_fakeCombiner->UseTextures(true, false);
    g_rsp.currentTile = 2;
    g_rsp.textureScaleS = 0.5f;
    g_rsp.textureScaleT = 0.25f;
    g_tiles[2].shiftScaleS = 2;
    g_tiles[2].shiftScaleT = 1;
    g_tiles[2].slF2 = 8;
    g_tiles[2].tlF2 = 16;
    g_tileTextures[2].scaleU = 32;
    g_tileTextures[2].scaleV = 64;
    // Must run after the tile fields are set, since BuildRenderVertex uses the scale and offset
    // cached here.
    UpdateTileScale();
    EXPECT_FLOAT_EQ(g_rsp.tileScaleU[0], 0.5f * 2 / 32);
    EXPECT_FLOAT_EQ(g_rsp.tileOffsetV[0], 16 / 64.0f);
    g_vertexTexCoords[5] = {64, 128};
    g_rsp.viewportScaleX = 320;
    g_rsp.viewportOffsetX = 320;
    g_rsp.viewportScaleY = -240;
    g_rsp.viewportOffsetY = 240;
    g_projectedPositions[5] = {0.5f, 0.5f, 0.2f, 0.25f};
    g_vertexColors[5] = 0x80102030;
    BuildRenderVertex(5, 0, true, false);
    const RenderVertex& rv = g_renderVertices[0];
    // Scale is 0.5 * 2 / 32 = 1/32 and offset 8 / 32 = 0.25, so u is 2 - 0.25 = 1.75.
    EXPECT_FLOAT_EQ(rv.u0, 64 * (1 / 32.0f) - 0.25f);
    EXPECT_FLOAT_EQ(rv.v0, 128 * (0.25f / 64) - 0.25f);
    // Viewport mapping is position * scale + offset: 0.5 * 320 + 320 = 480, and 0.5 * -240 + 240 =
    // 120. Depth 0.2 becomes (0.2 + 1) / 2 = 0.6.
    EXPECT_FLOAT_EQ(rv.x, 480);
    EXPECT_FLOAT_EQ(rv.y, 120);
    EXPECT_FLOAT_EQ(rv.z, 0.6f);
    EXPECT_FLOAT_EQ(rv.rhw, 0.25f);
    EXPECT_EQ(rv.diffuse, 0x80102030u);
    // Zero texture sizes do not make the scale infinite.
    g_tileTextures[2].scaleU = 0;
    UpdateTileScale();
    EXPECT_TRUE(std::isfinite(g_rsp.tileScaleU[0]));
}

TEST_F(AssemblyTest, FogAlphaSaturates) {
    g_rsp.fogOn = 1;
    g_fogMin = 0;
    // Alpha is 255 minus the product, held to 0..255: 100 gives 155, 300 would give -45 and
    // becomes 0, -5 would give 260 and becomes 255.
    const struct { float product; uint32_t alpha; } cases[] = {{0, 255}, {100, 155}, {300, 0}, {-5, 255}};
    for (const auto& c : cases) {
        g_fogFactor = 100;
        g_vertexFogDepths[1] = c.product / 100;
        BuildRenderVertex(1, 3, false, false);
        EXPECT_EQ(g_renderVertices[3].specular, c.alpha << 24) << c.product;
    }
}

TEST_F(AssemblyTest, DiffuseAlphaRules) {
    g_vertexColors[0] = 0x10203040;
    g_rdp.otherModeLow = 0x8; // AA_EN without CLR_ON_CVG
    BuildRenderVertex(0, 0, false, false);
    EXPECT_EQ(g_renderVertices[0].diffuse, 0xFF203040u);
    // otherModeLow keeps its earlier value, so this also shows that the key alpha wins over the
    // forced 0xFF.
    g_rdp.otherModeHigh = 0x100;
    g_rdp.keyAverage = 0x77;
    BuildRenderVertex(0, 0, false, true);
    EXPECT_EQ(g_renderVertices[0].diffuse, 0x77203040u);
    EXPECT_EQ(g_glVertexColors[0].r, 0x20);
    EXPECT_EQ(g_glVertexColors[0].a, 0x77);
    EXPECT_EQ(g_triangleIndices[0], 0u);
}

TEST_F(AssemblyTest, AddTriangleFillsAndNeverOverflows) {
    for (int i = 0; i < 3; i++) SetSlot(i, 0, 0);
    // 333 triangles of 3 records make 999, which still fits without a draw.
    for (int n = 0; n < 333; n++) AddTriangle(0, 1, 2);
    EXPECT_EQ(g_rsp.renderVertexCount, 999u);
    EXPECT_EQ(g_runtimeState.primitivesInList, 333);
    EXPECT_FALSE(render_->Has("DrawTriangleBatch"));
    AddTriangle(0, 1, 2); // no room: the batch is drawn first
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(render_->drawnVertexCount, 999u);
    EXPECT_EQ(g_rsp.renderVertexCount, 3u);
    AddTriangle(0, 1, 99); // bad slot: ignored
    EXPECT_EQ(g_rsp.renderVertexCount, 3u);
}

TEST_F(AssemblyTest, VertexShaderPathKeepsSlots) {
    // On this path the index list keeps the caller's slot numbers, and the highest one is tracked.
    // The cull test accepts even a triangle of zero area.
    g_runtimeState.vertexShaderUsed = 1;
    AddTriangle(4, 9, 2);
    EXPECT_EQ(g_triangleIndices[1], 9u);
    EXPECT_EQ(g_rsp.maxVertexIndex, 9u);
    EXPECT_TRUE(TriangleSurvivesCulling(0, 0, 0));
}

TEST_F(AssemblyTest, LodFraction) {
    g_displayState.scaleX = g_displayState.scaleY = 1;
    g_rsp.currentTile = 0;
    g_tileTextures[0].scaleU = g_tileTextures[0].scaleV = 64;
    g_renderVertices[0] = RenderVertex{};
    g_renderVertices[1] = RenderVertex{};
    g_renderVertices[1].x = 10;                // screen distance 10
    g_renderVertices[1].u0 = 48 / 64.0f;       // 48 texels: r 4.8, level 2, h 1.2
    ComputeLodFraction(false);
    // 48 texels over 10 pixels is 4.8; divided by 4 that is 1.2, and the part above 1 is stored as
    // 0.2 * 255 = 51.
    EXPECT_EQ(g_rdp.lodFraction, uint32_t(0.2f * 255));
    EXPECT_EQ(g_fakeCombiner->applyCount, 1);
    g_renderVertices[1].x = 0; // no screen distance
    ComputeLodFraction(false);
    EXPECT_EQ(g_rdp.lodFraction, 0u);
}

TEST_F(AssemblyTest, TileSelectionPrimitiveAndDepth) {
    g_fakeCombiner->UseTextures(false, true);
    SelectCurrentTile(1);
    EXPECT_EQ(g_rsp.currentTile, 0u);
    g_fakeCombiner->UseTextures(true, true);
    SelectCurrentTile(1);
    EXPECT_EQ(g_rsp.currentTile, 1u);
    StorePrimColor(0xFF000080, 5, 3);
    EXPECT_EQ(g_rdp.primitiveLodFraction, 5u);
    EXPECT_FLOAT_EQ(g_rdp.primitiveColorFloat[2], 128 / 255.0f);
    EXPECT_EQ(g_primEnvColorChanged, 1);
    // Just the low 15 bits count: 0x18000 leaves 0, while 0x4000 / 0x8000 gives 0.5.
    StorePrimDepth(0x18000);
    EXPECT_EQ(g_rdp.primitiveDepth, 0);
    StorePrimDepth(0x4000);
    EXPECT_FLOAT_EQ(g_rdp.primitiveDepthFloat, 0.5f);
    EXPECT_FLOAT_EQ(CompressDepth(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(CompressDepth(0.0f), 0.9f);
}

} // namespace
