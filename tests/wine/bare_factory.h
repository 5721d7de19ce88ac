// A factory that gives renderers no combiner or blender of its own: the tests make them.
#pragma once

#include "backend/graphics_factory.h"

class BareFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override { return nullptr; }
    Render* MakeRenderer() override { return nullptr; }
    DeviceTexture* MakeTexture(uint32_t, uint32_t, int32_t) override { return nullptr; }
    ColorCombiner* MakeCombiner(Render*) override { return nullptr; }
    AlphaBlender* MakeBlender(Render*) override { return nullptr; }
};

inline GraphicsFactory* MakeBareFactory() {
    return new BareFactory;
}

struct BareFactoryInstalled {
    BareFactoryInstalled() {
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(&MakeBareFactory);
    }
    ~BareFactoryInstalled() {
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
    }
};
