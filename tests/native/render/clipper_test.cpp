/*
 * Tests the clipper on small triangles whose cut points can be worked out by hand. ClipTriangles
 * reads the batch in g_renderVertices, writes a triangle list to g_clippedVertices with its length
 * in g_clippedVertexCount, and returns the index of the triangle to resume from. Triangles in
 * front of the viewer can pass straight through or be split at depth zero, while those partly
 * behind it, or cut by the scissor, go through a polygon that is fanned back into triangles. Later
 * tests call the stages of that polygon path directly. The fixture resets the shared state before
 * each test, and options or scissor must be set before clipping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dlist/rdp_state.h"
#include "render/clipper.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Builds a record with specular and the trailing fields zero. The default diffuse is opaque black,
// so a test can give one vertex some red and read the interpolation weight from the result.
RenderVertex V(float x, float y, float z, float rhw, uint32_t diffuse = 0xFF000000,
               float u = 0, float v = 0) {
    return RenderVertex{x, y, z, rhw, diffuse, 0, u, v, 0, 0};
}

class ClipperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_rsp = RspState{};
        g_rdp = RdpState{};
        g_pluginOptions = PluginOptions{};
        g_displayState = DisplayState{};
        SetScissor(0, 0, 640, 480, false);
        // An impossible count, so CheckOutput fails if the clipper never wrote one.
        g_clippedVertexCount = -1;
    }
    // The rectangle matters even when active is false: a triangle partly behind the viewer is
    // still cut to it.
    void SetScissor(int l, int t, int r, int b, bool active) {
        auto& ds = g_displayState;
        ds.windowScissorLeft = l;
        ds.windowScissorTop = t;
        ds.windowScissorRight = r;
        ds.windowScissorBottom = b;
        ds.windowScissorActive = active;
    }
    // Overwrites just the first vs.size() records. The clipper may reorder these records in place,
    // so a test that needs the original order must keep its own copy.
    void Batch(const std::vector<RenderVertex>& vs) {
        for (size_t i = 0; i < vs.size(); i++) g_renderVertices[i] = vs[i];
        g_rsp.renderVertexCount = uint32_t(vs.size());
    }
    // Replaces the whole mode word, so any other bit a test needs has to be set afterwards.
    void DepthCompare(bool on) { g_rdp.otherModeLow = on ? 0x10 : 0; }
    // Invariants every output obeys.
    void CheckOutput(bool insideScissor) {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_GE(g_clippedVertexCount, 0);
        EXPECT_EQ(g_clippedVertexCount % 3, 0);
        const auto& ds = g_displayState;
        for (int32_t i = 0; i < g_clippedVertexCount; i++) {
            const RenderVertex& v = g_clippedVertices[i];
            EXPECT_GE(v.z, 0.0f) << i;
            if (!insideScissor) continue;
            // Cuts are made 2 pixels outside the scissor rectangle; the extra 1e-3 allows for
            // float rounding at the cut.
            EXPECT_GE(v.x, ds.windowScissorLeft - 2 - 1e-3f) << i;
            EXPECT_LE(v.x, ds.windowScissorRight + 2 + 1e-3f) << i;
            EXPECT_GE(v.y, ds.windowScissorTop - 2 - 1e-3f) << i;
            EXPECT_LE(v.y, ds.windowScissorBottom + 2 + 1e-3f) << i;
        }
    }
    static uint32_t Red(const RenderVertex& v) { return (v.diffuse >> 16) & 0xFF; }
    // Half the absolute cross product of two sides. The sign is dropped, so this measures coverage
    // and says nothing about winding.
    static double Area(const RenderVertex* t) {
        return std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) -
                         (t[2].x - t[0].x) * (t[1].y - t[0].y)) /
               2;
    }
};

// With depth compare off, a negative z causes no split and is just raised to 0. Depth above 1 is
// kept, and the last triangle, with area 0.1, survives because the size test belongs to the
// polygon path.
TEST_F(ClipperTest, TrianglesInFrontPassUnchangedAndNegativeDepthsBecomeZero) {
    Batch({V(0, 0, 0.5f, 1), V(10, 0, 0.5f, 1), V(0, 10, 0.5f, 1),         // plain
           V(5, 5, -0.25f, 1), V(20, 5, 0.1f, 1), V(5, 20, 0.1f, 1),       // z < 0, compare off
           V(1, 1, 3.0f, 0.5f), V(2, 1, 3.0f, 0.5f), V(1, 1.2f, 3.0f, 0.5f)}); // z > 1, tiny
    EXPECT_EQ(ClipTriangles(), 3u);
    ASSERT_EQ(g_clippedVertexCount, 9);
    for (int i = 0; i < 9; i++) {
        const RenderVertex& in = g_renderVertices[i];
        const RenderVertex& out = g_clippedVertices[i];
        EXPECT_EQ(out.x, in.x);
        EXPECT_EQ(out.y, in.y);
        EXPECT_EQ(out.z, in.z < 0 ? 0.0f : in.z) << i;
        EXPECT_EQ(out.rhw, in.rhw);
    }
    CheckOutput(true);
}

// Every rhw is negative, so no part is visible and the count must be 0, not left at its old value.
TEST_F(ClipperTest, TriangleWhollyBehindAddsNothing) {
    Batch({V(0, 0, 0.5f, -1), V(10, 0, 0.5f, -0.5f), V(0, 10, 0.5f, -2)});
    ClipTriangles();
    EXPECT_EQ(g_clippedVertexCount, 0);
}

TEST_F(ClipperTest, CrossingDepthZeroGivesTwoFansBehindOneFirst) {
    // Compare has to be on for the split at z = 0; with it off this triangle would come out whole
    // with V0 clamped.
    DepthCompare(true);
    // z = -0.5 + x/100 + y/100: zero on x + y = 50.
    Batch({V(0, 0, -0.5f, 1, 0xFF000000), V(100, 0, 0.5f, 1, 0xFFC80000),
           V(0, 100, 0.5f, 1, 0xFFC80000)});
    ClipTriangles();
    ASSERT_EQ(g_clippedVertexCount, 9); // 1 behind + 2 in front
    CheckOutput(true);
    // Behind fan: (0,50), V0, (50,0).
    const RenderVertex* o = g_clippedVertices;
    // This point lies halfway along V0-V2, where z runs from -0.5 to 0.5.
    EXPECT_FLOAT_EQ(o[0].x, 0);
    EXPECT_FLOAT_EQ(o[0].y, 50);
    EXPECT_EQ(o[0].z, 0.0f);
    EXPECT_EQ(Red(o[0]), 100u); // halfway from 0 to 200
    EXPECT_EQ(o[1].x, 0.0f);
    EXPECT_EQ(o[1].y, 0.0f);
    EXPECT_EQ(o[1].z, 0.0f); // -0.5 clamped
    EXPECT_FLOAT_EQ(o[2].x, 50);
    EXPECT_FLOAT_EQ(o[2].y, 0);
    EXPECT_EQ(Red(o[2]), 100u);
    // Front: V1, V2, (0,50) and V1, (0,50), (50,0).
    EXPECT_EQ(o[3].x, 100.0f);
    EXPECT_EQ(o[4].y, 100.0f);
    EXPECT_FLOAT_EQ(o[5].y, 50);
    EXPECT_EQ(o[6].x, 100.0f);
    EXPECT_FLOAT_EQ(o[7].y, 50);
    EXPECT_FLOAT_EQ(o[8].x, 50);
    // The pieces measure 1250, 2500 and 1250. Their sum equals the 100 by 100 / 2 input, so the
    // split neither loses nor doubles area.
    double area = 0;
    for (int k = 0; k < 3; k++) area += Area(o + 3 * k);
    EXPECT_NEAR(area, 5000.0, 1e-3);
}

TEST_F(ClipperTest, PartlyBehindTriangleIsRotatedAndCutToTheWidenedWindow) {
    // Stored (behind, behind, front): rotated so the front vertex comes first.
    const RenderVertex front = V(320, 100, 0.5f, 1);
    const RenderVertex left = V(0, 400, 0.5f, -1);
    const RenderVertex right = V(640, 400, 0.5f, -1);
    Batch({left, right, front});
    ClipTriangles();
    // The order goes from (left, right, front) to (front, left, right), a cyclic shift that keeps
    // the winding.
    EXPECT_EQ(g_renderVertices[0].x, 320.0f);
    EXPECT_EQ(g_renderVertices[1].x, 0.0f);
    EXPECT_EQ(g_renderVertices[2].x, 640.0f);
    // Visible part: the wedge above the front vertex, mirrored edges up to y = -2.
    ASSERT_EQ(g_clippedVertexCount, 3);
    CheckOutput(true);
    int atApex = 0, atTop = 0;
    for (int i = 0; i < 3; i++) {
        const RenderVertex& v = g_clippedVertices[i];
        // On the line through front and left, rhw is 1 - 2t. The cut at y = -2 has t = -102 / 300
        // = -0.34, so it lies beyond the front vertex with rhw 1.68, while the stored left end has
        // rhw -1.
        EXPECT_GT(v.rhw, 0.0f);
        if (v.x == 320.0f && v.y == 100.0f) atApex++;
        if (std::fabs(v.y + 2) < 1e-3f) {
            atTop++;
            const float dx = std::fabs(v.x - 320);
            // Sides move 320 across for 300 down, so 102 above the apex they are 108.8 away from x
            // = 320.
            EXPECT_NEAR(dx, 320.0 * 102 / 300, 1e-2);
        }
    }
    EXPECT_EQ(atApex, 1);
    EXPECT_EQ(atTop, 2);
}

TEST_F(ClipperTest, RotationPutsTheLargestRhwFirstAndKeepsTheWinding) {
    struct Case {
        float r0, r1, r2;
        // On a tie the earliest vertex wins, as in {1, 1, 1} and {0.1, 1, 1}. The comparison is
        // signed, so {-1, -1, 1} picks index 2.
        int firstAfter; // index of the original record that comes first
    } cases[] = {{1, 0.5f, 0.2f, 0}, {1, 1, 1, 0}, {0.1f, 2, 1, 1}, {0.1f, 1, 1, 1},
                 {0.1f, 1, 2, 2}, {-1, -1, 1, 2}};
    for (const Case& c : cases) {
        g_renderVertices[0] = V(0, 0, 0, c.r0);
        g_renderVertices[1] = V(1, 0, 0, c.r1);
        g_renderVertices[2] = V(2, 0, 0, c.r2);
        RotateTriangleForClipping(0);
        // Each x holds the record's original index, so the expected sequence for firstAfter 1 is
        // 1, 2, 0. A swap of two vertices would pick the right first record but fail here.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(g_renderVertices[k].x, float((c.firstAfter + k) % 3)) << c.r0 << c.r1;
    }
}

TEST_F(ClipperTest, TinyTriangleOnThePolygonPathIsDropped) {
    // The negative rhw values send this triangle down the polygon path. Its legs are half a pixel,
    // giving an area of 0.125.
    Batch({V(100, 100, 0.5f, 1), V(100.5f, 100, 0.5f, -1), V(100, 100.5f, 0.5f, -1)});
    ClipTriangles();
    EXPECT_EQ(g_clippedVertexCount, 0);
}

TEST_F(ClipperTest, ScissorCutOfAForcedSoftwareTriangleGivesAQuad) {
    g_pluginOptions.ForceSoftwareTnL = 1;
    // The top edge at 1 matters: with left and top both 0 the cut is skipped. Widening moves the
    // top to -1, so the vertices at y = 0 are not cut.
    SetScissor(0, 1, 48, 480, true); // widened: x <= 50
    Batch({V(0, 0, 0.2f, 1, 0xFF000000), V(100, 0, 0.6f, 1, 0xFFC80000),
           V(0, 100, 0.2f, 1, 0xFF000000)});
    ClipTriangles();
    ASSERT_EQ(g_clippedVertexCount, 6);
    CheckOutput(true);
    // Quad (0,0), (50,0), (50,50), (0,100): area 2500 + 1250.
    EXPECT_NEAR(Area(g_clippedVertices) + Area(g_clippedVertices + 3), 3750.0, 1e-2);
    for (int i = 0; i < 6; i++) {
        const RenderVertex& v = g_clippedVertices[i];
        // Halfway between red 0 and 200 is 100, and halfway between depths 0.2 and 0.6 is 0.4. All
        // rhw are 1, so the blend is linear.
        if (v.x == 50.0f) { // on V0-V1 or V1-V2, halfway from V1
            EXPECT_EQ(Red(v), 100u) << v.y;
            EXPECT_NEAR(v.z, 0.4f, 1e-5);
        }
    }
    // Fans share their first point.
    EXPECT_EQ(g_clippedVertices[0].x, g_clippedVertices[3].x);
    EXPECT_EQ(g_clippedVertices[0].y, g_clippedVertices[3].y);
}

TEST_F(ClipperTest, NoScissorCutWhenTheWindowStartsAtTheOrigin) {
    g_pluginOptions.ForceSoftwareTnL = 1;
    // Same triangle as in the quad test, but the top is 0. Even an active scissor with its right
    // edge at 48 then leaves x = 100 in place, which is why CheckOutput is not used here.
    SetScissor(0, 0, 48, 480, true);
    Batch({V(0, 0, 0.2f, 1), V(100, 0, 0.6f, 1), V(0, 100, 0.2f, 1)});
    ClipTriangles();
    ASSERT_EQ(g_clippedVertexCount, 3);
    EXPECT_EQ(g_clippedVertices[1].x, 100.0f);
}

TEST_F(ClipperTest, EdgePointAttributesArePerspectiveCorrect) {
    g_rsp.fogOn = 1;
    RenderVertex a = V(0, 0, 0.2f, 1, 0x00000000, 0, 0);
    RenderVertex b = V(100, 0, 0.6f, 0.25f, 0xFAFA0000, 1, 2);
    a.specular = 0x00123456; // fog 0
    b.specular = 0xC8654321; // fog 200
    ClipPoint p{50, 0, 0.3f, kCrossingPointTag, 0};
    RenderVertex out;
    ASSERT_TRUE(ComputeEdgePointAttributes(out, a, b, p));
    EXPECT_FLOAT_EQ(out.rhw, 0.625f);
    // (0 * 1 * 0.5 + 1 * 0.25 * 0.5) / 0.625 = 0.2
    EXPECT_NEAR(out.u0, 0.2f, 1e-6);
    EXPECT_NEAR(out.v0, 0.4f, 1e-6);
    EXPECT_EQ(Red(out), 50u);            // 250 * 0.2
    EXPECT_EQ(out.diffuse >> 24, 50u);   // alpha likewise
    EXPECT_EQ(out.specular >> 24, 40u);  // fog 200 * 0.2
    // Just the fog byte of specular is interpolated; the low 24 bits are taken from the second
    // vertex.
    EXPECT_EQ(out.specular & 0xFFFFFF, 0x654321u);
    EXPECT_EQ(out.z, 0.3f); // the point's own
}

// The point is on no edge, hence edge number -1, and needs two parameters. At (25, 25) V1 and V2
// weigh 0.25 each, giving z 0.25 and red 200 * 0.25 = 50.
TEST_F(ClipperTest, InteriorPointUsesBothParameters) {
    RenderVertex v0 = V(0, 0, 0, 1, 0xFF000000);
    RenderVertex v1 = V(100, 0, 0, 1, 0xFFC80000);
    RenderVertex v2 = V(0, 100, 1, 1, 0xFF000000);
    ClipPoint p{25, 25, 0, kCrossingPointTag, -1};
    // Fills in p.z, which starts at 0 here. The attribute step takes depth from the point, so
    // depth is found first.
    ASSERT_TRUE(InterpolatePointDepth(p, v0, v1, v2));
    EXPECT_NEAR(p.z, 0.25f, 1e-6); // z = y / 100
    RenderVertex out;
    ASSERT_TRUE(ComputeClippedPointAttributes(out, v0, v1, v2, p));
    EXPECT_EQ(Red(out), 50u); // red = 2 x
}

// Along a-b rhw is 1 - 2t: 0 at x = 50, -0.5 at 75 and 0.5 at 25. Only a positive value can be
// divided by, so a caller has to check the result before using out.
TEST_F(ClipperTest, RhwAtZeroOrNegativeFailsThePoint) {
    RenderVertex a = V(0, 0, 0.5f, 1);
    RenderVertex b = V(100, 0, 0.5f, -1);
    RenderVertex out;
    EXPECT_FALSE(ComputeEdgePointAttributes(out, a, b, {50, 0, 0.5f, 255, 0}));  // rhw 0
    EXPECT_FALSE(ComputeEdgePointAttributes(out, a, b, {75, 0, 0.5f, 255, 0}));  // rhw < 0
    // Both ends coincide, so the position along the edge cannot be computed.
    EXPECT_FALSE(ComputeEdgePointAttributes(out, a, a, {0, 0, 0.5f, 255, 0}));   // no parameter
    EXPECT_TRUE(ComputeEdgePointAttributes(out, a, b, {25, 0, 0.5f, 255, 0}));
}

TEST_F(ClipperTest, QuadPolygonFansFromItsFirstPoint) {
    RenderVertex v0 = V(0, 0, 0.5f, 1), v1 = V(10, 0, 0.5f, 1), v2 = V(10, 10, 0.5f, 1);
    ClipPolygon quad;
    quad.Append({0, 0, 0.5f, 0, -1});
    quad.Append({10, 0, 0.5f, 1, -1});
    quad.Append({10, 10, 0.5f, 2, -1});
    quad.Append({5, 5, 0.5f, 255, 1}); // on V0-V2
    int32_t n = 0;
    // n is both the write position and the running total. Four points give the triangles (0, 1, 2)
    // and (0, 2, 3), so it moves from 0 to 6.
    EmitClippedTriangles(quad, v0, v1, v2, n);
    ASSERT_EQ(n, 6);
    const float xs[6] = {0, 10, 10, 0, 10, 5};
    for (int i = 0; i < 6; i++) EXPECT_EQ(g_clippedVertices[i].x, xs[i]) << i;
}

TEST_F(ClipperTest, IntersectionTagsTheSharedVertex) {
    // Rows hold the segment's edge, the edge it is cut with, and the vertex those two share. Edge
    // 0 is V0-V1, 1 is V0-V2 and 2 is V1-V2, so edges 0 and 2 meet at V1.
    const int table[6][3] = {{0, 1, 0}, {0, 2, 1}, {1, 0, 0}, {1, 2, 2}, {2, 0, 1}, {2, 1, 2}};
    RenderVertex s = V(0, 0, 0, 1), e = V(10, 0, 1, 1);
    for (const auto& row : table) {
        ClipPoint p{5, -5, 0, 255, row[0]}, q{5, 5, 0, 255, row[0]};
        ClipPoint r = IntersectSegmentWithEdge(p, q, s, e, row[1]);
        EXPECT_EQ(r.vertexTag, row[2]);
        EXPECT_EQ(r.edgeNumber, row[1]);
        EXPECT_FLOAT_EQ(r.x, 5);
        // Depth comes from the s-e edge, halfway from 0 to 1; p and q both have z 0.
        EXPECT_FLOAT_EQ(r.z, 0.5f);
    }
    // The ends carry different edge numbers, so the segment runs along no single triangle edge and
    // the crossing cannot be named as a vertex.
    ClipPoint p{5, -5, 0, 255, 0}, q{5, 5, 0, 255, 1};
    EXPECT_EQ(IntersectSegmentWithEdge(p, q, s, e, 2).vertexTag, kCrossingPointTag);
}

TEST_F(ClipperTest, ScissorPolygonAtTheOriginDoesNotWrap) {
    ClipPolygon p;
    BuildScissorPolygon(p);
    ASSERT_EQ(p.count, 4);
    // Left 0 minus 2 must stay negative; unsigned arithmetic would turn it into a huge coordinate.
    // Points 0 and 2 are opposite corners.
    EXPECT_EQ(p.points[0].x, -2.0f);
    EXPECT_EQ(p.points[0].y, -2.0f);
    EXPECT_EQ(p.points[2].x, 642.0f);
    EXPECT_EQ(p.points[2].y, 482.0f);
    EXPECT_EQ(p.points[3].vertexTag, kScissorCornerTag);
}

TEST_F(ClipperTest, OutputBeyondCapacityIsHandedOutInChunks) {
    DepthCompare(true);
    // 333 crossing triangles, 3 output triangles each: 2997 records in all.
    std::vector<RenderVertex> vs;
    for (int k = 0; k < 333; k++) {
        vs.push_back(V(0, 0, -0.5f, 1));
        vs.push_back(V(100, 0, 0.5f, 1));
        vs.push_back(V(0, 100, 0.5f, 1));
    }
    Batch(vs);
    uint32_t next = 0;
    int32_t total = 0;
    int calls = 0;
    do {
        // Every call restarts the output count and continues at the returned triangle, so the
        // output has to be consumed before the next call.
        next = ClipTriangles(next);
        ASSERT_LE(g_clippedVertexCount, kClippedVertexCapacity);
        CheckOutput(true);
        total += g_clippedVertexCount;
        calls++;
    } while (next < 333 && calls < 10);
    EXPECT_EQ(next, 333u);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(total, 333 * 9);
}

// No point has positive z, so nothing is cut. The same number of points remains, reordered to
// start at (10, 0), whose z is 0, with the z = -1 point last.
TEST_F(ClipperTest, NearPlaneWithNothingInFrontStartsAtAZeroPoint) {
    ClipPolygon p;
    p.Append({0, 0, -1, 0, -1});
    p.Append({10, 0, 0, 1, -1});
    p.Append({0, 10, 0, 2, -1});
    EXPECT_TRUE(ClipPolygonAtNearPlane(p));
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.points[0].x, 10.0f);
    EXPECT_EQ(p.points[2].z, -1.0f);
}

} // namespace
