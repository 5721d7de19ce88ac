// The one object that makes a consistent set of context, renderer, device
// textures, combiner and blender for the chosen graphics API.
#pragma once

#include <cstdint>

#include "shell/host_records.h"

class AlphaBlender;
class ColorCombiner;
class DeviceTexture;
class GraphicsContext;
class Render;
class RenderTextureSurface;
struct RenderTextureRecord;

class GraphicsFactory {
  public:
    virtual ~GraphicsFactory();

    virtual GraphicsContext* MakeContext() = 0;
    virtual Render* MakeRenderer() = 0;
    // Null when the API texture could not be made. usage: 0 normal, 1 render target, 2 no alpha.
    virtual DeviceTexture* MakeTexture(uint32_t width, uint32_t height, int32_t usage) = 0;
    // A render-texture surface of the API (usage 1 render target, 2 back-buffer copy), or
    // null when the device cannot make one of that size.
    virtual RenderTextureSurface* MakeRenderTextureSurface(uint32_t width, uint32_t height,
                                                           RenderTextureRecord* record,
                                                           int32_t usage) {
        return nullptr;
    }
    virtual ColorCombiner* MakeCombiner(Render* renderer) = 0;
    virtual AlphaBlender* MakeBlender(Render* renderer) = 0;

    virtual void DestroyContext();
    virtual void DestroyRenderer();
    virtual void DestroyCombiner();
    virtual void DestroyBlender();

    Render* renderer = nullptr;
    GraphicsContext* context = nullptr;
    ColorCombiner* combiner = nullptr;
    AlphaBlender* blender = nullptr;
};

// The singleton; made for g_deviceKind on first use. Throws std::runtime_error
// when no factory can be made.
GraphicsFactory* GetGraphicsFactory();
// Returns the existing factory, else makes one for `kind`.
GraphicsFactory* CreateGraphicsFactory(int32_t kind);
// Deletes the factory and everything it still owns.
void DestroyGraphicsFactory();
// True while a factory exists (no factory is made).
bool HasGraphicsFactory();

void SelectDeviceKind(int32_t kind);
int32_t GetDeviceKind();
int32_t GetApiFamily();

// Reports "Creater out of memory" and throws std::runtime_error.
[[noreturn]] void FailCreation();

// How the factory of an API family is made (installed by the module or by tests).
using GraphicsFactoryCreator = GraphicsFactory* (*)();
// Sets the creator for both API families.
void SetGraphicsFactoryCreator(GraphicsFactoryCreator creator);
void SetGraphicsFactoryCreator(int32_t apiFamily, GraphicsFactoryCreator creator);
