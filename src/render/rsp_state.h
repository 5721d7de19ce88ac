// The emulated signal processor's geometry state and the per-tile texture records.
#pragma once

#include <cstdint>

#include "render/render_math.h"

constexpr int kMatrixStackDepth = 60;

struct RspState {
    float ambientColor[3];
    uint8_t textureOn;
    uint32_t currentTile;
    float textureScaleS, textureScaleT;
    uint32_t shadeMode;
    uint8_t cullFront, cullBack;
    uint8_t lightingOn, texGenOn;
    uint8_t fogOn;
    uint32_t depthTestOn;
    uint32_t ambientColorWord;
    uint32_t numLights;
    uint32_t projectionTop, modelViewTop;
    uint32_t renderVertexCount;
    uint32_t maxVertexIndex;
    int32_t viewportUlx, viewportUly, viewportLrx, viewportLry;
    int32_t viewportWidth, viewportHeight;
    int32_t viewportMaxZ;
    int32_t clipRatioNegX, clipRatioNegY, clipRatioPosX, clipRatioPosY;
    int32_t clipLeft, clipTop, clipRight, clipBottom;
    int32_t scissorLeft, scissorTop, scissorRight, scissorBottom;
    float ndcScissorLeft, ndcScissorTop, ndcScissorRight, ndcScissorBottom;
    Matrix4 projectionStack[kMatrixStackDepth];
    Matrix4 modelViewStack[kMatrixStackDepth];
    uint8_t combinedDirty;
    uint8_t combinedPending;
    uint32_t segmentTable[16];
    uint32_t variantMatrixSlot;
    uint32_t variantVertexOffset;
    uint8_t variantBillboard;
    uint32_t variantVertexBase, variantMatrixBase;
    Matrix4 variantMatrices[4];
    float billboardOrigin[4];
    uint32_t microcodeType;
    uint32_t vertexIndexDivisor;
    uint8_t nearClipEnabled;
    uint8_t cullDisplayListEnabled;
    uint8_t adjustDiffuse, adjustSpecular;
    float viewportScaleX, viewportOffsetX, viewportScaleY, viewportOffsetY;
    float tileScaleU[2], tileScaleV[2];
    float tileOffsetU[2], tileOffsetV[2];
};

extern RspState g_rsp;

class DeviceTexture;
struct CachedTexture;

struct TileTextureInfo {
    void* apiTexture;
    DeviceTexture* textureObject;
    uint32_t width;
    uint32_t height;
    float scaleU;
    float scaleV;
    CachedTexture* cacheEntry;
};

extern TileTextureInfo g_tileTextures[8];

// The current modelview (after the game mirror), the combined matrix and their transposes.
extern Matrix4 g_modelViewMatrix;
extern Matrix4 g_modelViewTransposed;
extern Matrix4 g_combinedMatrix;
extern Matrix4 g_combinedTransposed;
// Mirror matrices of GameHackId 17 and 18.
extern const Matrix4 g_mirrorXYMatrix;
extern const Matrix4 g_mirrorYMatrix;

extern int32_t g_renderNestingDepth;

// Rebuilds the combined matrix when a stack top changed; applies the game mirror and
// stores the transpose.
void RefreshCombinedMatrix();
// Gives RspState, the RDP state, the vertex buffer and the lights their reset values.
void ResetGeometryState();
