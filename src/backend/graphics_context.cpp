#include "backend/graphics_context.h"

GraphicsContext* g_graphicsContext = nullptr;
