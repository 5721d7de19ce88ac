// The one object that makes a consistent set of context, renderer, combiner and blender.
#pragma once

#include <cstdint>

class AlphaBlender;
class ColorCombiner;
class DeviceTexture;
class GraphicsContext;
class Render;

class GraphicsFactory {
  public:
    virtual ~GraphicsFactory() = default;

    virtual GraphicsContext* MakeContext() = 0;
    virtual Render* MakeRenderer() = 0;
    virtual ColorCombiner* MakeCombiner(Render* renderer) = 0;
    virtual AlphaBlender* MakeBlender(Render* renderer) = 0;
    virtual void DestroyRenderer() = 0;
    virtual void DestroyContext() = 0;
    virtual void DestroyCombiner() = 0;
    virtual void DestroyBlender() = 0;
    // A device texture of the current API (usage 0 normal, 1 render target, 2 no alpha);
    // null when its API object could not be made. The caller owns it.
    virtual DeviceTexture* MakeTexture(uint32_t width, uint32_t height, int32_t usage) = 0;
};

// Makes the factory for the current device kind on first use; throws
// std::runtime_error when no factory can be made.
GraphicsFactory* GetGraphicsFactory();
void DestroyGraphicsFactory();

// How the factory for the current device kind is made (set by the module or by tests).
using GraphicsFactoryCreator = GraphicsFactory* (*)();
void SetGraphicsFactoryCreator(GraphicsFactoryCreator creator);

// 0 OpenGL, 9 Direct3D.
extern int32_t g_apiFamily;
inline int32_t GetApiFamily() { return g_apiFamily; }
