// The OpenGL back end's decisions, in OpenGL's numbers, free of OpenGL headers.
#pragma once

#include <cstddef>
#include <cstdint>

// OpenGL values used by the decisions below.
constexpr uint32_t kGlZero = 0, kGlOne = 1, kGlSrcColor = 0x0300, kGlOneMinusSrcColor = 0x0301,
                   kGlSrcAlpha = 0x0302, kGlOneMinusSrcAlpha = 0x0303, kGlDstAlpha = 0x0304,
                   kGlOneMinusDstAlpha = 0x0305, kGlDstColor = 0x0306, kGlOneMinusDstColor = 0x0307,
                   kGlSrcAlphaSaturate = 0x0308;

// A plain substring search; a null text contains nothing.
bool ContainsExtensionName(const char* text, const char* name);

// The 15 names extension detection hands to the entry-point loader, in order.
extern const char* const kOpenGLDetectedExtensionNames[15];

// Colour bits of the pixel format: 16 for ColorQuality 1, else 32.
uint32_t OpenGLColorBits(uint32_t colorQuality);

// "%s - %s : %s" of vendor, renderer and version, cut to the field (null strings read as "").
void FormatOpenGLDescription(char* out, size_t size, const char* vendor, const char* renderer,
                             const char* version);

struct OpenGLClearColor {
    float red, green, blue, alpha;
};
OpenGLClearColor SplitOpenGLClearColor(uint32_t argb);

// glBlendFunc factors for D3DBLEND-numbered source and destination factors. Numbers
// outside 0..13 read as 0 (GL_SRC_ALPHA); BOTHSRCALPHA (12) and BOTHINVSRCALPHA (13)
// as the source set both factors as Direct3D does.
struct OpenGLBlendFactors {
    uint32_t source, destination;
};
uint32_t MapBlendFactorToOpenGL(uint32_t d3dBlend);
OpenGLBlendFactors MapBlendFactorsToOpenGL(uint32_t source, uint32_t destination);

// Smallest power of two not below `size` (from 1).
uint32_t OpenGLSurfaceSize(uint32_t size);

struct OpenGLScissorBox {
    int32_t x, y, width, height;
};
// The scissor inputs of the OpenGL renderers.
struct OpenGLScissorInputs {
    float scaleX, scaleY;
    int32_t renderAreaBottomOffset;
    uint32_t n64HeightPixels;
    uint32_t enableHacks, colorImageWidth, viWidth;
    int32_t left, top, right, bottom; // RDP scissor
};
// Wide-image case: EnableHacks, colour image 512 wide, scissor right 512, VI width below 512.
bool IsWideImageScissor(const OpenGLScissorInputs& in);
OpenGLScissorBox WideImageScissor(const OpenGLScissorInputs& in);
OpenGLScissorBox RdpScissorBox(const OpenGLScissorInputs& in);

// Clears vertexShaderUsed of the run-time record.
void DisableVertexShaderUse();
