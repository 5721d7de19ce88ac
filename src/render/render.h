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
// Nesting of BeginDrawing / EndDrawing; cleared with g_pRender.
extern int32_t g_renderNestingDepth;
