#pragma once

#include <gtest/gtest.h>

#include <array>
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

using MuxInputs = std::array<uint8_t, 4>;

// All four channels: colour and alpha of the first cycle, then of the second.
inline void SetChannels(CombinerMux& m, const MuxInputs& c0, const MuxInputs& a0,
                        const MuxInputs& c1, const MuxInputs& a1) {
    const MuxInputs* channels[4] = {&c0, &a0, &c1, &a1};
    for (int c = 0; c < 4; ++c)
        std::memcpy(m.Channel(c), channels[c]->data(), 4);
}

inline uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return a | (b << 8) | (c << 16) | (uint32_t(d) << 24);
}

// A case for a pass over one part's two cycles: channel `part` (colour 0 or alpha 1) and
// its second-cycle channel `part + 2`, with their types, before and after.
struct ChannelPairRow {
    const char* what;
    int typeF, typeS;
    uint8_t f[4], s[4];
    uint8_t outF[4], outS[4];
    int outTypeF, outTypeS;
};

// Puts the row into `part`; the other part is (0, 0, 0, otherD) of type 1, then unused.
inline void SetChannelPair(CombinerMux& m, const ChannelPairRow& r, int part, uint8_t otherD) {
    SetChannel(m, part, r.f[0], r.f[1], r.f[2], r.f[3]);
    SetChannel(m, part + 2, r.s[0], r.s[1], r.s[2], r.s[3]);
    SetChannel(m, 1 - part, MUX_0, MUX_0, MUX_0, otherD);
    SetChannel(m, 3 - part, MUX_0, MUX_0, MUX_0, MUX_COMBINED);
    m.channelTypes[part] = r.typeF;
    m.channelTypes[part + 2] = r.typeS;
    m.channelTypes[1 - part] = 1;
    m.channelTypes[3 - part] = 0;
}

inline void ExpectChannelPair(const CombinerMux& m, const ChannelPairRow& r, int part) {
    EXPECT_EQ(m.GetChannelWord(part), Word(r.outF[0], r.outF[1], r.outF[2], r.outF[3]))
        << r.what << " part " << part;
    EXPECT_EQ(m.GetChannelWord(part + 2), Word(r.outS[0], r.outS[1], r.outS[2], r.outS[3]))
        << r.what << " part " << part;
    EXPECT_EQ(m.channelTypes[part], r.outTypeF) << r.what;
    EXPECT_EQ(m.channelTypes[part + 2], r.outTypeS) << r.what;
}
