#include "render/render.h"

Render* g_pRender = nullptr;

// Placeholders until the vertex pipeline is built.
void ProcessVertexDataGeneric(uint32_t, uint32_t, uint32_t) {}
void ProcessVertexDataSse(uint32_t, uint32_t, uint32_t) {}

VertexTransformRoutine g_vertexTransformRoutine = ProcessVertexDataGeneric;
