/*
 * Makes the Direct3D versions of the objects the rest of the program uses through base interfaces.
 * The context, renderer, combiner and blender are kept in the factory and handed out again on
 * later calls, while textures and render texture surfaces are new on each call and the factory
 * keeps no pointer to them. The context should be made before the combiner, since its adapter
 * description takes part in the combiner choice.
 */
#include "backend/direct3d/direct3d_graphics_factory.h"

#include <new>

#include "backend/combiner_choice.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/display_modes.h"
#include "backend/direct3d/direct3d_frame_buffer_emulator.h"
#include "backend/direct3d/direct3d_render_texture_surface.h"
#include "backend/direct3d/direct3d_renderer.h"
#include "combiner/direct3d/direct3d_alpha_blender.h"
#include "combiner/direct3d/direct3d_combiners.h"
#include "render/render.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "texture/direct3d/direct3d_device_texture.h"

GraphicsContext* Direct3DGraphicsFactory::MakeContext() {
    ShowStatusBarText("Creating DirectX Device Context");
    if (context == nullptr) {
        context = new (std::nothrow) Direct3DGraphicsContext;
        if (context == nullptr) FailCreation();
        g_currentGraphicsContext = context;
    }
    // One emulation object per call; the previous one is not leaked.
    delete g_frameBufferEmulator;
    // The context survives repeated calls but this object is replaced, so a pointer to it must not
    // be kept across a call. A failed allocation leaves the global null without a call to
    // FailCreation.
    g_frameBufferEmulator = new (std::nothrow) Direct3DFrameBufferEmulator;
    return context;
}

Render* Direct3DGraphicsFactory::MakeRenderer() {
    if (renderer != nullptr) return renderer;
    renderer = new (std::nothrow) Direct3DRenderer;
    if (renderer == nullptr) FailCreation();
    g_pRender = renderer;
    return renderer;
}

DeviceTexture* Direct3DGraphicsFactory::MakeTexture(uint32_t width, uint32_t height,
                                                    int32_t usage) {
    auto* texture = new (std::nothrow) Direct3DDeviceTexture(width, height, usage);
    // The object can exist without a device texture behind it, so the native pointer is checked as
    // well. The caller gets null for either failure.
    if (texture != nullptr && texture->GetNativeTexture() == nullptr) {
        delete texture;
        return nullptr;
    }
    return texture;
}

RenderTextureSurface* Direct3DGraphicsFactory::MakeRenderTextureSurface(uint32_t width,
                                                                        uint32_t height,
                                                                        RenderTextureRecord* record,
                                                                        int32_t usage) {
    auto* surface = new (std::nothrow) Direct3DRenderTextureSurface(width, height, record, usage);
    // The constructor sets the size only once its texture is there and large enough, so a width of
    // 0 means the surface cannot be used.
    if (surface != nullptr && surface->width == 0) {
        delete surface;
        return nullptr;
    }
    return surface;
}

ColorCombiner* Direct3DGraphicsFactory::MakeCombiner(Render* owner) {
    if (combiner != nullptr) return combiner;
    auto* d3d = static_cast<Direct3DGraphicsContext*>(context);
    // With no context yet, the cast keeps the null and an empty description goes into the choice.
    Direct3DCombinerChoice choice = ChooseDirect3DCombiner(
        g_pluginOptions.DirectXCombiner, g_direct3DCaps.PixelShaderVersion,
        d3d ? d3d->GetAdapterDescription() : "", g_direct3DCaps.MaxSimultaneousTextures,
        g_direct3DCaps.MaxTextureBlendStages);
    if (choice.noPixelShaders)
        ReportError("Video card does not support pixel shader, will use BEST_FIT");
    // The option is overwritten with the outcome, so later readers see what was chosen and not
    // what was asked for. This happens only while no combiner exists, because of the early return
    // above.
    g_pluginOptions.DirectXCombiner = choice.option;
    switch (choice.kind) {
    case Direct3DCombinerKind::Tnt:
        combiner = MakeDirect3DTntCombiner(owner);
        break;
    case Direct3DCombinerKind::PixelShader:
    case Direct3DCombinerKind::SemiPixelShader:
        combiner = MakeDirect3DPixelShaderCombiner(
            owner, choice.kind == Direct3DCombinerKind::SemiPixelShader);
        break;
    default:
        // The stage kinds; a value no kind answers to keeps the stage combiner too.
        combiner = MakeDirect3DStageCombiner(
            owner, choice.kind == Direct3DCombinerKind::LowEndStage, choice.stageLimit);
        break;
    }
    if (combiner == nullptr) FailCreation();
    return combiner;
}

// The owner counts only on the call that builds the blender; later calls return that same blender
// whichever owner they pass.
AlphaBlender* Direct3DGraphicsFactory::MakeBlender(Render* owner) {
    if (blender == nullptr) {
        blender = new (std::nothrow) Direct3DAlphaBlender(owner);
        if (blender == nullptr) FailCreation();
    }
    return blender;
}

namespace {
GraphicsFactory* MakeDirect3DFactory() {
    return new (std::nothrow) Direct3DGraphicsFactory;
}
} // namespace

void InstallDirect3DBackEnd() {
    SetGraphicsFactoryCreator(kApiFamilyDirect3D, &MakeDirect3DFactory);
    SetCapabilityProbe(&ProbeDirect3DCapabilities);
}
