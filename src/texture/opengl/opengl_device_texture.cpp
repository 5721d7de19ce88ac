/*
 * Pairs an OpenGL texture name with a system-memory buffer of 32-bit texels. Lock only hands out
 * the buffer; Unlock sends the whole surface to OpenGL, so written texels have no effect on the
 * texture until then. The constructor, destructor and Unlock call OpenGL and need a current
 * context.
 */
#include "texture/opengl/opengl_device_texture.h"

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_renderer.h"
#include "backend/opengl_rules.h"
#include "shell/options.h"

OpenGLDeviceTexture::OpenGLDeviceTexture(uint32_t w, uint32_t h, int32_t usageKind)
    : DeviceTexture(w, h, usageKind) {
    // A size of 0 becomes 1, as for Direct3D, so no scale divides by zero.
    if (width == 0) width = 1;
    if (height == 0) height = 1;
    internalFormat = GL_RGBA;
    GLuint name = 0;
    g_gl.glGenTextures(1, &name);
    textureName = name;
    surfaceWidth = OpenGLSurfaceSize(width);
    surfaceHeight = OpenGLSurfaceSize(height);
    scaleS = float(surfaceWidth) / float(width);
    scaleT = float(surfaceHeight) / float(height);
    // VirtualAlloc returns zeroed pages, 4 bytes for each surface texel. On failure the pointer is
    // null, and Lock and Unlock then do nothing.
    apiObject =
        VirtualAlloc(nullptr, SIZE_T(surfaceWidth) * surfaceHeight * 4, MEM_COMMIT, PAGE_READWRITE);
    is16Bit = 0;
    uint32_t quality = g_pluginOptions.TextureQuality;
    // Quality 2 asks for 4 bits per channel, and quality 0 does so when ColorQuality is 1. Only
    // OpenGL's own storage changes; the buffer stays at 32 bits.
    if (quality == 2 || (quality == 0 && g_pluginOptions.ColorQuality == 1))
        internalFormat = GL_RGBA4;
}

OpenGLDeviceTexture::~OpenGLDeviceTexture() {
    ForgetTileTexture(this);
    GLuint name = textureName;
    g_gl.glDeleteTextures(1, &name);
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    if (apiObject != nullptr) VirtualFree(apiObject, 0, MEM_RELEASE);
    apiObject = nullptr;
    width = height = 0;
}

bool OpenGLDeviceTexture::Lock(TextureLockInfo& info) {
    if (apiObject == nullptr) return false;
    info.width = uint16_t(width);
    info.height = uint16_t(height);
    info.surfaceWidth = uint16_t(surfaceWidth);
    info.surfaceHeight = uint16_t(surfaceHeight);
    info.pitch = int32_t(surfaceWidth * GetBytesPerTexel());
    info.pixels = apiObject;
    return true;
}

void OpenGLDeviceTexture::Unlock(TextureLockInfo&) {
    if (apiObject == nullptr) return;
    // The renderers cache what is bound on each unit: the upload leaves the binding as it was.
    GLint previous = 0;
    g_gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    g_gl.glBindTexture(GL_TEXTURE_2D, textureName);
    // Only level 0 is uploaded, and OpenGL's default minifying filter expects mipmaps; without a
    // plain filter the texture would be incomplete.
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), GLsizei(surfaceWidth),
                      GLsizei(surfaceHeight), 0, GL_BGRA, GL_UNSIGNED_BYTE, apiObject);
    if (GLuint(previous) != textureName) g_gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // The two filter calls above changed the state kept under this texture name, so remembered
    // filters no longer hold.
    ForgetTextureFilters(textureName);
}
