// The one object that makes a consistent set of context, renderer, combiner and blender.
#pragma once

#include <cstdint>

class GraphicsContext;
class Render;

class GraphicsFactory {
  public:
    virtual ~GraphicsFactory() = default;

    virtual GraphicsContext* MakeContext() = 0;
    virtual Render* MakeRenderer() = 0;
    virtual void DestroyRenderer() = 0;
    virtual void DestroyContext() = 0;
};

// Makes the factory for the current device kind on first use; throws
// std::runtime_error when no factory can be made.
GraphicsFactory* GetGraphicsFactory();
void DestroyGraphicsFactory();

// How the factory for the current device kind is made (set by the module or by tests).
using GraphicsFactoryCreator = GraphicsFactory* (*)();
void SetGraphicsFactoryCreator(GraphicsFactoryCreator creator);

// Device kind: 9 to 15 Direct3D 9, 0 to 8 OpenGL. API family: 9 Direct3D, 0 OpenGL.
extern int32_t g_deviceKind;
extern int32_t g_apiFamily;
void SelectDeviceKind(int32_t kind);
int32_t GetDeviceKind();
int32_t GetApiFamily();
