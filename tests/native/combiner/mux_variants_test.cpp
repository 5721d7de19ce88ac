/*
 * Checks the mux variants that rework a mode for a particular rendering path. One test decodes a
 * mode again after it was simplified, one reorders channels so that a cycle does not need two
 * different texels, and one compares the OpenGL muxes with the base class. Modes enter either as
 * encoded fields that go through Decode and Simplify, or as channels and types written by hand to
 * isolate a single pass.
 */
#include <gtest/gtest.h>

#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

class MuxVariantsTest : public CombinerGlobalsTest {};

constexpr uint8_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE,
                  CO = MUX_COMBINED, Z = MUX_0, O = MUX_1;

// Redecode starts over from the stored mux words, so the results of the earlier Simplify must not
// show. The first cycle's COMBINED becomes SHADE, and the texture hack turns TEXEL1 into TEXEL0 in
// the second cycle only. Both adjust flags in the RSP state are cleared as a side effect.
TEST_F(MuxVariantsTest, RedecodeForTheShaderPath) {
    g_currentGameOptions.Texture1Hack = 1;
    g_rsp.adjustDiffuse = 1;
    g_rsp.adjustSpecular = 1;
    // Color0 COMBINED * TEXEL1, Color1 TEXEL1 * COMBINED; alphas TEXEL0 then TEXEL1.
    CombineFields f{0, 15, 2, 7, 7, 7, 7, 1, 2, 15, 0, 7, 7, 7, 7, 2};
    uint32_t m0, m1;
    EncodeCombine(f, m0, m1);
    CombinerMux m;
    m.Decode(m0, m1);
    m.Simplify();
    // Plants a stale type, so that the check for 255 below proves Redecode resets it.
    m.channelTypes[0] = 3;
    m.Redecode();
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(SH, Z, T1, Z));
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(T0, Z, CO, Z));
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(Z, Z, Z, T0));
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL1), Word(Z, Z, Z, T0));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.channelTypes[c], 255);
    EXPECT_EQ(g_rsp.adjustDiffuse, 0);
    EXPECT_EQ(g_rsp.adjustSpecular, 0);
    EXPECT_TRUE(m.texel0Used);
    EXPECT_TRUE(m.texel1Used);
    EXPECT_EQ(m.mux0, m0);
    EXPECT_EQ(m.mux1, m1);
}

// F holds the first-cycle channel and S the second-cycle channel of the same half, each with its
// type before and after the pass.
struct ReorderRow {
    const char* what;
    int typeF, typeS;
    uint8_t f[4], s[4];
    uint8_t outF[4], outS[4];
    int outTypeF, outTypeS;
};

// Products and sums may be regrouped without changing the result. TEXEL0 * TEXEL1 followed by
// COMBINED * SHADE becomes SHADE * TEXEL1 followed by TEXEL0 * COMBINED, so each cycle reads one
// texel. With a trailing addend, as in COMBINED * SHADE + PRIM, the addend stays in the second
// cycle. A blend of two texels cannot be regrouped this way and is left alone.
TEST_F(MuxVariantsTest, StageMuxReordersTwoTexelChannels) {
    const ReorderRow rows[] = {
        {"product, second cycle free",
         2,
         0,
         {T0, Z, T1, Z},
         {Z, Z, Z, CO},
         {Z, Z, Z, T0},
         {T1, Z, CO, Z},
         1,
         2},
        {"product then product",
         2,
         2,
         {T0, Z, T1, Z},
         {CO, Z, SH, Z},
         {SH, Z, T1, Z},
         {T0, Z, CO, Z},
         2,
         2},
        {"product then product by the same texel",
         2,
         2,
         {T0, Z, T1, Z},
         {T0, Z, CO, Z},
         {T0, Z, T0, Z},
         {T1, Z, CO, Z},
         2,
         2},
        {"product then multiply-add",
         2,
         5,
         {T0, Z, T1, Z},
         {CO, Z, SH, PR},
         {SH, Z, T1, Z},
         {T0, Z, CO, PR},
         2,
         5},
        {"sum, second cycle free",
         3,
         0,
         {T0, Z, O, T1},
         {Z, Z, Z, CO},
         {Z, Z, Z, T0},
         {T1, Z, Z, CO},
         1,
         3},
        {"sum then sum",
         3,
         3,
         {T0, Z, O, T1},
         {CO, Z, O, SH},
         {SH, Z, O, T1},
         {T0, Z, O, CO},
         3,
         3},
        {"lerp untouched",
         6,
         0,
         {T0, T1, SH, T1},
         {Z, Z, Z, CO},
         {T0, T1, SH, T1},
         {Z, Z, Z, CO},
         6,
         0},
        {"one texel untouched",
         2,
         0,
         {T0, Z, SH, Z},
         {Z, Z, Z, CO},
         {T0, Z, SH, Z},
         {Z, Z, Z, CO},
         2,
         0},
    };
    for (const ReorderRow& r : rows) {
        for (int part = 0; part < 2; ++part) {
            StageMux m;
            SetChannel(m, part, r.f[0], r.f[1], r.f[2], r.f[3]);
            SetChannel(m, part + 2, r.s[0], r.s[1], r.s[2], r.s[3]);
            // Gives the other half a plain SHADE of type 1 and an idle second cycle, so only the
            // half under test has something to reorder.
            SetChannel(m, 1 - part, Z, Z, Z, SH);
            SetChannel(m, 3 - part, Z, Z, Z, CO);
            // The types are set by hand because no classification runs here, and they must agree
            // with the inputs written above.
            m.channelTypes[part] = r.typeF;
            m.channelTypes[part + 2] = r.typeS;
            m.channelTypes[1 - part] = 1;
            m.channelTypes[3 - part] = 0;
            m.ReorderInputsForStages();
            EXPECT_EQ(m.GetChannelWord(part), Word(r.outF[0], r.outF[1], r.outF[2], r.outF[3]))
                << r.what << " part " << part;
            EXPECT_EQ(m.GetChannelWord(part + 2), Word(r.outS[0], r.outS[1], r.outS[2], r.outS[3]))
                << r.what << " part " << part;
            EXPECT_EQ(m.channelTypes[part], r.outTypeF) << r.what;
            EXPECT_EQ(m.channelTypes[part + 2], r.outTypeS) << r.what;
        }
    }
}

TEST_F(MuxVariantsTest, OpenGLMuxesSimplifyAndReclassify) {
    // (PRIM - ENV) * TEXEL0 + ENV, one cycle.
    CombineFields f{3, 5, 1, 5, 7, 7, 7, 1, 3, 5, 1, 5, 7, 7, 7, 1};
    uint32_t m0, m1;
    EncodeCombine(f, m0, m1);
    CombinerMux base;
    base.Decode(m0, m1);
    base.Simplify();
    OpenGLMux gl;
    gl.Decode(m0, m1);
    gl.Simplify();
    // Sixteen bytes cover all four channels of four inputs, so the plain OpenGL mux must match the
    // base result exactly.
    EXPECT_EQ(std::memcmp(gl.inputs, base.inputs, 16), 0);
    EXPECT_EQ(gl.overallType, base.overallType);

    // The extension mux keeps one of PRIM and ENV: ENV rides in the shade here, so PRIM stays.
    OpenGLExtensionMux ext;
    ext.Decode(m0, m1);
    ext.Simplify();
    EXPECT_EQ(ext.shadeColorConstant, MUX_ENV);
    EXPECT_FALSE(ext.UsesInput(MUX_ENV));
    EXPECT_TRUE(ext.UsesInput(MUX_PRIM));
    // With ENV carried, the mode reads (PRIM - SHADE) * TEXEL0 + SHADE, which is still a blend and
    // keeps type 6.
    EXPECT_EQ(ext.overallType, 6);
}

} // namespace
