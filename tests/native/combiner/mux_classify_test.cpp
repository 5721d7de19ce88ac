/*
 * Checks how ClassifyChannels reduces a channel (A - B) * C + D to a simpler form, gives it a type
 * number, and merges or drops one of the two cycles. Each test fills the four channels by hand,
 * without decoding a mode, calls ClassifyChannels, and compares the resulting words and types. The
 * two row tables vary Color0 alone behind a second cycle that passes it through, while the later
 * tests look at how the cycles affect each other. The game id is a global that the row tests set
 * before each call, because some rules depend on it.
 */
#include <gtest/gtest.h>

#include "mux_fixture.h"

namespace {

class MuxClassifyTest : public CombinerGlobalsTest {};

// Short names keep the rows readable as A, B, C, D. CMP and AR are flag bits to be ORed onto a
// code: T0 | CMP means 1 - TEXEL0.
constexpr uint8_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV,
                  CO = MUX_COMBINED, Z = MUX_0, O = MUX_1, CMP = MUX_COMPLEMENT,
                  AR = MUX_ALPHAREPLICATE;

struct ClassRow {
    const char* what;
    uint8_t in[4];
    // Passed to ClassifyChannels. When false, a complement may not be introduced, so (1 - TEXEL0)
    // * 1 stays a subtraction of type 4; when true it shrinks to the single input TEXEL0 | CMP of
    // type 1.
    bool allow;
    int hack;
    uint8_t out[4];
    int type;
};

// Color0 alone (Alpha0 D = TEXEL0, second cycle passes COMBINED).
CombinerMux ClassifyColor0(const uint8_t* in, bool allow) {
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, in[0], in[1], in[2], in[3]);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
    // With D = COMBINED the second cycle hands the first on unchanged, so the result shows the
    // rules for a single channel without any merging.
    SetChannel(m, COLOR_CHANNEL1, Z, Z, Z, CO);
    SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
    m.ClassifyChannels(allow);
    return m;
}

// These rewrites keep the value of the formula. Several can act in turn: (1 - PRIM) * TEXEL0 first
// turns 1 - PRIM into PRIM | CMP, which leaves a plain product, and then the texel moves to A,
// giving {T0, Z, PR | CMP, Z} of type 2. The types tell the shapes apart, for example 6 when D
// equals B, 11 when D equals A, and 10 when no shorter form fits.
TEST_F(MuxClassifyTest, ChannelFormsByRule) {
    const ClassRow rows[] = {
        {"A*C kept", {T0, Z, SH, Z}, true, 0, {T0, Z, SH, Z}, 2},
        {"A*C texel moved to A", {SH, Z, T0, Z}, true, 0, {T0, Z, SH, Z}, 2},
        {"C zero", {PR, EN, Z, SH}, true, 0, {Z, Z, Z, SH}, 1},
        {"A equals B", {PR, PR, T0, SH}, true, 0, {Z, Z, Z, SH}, 1},
        {"(A - 0) * 1 + 0", {T0, Z, O, Z}, true, 0, {Z, Z, Z, T0}, 1},
        {"(A - B) * 1 + B", {T0, SH, O, SH}, true, 0, {Z, Z, Z, T0}, 1},
        {"(1 - 0) * C + 0", {O, Z, PR, Z}, true, 0, {Z, Z, Z, PR}, 1},
        {"(1 - B) * 1 + 0 complemented", {O, T0, O, Z}, true, 0, {Z, Z, Z, T0 | CMP}, 1},
        {"(1 - B) * 1 + 0 without complements", {O, T0, O, Z}, false, 0, {O, T0, O, Z}, 4},
        {"A + D", {T0, Z, O, SH}, true, 0, {T0, Z, O, SH}, 3},
        {"A + texel D exchanged", {SH, Z, O, T0}, true, 0, {T0, Z, O, SH}, 3},
        {"COMBINED + D exchanged", {CO, Z, O, PR}, true, 0, {PR, Z, O, CO}, 3},
        {"(1 - 0) * C + D", {O, Z, SH, T1}, true, 0, {T1, Z, O, SH}, 3},
        {"(1 - B) * C", {O, PR, SH, Z}, true, 0, {PR | CMP, Z, SH, Z}, 2},
        {"(1 - B) * texel", {O, PR, T0, Z}, true, 0, {T0, Z, PR | CMP, Z}, 2},
        {"A - B", {T0, SH, O, Z}, true, 0, {T0, SH, O, Z}, 4},
        {"A * C + D", {PR, Z, T0, SH}, true, 0, {T0, Z, PR, SH}, 5},
        {"(1 - B) * C + D", {O, PR, SH, EN}, true, 0, {PR | CMP, Z, SH, EN}, 5},
        {"lerp", {T0, T1, SH, T1}, true, 0, {T0, T1, SH, T1}, 6},
        {"A - B + D", {T0, PR, O, SH}, true, 0, {T0, PR, O, SH}, 7},
        {"(A - B) * C", {T0, PR, SH, Z}, true, 0, {T0, PR, SH, Z}, 8},
        {"(A - B) * C + A", {T0, PR, SH, T0}, true, 0, {T0, PR, SH, T0}, 11},
        {"general", {T0, PR, SH, EN}, true, 0, {T0, PR, SH, EN}, 10},
        {"general without complements", {T0, PR, SH, SH}, false, 0, {T0, PR, SH, SH}, 10},
        {"B ONE, no complements", {T0, O, SH, PR}, false, 0, {T0, O, SH, PR}, 10},
    };
    for (const ClassRow& r : rows) {
        g_gameHackId = r.hack;
        CombinerMux m = ClassifyColor0(r.in, r.allow);
        const uint8_t* c = m.Channel(COLOR_CHANNEL0);
        // Packing the four inputs into one word lets a single comparison cover the whole channel.
        EXPECT_EQ(Word(c[0], c[1], c[2], c[3]), Word(r.out[0], r.out[1], r.out[2], r.out[3]))
            << r.what;
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], r.type) << r.what;
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0) << r.what;
        // Alpha0 is a lone D input of type 1, so the overall type is expected to be the larger of
        // that and Color0's type: 5 gives 5, and 1 stays 1.
        EXPECT_EQ(m.overallType, r.type > 1 ? r.type : 1) << r.what;
    }
}

// The rules that change the colour on purpose, one row each.
TEST_F(MuxClassifyTest, ColourChangingRules) {
    // The expected values differ from the plain formula, so a rule made arithmetically exact would
    // fail here. With TEXEL0 and SHADE at 0.5 and PRIM at 0.25, the first row's formula gives (0.5
    // - 1) * 0.5 + 0.25 = 0, but the rule yields 0.25. With PRIM at 1 and SHADE at 0.25, the third
    // row's formula gives 0.75 and the rule 0.25.
    const ClassRow rows[] = {
        // (T0 - 1) * SH + PR is taken as PR.
        {"B ONE drops the product", {T0, O, SH, PR}, true, 0, {Z, Z, Z, PR}, 1},
        // (T0 - PR) * SH + 1 is taken as 1.
        {"D ONE drops the product", {T0, PR, SH, O}, true, 0, {Z, Z, Z, O}, 1},
        // (0 - PR) * SH + PR, i.e. PR * (1 - SH), becomes PR * SH.
        {"(0 - B) * C + B becomes B * C", {Z, PR, SH, PR}, true, 0, {PR, Z, SH, Z}, 2},
        // (T0 - PR) * SH + SH becomes (T0 - ~PR) * SH.
        {"C equals D folds into B", {T0, PR, SH, SH}, true, 0, {T0, PR | CMP, SH, Z}, 8},
        {"game 4: B * TEXEL1 becomes B * ~TEXEL0",
         {Z, PR, T1, PR},
         true,
         4,
         {PR, Z, T0 | CMP, Z},
         2},
        {"game 4 without complements", {Z, PR, T1, PR}, false, 4, {Z, Z, Z, Z}, 1},
        {"other games keep TEXEL1", {Z, PR, T1, PR}, true, 5, {T1, Z, PR, Z}, 2},
    };
    for (const ClassRow& r : rows) {
        // Has to be set before classification, because the same inputs {Z, PR, T1, PR} give one
        // result for id 4 and another for id 5.
        g_gameHackId = r.hack;
        CombinerMux m = ClassifyColor0(r.in, r.allow);
        const uint8_t* c = m.Channel(COLOR_CHANNEL0);
        EXPECT_EQ(Word(c[0], c[1], c[2], c[3]), Word(r.out[0], r.out[1], r.out[2], r.out[3]))
            << r.what;
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], r.type) << r.what;
    }
}

// When the first cycle is a lone D, that input can stand in for COMBINED in the second. COMBINED *
// SHADE with COMBINED = TEXEL0 becomes TEXEL0 * SHADE, which is stored in the first cycle.
TEST_F(MuxClassifyTest, FirstCycleDMergesIntoSecondCycle) {
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, Z, Z, Z, T0);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, SH);
    SetChannel(m, COLOR_CHANNEL1, CO, Z, SH, Z);
    SetChannel(m, ALPHA_CHANNEL1, CO | CMP, Z, PR, Z);
    m.ClassifyChannels(true);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T0, Z, SH, Z));
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], 2);
    // The emptied channel gets this fixed word along with type 0, so the merged operation is not
    // carried out twice.
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), 0x02000000u);
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0);
    // The complement of COMBINED is carried onto the merged input.
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(SH | CMP, Z, PR, Z));
    EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL0], 2);
    EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL1], 0);
    EXPECT_EQ(m.overallType, 2);
}

// Neither cycle reads COMBINED, so the second would only compute the same value again and can be
// dropped without changing the result.
TEST_F(MuxClassifyTest, IdenticalCyclesLeaveOnlyTheFirst) {
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, T0, PR, SH, EN);
    SetChannel(m, ALPHA_CHANNEL0, T0, Z, SH, Z);
    SetChannel(m, COLOR_CHANNEL1, T0, PR, SH, EN);
    SetChannel(m, ALPHA_CHANNEL1, T0, Z, SH, Z);
    m.ClassifyChannels(true);
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], 10);
    EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL0], 2);
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0);
    EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL1], 0);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), 0x02000000u);
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL1), 0x02000000u);
}

// The first cycle gives TEXEL0 * SHADE and the second adds x to it, so both fit into one
// multiply-add of type 5 with x in the free D. The loop tries a constant and a second texel for x.
TEST_F(MuxClassifyTest, ProductThenSumBecomesMultiplyAdd) {
    for (uint8_t x : {uint8_t(PR), uint8_t(T1)}) {
        CombinerMux m;
        SetChannel(m, COLOR_CHANNEL0, T0, Z, SH, Z);
        SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
        SetChannel(m, COLOR_CHANNEL1, x, Z, O, CO);
        SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
        m.ClassifyChannels(true);
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T0, Z, SH, x));
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], 5);
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0);
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), 0x02000000u);
    }
    // COMBINED with a flag in A: X is taken from D.
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, T0, Z, SH, Z);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
    SetChannel(m, COLOR_CHANNEL1, CO | CMP, Z, O, EN);
    SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
    m.ClassifyChannels(true);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T0, Z, SH, EN));
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL0], 5);
}

// A second cycle that does not read the first makes the first cycle's result useless, so it takes
// the first one's place. Here the general forms in Color0 and Alpha0 are discarded entirely.
TEST_F(MuxClassifyTest, SecondCycleMovesUpUnlessItReadsTheFirst) {
    {
        CombinerMux m;
        SetChannel(m, COLOR_CHANNEL0, T0, PR, SH, EN);
        SetChannel(m, ALPHA_CHANNEL0, T0, PR, SH, EN);
        SetChannel(m, COLOR_CHANNEL1, T1, Z, SH, Z);
        SetChannel(m, ALPHA_CHANNEL1, T1, Z, PR, Z);
        m.ClassifyChannels(true);
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL0), Word(T1, Z, SH, Z));
        EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(T1, Z, PR, Z));
        EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0);
        EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL1], 0);
    }
    {
        // Color1 reads the first cycle's alpha: Alpha1 stays; Alpha1 reads COMBINED: Color1 stays.
        CombinerMux m;
        SetChannel(m, COLOR_CHANNEL0, T0, PR, SH, EN);
        SetChannel(m, ALPHA_CHANNEL0, T0, PR, SH, EN);
        SetChannel(m, COLOR_CHANNEL1, T1, Z, CO | AR, Z);
        SetChannel(m, ALPHA_CHANNEL1, T1, Z, PR, Z);
        m.ClassifyChannels(true);
        EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(T1, Z, CO | AR, Z));
        EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL1), Word(T1, Z, PR, Z));
        EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL1], 2);
        // Alpha0 has to keep its general form, because Color1 multiplies TEXEL1 by that alpha.
        // Moving Alpha1 up would overwrite it and change the colour.
        EXPECT_EQ(m.channelTypes[ALPHA_CHANNEL0], 10);
    }
}

TEST_F(MuxClassifyTest, ChannelOfTypeZeroIsLeftAlone) {
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, T0, PR, SH, EN);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
    SetChannel(m, COLOR_CHANNEL1, PR, PR, Z, Z); // would clear, but is marked unused
    SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
    // A new mux starts with type 255, which would let the channel be processed, so the 0 is
    // written after the inputs and before the call.
    m.channelTypes[COLOR_CHANNEL1] = 0;
    m.ClassifyChannels(true);
    EXPECT_EQ(m.GetChannelWord(COLOR_CHANNEL1), Word(PR, PR, Z, Z));
    EXPECT_EQ(m.channelTypes[COLOR_CHANNEL1], 0);
}

} // namespace
