#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "fake_devices.h"
#include "fake_host.h"
#include "fake_platform.h"
#include "plugin/plugin_shell.h"
#include "shell/options.h"

// A host, platform and fake devices; the game can be opened with OpenGame().
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_deviceLog = DeviceLog();
        UseFakeDevices(true);
        std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
        // An empty database beside the "module", so settings load without a message.
        std::ofstream(platform.moduleDirectory + "VantVideo6.1.0.ini").close();
        InitiateGraphics(host.Block());
    }
    void TearDown() override {
        if (g_runtimeState.gameRunning) CloseRom();
        UseFakeDevices(false);
    }
    void OpenGame(int screenUpdate = 1) {
        OpenRom();
        ASSERT_EQ(g_runtimeState.gameRunning, 1);
        g_effectiveGameOptions.screenUpdate = screenUpdate;
        g_deviceLog.Clear();
    }

    FakePlatform platform;
    FakeHost host;
};
