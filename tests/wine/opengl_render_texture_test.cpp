// OpenGL render-texture surfaces: pixel buffers through WGL (Mesa under Wine and Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/frame_buffer_emulator.h"
#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_render_texture_surface.h"
#include "backend/render_texture_records.h"
#include "backend/win/host_window_win.h"
#include "shell/options.h"
#include "shell/rdram_access.h"
#include "test_host_window.h"
#include "texture/opengl/opengl_device_texture.h"

namespace {

using wine_test::QuietPlatform;
using wine_test::TestHostWindow;

// Opens an OpenGL context on a test host window for each test and checks how render-texture
// surfaces bind and unbind on it. SetUp zeroes the plug-in's global records, fills in a 320 by 240
// window, then publishes the context and emulator through globals before the display opens;
// TearDown undoes this in an order that matters. The tests build surfaces on the first
// render-texture record and compare the current WGL context before, during and after binding.
class OpenGLSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallWindowsHostWindowServices();
        std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
        g_pluginOptions.OpenGLDepthBufferSetting = 16;
        std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
        std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
        std::memset(&g_displayState, 0, sizeof g_displayState);
        g_displayState.windowedWidth = 320;
        g_displayState.windowedHeight = 240;
        std::memset(&g_hostInfo, 0, sizeof g_hostInfo);
        g_hostInfo.mainWindow = host.main;
        g_hostInfo.statusBar = host.status;
        // The buffer gets its full size before its address is taken: a later resize could move it
        // and leave the three views in g_rdram, which alias the same bytes at 8, 16 and 32 bits,
        // dangling.
        rdram.assign(0x400000, 0);
        g_rdram = {rdram.data(), reinterpret_cast<uint16_t*>(rdram.data()),
                   reinterpret_cast<uint32_t*>(rdram.data())};
        g_rdramSize = 0x400000;
        CaptureHostWindowLayout();
        context = new OpenGLGraphicsContext;
        g_currentGraphicsContext = context;
        g_frameBufferEmulator = &emulator;
        // A failure here skips the test body, but TearDown still runs, so CloseDisplay is then
        // called on a context whose opening failed.
        ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true));
    }
    void TearDown() override {
        // Tracking is reset while the context is still open and both globals are set; the context
        // is closed and deleted only afterwards.
        emulator.ResetTracking();
        g_frameBufferEmulator = nullptr;
        context->CloseDisplay();
        delete context;
        g_currentGraphicsContext = nullptr;
        g_rdram = {};
    }

    QuietPlatform platform;
    TestHostWindow host;
    std::vector<uint8_t> rdram;
    // Owned by the fixture: made in SetUp and deleted in TearDown, which runs before the host
    // window member is destroyed.
    OpenGLGraphicsContext* context = nullptr;
    FrameBufferEmulator emulator;
};

// Sides round up to the next power of two, so 320 gives 512 while 256 stays as it is. Zero gives
// 1, so a side is not empty.
TEST_F(OpenGLSurfaceTest, PixelBufferSidesArePowersOfTwo) {
    EXPECT_EQ(PixelBufferSide(320), 512u);
    EXPECT_EQ(PixelBufferSide(240), 256u);
    EXPECT_EQ(PixelBufferSide(256), 256u);
    EXPECT_EQ(PixelBufferSide(1), 1u);
    EXPECT_EQ(PixelBufferSide(0), 1u);
}

TEST_F(OpenGLSurfaceTest, WhatTheDriverOffersForRenderTextures) {
    const bool pbuffer = context->HasWglExtension("WGL_ARB_pbuffer");
    const bool renderTexture = context->HasWglExtension("WGL_ARB_render_texture");
    const bool pixelFormat = context->HasWglExtension("WGL_ARB_pixel_format");
    std::printf("WGL: pbuffer %d, render_texture %d, pixel_format %d\nWGL extensions: %s\n",
                pbuffer, renderTexture, pixelFormat,
                context->wglExtensionString ? context->wglExtensionString : "(none)");
    EXPECT_EQ(pbuffer, wglCreatePbufferARB != nullptr);
    // The pixel-format entry point is expected exactly when render_texture is listed; the
    // pixel_format flag is only printed.
    EXPECT_EQ(renderTexture, wglChoosePixelFormatARB != nullptr);
}

TEST_F(OpenGLSurfaceTest, BackBufferCopiesAreNeverBound) {
    OpenGLRenderTextureSurface copy(64, 48, &g_renderTextures[0], 2);
    ASSERT_NE(copy.ownedTexture, nullptr);
    // The cast brings the owned texture to the base type, so this checks that both members point
    // at one object.
    EXPECT_EQ(copy.deviceTexture, static_cast<DeviceTexture*>(copy.ownedTexture));
    EXPECT_FALSE(copy.BindAsRenderTarget(true));
}

TEST_F(OpenGLSurfaceTest, HiddenDrawingSwitchesNothing) {
    g_effectiveGameOptions.hideOffscreenDrawing = 1;
    OpenGLRenderTextureSurface surface(320, 240, &g_renderTextures[0], 1);
    // The context current before binding is kept for comparison, as a successful bind alone would
    // not show whether drawing was redirected.
    HGLRC before = wglGetCurrentContext();
    ASSERT_TRUE(surface.BindAsRenderTarget(true));
    // The surface counts as bound although it made no pixel buffer, so callers see the same result
    // as for a real target.
    EXPECT_TRUE(surface.IsBoundAsTarget());
    EXPECT_EQ(surface.pbuffer, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), before);
    EXPECT_TRUE(surface.BindAsRenderTarget(false));
    EXPECT_FALSE(surface.IsBoundAsTarget());
}

// Only binding is run here: with Mesa's software rasteriser under Xvfb the first flush of
// a pixel buffer (drawing, reading or leaving it after use) loses the X connection.
TEST_F(OpenGLSurfaceTest, PixelBufferTargetIsMadeAtPowersOfTwoAndSwitchesContexts) {
    g_effectiveGameOptions.hideOffscreenDrawing = 0;
    // Without these entry points no pixel buffer can be made, so the test stops here rather than
    // fail later on the bind.
    ASSERT_NE(wglChoosePixelFormatARB, nullptr);
    ASSERT_NE(wglCreatePbufferARB, nullptr);
    OpenGLRenderTextureSurface surface(320, 240, &g_renderTextures[0], 1);
    EXPECT_EQ(surface.deviceTexture, nullptr);
    HGLRC main = wglGetCurrentContext();
    HDC mainDc = wglGetCurrentDC();
    ASSERT_TRUE(surface.BindAsRenderTarget(true));
    EXPECT_NE(surface.pbuffer, nullptr);
    EXPECT_NE(surface.pbufferDc, nullptr);
    EXPECT_NE(surface.pbufferContext, nullptr);
    // 320 by 240 rounds up side by side to 512 by 256, so the buffer is larger than the surface
    // asked for.
    EXPECT_EQ(surface.pbufferWidth, 512u);
    EXPECT_EQ(surface.pbufferHeight, 256u);
    EXPECT_EQ(wglGetCurrentContext(), surface.pbufferContext);
    EXPECT_TRUE(surface.BindAsRenderTarget(true)); // bound already
    ASSERT_TRUE(surface.BindAsRenderTarget(false));
    // Unbinding must bring back both the context and the device context saved above. The repeated
    // bind in between must not have replaced what the surface returns to.
    EXPECT_EQ(wglGetCurrentContext(), main);
    EXPECT_EQ(wglGetCurrentDC(), mainDc);
    EXPECT_FALSE(surface.IsBoundAsTarget());
    // Bound again, the same pixel buffer serves.
    const HPBUFFERARB made = surface.pbuffer;
    ASSERT_TRUE(surface.BindAsRenderTarget(true));
    EXPECT_EQ(surface.pbuffer, made);
    // Unbound before the surface goes out of scope, so the pixel buffer's context is no longer
    // current when the surface is destroyed and TearDown closes the display.
    ASSERT_TRUE(surface.BindAsRenderTarget(false));
}

} // namespace
