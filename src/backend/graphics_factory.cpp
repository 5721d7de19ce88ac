#include "backend/graphics_factory.h"

#include <stdexcept>

namespace {
GraphicsFactory* g_graphicsFactory = nullptr;
GraphicsFactoryCreator g_factoryCreator = nullptr;
} // namespace

GraphicsFactory* GetGraphicsFactory() {
    if (g_graphicsFactory == nullptr) {
        if (g_factoryCreator == nullptr) throw std::runtime_error("Creater out of memory");
        g_graphicsFactory = g_factoryCreator();
        if (g_graphicsFactory == nullptr) throw std::runtime_error("Creater out of memory");
    }
    return g_graphicsFactory;
}

void DestroyGraphicsFactory() {
    delete g_graphicsFactory;
    g_graphicsFactory = nullptr;
}

void SetGraphicsFactoryCreator(GraphicsFactoryCreator creator) { g_factoryCreator = creator; }
int32_t g_apiFamily = 9;
