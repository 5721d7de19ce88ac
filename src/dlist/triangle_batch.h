// The batch loop shared by every triangle command: culling, one texture binding and
// combiner set-up per batch, and the look-ahead over following commands of the batch.
#pragma once

#include <cstdint>

// Up to four triangles decoded from one command.
struct TriangleSet {
    uint32_t index[4][3];
    int count;
};

using TriangleDecoder = void (*)(uint32_t w0, uint32_t w1, uint32_t div, TriangleSet& out);
// Whether the next command (w0, w1) belongs to the same batch.
using BatchContinues = bool (*)(uint32_t w0, uint32_t w1);

// Draws the triangles of the command and of every directly following command of the
// batch (by default: the same opcode) as one batch.
void RunTriangleBatch(const uint32_t* command, int32_t primitiveKind, TriangleDecoder decode,
                      BatchContinues continues = nullptr);

// The four 4-bit triangles of the F3D 0xB1 command.
void DecodeTri4(uint32_t w0, uint32_t w1, uint32_t div, TriangleSet& out);
