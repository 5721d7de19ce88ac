// A fake host with RDRAM, a recording renderer, texture cache and frame-buffer
// emulation, with the RDP state reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "backend/render_texture_records.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "plugin_fixture.h"
#include "recording_texture_cache.h"

class RdpTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        ResetDisplayListState();
        g_displayState.scaleX = g_displayState.scaleY = 1.0f;
        std::memset(g_segmentTable, 0, sizeof(uint32_t) * 16);
        g_drawTextureCache = &cache_;
        g_frameBufferEmulator = &emulator_;
        g_deviceLog.Clear();
        render_->ops.clear();
    }
    void TearDown() override {
        g_drawTextureCache = &g_textureCache;
        g_frameBufferEmulator = nullptr;
        g_currentRenderTexture = nullptr;
        gDlistStackPointer = -1;
        PluginTest::TearDown();
    }

    static void Run(void (*handler)(const uint32_t*), uint32_t w0, uint32_t w1) {
        const uint32_t command[2] = {w0, w1};
        handler(command);
    }
    // One display-list level whose pc is `pc`.
    static void StartLevel(uint32_t pc) {
        gDlistStackPointer = 0;
        g_displayListStack[0].pc = pc;
        g_displayListStack[0].countdown = kLevelCountdown;
    }
    // Writes N64 bytes 0, 1, 2, ... (mod 256) from `address` on.
    void PutPattern(uint32_t address, uint32_t length, uint8_t start = 0) {
        for (uint32_t i = 0; i < length; i++)
            WriteRdramByte(address + i, uint8_t(start + i));
    }

    RecordingTextureCache cache_;
    RecordingFrameBufferEmulator emulator_;
};
