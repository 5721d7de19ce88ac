/*
 * Checks the path that draws a two-cycle combine mode through two units, each spread over Direct3D
 * texture stages: mapping inputs to arguments, choosing the texture factor, filling the setting
 * and testing the device caps. The main test builds a record from a prepared mux, fills a setting
 * from it, runs that setting through a small software model of the stages and compares the colour
 * with a reference evaluation of the untouched mode. Constants reach the stages through the global
 * g_rdp while the reference takes them from its inputs, so both have to hold the same colours.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "combiner/color_combiner.h"
#include "combiner/combiner_mux.h"
#include "combiner/direct3d_tnt_setting.h"
#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

CombinerMux MuxWithColor0(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int32_t type) {
    CombinerMux mux;
    for (uint8_t& in : mux.inputs)
        in = MUX_0;
    uint8_t* ch = mux.Channel(COLOR_CHANNEL0);
    ch[0] = a;
    ch[1] = b;
    ch[2] = c;
    ch[3] = d;
    mux.channelTypes[COLOR_CHANNEL0] = type;
    return mux;
}

TEST(TntSettingTest, InputCodesMapToArgumentPairs) {
    struct Case {
        uint8_t code;
        // second separates codes that share an argument: TEXEL0 and TEXEL1 both map to TEXTURE,
        // with 0 and 2. The argument is a register in the low four bits plus 0x10 for complement
        // and 0x20 for alpha replicate, so TEXEL1 with both flags is 0x32.
        int32_t argument, second;
    } cases[] = {
        {MUX_0, 3, 3},        // TFACTOR twice
        {MUX_1, 0x13, 3},     // 1 - TFACTOR
        {MUX_COMBINED, 1, 0}, // CURRENT
        {MUX_TEXEL0, 2, 0},   // TEXTURE
        {MUX_TEXEL1, 2, 2},
        {MUX_PRIM, 3, 0},
        {MUX_SHADE, 0, 0}, // DIFFUSE
        {MUX_ENV, 3, 0},
        {MUX_COMBALPHA, 0x21, 0}, // CURRENT alpha
        {MUX_T0_ALPHA, 0x22, 0},
        {MUX_T1_ALPHA, 0x22, 2},
        {MUX_PRIM_ALPHA, 0x23, 0},
        {MUX_SHADE_ALPHA, 0x20, 0},
        {MUX_ENV_ALPHA, 0x23, 0},
        {MUX_LODFRAC, 3, 0},
        {MUX_PRIMLODFRAC, 3, 0},
        {MUX_K5, 0, 0},
        {MUX_UNK, 0, 0},
        {31, 0, 0},
        {MUX_K5 | MUX_COMPLEMENT, 0, 0}, // no flags on the absent codes
        {MUX_TEXEL0 | MUX_COMPLEMENT, 0x12, 0},
        {MUX_SHADE | MUX_ALPHAREPLICATE, 0x20, 0},
        {MUX_TEXEL1 | MUX_COMPLEMENT | MUX_ALPHAREPLICATE, 0x32, 2},
        // Flags already carried stay single: set, not added.
        {MUX_1 | MUX_COMPLEMENT, 0x13, 3},
        {MUX_T0_ALPHA | MUX_ALPHAREPLICATE, 0x22, 0},
    };
    for (const Case& c : cases) {
        const TntArgPair pair = MapTntInputToArgPair(c.code);
        EXPECT_EQ(pair.argument, c.argument) << int(c.code);
        EXPECT_EQ(pair.second, c.second) << int(c.code);
    }
}

TwoUnitCombineRecord RecordWithConstants(int32_t unit0, int32_t unit1) {
    TwoUnitCombineRecord r{};
    r.units[0].unitConstant = unit0;
    r.units[1].unitConstant = unit1;
    return r;
}

// With both PRIM and ENV in the mode, a constant in the classified first cycle wins: A or C for A
// * C, C for the lerp. Otherwise unit 0's constant is taken, then unit 1's, then 0. In the PRIM
// alone row, A is PRIM and the answer is still unit 0's LODFRAC.
TEST(TntSettingTest, TextureFactorInputFromTheFirstCycleOrTheUnits) {
    struct Case {
        const char* what;
        uint8_t a, b, c, d;
        int32_t type;
        uint8_t alphaD; // puts ENV into the mode when it is ENV
        int32_t unit0, unit1;
        int32_t expected;
    } cases[] = {
        {"A*C, A constant", MUX_PRIM, MUX_0, MUX_SHADE, MUX_0, CM_FMT_TYPE3_A_MOD_C, MUX_ENV,
         MUX_ENV, 0, MUX_PRIM},
        {"A*C, C constant", MUX_SHADE, MUX_0, MUX_ENV | MUX_COMPLEMENT, MUX_0, CM_FMT_TYPE3_A_MOD_C,
         MUX_PRIM, MUX_PRIM, 0, MUX_ENV},
        {"A*C, no constant: the units", MUX_SHADE, MUX_0, MUX_TEXEL0, MUX_PRIM,
         CM_FMT_TYPE3_A_MOD_C, MUX_ENV, MUX_PRIM, MUX_ENV, MUX_PRIM},
        {"lerp, C constant", MUX_TEXEL0, MUX_ENV, MUX_LODFRAC, MUX_ENV, CM_FMT_TYPE6_A_LERP_B_C,
         MUX_PRIM, 0, MUX_ENV, MUX_LODFRAC},
        {"lerp, C not constant", MUX_PRIM, MUX_ENV, MUX_SHADE, MUX_ENV, CM_FMT_TYPE6_A_LERP_B_C,
         MUX_0, 0, MUX_ENV, MUX_ENV},
        {"PRIM alone: unit 0", MUX_PRIM, MUX_0, MUX_SHADE, MUX_0, CM_FMT_TYPE3_A_MOD_C, MUX_0,
         MUX_LODFRAC, MUX_PRIM, MUX_LODFRAC},
        {"unit 0 none: unit 1", MUX_SHADE, MUX_0, MUX_TEXEL0, MUX_0, CM_FMT_TYPE3_A_MOD_C, MUX_0, 0,
         MUX_PRIM, MUX_PRIM},
        {"none at all", MUX_SHADE, MUX_0, MUX_TEXEL0, MUX_0, CM_FMT_TYPE3_A_MOD_C, MUX_0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CombinerMux mux = MuxWithColor0(c.a, c.b, c.c, c.d, c.type);
        mux.Channel(ALPHA_CHANNEL0)[3] = c.alphaD;
        EXPECT_EQ(ChooseTntTextureFactorInput(mux, RecordWithConstants(c.unit0, c.unit1)),
                  c.expected)
            << c.what;
    }
}

// Direct3D texture stages evaluated per byte: the arguments of a setting, TEMP and
// CURRENT registers, the texture of a stage by its tile offset.
uint32_t EvaluateTntStages(const Direct3DStageSetting& s, const RdpInputs& in) {
    const uint32_t texels[2] = {in.texel0, in.texel1};
    const uint32_t diffuse = AdjustDiffuseForSetting(s, in.shade);
    const uint32_t factor = ColorCombiner::GetConstantColor(uint8_t(s.textureFactorSource),
                                                            uint8_t(s.textureFactorSource), 0);
    const uint32_t specular = AdjustSpecularForSetting(s);
    // CURRENT holds the diffuse colour before the first stage, as in Direct3D.
    uint32_t current = diffuse, temp = 0;
    for (int i = 0; i < s.stageCount; ++i) {
        const Direct3DTextureStage& st = s.stages[i];
        // Built byte by byte and stored after the loop, so all four components of a stage read the
        // registers as the previous stage left them.
        uint32_t out = 0;
        for (int comp = 0; comp < 4; ++comp) {
            auto arg = [&](int32_t a) {
                uint32_t word = 0;
                switch (a & 0xF) {
                case TA_DIFFUSE:
                    word = diffuse;
                    break;
                case TA_CURRENT:
                    word = current;
                    break;
                case TA_TEXTURE:
                    word = texels[st.tileOffset & 1];
                    break;
                case TA_TFACTOR:
                    word = factor;
                    break;
                case TA_SPECULAR:
                    word = specular;
                    break;
                case TA_TEMP:
                    word = temp;
                    break;
                default:
                    ADD_FAILURE() << "argument " << a;
                    break;
                }
                // Replicate picks byte 3, the alpha, for each component, and complement is applied
                // after it: for alpha 0x40 both flags give 255 - 64 = 191.
                int v = ByteOf(word, (a & TA_ALPHAREPLICATE) ? 3 : comp);
                return (a & TA_COMPLEMENT) ? 255 - v : v;
            };
            const bool alpha = comp == 3;
            const int32_t op = alpha ? st.alphaOp : st.colorOp;
            const int a1 = arg(alpha ? st.alphaArg1 : st.colorArg1);
            // SELECTARG1 has no use for the second argument, and an absent one (-1, low bits 15)
            // would reach the default case above and fail the test.
            const int a2 = op == TOP_SELECTARG1 ? 0 : arg(alpha ? st.alphaArg2 : st.colorArg2);
            int v = 0;
            switch (op) {
            case TOP_SELECTARG1:
                v = a1;
                break;
            case TOP_MODULATE:
                // Rounded division by 255: 255 * 128 gives (32640 + 127) / 255 = 128, so full
                // white leaves the other argument unchanged.
                v = (a1 * a2 + 127) / 255;
                break;
            case TOP_ADD:
                v = a1 + a2;
                break;
            case TOP_SUBTRACT:
                v = a1 - a2;
                break;
            default:
                ADD_FAILURE() << "operation " << op;
                break;
            }
            out |= uint32_t(std::clamp(v, 0, 255)) << (comp * 8);
        }
        (st.resultToTemp ? temp : current) = out;
    }
    // What the stages leave in TEMP is lost at the end; only CURRENT is the output.
    return current;
}

// Prepares modes for a TwoUnitCombineBuilder, which reaches m through current as a pointer to a
// pointer. The split into two cycles is unconditional here.
class TntModeTest : public CombinerGlobalsTest {
  protected:
    void SetUp() override {
        CombinerGlobalsTest::SetUp();
        builder.mux = &current;
        current = &m;
    }
    // The mode prepared as SelectMux does for the eight-stage combiner.
    void Select(const CombineFields& f) {
        uint32_t m0, m1;
        EncodeCombine(f, m0, m1);
        m.Decode(m0, m1);
        for (int32_t& t : m.channelTypes)
            t = CM_FMT_TYPE_NOT_CLASSIFIED;
        m.ApplyGameFixes();
        m.Simplify();
        m.SplitIntoTwoCycles();
    }
    StageMux m;
    CombinerMux* current = nullptr;
    TwoUnitCombineBuilder builder;
};

// Each mode drawn by the two units gives what the RDP computes, for inputs whose
// channels all differ; the old eight-stage spread gave the texture factor (white).
TEST_F(TntModeTest, TwoUnitStagesComputeTheMode) {
    // PRIM is above ENV in every channel: a shade formula subtracts saturated.
    const RdpInputs in{0xC0804020, 0x6030A0F0, 0x80FF8040, 0xFF40C080, 0x40206020, 0, 0};
    struct Row {
        const char* what;
        CombineFields fields;
        // Whether FillTntSetting accepts the mode; a row that doesn't fit ends after that check.
        bool fits;
    } rows[] = {
        {"shade", {15, 15, 31, 4, 7, 7, 7, 4, 15, 15, 31, 4, 7, 7, 7, 4}, true},
        {"shade, then combined", {15, 15, 31, 4, 7, 7, 7, 4, 15, 15, 31, 0, 7, 7, 7, 0}, true},
        {"texel0 * shade", {1, 15, 4, 7, 1, 7, 4, 7, 1, 15, 4, 7, 1, 7, 4, 7}, true},
        {"texel0 decal", {15, 15, 31, 1, 7, 7, 7, 1, 15, 15, 31, 1, 7, 7, 7, 1}, true},
        {"texel0 - prim", {1, 3, 6, 7, 7, 7, 7, 1, 1, 3, 6, 7, 7, 7, 7, 1}, true},
        {"lerp texel1 to texel0 by env alpha",
         {2, 1, 12, 1, 2, 1, 5, 1, 2, 1, 12, 1, 2, 1, 5, 1},
         true},
        {"prim to env by shade", {3, 5, 4, 5, 7, 7, 7, 4, 3, 5, 4, 5, 7, 7, 7, 4}, true},
        {"texel0 * shade, then (combined - env) * prim alpha + env",
         {1, 15, 4, 7, 1, 7, 4, 7, 0, 5, 10, 5, 0, 7, 3, 7},
         true},
        {"texel0 * texel1", {1, 15, 2, 7, 1, 7, 2, 7, 1, 15, 2, 7, 1, 7, 2, 7}, true},
        // One stage would sample texel 0 for the colour and texel 1 for the alpha.
        {"texel0 colour, texel1 alpha",
         {15, 15, 31, 1, 7, 7, 7, 2, 15, 15, 31, 1, 7, 7, 7, 2},
         false},
    };
    g_rdp.primitiveColor = in.prim;
    g_rdp.environmentColor = in.env;
    for (const Row& r : rows) {
        builder.records.clear();
        Select(r.fields);
        uint32_t m0, m1;
        EncodeCombine(r.fields, m0, m1);
        // Decoded again without ApplyGameFixes, Simplify and the split, so the reference doesn't
        // share a mistake made by those steps.
        CombinerMux raw;
        raw.Decode(m0, m1);
        // Only the stages see the substituted texels; the reference keeps in, since the raw mode
        // still names the constant itself.
        RdpInputs carried = in;
        // A constant carried in a free texture slot is that texel.
        for (int t = 0; t < 2; t++) {
            if (m.textureConstants[t] == 0) continue;
            const uint8_t code = uint8_t(m.textureConstants[t]);
            (t == 0 ? carried.texel0 : carried.texel1) =
                ColorCombiner::GetConstantColor(code, code, 0);
        }
        const int index = builder.BuildRecord();
        // The index is checked before the cast to size_t, which would turn a negative one into a
        // huge subscript. ASSERT leaves the whole test, so later rows don't run after a failure.
        ASSERT_GE(index, 0) << r.what;
        Direct3DStageSetting s{};
        ASSERT_EQ(FillTntSetting(builder.records[size_t(index)], m, s), r.fits) << r.what;
        if (!r.fits) continue;
        EXPECT_EQ(s.stageCount, kTntStageCount) << r.what;
        const uint32_t want = EvaluateCombiner(raw.inputs, in);
        const uint32_t got = EvaluateTntStages(s, carried);
        // Each stage rounds to a byte, so a few steps of error can add up; 3 per channel is
        // allowed.
        for (int comp = 0; comp < 4; comp++)
            EXPECT_NEAR(ByteOf(got, comp), ByteOf(want, comp), 3)
                << r.what << std::hex << ": got " << got << ", want " << want;
    }
}

// Two constants ride in the texture factor and the specular colour; a third does not fit.
TEST(TntSettingTest, ConstantsTakeTheFactorThenTheSpecular) {
    TwoUnitCombineRecord r{};
    // A kGlAdd unit computes the first input times the second plus the third times the fourth, so
    // the colour here is PRIM * SHADE + ENV * 1, which needs two constants at once.
    r.units[0] = {
        kGlAdd, kGlAdd, {MUX_PRIM, MUX_SHADE, MUX_ENV, MUX_1}, {MUX_SHADE, MUX_1, 0, 0}, MUX_PRIM};
    // Passes the first unit's result on unchanged, as COMBINED * 1.
    r.units[1] = {kGlAdd, kGlAdd, {MUX_COMBINED, MUX_1, 0, 0}, {MUX_COMBINED, MUX_1, 0, 0}, 0};
    CombinerMux mux = MuxWithColor0(MUX_PRIM, MUX_ENV, MUX_SHADE, MUX_ENV, CM_FMT_TYPE6_A_LERP_B_C);
    Direct3DStageSetting s{};
    ASSERT_TRUE(FillTntSetting(r, mux, s));
    EXPECT_EQ(s.textureFactorSource, MUX_PRIM);
    EXPECT_EQ(s.specularSource, MUX_ENV);
    EXPECT_EQ(s.stages[0].colorOp, TOP_MODULATE); // PRIM * SHADE into TEMP
    EXPECT_EQ(s.stages[0].colorArg1, TA_TFACTOR);
    EXPECT_EQ(s.stages[0].colorArg2, TA_DIFFUSE);
    EXPECT_EQ(s.stages[0].resultToTemp, 1);
    EXPECT_EQ(s.stages[1].colorOp, TOP_SELECTARG1); // ENV * 1 into CURRENT
    EXPECT_EQ(s.stages[1].colorArg1, TA_SPECULAR);
    EXPECT_EQ(s.stages[1].resultToTemp, 0);
    // LODFRAC * SHADE now asks for a third constant while PRIM holds the factor and ENV the
    // specular colour, so the fill has to fail.
    r.units[1].colorInputs[2] = MUX_LODFRAC;
    r.units[1].colorInputs[3] = MUX_SHADE;
    EXPECT_FALSE(FillTntSetting(r, mux, s));
}

TEST(TntSettingTest, StagesNeedTheTemporaryRegisterSixStagesAndFiveTextures) {
    // The four operations EvaluateTntStages knows: SELECTARG1, MODULATE, ADD and SUBTRACT as their
    // op caps bits.
    const uint32_t ops = 0x2 | 0x8 | 0x40 | 0x200;
    const struct {
        uint32_t miscCaps, textureOpCaps, blendStages, textures;
        // Each failing row spoils one value of a working device, and the just enough row puts the
        // limits at 6 stages and 5 textures, with 5 and 4 refused.
        bool supported;
        const char* what;
    } rows[] = {
        {0x400, ops, 8, 8, true, "all there"},
        {0x400, 0xFFFFFFFF, 6, 5, true, "just enough"},
        {0, ops, 8, 8, false, "no D3DTA_TEMP"},
        {0x400, ops, 5, 8, false, "too few stages"},
        {0x400, ops & ~0x200u, 8, 8, false, "no SUBTRACT"},
        // The second unit samples on stages 3 and 4.
        {0x400, ops, 8, 4, false, "textures on four stages"},
        {0x400, ops, 8, 2, false, "textures on two stages"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TntStagesSupported(r.miscCaps, r.textureOpCaps, r.blendStages, r.textures),
                  r.supported)
            << r.what;
}

// Every stage of a two-unit setting that samples lies below kTntTextureStages.
TEST(TntSettingTest, SamplingStagesLieBelowTheTextureStageCount) {
    TwoUnitCombineRecord r{};
    // Both texels in both units make the units sample as much as they can, which pushes the last
    // sampling stage as far out as it goes.
    for (TwoUnitPart& unit : r.units)
        unit = {
            kGlAdd, kGlAdd, {MUX_TEXEL0, MUX_1, MUX_TEXEL1, MUX_1}, {MUX_TEXEL0, MUX_1, 0, 0}, 0};
    CombinerMux mux = MuxWithColor0(MUX_TEXEL0, MUX_0, MUX_1, MUX_TEXEL1, CM_FMT_TYPE2_A_ADD_D);
    Direct3DStageSetting s{};
    ASSERT_TRUE(FillTntSetting(r, mux, s));
    // Stays -1 if no stage samples, which then fails the check.
    int32_t last = -1;
    for (int32_t stage = 0; stage < s.stageCount; stage++)
        if (s.stages[stage].readsTexture) last = stage;
    // Equality, not less-than: the constant must also not ask for more textures than the stages
    // use.
    EXPECT_EQ(last, kTntTextureStages - 1);
}

} // namespace
