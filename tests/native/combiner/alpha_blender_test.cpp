/*
 * Checks how the RDP other-mode words turn into blend factors, a blend switch and an alpha test. A
 * table feeds DecideBlendMode directly, row by row; a recording subclass then runs ApplyBlendMode
 * and logs the calls it makes, while the alpha test goes to the renderer's own log.
 * DecideBlendMode gets its words as arguments, ApplyBlendMode takes them from the g_rdp and
 * g_gameHackId globals, so those must be set before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combiner/alpha_blender.h"
#include "mux_fixture.h"

namespace {

constexpr uint32_t FORCE_BL = 1u << 14, Z_CMP = 1u << 4, CVG_X_ALPHA = 1u << 12,
                   ALPHA_CVG_SEL = 1u << 13;
// The cycle type sits in bits 20 and 21 of the high word.
constexpr uint32_t ONE_CYCLE = 0, TWO_CYCLE = 0x00100000, COPY = 0x00200000, FILL = 0x00300000;

// OPAQUE stands for factors 2 and 1, NORMAL for 5 and 6, FACTORS for the pair given in the row;
// OFF expects no factors to be set.
enum Kind { OPAQUE, NORMAL, OFF, FACTORS };

struct BlendRow {
    uint32_t high;
    uint32_t blender; // L >> 16
    uint32_t lowBits; // bits of L below 16
    int hack;
    // The low word before the current one. In the rows where it counts, an odd value turns the
    // alpha test on and an even one off.
    uint32_t lastLow;
    Kind kind;
    uint32_t src, dst; // for FACTORS, and for OFF rows that still set factors
    bool enable;
    // 1 turns the alpha test on, 0 turns it off and -1 leaves it as it is.
    int alphaTest;
};

class AlphaBlenderTest : public RenderOwnerTest {};

TEST_F(AlphaBlenderTest, DecisionTable) {
    // Some rows differ in one input to show what it decides: 0x0C19 in two cycles is normal just
    // when both coverage bits are set, ALPHA_CVG_SEL switches blending on for 0x0F0A, 0xC702 and
    // 0x0C08, and hack 21 turns 0xC800 from opaque to normal.
    std::vector<BlendRow> rows = {
        {COPY, 0x0C19, FORCE_BL | Z_CMP, 0, 0, OPAQUE, 0, 0, true, -1},
        {FILL, 0x0050, 0, 0, 0, OFF, 0, 0, false, -1},
        {FILL, 0xC800, FORCE_BL | Z_CMP, 0, 0, OFF, 0, 0, false, -1},
        // Two cycles.
        {TWO_CYCLE, 0x0011, FORCE_BL | Z_CMP, 0, 0, NORMAL, 0, 0, true, -1},
        {TWO_CYCLE, 0x0C19, CVG_X_ALPHA | ALPHA_CVG_SEL, 0, 0, NORMAL, 0, 0, true, -1},
        {TWO_CYCLE, 0x0C19, CVG_X_ALPHA, 0, 0, OPAQUE, 0, 0, true, -1},
        {TWO_CYCLE, 0x0C19, ALPHA_CVG_SEL, 0, 0, OPAQUE, 0, 0, true, -1},
        {TWO_CYCLE, 0x0F0A, ALPHA_CVG_SEL, 0, 1, FACTORS, 2, 1, true, 1},
        {TWO_CYCLE, 0x0F0A, 0, 0, 2, FACTORS, 2, 1, false, 0},
        {TWO_CYCLE, 0xC702, 0, 0, 0x11, FACTORS, 2, 1, false, 1},
        {TWO_CYCLE, 0xC702, ALPHA_CVG_SEL, 0, 0x10, FACTORS, 2, 1, true, 0},
        {TWO_CYCLE, 0x1D19, 0, 0, 0, FACTORS, 1, 7, true, -1},
        {TWO_CYCLE, 0xCB01, 0, 0, 0, FACTORS, 5, 1, true, -1},
        {TWO_CYCLE, 0x0302, 0, 0, 0, OPAQUE, 0, 0, true, -1},
        {TWO_CYCLE, 0xCF06, FORCE_BL, 0, 0, OPAQUE, 0, 0, true, -1},
        {TWO_CYCLE, 0x1234, 0, 0, 0, NORMAL, 0, 0, true, -1},
        // One cycle.
        {ONE_CYCLE, 0x0040, FORCE_BL | Z_CMP, 0, 0, NORMAL, 0, 0, true, -1},
        {ONE_CYCLE, 0xC800, FORCE_BL | Z_CMP, 0, 0, OPAQUE, 0, 0, true, -1},
        {ONE_CYCLE, 0xC800, FORCE_BL | Z_CMP, 21, 0, NORMAL, 0, 0, true, -1},
        {ONE_CYCLE, 0x0000, FORCE_BL, 21, 0, NORMAL, 0, 0, true, -1},
        {ONE_CYCLE, 0x0000, FORCE_BL, 0, 0, OPAQUE, 0, 0, true, -1},
        {ONE_CYCLE, 0xFB33, 0, 0, 0, OPAQUE, 0, 0, true, -1},
        {ONE_CYCLE, 0x0044, 0, 4, 0, NORMAL, 0, 0, true, -1},
        {ONE_CYCLE, 0x0044, 0, 0, 0, OPAQUE, 0, 0, true, -1},
        {ONE_CYCLE, 0x0C08, ALPHA_CVG_SEL, 0, 0, FACTORS, 2, 1, true, -1},
        {ONE_CYCLE, 0x0C08, 0, 0, 0, FACTORS, 2, 1, false, -1},
        {ONE_CYCLE, 0x4044, 0, 0, 0, FACTORS, 1, 7, true, -1},
        {ONE_CYCLE, 0xC400, 0, 0, 0, FACTORS, 6, 1, true, -1},
        {ONE_CYCLE, 0x4444, 0, 0, 0, NORMAL, 0, 0, true, 1},
        {ONE_CYCLE, 0x0C4B, 0, 0, 0, FACTORS, 1, 2, true, -1}, // 0x0C4B & 0xCCCC = 0x0C48
    };
    for (uint32_t w :
         {0x0011u, 0x04D1u, 0x8411u, 0xC302u, 0xC411u, 0xC800u, 0xC811u, 0xCB02u, 0xCC08u}) {
        rows.push_back({TWO_CYCLE, w, 0, 0, 0, OPAQUE, 0, 0, true, -1});
    }
    for (uint32_t w : {0x0050u, 0x0150u, 0x07C2u, 0x0C18u, 0x0D18u, 0x8410u, 0xC410u, 0xC810u}) {
        rows.push_back({TWO_CYCLE, w, 0, 0, 0, NORMAL, 0, 0, true, -1});
    }
    // One-cycle words count through the mask 0xCCCC, and the ones in these loops have no other
    // bits. The table has unmasked ones: 0xFB33 & 0xCCCC is 0xC800, opaque like that word.
    for (uint32_t c : {0x0000u, 0x44C0u, 0x8400u, 0xC800u}) {
        rows.push_back({ONE_CYCLE, c, 0, 0, 0, OPAQUE, 0, 0, true, -1});
    }
    for (uint32_t c : {0x0040u, 0x00C0u, 0x0440u, 0x8040u, 0x8C88u, 0xC440u}) {
        rows.push_back({ONE_CYCLE, c, 0, 0, 0, NORMAL, 0, 0, true, -1});
    }
    for (uint32_t c : {0x0C48u, 0x4C40u, 0xCC48u}) {
        rows.push_back({ONE_CYCLE, c, 0, 0, 0, FACTORS, 1, 2, true, -1});
    }

    for (const BlendRow& r : rows) {
        const uint32_t low = (r.blender << 16) | r.lowBits;
        const BlendDecision d = DecideBlendMode(low, r.high, r.lastLow, r.hack);
        // to_string prints decimal, so a failure for 0x0F0A names blender word 3850.
        std::string what = "high " + std::to_string(r.high) + " w " + std::to_string(r.blender) +
                           " hack " + std::to_string(r.hack);
        switch (r.kind) {
        case OPAQUE:
            EXPECT_TRUE(d.setFactors) << what;
            EXPECT_EQ(d.source, 2u) << what;
            EXPECT_EQ(d.destination, 1u) << what;
            break;
        case NORMAL:
            EXPECT_TRUE(d.setFactors) << what;
            EXPECT_EQ(d.source, 5u) << what;
            EXPECT_EQ(d.destination, 6u) << what;
            break;
        case OFF:
            EXPECT_FALSE(d.setFactors) << what;
            break;
        case FACTORS:
            EXPECT_TRUE(d.setFactors) << what;
            EXPECT_EQ(d.source, r.src) << what;
            EXPECT_EQ(d.destination, r.dst) << what;
            break;
        }
        EXPECT_EQ(d.enable, r.enable) << what;
        EXPECT_EQ(d.alphaTest, r.alphaTest) << what;
    }
}

// Logs each step in place of carrying it out. ApplyBlendMode sets normal blending through
// SetBlendFactors too, hence "factors 5 6" and not "normal" in the expected calls.
class RecordingBlender : public AlphaBlender {
  public:
    using AlphaBlender::AlphaBlender;
    std::vector<std::string> calls;
    void EnableNormalBlend() override { calls.push_back("normal"); }
    void EnableOpaqueBlend() override { calls.push_back("opaque"); }
    void SetBlendFactors(uint32_t s, uint32_t d) override {
        calls.push_back("factors " + std::to_string(s) + " " + std::to_string(d));
    }
    void EnableBlending() override { calls.push_back("on"); }
    void DisableBlending() override { calls.push_back("off"); }
};

TEST_F(AlphaBlenderTest, ApplyBlendModeReadsTheRdpWords) {
    RecordingBlender b(renderer);
    g_rdp.otherModeHigh = TWO_CYCLE;
    g_rdp.otherModeLow = 0x0F0A0000 | ALPHA_CVG_SEL;
    g_rdp.lastOtherModeLow = 0x00000001;
    renderer->ops.clear();
    b.ApplyBlendMode();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"factors 2 1", "on"}));
    EXPECT_EQ(renderer->Count("EnableAlphaTest 1"), 1);

    b.calls.clear();
    renderer->ops.clear();
    g_rdp.otherModeHigh = FILL;
    b.ApplyBlendMode();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"off"}));
    // A decision of -1 means that neither alpha test call is made.
    EXPECT_EQ(renderer->Count("EnableAlphaTest 1") + renderer->Count("EnableAlphaTest 0"), 0);

    b.calls.clear();
    g_rdp.otherModeHigh = ONE_CYCLE;
    g_rdp.otherModeLow = 0x44440000;
    b.ApplyBlendMode();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"factors 5 6", "on"}));
    // The log was last cleared before the fill step, which added no alpha test call, so this one
    // is from the current step.
    EXPECT_EQ(renderer->Count("EnableAlphaTest 1"), 1);

    b.calls.clear();
    // With hack 21 this word blends; without it the table has 0xC800 as opaque.
    g_gameHackId = 21;
    g_rdp.otherModeLow = 0xC8000000 | FORCE_BL;
    b.ApplyBlendMode();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"factors 5 6", "on"}));
}

} // namespace
