/*
 * Checks the small steps that turn a combiner setting into what Direct3D is given: mapping input
 * codes to stage arguments, mapping operation numbers, and working out the diffuse and specular
 * colours. The choice of which constant goes in the texture factor and which in the specular
 * colour is kept in a ConstantSources that the caller passes from call to call. The colour tests
 * take their constants from the global g_rdp, so each one sets what it needs first.
 */
#include <gtest/gtest.h>

#include "combiner/color_arithmetic.h"
#include "combiner/combiner_mux.h"
#include "combiner/direct3d_stage_setting.h"
#include "dlist/rdp_state.h"

namespace {

// A mux with the given channel inputs (A, B, C, D per channel).
CombinerMux MakeMux(std::initializer_list<uint8_t> color0, std::initializer_list<uint8_t> alpha0) {
    CombinerMux mux;
    // Channels that are not given read as 0 and so name no constant.
    for (int i = 0; i < 16; i++)
        mux.inputs[i] = MUX_0;
    int i = 0;
    // Each list may hold at most four values, since i runs on from the channel's first slot and a
    // fifth would land in the next channel.
    for (uint8_t v : color0)
        mux.inputs[COLOR_CHANNEL0 * 4 + i++] = v;
    i = 0;
    for (uint8_t v : alpha0)
        mux.inputs[ALPHA_CHANNEL0 * 4 + i++] = v;
    return mux;
}

TEST(StageSettingTest, InputCodesMapToStageArguments) {
    // The mux reads neither PRIM nor ENV, and the plain codes for them are left to the next test;
    // sources.first must stay 0.
    const CombinerMux mux = MakeMux({MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0}, {});
    struct Case {
        int32_t code;
        int32_t argument;
    } cases[] = {
        {MUX_0, TA_TFACTOR},
        {MUX_1, TA_TFACTOR},
        {MUX_COMBINED, TA_CURRENT},
        {MUX_TEXEL0, TA_TEXTURE},
        {MUX_TEXEL1, TA_TEXTURE},
        {MUX_SHADE, TA_DIFFUSE},
        {MUX_COMBALPHA, TA_CURRENT},
        {MUX_T0_ALPHA, TA_TEXTURE},
        {MUX_T1_ALPHA, TA_TEXTURE},
        {MUX_PRIM_ALPHA, TA_TFACTOR},
        {MUX_SHADE_ALPHA, TA_DIFFUSE},
        {MUX_ENV_ALPHA, TA_TFACTOR},
        {MUX_LODFRAC, TA_TFACTOR},
        {MUX_PRIMLODFRAC, TA_TFACTOR},
        {MUX_K5, TA_TFACTOR},
        {MUX_UNK, TA_TFACTOR},
        {MUX_TEXEL0 | MUX_COMPLEMENT, TA_TEXTURE | TA_COMPLEMENT},
        {MUX_SHADE | MUX_ALPHAREPLICATE, TA_DIFFUSE | TA_ALPHAREPLICATE},
        {MUX_COMBINED | MUX_COMPLEMENT | MUX_ALPHAREPLICATE, 0x31},
        {-1, -1},
    };
    for (const Case& c : cases) {
        ConstantSources sources;
        EXPECT_EQ(MapInputToArgument(c.code, mux, sources), c.argument) << c.code;
        EXPECT_EQ(sources.first, 0) << c.code;
    }
}

TEST(StageSettingTest, PrimAndEnvShareTheFactorAndTheSpecularColour) {
    struct Case {
        CombinerMux mux;
        // firstAsked doesn't decide the order: in the second case PRIM is asked for first, yet ENV
        // gets the factor and the call returns TA_SPECULAR.
        int32_t firstAsked;
        int32_t first, second;
    } cases[] = {
        // One constant: the code asked for is the factor.
        {MakeMux({MUX_TEXEL0, MUX_0, MUX_ENV, MUX_0}, {}), MUX_ENV, MUX_ENV, 0},
        // Two, ENV read by an alpha channel: ENV first.
        {MakeMux({MUX_TEXEL0, MUX_0, MUX_PRIM, MUX_0}, {MUX_0, MUX_0, MUX_0, MUX_ENV}), MUX_PRIM,
         MUX_ENV, MUX_PRIM},
        // Two, ENV only in colour: PRIM first.
        {MakeMux({MUX_PRIM, MUX_0, MUX_ENV, MUX_0}, {}), MUX_ENV, MUX_PRIM, MUX_ENV},
    };
    for (const Case& c : cases) {
        ConstantSources sources;
        const int32_t arg = MapInputToArgument(c.firstAsked, c.mux, sources);
        EXPECT_EQ(sources.first, c.first);
        EXPECT_EQ(sources.second, c.second);
        EXPECT_EQ(arg, c.firstAsked == c.first ? TA_TFACTOR : TA_SPECULAR);
        // Later calls keep the choice.
        EXPECT_EQ(MapInputToArgument(c.first | MUX_COMPLEMENT, c.mux, sources),
                  TA_TFACTOR | TA_COMPLEMENT);
        // second is 0 when the mux has one constant, and there is no specular mapping to test.
        if (c.second) EXPECT_EQ(MapInputToArgument(c.second, c.mux, sources), TA_SPECULAR);
    }
}

TEST(StageSettingTest, StageOperationsMapToDirect3DOps) {
    // The index is the stage operation, 0 to 10.
    const int32_t expected[11] = {2, 4, 7, 10, 26, 11, 16, 12, 14, 13, 25};
    for (int op = 0; op < 11; op++)
        EXPECT_EQ(MapStageOperation(op), expected[op]) << op;
}

TEST(StageSettingTest, DiffuseColourTakesTheShadeConstants) {
    g_rdp = RdpState{};
    g_rdp.primitiveColor = 0x80112233;
    g_rdp.environmentColor = 0x40AABBCC;
    struct Case {
        // In the third row colour PRIM gives 0x112233 and alpha ENV gives 0x40, so the result is
        // 0x40112233. In the fifth row blend mode 2 clears the colour even though ENV was folded
        // into it.
        int32_t blendMode, colorConstant, alphaConstant;
        uint32_t in, out;
    } cases[] = {
        {0, 0, 0, 0x12345678, 0x12345678}, // nothing folded in
        {2, 0, 0, 0x12345678, 0x12000000}, // blend mode 2: alpha only
        {0, MUX_PRIM, MUX_ENV, 0x12345678, 0x40112233},
        {0, MUX_SHADE, MUX_PRIM, 0x12345678, 0x80345678},
        {2, MUX_ENV, MUX_ENV, 0x12345678, 0x40000000},
        // Constants whose 32-bit sum wraps to 0 are still applied.
        {0, int32_t(0x80000000), int32_t(0x80000000), 0x12345678, 0},
    };
    for (const Case& c : cases) {
        Direct3DStageSetting s{};
        s.blendMode = c.blendMode;
        s.shadeColorConstant = c.colorConstant;
        s.shadeAlphaConstant = c.alphaConstant;
        // Values above 0xFF are formulas, not plain input codes; the out column is unused for
        // them.
        if (uint32_t(c.colorConstant) > 0xFF) {
            // The formula path: compare with the formula itself.
            EXPECT_EQ(AdjustDiffuseForSetting(s, c.in),
                      EvaluateConstantFormula(0x80000000, 0x80000000, c.in));
            EXPECT_NE(AdjustDiffuseForSetting(s, c.in), c.in);
            continue;
        }
        EXPECT_EQ(AdjustDiffuseForSetting(s, c.in), c.out)
            << c.colorConstant << " " << c.alphaConstant;
    }
}

TEST(StageSettingTest, SpecularColourIsWhiteWithoutASource) {
    g_rdp.primitiveColor = 0x80112233;
    Direct3DStageSetting s{};
    EXPECT_EQ(AdjustSpecularForSetting(s), 0xFFFFFFFFu);
    s.specularSource = MUX_PRIM;
    EXPECT_EQ(AdjustSpecularForSetting(s), 0x80112233u);
}

TEST(StageSettingTest, StageReadsTextureLooksAtTheLowFourBits) {
    Direct3DTextureStage s{TOP_MODULATE, TA_DIFFUSE, TA_CURRENT, -1, TOP_SELECTARG1,
                           TA_DIFFUSE,   -1,         -1,         0,  0};
    EXPECT_FALSE(StageReadsTexture(s));
    // This argument counts even though SELECTARG1 takes its result from the first one; 0x12 & 0xF
    // is 2.
    s.alphaArg2 = TA_TEXTURE | TA_COMPLEMENT;
    EXPECT_TRUE(StageReadsTexture(s));
    s.alphaArg2 = -1;
    s.colorArg0 = -1; // absent, not a texture argument
    EXPECT_FALSE(StageReadsTexture(s));
}

} // namespace
