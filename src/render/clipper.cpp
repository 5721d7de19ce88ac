/*
 * Cuts triangles that reach behind the viewer, leave the scissor rectangle or cross depth 0, and
 * writes drawable triangles to g_clippedVertices. ClipTriangles picks a starting polygon for each
 * triangle, either the scissor rectangle or the triangle itself, trims the rectangle by the
 * triangle's edges, cuts at depth 0 when depth compare is on, and splits the result into fans.
 * Polygon points carry only position, depth and tags for the vertex or edge they lie on; colours
 * and texture coordinates are worked out at emission. g_edgeEquations is shared, so it must be
 * built for a triangle before its edges clip anything.
 */
#include "render/clipper.h"

#include <cmath>
#include <cstring>

#include "dlist/display_list.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

RenderVertex g_clippedVertices[kClippedVertexCapacity];
int32_t g_clippedVertexCount = 0;
// Holds the current triangle only: entry 0 is the edge V0-V1, 1 is V0-V2 and 2 is V1-V2.
EdgeEquation g_edgeEquations[3];

namespace {

// Worst case per input triangle: a 16-point polygon split in two fans.
constexpr int32_t kMaxOutputPerTriangle = 3 * 2 * (ClipPolygon::kCapacity - 2);
// Below this 1/w a new vertex is treated as lying at the viewer.
constexpr float kMinimumRhw = 1e-12f;

bool DepthCompareOn() { return (g_rdp.otherModeLow & 0x10) != 0; }

// Parameter of p between a and b along x, else along y.
bool LineParameter(double p0, double a0, double b0, double p1, double a1, double b1, double& t) {
    // Equal x values divide by zero, and nearly equal ones give a huge, inexact t; either case
    // falls through to y. With a = (5, 0), b = (5, 10) and p = (5, 4), x gives NaN and y gives
    // 0.4.
    t = (p0 - a0) / (b0 - a0);
    if (std::isfinite(t) && std::fabs(t) <= 100) return true;
    t = (p1 - a1) / (b1 - a1);
    return std::isfinite(t);
}

// t from V0 towards the opposite edge, u along V1 -> V2, for the point (x, y).
bool TriangleParameters(double x, double y, const RenderVertex& v0, const RenderVertex& v1,
                        const RenderVertex& v2, double& t, double& u) {
    // The line from V0 through the point is followed to where it meets V1-V2, at q. For V0 (0,0),
    // V1 (10,0), V2 (0,10) and the point (2,2), s is -1.5 and q is (5,5), so t = 2/5 = 0.4 and u =
    // 0.5. Points outside the triangle work too and give parameters outside 0 to 1. A point at V0
    // itself has no such line and fails.
    EdgeEquation l;
    BuildEdgeEquation(l, v1, v2, v0);
    const double pv = l.a * x + l.b * y;
    const double s = (-l.c - pv) / ((l.a * v0.x + l.b * v0.y) - pv);
    const double qx = x + s * (v0.x - x);
    const double qy = y + s * (v0.y - y);
    if (!LineParameter(x, v0.x, qx, y, v0.y, qy, t)) return false;
    return LineParameter(qx, v1.x, v2.x, qy, v1.y, v2.y, u);
}

// The range is checked before the cast because converting an out-of-range float to an integer is
// undefined. Fractions are cut off: 254.9 gives 254.
uint32_t ClampByte(float v) {
    if (!(v > 0)) return 0; // also NaN
    if (v >= 255) return 255;
    return uint32_t(v);
}

// On an edge only t counts; inside the triangle t runs from V0 to the opposite edge and u along
// that edge.
struct Weights {
    bool edge;
    float t, u;
};

float Blend2(const Weights& w, float a, float b) { return InterpolateLinear(a, b, w.t); }
float Blend3(const Weights& w, float a, float b, float c) {
    return InterpolateBilinear(a, b, c, w.t, w.u);
}

// Shared tail of both attribute routines: vertices a, b, c (c unused on an edge).
bool FillAttributes(RenderVertex& out, const Weights& w, const RenderVertex& a,
                    const RenderVertex& b, const RenderVertex& c, const ClipPoint& point,
                    uint32_t specularFrom) {
    auto mix = [&](float va, float vb, float vc) {
        return w.edge ? Blend2(w, va, vb) : Blend3(w, va, vb, vc);
    };
    const float rhw = mix(a.rhw, b.rhw, c.rhw);
    // Every attribute is divided by rhw below, so a zero, negative or tiny value has to be refused
    // first.
    if (!std::isfinite(point.z) || !std::isfinite(rhw) || rhw < kMinimumRhw) return false;
    // Attributes are not linear on the screen, but attribute times 1/w is, so the products are
    // blended and divided by the blended 1/w. Halfway between 0 at rhw 1 and 100 at rhw 0.5 this
    // gives 25 / 0.75 = 33.3, not 50.
    auto perspective = [&](float va, float vb, float vc) {
        const float pa = va * a.rhw, pb = vb * b.rhw, pc = vc * c.rhw;
        return mix(pa, pb, pc) / rhw;
    };
    out.x = point.x;
    out.y = point.y;
    out.z = point.z;
    out.rhw = rhw;
    uint32_t diffuse = 0;
    // Blends the four packed bytes separately, so no channel carries into its neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
        const float v = perspective(float((a.diffuse >> shift) & 0xFF),
                                    float((b.diffuse >> shift) & 0xFF),
                                    float((c.diffuse >> shift) & 0xFF));
        diffuse |= ClampByte(v) << shift;
    }
    out.diffuse = diffuse;
    out.specular = specularFrom;
    // The top byte of specular holds the fog factor and is interpolated; the lower three bytes are
    // copied from one vertex.
    if (g_rsp.fogOn) {
        const float fog = perspective(float(a.specular >> 24), float(b.specular >> 24),
                                      float(c.specular >> 24));
        out.specular = (specularFrom & 0x00FFFFFF) | (ClampByte(fog) << 24);
    }
    out.u0 = perspective(a.u0, b.u0, c.u0);
    out.v0 = perspective(a.v0, b.v0, c.v0);
    out.u1 = perspective(a.u1, b.u1, c.u1);
    out.v1 = perspective(a.v1, b.v1, c.v1);
    return true;
}

void NoteFarPoint(float z) {
    if (z > 1) EmitDebugMessage("Warning: z>1");
}

} // namespace

void CopyRenderVertex(uint32_t sourceIndex, const RenderVertex* source, uint32_t targetIndex,
                      RenderVertex* target) {
    std::memcpy(&target[targetIndex], &source[sourceIndex], sizeof(RenderVertex));
}

// Brings the vertex with the largest 1/w to the front, in place in g_renderVertices. The order is
// only rotated, which keeps the winding: rhw values -1, 2, 0.5 become 2, 0.5, -1. A triangle with
// a vertex in front of the viewer thus has it as V0, so edges 0 and 1 take part in the clipping.
void RotateTriangleForClipping(uint32_t first) {
    RenderVertex* v = &g_renderVertices[first];
    const float r0 = v[0].rhw, r1 = v[1].rhw, r2 = v[2].rhw;
    if (r0 >= r1 && r0 >= r2) return;
    const RenderVertex a = v[0], b = v[1], c = v[2];
    if (r1 > r0 && r1 >= r2) {
        v[0] = b;
        v[1] = c;
        v[2] = a;
    } else {
        v[0] = c;
        v[1] = a;
        v[2] = b;
    }
}

double EvaluateEdgeEquation(const EdgeEquation& e, double x, double y) {
    return e.a * x + e.b * y + e.c;
}

void BuildEdgeEquation(EdgeEquation& out, const RenderVertex& a, const RenderVertex& b,
                       const RenderVertex& third) {
    out.a = double(b.y) - double(a.y);
    out.b = double(a.x) - double(b.x);
    out.c = -(double(b.x) * out.a + double(b.y) * out.b);
    // Orients the line so that the inside is where the result is not negative. A third vertex
    // behind the viewer projects to the mirrored side, and multiplying by its negative rhw turns
    // the test round for it.
    if (EvaluateEdgeEquation(out, third.x, third.y) * third.rhw < 0) {
        out.a = -out.a;
        out.b = -out.b;
        out.c = -out.c;
    }
}

// The order of the entries is a contract: ClipPolygonByTriangleEdges, the shared-vertex table and
// EmitClippedTriangles rely on the same edge numbers.
void BuildTriangleEdgeEquations(const RenderVertex& v0, const RenderVertex& v1,
                                const RenderVertex& v2) {
    BuildEdgeEquation(g_edgeEquations[0], v0, v1, v2);
    BuildEdgeEquation(g_edgeEquations[1], v0, v2, v1);
    BuildEdgeEquation(g_edgeEquations[2], v1, v2, v0);
}

// The corners are tagged 0 to 2, so those that survive are later copied from their vertices
// exactly instead of being interpolated.
void BuildTrianglePolygon(ClipPolygon& polygon, const RenderVertex& v0, const RenderVertex& v1,
                          const RenderVertex& v2) {
    polygon.Clear();
    polygon.Append({v0.x, v0.y, v0.z, 0, -1});
    polygon.Append({v1.x, v1.y, v1.z, 1, -1});
    polygon.Append({v2.x, v2.y, v2.z, 2, -1});
}

// The corners go round the rectangle in order, two units outside it on each side. Their depth of 0
// is a placeholder until InterpolatePolygonDepths fills it in.
void BuildScissorPolygon(ClipPolygon& polygon) {
    const auto& ds = g_displayState;
    // Converted before widening, so a corner at 0 gives -2 and not a wrapped value.
    const float left = float(ds.windowScissorLeft) - 2;
    const float top = float(ds.windowScissorTop) - 2;
    const float right = float(ds.windowScissorRight) + 2;
    const float bottom = float(ds.windowScissorBottom) + 2;
    polygon.Clear();
    polygon.Append({left, top, 0, kScissorCornerTag, -1});
    polygon.Append({right, top, 0, kScissorCornerTag, -1});
    polygon.Append({right, bottom, 0, kScissorCornerTag, -1});
    polygon.Append({left, bottom, 0, kScissorCornerTag, -1});
}

// A vertex exactly on the border counts as inside, and with no active scissor nothing is outside.
bool IsVertexOutsideScissor(const RenderVertex& v) {
    const auto& ds = g_displayState;
    if (ds.windowScissorActive == 0) return false;
    return v.x < float(ds.windowScissorLeft) || v.x > float(ds.windowScissorRight) ||
           v.y < float(ds.windowScissorTop) || v.y > float(ds.windowScissorBottom);
}

// Extends the triangle's plane to the point, which may lie far outside the triangle. On failure
// the point's depth stays as it was.
bool InterpolatePointDepth(ClipPoint& point, const RenderVertex& v0, const RenderVertex& v1,
                           const RenderVertex& v2) {
    double t, u;
    if (!TriangleParameters(point.x, point.y, v0, v1, v2, t, u)) return false;
    point.z = InterpolateBilinear(v0.z, v1.z, v2.z, float(t), float(u));
    NoteFarPoint(point.z);
    return true;
}

void InterpolatePolygonDepths(ClipPolygon& polygon, const RenderVertex& v0,
                              const RenderVertex& v1, const RenderVertex& v2) {
    // A corner without parameters keeps depth 0; when it survives the cut its
    // attributes fail as well and the polygon is dropped.
    for (int32_t i = 0; i < polygon.count; i++) InterpolatePointDepth(polygon.points[i], v0, v1, v2);
}

// Finds where the line through p and q meets the triangle edge from start to end. t runs along the
// triangle edge, so the depth comes from the two real vertices and not from the polygon points.
ClipPoint IntersectSegmentWithEdge(const ClipPoint& p, const ClipPoint& q, const RenderVertex& start,
                                   const RenderVertex& end, int32_t edge) {
    const double a = double(q.y) - double(p.y);
    const double b = double(p.x) - double(q.x);
    const double c = -(double(q.x) * a + double(q.y) * b);
    const double sv = a * start.x + b * start.y;
    const double t = (-c - sv) / ((a * end.x + b * end.y) - sv);
    ClipPoint r;
    r.x = float(start.x + t * (double(end.x) - start.x));
    r.y = float(start.y + t * (double(end.y) - start.y));
    r.z = float(start.z + t * (double(end.z) - start.z));
    r.edgeNumber = edge;
    r.vertexTag = kCrossingPointTag;
    // When p and q both lie on one triangle edge, its crossing with another edge is the vertex
    // they share: edges 0 and 2 meet in V1, so the entry [0][2] is 1. The tag makes emission copy
    // that vertex unchanged.
    if (p.edgeNumber >= 0 && p.edgeNumber == q.edgeNumber) {
        static const int32_t kSharedVertex[3][3] = {{-1, 0, 1}, {0, -1, 2}, {1, 2, -1}};
        if (p.edgeNumber < 3 && edge >= 0 && edge < 3 && kSharedVertex[p.edgeNumber][edge] >= 0)
            r.vertexTag = kSharedVertex[p.edgeNumber][edge];
    }
    NoteFarPoint(r.z);
    return r;
}

// Keeps the part of the polygon on the inner side of one edge, walking the sides from the last
// point round. True means that the number of points did not shrink, which does not tell whether
// anything was cut.
bool ClipPolygonAgainstEdge(ClipPolygon& polygon, int32_t edge, const RenderVertex& start,
                            const RenderVertex& end) {
    if (polygon.count == 0) return true;
    const EdgeEquation& e = g_edgeEquations[edge];
    ClipPolygon result;
    ClipPoint prev = polygon.points[polygon.count - 1];
    double vp = EvaluateEdgeEquation(e, prev.x, prev.y);
    for (int32_t i = 0; i < polygon.count; i++) {
        const ClipPoint& cur = polygon.points[i];
        const double vc = EvaluateEdgeEquation(e, cur.x, cur.y);
        // A point exactly on the line is kept. The kept point goes in before the crossing that
        // follows it, which preserves the order round the polygon.
        if (vp >= 0) result.Append(prev);
        if ((vp < 0) != (vc < 0)) result.Append(IntersectSegmentWithEdge(prev, cur, start, end, edge));
        prev = cur;
        vp = vc;
    }
    const int32_t before = polygon.count;
    // The flag is carried over by hand because the assignment replaces the whole polygon; losing
    // it would let an incomplete polygon be emitted.
    result.overflowed = result.overflowed || polygon.overflowed;
    polygon = result;
    return polygon.count >= before;
}

bool ClipPolygonByTriangleEdges(ClipPolygon& polygon, const RenderVertex& v0,
                                const RenderVertex& v1, const RenderVertex& v2) {
    // The value of edge 0 at V2 is twice the triangle's area, so anything under half a square unit
    // is dropped. Legs of 1 and 0.9 give 0.9 and are rejected.
    if (std::fabs(EvaluateEdgeEquation(g_edgeEquations[0], v2.x, v2.y)) < 1) {
        polygon.Clear();
        return false;
    }
    // An edge whose two ends are both behind the viewer is skipped. After
    // RotateTriangleForClipping that can happen only to edge 2.
    if (v0.rhw >= 0 || v1.rhw >= 0) {
        ClipPolygonAgainstEdge(polygon, 0, v0, v1);
        if (polygon.count < 3) return false;
    }
    if (v0.rhw >= 0 || v2.rhw >= 0) {
        ClipPolygonAgainstEdge(polygon, 1, v0, v2);
        if (polygon.count < 3) return false;
    }
    if (v1.rhw >= 0 || v2.rhw >= 0) ClipPolygonAgainstEdge(polygon, 2, v1, v2);
    return polygon.count > 2;
}

// Inserts a point wherever a side crosses depth 0 and removes nothing; SplitPolygonByDepthSign
// then divides the polygon there. False, with the polygon untouched, when no point or every point
// has negative depth.
bool ClipPolygonAtNearPlane(ClipPolygon& polygon) {
    const int32_t n = polygon.count;
    int32_t behind = 0;
    for (int32_t i = 0; i < n; i++) behind += polygon.points[i].z < 0;
    if (behind == 0 || behind == n) return false;
    int32_t s = -1;
    for (int32_t i = 0; i < n && s < 0; i++)
        if (polygon.points[i].z > 0) s = i;
    // No point in front, the rest exactly at 0: start at the first of those.
    for (int32_t i = 0; i < n && s < 0; i++)
        if (polygon.points[i].z >= 0) s = i;
    ClipPolygon result;
    result.Append(polygon.points[s]);
    for (int32_t i = 0; i < n; i++) {
        const ClipPoint& a = polygon.points[(s + i) % n];
        const int32_t bi = (s + i + 1) % n;
        const ClipPoint& b = polygon.points[bi];
        // The strict test leaves out sides that merely touch 0, since their end point already lies
        // on the cut. From -1 to 3, t is 1/4.
        if (a.z * b.z < 0) {
            const float t = (0 - a.z) / (b.z - a.z);
            result.Append({InterpolateLinear(a.x, b.x, t), InterpolateLinear(a.y, b.y, t), 0.0f,
                           kCrossingPointTag, -1});
        }
        // The start point was appended before the loop and must not appear twice.
        if (bi != s) result.Append(b);
    }
    result.overflowed = result.overflowed || polygon.overflowed;
    polygon = result;
    return true;
}

// Points at depth 0 go into both parts, so the two pieces share the cut and leave no gap.
void SplitPolygonByDepthSign(const ClipPolygon& polygon, ClipPolygon& behind,
                             ClipPolygon& inFront) {
    behind.Clear();
    inFront.Clear();
    for (int32_t i = 0; i < polygon.count; i++) {
        const ClipPoint& p = polygon.points[i];
        if (p.z <= 0) behind.Append(p);
        if (p.z >= 0) inFront.Append(p);
    }
}

// The specular colour comes from b, so the order of the two vertices matters. The second b fills
// the slot that edge weights ignore.
bool ComputeEdgePointAttributes(RenderVertex& out, const RenderVertex& a, const RenderVertex& b,
                                const ClipPoint& point) {
    double t;
    if (!LineParameter(point.x, a.x, b.x, point.y, a.y, b.y, t)) return false;
    return FillAttributes(out, {true, float(t), 0.0f}, a, b, b, point, b.specular);
}

bool ComputeClippedPointAttributes(RenderVertex& out, const RenderVertex& v0,
                                   const RenderVertex& v1, const RenderVertex& v2,
                                   const ClipPoint& point) {
    double t, u;
    if (!TriangleParameters(point.x, point.y, v0, v1, v2, t, u)) return false;
    return FillAttributes(out, {false, float(t), float(u)}, v0, v1, v2, point, v1.specular);
}

// Emits the whole polygon or nothing: the points are prepared in scratch first, so a failed one
// returns before g_clippedVertices or count changes.
void EmitClippedTriangles(const ClipPolygon& polygon, const RenderVertex& v0,
                          const RenderVertex& v1, const RenderVertex& v2, int32_t& count) {
    const int32_t m = polygon.count;
    if (m < 3 || polygon.overflowed) return;
    if (count + 3 * (m - 2) > kClippedVertexCapacity) return;
    RenderVertex scratch[ClipPolygon::kCapacity];
    const RenderVertex* corners[3] = {&v0, &v1, &v2};
    for (int32_t i = 0; i < m; i++) {
        const ClipPoint& p = polygon.points[i];
        bool ok = true;
        // The most exact source wins: a vertex copy, then interpolation along one edge, then
        // across the whole triangle.
        if (p.vertexTag >= 0 && p.vertexTag <= 2)
            scratch[i] = *corners[p.vertexTag];
        else if (p.edgeNumber == 0)
            ok = ComputeEdgePointAttributes(scratch[i], v0, v1, p);
        else if (p.edgeNumber == 1)
            ok = ComputeEdgePointAttributes(scratch[i], v0, v2, p);
        else if (p.edgeNumber == 2)
            ok = ComputeEdgePointAttributes(scratch[i], v1, v2, p);
        else
            ok = ComputeClippedPointAttributes(scratch[i], v0, v1, v2, p);
        if (!ok) return;
    }
    // All triangles share point 0: five points give 0-1-2, 0-2-3 and 0-3-4, nine vertices in all.
    for (int32_t i = 0; i + 2 < m; i++) {
        CopyRenderVertex(0, scratch, count, g_clippedVertices);
        CopyRenderVertex(i + 1, scratch, count + 1, g_clippedVertices);
        CopyRenderVertex(i + 2, scratch, count + 2, g_clippedVertices);
        count += 3;
    }
}

// Returns the first triangle not yet handled. When that is below the triangle count the output ran
// short of room, and the caller has to draw what is there and call again from that index.
uint32_t ClipTriangles(uint32_t firstTriangle) {
    const uint32_t vertices =
        g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize;
    // One or two left-over vertices are ignored.
    const uint32_t triangles = vertices / 3;
    const bool depthCompare = DepthCompareOn();
    const auto& ds = g_displayState;
    int32_t n = 0;
    uint32_t j = firstTriangle;
    ClipPolygon polygon, behind, inFront;
    for (; j < triangles; j++) {
        // Leaves before starting a triangle whose worst case might not fit, so none is half done
        // when the call resumes.
        if (n + kMaxOutputPerTriangle > kClippedVertexCapacity) break;
        const uint32_t first = 3 * j;
        RenderVertex* v = &g_renderVertices[first];
        const int behindCount = (v[0].rhw < 0) + (v[1].rhw < 0) + (v[2].rhw < 0);
        if (behindCount == 3) continue;
        if (behindCount > 0) {
            RotateTriangleForClipping(first);
            BuildTriangleEdgeEquations(v[0], v[1], v[2]);
            // Vertices behind the viewer project to misleading positions and cannot serve as
            // polygon corners. The scissor rectangle is therefore trimmed to the area the triangle
            // covers.
            BuildScissorPolygon(polygon);
            InterpolatePolygonDepths(polygon, v[0], v[1], v[2]);
            ClipPolygonByTriangleEdges(polygon, v[0], v[1], v[2]);
        } else {
            const bool scissorWork =
                g_pluginOptions.ForceSoftwareTnL &&
                (uint32_t(ds.windowScissorLeft) > 0 || uint32_t(ds.windowScissorTop) > 0) &&
                (IsVertexOutsideScissor(v[0]) || IsVertexOutsideScissor(v[1]) ||
                 IsVertexOutsideScissor(v[2]));
            if (scissorWork) {
                BuildTriangleEdgeEquations(v[0], v[1], v[2]);
                BuildScissorPolygon(polygon);
                InterpolatePolygonDepths(polygon, v[0], v[1], v[2]);
                ClipPolygonByTriangleEdges(polygon, v[0], v[1], v[2]);
            } else if (depthCompare && (v[0].z < 0 || v[1].z < 0 || v[2].z < 0)) {
                BuildTriangleEdgeEquations(v[0], v[1], v[2]);
                // Starts from the triangle itself, as only the cut at depth 0 is needed here.
                BuildTrianglePolygon(polygon, v[0], v[1], v[2]);
            } else {
                CopyRenderVertex(first, g_renderVertices, n, g_clippedVertices);
                CopyRenderVertex(first + 1, g_renderVertices, n + 1, g_clippedVertices);
                CopyRenderVertex(first + 2, g_renderVertices, n + 2, g_clippedVertices);
                n += 3;
                continue;
            }
        }
        // Covers the outcomes of the edge clipping above, whose return values are not used.
        if (polygon.count < 3) continue;
        if (depthCompare && ClipPolygonAtNearPlane(polygon)) {
            SplitPolygonByDepthSign(polygon, behind, inFront);
            EmitClippedTriangles(behind, v[0], v[1], v[2], n);
            EmitClippedTriangles(inFront, v[0], v[1], v[2], n);
        } else {
            EmitClippedTriangles(polygon, v[0], v[1], v[2], n);
        }
    }
    g_clippedVertexCount = n;
    // Parts with negative depth are flattened to 0 and not discarded, so geometry nearer than
    // depth 0 is still drawn.
    for (int32_t i = 0; i < n; i++)
        if (g_clippedVertices[i].z < 0) g_clippedVertices[i].z = 0;
    return j;
}
