// Recording stand-ins for the graphics factory, context and renderer.
#pragma once

#include <string>
#include <vector>

#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "backend/render_texture_surface.h"
#include "recording_render.h"
#include "render/render.h"

struct DeviceLog {
    std::vector<std::string> calls;
    int presents = 0;
    bool failOpenDisplay = false;
    bool throwInMakeRenderer = false;
    bool startFullScreen = false;
    // Device textures: memory-backed, 16-bit when asked, none when failTextures is set.
    bool failTextures = false;
    bool sixteenBitTextures = false;
    int texturesMade = 0;
    // Render-texture surfaces: none when failSurfaces is set; binding fails with failBind.
    bool failSurfaces = false;
    bool failBind = false;
    int surfacesMade = 0;
    int surfacesDeleted = 0;
    void Clear() {
        calls.clear();
        presents = 0;
    }
};

extern DeviceLog g_deviceLog;

class FakeContext : public GraphicsContext {
  public:
    bool OpenDisplay(HostHandle, HostHandle, uint32_t w, uint32_t h, bool windowed) override;
    void CloseDisplay() override;
    int SwitchScreenMode() override;
    void ClearTargets(uint32_t flags, uint32_t color, float depth) override;
    void PresentFrame(int flags) override;
};

class FakeRender : public RecordingRender {
  public:
    void SetUpDevice() override;
    void ComputeWindowViewport() override;
    void DrawRdramFrameBuffer(int useViOrigin, unsigned, unsigned, unsigned, unsigned) override;
    void SaveScreenshot(const char* path) override;
};

// A surface of plain memory that logs its binds, copies and write-backs.
class FakeRenderTextureSurface : public RenderTextureSurface {
  public:
    FakeRenderTextureSurface(uint32_t width, uint32_t height, RenderTextureRecord* record,
                             int32_t usage);
    ~FakeRenderTextureSurface() override;
    bool BindAsRenderTarget(bool on) override;
    void CopyIntoCachedTexture(CachedTexture* entry) override;
    void WriteToRdram(int32_t index) override;
};

class FakeFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override;
    Render* MakeRenderer() override;
    void DestroyRenderer() override;
    void DestroyContext() override;
    ColorCombiner* MakeCombiner(Render* renderer) override;
    AlphaBlender* MakeBlender(Render* renderer) override;
    DeviceTexture* MakeTexture(uint32_t width, uint32_t height, int32_t usage) override;
    RenderTextureSurface* MakeRenderTextureSurface(uint32_t width, uint32_t height,
                                                   RenderTextureRecord* record,
                                                   int32_t usage) override;
};

// How FakeFactory::MakeTexture makes textures (null: it makes none).
using FakeTextureMaker = DeviceTexture* (*)(uint32_t width, uint32_t height, int32_t usage);
extern FakeTextureMaker g_fakeTextureMaker;

// Makes GetGraphicsFactory build a FakeFactory (or fail when `available` is false).
void UseFakeDevices(bool available = true);

// Empties every call list the fakes keep: the renderer's operations, the blender's calls
// and the device log. Harnesses that run many inputs call it between them.
void ClearRecordings(RecordingRender* render);
