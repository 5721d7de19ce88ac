/*
 * Checks how combiner modes of the form (A - B) * C + D, for colour and alpha over two cycles, are
 * rewritten to need fewer constants or simpler steps. Table tests set channels by hand, run one
 * pass or the whole of Simplify, and compare the resulting inputs, channel types and carried
 * constants. Two random sweeps then encode and decode whole modes, simplify them and evaluate both
 * forms on the same inputs, so a rewrite that alters the colour shows up even if no table row
 * covers it. The sweeps first filter out modes hit by rules that change colours on purpose.
 */
#include <gtest/gtest.h>

#include <random>

#include "carried_inputs.h"
#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

class MuxSimplifyTest : public CombinerGlobalsTest {};

// CMP and AR are modifiers that are ORed onto an input, as in PR | AR; the passes are expected to
// keep them when they replace the input underneath.
constexpr uint8_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV,
                  CO = MUX_COMBINED, Z = MUX_0, O = MUX_1, LF = MUX_LODFRAC, PLF = MUX_PRIMLODFRAC,
                  CMP = MUX_COMPLEMENT, AR = MUX_ALPHAREPLICATE;

// One mode before and after Simplify. Only the first cycle has expected inputs, because in these
// rows the second cycle is either a plain pass-through or gets merged into the first.
struct SimplifyRow {
    const char* what;
    MuxInputs c0, a0, c1, a1;
    int maxConstants;
    bool lodOn;
    uint8_t outC0[4], outA0[4];
    int typeC0, typeA0, overall;
    // Zero means nothing is carried. A small value names one input that rides in the shade, while
    // a larger one is a folded formula packed like Word: 0x00050006 has A = 6 (SHADE), B = 0, C =
    // 5 (PRIM) and D = 0, so it stands for SHADE * PRIM.
    int shadeColor, shadeAlpha, tex0, tex1;
    bool texel0, texel1;
};

// Writes the channels directly instead of decoding mux words, so the shade flags, the carried
// constants and the constant limit are set here too. The shade flags are computed from the
// channels and therefore have to follow SetChannels.
CombinerMux RunSimplify(const SimplifyRow& r) {
    CombinerMux m;
    SetChannels(m, r.c0, r.a0, r.c1, r.a1);
    m.shadeInColor = m.UsesInputInColor(SH);
    m.shadeInAlpha = m.UsesInputInAlpha(SH);
    m.shadeColorConstant = m.shadeAlphaConstant = 0;
    m.textureConstants[0] = m.textureConstants[1] = 0;
    m.maxConstants = r.maxConstants;
    // Bit 16 turns texture LOD on. With it set, LODFRAC and PRIMLODFRAC are replaced by 0: TEXEL0
    // * LODFRAC collapses to nothing, while TEXEL0 * (1 - PRIMLODFRAC) keeps its complement flag
    // and so still multiplies by one.
    g_rdp.otherModeHigh = r.lodOn ? (1u << 16) : 0;
    m.Simplify();
    return m;
}

// Works out as (0 - 0) * 0 + COMBINED, which hands on the first cycle's result unchanged.
#define PASS_COMBINED                                                                              \
    { Z, Z, Z, CO }

// A constant moves only when the mode has more of them than maxConstants. (PRIM - ENV) * TEXEL0 +
// ENV with a limit of 1 moves ENV, which is used twice, into the shade; TEXEL0 * PRIM with the
// same limit stays as it is. Folding is separate from the limit: without a texel the channel
// itself becomes plain SHADE, but with a texel as C or D the channel keeps its inputs and only
// shadeColorConstant records the part to fold.
TEST_F(MuxSimplifyTest, PipelineCases) {
    // clang-format off
    const SimplifyRow rows[] = {
        {"more used constant (ENV) rides in the shade",
         {PR, EN, T0, EN}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {PR, SH, T0, SH}, {Z, Z, Z, T0}, 6, 1, 6, EN, 0, 0, 0, true, false},
        {"PRIM wins a tie",
         {PR, EN, T0, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {SH, EN, T0, Z}, {Z, Z, Z, T0}, 8, 1, 8, PR, 0, 0, 0, true, false},
        {"fitting simple mode carries nothing",
         {T0, Z, PR, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {T0, Z, PR, Z}, {Z, Z, Z, T0}, 2, 1, 2, 0, 0, 0, 0, true, false},
        {"ENV in the shade colour, PRIM alpha in the shade alpha",
         {T0, EN, PR | AR, EN}, {Z, Z, Z, PR}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {T0, SH, SH | AR, SH}, {Z, Z, Z, SH}, 6, 1, 6, EN, PR, 0, 0, true, false},
        {"shade alpha follows the colour constant",
         {PR, Z, PR | AR, EN}, {PR, Z, T0, Z}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {SH, Z, SH | AR, EN}, {T0, Z, SH, Z}, 5, 2, 5, PR, PR, 0, 0, true, false},
        {"shade times PRIM folds into the shade",
         {SH, Z, PR, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {Z, Z, Z, SH}, {Z, Z, Z, T0}, 1, 1, 1, 0x00050006, 0, 0, 0, true, false},
        {"texel channel keeps the whole formula",
         {PR, EN, T0, SH}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 2, false,
         {PR, EN, T0, SH}, {Z, Z, Z, T0}, 10, 1, 10, 0x06030705, 0, 0, 0, true, false},
        {"texel multiplier keeps A and B only",
         {SH, PR, T0, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 2, false,
         {SH, PR, T0, Z}, {Z, Z, Z, T0}, 8, 1, 8, 0x00000506, 0, 0, 0, true, false},
        {"texel addend keeps A, B and C",
         {SH, Z, PR, T0}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 2, false,
         {SH, Z, PR, T0}, {Z, Z, Z, T0}, 5, 1, 5, 0x00050006, 0, 0, 0, true, false},
        {"texel in A: no fold",
         {T0, SH, PR, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 2, false,
         {T0, SH, PR, Z}, {Z, Z, Z, T0}, 8, 1, 8, 0, 0, 0, 0, true, false},
        {"shade constant and texture constant agree: the shade becomes the texel",
         {EN, PR, T0, PR}, {PR, Z, SH, Z}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {EN, T1, T0, T1}, {T1, Z, SH, Z}, 6, 2, 6, 0, 0, 0, PR, true, true},
        {"texture LOD on removes the LOD fractions",
         {T0, Z, LF, Z}, {T0, Z, PLF | CMP, Z}, PASS_COMBINED, PASS_COMBINED, 1, true,
         {Z, Z, Z, Z}, {T0, Z, Z | CMP, Z}, 1, 2, 2, 0, 0, 0, 0, true, false},
        {"texture LOD off keeps them",
         {T0, Z, LF, Z}, {Z, Z, Z, T0}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {T0, Z, LF, Z}, {Z, Z, Z, T0}, 2, 1, 2, 0, 0, 0, 0, true, false},
        {"first cycle COMBINED is the shade",
         {T0, Z, CO, Z}, {CO, Z, T0, Z}, PASS_COMBINED, PASS_COMBINED, 1, false,
         {T0, Z, SH, Z}, {T0, Z, SH, Z}, 2, 2, 2, 0, 0, 0, 0, true, false},
        {"alpha reads the vertex alpha: the colour carry keeps the constant's alpha",
         {EN, EN | AR, O, Z}, {PR, SH, EN, T0}, PASS_COMBINED, PASS_COMBINED, 0, false,
         {SH, EN | AR, O, Z}, {T1, SH, EN, T0}, 4, 10, 10, EN, 0, 0, PR, true, true},
        {"merged second cycle",
         {Z, Z, Z, T0}, {Z, Z, Z, T0}, {CO, Z, SH, Z}, PASS_COMBINED, 1, false,
         {T0, Z, SH, Z}, {Z, Z, Z, T0}, 2, 1, 2, 0, 0, 0, 0, true, false},
    };
    // clang-format on
    for (const SimplifyRow& r : rows) {
        CombinerMux m = RunSimplify(r);
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0),
                  Word(r.outC0[0], r.outC0[1], r.outC0[2], r.outC0[3]))
            << r.what;
        EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0),
                  Word(r.outA0[0], r.outA0[1], r.outA0[2], r.outA0[3]))
            << r.what;
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], r.typeC0) << r.what;
        EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL0], r.typeA0) << r.what;
        // Type 0 marks an idle second cycle. The merged row gets there too: TEXEL0 followed by
        // COMBINED * SHADE becomes TEXEL0 * SHADE in the first cycle alone.
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0) << r.what;
        EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL1], 0) << r.what;
        // In these rows the overall type is the larger of the two first-cycle types, for example
        // 10 for a colour of type 4 and an alpha of type 10.
        EXPECT_EQ(m.overallType, r.overall) << r.what;
        EXPECT_EQ(m.shadeColorConstant, r.shadeColor) << r.what;
        EXPECT_EQ(m.shadeAlphaConstant, r.shadeAlpha) << r.what;
        EXPECT_EQ(m.textureConstants[0], r.tex0) << r.what;
        EXPECT_EQ(m.textureConstants[1], r.tex1) << r.what;
        EXPECT_EQ(bool(m.texel0Used), r.texel0) << r.what;
        EXPECT_EQ(bool(m.texel1Used), r.texel1) << r.what;
    }
}

// No earlier result exists in the first cycle, so COMBINED turns into SHADE there, and COMBALPHA
// into SHADE with the alpha replicate flag. The second cycle must keep COMBINED, since there it is
// a real result.
TEST_F(MuxSimplifyTest, ReplaceCombinedInFirstCycle) {
    CombinerMux m;
    SetChannels(m, {CO, MUX_COMBALPHA, CO | AR, T0}, {CO | CMP, Z, T0, Z}, {CO, Z, T0, Z},
                {CO, Z, T0, Z});
    m.ReplaceCombinedInFirstCycle();
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(SH, SH | AR, SH | AR, T0));
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(SH | CMP, Z, T0, Z));
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(CO, Z, T0, Z));
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL1), Word(CO, Z, T0, Z));

    // The alpha multiplier field 0 of a LOD blend means the LOD fraction.
    SetChannel(m, COLOR_CHANNEL0, T1, T0, LF, T0);
    SetChannel(m, ALPHA_CHANNEL0, T1, T0, CO, T0);
    m.ReplaceCombinedInFirstCycle();
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(T1, T0, LF, T0));
    // Not a LOD blend: the shade.
    SetChannel(m, COLOR_CHANNEL0, T1, T0, LF, SH);
    // The alpha has to be written again because the call above already replaced its COMBINED with
    // LODFRAC. This time the colour's B and D differ, so it no longer counts as a blend between
    // two texels.
    SetChannel(m, ALPHA_CHANNEL0, T1, T0, CO, T0);
    m.ReplaceCombinedInFirstCycle();
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(T1, T0, SH, T0));
}

// With the option set, TEXEL1 becomes TEXEL0 in the second cycle and keeps its replicate flag,
// while both first-cycle channels still read TEXEL1.
TEST_F(MuxSimplifyTest, Texture1HackOnlyInTheSecondCycle) {
    g_currentGameOptions.Texture1Hack = 1;
    CombinerMux m;
    SetChannels(m, {T1, Z, SH, Z}, {Z, Z, Z, T1}, {T1 | AR, Z, CO, Z}, {T1, Z, CO, Z});
    ShaderMux s;
    s.CopyFrom(m);
    s.Simplify();
    EXPECT_EQ(s.GetChannelWord(COLOR_CHANNEL0), Word(T1, Z, SH, Z));
    EXPECT_EQ(s.GetChannelWord(COLOR_CHANNEL1), Word(T0 | AR, Z, CO, Z));
    EXPECT_EQ(s.GetChannelWord(ALPHA_CHANNEL1), Word(T0, Z, CO, Z));
}

// A texture slot can carry a constant only while the mode does not read that texel. Each use of
// the constant is then redirected to the texel, in alpha as well as colour.
TEST_F(MuxSimplifyTest, ConstantsIntoFreeTextureSlots) {
    CombinerMux m;
    SetChannels(m, {PR, EN, LF, PLF}, {PR | AR, Z, Z, Z}, {Z, Z, Z, CO}, {Z, Z, Z, CO});
    m.CarryConstantsInTextures();
    EXPECT_EQ(m.textureConstants[0], PR);
    EXPECT_EQ(m.textureConstants[1], EN);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T0, T1, LF, PLF));
    // Input 4 is A of the first alpha channel, so this checks that PRIM with alpha replicate
    // became TEXEL0 with the flag kept.
    EXPECT_EQ(m.inputs[4], T0 | AR);

    // TEXEL0 in use: only slot 1 is free.
    SetChannel(m, COLOR_CHANNEL0, PR, EN, T0, Z);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, Z);
    // The slots still hold PRIM and ENV from the first case and must be emptied before the next
    // carry. With one slot free, PRIM takes it and ENV stays a constant.
    m.textureConstants[0] = m.textureConstants[1] = 0;
    m.CarryConstantsInTextures();
    EXPECT_EQ(m.textureConstants[0], 0);
    EXPECT_EQ(m.textureConstants[1], PR);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T1, EN, T0, Z));

    // Within the limit: nothing moves.
    m.maxConstants = 2;
    // Two constants against a limit of 2, so neither moves even though both texels are unused.
    SetChannel(m, COLOR_CHANNEL0, PR, EN, Z, Z);
    m.textureConstants[1] = 0;
    m.CarryConstantsInTextures();
    EXPECT_EQ(m.textureConstants[1], 0);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(PR, EN, Z, Z));
}

// Runs each row once on the colour channels and once on the alpha channels. The other first-cycle
// channel holds plain TEXEL0 and must come out untouched, which catches a pass that writes to the
// wrong half.
void CheckPairs(const ChannelPairRow* rows, size_t n, bool spread) {
    for (size_t i = 0; i < n; ++i) {
        const ChannelPairRow& r = rows[i];
        for (int part = 0; part < 2; ++part) {
            CombinerMux m;
            SetChannelPair(m, r, part, T0);
            if (spread) {
                m.SpreadComplexChannels();
            } else {
                m.SplitIntoTwoCycles();
            }
            ExpectChannelPair(m, r, part);
            EXPECT_EQ(m.GetChannelWord(1 - part), Word(Z, Z, Z, T0)) << r.what;
        }
    }
}

// A split needs a free second cycle, hence the row of type 5 followed by type 2 that stays as it
// is. Type 5, TEXEL0 * SHADE + PRIM, becomes TEXEL0 * SHADE and then PRIM * 1 + COMBINED. Type 9
// is handled as (A + B) * C without D: TEXEL0 + PRIM first, then SHADE * COMBINED. The blend of
// type 6 is left whole.
TEST_F(MuxSimplifyTest, SplitIntoTwoCycles) {
    // clang-format off
    const ChannelPairRow rows[] = {
        {"5", 5, 0, {T0, Z, SH, PR}, PASS_COMBINED, {T0, Z, SH, Z}, {PR, Z, O, CO}, 2, 3},
        {"7", 7, 0, {T0, PR, O, SH}, PASS_COMBINED, {T0, PR, O, Z}, {SH, Z, O, CO}, 4, 3},
        {"8", 8, 0, {T0, PR, SH, Z}, PASS_COMBINED, {T0, PR, O, Z}, {SH, Z, CO, Z}, 4, 2},
        {"9", 9, 0, {T0, PR, SH, EN}, PASS_COMBINED, {T0, Z, O, PR}, {SH, Z, CO, Z}, 3, 2},
        {"10", 10, 0, {T0, PR, SH, EN}, PASS_COMBINED, {T0, PR, SH, Z}, {EN, Z, O, CO}, 8, 3},
        {"11", 11, 0, {T0, PR, SH, T0}, PASS_COMBINED, {T0, PR, SH, Z}, {T0, Z, O, CO}, 8, 3},
        {"6 unchanged", 6, 0, {T0, PR, SH, PR}, PASS_COMBINED,
         {T0, PR, SH, PR}, PASS_COMBINED, 6, 0},
        {"second cycle in use", 5, 2, {T0, Z, SH, PR}, {CO, Z, T1, Z},
         {T0, Z, SH, PR}, {CO, Z, T1, Z}, 5, 2},
    };
    // clang-format on
    CheckPairs(rows, std::size(rows), false);
}

// Uses the same type 5 channel that the base mux splits in the test above. The call goes through a
// base reference, so it also shows that the derived behaviour holds when the caller sees only a
// CombinerMux.
TEST_F(MuxSimplifyTest, ShaderAndConstantUnitMuxesDoNotSplit) {
    for (int kind = 0; kind < 2; ++kind) {
        ShaderMux s;
        OpenGLConstantUnitMux u;
        CombinerMux& m = kind == 0 ? static_cast<CombinerMux&>(s) : u;
        SetChannel(m, COLOR_CHANNEL0, T0, Z, SH, PR);
        SetChannel(m, COLOR_CHANNEL1, Z, Z, Z, CO);
        m.channelTypes[0] = 5;
        m.channelTypes[2] = 0;
        m.SplitIntoTwoCycles();
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T0, Z, SH, PR));
        EXPECT_EQ(m.channelTypes[0], 5);
    }
}

// The expected rows add up when type 12 is read as A * B + C * D and type 13 as A * B - C * D, not
// as the usual formula. Type 8, (TEXEL0 - PRIM) * SHADE, thus becomes TEXEL0 * SHADE - SHADE *
// PRIM. A type 7 followed by a product by TEXEL1 becomes TEXEL0 - PRIM, then COMBINED * TEXEL1 +
// SHADE * TEXEL1. Types 7 and 10 stay whole when the second cycle holds something that cannot
// absorb the leftover addend.
TEST_F(MuxSimplifyTest, SpreadComplexChannels) {
    // clang-format off
    const ChannelPairRow rows[] = {
        {"7 alone", 7, 0, {T0, PR, O, SH}, PASS_COMBINED, {T0, PR, O, Z}, {SH, Z, Z, CO}, 4, 3},
        {"7 then product", 7, 2, {T0, PR, O, SH}, {T1, Z, CO, Z},
         {T0, PR, O, Z}, {CO, T1, SH, T1}, 4, 12},
        {"7 then complemented product", 7, 2, {T0, PR, O, SH}, {T1, Z, CO | CMP, Z},
         {T0, PR, O, Z}, {CO | CMP, T1, SH | CMP, T1}, 4, 12},
        {"8", 8, 3, {T0, PR, SH, Z}, {SH, Z, O, CO}, {T0, SH, SH, PR}, {SH, Z, O, CO}, 13, 3},
        {"9", 9, 0, {T0, PR, SH, EN}, PASS_COMBINED, {T0, SH, SH, PR}, PASS_COMBINED, 12, 0},
        {"10 alone", 10, 0, {T0, PR, SH, EN}, PASS_COMBINED,
         {T0, SH, SH, PR}, {EN, Z, Z, CO}, 13, 3},
        {"11 then product", 11, 2, {T0, PR, SH, T0}, {T1, Z, CO, Z},
         {T0, SH, SH, PR}, {CO, T1, T0, T1}, 13, 12},
        {"7 then other", 7, 5, {T0, PR, O, SH}, {CO, Z, T1, EN},
         {T0, PR, O, SH}, {CO, Z, T1, EN}, 7, 5},
        {"10 then other", 10, 3, {T0, PR, SH, EN}, {T1, Z, O, CO},
         {T0, PR, SH, EN}, {T1, Z, O, CO}, 10, 3},
        {"6 untouched", 6, 0, {T0, PR, SH, PR}, PASS_COMBINED,
         {T0, PR, SH, PR}, PASS_COMBINED, 6, 0},
    };
    // clang-format on
    CheckPairs(rows, std::size(rows), true);
}

// Simplify on this mux still replaces the first cycle's COMBINED and records which texels are
// read, but the types stay 0, so code using a ShaderMux cannot choose by channel type.
TEST_F(MuxSimplifyTest, ShaderMuxLeavesChannelsUnclassified) {
    ShaderMux m;
    SetChannels(m, {CO, Z, T0, Z}, {Z, Z, Z, T1}, {CO, Z, T0, Z}, {Z, Z, Z, CO});
    m.Simplify();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.channelTypes[c], 0);
    EXPECT_EQ(m.overallType, 0);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(SH, Z, T0, Z));
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(CO, Z, T0, Z));
    EXPECT_TRUE(m.texel0Used);
    EXPECT_TRUE(m.texel1Used);
}

// TEXEL0 is read in the first mode, so only slot 1 is free and ENV goes there, while PRIM stays a
// constant. The second mode reads no texel: ENV takes slot 0, LODFRAC takes slot 1, and
// PRIMLODFRAC stays in the alpha channel.
TEST_F(MuxSimplifyTest, ConstantUnitMuxMovesEnvAndLodButNotPrim) {
    OpenGLConstantUnitMux m;
    SetChannels(m, {PR, EN, T0, EN}, {Z, Z, Z, T0}, {Z, Z, Z, CO}, {Z, Z, Z, CO});
    m.Simplify();
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(PR, T1, T0, T1));
    EXPECT_EQ(m.textureConstants[0], 0);
    EXPECT_EQ(m.textureConstants[1], EN);
    EXPECT_EQ(m.channelTypes[0], 6);
    EXPECT_TRUE(m.texel1Used);

    OpenGLConstantUnitMux n;
    SetChannels(n, {EN, PR, LF, PR}, {Z, Z, Z, PLF}, {Z, Z, Z, CO}, {Z, Z, Z, CO});
    n.Simplify();
    EXPECT_EQ(n.textureConstants[0], EN);
    EXPECT_EQ(n.textureConstants[1], LF);
    EXPECT_EQ(n.GetChannelWord(COLOR_CHANNEL0), Word(T0, PR, T1, PR));
    EXPECT_EQ(n.GetChannelWord(ALPHA_CHANNEL0), Word(Z, Z, Z, PLF));
}

// Only one of PRIM and ENV may remain. In the first mode PRIM is used twice and ENV once, so ENV
// becomes PRIM. In the second ENV is used twice and the single PRIM becomes 0, with its complement
// flag kept.
TEST_F(MuxSimplifyTest, ExtensionMuxMergesConstants) {
    OpenGLExtensionMux m;
    SetChannel(m, COLOR_CHANNEL0, PR, EN, T0, Z);
    SetChannel(m, ALPHA_CHANNEL0, PR | AR, Z, Z, Z);
    m.MergeConstantColors();
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(PR, PR, T0, Z));
    SetChannel(m, COLOR_CHANNEL0, PR | CMP, EN, T0, EN);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, Z);
    m.MergeConstantColors();
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(Z | CMP, EN, T0, EN));
}

// The product of two texels is spread so that each cycle reads one of them: TEXEL1 alone, of type
// 1, then TEXEL0 * COMBINED, of type 2.
TEST_F(MuxSimplifyTest, StageMuxSplitsTwoTexelProducts) {
    StageMux m;
    SetChannels(m, {T0, Z, T1, Z}, {Z, Z, Z, T0}, {Z, Z, Z, CO}, {Z, Z, Z, CO});
    m.ClassifyChannels(true);
    // Classified as (T1, 0, T0, 0) by the exchanges, then one texel per cycle.
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(Z, Z, Z, T1));
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(T0, Z, CO, Z));
    EXPECT_EQ(m.channelTypes[0], 1);
    EXPECT_EQ(m.channelTypes[2], 2);
    EXPECT_EQ(m.overallType, 2);
}

// Modes the passes keep exact: one-cycle modes whose channels hit none of the
// rules that change a colour on purpose give the same colours, raw and simplified.
bool HitsColourChangingRule(const CombinerMux& decoded) {
    const uint8_t* c0 = decoded.Channel(COLOR_CHANNEL0);
    const uint8_t* a0 = decoded.Channel(ALPHA_CHANNEL0);
    // Has to look at the decoded inputs, since the replacement below turns this alpha COMBINED
    // into LODFRAC and the pattern could no longer be seen.
    if (a0[2] == CO && c0[2] == LF && c0[1] == c0[3] && a0[1] == a0[3]) return true;
    // Works on a copy so that the caller's raw mode keeps its COMBINED inputs for the reference
    // evaluation.
    CombinerMux m(decoded);
    m.ReplaceCombinedInFirstCycle();
    for (int c = 0; c < 2; ++c) {
        const uint8_t* ch = m.Channel(c);
        if (ch[1] == O || ch[3] == O) return true;
        // Matches (0 - X) * C + X; the checks beside it match a B or D of one, and a D equal to C.
        if (ch[0] == Z && ch[1] == ch[3] && ch[1] != Z) return true;
        if (ch[2] == ch[3] && ch[3] != Z) return true;
    }
    return false;
}

// Picks one of a list of values at random.
auto PickerFor(std::mt19937& rng) {
    // Holds the generator by reference, so it must not outlive it. The list must not be empty,
    // because size() - 1 would wrap around. Repeating a value makes it more likely.
    return [&rng](std::initializer_list<uint32_t> values) {
        std::uniform_int_distribution<size_t> d(0, values.size() - 1);
        return *(values.begin() + d(rng));
    };
}

// Braced initialisers are evaluated from left to right, so the draws fill the fields in a fixed
// order.
RdpInputs RandomInputs(std::mt19937& rng) {
    return RdpInputs{uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng()),
                     uint32_t(rng()), uint8_t(rng()),  uint8_t(rng())};
}

// The seed is fixed, but standard libraries may implement uniform_int_distribution differently, so
// the set of modes can vary between platforms.
TEST_F(MuxSimplifyTest, ExactModesKeepTheirColours) {
    std::mt19937 rng(12345);
    auto pick = PickerFor(rng);
    int checked = 0;
    for (int iter = 0; iter < 4000; ++iter) {
        CombineFields f{};
        // No COMBINED anywhere: both cycles are the same one-cycle mode.
        f.aColor0 = pick({1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14});
        // 15 selects 0 for B and fills three of the ten entries, so modes that subtract nothing
        // come up often.
        f.bColor0 = pick({1, 2, 3, 4, 5, 8, 12, 15, 15, 15});
        f.cColor0 = pick({1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 31, 31});
        f.dColor0 = pick({1, 2, 3, 4, 5, 7, 7});
        f.aAlpha0 = pick({1, 2, 3, 4, 5, 6});
        f.bAlpha0 = pick({1, 2, 3, 4, 5, 7, 7});
        f.cAlpha0 = pick({1, 2, 3, 4, 5, 6, 7});
        f.dAlpha0 = pick({1, 2, 3, 4, 5, 7, 7});
        f.aColor1 = f.aColor0;
        f.bColor1 = f.bColor0;
        f.cColor1 = f.cColor0;
        f.dColor1 = f.dColor0;
        f.aAlpha1 = f.aAlpha0;
        f.bAlpha1 = f.bAlpha0;
        f.cAlpha1 = f.cAlpha0;
        f.dAlpha1 = f.dAlpha0;
        uint32_t mux0, mux1;
        EncodeCombine(f, mux0, mux1);
        CombinerMux raw;
        raw.Decode(mux0, mux1);
        if (HitsColourChangingRule(raw)) continue;
        CombinerMux m(raw);
        for (int& t : m.channelTypes)
            t = 255;
        // Limits of 0, 1 and 2 make some modes carry constants and let others keep them.
        m.maxConstants = int(rng() % 3);
        m.Simplify();
        // Above 255 the value is a packed formula rather than a single input; such modes are left
        // out of the comparison.
        if (uint32_t(m.shadeColorConstant) > 255 || uint32_t(m.shadeAlphaConstant) > 255) continue;
        ++checked;
        for (int sample = 0; sample < 8; ++sample) {
            const RdpInputs in = RandomInputs(rng);
            // The raw mode runs one cycle: its second cycle repeats the first.
            uint8_t oneCycle[16];
            // The first eight bytes are the colour and alpha channels of cycle one. The eight
            // after them give each second-cycle channel D = 2, which is COMBINED, and zeros
            // elsewhere.
            std::memcpy(oneCycle, raw.inputs, 8);
            std::memcpy(oneCycle + 8, "\0\0\0\x02\0\0\0\x02", 8);
            const uint32_t want = EvaluateCombiner(oneCycle, in);
            // After a carry the shade or a texel stands for a constant, so the simplified mode is
            // evaluated on inputs adapted to it, while the raw mode gets the plain ones.
            const uint32_t got = EvaluateCombiner(m.inputs, CarriedInputs(m, in));
            for (int comp = 0; comp < 4; ++comp) {
                // Allows two steps per byte for rounding. The first larger difference ends the
                // test and prints the mux words needed to repeat it.
                ASSERT_NEAR(ByteOf(got, comp), ByteOf(want, comp), 2)
                    << std::hex << "mux " << mux0 << " " << mux1 << " comp " << comp;
            }
        }
    }
    // Skipped modes use up iterations, so this keeps the test from passing with hardly anything
    // compared.
    EXPECT_GT(checked, 1000);
}

// Two-cycle modes: a free first cycle and a second cycle of the safe shapes
// COMBINED * X or X + COMBINED give the same colours, raw and simplified.
TEST_F(MuxSimplifyTest, ExactTwoCycleModesKeepTheirColours) {
    std::mt19937 rng(777);
    auto pick = PickerFor(rng);
    int checked = 0;
    for (int iter = 0; iter < 4000; ++iter) {
        CombineFields f{};
        f.aColor0 = pick({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14});
        f.bColor0 = pick({0, 1, 2, 3, 4, 5, 7, 8, 12, 15, 15, 15});
        f.cColor0 = pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 31, 31});
        f.dColor0 = pick({1, 2, 3, 4, 5, 7, 7});
        f.aAlpha0 = pick({0, 1, 2, 3, 4, 5});
        f.bAlpha0 = pick({0, 1, 2, 3, 4, 5, 7, 7});
        f.cAlpha0 = pick({0, 1, 2, 3, 4, 5, 6, 7});
        f.dAlpha0 = pick({1, 2, 3, 4, 5, 7, 7});
        // Second cycle: (COMBINED - 0) * X + 0 or (X - 0) * 1 + COMBINED.
        const bool product = rng() & 1;
        const uint32_t x = pick({1, 2, 3, 4, 5});
        f.aColor1 = product ? 0 : x;
        f.bColor1 = 15;
        f.cColor1 = product ? x : 6;
        f.dColor1 = product ? 7 : 0;
        // Chosen apart from the colour's shape, so a product in colour can meet a sum in alpha and
        // the reverse.
        const bool alphaProduct = rng() & 1;
        const uint32_t y = pick({1, 2, 3, 4, 5});
        f.aAlpha1 = alphaProduct ? 0 : y;
        f.bAlpha1 = 7;
        f.cAlpha1 = alphaProduct ? y : 6;
        f.dAlpha1 = alphaProduct ? 7 : 0;
        uint32_t mux0, mux1;
        EncodeCombine(f, mux0, mux1);
        CombinerMux raw;
        raw.Decode(mux0, mux1);
        if (HitsColourChangingRule(raw)) continue;
        CombinerMux m(raw);
        for (int& t : m.channelTypes)
            t = 255;
        m.maxConstants = int(rng() % 3);
        m.Simplify();
        // Splitting goes by the channel types, which hold 255 until Simplify has classified them,
        // so it can only come afterwards. Doing it for about half the modes tests both forms.
        if (rng() & 1) m.SplitIntoTwoCycles();
        if (uint32_t(m.shadeColorConstant) > 255 || uint32_t(m.shadeAlphaConstant) > 255) continue;
        ++checked;
        for (int sample = 0; sample < 8; ++sample) {
            const RdpInputs in = RandomInputs(rng);
            const uint32_t want = EvaluateCombiner(raw.inputs, in);
            const uint32_t got = EvaluateCombiner(m.inputs, CarriedInputs(m, in));
            for (int comp = 0; comp < 4; ++comp) {
                // One step wider than in the one-cycle sweep, as rounding can build up over the
                // second cycle.
                ASSERT_NEAR(ByteOf(got, comp), ByteOf(want, comp), 3)
                    << std::hex << "mux " << mux0 << " " << mux1 << " comp " << comp;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

} // namespace
