// The RDP's colours, depth, LOD and other-mode words, and the RDP scissor.
#pragma once

#include <cstdint>

struct RdpState {
    int32_t keyR, keyG, keyB;
    int32_t keyAverage;
    float keyAverageFloat;
    uint8_t blenderFlag;
    uint32_t fogColor;
    uint32_t primitiveColor;
    uint32_t environmentColor;
    int32_t primitiveDepth;
    uint32_t primitiveMinLodLevel;
    uint32_t primitiveLodFraction;
    uint32_t lodFraction;
    float primitiveDepthFloat;
    float fogColorFloat[4];
    float primitiveColorFloat[4];
    float environmentColorFloat[4];
    uint32_t fillColorConverted;
    uint32_t fillColorRaw;
    uint32_t geometryMode;
    uint32_t lastOtherModeLow;
    uint32_t lastOtherModeHigh;
    uint32_t otherModeLow;
    uint32_t otherModeHigh;
};

extern RdpState g_rdp;
// Change flags kept beside the record.
extern uint8_t g_textureStateChanged;
extern uint8_t g_texturesChanged;
extern uint8_t g_primEnvColorChanged;

struct RdpScissor {
    uint32_t rawUlx, rawUly, rawLrx, rawLry;
    uint32_t mode;
    int32_t left, top, right, bottom;
};

extern RdpScissor g_rdpScissor;

// Cycle type of the other-mode high word: 0 one-cycle, 1 two-cycle, 2 copy, 3 fill.
inline uint32_t CurrentCycleType() { return (g_rdp.otherModeHigh >> 20) & 3; }

struct RenderTextureRecord;
// The current [0] and the previous [1] depth image.
extern RenderTextureRecord g_depthImageRecords[2];

// True when `address` is the current (or recently replaced) depth image.
bool IsDepthImageAddress(uint32_t address);
