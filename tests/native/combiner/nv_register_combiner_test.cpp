// The register-combiner decomposition tables, the register mapping and the
// four-argument combine tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "combiner/combine4_tables.h"
#include "combiner/nv_register_combiner_setup.h"
#include "mux_fixture.h"

namespace {

// CMP, AR and NEG are flags that get OR-ed onto a source code, while EF and S19 stand in the
// tables as whole codes.
constexpr uint8_t Z = MUX_0, O = MUX_1, CO = MUX_COMBINED, T0 = MUX_TEXEL0, T1 = MUX_TEXEL1,
                  PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV, LF = MUX_LODFRAC,
                  PLF = MUX_PRIMLODFRAC, CMP = MUX_COMPLEMENT, AR = MUX_ALPHAREPLICATE,
                  NEG = MUX_NEG, EF = kNvETimesF, S19 = kNvSignedFirstResult;

using Four = std::array<uint8_t, 4>;
using Seven = std::array<uint8_t, 7>;

// Copies the bytes into an array so that EXPECT_EQ compares and prints a portion as one value; p
// must point at four readable bytes or more.
Four AsFour(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3]};
}
Seven AsSeven(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3], p[4], p[5], p[6]};
}

class NvDecompositionTest : public CombinerGlobalsTest {
  protected:
    // Colour 0 holds the channel under test; the others are unused.
    void Channel(int type, Four in, int channel = COLOR_CHANNEL0) {
        // Rows of a table share the one m, so the inputs and types are cleared first. Otherwise a
        // channel filled for an earlier row would still be classified when the next row runs.
        std::memset(m.inputs, 0, sizeof m.inputs);
        for (int c = 0; c < 4; ++c)
            m.channelTypes[c] = 0;
        // This is the mux's own Channel, which yields the place of that channel's four inputs, not
        // the fixture method around it.
        std::memcpy(m.Channel(channel), in.data(), 4);
        m.channelTypes[channel] = type;
    }
    // Sets a whole mode, with the channels in the order colour 0, alpha 0, colour 1, alpha 1. The
    // types are given by hand, so a test can choose a form without running the classification.
    void All(Four c0, int t0, Four a0, int ta0, Four c1, int t1, Four a1, int ta1) {
        SetChannels(m, c0, a0, c1, a1);
        m.channelTypes[0] = t0;
        m.channelTypes[1] = ta0;
        m.channelTypes[2] = t1;
        m.channelTypes[3] = ta1;
    }
    OpenGLMux m;
};

// The input holds A, B, C, D of (A - B) * C + D. The output holds the four factors of a general
// combiner, which computes A * B + C * D, so the same letters mean different things on the two
// sides.
struct GeneralRow {
    const char* what;
    int type;
    Four in;
    Four out;
    int result;
};

// The channel type picks how the formula is spread over two products. For the lerp row with T0 =
// 0.8, SH = 0.4 and PR = 0.25, the portion gives 0.8 * 0.25 + 0.75 * 0.4 = 0.5, the same as (0.8 -
// 0.4) * 0.25 + 0.4. When D equals C, C can be factored out, which turns B into its complement and
// saves a step. Other general modes do not fit in two products and give up either B or D.
TEST_F(NvDecompositionTest, OnePortionPerChannelType) {
    const GeneralRow rows[] = {
        {"unused", 0, {T0, SH, PR, EN}, {Z, Z, Z, Z}, 0},
        {"D", 1, {T0, SH, PR, EN}, {EN, O, Z, Z}, 1},
        {"A*C", 2, {T0, SH, PR, EN}, {T0, PR, Z, Z}, 1},
        {"A+D", 3, {T0, SH, PR, EN}, {T0, O, EN, O}, 1},
        {"A-B", 4, {T0, SH, PR, EN}, {T0, O, SH | NEG, O}, 1},
        {"A*C+D", 5, {T0, SH, PR, EN}, {T0, PR, EN, O}, 1},
        {"lerp", 6, {T0, SH, PR, EN}, {T0, PR, PR | CMP, SH}, 1},
        {"A-B+D keeps B", 7, {T0, SH, O, EN}, {T0, O, SH | NEG, O}, 1},
        {"A-B+D keeps a texel D", 7, {PR, SH, O, T1}, {PR, O, T1, O}, 1},
        {"A-B+D keeps the result so far", 7, {PR, SH, O, CO}, {PR, O, CO, O}, 1},
        {"A-B+A is A-B", 7, {T0, SH, O, T0}, {T0, O, SH | NEG, O}, 1},
        {"(A-B)*C", 8, {T0, SH, PR, Z}, {T0, PR, SH | NEG, PR}, 1},
        {"AB+CD", 12, {T0, SH, PR, EN}, {T0, SH, PR, EN}, 1},
        {"AB-CD", 13, {T0, SH, PR, EN}, {T0, SH, PR | NEG, EN}, 1},
        {"general, D = C", 10, {T0, SH, PR, PR}, {T0, PR, SH | CMP, PR}, 1},
        {"general, texel D", 10, {PR, SH, EN, T1}, {PR, EN, T1, O}, 1},
        {"general, other D dropped", 10, {T0, SH, PR, EN}, {T0, PR, SH | NEG, PR}, 1},
        {"(A-B)*C+A", 11, {T0, SH, PR, T0}, {T0, PR, SH | NEG, PR}, 1},
        {"K5 enters as ONE", 2, {T0, Z, MUX_K5, Z}, {T0, O, Z, Z}, 1},
        {"UNK enters as ZERO", 2, {T0, Z, MUX_UNK | CMP, Z}, {T0, Z | CMP, Z, Z}, 1},
    };
    for (const GeneralRow& r : rows) {
        Channel(r.type, r.in);
        // The filler value shows up any slot left unwritten. Even the unused type has to write
        // four zeros while returning 0.
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(FillGeneralCombinerInputs(m, COLOR_CHANNEL0, out), r.result) << r.what;
        EXPECT_EQ(AsFour(out), r.out) << r.what;
    }
}

// The count depends on the inputs as well as the type: types 10 and 255 cost two combiners unless
// D equals C, which brings them down to one. Type 7 counts as one even with a D of its own,
// although FillTwoStepCombinerInputs splits such a row in two.
TEST_F(NvDecompositionTest, CombinersPerChannel) {
    const struct {
        int type;
        Four in;
        int count;
    } rows[] = {
        {0, {T0, SH, PR, EN}, 0},   {1, {T0, SH, PR, EN}, 1},  {5, {T0, SH, PR, EN}, 1},
        {7, {T0, SH, O, EN}, 1},    {8, {T0, SH, PR, Z}, 1},   {12, {T0, SH, PR, EN}, 1},
        {13, {T0, SH, PR, EN}, 1},  {10, {T0, SH, PR, EN}, 2}, {10, {T0, SH, PR, PR}, 1},
        {11, {T0, SH, PR, T0}, 2},  {9, {T0, SH, PR, EN}, 2},  {255, {T0, SH, PR, EN}, 2},
        {255, {T0, SH, PR, PR}, 1},
    };
    for (const auto& r : rows) {
        // Only the second alpha channel is filled, the others having type 0, which counts as 0. A
        // count taken from the wrong channel would therefore fail in the rows that expect 1 or 2.
        Channel(r.type, r.in, ALPHA_CHANNEL1);
        EXPECT_EQ(CountChannelCombiners(m, ALPHA_CHANNEL1), r.count) << "type " << r.type;
    }
}

// The first portion leaves A - B or (A - B) * C, and the second adds D as S19 * 1 + D * 1. The
// first result has to be read with its sign: with A = 0.25, B = 0.5 and D = 0.5 it is -0.25 and
// the sum 0.25, whereas an unsigned read would clamp it to 0 and give 0.5.
TEST_F(NvDecompositionTest, TwoStepPortions) {
    const struct {
        const char* what;
        int type;
        Four in;
        Four first, second;
        int result;
    } rows[] = {
        {"A-B+D", 7, {T0, SH, O, EN}, {T0, O, SH | NEG, O}, {S19, O, EN, O}, 2},
        {"general", 10, {T0, SH, PR, EN}, {T0, PR, SH | NEG, PR}, {S19, O, EN, O}, 2},
        {"(A-B)*C+A", 11, {T0, SH, PR, T0}, {T0, PR, SH | NEG, PR}, {S19, O, T0, O}, 2},
        {"A-B+A in one", 7, {T0, SH, O, T0}, {T0, O, SH | NEG, O}, {0xEE, 0xEE, 0xEE, 0xEE}, 1},
        {"A*C+D in one", 5, {T0, SH, PR, EN}, {T0, PR, EN, O}, {0xEE, 0xEE, 0xEE, 0xEE}, 1},
    };
    for (const auto& r : rows) {
        Channel(r.type, r.in);
        // Only the second portion is preset, because a result of 1 must leave it untouched, and
        // the filler proves that it was.
        uint8_t first[4], second[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(FillTwoStepCombinerInputs(m, COLOR_CHANNEL0, first, second), r.result) << r.what;
        EXPECT_EQ(AsFour(first), r.first) << r.what;
        EXPECT_EQ(AsFour(second), r.second) << r.what;
    }
}

// The seven slots are A to G of the final combiner, which computes A * B + (1 - A) * C + D, takes
// E * F as an extra product and reads alpha from G. The lerp row with T0 = 0.8, SH = 0.4 and PR =
// 0.25 gives 0.25 * 0 + 0.75 * 0.4 + 0.8 * 0.25 = 0.5. A plain sum needs no lerp, so C stays zero
// and D carries the second term.
TEST_F(NvDecompositionTest, FinalCombinerPerChannelType) {
    const struct {
        const char* what;
        int type;
        Four in;
        Seven out;
    } rows[] = {
        {"unused", 0, {T0, SH, PR, EN}, {Z, Z, Z, Z, Z, Z, CO}},
        {"D passes through", 1, {T0, SH, PR, EN}, {EN, O, Z, Z, Z, Z, CO}},
        {"A*C", 2, {T0, SH, PR, EN}, {T0, PR, Z, Z, Z, Z, CO}},
        {"A+D", 3, {T0, SH, PR, EN}, {T0, O, Z, EN, Z, Z, CO}},
        {"A-B", 4, {T0, SH, PR, EN}, {T0, O, Z, SH | NEG, Z, Z, CO}},
        {"A-B+D", 7, {T0, SH, O, EN}, {T0, O, Z, SH | NEG, Z, Z, CO}},
        {"A*C+D", 5, {T0, SH, PR, EN}, {T0, PR, Z, EN, Z, Z, CO}},
        {"lerp", 6, {T0, SH, PR, EN}, {PR, Z, SH, EF, T0, PR, CO}},
        {"(A-B)*C", 8, {T0, SH, PR, Z}, {PR, T0, SH, SH | NEG, Z, Z, CO}},
        {"AB+CD", 12, {T0, SH, PR, EN}, {T0, SH, Z, EF, PR, EN, CO}},
        {"AB-CD", 13, {T0, SH, PR, EN}, {T0, SH, Z, EF, PR | NEG, EN, CO}},
        {"(A-B)*C+A", 11, {T0, SH, PR, T0}, {PR, T0, SH, Z, Z, Z, CO}},
        {"general, D = C", 10, {T0, SH, PR, PR}, {SH, Z, PR, EF, T0, PR, CO}},
        {"general", 10, {T0, SH, PR, EN}, {PR, T0, SH, SH | NEG, Z, Z, CO}},
    };
    for (const auto& r : rows) {
        Channel(r.type, r.in, COLOR_CHANNEL1);
        uint8_t out[7];
        FillFinalCombinerInputs(m, COLOR_CHANNEL1, out);
        EXPECT_EQ(AsSeven(out), r.out) << r.what;
    }
    // Here the channel's work goes to the general combiner and the final one only forwards it: 0 *
    // 0 + (1 - 0) * 0 + CO. The general pass-through does the same with its first product, ONE *
    // CO.
    uint8_t general[4], final[7];
    Channel(2, {T0, Z, SH, Z}, COLOR_CHANNEL1);
    FillSecondCombinerAndFinal(m, COLOR_CHANNEL1, general, final);
    EXPECT_EQ(AsFour(general), (Four{T0, SH, Z, Z}));
    EXPECT_EQ(AsSeven(final), (Seven{Z, Z, Z, CO, Z, Z, CO}));
    SetGeneralPassThrough(general);
    EXPECT_EQ(AsFour(general), (Four{O, CO, Z, Z}));
}

// Primitive and environment colours take the registers first come, first served, whereas a LOD
// fraction goes to the second register only, even when the first is free. A fraction that comes
// after both are taken gets none, as in the PR, EN, LF row. Flags are stripped before the code is
// stored, and 0 marks an empty register.
TEST_F(NvDecompositionTest, ConstantRegisters) {
    const struct {
        Four colour;
        uint8_t c0, c1;
    } rows[] = {
        {{T0, Z, PR, Z}, PR, 0},          {{T0, Z, EN | AR, Z}, EN, 0}, {{PR, EN, SH, Z}, PR, EN},
        {{PR, EN, LF, Z}, PR, EN},        {{T0, Z, LF, Z}, 0, LF},      {{T0, Z, PLF, Z}, 0, PLF},
        {{PR, Z, PLF | CMP, Z}, PR, PLF}, {{EN, Z, LF, PLF}, EN, LF},   {{T0, Z, SH, Z}, 0, 0},
    };
    for (const auto& r : rows) {
        Channel(5, r.colour);
        // A fresh decomposition per row matters, as a register still held from the row before
        // would change which one is picked next.
        NvCombinerDecomposition d = MakeEmptyNvDecomposition();
        PickConstantColors(m, d);
        EXPECT_EQ(d.constant0, r.c0) << int(r.colour[0]) << " " << int(r.colour[2]);
        EXPECT_EQ(d.constant1, r.c1) << int(r.colour[0]) << " " << int(r.colour[2]);
    }
}

struct Decomposed {
    Four g0Color, g0Alpha, g1Color, g1Alpha;
    Seven finalInputs;
    int count;
};

// Constants are not compared here; tests that expect particular ones check them separately.
void ExpectDecomposition(const NvCombinerDecomposition& d, const Decomposed& e, const char* what) {
    EXPECT_EQ(AsFour(d.general[0].color), e.g0Color) << what;
    EXPECT_EQ(AsFour(d.general[0].alpha), e.g0Alpha) << what;
    EXPECT_EQ(AsFour(d.general[1].color), e.g1Color) << what;
    EXPECT_EQ(AsFour(d.general[1].alpha), e.g1Alpha) << what;
    EXPECT_EQ(AsSeven(d.finalInputs), e.finalInputs) << what;
    EXPECT_EQ(d.combinerCount, e.count) << what;
}

TEST_F(NvDecompositionTest, WholeModes) {
    const Four pass = {O, CO, Z, Z};
    const Seven finalPass = {Z, Z, Z, CO, Z, Z, CO};
    // The same decomposition serves the whole test, so each call must replace what the previous
    // mode left behind. The combiner count, for instance, has to fall from 2 back to 1 for the
    // spread mode.
    NvCombinerDecomposition d;

    // One cycle: one general combiner, the final one passes its result on.
    All({T0, Z, SH, Z}, 2, {Z, Z, Z, T0}, 1, {Z, Z, Z, CO}, 0, {Z, Z, Z, CO}, 0);
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(d, {{T0, SH, Z, Z}, {T0, O, Z, Z}, pass, pass, finalPass, 1}, "one cycle");

    // Two cycles, one general combiner each.
    All({T0, Z, SH, Z}, 2, {Z, Z, Z, T0}, 1, {CO, Z, PR, Z}, 2, {CO, Z, EN, Z}, 2);
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(
        d, {{T0, SH, Z, Z}, {T0, O, Z, Z}, {CO, PR, Z, Z}, {CO, EN, Z, Z}, finalPass, 2},
        "two cycles");
    // Colour and alpha share the two constant registers: PR comes from the second colour channel
    // and EN from the second alpha channel.
    EXPECT_EQ(d.constant0, PR);
    EXPECT_EQ(d.constant1, EN);

    // A first cycle that needs both general combiners puts the second on the final one; a
    // second cycle of type 1 passes its D (A = D, B = ONE).
    All({T0, SH, PR, EN}, 10, {Z, Z, Z, T0}, 1, {Z, Z, Z, T1}, 1, {Z, Z, Z, CO}, 0);
    // The first general combiner makes (T0 - SH) * PR, the second adds EN to it, and the final one
    // outputs T1 * 1. Alpha needs no second step, so it passes through.
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(
        d,
        {{T0, PR, SH | NEG, PR}, {T0, O, Z, Z}, {S19, O, EN, O}, pass, {T1, O, Z, Z, Z, Z, CO}, 2},
        "first cycle in two");

    // ... but a second cycle that subtracts cannot go on the final combiner: it takes the
    // second general combiner, and the first cycle one portion.
    All({T0, SH, PR, EN}, 10, {Z, Z, Z, T0}, 1, {CO, SH, O, Z}, 4, {Z, Z, Z, CO}, 0);
    // EN, the D of the first cycle, is missing from the expected portions: with a single general
    // combiner left for that cycle, only (T0 - SH) * PR survives.
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(
        d, {{T0, PR, SH | NEG, PR}, {T0, O, Z, Z}, {CO, O, SH | NEG, O}, pass, finalPass, 2},
        "subtracting second cycle");

    // (A - B) * C spreads into A * C - C * B.
    All({T0, SH, PR, Z}, 8, {Z, Z, Z, T0}, 1, {Z, Z, Z, CO}, 0, {Z, Z, Z, CO}, 0);
    // With T0 = 0.8, SH = 0.4 and PR = 0.25 this is 0.2 - 0.1 = 0.1, equal to (0.8 - 0.4) * 0.25.
    // The sign may sit on either factor of the second product, and here it sits on PR.
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(d, {{T0, PR, PR | NEG, SH}, {T0, O, Z, Z}, pass, pass, finalPass, 1},
                        "spread");

    // A negated complement: the sign moves to the other factor (here ONE: -1).
    All({T0, SH | CMP, O, Z}, 4, {Z, Z, Z, T0}, 1, {Z, Z, Z, CO}, 0, {Z, Z, Z, CO}, 0);
    // A combiner input takes a single mapping, so it cannot be inverted and negated at once. The
    // portion computes T0 * 1 + (1 - SH) * -1, which is T0 - (1 - SH).
    DecomposeNvCombinerMux(m, d);
    EXPECT_EQ(AsFour(d.general[0].color), (Four{T0, O, SH | CMP, O | NEG}));

    // An alpha first cycle over two steps adds D to the signed first result.
    All({Z, Z, Z, T0}, 1, {T0, SH, PR, EN}, 10, {Z, Z, Z, CO}, 0, {Z, Z, Z, SH}, 1);
    DecomposeNvCombinerMux(m, d);
    EXPECT_EQ(AsFour(d.general[0].alpha), (Four{T0, PR, SH | NEG, PR}));
    EXPECT_EQ(AsFour(d.general[1].alpha), (Four{S19, O, EN, O}));
    // The colour channels need only one step, so the count of 2 comes from the alpha side: the
    // combiner count follows the longer of the two.
    EXPECT_EQ(d.combinerCount, 2);

    // Nothing contributes: still one general combiner, and the first one reads the shade
    // where a pass-through would read the undefined first result.
    All({Z, Z, Z, Z}, 0, {Z, Z, Z, Z}, 0, {Z, Z, Z, CO}, 0, {Z, Z, Z, CO}, 0);
    DecomposeNvCombinerMux(m, d);
    ExpectDecomposition(d, {{O, SH, Z, Z}, {O, SH, Z, Z}, pass, pass, finalPass, 1}, "unused");
}

// Expected register, mapping and component for one code; colorPortion tells whether the input
// belongs to the colour or the alpha half of a combiner.
struct InputRow {
    uint8_t code;
    bool colorPortion;
    uint32_t reg, mapping, component;
};

TEST_F(NvDecompositionTest, RegisterMapping) {
    using namespace nvgl;
    NvCombinerDecomposition d = MakeEmptyNvDecomposition();
    d.constant0 = PR;
    d.constant1 = EN;
    // ONE has no register of its own and is read from the zero register through a mapping:
    // inverted it is 1 - 0 = 1, and expanded it is 2 * 0 - 1 = -1. A complement on ONE cancels the
    // inversion. Constants resolve through the registers chosen above, and a constant held by
    // neither reads as zero. In the last row an alpha portion picks the alpha component without a
    // replicate flag.
    const InputRow rows[] = {
        {Z, true, kZero, kUnsignedIdentity, kRgb},
        {O, true, kZero, kUnsignedInvert, kRgb},
        {O | CMP, true, kZero, kUnsignedIdentity, kRgb}, // 1 - 1
        {O | AR, true, kZero, kUnsignedInvert, kAlpha},
        {O | NEG, true, kZero, kExpandNormal, kRgb}, // -1
        {Z | CMP, true, kZero, kUnsignedInvert, kRgb},
        {CO, true, kSpare0, kUnsignedIdentity, kRgb},
        {T0 | CMP, true, kTexture0, kUnsignedInvert, kRgb},
        {T1 | AR, true, kTexture1, kUnsignedIdentity, kAlpha},
        {PR, true, kConstantColor0, kUnsignedIdentity, kRgb},
        {EN | AR, true, kConstantColor1, kUnsignedIdentity, kAlpha},
        {LF, true, kZero, kUnsignedIdentity, kRgb}, // in neither register
        {SH | NEG, true, kPrimaryColor, kSignedNegate, kRgb},
        {MUX_COMBALPHA, true, kSpare0, kUnsignedIdentity, kAlpha},
        {MUX_SHADE_ALPHA, true, kPrimaryColor, kUnsignedIdentity, kAlpha},
        {EF, true, kETimesF, kUnsignedIdentity, kRgb},
        {17, true, kSpare1, kUnsignedIdentity, kRgb},
        {18, true, kSecondaryColor, kUnsignedIdentity, kRgb},
        {S19, true, kSpare0, kSignedIdentity, kRgb},
        {25, true, kZero, kUnsignedIdentity, kRgb},
        {T0, false, kTexture0, kUnsignedIdentity, kAlpha},
    };
    for (const InputRow& r : rows) {
        NvCombinerInput in{};
        // The variable is handed in and must come back unchanged, whatever the code.
        MakeRegisterCombinerInput(kVariableA + 2, r.code, in, d, r.colorPortion);
        EXPECT_EQ(in.variable, kVariableA + 2);
        EXPECT_EQ(in.input, r.reg) << std::hex << int(r.code);
        EXPECT_EQ(in.mapping, r.mapping) << std::hex << int(r.code);
        EXPECT_EQ(in.componentUsage, r.component) << std::hex << int(r.code);
    }
    // The two codes trade places: the LOD fraction, held by no register in the table above, now
    // sits in the second, and PR no longer has one and reads zero.
    d.constant0 = 0;
    d.constant1 = LF;
    NvCombinerInput in{};
    MakeRegisterCombinerInput(kVariableA, LF, in, d, true);
    EXPECT_EQ(in.input, kConstantColor1);
    MakeRegisterCombinerInput(kVariableA, PR, in, d, true);
    EXPECT_EQ(in.input, kZero);
}

TEST_F(NvDecompositionTest, SettingRecords) {
    using namespace nvgl;
    All({T0, Z, SH, Z}, 2, {Z, Z, Z, T0}, 1, {CO, Z, PR, Z}, 2, {Z, Z, Z, CO}, 0);
    NvCombinerDecomposition d;
    DecomposeNvCombinerMux(m, d);
    // The two words are arbitrary and unrelated to the channels set above; they are only carried
    // into the record.
    const NvCombinerSetting s = BuildNvCombinerSetting(d, 0x00123456, 0x789ABCDE);
    EXPECT_EQ(s.mux0, 0x00123456u);
    EXPECT_EQ(s.mux1, 0x789ABCDEu);
    EXPECT_EQ(s.combinerCount, 2);
    EXPECT_EQ(s.constant0, PR);
    // The mode reads no second constant, so the register stays marked as empty.
    EXPECT_EQ(s.constant1, 0);
    for (const NvGeneralCombinerSetting& g : s.general)
        for (const NvCombinerOutput* o : {&g.colorOutput, &g.alphaOutput}) {
            // The sum goes to spare 0, the register that a COMBINED input reads, and this is how
            // one combiner hands its result to the next. The separate products are put in spare 1
            // and the secondary colour, so they do not overwrite it.
            EXPECT_EQ(o->abOutput, kSpare1);
            EXPECT_EQ(o->cdOutput, kSecondaryColor);
            EXPECT_EQ(o->sumOutput, kSpare0);
            EXPECT_EQ(o->scale, kNone);
            EXPECT_EQ(o->bias, kNone);
        }
    EXPECT_EQ(s.general[0].colorInputs[1].input, kPrimaryColor);
    EXPECT_EQ(s.general[0].alphaInputs[0].componentUsage, kAlpha);
    EXPECT_EQ(s.general[1].colorInputs[0].input, kSpare0);
    EXPECT_EQ(s.general[1].colorInputs[1].input, kConstantColor0);
    // Slot order and variable order have to agree, with slot v feeding the variable v places after
    // A.
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ(s.finalInputs[v].variable, kVariableA + uint32_t(v));
    EXPECT_EQ(s.finalInputs[3].input, kSpare0);
    EXPECT_EQ(s.finalInputs[6].input, kSpare0);
    // The last slot supplies the output alpha, so it must select the alpha component of spare 0.
    EXPECT_EQ(s.finalInputs[6].componentUsage, kAlpha);

    // A signed code on the final combiner is read without sign.
    d.finalInputs[3] = S19;
    d.finalInputs[2] = O | NEG;
    // Final combiner inputs accept only the unsigned identity and invert mappings. The signed
    // first result therefore falls back to a plain read, and -1, which a general combiner gets by
    // expanding zero, becomes 0.
    const NvCombinerSetting t = BuildNvCombinerSetting(d, 0, 0);
    EXPECT_EQ(t.finalInputs[3].mapping, kUnsignedIdentity);
    EXPECT_EQ(t.finalInputs[2].input, kZero);
    EXPECT_EQ(t.finalInputs[2].mapping, kUnsignedIdentity);
}

// A source says where a value comes from and an operand how it is read, so ONE is the zero source
// read as one minus itself. The four constant codes share one source, which means the table alone
// cannot tell PR from EN. Alpha operands use the alpha forms only, so the replicate flag changes
// nothing there, while a complement still selects the inverted form.
TEST(Combine4Tables, SourcesAndOperands) {
    using namespace combine4gl;
    const struct {
        uint8_t code;
        uint32_t source, colour, alpha;
    } rows[] = {
        {Z, kZero, kSrcColor, kSrcAlpha},
        {O, kZero, kOneMinusSrcColor, kOneMinusSrcAlpha},
        {O | CMP, kZero, kSrcColor, kSrcAlpha}, // 1 - 1
        {O | AR, kZero, kOneMinusSrcAlpha, kOneMinusSrcAlpha},
        {MUX_K5, kZero, kSrcColor, kSrcAlpha},
        {MUX_UNK, kZero, kSrcColor, kSrcAlpha},
        {CO, kPrevious, kSrcColor, kSrcAlpha},
        {MUX_COMBALPHA, kPrevious, kSrcColor, kSrcAlpha},
        {T0 | CMP, kTexture0, kOneMinusSrcColor, kOneMinusSrcAlpha},
        {T1 | AR, kTexture1, kSrcAlpha, kSrcAlpha},
        {T1 | AR | CMP, kTexture1, kOneMinusSrcAlpha, kOneMinusSrcAlpha},
        {PR, kConstant, kSrcColor, kSrcAlpha},
        {EN, kConstant, kSrcColor, kSrcAlpha},
        {LF, kConstant, kSrcColor, kSrcAlpha},
        {PLF, kConstant, kSrcColor, kSrcAlpha},
        {SH, kPrimaryColor, kSrcColor, kSrcAlpha},
        {MUX_SHADE_ALPHA, kPrimaryColor, kSrcColor, kSrcAlpha},
        {30, kZero, kSrcColor, kSrcAlpha},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(MapCombine4InputToSource(r.code), r.source) << std::hex << int(r.code);
        EXPECT_EQ(GetCombine4ColorOperand(r.code), r.colour) << std::hex << int(r.code);
        EXPECT_EQ(GetCombine4AlphaOperand(r.code), r.alpha) << std::hex << int(r.code);
    }
}

} // namespace
