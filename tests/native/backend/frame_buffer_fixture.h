// The frame-buffer emulation over a fake host, fake devices and a recording renderer; the
// back buffer is a block of memory the test fills.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/frame_buffer_emulator.h"
#include "backend/host_frame_buffer.h"
#include "backend/render_texture_records.h"
#include "dlist/display_list.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "memory_back_buffer.h"
#include "plugin_fixture.h"

// Sets up a 320 x 240 picture drawn at 640 x 480, with the emulator and context as members that
// the globals point to. A test changes the state it cares about, calls the emulator, and reads the
// globals, the device log or the recorded write-backs.
class FrameBufferTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        ResetDisplayListState();
        g_graphicsContext = &context_;
        // The four sizes and the scale belong together: 640 / 320 and 480 / 240 are both 2.
        g_displayState.renderWidth = 640;
        g_displayState.renderHeight = 480;
        g_displayState.n64Width = 320;
        g_displayState.n64Height = 240;
        g_displayState.scaleX = g_displayState.scaleY = 2.0f;
        g_runtimeState.isNtsc = 1;
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = 320;
        g_rdpScissor.bottom = 240;
        std::memset(g_displayedAddresses, 0, sizeof g_displayedAddresses);
        // Moving images to the front permutes these pointers, so each test puts them back in
        // record order.
        for (int i = 0; i < kRecentColorImageCount; i++)
            g_recentColorImages[i] = &g_colorImageRecords[i];
        g_cpuWriteAddresses.clear();
        DirtyBlocks().ClearAll();
        host_->vi[2] = 320; // VI width
        g_frameBufferEmulator = &emulator_;
        emulator_.ResetTracking();
        g_deviceLog = DeviceLog{};
        // The first display list of the game runs.
        g_runtimeState.displayListCount = 1;
        g_effectiveGameOptions.frameBufferEmulationOn = 1;
        g_effectiveGameOptions.hideOffscreenDrawing = 1;
        g_effectiveGameOptions.screenUpdate = 1;
    }
    void TearDown() override {
        emulator_.ResetTracking();
        // The emulator and the context die with the fixture, right after TearDown, so the globals
        // must let go of them here.
        g_frameBufferEmulator = nullptr;
        g_graphicsContext = nullptr;
        gDlistStackPointer = -1;
        PluginTest::TearDown();
    }

    static ImageDescriptor Image(uint32_t address, uint32_t width, uint32_t size = 2,
                                 uint32_t format = 0) {
        // The last value is the bytes in a row: 320 pixels of size code 2 give (320 << 2) >> 1 =
        // 640.
        return ImageDescriptor{format, size, width, address, (width << size) >> 1};
    }
    // A display list whose next commands (after the colour-image command) are `commands`.
    static void UpcomingList(const std::vector<std::pair<uint32_t, uint32_t>>& commands,
                             uint32_t pc = 0x80000) {
        for (size_t i = 0; i < commands.size(); i++)
            Put(pc + uint32_t(i) * 8, commands[i].first, commands[i].second);
        // Ends the list, so the look-ahead does not run into words left in memory.
        Put(pc + uint32_t(commands.size()) * 8, 0xDF000000, 0);
        gDlistStackPointer = 0;
        g_displayListStack[0] = {pc, kLevelCountdown};
    }
    int Presents() const { return g_deviceLog.presents; }

    FakeContext context_;
    MemoryBackBufferEmulator emulator_;
};
