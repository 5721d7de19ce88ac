/*
 * Makes the OpenGL back end's objects on request. Context, renderer, combiner and blender are kept
 * in members and handed out again on later calls, while textures and render surfaces are new each
 * time. The context has to be made and initialized first, because the renderer and combiner are
 * chosen by what the device reports. A kept object that can't be allocated ends in FailCreation,
 * whereas a failed texture or surface comes back as null for the caller to handle.
 */
#include "backend/opengl/opengl_graphics_factory.h"

#include <new>

#include "backend/combiner_choice.h"
#include "backend/frame_buffer_emulator.h"
#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_render_texture_surface.h"
#include "backend/opengl/opengl_renderer.h"
#include "combiner/opengl/opengl_alpha_blender.h"
#include "combiner/opengl/opengl_combiners.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "texture/opengl/opengl_device_texture.h"

namespace {
// The null test comes first, so HasReadyDevice is not called through a missing context.
void RequireReadyContext(GraphicsContext* context) {
    if (context == nullptr || !context->HasReadyDevice()) {
        ReportError(
            "Can not create ColorCombiner before creating and initializing GraphicsContext");
        FailCreation();
    }
}
} // namespace

GraphicsContext* OpenGLGraphicsFactory::MakeContext() {
    ShowStatusBarText("Creating OpenGL Device Context");
    if (context == nullptr) {
        context = new (std::nothrow) OpenGLGraphicsContext;
        if (context == nullptr) FailCreation();
        g_currentGraphicsContext = context;
    }
    // One emulation object per call; the previous one is not leaked.
    delete g_frameBufferEmulator;
    // A failed allocation leaves the global null, a case WriteToRdram tests for before it uses the
    // emulator.
    g_frameBufferEmulator = new (std::nothrow) FrameBufferEmulator;
    return context;
}

Render* OpenGLGraphicsFactory::MakeRenderer() {
    if (renderer != nullptr) return renderer;
    RequireReadyContext(context);
    auto* gl = static_cast<OpenGLGraphicsContext*>(context);
    Render* made = nullptr;
    // Plain new is used here, so running out of memory arrives as bad_alloc and is turned into the
    // same FailCreation call the other makers use.
    try {
        if (gl->hasMultitexture)
            made = new OpenGLMultitextureRenderer;
        else
            made = new OpenGLRenderer;
    } catch (const std::bad_alloc&) {
        FailCreation();
    }
    renderer = made;
    g_pRender = made;
    return made;
}

RenderTextureSurface* OpenGLGraphicsFactory::MakeRenderTextureSurface(uint32_t width,
                                                                      uint32_t height,
                                                                      RenderTextureRecord* record,
                                                                      int32_t usage) {
    auto* surface = new (std::nothrow) OpenGLRenderTextureSurface(width, height, record, usage);
    // A back-buffer copy needs its texture; a pixel buffer is made when first bound.
    if (surface != nullptr && usage == kSurfaceUsageBackBufferCopy &&
        (surface->ownedTexture == nullptr ||
         surface->ownedTexture->GetNativeTexture() == nullptr)) {
        // This frees the texture too: the surface's destructor deletes deviceTexture, which is the
        // same object as ownedTexture.
        delete surface;
        return nullptr;
    }
    return surface;
}

DeviceTexture* OpenGLGraphicsFactory::MakeTexture(uint32_t width, uint32_t height, int32_t usage) {
    auto* texture = new (std::nothrow) OpenGLDeviceTexture(width, height, usage);
    // The wrapper can exist without a native texture behind it; the caller then gets null instead
    // of an empty shell.
    if (texture != nullptr && texture->GetNativeTexture() == nullptr) {
        delete texture;
        return nullptr;
    }
    return texture;
}

ColorCombiner* OpenGLGraphicsFactory::MakeCombiner(Render* owner) {
    if (combiner != nullptr) return combiner;
    RequireReadyContext(context);
    auto* gl = static_cast<OpenGLGraphicsContext*>(context);
    // An out-of-range setting is the automatic choice; the stored option keeps its value.
    g_deviceKind = int32_t(EffectiveOpenGLCombinerSetting(g_pluginOptions.OpenGLRenderSetting));
    // Starts at 0 because a failed query leaves the variable untouched, and the choice below then
    // sees no texture units.
    GLint units = 0;
    g_gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    const OpenGLCombinerKind kind =
        ChooseOpenGLCombiner(g_pluginOptions.OpenGLRenderSetting, gl->extensionString, units);
    // The cast is unchecked, so owner must be an OpenGLRenderer, which is what MakeRenderer
    // returns.
    combiner = MakeOpenGLCombiner(kind, static_cast<OpenGLRenderer*>(owner));
    if (combiner == nullptr) FailCreation();
    return combiner;
}

// The owner counts on the call that builds the blender; later calls return the kept one whatever
// they pass.
AlphaBlender* OpenGLGraphicsFactory::MakeBlender(Render* owner) {
    if (blender == nullptr) {
        blender = new (std::nothrow) OpenGLAlphaBlender(owner);
        if (blender == nullptr) FailCreation();
    }
    return blender;
}

namespace {
GraphicsFactory* MakeOpenGLFactory() {
    return new (std::nothrow) OpenGLGraphicsFactory;
}
} // namespace

void InstallOpenGLBackEnd() {
    SetGraphicsFactoryCreator(kApiFamilyOpenGL, &MakeOpenGLFactory);
}
