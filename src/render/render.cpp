#include "render/render.h"

Render* g_pRender = nullptr;
int32_t g_renderNestingDepth = 0;
