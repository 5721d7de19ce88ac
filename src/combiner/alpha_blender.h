// The renderer's blender: maps the RDP blender bits to device blend factors.
#pragma once

#include <cstdint>

class Render;

// Blend factors use Direct3D 9's D3DBLEND numbering on both APIs.
class AlphaBlender {
  public:
    explicit AlphaBlender(Render* owner) : renderer(owner) {}
    virtual ~AlphaBlender() = default;

    virtual void ApplyBlendMode();
    virtual void EnableNormalBlend() = 0;
    virtual void EnableOpaqueBlend() = 0;
    virtual void SetBlendFactors(uint32_t source, uint32_t destination) = 0;
    virtual void EnableBlending() = 0;
    virtual void DisableBlending() = 0;

    Render* renderer;
};
