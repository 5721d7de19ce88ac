#include "render/render.h"

Render* g_pRender = nullptr;
