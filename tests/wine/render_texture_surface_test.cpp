// Render-texture surfaces and the read-backs into RDRAM on real devices (wined3d and Mesa
// under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/direct3d/direct3d_frame_buffer_emulator.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/direct3d/direct3d_graphics_factory.h"
#include "backend/direct3d/direct3d_render_texture_surface.h"
#include "backend/display_modes.h"
#include "backend/graphics_factory.h"
#include "backend/render_texture_records.h"
#include "backend/win/host_window_win.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "render/render.h"
#include "shell/options.h"
#include "shell/rdram_access.h"
#include "test_host_window.h"
#include "texture/direct3d/direct3d_device_texture.h"

namespace {

using wine_test::QuietPlatform;
using wine_test::TestHostWindow;

// RDRAM of 4 MB, as the host hands it over.
class TestRdram {
  public:
    // The three pointers of g_rdram are byte, half-word and word views of the one vector, so a
    // value stored through one is seen through the others. The vector gets its full size here and
    // must not be resized later: a reallocation would leave all three pointing at freed memory.
    TestRdram() : bytes_(0x400000, 0) {
        g_rdram = {bytes_.data(), reinterpret_cast<uint16_t*>(bytes_.data()),
                   reinterpret_cast<uint32_t*>(bytes_.data())};
        g_rdramSize = uint32_t(bytes_.size());
    }
    // The pointers are cleared while bytes_ still exists, since members are destroyed after the
    // destructor's body. Later code then meets null rather than freed memory.
    ~TestRdram() { g_rdram = {}; }

  private:
    std::vector<uint8_t> bytes_;
};

// The options and state are globals shared by every test in the process, so the fixture calls this
// before it opens a device. The plain option structures are zeroed and then given the few values
// set here, while the runtime state is assigned from a fresh object, which also applies any
// default member values it has.
void ResetOptions() {
    std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
    g_pluginOptions.FrameBufferType = 1;
    g_pluginOptions.ForceSoftwareClipper = 1;
    std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
    std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
    std::memset(&g_displayState, 0, sizeof g_displayState);
    g_displayState.windowedWidth = 640;
    g_displayState.windowedHeight = 480;
    g_runtimeState = PluginRuntimeState{};
    g_runtimeState.displayListCount = 1;
}

// Gives each test a real Direct3D 9 device on a test window, with a 640 x 480 display, cleared
// options and its own RDRAM. The graphics context is created in SetUp and deleted in TearDown. The
// emulator is a plain member that the global pointer merely borrows, so that pointer must be
// cleared before the fixture goes.
class Direct3DSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallWindowsHostWindowServices();
        ResetOptions();
        std::memset(&g_hostInfo, 0, sizeof g_hostInfo);
        g_hostInfo.mainWindow = host.main;
        g_hostInfo.statusBar = host.status;
        CaptureHostWindowLayout();
        ListDisplayModes();
        InstallDirect3DBackEnd();
        SelectDeviceKind(9);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body but still run TearDown.
        // That is why context starts as null: deleting it is then harmless even if it was never
        // made.
        ASSERT_NE(GetGraphicsFactory(), nullptr);
        context = new Direct3DGraphicsContext;
        // Both globals are set before OpenDisplay, so whatever runs while the display opens
        // already finds this test's context and emulator.
        g_currentGraphicsContext = context;
        g_frameBufferEmulator = &emulator;
        ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 640, 480, true));
        device = context->device;
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        // Tracking is reset first, while the context and its device still exist. The factory goes
        // last, after the context has been deleted.
        emulator.ResetTracking();
        g_frameBufferEmulator = nullptr;
        delete context;
        g_currentGraphicsContext = nullptr;
        DestroyGraphicsFactory();
    }

    // A pixel of a render-target or back-buffer surface, read through system memory.
    uint32_t ReadPixel(IDirect3DSurface9* surface, uint32_t x, uint32_t y) {
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // If any step below fails, this value comes back masked to 0xADBEEF, a colour no test here
        // expects, so a failed read shows up as a wrong pixel.
        uint32_t pixel = 0xDEADBEEF;
        // GetRenderTargetData copies into a system-memory surface of the same size and format as
        // its source, so the copy is made from the source's own description. Locking the copy also
        // works where the render target itself could not be locked.
        if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                          D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(surface, copy))) {
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                // Pitch is a row's length in bytes and may exceed width * 4, so the row is found
                // by byte arithmetic and only then indexed as 32-bit pixels. This needs a surface
                // format of four bytes a pixel.
                pixel = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
                copy->UnlockRect();
            }
        }
        if (copy) copy->Release();
        // The top byte is alpha, or undefined in an X8R8G8B8 surface, so callers compare just the
        // 24 colour bits.
        return pixel & 0x00FFFFFF;
    }
    uint32_t ReadTexturePixel(Direct3DRenderTextureSurface& surface, uint32_t x, uint32_t y) {
        // GetSurfaceLevel adds a reference to the level. It must be released here, because a
        // default-pool object that stays referenced makes a later device reset fail.
        IDirect3DSurface9* level = nullptr;
        surface.Texture()->Texture()->GetSurfaceLevel(0, &level);
        const uint32_t pixel = ReadPixel(level, x, y);
        level->Release();
        return pixel;
    }
    void ClearRect(LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR color) {
        // Clear acts on whatever target is bound at the moment and is clipped to the viewport. The
        // right and bottom edges are exclusive, so rectangles that share an edge value meet
        // without overlapping. The depth buffer is left alone, as just the target flag is passed.
        const D3DRECT r{left, top, right, bottom};
        device->Clear(1, &r, D3DCLEAR_TARGET, color, 1.0f, 0);
    }
    // A 16-bit RGBA render texture record of `width` x `height` at `address`.
    static void SetUpRecord(RenderTextureRecord& r, uint32_t address, uint32_t width,
                            uint32_t height) {
        // The last field is the row length in bytes at two bytes a pixel: a width of 64 gives 128.
        // Image and buffer sizes are equal and the scales are 1, so one surface pixel stands for
        // one RDRAM pixel.
        r.image = ImageDescriptor{0, 2, width, address, width * 2};
        r.imageWidth = r.bufferWidth = width;
        r.imageHeight = r.bufferHeight = height;
        r.bufferScaleX = r.bufferScaleY = 1.0f;
        r.heightSource = 0xED;
        r.inUse = 1;
    }

    // Members are built in this order before SetUp and destroyed in reverse after TearDown, so the
    // window and the RDRAM outlive the context that TearDown deletes.
    QuietPlatform platform;
    TestHostWindow host;
    TestRdram rdram;
    Direct3DGraphicsContext* context = nullptr;
    IDirect3DDevice9* device = nullptr;
    Direct3DFrameBufferEmulator emulator;
};

// Binding replaces the device's render target with level 0 of the surface's texture and keeps the
// old target in savedBackBuffer. Unbinding puts it back and clears that field. The test follows
// this by comparing the interface pointers the device hands out.
TEST_F(Direct3DSurfaceTest, BindsOnceAsRenderTargetAndUnbindsToTheBackBuffer) {
    Direct3DRenderTextureSurface surface(64, 48, &g_renderTextures[0], 1);
    ASSERT_EQ(surface.width, 64u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)));
    EXPECT_TRUE(surface.BindAsRenderTarget(false)); // not bound: nothing changes
    ASSERT_TRUE(surface.BindAsRenderTarget(true));
    IDirect3DSurface9* saved = surface.savedBackBuffer;
    EXPECT_EQ(saved, back);
    // A second bind must not save the target again. It would store the texture's own level as the
    // back buffer, and unbinding could then no longer return to the real one.
    EXPECT_TRUE(surface.BindAsRenderTarget(true));
    EXPECT_EQ(surface.savedBackBuffer, saved);
    IDirect3DSurface9* target = nullptr;
    device->GetRenderTarget(0, &target);
    IDirect3DSurface9* level = nullptr;
    surface.Texture()->Texture()->GetSurfaceLevel(0, &level);
    EXPECT_EQ(target, level);
    target->Release();
    level->Release();
    context->ClearTargets(1, 0xFFFF0000, 1.0f);
    ASSERT_TRUE(surface.BindAsRenderTarget(false));
    EXPECT_EQ(surface.savedBackBuffer, nullptr);
    device->GetRenderTarget(0, &target);
    EXPECT_EQ(target, back);
    target->Release();
    back->Release();
    // (63, 47) is the last pixel of the 64 x 48 picture, so its colour shows that the clear
    // reached the far corner of the texture and not the back buffer.
    EXPECT_EQ(ReadTexturePixel(surface, 63, 47), 0xFF0000u);

    // The last constructor argument tells the two uses apart: a surface made with 1 can be bound
    // as a target, while one made with 2 refuses.
    Direct3DRenderTextureSurface copy(64, 48, &g_renderTextures[1], 2);
    EXPECT_FALSE(copy.BindAsRenderTarget(true));
}

// Direct3D 9 wants a depth surface at least as large as the render target. The one made with the
// 640 x 480 back buffer can serve 64 x 48 but not 1024 x 1024, so it must be taken off for the
// large target and put back on unbinding.
TEST_F(Direct3DSurfaceTest, TargetLargerThanTheDepthSurfaceIsBoundWithoutIt) {
    IDirect3DSurface9* depth = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->GetDepthStencilSurface(&depth)));
    Direct3DRenderTextureSurface small(64, 48, &g_renderTextures[0], 1);
    ASSERT_TRUE(small.BindAsRenderTarget(true));
    IDirect3DSurface9* during = nullptr;
    EXPECT_TRUE(SUCCEEDED(device->GetDepthStencilSurface(&during)));
    EXPECT_EQ(during, depth); // the back buffer's depth surface serves a smaller target
    if (during) during->Release();
    ASSERT_TRUE(small.BindAsRenderTarget(false));
    Direct3DRenderTextureSurface large(1024, 1024, &g_renderTextures[1], 1);
    ASSERT_EQ(large.width, 1024u);
    ASSERT_TRUE(large.BindAsRenderTarget(true));
    // The pointer still holds the value released above. It is cleared so that a call which finds
    // no depth surface cannot leave the old value to be checked and released again.
    during = nullptr;
    device->GetDepthStencilSurface(&during);
    EXPECT_EQ(during, nullptr);
    if (during) during->Release();
    context->ClearTargets(1, 0xFF00FF00, 1.0f);
    ASSERT_TRUE(large.BindAsRenderTarget(false));
    IDirect3DSurface9* after = nullptr;
    EXPECT_TRUE(SUCCEEDED(device->GetDepthStencilSurface(&after)));
    EXPECT_EQ(after, depth);
    if (after) after->Release();
    depth->Release();
    // (1000, 1000) lies outside 640 x 480, so the colour there shows that drawing was not clipped
    // to the back buffer's size.
    EXPECT_EQ(ReadTexturePixel(large, 1000, 1000), 0x00FF00u);
}

TEST_F(Direct3DSurfaceTest, WritesItsPictureIntoRdramAs5551RowsInOrder) {
    RenderTextureRecord& r = g_renderTextures[0];
    SetUpRecord(r, 0x10000, 64, 48);
    r.surface = GetGraphicsFactory()->MakeRenderTextureSurface(64, 48, &r, 1);
    ASSERT_NE(r.surface, nullptr);
    ASSERT_TRUE(r.surface->BindAsRenderTarget(true));
    ClearRect(0, 0, 64, 24, 0xFFFF0000);  // top half red
    ClearRect(0, 24, 64, 48, 0xFF0000FF); // bottom half blue
    ASSERT_TRUE(r.surface->BindAsRenderTarget(false));
    // The image takes 64 * 48 * 2 = 6144 bytes (0x1800), so this half-word sits at 0x11800. It
    // must still read 0x1234 at the end, or the write-back ran past the image.
    WriteRdramHalf(0x10000 + 64 * 48 * 2, 0x1234); // just after the image
    g_effectiveGameOptions.renderTextureWriteBack = 0;
    r.surface->WriteToRdram(0);
    EXPECT_EQ(ReadRdramHalf(0x10000), 0); // written back only when asked
    g_effectiveGameOptions.renderTextureWriteBack = 1;
    r.surface->WriteToRdram(0);
    // In 5551 form red fills bits 11 to 15 and alpha is bit 0, so opaque red is 0xF800 + 1. Opaque
    // blue is 31 << 1 with the alpha bit, 0x003F. The offsets checked are the first and last
    // pixels of each half: (23 * 64 + 63) * 2 = 3070 is the last red one and 24 * 64 * 2 = 3072
    // the first blue one.
    EXPECT_EQ(ReadRdramHalf(0x10000), 0xF801);
    EXPECT_EQ(ReadRdramHalf(0x10000 + (23 * 64 + 63) * 2), 0xF801);
    EXPECT_EQ(ReadRdramHalf(0x10000 + 24 * 64 * 2), 0x003F);
    EXPECT_EQ(ReadRdramHalf(0x10000 + (47 * 64 + 63) * 2), 0x003F);
    EXPECT_EQ(ReadRdramHalf(0x10000 + 64 * 48 * 2), 0x1234);
}

// The place to copy from is worked out from the entry's address relative to the image's. The
// offset of 272 bytes is 136 pixels, that is 2 rows of 64 and 8 more, so the 32 x 16 texture takes
// columns 8 to 39 of rows 2 to 17.
TEST_F(Direct3DSurfaceTest, CopiesTheTexturesRectangleIntoACacheEntry) {
    RenderTextureRecord& r = g_renderTextures[0];
    SetUpRecord(r, 0x10000, 64, 48);
    r.surface = GetGraphicsFactory()->MakeRenderTextureSurface(64, 48, &r, 1);
    ASSERT_NE(r.surface, nullptr);
    ASSERT_TRUE(r.surface->BindAsRenderTarget(true));
    ClearRect(0, 0, 32, 48, 0xFFFF0000);
    ClearRect(32, 0, 64, 48, 0xFF00FF00);
    ASSERT_TRUE(r.surface->BindAsRenderTarget(false));
    CachedTexture entry{};
    auto texture = std::make_unique<Direct3DDeviceTexture>(32, 16, 0);
    // The entry gets a bare pointer; the unique_ptr keeps ownership and must outlive the copy and
    // the lock below.
    entry.deviceTexture = texture.get();
    entry.key.address = 0x10000 + 2 * 64 * 2 + 8 * 2; // row 2, column 8
    entry.key.convertWidth = 32;
    entry.key.convertHeight = 16;
    r.surface->CopyIntoCachedTexture(&entry);
    TextureLockInfo info{};
    ASSERT_TRUE(texture->Lock(info));
    auto texel = [&](uint32_t x, uint32_t y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(info.pixels) +
                                                 y * info.pitch)[x] &
               0x00FFFFFF;
    };
    // Texel x shows surface column x + 8, so the red and green halves, which meet at column 32,
    // meet at texel 24 here.
    EXPECT_EQ(texel(0, 0), 0xFF0000u);   // column 8
    EXPECT_EQ(texel(23, 15), 0xFF0000u); // column 31
    EXPECT_EQ(texel(24, 0), 0x00FF00u);  // column 32
    EXPECT_EQ(texel(31, 15), 0x00FF00u);
    texture->Unlock(info);
}

TEST_F(Direct3DSurfaceTest, NoSurfaceLargerThanTheDeviceAllows) {
    const uint32_t tooWide = g_direct3DCaps.MaxTextureWidth * 2;
    // Were the device limits still zero, the doubled width would be zero too and the refusal below
    // would say nothing about size.
    ASSERT_GT(tooWide, 0u);
    EXPECT_EQ(GetGraphicsFactory()->MakeRenderTextureSurface(tooWide, 16, &g_renderTextures[0], 1),
              nullptr);
    // The caller owns what the factory returns, hence the unique_ptr. That a 16 x 16 surface is
    // made shows the refusal above came from the width.
    std::unique_ptr<RenderTextureSurface> small(
        GetGraphicsFactory()->MakeRenderTextureSurface(16, 16, &g_renderTextures[0], 2));
    EXPECT_NE(small, nullptr);
}

TEST_F(Direct3DSurfaceTest, BackBufferIsReadIntoRdram) {
    context->ClearTargets(1, 0xFFFF0000, 1.0f);
    ClearRect(0, 240, 640, 480, 0xFF00FF00); // the lower half green
    D3DSURFACE_DESC desc = context->backBufferDesc;
    // The 640 x 480 back buffer shrinks two to one each way into a 320 x 240 image, so the colour
    // border at row 240 lands on row 120. The last red pixel is then (319, 119) and the first
    // green one (0, 120).
    emulator.WriteBackBufferToRdram(WholeImageWriteBack(0x20000, 0, 2, 320, 240, 640, 480));
    // An X8R8G8B8 back buffer's alpha byte is not defined: only the colour bits are compared.
    const uint16_t mask = desc.Format == D3DFMT_A8R8G8B8 ? 0xFFFF : 0xFFFE;
    // The mask 0xFFFE drops bit 0, the alpha bit of a 5551 pixel. Opaque green is 31 << 6 with
    // that bit, 0x07C1.
    EXPECT_EQ(ReadRdramHalf(0x20000) & mask, 0xF801 & mask);
    EXPECT_EQ(ReadRdramHalf(0x20000 + (119 * 320 + 319) * 2) & mask, 0xF801 & mask);
    EXPECT_EQ(ReadRdramHalf(0x20000 + 120 * 320 * 2) & mask, 0x07C1 & mask);
    EXPECT_EQ(ReadRdramHalf(0x20000 + (239 * 320 + 319) * 2) & mask, 0x07C1 & mask);
}

// An off-screen colour image drawn into through the emulation, with its surface.
class Direct3DRenderTextureFlowTest : public Direct3DSurfaceTest {
  protected:
    // Turns the emulation on, then announces a 64-pixel-wide colour image and makes it the target.
    // The descriptor has no height, so the 64 x 48 scissor is set before the image is announced.
    // The ASSERT inside leaves just this helper, not the test, so callers must check the outcome
    // themselves.
    void StartOffscreenImage(uint32_t address) {
        g_effectiveGameOptions.frameBufferEmulationOn = 1;
        g_effectiveGameOptions.renderToTextureLevel = 2;
        g_effectiveGameOptions.renderToTextureOn = 1;
        g_effectiveGameOptions.checkRenderTextures = 1;
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = 64;
        g_rdpScissor.bottom = 48;
        g_runtimeState.displayListCount = 100;
        emulator.OnColorImageChange(ImageDescriptor{0, 2, 64, address, 128});
        ASSERT_EQ(g_runtimeState.renderTextureActive, 1);
        emulator.ActivateRenderTexture();
    }
};

TEST_F(Direct3DRenderTextureFlowTest, DeletingABoundSurfaceEndsItsRenderTextureUnsaved) {
    StartOffscreenImage(0x30000);
    ASSERT_EQ(emulator.renderingToTexture, 1);
    ASSERT_NE(g_currentRenderTexture, nullptr);
    ASSERT_NE(g_currentRenderTexture->surface, nullptr);
    g_runtimeState.drewIntoRenderTexture = g_runtimeState.drewTexturedIntoRenderTexture = 1;
    // The index is read before the drop, because the record is looked up by it afterwards.
    const int32_t index = emulator.currentRenderTextureIndex;
    emulator.DropRenderTexture(index);
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    EXPECT_EQ(emulator.renderingToTexture, 0);
    EXPECT_EQ(g_renderTextures[index].inUse, 0);
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    device->GetRenderTarget(0, &target);
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Dropping the record must also unbind its surface; otherwise the device would go on drawing
    // into a texture nobody tracks.
    EXPECT_EQ(target, back);
    target->Release();
    back->Release();
}

TEST_F(Direct3DRenderTextureFlowTest, ScissorViewportStaysInsideTheBoundTarget) {
    Render* renderer = GetGraphicsFactory()->MakeRenderer();
    ASSERT_NE(renderer, nullptr);
    StartOffscreenImage(0x30000); // a 64 x 48 target, drawn at scale 1
    ASSERT_EQ(emulator.renderingToTexture, 1);
    // The scissor (10, 10)-(64, 48) takes 55 x 39 pixels from (10, 10): cut to the target.
    g_rdpScissor.left = g_rdpScissor.top = 10;
    g_runtimeState.scissorState = 0;
    renderer->SetScissorFromRdp(true);
    D3DVIEWPORT9 viewport{};
    ASSERT_TRUE(SUCCEEDED(device->GetViewport(&viewport)));
    // From 10 the inclusive scissor would end at 65 and 49, past the 64 x 48 target, and Direct3D
    // 9 refuses a viewport that leaves its target. Cut to size, it is 64 - 10 = 54 wide and 48 -
    // 10 = 38 high.
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Y, 10u);
    EXPECT_EQ(viewport.Width, 54u);
    EXPECT_EQ(viewport.Height, 38u);
    g_runtimeState.drewIntoRenderTexture = g_runtimeState.drewTexturedIntoRenderTexture = 1;
    emulator.FinishRenderTexture(true);
    // The renderer came from the factory and goes back through it, so the test never deletes the
    // pointer.
    GetGraphicsFactory()->DestroyRenderer();
}

TEST_F(Direct3DRenderTextureFlowTest, ResetReleasesRenderTargetsAndLaterOnesAreMadeAgain) {
    StartOffscreenImage(0x30000);
    ASSERT_EQ(emulator.renderingToTexture, 1);
    // A reset fails while any default-pool object is alive.
    ASSERT_TRUE(SUCCEEDED(context->RecoverLostDevice()));
    // All records are checked, not just the active one, since a surface left in any slot would
    // point at an object of the device before its reset.
    for (const RenderTextureRecord& r : g_renderTextures) {
        EXPECT_EQ(r.inUse, 0);
        EXPECT_EQ(r.surface, nullptr);
    }
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    StartOffscreenImage(0x40000);
    ASSERT_NE(g_currentRenderTexture, nullptr);
    ASSERT_NE(g_currentRenderTexture->surface, nullptr);
    EXPECT_TRUE(g_currentRenderTexture->surface->IsBoundAsTarget());
    context->ClearTargets(1, 0xFF00FF00, 1.0f);
    g_runtimeState.drewIntoRenderTexture = g_runtimeState.drewTexturedIntoRenderTexture = 1;
    emulator.FinishRenderTexture(true);
    // The address is 100 bytes into the image, pixel 50 of its first row, so the search has to
    // match by range and not by start address alone.
    const int32_t found = emulator.FindRenderTextureAt(0x40000 + 100, true);
    ASSERT_GE(found, 0);
    // The downcast holds because SetUp installed the Direct3D back end, whose factory makes this
    // type of surface.
    auto* surface = static_cast<Direct3DRenderTextureSurface*>(g_renderTextures[found].surface);
    EXPECT_EQ(ReadTexturePixel(*surface, 10, 10), 0x00FF00u);
}

} // namespace
