// The device-neutral half of the Direct3D vertex-shader path: the shader vertices copied
// from RDRAM and the shader's constant registers. The device sits behind a sink.
#pragma once

#include <cstdint>

#include "render/vertex_buffer.h"

struct DeviceViewport;

// One N64 vertex as the shader reads it (stream 0, 36 bytes).
struct ShaderVertex {
    float x, y, z;    // model coordinates
    float nx, ny, nz; // the colour bytes as signed bytes / 128
    uint32_t color;   // 0xAARRGGBB
    float s, t;       // texture coordinates, or the generated ones
};
static_assert(sizeof(ShaderVertex) == 36, "shader vertex layout");

// Indexed like the 80-slot vertex buffer.
extern ShaderVertex g_shaderVertices[kVertexSlotCount];

// The vertex loader while the path is in use: vertices `first` .. `first + count - 1`
// from `address` on, cut to the slots and to RDRAM. The vertex buffer is loaded as well,
// by the fixed path's loader, so that a slot changed after its load can be drawn from
// there; the RSP cycle count stays as the copy alone leaves it.
void CopyRdramVerticesForShader(uint32_t address, uint32_t first, uint32_t count);

// False for the microcodes whose vertex commands fill only the vertex buffer, through
// their own records, matrix slots or lighting (types 6, 9, 10, 11 and 17): the shader
// would read shader vertices no command of theirs writes.
bool VertexShaderCarriesMicrocode(uint32_t microcodeType);
// The path is in use and carries the current microcode: triangles become slot indices
// for the shader draw. Otherwise they become render vertices for the fixed path.
bool VertexShaderDrawsTriangles();
// The same for one triangle: a slot changed by a modify-vertex command since its load
// sends the triangle to the fixed path, as the shader vertex lacks the change.
bool VertexShaderDrawsTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
// The way the buffered batch is drawn: through the shader unless its triangles went to
// the fixed path (g_batchTakesFixedPath).
bool VertexShaderDrawsBatch();

constexpr uint32_t kVertexShaderConstantCount = 90;

// Registers the shader reads besides the fixed block.
enum VertexShaderRegister : uint32_t {
    kVsPositionScale = 5,        // clip x and y to the device viewport: scale
    kVsCombinedMatrix = 10,      // c10 to c13, one column each
    kVsModelViewMatrix = 14,     // c14 to c17
    kVsAmbientColor = 20,        // the ambient colour; lights from c21 on
    kVsFirstLightColor = 21,     // light j's colour in c21 + j
    kVsFirstLightDirection = 30, // light j's direction in c30 + j
    kVsPrimitiveDepth = 40,
    kVsPositionOffset = 41, // clip x and y to the device viewport: offset times w
    kVsFogOn = 42,
    kVsUsePrimitiveColor = 43,
    kVsPrimitiveColor = 44,
    kVsUnlit = 45,
    kVsForceAlpha = 46,
    kVsForcedAlpha = 47,
    kVsFogAlpha = 48, // 1: the shade alpha is the projected depth, as the fog bit asks
    kVsDepthHack = 49,
    kVsTexScale0 = 50,
    kVsTexScale1 = 51,
    kVsTexOffset0 = 52,
    kVsTexOffset1 = 53,
    kVsFogScale = 60,
    kVsFogOffset = 61,
};
// Lights the shader sums (c21 .. c27 and c30 .. c36: the two blocks never overlap).
constexpr uint32_t kVsLightCount = 7;

// Where the constants go; the Direct3D device in the back end.
class VertexShaderConstantSink {
  public:
    virtual ~VertexShaderConstantSink() = default;
    virtual void SetVertexShaderConstantF(uint32_t reg, const float* values, uint32_t count) = 0;
};

// Null detaches: the values are then only kept in g_vertexShaderConstants.
void AttachVertexShaderConstantSink(VertexShaderConstantSink* sink);
// The last value set of every register.
extern float g_vertexShaderConstants[kVertexShaderConstantCount][4];

// c0 to c89 to 0 one by one, then c0 = 0, c1 = 1, c2 = 0.5, c3 = 0.1, c4 = 0.9, c5 = 1.
void SetVertexShaderFixedConstants();
// The combined matrix (c10) and the modelview (c14), transposed.
void UploadVertexShaderMatrixConstants();
// The per-draw registers, with the texture-coordinate factors fu and fv. The factors are
// kept for the draw of the batch (ShaderTexCoordFactors) until ResetShaderTexCoordFactors.
void SetShaderDrawConstants(float fu, float fv);
// c5 and c41: the window position the fixed path gives a vertex, relative to `viewport`.
void SetShaderViewportConstants(const DeviceViewport& viewport);

void ShaderTexCoordFactors(float& fu, float& fv);
void ResetShaderTexCoordFactors();
