// The factory of the OpenGL objects.
#pragma once

#include "backend/graphics_factory.h"

class OpenGLGraphicsFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override;
    Render* MakeRenderer() override;
    // The factory keeps no pointer to the result, so the caller has to delete it.
    DeviceTexture* MakeTexture(uint32_t width, uint32_t height, int32_t usage) override;
    RenderTextureSurface* MakeRenderTextureSurface(uint32_t width, uint32_t height,
                                                   RenderTextureRecord* record,
                                                   int32_t usage) override;
    // The renderer must be an OpenGLRenderer, since it is cast without a check, and it is ignored
    // once a combiner exists.
    ColorCombiner* MakeCombiner(Render* renderer) override;
    AlphaBlender* MakeBlender(Render* renderer) override;
};

// Installs the OpenGL factory creator.
void InstallOpenGLBackEnd();
