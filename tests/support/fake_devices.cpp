/*
 * Stands in for the graphics back end in native tests: device calls append text to
 * g_deviceLog.calls, and flags in the same log decide which of them fail. UseFakeDevices registers
 * a creator for FakeFactory, whose methods build the fakes and publish them through globals such
 * as g_graphicsContext and g_pRender. Tests set the flags before the call they should affect and
 * read the log afterwards.
 */
#include "fake_devices.h"

#include "shell/host_records.h"
#include "texture/memory_device_texture.h"

DeviceLog g_deviceLog;

bool FakeContext::OpenDisplay(HostHandle, HostHandle, uint32_t w, uint32_t h, bool windowed) {
    g_deviceLog.calls.push_back("OpenDisplay " + std::to_string(w) + "x" + std::to_string(h));
    // The member follows startFullScreen and not the parameter of the same name, and it is set
    // even when failOpenDisplay makes the call return false.
    this->windowed = g_deviceLog.startFullScreen ? 0 : 1;
    return !g_deviceLog.failOpenDisplay;
}
void FakeContext::CloseDisplay() {
    g_deviceLog.calls.push_back("CloseDisplay");
}
// Returns 1 when the display is now full screen: from windowed 1 the member drops to 0,
// "SwitchScreenMode full" is logged and the result is 1.
int FakeContext::SwitchScreenMode() {
    windowed = windowed ? 0 : 1;
    g_deviceLog.calls.push_back(windowed ? "SwitchScreenMode windowed" : "SwitchScreenMode full");
    return windowed ? 0 : 1;
}
void FakeContext::ClearTargets(uint32_t flags, uint32_t color, float) {
    g_deviceLog.calls.push_back("ClearTargets " + std::to_string(flags));
}
void FakeContext::PresentFrame(int) {
    g_deviceLog.presents++;
    g_runtimeState.listRunSincePresent = 0;
    g_runtimeState.framesPresented++;
    g_deviceLog.calls.push_back("PresentFrame");
}

void FakeRender::SetUpDevice() {
    g_deviceLog.calls.push_back("SetUpDevice");
}
void FakeRender::ComputeWindowViewport() {
    g_deviceLog.calls.push_back("ComputeWindowViewport");
}
void FakeRender::DrawRdramFrameBuffer(int useViOrigin, unsigned, unsigned, unsigned, unsigned) {
    g_deviceLog.calls.push_back("DrawRdramFrameBuffer " + std::to_string(useViOrigin));
}
void FakeRender::SaveScreenshot(const char* path) {
    g_deviceLog.calls.push_back(std::string("SaveScreenshot ") + path);
}

GraphicsContext* FakeFactory::MakeContext() {
    g_deviceLog.calls.push_back("MakeContext");
    g_graphicsContext = new FakeContext;
    return g_graphicsContext;
}
Render* FakeFactory::MakeRenderer() {
    g_deviceLog.calls.push_back("MakeRenderer");
    // Thrown after the log entry but before the assignment, so g_pRender keeps its earlier value.
    if (g_deviceLog.throwInMakeRenderer) throw 1;
    g_pRender = new FakeRender;
    return g_pRender;
}
void FakeFactory::DestroyRenderer() {
    g_deviceLog.calls.push_back("DestroyRenderer");
    delete g_pRender;
    // Cleared so that a second call deletes nothing. A test that puts its own renderer in
    // g_pRender and deletes it itself must clear the pointer too, or this would delete it again.
    g_pRender = nullptr;
}
void FakeFactory::DestroyContext() {
    g_deviceLog.calls.push_back("DestroyContext");
    delete g_graphicsContext;
    g_graphicsContext = nullptr;
}

// The factory owns them (and deletes them through DestroyCombiner/DestroyBlender).
ColorCombiner* FakeFactory::MakeCombiner(Render* renderer) {
    // Frees the previous combiner, so repeated calls do not leak. g_fakeCombiner is a second
    // pointer to the same object and must not be deleted through.
    delete combiner;
    g_fakeCombiner = new FakeCombiner(renderer);
    combiner = g_fakeCombiner;
    return combiner;
}
AlphaBlender* FakeFactory::MakeBlender(Render* renderer) {
    delete blender;
    g_fakeBlender = new FakeBlender(renderer);
    blender = g_fakeBlender;
    return blender;
}
FakeTextureMaker g_fakeTextureMaker = nullptr;
DeviceTexture* FakeFactory::MakeTexture(uint32_t width, uint32_t height, int32_t usage) {
    // A custom maker takes over completely: failTextures is not consulted and texturesMade does
    // not move. With a null maker the memory-backed path below is used.
    if (g_fakeTextureMaker) return g_fakeTextureMaker(width, height, usage);
    if (g_deviceLog.failTextures) return nullptr;
    g_deviceLog.texturesMade++;
    return new MemoryDeviceTexture(width, height, usage, g_deviceLog.sixteenBitTextures);
}

FakeRenderTextureSurface::FakeRenderTextureSurface(uint32_t w, uint32_t h,
                                                   RenderTextureRecord* owner, int32_t use)
    : RenderTextureSurface(w, h, owner, use) {
    width = w;
    height = h;
    deviceTexture = new MemoryDeviceTexture(w, h, use);
    g_deviceLog.surfacesMade++;
}

FakeRenderTextureSurface::~FakeRenderTextureSurface() {
    // Must run before the texture goes, and in this body, since virtual calls made from the base
    // destructor no longer reach this class's overrides.
    UnbindOnDelete();
    delete deviceTexture;
    g_deviceLog.surfacesDeleted++;
}

bool FakeRenderTextureSurface::BindAsRenderTarget(bool on) {
    if (usage != kSurfaceUsageRenderTarget) return false;
    // Only changes of state are logged, and failBind only stops a new bind. Binding a 64x32 target
    // twice logs "Bind 64x32" once, and the second call returns true even if failBind was set in
    // between.
    if (on && !boundAsTarget) {
        if (g_deviceLog.failBind) return false;
        g_deviceLog.calls.push_back("Bind " + std::to_string(width) + "x" + std::to_string(height));
    } else if (!on && boundAsTarget) {
        g_deviceLog.calls.push_back("Unbind");
    }
    boundAsTarget = on ? 1 : 0;
    return true;
}

void FakeRenderTextureSurface::CopyIntoCachedTexture(CachedTexture*) {
    g_deviceLog.calls.push_back("CopyIntoCachedTexture");
}

void FakeRenderTextureSurface::WriteToRdram(int32_t index) {
    g_deviceLog.calls.push_back("WriteToRdram " + std::to_string(index));
}

RenderTextureSurface* FakeFactory::MakeRenderTextureSurface(uint32_t width, uint32_t height,
                                                            RenderTextureRecord* record,
                                                            int32_t usage) {
    if (g_deviceLog.failSurfaces) return nullptr;
    return new FakeRenderTextureSurface(width, height, record, usage);
}

namespace {
GraphicsFactory* MakeFakeFactory() {
    return new FakeFactory;
}
} // namespace

void UseFakeDevices(bool available) {
    // Drops the existing factory first, so that one built by an earlier creator does not stay in
    // use.
    DestroyGraphicsFactory();
    SetGraphicsFactoryCreator(available ? &MakeFakeFactory : nullptr);
}

void ClearRecordings(RecordingRender* render) {
    if (render != nullptr) {
        render->ops.clear();
        render->batches.clear();
    }
    if (g_fakeBlender != nullptr) g_fakeBlender->calls.clear();
    // Resets the calls and the present count only; the failure flags and the texture and surface
    // counters carry over to the next input.
    g_deviceLog.Clear();
}
