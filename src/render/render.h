// The base renderer; the API renderers derive from it.
#pragma once

#include <cstdint>

class Render {
  public:
    virtual ~Render() = default;

    virtual void SetUpDevice() = 0;
    virtual void ComputeWindowViewport() = 0;
    // Draws the frame buffer the VI shows (or a given RDRAM area) over the window.
    virtual void DrawRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                                      unsigned height) = 0;
    virtual void SaveScreenshot(const char* path) = 0;
};

extern Render* g_pRender;

// Loads and transforms `count` 16-byte vertices from RDRAM into slots first onwards.
using VertexTransformRoutine = void (*)(uint32_t address, uint32_t first, uint32_t count);
extern VertexTransformRoutine g_vertexTransformRoutine;
void ProcessVertexDataGeneric(uint32_t address, uint32_t first, uint32_t count);
void ProcessVertexDataSse(uint32_t address, uint32_t first, uint32_t count);
