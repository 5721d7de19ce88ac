// Software clipper: cuts the window-space triangle batch at the viewer, the
// scissor window and depth 0 into a plain triangle list.
#pragma once

#include <cstdint>

#include "render/render_vertex.h"

constexpr int32_t kClippedVertexCapacity = 2000;
extern RenderVertex g_clippedVertices[kClippedVertexCapacity];

// Vertex tags of clip points that are no triangle vertex.
constexpr int32_t kScissorCornerTag = -1;
constexpr int32_t kCrossingPointTag = 255;

struct ClipPoint {
    float x, y, z;
    int32_t vertexTag;
    int32_t edgeNumber;
};

// A convex polygon in boundary order; fixed room, so clipping never allocates.
struct ClipPolygon {
    static constexpr int32_t kCapacity = 16;
    ClipPoint points[kCapacity];
    int32_t count = 0;
    bool overflowed = false;

    void Clear() {
        count = 0;
        overflowed = false;
    }
    void Append(const ClipPoint& p) {
        if (count < kCapacity)
            points[count++] = p;
        else
            overflowed = true;
    }
};

// a*x + b*y + c = 0, stored c, a, b.
struct EdgeEquation {
    double c, a, b;
};

extern EdgeEquation g_edgeEquations[3];

// Clips triangles from `firstTriangle` on into g_clippedVertices and sets
// g_clippedVertexCount. Stops before a triangle whose worst-case output might not
// fit; returns the index of the first triangle not handled (the triangle count
// when the whole batch is done), so the caller draws and calls again.
uint32_t ClipTriangles(uint32_t firstTriangle = 0);

void CopyRenderVertex(uint32_t sourceIndex, const RenderVertex* source, uint32_t targetIndex,
                      RenderVertex* target);
void RotateTriangleForClipping(uint32_t first);
double EvaluateEdgeEquation(const EdgeEquation& e, double x, double y);
void BuildEdgeEquation(EdgeEquation& out, const RenderVertex& a, const RenderVertex& b,
                       const RenderVertex& third);
void BuildTriangleEdgeEquations(const RenderVertex& v0, const RenderVertex& v1,
                                const RenderVertex& v2);
void BuildTrianglePolygon(ClipPolygon& polygon, const RenderVertex& v0, const RenderVertex& v1,
                          const RenderVertex& v2);
void BuildScissorPolygon(ClipPolygon& polygon);
bool IsVertexOutsideScissor(const RenderVertex& v);
bool InterpolatePointDepth(ClipPoint& point, const RenderVertex& v0, const RenderVertex& v1,
                           const RenderVertex& v2);
void InterpolatePolygonDepths(ClipPolygon& polygon, const RenderVertex& v0,
                              const RenderVertex& v1, const RenderVertex& v2);
ClipPoint IntersectSegmentWithEdge(const ClipPoint& p, const ClipPoint& q, const RenderVertex& start,
                                   const RenderVertex& end, int32_t edge);
bool ClipPolygonAgainstEdge(ClipPolygon& polygon, int32_t edge, const RenderVertex& start,
                            const RenderVertex& end);
bool ClipPolygonByTriangleEdges(ClipPolygon& polygon, const RenderVertex& v0,
                                const RenderVertex& v1, const RenderVertex& v2);
bool ClipPolygonAtNearPlane(ClipPolygon& polygon);
void SplitPolygonByDepthSign(const ClipPolygon& polygon, ClipPolygon& behind,
                             ClipPolygon& inFront);
inline float InterpolateLinear(float a, float b, float t) { return b * t + (1 - t) * a; }
inline float InterpolateBilinear(float a, float b, float c, float t, float u) {
    return a + (b + (c - b) * u - a) * t;
}
bool ComputeEdgePointAttributes(RenderVertex& out, const RenderVertex& a, const RenderVertex& b,
                                const ClipPoint& point);
bool ComputeClippedPointAttributes(RenderVertex& out, const RenderVertex& v0,
                                   const RenderVertex& v1, const RenderVertex& v2,
                                   const ClipPoint& point);
void EmitClippedTriangles(const ClipPolygon& polygon, const RenderVertex& v0,
                          const RenderVertex& v1, const RenderVertex& v2, int32_t& count);
