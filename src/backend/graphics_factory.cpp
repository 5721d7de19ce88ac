/*
 * Keeps one graphics factory and controls its lifetime. The first request builds it through the
 * creator installed for the API family of the device kind, so a creator must be set before that.
 * Later requests return the same object whatever kind they ask for. Selecting a different kind
 * destroys the factory, and the next request builds one for the new kind.
 */
#include "backend/graphics_factory.h"

#include <stdexcept>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/messages.h"

namespace {
GraphicsFactory* g_graphicsFactory = nullptr;
GraphicsFactoryCreator g_direct3DCreator = nullptr;
GraphicsFactoryCreator g_openGLCreator = nullptr;

bool IsDirect3DKind(int32_t kind) { return kind >= 9 && kind <= 15; }
} // namespace

void FailCreation() {
    ReportError("Creater out of memory");
    throw std::runtime_error("Creater out of memory");
}

// Virtual calls from a base destructor reach the versions in this class, so an override in a
// derived factory does not run from here.
GraphicsFactory::~GraphicsFactory() {
    DestroyContext();
    DestroyRenderer();
    DestroyCombiner();
    DestroyBlender();
}

void GraphicsFactory::DestroyContext() {
    if (context != nullptr) {
        // The global is cleared before the delete so that code run by the destructor cannot pick
        // up a context that is being torn down.
        if (g_currentGraphicsContext == context) g_currentGraphicsContext = nullptr;
        delete context;
        context = nullptr;
        g_currentGraphicsContext = nullptr;
    }
    // The emulator must outlive the context, whose destructor asks it to delete the render texture
    // surfaces.
    if (g_frameBufferEmulator != nullptr) {
        delete g_frameBufferEmulator;
        g_frameBufferEmulator = nullptr;
    }
}

void GraphicsFactory::DestroyRenderer() {
    if (renderer != nullptr) {
        Render* doomed = renderer;
        // Both pointers to the renderer are null before its destructor runs, and a repeated call
        // finds nothing to do.
        renderer = nullptr;
        if (g_pRender == doomed) g_pRender = nullptr;
        delete doomed;
        g_pRender = nullptr;
        g_renderNestingDepth = 0;
    }
}

void GraphicsFactory::DestroyCombiner() {
    delete combiner;
    combiner = nullptr;
}

void GraphicsFactory::DestroyBlender() {
    delete blender;
    blender = nullptr;
}

GraphicsFactory* CreateGraphicsFactory(int32_t kind) {
    if (g_graphicsFactory != nullptr) return g_graphicsFactory;
    if (kind > 15 || kind < 0) {
        // Reported and served as the Direct3D default instead of ending the host.
        ReportError("Error builder type");
        kind = 9;
    }
    GraphicsFactoryCreator creator = IsDirect3DKind(kind) ? g_direct3DCreator : g_openGLCreator;
    GraphicsFactory* factory = creator ? creator() : nullptr;
    // A missing creator and a creator that returns null both end here. The throw leaves the global
    // null, so a later request tries again.
    if (factory == nullptr) FailCreation();
    g_graphicsFactory = factory;
    return factory;
}

GraphicsFactory* GetGraphicsFactory() {
    if (g_graphicsFactory != nullptr) return g_graphicsFactory;
    return CreateGraphicsFactory(g_deviceKind);
}

void DestroyGraphicsFactory() {
    GraphicsFactory* doomed = g_graphicsFactory;
    // Cleared first, so HasGraphicsFactory already answers false while the destructors run.
    g_graphicsFactory = nullptr;
    delete doomed;
}

bool HasGraphicsFactory() { return g_graphicsFactory != nullptr; }

void SelectDeviceKind(int32_t kind) {
    if (kind != g_deviceKind && g_graphicsFactory != nullptr) DestroyGraphicsFactory();
    g_deviceKind = kind;
    // Kind 12 selects Direct3D and kind 3 OpenGL; a kind outside 0 to 15 leaves the family as it
    // was.
    if (IsDirect3DKind(kind))
        g_apiFamily = kApiFamilyDirect3D;
    else if (kind >= 0 && kind <= 8)
        g_apiFamily = kApiFamilyOpenGL;
}

int32_t GetDeviceKind() { return g_deviceKind; }
int32_t GetApiFamily() { return g_apiFamily; }

void SetGraphicsFactoryCreator(GraphicsFactoryCreator creator) {
    g_direct3DCreator = creator;
    g_openGLCreator = creator;
}

void SetGraphicsFactoryCreator(int32_t apiFamily, GraphicsFactoryCreator creator) {
    if (apiFamily == kApiFamilyDirect3D)
        g_direct3DCreator = creator;
    else
        g_openGLCreator = creator;
}
