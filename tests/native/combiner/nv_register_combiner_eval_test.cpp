// Register-combiner set-ups run through a software model of the combiners and
// compared with the combine mode's own arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "combiner/combine_stages.h"
#include "combiner/nv_register_combiner_setup.h"
#include "carried_inputs.h"
#include "mux_fixture.h"
#include "reference_combiner.h"
#include "register_combiner_evaluator.h"

namespace {

// The mode as the register combiner prepares it (two constants, two cycles split).
bool PrepareMode(uint32_t mux0, uint32_t mux1, OpenGLMux& m) {
    m.maxConstants = 2;
    m.Decode(mux0, mux1);
    for (int32_t& t : m.channelTypes)
        t = CM_FMT_TYPE_NOT_CLASSIFIED;
    m.ApplyGameFixes();
    m.Simplify();
    m.SplitIntoTwoCycles();
    // The unsigned cast lets one comparison reject both ends: -1 becomes 0xFFFFFFFF and fails.
    return uint32_t(m.shadeColorConstant) <= 255 && uint32_t(m.shadeAlphaConstant) <= 255;
}

// Decomposes a copy, so the caller's mode keeps its prepared inputs and can still feed
// EvaluateCombiner.
NvCombinerSetting SettingFor(const OpenGLMux& prepared) {
    OpenGLMux m(prepared);
    NvCombinerDecomposition d;
    DecomposeNvCombinerMux(m, d);
    return BuildNvCombinerSetting(d, m.mux0, m.mux1);
}

RdpInputs RandomInputs(std::mt19937& rng) {
    // Braces evaluate the draws left to right, so a fixed seed gives the same samples with any
    // compiler.
    return RdpInputs{uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng()),
                     uint32_t(rng()), uint8_t(rng()),  uint8_t(rng())};
}

class RegisterCombinerEvaluation : public CombinerGlobalsTest {};

TEST_F(RegisterCombinerEvaluation, EveryPreparedModeGivesItsColours) {
    std::mt19937 rng(4242);
    int checked = 0;
    for (int k = 0; k < g_premadeCombinerCount; ++k) {
        const GeneratedCombiner& row = g_premadeCombiners[k];
        if (row.mux0 == 0 && row.mux1 == 0) continue; // the row without a mode
        OpenGLMux m;
        ASSERT_TRUE(PrepareMode(row.mux0, row.mux1, m)) << k;
        const NvCombinerSetting s = SettingFor(m);
        ++checked;
        for (int sample = 0; sample < 64; ++sample) {
            const RdpInputs in = RandomInputs(rng);
            // The reference reads the prepared inputs, not the raw words, so a difference here
            // points at the decomposition or the set-up rather than at decoding.
            const uint32_t want = EvaluateCombiner(m.inputs, CarriedInputs(m, in));
            const NvEvaluation got = EvaluateRegisterCombiners(s, CarriedInputs(m, in));
            ASSERT_EQ(got.problem, "") << "row " << k;
            // Formula truncates its byte product (255 * 255 >> 8 is 254), hence a tolerance of 3
            // instead of equality.
            for (int comp = 0; comp < 4; ++comp)
                ASSERT_NEAR(ByteOf(got.colour, comp), ByteOf(want, comp), 3)
                    << std::hex << "row " << std::dec << k << " mux " << std::hex << row.mux0 << " "
                    << row.mux1 << " component " << comp;
        }
    }
    // Guards against a loop that compares nothing: at most one row may be skipped.
    EXPECT_GE(checked, g_premadeCombinerCount - 1);
}

// Any mode at all: the set-up stays within what the extension accepts.
TEST_F(RegisterCombinerEvaluation, EveryModeStaysWithinTheExtension) {
    std::mt19937 rng(99);
    for (int iter = 0; iter < 20000; ++iter) {
        OpenGLMux m;
        const uint32_t mux0 = rng() & 0x00FFFFFF, mux1 = rng();
        // The result is ignored because only got.problem is tested here, not colours.
        PrepareMode(mux0, mux1, m);
        const NvCombinerSetting s = SettingFor(m);
        const NvEvaluation got = EvaluateRegisterCombiners(s, RandomInputs(rng));
        ASSERT_EQ(got.problem, "") << std::hex << mux0 << " " << mux1;
    }
}

} // namespace
