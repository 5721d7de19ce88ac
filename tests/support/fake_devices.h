// Recording stand-ins for the graphics factory, context and renderer.
#pragma once

#include <string>
#include <vector>

#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "recording_render.h"
#include "render/render.h"

struct DeviceLog {
    std::vector<std::string> calls;
    int presents = 0;
    bool failOpenDisplay = false;
    bool throwInMakeRenderer = false;
    bool startFullScreen = false;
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

class FakeFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override;
    Render* MakeRenderer() override;
    DeviceTexture* MakeTexture(uint32_t, uint32_t, int32_t) override { return nullptr; }
    void DestroyRenderer() override;
    void DestroyContext() override;
    ColorCombiner* MakeCombiner(Render* renderer) override;
    AlphaBlender* MakeBlender(Render* renderer) override;
    void DestroyCombiner() override;
    void DestroyBlender() override;
};

// Makes GetGraphicsFactory build a FakeFactory (or fail when `available` is false).
void UseFakeDevices(bool available = true);
