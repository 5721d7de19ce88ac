// Blend requests as Direct3D 9 render states through the device state cache.
#pragma once

#include "combiner/alpha_blender.h"

class Direct3DAlphaBlender : public AlphaBlender {
  public:
    explicit Direct3DAlphaBlender(Render* owner) : AlphaBlender(owner), ownerRenderer(owner) {}

    void EnableNormalBlend() override;
    void EnableOpaqueBlend() override;
    void SetBlendFactors(uint32_t source, uint32_t destination) override;
    void EnableBlending() override;
    void DisableBlending() override;

    Render* ownerRenderer;
};
