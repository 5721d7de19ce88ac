// The OpenGL context on a real window (Mesa llvmpipe through WGL under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_renderer.h"
#include "backend/win/host_window_win.h"
#include "dlist/display_list.h"
#include "opengl_test_window.h"
#include "shell/options.h"
#include "texture/opengl/opengl_device_texture.h"

namespace {

using OpenGLContextTest = OpenGLWindowTest;

// Reads one pixel of the back buffer, so it sees a clear before it is presented. The result is
// packed as 0xRRGGBB without alpha: bytes 33, 66, CC give 0x3366CC. OpenGL counts y from the
// bottom edge.
uint32_t ReadPixel(int x, int y) {
    uint8_t rgba[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

TEST_F(OpenGLContextTest, OpensReportsExtensionsClearsAndPresents) {
    EXPECT_FALSE(context->HasExtension("GL_ARB_multitexture")); // nothing read before opening
    ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true))
        << (platform.messages.empty() ? "" : platform.messages[0]);
    EXPECT_TRUE(context->HasReadyDevice());
    ASSERT_NE(context->extensionString, nullptr);
    ASSERT_NE(context->vendorString, nullptr);
    std::printf("OpenGL: %s\n", context->descriptionText);
    // A find result of 0 means the description starts with the vendor string, not merely contains
    // it.
    EXPECT_EQ(std::string(context->descriptionText).find(context->vendorString), 0u);
    // Mesa's llvmpipe: multitexture, combine, crossbar, ATI fragment shader, ARB fragment program.
    EXPECT_EQ(context->hasMultitexture, 1);
    EXPECT_TRUE(context->HasExtension("GL_ARB_texture_env_combine"));
    EXPECT_TRUE(context->HasExtension("GL_ARB_texture_env_crossbar"));
    EXPECT_TRUE(context->HasExtension("GL_ARB_fragment_program"));
    EXPECT_EQ(context->hasRegisterCombiners, 0);
    EXPECT_EQ(context->supportsMirrorAddressing, context->hasMirroredRepeat);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glClientActiveTextureARB, nullptr);
    EXPECT_NE(glMultiTexCoord2fARB, nullptr);
    EXPECT_NE(glProgramStringARB, nullptr);
    // No NV register combiners on Mesa: their entry points stay null.
    EXPECT_EQ(glCombinerInputNV, nullptr);
    // Holds with or without pbuffer support: the entry point must be present exactly when the
    // extension is listed.
    EXPECT_EQ(context->HasWglExtension("WGL_ARB_pbuffer"), wglCreatePbufferARB != nullptr);
    char status[128] = {};
    GetWindowTextA(host.status, status, sizeof status);
    EXPECT_STREQ(status, context->descriptionText);

    // The colour is 0xAARRGGBB, so the read-back value is the same number without its top byte.
    context->ClearTargets(1, 0xFF3366CC, 1.0f);
    EXPECT_EQ(ReadPixel(10, 10), 0x3366CCu);
    context->ClearTargets(1, 0xFF00FF00, 1.0f);
    EXPECT_EQ(ReadPixel(100, 100), 0x00FF00u);
    context->ClearTargets(0, 0xFFFF0000, 1.0f); // sets the colour, clears nothing
    // Still the green of the previous clear; red here would mean that a zero first argument had
    // cleared the target.
    EXPECT_EQ(ReadPixel(100, 100), 0x00FF00u);
    // The counter is global and may already have advanced in earlier tests, so only its increase
    // by one is checked.
    uint32_t frames = g_runtimeState.framesPresented;
    context->PresentFrame(0);
    EXPECT_EQ(g_runtimeState.framesPresented, frames + 1);
    EXPECT_EQ(g_runtimeState.listRunSincePresent, 0);
    EXPECT_TRUE(platform.messages.empty());

    context->CloseDisplay();
    EXPECT_EQ(context->renderContext, nullptr);
    EXPECT_EQ(context->deviceContext, nullptr);
    EXPECT_FALSE(context->HasReadyDevice());
}

TEST_F(OpenGLContextTest, ForceScreenClearDefersTheDepthClear) {
    ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true));
    g_currentGameOptions.ForceScreenClear = 1;
    // Starts at 0 so that the 1 found afterwards can only come from PresentFrame. It is put back
    // to 0 at the end because the flag is global and would carry over into later tests.
    g_screenClearPending = 0;
    context->PresentFrame(0);
    EXPECT_EQ(g_screenClearPending, 1);
    g_screenClearPending = 0;
}

TEST_F(OpenGLContextTest, DeviceTextureUploadsItsSurfaceAndKeepsTheBinding) {
    ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true));
    // Each side is rounded up to a power of two, 5 x 3 becoming 8 x 4. The scales are surface size
    // over requested size: 8 / 5 = 1.6 and 4 / 3.
    OpenGLDeviceTexture texture(5, 3, 0);
    EXPECT_EQ(texture.surfaceWidth, 8u);
    EXPECT_EQ(texture.surfaceHeight, 4u);
    EXPECT_FLOAT_EQ(texture.scaleS, 1.6f);
    EXPECT_NEAR(texture.scaleT, 4.0f / 3.0f, 1e-6);
    EXPECT_NE(texture.textureName, 0u);
    EXPECT_EQ(texture.internalFormat, GLuint(GL_RGBA));
    TextureLockInfo info{};
    ASSERT_TRUE(texture.Lock(info));
    // Pitch is in bytes: 8 texels of 4 bytes each. The loop below fills all 8 x 4 = 32 texels of
    // the surface, including those outside the requested 5 x 3.
    EXPECT_EQ(info.pitch, 32);
    auto* texels = static_cast<uint32_t*>(info.pixels);
    for (int i = 0; i < 32; i++)
        texels[i] = 0xFF102030;
    // Unlock has to bind the texture to upload it, so another binding is set first and must be
    // found again afterwards. Starting bound at -1 keeps a failed query from passing as 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.Unlock(info);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glBindTexture(GL_TEXTURE_2D, texture.textureName);
    uint32_t back[32] = {};
    // Read as BGRA bytes, a texel forms 0xAARRGGBB in a little-endian word, the layout written
    // above, so the values compare directly. The first and last texels show that the upload
    // covered the whole surface.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(back[0], 0xFF102030u);
    EXPECT_EQ(back[31], 0xFF102030u);
    // A zero size is raised to 1 x 1, which keeps the scale at 1 instead of dividing by zero.
    OpenGLDeviceTexture empty(0, 0, 0);
    EXPECT_EQ(empty.width, 1u);
    EXPECT_FLOAT_EQ(empty.scaleS, 1.0f);
}

} // namespace

namespace {

TEST_F(OpenGLContextTest, WindowedDisplayGetsAClientAreaAsWideAsThePicture) {
    // The window must start with a sizing border, or the later checks that it is removed and
    // restored would prove nothing.
    ASSERT_NE(GetWindowLongA(host.main, GWL_STYLE) & WS_THICKFRAME, 0);
    ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true));
    // Sized for a frame without the sizing border: the window has that frame now.
    EXPECT_EQ(GetWindowLongA(host.main, GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    RECT client{};
    GetClientRect(host.main, &client);
    // The width must match exactly, while the height only has to hold the picture plus the status
    // bar.
    EXPECT_EQ(client.right - client.left, LONG(g_displayState.renderWidth));
    EXPECT_GE(client.bottom - client.top,
              LONG(g_displayState.renderHeight + g_displayState.statusBarHeight));
    context->CloseDisplay();
    // The host gets its own style back.
    EXPECT_EQ(DWORD(GetWindowLongA(host.main, GWL_STYLE)), DWORD(g_savedMainWindowStyle));
    // Checked apart from the saved style, since the comparison above would also pass if a style
    // without the border had been saved.
    EXPECT_NE(GetWindowLongA(host.main, GWL_STYLE) & WS_THICKFRAME, 0);
}

} // namespace
