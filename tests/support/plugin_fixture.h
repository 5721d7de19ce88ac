// A fake host with 4 MB of RDRAM, fake devices and a recording renderer, with the
// plug-in's global state and options reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "dlist/rdp_state.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "render/render.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = std::make_unique<FakeHost>(0x400000);
        host_->Install();
        g_runtimeState = PluginRuntimeState{};
        g_displayState = DisplayState{};
        g_displayState.n64WidthPixels = 320;
        g_displayState.n64HeightPixels = 240;
        g_pluginOptions = PluginOptions{};
        g_currentGameOptions = CurrentGameOptions{};
        g_effectiveGameOptions = EffectiveGameOptions{};
        g_gameHackId = 0;
        UseFakeDevices();
        render_ = new RecordingRender;
        g_pRender = render_;
    }
    void TearDown() override {
        delete render_;
        g_pRender = nullptr;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        host_.reset();
    }

    // One command at `address` (N64 words as the RSP reads them).
    static void Put(uint32_t address, uint32_t w0, uint32_t w1) {
        WriteRdramWord(address, w0);
        WriteRdramWord(address + 4, w1);
    }

    std::unique_ptr<FakeHost> host_;
    RecordingRender* render_ = nullptr;
};
