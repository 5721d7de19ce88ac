// Command handlers of the game-specific microcode variants (types 2 to 19).
#pragma once

#include <cstdint>

// Four matrix slots, 10-byte vertices and DMA triangle lists (types 6 and 11).
void DkrSetAddresses(const uint32_t* command);
void DkrLoadMatrix(const uint32_t* command);
void DkrLoadVertices(const uint32_t* command);
void DkrLoadVerticesNoOffset(const uint32_t* command);
void DkrDrawDmaTriangles(const uint32_t* command);
void DkrCallDisplayListCounted(const uint32_t* command);
void DkrMoveWord(const uint32_t* command);

// The other vertex loaders and their triangle and light commands.
void Type4LoadVertices(const uint32_t* command);
void Type16LoadVertices(const uint32_t* command);
void Type9LoadVertices(const uint32_t* command);
void Type9SetVertexColorBase(const uint32_t* command);
void Type9DrawTriangles4(const uint32_t* command);
void Type10LoadVertices(const uint32_t* command);
void Type10DrawTriangles4(const uint32_t* command);
void Type10MoveMemory(const uint32_t* command);
void Type10MoveWord(const uint32_t* command);
void Type17SetVertexBase(const uint32_t* command);
void Type17LoadVertices(const uint32_t* command);

// Display-list control of types 17, 18 and 19.
void Type17CallDisplayListAt(const uint32_t* command);
void Type17CallDisplayList(const uint32_t* command);
void Type17MoveWord(const uint32_t* command);
void Type17BranchDisplayList(const uint32_t* command);
void Type17MoveMemory(const uint32_t* command);
void Type17SkipIfSet(const uint32_t* command);
void Type17SkipPairIfSet(const uint32_t* command);
void Type17SkipNext(const uint32_t* command);
void Type17HalfOne(const uint32_t* command);
void Type17SkipByKind(const uint32_t* command);
void Type17EndDisplayList(const uint32_t* command);
void Type17EndAfterNext(const uint32_t* command);
void Type17NoOp(const uint32_t* command);
void Type18CallDisplayList(const uint32_t* command);
void Type18EndDisplayList(const uint32_t* command);
void Type19SkipPair(const uint32_t* command);
void Type19DisplayListCommand(const uint32_t* command);

// Rectangles of types 2, 9, 17 and 19.
void DrawTexRectVariant(const uint32_t* command);
void DrawSkyRectangle(const uint32_t* command);
