// The 80-slot vertex buffer and the standard 16-byte vertex loaders.
#pragma once

#include <cstdint>

#include "render/render_math.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

constexpr uint32_t kVertexSlotCount = 80;

// The 16-byte vertex in RDRAM (N64 byte order).
struct N64Vertex {
    int16_t x, y, z;
    uint16_t flag;
    int16_t s, t;
    uint8_t r, g, b, a;
};

struct alignas(8) TexCoord {
    float s, t;
};

extern Vector4 g_modelPositions[kVertexSlotCount];
extern Vector4 g_clipPositions[kVertexSlotCount];
extern Vector4 g_projectedPositions[kVertexSlotCount];
extern uint32_t g_vertexColors[kVertexSlotCount];
extern float g_vertexFogDepths[kVertexSlotCount];
extern TexCoord g_vertexTexCoords[kVertexSlotCount];
extern uint32_t g_vertexClipFlags[kVertexSlotCount];
extern int32_t g_vertexCullCodes[kVertexSlotCount];
// 1 once ModifyVertex changes the slot, 0 again when the vertex-shader copier loads it:
// the slot's shader vertex lacks the change.
extern uint8_t g_vertexModified[kVertexSlotCount];

extern Vector4 g_currentNormal;
extern float g_fogMin, g_fogMax, g_fogFactor;

using VertexTransformRoutine = void (*)(uint32_t address, uint32_t first, uint32_t count);
extern VertexTransformRoutine g_vertexTransformRoutine;
// Puts the loader the run-time flags and the game call for into g_vertexTransformRoutine:
// the vertex-shader copier, the plain or the SSE form.
void SelectVertexTransformRoutine();
// The plain or the SSE form, as the run-time flags and the game call for without the
// vertex-shader copier.
VertexTransformRoutine FixedVertexTransformRoutine();

void ProcessVertexDataGeneric(uint32_t address, uint32_t first, uint32_t count);
void ProcessVertexDataSse(uint32_t address, uint32_t first, uint32_t count);
// Clip and projected position of slot i from its model position (SSE).
void TransformVertexSse(uint32_t i);

void SetVertexClipFlags(uint32_t i);
void SetVertexFogAlpha(uint32_t i);
void ComputeFogRange(float min, float max);
void ModifyVertex(uint32_t where, uint32_t i, uint32_t value);
void SetProjectedVertexPosition(uint32_t i, float x, float y, float z);

// Geometry-mode bits read by the loaders.
constexpr uint32_t kGeometryShade = 0x4;
constexpr uint32_t kGeometryFog = 0x10000;
constexpr uint32_t kGeometryTexGenLinear = 0x80000;

// Fills `out` from the 16 N64-order bytes at `address`; false when outside RDRAM.
inline bool ReadN64Vertex(uint32_t address, N64Vertex& out) {
    if (!RdramSpanInRange(address, 16)) return false;
    const uint8_t* bytes = g_rdram.bytes;
    auto byteAt = [&](uint32_t k) { return bytes[(address + k) ^ 3]; };
    auto halfAt = [&](uint32_t k) {
        return static_cast<uint16_t>((byteAt(k) << 8) | byteAt(k + 1));
    };
    out.x = static_cast<int16_t>(halfAt(0));
    out.y = static_cast<int16_t>(halfAt(2));
    out.z = static_cast<int16_t>(halfAt(4));
    out.flag = halfAt(6);
    out.s = static_cast<int16_t>(halfAt(8));
    out.t = static_cast<int16_t>(halfAt(10));
    out.r = byteAt(12);
    out.g = byteAt(13);
    out.b = byteAt(14);
    out.a = byteAt(15);
    return true;
}

// The slot range a load may touch, cut to the buffer; false when nothing is left.
inline bool ClampVertexRange(uint32_t& first, uint32_t& count) {
    if (first >= kVertexSlotCount) return false;
    if (count > kVertexSlotCount - first) count = kVertexSlotCount - first;
    return count > 0;
}

// Steps 2-3 of the plain form for slot i: clip position by the combined matrix (from the
// model position) and exact projection, with the primitive depth when asked.
void ProjectVertexExactly(uint32_t i, bool primitiveDepth);
// Exact projection of a clip position into slot i: rhw = 1 / w; w = 0 projects to the
// origin with rhw 0.
void StoreExactProjection(uint32_t i, const Vector4& clip);
// Whether the plain form takes projected z from the primitive depth.
bool UsesPrimitiveDepth();
// 0xAARRGGBB from 8-bit channels.
inline uint32_t PackColor(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t VertexOwnColor(const N64Vertex& v) {
    return PackColor(v.a, v.r, v.g, v.b);
}

// An N64 vertex from its four host-order words (each word is the big-endian N64 word).
inline void DecodeVertexWords(const uint32_t* w, N64Vertex& v) {
    v.x = int16_t(w[0] >> 16);
    v.y = int16_t(w[0] & 0xFFFF);
    v.z = int16_t(w[1] >> 16);
    v.flag = uint16_t(w[1] & 0xFFFF);
    v.s = int16_t(w[2] >> 16);
    v.t = int16_t(w[2] & 0xFFFF);
    v.r = uint8_t(w[3] >> 24);
    v.g = uint8_t(w[3] >> 16);
    v.b = uint8_t(w[3] >> 8);
    v.a = uint8_t(w[3]);
}
// How many of `count` vertices from `address` lie wholly inside RDRAM.
inline uint32_t LoadableVertexCount(uint32_t address, uint32_t count) {
    if (!RdramSpanInRange(address, 16)) return 0;
    const uint32_t fit = (g_rdramSize - address) / 16;
    return count < fit ? count : fit;
}

// The modes the colour, fog and texture-coordinate steps read, taken once for a load.
struct VertexLoadModes {
    bool fogDepth;       // fog on: the fog depth is stored
    bool fogAlpha;       // the fog bit of the geometry mode: alpha from projected z
    bool lighting;       // colour from the lights
    bool sseLighting;    // lit in registers
    bool primitiveColor; // unshaded, older microcode: the primitive colour
    bool ownColor;       // the wire-frame mode keeps the vertex's own colour
    bool texGen;         // coordinates generated from the normal
    bool texGenLinear;   // generated by the arc cosine
    float fogMin;
    uint32_t primitiveColorValue;
};
VertexLoadModes CurrentVertexLoadModes(bool sse);

// Steps shared by the loader forms: fog depth (4), colour, fog alpha and texture
// coordinates (6-8).
void StoreFogDepth(uint32_t i);
inline void StoreFogDepth(uint32_t i, const VertexLoadModes& modes, const Vector4& projected) {
    if (!modes.fogDepth) return;
    float depth = projected.z;
    if (projected.w < 0 || depth < 0) depth = modes.fogMin;
    if (depth < modes.fogMin) depth = modes.fogMin;
    g_vertexFogDepths[i] = depth;
}
void StoreVertexColorAndTexCoords(uint32_t i, const N64Vertex& v, bool sse);
void StoreVertexColorAndTexCoords(uint32_t i, const N64Vertex& v, const VertexLoadModes& modes);
