/*
 * Checks how DetectN64ScreenSize derives the emulated screen size from option overrides, the
 * colour image width, the video interface registers and the scissor, and how it scales that size
 * to a 640 x 480 render target. Each table row sets up these inputs and gives the expected width
 * and height. The fixture points the global host record at its own registers and puts the record
 * back afterwards. Two further tests cover the plain scale setter and a host that supplies no
 * registers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/screen_size.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Height over width. A case uses it both as the current aspect ratio and to choose between the
// NTSC and PAL rules.
constexpr float kNtsc = 0.75f;
constexpr float kPal = 9.0f / 11.0f;

struct ViRegisters {
    uint32_t width, hStart, vStart, xScale, yScale;
};

// VI width 320, 640 pixels at x-scale 0.5, 474 lines at y-scale 1.0.
constexpr ViRegisters kNtsc320 = {320, (108u << 16) | 748, (37u << 16) | 511, 512, 1024};
// 640 pixels at 0.5 and 576 lines: 320 x 288.
constexpr ViRegisters kPal320 = {320, (128u << 16) | 768, (95u << 16) | 671, 512, 1024};

// Inputs of one case, followed by the expected size in pixels. A row with an override leaves its
// other inputs valid, so it also proves which source wins.
struct SizeCase {
    const char* what;
    int32_t viWidthOption, viHeightOption, useCi;
    uint32_t ciWidth;
    ViRegisters vi;
    float aspect;
    RdpScissor scissor;
    uint16_t width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SizeCase. Failures then show the case name instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

RdpScissor Scissor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RdpScissor s{};
    s.left = left, s.top = top, s.right = right, s.bottom = bottom;
    return s;
}

// Works on a copy, so a row can change one register of a shared constant without affecting other
// rows.
ViRegisters With(ViRegisters vi, uint32_t ViRegisters::*field, uint32_t value) {
    vi.*field = value;
    return vi;
}

class ScreenSizeTest : public ::testing::TestWithParam<SizeCase> {
  protected:
    void SetUp() override {
        saved = g_hostInfo;
        std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
        g_displayState.renderWidth = 640;
        g_displayState.renderHeight = 480;
    }
    void TearDown() override {
        // The host record holds pointers into this fixture, so it must be restored before the
        // fixture is destroyed.
        g_hostInfo = saved;
        g_rdpScissor = RdpScissor{};
        g_colorImage = ImageDescriptor{};
    }
    HostGraphicsInfo saved;
    // A member and not a local, because g_hostInfo points at these fields until TearDown.
    ViRegisters regs{};
};

TEST_P(ScreenSizeTest, DetectsTheSize) {
    const SizeCase& c = GetParam();
    g_currentGameOptions.VIWidth = c.viWidthOption;
    g_currentGameOptions.VIHeight = c.viHeightOption;
    g_currentGameOptions.UseCIWidthAndRatio = c.useCi;
    g_colorImage.width = c.ciWidth;
    regs = c.vi;
    g_hostInfo.viWidth = &regs.width;
    g_hostInfo.viHStart = &regs.hStart;
    g_hostInfo.viVStart = &regs.vStart;
    g_hostInfo.viXScale = &regs.xScale;
    g_hostInfo.viYScale = &regs.yScale;
    g_runtimeState.aspectRatio = c.aspect;
    g_rdpScissor = c.scissor;

    DetectN64ScreenSize();
    const DisplayState& d = g_displayState;
    EXPECT_EQ(d.n64WidthPixels, c.width);
    EXPECT_EQ(d.n64HeightPixels, c.height);
    EXPECT_FLOAT_EQ(d.n64Width, float(c.width));
    EXPECT_FLOAT_EQ(d.n64Height, float(c.height));
    // The scale is render size over detected size, so 320 x 240 gives 2 on both axes; a size of 0
    // would make it infinite.
    EXPECT_FLOAT_EQ(d.scaleX, 640.0f / c.width);
    EXPECT_FLOAT_EQ(d.scaleY, 480.0f / c.height);
}

const RdpScissor kNoScissor{};

// Rows run from overrides through the colour image to registers and scissor. Register heights fit
// half the line count rounded down to a multiple of 4, then snapped: 474 / 2 = 237 gives 236, then
// 240. For the colour image the option picks the ratio, not the current aspect: option 2 gives 320
// * 9 / 11 = 261 even under NTSC. An override applies only if both values are usable, so -1 with
// 240 ends at the PAL registers' 288. PAL scissor edges may be inclusive, so 319 and 271 give 320
// x 272.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScreenSizeTest,
    ::testing::Values(
        SizeCase{"override", 320, 240, 0, 0, kPal320, kPal, kNoScissor, 320, 240},
        SizeCase{"override beyond the largest size", 10000, 300, 0, 0, kPal320, kPal, kNoScissor,
                 4096, 300},
        SizeCase{"override -1 falls through", -1, 240, 0, 0, kPal320, kPal, kNoScissor, 320, 288},
        SizeCase{"colour image, ratio 1", 0, 0, 1, 320, kPal320, kPal, kNoScissor, 320, 240},
        SizeCase{"colour image, ratio 2", 0, 0, 2, 320, kNtsc320, kNtsc, kNoScissor, 320, 261},
        SizeCase{"colour image width 0", 0, 0, 1, 0, kNtsc320, kNtsc, kNoScissor, 320, 240},
        SizeCase{"NTSC registers, 236 snaps to 240", 0, 0, 0, 0, kNtsc320, kNtsc, kNoScissor, 320,
                 240},
        SizeCase{"PAL registers", 0, 0, 0, 0, kPal320, kPal, kNoScissor, 320, 288},
        SizeCase{"PAL 264 snaps to 260", 0, 0, 0, 0,
                 With(kPal320, &ViRegisters::vStart, (95u << 16) | 627), kPal, kNoScissor, 320,
                 260},
        SizeCase{"y-scale 0", 0, 0, 0, 0, With(kNtsc320, &ViRegisters::yScale, 0), kNtsc,
                 kNoScissor, 320, 240},
        SizeCase{"y-scale 0x3FF counts as 1.0", 0, 0, 0, 0,
                 With(kPal320, &ViRegisters::yScale, 0x3FF), kPal, kNoScissor, 320, 288},
        SizeCase{"VI width above 768 doubles the height", 0, 0, 0, 0,
                 ViRegisters{800, (108u << 16) | 748, (37u << 16) | 517, 1280, 1024}, kNtsc,
                 kNoScissor, 800, 480},
        SizeCase{"width below 100 falls back", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::hStart, (108u << 16) | 248), kNtsc, kNoScissor, 320,
                 240},
        SizeCase{"height below 100 falls back", 0, 0, 0, 0,
                 With(kPal320, &ViRegisters::vStart, (95u << 16) | 255), kPal, kNoScissor, 320,
                 260},
        SizeCase{"x-scale low byte lifts a near height", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::xScale, 513), kNtsc, kNoScissor, 320, 240},
        SizeCase{"scissor bottom with x-scale low byte", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::xScale, 513), kNtsc, Scissor(0, 0, 320, 224), 320,
                 224},
        SizeCase{"PAL scissor one short of the width", 0, 0, 0, 0, kPal320, kPal,
                 Scissor(0, 0, 319, 271), 320, 272},
        SizeCase{"PAL scissor at the width", 0, 0, 0, 0, kPal320, kPal, Scissor(0, 0, 320, 255),
                 320, 256},
        SizeCase{"NTSC ignores the PAL scissor rules", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::vStart, (37u << 16) | 437), kNtsc,
                 Scissor(0, 0, 319, 179), 320, 200},
        SizeCase{"scissor with a top is ignored", 0, 0, 0, 0, kPal320, kPal,
                 Scissor(0, 8, 320, 255), 320, 288},
        SizeCase{"wrapped horizontal start falls back", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::hStart, (748u << 16) | 108), kNtsc, kNoScissor, 320,
                 240},
        SizeCase{"wrapped vertical start falls back", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::vStart, (511u << 16) | 37), kNtsc, kNoScissor, 320,
                 240},
        SizeCase{"all registers 0 never give 0", 0, 0, 0, 0, ViRegisters{0, 0, 0, 0, 0}, kNtsc,
                 kNoScissor, 1, 1},
        SizeCase{"scissor bottom 0 never gives 0", 0, 0, 0, 0,
                 With(kNtsc320, &ViRegisters::xScale, 513), kNtsc, Scissor(0, 0, 320, 0), 320, 1}));

TEST(ScreenScaleTest, SetScreenScaleStoresBoth) {
    // Both values are exact in binary, so plain equality is enough.
    SetScreenScale(2.5f, 0.5f);
    EXPECT_EQ(g_displayState.scaleX, 2.5f);
    EXPECT_EQ(g_displayState.scaleY, 0.5f);
}

TEST(ScreenScaleTest, MissingRegistersGiveAFiniteScale) {
    HostGraphicsInfo saved = g_hostInfo;
    // All register pointers are null here, and the zeroed options below rule out an override, so
    // detection has to produce a nonzero size without either.
    g_hostInfo = HostGraphicsInfo{};
    std::memset(&g_currentGameOptions, 0, sizeof g_currentGameOptions);
    g_displayState.renderWidth = 640;
    DetectN64ScreenSize();
    EXPECT_TRUE(std::isfinite(g_displayState.scaleX));
    EXPECT_TRUE(std::isfinite(g_displayState.scaleY));
    // Restored by hand because this test has no fixture; a failed EXPECT does not return, so this
    // line is still reached.
    g_hostInfo = saved;
}

} // namespace
