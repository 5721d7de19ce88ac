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
class Render;

// What building a render vertex reads besides its slot, read once for a run of triangles
// and again wherever the run may have changed it.
struct CornerModes {
    bool valid = false;
    bool textured, openGL;
    bool screen; // screen position, fog and specular are built
    bool fogOn, adjustSpecular, adjustDiffuse, winFrame;
    bool keyAlpha, opaqueAlpha;
    bool use1, texGen, zeldaHalved, texRectScaleHack;
    bool lodCorner;     // the second corner of a batch sets the LOD fraction
    bool everyTriangle; // read again for each triangle
    bool plain;         // Direct3D, untextured, no fog and no colour adjustments
    uint32_t keyAlphaValue;
    float viewportScaleX, viewportOffsetX, viewportScaleY, viewportOffsetY;
    float fogMin, fogFactor;
    float tileScaleU[2], tileScaleV[2], tileOffsetU[2], tileOffsetV[2];
    const CachedTexture* stageEntry[2]; // a stage's render-texture entry, or null
    Render* render;
};
void ReadCornerModes(CornerModes& modes);

bool AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
// AddTriangle for slots already checked, with the modes of the run (null: read here);
// a flush of a full batch marks them to be read again.
void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2, CornerModes* modes);
// AddTriangle's software path: the vertex shader and hardware transform are off.
void AddSoftwareTriangle(uint32_t i0, uint32_t i1, uint32_t i2, CornerModes& modes);
bool TriangleSurvivesCulling(uint32_t i0, uint32_t i1, uint32_t i2);
void BuildRenderVertex(uint32_t slot, uint32_t k, bool textured, bool openGL);
void BuildCorner(uint32_t slot, uint32_t k, CornerModes& modes);
void UpdateTileScale();
void AdjustTexCoordsForRenderTexture(float out[2], float s, float t, uint32_t index,
                                     const CachedTexture* entry);
void ComputeLodFraction(bool openGL);
void SelectCurrentTile(uint32_t tile);
void StorePrimColor(uint32_t argb, uint32_t minLevel, uint32_t lodFraction);
void StorePrimDepth(uint32_t z);
inline float CompressDepth(float z) { return (z + 9) / 10; }
void CompressTriangleBufferDepths();
