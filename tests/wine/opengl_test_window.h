// A host window with a status bar and an OpenGL context made for it, for the tests that
// open the context.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "backend/opengl/opengl_graphics_context.h"
#include "backend/win/host_window_win.h"
#include "quiet_platform.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "test_host_window.h"

using HostWindow = wine_test::TestHostWindow;

// The plug-in's options and records as a windowed game starts, and a context (not opened)
// on the host window.
class OpenGLWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallWindowsHostWindowServices();
        std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
        g_pluginOptions.OpenGLDepthBufferSetting = 16;
        std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
        std::memset(&g_displayState, 0, sizeof g_displayState);
        g_displayState.windowedWidth = 320;
        g_displayState.windowedHeight = 240;
        std::memset(&g_hostInfo, 0, sizeof g_hostInfo);
        g_hostInfo.mainWindow = host.main;
        g_hostInfo.statusBar = host.status;
        CaptureHostWindowLayout();
        context = new OpenGLGraphicsContext;
        g_currentGraphicsContext = context;
    }
    void TearDown() override {
        context->CloseDisplay();
        delete context;
        g_currentGraphicsContext = nullptr;
    }

    QuietPlatform platform;
    HostWindow host;
    OpenGLGraphicsContext* context = nullptr;
};
