/*
 * Turns blend requests into glEnable, glDisable and glBlendFunc calls made at once, with no cached
 * state. Setting factors does not switch blending on, so a caller that disabled it must also call
 * an enabling method.
 */
#include "combiner/opengl/opengl_alpha_blender.h"

#include "backend/opengl/opengl_api.h"
#include "backend/opengl_rules.h"

void OpenGLAlphaBlender::EnableNormalBlend() {
    g_gl.glEnable(GL_BLEND);
    g_gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void OpenGLAlphaBlender::EnableOpaqueBlend() {
    g_gl.glEnable(GL_BLEND);
    g_gl.glBlendFunc(GL_ONE, GL_ZERO);
}

void OpenGLAlphaBlender::SetBlendFactors(uint32_t source, uint32_t destination) {
    OpenGLBlendFactors f = MapBlendFactorsToOpenGL(source, destination);
    g_gl.glBlendFunc(f.source, f.destination);
}

void OpenGLAlphaBlender::EnableBlending() {
    g_gl.glEnable(GL_BLEND);
}

void OpenGLAlphaBlender::DisableBlending() {
    g_gl.glDisable(GL_BLEND);
}
