/*
 * Gives combiner tests a known global state and short ways to write and compare channel inputs.
 * The base fixture zeroes the hack id, the RDP and RSP state and both option blocks before and
 * after each test, so settings made by one test do not reach the next. The derived fixture adds
 * fake devices and a renderer that it owns.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "combiner/combiner_mux.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "backend/graphics_factory.h"
#include "fake_devices.h"
#include "recording_render.h"
#include "shell/options.h"

// Resets the global state the combiner code reads.
class CombinerGlobalsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
    static void ResetGlobals() {
        g_gameHackId = 0;
        g_rdp = RdpState{};
        g_rsp = RspState{};
        std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
        std::memset(&g_effectiveGameOptions, 0, sizeof g_effectiveGameOptions);
    }
};

// The globals reset, with a recording renderer made over the fake devices.
class RenderOwnerTest : public CombinerGlobalsTest {
  protected:
    void SetUp() override {
        CombinerGlobalsTest::SetUp();
        UseFakeDevices();
        renderer = new RecordingRender;
    }
    // Undoes SetUp in reverse: the renderer is deleted while the graphics factory still exists,
    // and the globals are cleared last.
    void TearDown() override {
        delete renderer;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        CombinerGlobalsTest::TearDown();
    }
    RecordingRender* renderer = nullptr;
};

inline void SetChannel(CombinerMux& m, int c, uint8_t a, uint8_t b, uint8_t cc, uint8_t d) {
    uint8_t* ch = m.Channel(c);
    ch[0] = a;
    ch[1] = b;
    ch[2] = cc;
    ch[3] = d;
}

// A lands in the lowest byte, so Word(1, 2, 3, 4) is 0x04030201. The cast keeps a large D from
// being shifted into the sign bit of an int.
inline uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return a | (b << 8) | (c << 16) | (uint32_t(d) << 24);
}
