// Blend requests as OpenGL blend state.
#pragma once

#include "combiner/alpha_blender.h"

class OpenGLAlphaBlender : public AlphaBlender {
  public:
    explicit OpenGLAlphaBlender(Render* owner) : AlphaBlender(owner), ownerRenderer(owner) {}

    void EnableNormalBlend() override;
    void EnableOpaqueBlend() override;
    void SetBlendFactors(uint32_t source, uint32_t destination) override;
    void EnableBlending() override;
    void DisableBlending() override;

    // The same pointer the base constructor receives. This class declares no destructor and does
    // not delete it, so the renderer must outlive its use here.
    Render* ownerRenderer;
};
