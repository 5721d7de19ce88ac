// A fake host with RDRAM, a recording renderer, texture cache and frame-buffer
// emulation, with the RDP state reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "backend/render_texture_records.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "recording_texture_cache.h"
#include "render/render.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

class RdpTest : public ::testing::Test {
  protected:
    // ResetDisplayListState runs once g_pRender points at the recording renderer. The scales are
    // set to 1 afterwards so that expected coordinates can be written in N64 pixels, and both logs
    // are cleared last so that a test sees its own calls and not those of the setup.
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
        ResetDisplayListState();
        g_displayState.scaleX = g_displayState.scaleY = 1.0f;
        std::memset(g_segmentTable, 0, sizeof(uint32_t) * 16);
        g_drawTextureCache = &cache_;
        g_frameBufferEmulator = &emulator_;
        g_deviceLog.Clear();
        render_->ops.clear();
    }
    void TearDown() override {
        // The cache and the emulator are members of the fixture, so the globals must stop pointing
        // at them before it is destroyed. g_pRender is cleared for the same reason once the
        // renderer is deleted.
        g_drawTextureCache = &g_textureCache;
        g_frameBufferEmulator = nullptr;
        g_currentRenderTexture = nullptr;
        delete render_;
        g_pRender = nullptr;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        gDlistStackPointer = -1;
        host_.reset();
    }

    static void Run(void (*handler)(const uint32_t*), uint32_t w0, uint32_t w1) {
        const uint32_t command[2] = {w0, w1};
        handler(command);
    }
    // One display-list level whose pc is `pc`.
    static void StartLevel(uint32_t pc) {
        // Handlers that read the commands after their own take them from this pc and move it on,
        // so a test can compare the pc afterwards.
        gDlistStackPointer = 0;
        g_displayListStack[0].pc = pc;
        g_displayListStack[0].countdown = kLevelCountdown;
    }
    void Put(uint32_t address, uint32_t w0, uint32_t w1) {
        WriteRdramWord(address, w0);
        WriteRdramWord(address + 4, w1);
    }
    // Writes N64 bytes 0, 1, 2, ... (mod 256) from `address` on.
    void PutPattern(uint32_t address, uint32_t length, uint8_t start = 0) {
        for (uint32_t i = 0; i < length; i++)
            WriteRdramByte(address + i, uint8_t(start + i));
    }

    std::unique_ptr<FakeHost> host_;
    // Owned by the fixture and deleted in TearDown. A derived fixture that swaps the renderer must
    // delete the old one and update g_pRender as well.
    RecordingRender* render_ = nullptr;
    RecordingTextureCache cache_;
    RecordingFrameBufferEmulator emulator_;
};
