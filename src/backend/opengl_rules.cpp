/*
 * Turns renderer state into the numbers OpenGL calls take: colour depth, clear colour, blend
 * factors, surface size and scissor boxes. Apart from DisableVertexShaderUse, which writes the
 * shared run-time record, the functions work from their arguments and constant tables, so they
 * keep no state and need no call order. WideImageScissor and RdpScissorBox are alternatives;
 * neither tests which applies, so that is settled beforehand with IsWideImageScissor.
 */
#include "backend/opengl_rules.h"

#include <cstdio>
#include <cstring>

#include "shell/host_records.h"

bool ContainsExtensionName(const char* text, const char* name) {
    return text != nullptr && name != nullptr && std::strstr(text, name) != nullptr;
}

const char* const kOpenGLDetectedExtensionNames[15] = {
    "GL_ARB_multitexture",
    "GL_EXT_texture_env_combine",
    "GL_EXT_separate_specular_color",
    "GL_EXT_secondary_color",
    "GL_EXT_fog_coord",
    "GL_EXT_texture_object",
    "GL_EXT_rescale_normal",
    "GL_EXT_texture_lod_bias",
    "GL_NV_register_combiners",
    "GL_IBM_texture_mirrored_repeat",
    "GL_EXT_texture_lod",
    "GL_EXT_blend_color",
    "GL_EXT_blend_subtract",
    "GL_NV_texture_env_combine4",
    "GL_EXT_copy_texture",
};

uint32_t OpenGLColorBits(uint32_t colorQuality) {
    return colorQuality == 1 ? 16 : 32;
}

void FormatOpenGLDescription(char* out, size_t size, const char* vendor, const char* renderer,
                             const char* version) {
    if (size == 0) return;
    std::snprintf(out, size, "%s - %s : %s", vendor ? vendor : "", renderer ? renderer : "",
                  version ? version : "");
}

OpenGLClearColor SplitOpenGLClearColor(uint32_t argb) {
    // Dividing by 255 makes a full byte exactly 1.0: 0x80FF0000 gives red 1, green and blue 0,
    // alpha about 0.502.
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

namespace {
const uint32_t kBlendFactorTable[14] = {
    kGlSrcAlpha,
    kGlZero,
    kGlOne,
    kGlSrcColor,
    kGlOneMinusSrcColor,
    kGlSrcAlpha,
    kGlOneMinusSrcAlpha,
    kGlDstAlpha,
    kGlOneMinusDstAlpha,
    kGlDstColor,
    kGlOneMinusDstColor,
    kGlSrcAlphaSaturate,
    kGlSrcAlpha,
    kGlOneMinusSrcAlpha,
};
} // namespace

uint32_t MapBlendFactorToOpenGL(uint32_t d3dBlend) {
    return d3dBlend < 14 ? kBlendFactorTable[d3dBlend] : kBlendFactorTable[0];
}

OpenGLBlendFactors MapBlendFactorsToOpenGL(uint32_t source, uint32_t destination) {
    // Source 12 or 13 decides both factors and the destination passed in is ignored. The table's
    // rows 12 and 13 hold just the source half of the pair, so these tests must precede the
    // lookups.
    if (source == 12) return {kGlSrcAlpha, kGlOneMinusSrcAlpha};
    if (source == 13) return {kGlOneMinusSrcAlpha, kGlSrcAlpha};
    return {MapBlendFactorToOpenGL(source), MapBlendFactorToOpenGL(destination)};
}

uint32_t OpenGLSurfaceSize(uint32_t size) {
    uint32_t s = 1;
    // The second test stops the shift at 2^31; one more would make s zero and the loop endless.
    // Size 5 gives 8, size 0 gives 1, and sizes above 2^31 give 2^31.
    while (s < size && s < 0x80000000u)
        s <<= 1;
    return s;
}

bool IsWideImageScissor(const OpenGLScissorInputs& in) {
    return in.enableHacks != 0 && in.colorImageWidth == 512 && in.right == 512 && in.viWidth < 512;
}

OpenGLScissorBox WideImageScissor(const OpenGLScissorInputs& in) {
    // h' = 512 x bottom / VI width (integer) x sy
    int32_t rows = in.viWidth != 0 ? int32_t(512 * int64_t(in.bottom) / int64_t(in.viWidth)) : 0;
    // For bottom 240, VI width 320 and scaleY 2, rows is 512 * 240 / 320 = 384 and h is 768.
    int32_t h = int32_t(float(rows) * in.scaleY);
    int32_t w = int32_t(float(in.viWidth) * in.scaleX);
    return {0, h + in.renderAreaBottomOffset, w < 0 ? 0 : w, h < 0 ? 0 : h};
}

OpenGLScissorBox RdpScissorBox(const OpenGLScissorInputs& in) {
    int32_t x = int32_t(float(in.left) * in.scaleX);
    // The RDP counts rows from the top, OpenGL from the bottom, so the box starts at the flipped
    // bottom edge. Height 240, top 40, bottom 200 and scaleY 2 give y 80 plus the offset, and h
    // 320.
    int32_t y = int32_t(float(int32_t(in.n64HeightPixels) - in.bottom) * in.scaleY) +
                in.renderAreaBottomOffset;
    int32_t w = int32_t(float(in.right - in.left) * in.scaleX);
    int32_t h = int32_t(float(in.bottom - in.top) * in.scaleY);
    // Crossed edges give a negative size, which glScissor rejects as an invalid value; an empty
    // box is passed instead.
    return {x, y, w < 0 ? 0 : w, h < 0 ? 0 : h};
}

void DisableVertexShaderUse() {
    g_runtimeState.vertexShaderUsed = 0;
}
