#include "backend/graphics_factory.h"

#include <stdexcept>

namespace {
GraphicsFactory* g_graphicsFactory = nullptr;
GraphicsFactoryCreator g_factoryCreator = nullptr;
} // namespace

int32_t g_deviceKind = 9;
int32_t g_apiFamily = 9;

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

void SelectDeviceKind(int32_t kind) {
    if (kind != g_deviceKind && g_graphicsFactory != nullptr) DestroyGraphicsFactory();
    g_deviceKind = kind;
    if (kind >= 9 && kind <= 15)
        g_apiFamily = 9;
    else if (kind >= 0 && kind <= 8)
        g_apiFamily = 0;
}

int32_t GetDeviceKind() { return g_deviceKind; }

int32_t GetApiFamily() { return g_apiFamily; }
