// Render vertices and the triangle batch.
#pragma once

#include <cstdint>

struct RenderVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(RenderVertex) == 40, "RenderVertex is 40 bytes");

struct GlClipVertex {
    float x, y, z, w;
    float projectedZ;
};

struct GlVertexColor {
    uint8_t r, g, b, a;
};

constexpr uint32_t kRenderBatchSize = 1000;

extern RenderVertex g_renderVertices[kRenderBatchSize];
extern GlClipVertex g_glClipVertices[kRenderBatchSize];
extern GlVertexColor g_glVertexColors[kRenderBatchSize];
extern uint32_t g_triangleIndices[kRenderBatchSize];
extern uint8_t g_doubleScaledCoordsSeen;
// 1 while the buffered batch holds render vertices although the vertex-shader path is in
// use: its triangles use slots changed after their load. Set by AddTriangle.
extern uint8_t g_batchTakesFixedPath;
// Vertices the software clipper produced for the current batch.
extern int32_t g_clippedVertexCount;

struct CachedTexture;

bool AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
bool TriangleSurvivesCulling(uint32_t i0, uint32_t i1, uint32_t i2);
void BuildRenderVertex(uint32_t slot, uint32_t k, bool textured, bool openGL);
void UpdateTileScale();
void AdjustTexCoordsForRenderTexture(float out[2], float s, float t, uint32_t index,
                                     const CachedTexture* entry);
void ComputeLodFraction(bool openGL);
void SelectCurrentTile(uint32_t tile);
void StorePrimColor(uint32_t argb, uint32_t minLevel, uint32_t lodFraction);
void StorePrimDepth(uint32_t z);
inline float CompressDepth(float z) { return (z + 9) / 10; }
void CompressTriangleBufferDepths();
