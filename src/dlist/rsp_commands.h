// RSP geometry commands of the F3D, F3DEX 1.x and F3DEX2 microcode families.
#pragma once

#include <cstdint>

#include "render/render_math.h"

// The 4x4 matrix filled from RDRAM before it goes to the matrix stacks.
extern Matrix4 g_matrixScratch;
// Colour word and its copy of each light as read from RDRAM.
extern uint32_t g_rawLights[16][2];
// Model-view loads by ZeldaMtx in the current list.
extern int32_t g_listModelViewLoads;

// Shared helpers.
void ReadFixedPointMatrix(uint32_t address);
void ForceMtx(uint32_t address);
void RspSetLight(uint32_t index, uint32_t address);
void RspSetViewport(uint32_t address);
void RspWriteMatrixElements(const uint32_t* command);
void ApplyGeometryMode();
void StoreAmbientColor(uint32_t color);
void NoteVertexLoad(uint32_t address, uint32_t first, uint32_t count);
void StoreLightCount(uint32_t n);
void StoreLightingFlag(bool on);
void StoreTexGenFlag(bool on);
// projectionTop minus one when it is above 0.
void DecrementProjectionDepth();
// Fog parameters of a move-word fog command; calls ComputeFogRange.
void ApplyFogWord(uint32_t w1);

// F3D / F3DEX 1.x.
void RspNoOp(const uint32_t* command);
void RspLoadMatrix(const uint32_t* command);
void RspReservedCommand(const uint32_t* command);
void RspMoveMemory(const uint32_t* command);
void Gbi0LoadVertices(const uint32_t* command);
void Gbi1LoadVertices(const uint32_t* command);
void RspCallDisplayList(const uint32_t* command);
void RspLoadMicrocode(const uint32_t* command);
void RspBranchOnZ(const uint32_t* command);
void Gbi1DrawTriangles2(const uint32_t* command);
void RspDrawTriangles4(const uint32_t* command);
void RspModifyVertex(const uint32_t* command);
void RspHalfContinue(const uint32_t* command);
void RspHalf2(const uint32_t* command);
void RspHalf1(const uint32_t* command);
void RspDrawLineOrQuads(const uint32_t* command);
void RspClearGeometryMode(const uint32_t* command);
void RspSetGeometryMode(const uint32_t* command);
void RspEndDisplayList(const uint32_t* command);
void RspSetOtherModeLow(const uint32_t* command);
void RspSetOtherModeHigh(const uint32_t* command);
void RspSetTexture(const uint32_t* command);
void RspMoveWord(const uint32_t* command);
void RspPopMatrix(const uint32_t* command);
void RspCullDisplayList(const uint32_t* command);
void RspDrawTriangles1(const uint32_t* command);
void Gbi1SwitchToS2dex(const uint32_t* command);
void RspUnknownCommand(const uint32_t* command);

// F3DEX2.
void ProcessVertexData(const uint32_t* command);
void Gbi2CullDisplayList(const uint32_t* command);
void Gbi2DrawTriangles1(const uint32_t* command);
void RSP_GBI2_Tri2(const uint32_t* command);
void Gbi2DrawQuads(const uint32_t* command);
void Gbi2DrawLine(const uint32_t* command);
void Gbi2CallDisplayListCounted(const uint32_t* command);
void Gbi2NoOp(const uint32_t* command);
void Gbi2SetTexture(const uint32_t* command);
void Gbi2PopMatrix(const uint32_t* command);
void Gbi2GeometryMode(const uint32_t* command);
void ZeldaMtx(const uint32_t* command);
void Gbi2MoveWord(const uint32_t* command);
void Gbi2MoveMemory(const uint32_t* command);
void Gbi2CallDisplayList(const uint32_t* command);
void Gbi2EndDisplayList(const uint32_t* command);
void Gbi2SetOtherModeLow(const uint32_t* command);
void Gbi2SetOtherModeHigh(const uint32_t* command);
