// The abstract blender of the renderer.
#pragma once

class Render;

class AlphaBlender {
  public:
    explicit AlphaBlender(Render* owner) : renderer(owner) {}
    virtual ~AlphaBlender() = default;

    virtual void ApplyBlendMode() = 0;
    virtual void EnableNormalBlend() = 0;
    virtual void EnableOpaqueBlend() = 0;

    Render* renderer;
};
