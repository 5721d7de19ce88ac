/*
 * Checks the Direct3D decisions that can be made without a device: present settings, depth
 * formats, full-screen modes, anti-aliasing levels, error and device texts, overlay placement and
 * tile sampling. Most tests run a table of inputs through one function and compare the result
 * field by field. Present settings start from the shared Inputs baseline, and the depth format
 * search asks a fake device through a callback. Formats and flags appear as their plain Direct3D
 * numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/direct3d_rules.h"

namespace {

// A valid baseline that tests change one field at a time. The window and full-screen sizes differ,
// so a result shows which pair was used.
PresentInputs Inputs(bool windowed) {
    PresentInputs in{};
    in.windowed = windowed;
    in.frameBufferType = 1;
    in.windowedWidth = 640;
    in.windowedHeight = 480;
    in.fullScreenWidth = 1024;
    in.fullScreenHeight = 768;
    in.desktopFormat = 22;
    in.modeFormat = 22;
    in.modeRefreshRate = 60;
    // Higher than the mode's 60 on purpose, so that the lowering to the mode's rate can be seen.
    in.fullScreenFrequency = 85;
    in.maxMultisampleType = 4;
    return in;
}

// One row: the window, frame buffer and multisample inputs, then the expected swap effect, sample
// type and two flags.
struct PresentCase {
    bool windowed;
    uint32_t frameBufferType, multisample;
    bool supported;
    int32_t frameBufferLevel;
    uint32_t swap, sampleType;
    bool active, fsaaOffMessage;
};

// Multisampling that is supported, at frame buffer level 0, forces the discard swap effect, the
// one Direct3D allows with it. Otherwise a window copies, and full screen flips with frame buffer
// type 1 and copies with type 0. A level above 0 turns multisampling off and says so; a lack of
// support turns it off without the message.
TEST(PresentSettings, SwapEffectByWindowFsaaAndFrameBufferLevel) {
    const PresentCase cases[] = {
        {true, 0, 0, false, 0, kSwapCopy, 0, false, false},
        {true, 1, 0, false, 0, kSwapCopy, 0, false, false},
        {false, 0, 0, false, 0, kSwapCopy, 0, false, false},
        {false, 1, 0, false, 0, kSwapFlip, 0, false, false},
        {true, 1, 4, true, 0, kSwapDiscard, 4, true, false},
        {false, 0, 4, true, 0, kSwapDiscard, 4, true, false},
        {false, 1, 4, false, 0, kSwapFlip, 0, false, false},
        {false, 1, 4, true, 3, kSwapFlip, 0, false, true},
        {true, 0, 2, true, 1, kSwapCopy, 0, false, true},
    };
    for (const PresentCase& c : cases) {
        // Built anew for each row, so no setting carries over from the row before.
        PresentInputs in = Inputs(c.windowed);
        in.frameBufferType = c.frameBufferType;
        in.multisampleType = c.multisample;
        in.multisampleSupported = c.supported;
        in.frameBufferLevel = c.frameBufferLevel;
        PresentSettings p = BuildPresentSettings(in);
        SCOPED_TRACE(::testing::Message() << c.windowed << " fb" << c.frameBufferType << " ms"
                                          << c.multisample << " lvl" << c.frameBufferLevel);
        EXPECT_EQ(p.swapEffect, c.swap);
        EXPECT_EQ(p.multiSampleType, c.sampleType);
        EXPECT_EQ(p.multisampleActive, c.active);
        EXPECT_EQ(p.fsaaTurnedOffForFrameBuffer, c.fsaaOffMessage);
        EXPECT_EQ(p.backBufferCount, 1u);
        EXPECT_TRUE(p.enableAutoDepthStencil);
        EXPECT_EQ(p.flags, 1u);
    }
}

TEST(PresentSettings, SizesFormatsAndRefreshRate) {
    PresentSettings w = BuildPresentSettings(Inputs(true));
    EXPECT_EQ(w.backBufferWidth, 640u);
    EXPECT_EQ(w.backBufferHeight, 480u);
    // A windowed device must ask for rate 0, as it runs at the desktop's refresh rate.
    EXPECT_EQ(w.refreshRate, 0u);
    EXPECT_EQ(w.autoDepthStencilFormat, kD3DFmtD16);
    PresentInputs in = Inputs(false);
    in.depthSetting = 1;
    // Differs from the desktop's 22, so the check below proves that full screen takes the format
    // of the mode.
    in.modeFormat = 23;
    PresentSettings f = BuildPresentSettings(in);
    EXPECT_EQ(f.backBufferWidth, 1024u);
    EXPECT_EQ(f.backBufferHeight, 768u);
    EXPECT_EQ(f.backBufferFormat, 23u);
    EXPECT_EQ(f.refreshRate, 60u); // 85 lowered to the mode's 60
    EXPECT_EQ(f.fullScreenFrequency, 60u);
    EXPECT_EQ(f.autoDepthStencilFormat, kD3DFmtD24S8);
    // Below the mode's 60, so it is kept: the mode's rate is an upper limit, not a replacement.
    in.fullScreenFrequency = 50;
    EXPECT_EQ(BuildPresentSettings(in).refreshRate, 50u);
}

// A fake device: the formats it accepts, and a log of those it was asked about.
struct Accepting {
    std::set<uint32_t> accepted;
    std::vector<uint32_t> asked;
};
// The search passes its user pointer through unchanged. The format is logged before the answer, so
// refused ones show up in the log too.
bool Check(void* user, uint32_t format) {
    auto* a = static_cast<Accepting*>(user);
    a->asked.push_back(format);
    return a->accepted.count(format) != 0;
}

// Formats are tried in a fixed order and the first accepted one wins. Those with too few depth or
// stencil bits are skipped without asking the device.
TEST(DepthStencilChoice, OrderAndMinimumBits) {
    Accepting all{{80, 73, 77, 75, 79, 71}, {}};
    uint32_t chosen = 0;
    ASSERT_TRUE(ChooseDepthStencilFormatFrom(16, 0, &Check, &all, &chosen));
    EXPECT_EQ(chosen, 80u);

    Accepting late{{75, 71}, {}};
    ASSERT_TRUE(ChooseDepthStencilFormatFrom(16, 0, &Check, &late, &chosen));
    EXPECT_EQ(chosen, 75u);
    EXPECT_EQ(late.asked, (std::vector<uint32_t>{80, 77, 75})); // D15S1 lacks a 16th depth bit

    Accepting stencil{{80, 73, 77, 75, 79, 71}, {}};
    // Four stencil bits are wanted, so 80, 73 and 77 are passed over and 75, with 24 depth and 8
    // stencil bits, is the first one asked about.
    ASSERT_TRUE(ChooseDepthStencilFormatFrom(16, 4, &Check, &stencil, &chosen));
    EXPECT_EQ(chosen, 75u);
    EXPECT_EQ(stencil.asked, (std::vector<uint32_t>{75}));

    Accepting deep{{80, 71}, {}};
    // 80 would be accepted but has only 16 depth bits; 71 is the format with 32.
    ASSERT_TRUE(ChooseDepthStencilFormatFrom(32, 0, &Check, &deep, &chosen));
    EXPECT_EQ(chosen, 71u);

    Accepting none{{}, {}};
    EXPECT_FALSE(ChooseDepthStencilFormatFrom(16, 0, &Check, &none, &chosen));
    // All refused: the search asks about five of the six formats, leaving out 73 with its 15 depth
    // bits, and returns false.
    EXPECT_EQ(none.asked.size(), 5u);
}

// The search goes from the best match to the weakest: size and color class, then size alone, then
// 640 x 480, then index 0. The last argument picks the class, 0 for 32-bit and 1 for 16-bit.
TEST(FullScreenMode, SizeColourClassAndFallbacks) {
    const ModeSize modes[] = {{640, 480, 22}, {800, 600, 23}, {1024, 768, 23}, {1024, 768, 22}};
    EXPECT_EQ(FindFullScreenModeIn(modes, 4, 1024, 768, 0), 3u);  // 32-bit class
    EXPECT_EQ(FindFullScreenModeIn(modes, 4, 1024, 768, 1), 2u);  // 16-bit class
    EXPECT_EQ(FindFullScreenModeIn(modes, 4, 800, 600, 0), 1u);   // right size only
    EXPECT_EQ(FindFullScreenModeIn(modes, 4, 1280, 1024, 0), 0u); // 640 x 480
    const ModeSize only32[] = {{800, 600, 22}, {1024, 768, 22}};
    EXPECT_EQ(FindFullScreenModeIn(only32, 2, 1024, 768, 1), 1u); // 16-bit never matches
    // Neither 1600 x 1200 nor 640 x 480 is in this list, so the first mode is taken.
    EXPECT_EQ(FindFullScreenModeIn(only32, 2, 1600, 1200, 0), 0u);
    // An empty list gives 0 as well, so a caller has to check the count before using the result as
    // an index.
    EXPECT_EQ(FindFullScreenModeIn(nullptr, 0, 640, 480, 0), 0u);
}

TEST(Direct3DRules, ColorBitsAndAntiAliasing) {
    // Formats count as either 32 or 16 bits. The 24-bit format 20 and the unknown format 0 fall in
    // the 32-bit group.
    for (uint32_t f : {0u, 20u, 21u, 22u, 31u, 34u, 71u, 75u, 77u, 79u, 102u})
        EXPECT_EQ(GetFormatColorBits(f), 32u) << f;
    for (uint32_t f : {1u, 23u, 26u, 80u, 101u})
        EXPECT_EQ(GetFormatColorBits(f), 16u) << f;
    // One sample is the same as no anti-aliasing and becomes 0; values above 16 are cut to 16.
    EXPECT_EQ(NormalizeAntiAliasing(1), 0u);
    EXPECT_EQ(NormalizeAntiAliasing(0), 0u);
    EXPECT_EQ(NormalizeAntiAliasing(4), 4u);
    EXPECT_EQ(NormalizeAntiAliasing(16), 16u);
    EXPECT_EQ(NormalizeAntiAliasing(17), 16u);
}

TEST(Direct3DRules, ErrorTextsByCodeAndKind) {
    char text[512];
    struct Case {
        uint32_t code;
        const char* start;
    };
    const Case cases[] = {
        {0x82000001, "Could not initialize Direct3D. You may\nwant"},
        {0x82000003, "Could not find any compatible Direct3D\ndevices."},
        {0x82000004, "This program cannot run in a desktop\nwindow"},
        {0x82000005, "No hardware-accelerated Direct3D devices\nwere found."},
        {0x82000006, "This program requires functionality that\nis not"},
        {0x82000007, "Your Direct3D hardware accelerator cannot\nrender into a window."},
        {0x82000008, "Your Direct3D hardware accelerator cannot\nrender into a window with"},
        {0x82000009, "This program requires functionality that is\nnot"},
        {0x8200000A, "A D3D object has a non-zero reference\ncount"},
        {0x8200000C, "Could not reset the Direct3D device."},
        {0x8007000E, "Not enough memory."},
        {0x8876017C, "Not enough video memory."},
        {0x80004005, "Generic application error. Enable\ndebug output for detailed information."},
    };
    for (const Case& c : cases) {
        // Only the start of each text is compared. The starts are long enough to tell similar ones
        // apart: 0x82000007 ends at "window." where 0x82000008 goes on with "with".
        FormatDirect3DError(text, sizeof text, c.code, 0);
        EXPECT_EQ(std::strncmp(text, c.start, std::strlen(c.start)), 0)
            << std::hex << c.code << ": " << text;
    }
    // The last argument picks the ending: 1 says that the program will exit, 2 that it switches to
    // the reference rasterizer, and 3 adds nothing.
    FormatDirect3DError(text, sizeof text, 0x8200000C, 1);
    EXPECT_STREQ(text, "Could not reset the Direct3D device.\n\nThis program will now exit.");
    FormatDirect3DError(text, sizeof text, 0x8007000E, 2);
    EXPECT_STREQ(
        text,
        "Not enough memory.\n\nSwitching to the reference rasterizer,\na software device that "
        "implements the entire\nDirect3D feature set, but runs very slowly.");
    FormatDirect3DError(text, sizeof text, 0x8007000E, 3);
    EXPECT_STREQ(text, "Not enough memory.");
}

// Format 23 sorts ahead of 22; within a format the smaller width comes first, then the smaller
// height. So 800 x 400 lands between 640 x 480 and 800 x 600.
TEST(Direct3DRules, AdapterModeOrder) {
    std::vector<AdapterMode> modes = {
        {800, 600, 22, 60}, {640, 480, 23, 60}, {640, 480, 22, 60}, {800, 400, 22, 60}};
    // qsort moves elements as raw bytes, so AdapterMode must stay a plain structure without owned
    // memory.
    std::qsort(modes.data(), modes.size(), sizeof modes[0], &CompareAdapterModes);
    EXPECT_EQ(modes[0].format, 23u);
    EXPECT_EQ(modes[1].width, 640u);
    EXPECT_EQ(modes[2].height, 400u);
    EXPECT_EQ(modes[3].height, 600u);
}

TEST(Direct3DRules, DeviceDescription) {
    char text[92];
    struct Case {
        uint32_t type, flags;
        const char* text;
    };
    // Type 1 is HAL, 2 REF and 3 SW. In the flags 0x40 is hardware, 0x80 mixed and 0x20 software
    // vertex processing, and 0x10 adds "pure". The card's name appears for HAL alone; the other
    // types say "simulated" unless the processing is in software.
    const Case cases[] = {
        {1, 0x50, "HAL (pure hw vp): Card"},     {1, 0x40, "HAL (hw vp): Card"},
        {1, 0x80, "HAL (mixed vp): Card"},       {1, 0x20, "HAL (sw vp): Card"},
        {2, 0x50, "REF (simulated pure hw vp)"}, {2, 0x40, "REF (simulated hw vp)"},
        {3, 0x80, "SW (simulated mixed vp)"},    {2, 0x20, "REF (sw vp)"},
    };
    for (const Case& c : cases) {
        DescribeDirect3DDevice(text, sizeof text, c.type, c.flags, "Card");
        EXPECT_STREQ(text, c.text);
    }
    std::string longName(200, 'x');
    DescribeDirect3DDevice(text, sizeof text, 1, 0x40, longName.c_str());
    // The field has 92 bytes with the closing NUL. The prefix "HAL (hw vp): " takes 13 characters,
    // which leaves 78 for the name.
    EXPECT_EQ(std::strlen(text), 91u); // cut to the field
}

// 640 x 480 render area under a 20-row toolbar: the rate sits in the lower right corner,
// the host's text in the lower left.
TEST(Direct3DRules, OverlayTextsByDisplayOnscreenFps) {
    // Modes 1 and 5 show the display-list rate, 2 and 6 the frame rate, and 4 to 7 the host's
    // text; 0 and 3 show nothing. A rate of 0 means that none has been measured yet, so it is left
    // out.
    struct Case {
        uint32_t mode;
        float lists, frames;
        bool textSet;
        const char* text;
        std::vector<std::string> expected; // text, then alignment, per slot
    } cases[] = {
        {0, 50, 60, true, "host", {}},
        {1, 50.24f, 60, false, "", {"50.2 dps|2"}},
        {2, 50, 59.96f, false, "", {"60.0 fps|2"}},
        {1, 0, 60, false, "", {}}, // no rate yet
        {2, 50, 0, false, "", {}},
        {3, 50, 60, true, "host", {}},
        {4, 50, 60, true, "host", {"host|1"}},
        {5, 50, 60, true, "host", {"50.0 dps|2", "host|1"}},
        {6, 50, 60, true, "host", {"60.0 fps|2", "host|1"}},
        {7, 50, 60, true, "host", {"host|1"}},
        {6, 50, 60, false, "host", {"60.0 fps|2"}}, // no text set
        {6, 50, 60, true, "", {"60.0 fps|2"}},      // empty text
        {6, 0, 60, true, "host", {"60.0 fps|2"}},   // the text waits for a list rate
    };
    for (const Case& c : cases) {
        // Two slots are enough: at most one rate and one host text, with the rate first.
        OverlayText out[2];
        const size_t n =
            ChooseOverlayTexts({c.mode, c.lists, c.frames, 640, 480, 20, c.textSet, c.text}, out);
        std::vector<std::string> got;
        for (size_t i = 0; i < n; i++)
            got.push_back(std::string(out[i].text) + "|" + std::to_string(out[i].alignment));
        EXPECT_EQ(got, c.expected) << "mode " << c.mode;
        // Runs over the slots that were filled, as the others hold nothing to check.
        for (size_t i = 0; i < n; i++) {
            // The toolbar moves the area down by 20, so its bottom is 480 + 20 = 500, and the
            // texts get the last 100 rows.
            EXPECT_EQ(out[i].top, 400) << c.mode;
            EXPECT_EQ(out[i].bottom, 500) << c.mode;
            // Alignment 2 marks the rate, which runs from 640 - 100 = 540 to 640 - 10 = 630. The
            // host's text runs from 10 to 540, so the two never overlap.
            if (out[i].alignment == 2) {
                EXPECT_EQ(out[i].left, 540);
                EXPECT_EQ(out[i].right, 630);
            } else {
                EXPECT_EQ(out[i].left, 10);
                EXPECT_EQ(out[i].right, 540);
            }
        }
    }
}

// The address mode of a tile reaches the stages that sample it: the current tile at
// offset 0, the next one at offset 1, with tile 0 next after tile 7.
TEST(Direct3DRulesTest, StageSamplesTheCurrentOrTheNextTile) {
    struct Case {
        int32_t offset;
        uint32_t tile, current;
        bool samples;
    } cases[] = {
        {0, 3, 3, true},  {1, 4, 3, true},  {1, 3, 3, false},
        {0, 4, 3, false}, {1, 0, 7, true}, // the next tile of 7
        {0, 7, 7, true},  {0, 0, 7, false}, {1, 7, 7, false},
        {1, 5, 3, false},                  // two past the current tile: no stage
        {1, 2, 1, true},  {0, 8, 0, true}, // tile numbers are taken modulo 8
    };
    // A stage samples the tile when current plus offset equals it modulo 8. Offset 1 at tile 7
    // gives 8, which wraps to tile 0; offset 1 at tile 3 gives 4, so tile 5 does not match.
    for (const Case& c : cases)
        EXPECT_EQ(StageSamplesTile(c.offset, c.tile, c.current), c.samples)
            << "offset " << c.offset << " tile " << c.tile << " current " << c.current;
}

} // namespace
