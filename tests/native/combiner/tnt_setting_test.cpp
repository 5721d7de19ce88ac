#include <gtest/gtest.h>

#include "combiner/combiner_mux.h"
#include "combiner/direct3d_tnt_setting.h"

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

TEST(TntSettingTest, RecordFillsAllEightStages) {
    CombinerMux mux = MuxWithColor0(MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0, CM_FMT_TYPE3_A_MOD_C);
    mux.shadeColorConstant = MUX_PRIM;
    mux.shadeAlphaConstant = MUX_ENV;
    TwoUnitCombineRecord r{};
    r.units[0] = {kGlAdd,
                  kGlSubtract,
                  {MUX_TEXEL0, MUX_SHADE, MUX_0, MUX_0},
                  {MUX_TEXEL0 | MUX_COMPLEMENT, MUX_1, MUX_SHADE, MUX_1},
                  MUX_PRIM};
    r.units[1] = {kGlSubtract,
                  kGlAdd,
                  {MUX_COMBINED, MUX_1, MUX_TEXEL1, MUX_ENV},
                  {MUX_COMBINED, MUX_1, MUX_0, MUX_0},
                  MUX_ENV};
    r.unitCount = 2;
    Direct3DStageSetting s{};
    for (Direct3DTextureStage& st : s.stages) {
        st.colorArg0 = st.alphaArg0 = 7;
        st.tileOffset = 5;
        st.readsTexture = 1;
    }
    s.specularSource = MUX_ENV;
    s.blendMode = 2;
    FillTntSetting(r, mux, s);

    EXPECT_EQ(s.stageCount, 8);
    EXPECT_EQ(s.blendMode, 0);
    EXPECT_EQ(s.specularSource, 0);
    EXPECT_EQ(s.shadeColorConstant, MUX_PRIM);
    EXPECT_EQ(s.shadeAlphaConstant, MUX_ENV);
    EXPECT_EQ(s.textureFactorSource, MUX_PRIM); // PRIM and ENV not both read: unit 0
    const int32_t colorOps[8] = {TOP_MODULATE, TOP_ADD,      TOP_MODULATE, TOP_SELECTARG1,
                                 TOP_MODULATE, TOP_SUBTRACT, TOP_MODULATE, TOP_SELECTARG1};
    const int32_t alphaOps[8] = {TOP_MODULATE, TOP_SUBTRACT, TOP_MODULATE, TOP_SELECTARG1,
                                 TOP_MODULATE, TOP_ADD,      TOP_MODULATE, TOP_SELECTARG1};
    // Arguments of each stage: colour (arg1, arg2), alpha (arg1, arg2) by the pair table.
    const int32_t args[8][4] = {{2, 0, 0x12, 0}, {0, 0, 0x13, 3},    {3, 3, 0, 0}, {3, 3, 0x13, 3},
                                {1, 0, 1, 0},    {0x13, 3, 0x13, 3}, {2, 2, 3, 3}, {3, 0, 3, 3}};
    for (int i = 0; i < 8; i++) {
        const Direct3DTextureStage& st = s.stages[i];
        EXPECT_EQ(st.colorOp, colorOps[i]) << i;
        EXPECT_EQ(st.alphaOp, alphaOps[i]) << i;
        EXPECT_EQ(st.colorArg1, args[i][0]) << i;
        EXPECT_EQ(st.colorArg2, args[i][1]) << i;
        EXPECT_EQ(st.alphaArg1, args[i][2]) << i;
        EXPECT_EQ(st.alphaArg2, args[i][3]) << i;
        EXPECT_EQ(st.colorArg0, -1) << i;
        EXPECT_EQ(st.alphaArg0, -1) << i;
        EXPECT_EQ(st.tileOffset, i < 2 ? i : 0) << i;
        EXPECT_EQ(st.readsTexture, i < 2 ? 1 : 0) << i;
    }
}

} // namespace
