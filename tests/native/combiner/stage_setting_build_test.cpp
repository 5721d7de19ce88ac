/*
 * Checks how combine modes turn into Direct3D texture stage settings, both for a device whose
 * operation caps are handed to a builder and for a low-end path that makes a single stage. On the
 * builder path a mode is encoded, decoded into the fixture's mux and prepared there, then the caps
 * are read, and only then is the setting built from that shared mux and builder. Table rows reuse
 * one fixture, so what a row leaves behind has to be cleared before the next.
 */
#include <gtest/gtest.h>

#include "combiner/stage_setting_builder.h"
#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

constexpr int32_t N = -1;

// The builder reaches the mux through two links: builder.mux holds the address of current, and
// current the address of m. Both must be set before a build, and pointing current elsewhere
// redirects the builder.
class StageSettingBuildTest : public CombinerGlobalsTest {
  protected:
    void SetUp() override {
        CombinerGlobalsTest::SetUp();
        builder.mux = &current;
        current = &m;
        g_combinerLogPath = "/nonexistent/vant_mux.log";
    }
    void TearDown() override {
        // Puts back a literal, not a value saved in SetUp; the path is a global and would
        // otherwise stay changed for later tests.
        g_combinerLogPath = "C:\\vant\\VantVideoMUX.log";
        CombinerGlobalsTest::TearDown();
    }
    // The mode prepared as the combiner's SelectMux does for a device of `stages` stages.
    void Select(const CombineFields& f, int stages) {
        uint32_t m0, m1;
        EncodeCombine(f, m0, m1);
        m.Decode(m0, m1);
        // Rows reuse m, so the types classified for the previous mode are wiped before
        // ApplyGameFixes and Simplify see the new one.
        for (int32_t& t : m.channelTypes)
            t = CM_FMT_TYPE_NOT_CLASSIFIED;
        m.ApplyGameFixes();
        m.Simplify();
        if (stages > 1) m.SplitIntoTwoCycles();
        builder.maxStages = stages;
    }
    StageMux m;
    CombinerMux* current = nullptr;
    StageChainBuilder builder;
};

TEST(StageOpCapsTest, CapabilityBytesFromTheOpCapsBits) {
    // Expected bytes are flags by position. 0x240 is 0x200 + 0x40, so bits 9 and 6 set op[0],
    // op[14], builder[0] and builder[1], and the other 20 bytes stay 0.
    struct Row {
        uint32_t caps;
        uint8_t op[15];
        uint8_t builder[9];
    } rows[] = {
        {0, {}, {}},
        {0xFFFFFFFF, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // ADD (bit 6) and SUBTRACT (bit 9) only.
        {0x240, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        // LERP (25), MULTIPLYADD (24), BLENDTEXTUREALPHA (12), PREMODULATE (16).
        {0x03011000, {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 0, 0, 1, 1}},
        // ADDSMOOTH (10), BLENDCURRENTALPHA (15), BLENDDIFFUSEALPHA (11), BLENDFACTORALPHA (13).
        {0xAC00, {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1, 0, 0}},
    };
    for (const Row& r : rows) {
        // Left uninitialised, so ReadStageOpCaps has to write all 24 bytes, zeros included.
        uint8_t op[15], b[9];
        ReadStageOpCaps(r.caps, op, b);
        for (int i = 0; i < 15; i++)
            EXPECT_EQ(op[i], r.op[i]) << std::hex << r.caps << " op " << i;
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(b[i], r.builder[i]) << std::hex << r.caps << " builder " << i;
    }
}

struct SettingRow {
    const char* what;
    // Inputs A, B, C, D for colour then alpha of cycle 1, then the same for cycle 2; 4, 15, 3, 7
    // is (SHADE - 0) * PRIM + 0.
    CombineFields fields;
    int stages;
    uint32_t caps;
    int32_t stageCount, blendMode, factor, specular;
    // Two stages are the most a row here yields; alphaArg0 is not compared either.
    Direct3DTextureStage expect[2]; // readsTexture not compared
};

TEST_F(StageSettingBuildTest, SettingsFromModesAndCaps) {
    const uint32_t all = 0xFFFFFFFF;
    // clang-format off
    const SettingRow rows[] = {
        // TEXEL0 * SHADE, both cycles.
        {"texel times shade", {1, 15, 4, 7, 1, 7, 4, 7, 1, 15, 4, 7, 1, 7, 4, 7}, 2, all, 1, 0, 0, 0,
         {{TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, N, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, N, 0, 0}}},
        // (TEXEL0 - 0) * PRIM + 0, alpha TEXEL0: PRIM rides in the texture factor.
        {"texel times prim", {1, 15, 3, 7, 7, 7, 7, 1, 1, 15, 3, 7, 7, 7, 7, 1}, 2, all, 1, 0,
         MUX_PRIM, 0,
         {{TOP_MODULATE, TA_TEXTURE, TA_TFACTOR, N, TOP_SELECTARG1, TA_TEXTURE, N, N, 0, 0}}},
        // Shade, colour ZERO: SRCALPHA blending.
        {"shade, alpha only", {15, 15, 31, 7, 7, 7, 7, 4, 15, 15, 31, 7, 7, 7, 7, 4}, 2, all, 1, 2, 0,
         0, {{TOP_SELECTARG1, TA_TFACTOR, N, N, TOP_SELECTARG1, TA_DIFFUSE, N, N, 0, 0}}},
        // Cycle 1 SHADE * PRIM, cycle 2 ENV * PRIM alpha + COMBINED: the shade carries
        // SHADE * PRIM, PRIM alpha comes from a constant texture, ENV from the factor.
        {"shade prim then env", {4, 15, 3, 7, 7, 7, 7, 4, 5, 15, 10, 0, 7, 7, 7, 0}, 8, all, 2, 0,
         MUX_ENV, 0,
         {{TOP_MODULATE, TA_TFACTOR, TA_TEXTURE | TA_ALPHAREPLICATE, N, TOP_SELECTARG1, TA_DIFFUSE,
           N, N, 0, 0},
          {TOP_ADD, TA_DIFFUSE, TA_CURRENT, N, TOP_SELECTARG1, TA_CURRENT, N, N, 0, 0}}},
    };
    // clang-format on
    for (const SettingRow& r : rows) {
        builder.records.clear();
        Select(r.fields, r.stages);
        uint8_t op[15];
        // op is only a place for the bytes this test ignores; the build gets its caps through the
        // builder, so they must be stored first.
        ReadStageOpCaps(r.caps, op, builder.capabilities);
        Direct3DStageSetting s{};
        ConstantSources sources;
        EXPECT_GE(BuildStageSetting(builder, m, s, sources), 0) << r.what;
        EXPECT_EQ(s.stageCount, r.stageCount) << r.what;
        EXPECT_EQ(s.blendMode, r.blendMode) << r.what;
        EXPECT_EQ(s.textureFactorSource, r.factor) << r.what;
        EXPECT_EQ(s.specularSource, r.specular) << r.what;
        for (int i = 0; i < r.stageCount && i < 2; i++) {
            const Direct3DTextureStage& g = s.stages[i];
            const Direct3DTextureStage& e = r.expect[i];
            EXPECT_EQ(g.colorOp, e.colorOp) << r.what << " stage " << i;
            EXPECT_EQ(g.colorArg1, e.colorArg1) << r.what << " stage " << i;
            EXPECT_EQ(g.colorArg2, e.colorArg2) << r.what << " stage " << i;
            EXPECT_EQ(g.colorArg0, e.colorArg0) << r.what << " stage " << i;
            EXPECT_EQ(g.alphaOp, e.alphaOp) << r.what << " stage " << i;
            EXPECT_EQ(g.alphaArg1, e.alphaArg1) << r.what << " stage " << i;
            EXPECT_EQ(g.alphaArg2, e.alphaArg2) << r.what << " stage " << i;
            EXPECT_EQ(g.tileOffset, e.tileOffset) << r.what << " stage " << i;
        }
        // s starts zeroed, so -1 past the last used stage shows that the build writes the unused
        // stages too, up to all eight.
        for (int i = r.stageCount; i < 8; i++) {
            EXPECT_EQ(s.stages[i].colorArg0, N) << r.what;
            EXPECT_EQ(s.stages[i].tileOffset, 0) << r.what;
        }
    }
}

// The constant texture carrying PRIM alpha is read through alpha-replicate: the stage
// must still get its texture, or ENV * PRIM alpha draws black.
TEST_F(StageSettingBuildTest, AlphaReplicatedTextureIsBound) {
    Select({4, 15, 3, 7, 7, 7, 7, 4, 5, 15, 10, 0, 7, 7, 7, 0}, 8);
    uint8_t op[15];
    ReadStageOpCaps(0xFFFFFFFF, op, builder.capabilities);
    Direct3DStageSetting s{};
    ConstantSources sources;
    BuildStageSetting(builder, m, s, sources);
    // The mode names no texel; slot 0 needs a texture only because it carries PRIM.
    EXPECT_EQ(m.textureConstants[0], MUX_PRIM);
    EXPECT_TRUE(StageBindsTexture(s.stages[0], true));
    EXPECT_TRUE(StageBindsTexture(s.stages[0], false));
    EXPECT_FALSE(StageBindsTexture(s.stages[1], true));
}

TEST(StageBindsTextureTest, ArgumentsWithFlagsBindTheTexture) {
    struct Row {
        int32_t c1, c2, c0, a1, a2, a0;
        // With alphaOn false the alpha arguments don't count: TA_TEXTURE in a1 alone then binds
        // nothing, while one in a colour argument still does.
        bool alphaOn, binds;
    } rows[] = {
        {TA_DIFFUSE, N, N, TA_DIFFUSE, N, N, true, false},
        {TA_TEXTURE, N, N, TA_DIFFUSE, N, N, false, true},
        {TA_DIFFUSE, TA_TEXTURE | TA_ALPHAREPLICATE, N, TA_DIFFUSE, N, N, false, true},
        {TA_DIFFUSE, N, TA_TEXTURE | TA_COMPLEMENT, TA_DIFFUSE, N, N, false, true},
        {TA_DIFFUSE, N, N, TA_TEXTURE | TA_COMPLEMENT, N, N, true, true},
        {TA_DIFFUSE, N, N, TA_TEXTURE, N, N, false, false},
        {TA_TFACTOR, TA_SPECULAR, N, TA_CURRENT, N, TA_TEXTURE, true, true},
        {N, N, N, N, N, N, true, false},
    };
    for (const Row& r : rows) {
        Direct3DTextureStage s{TOP_MODULATE, r.c1, r.c2, r.c0, TOP_MODULATE,
                               r.a1,         r.a2, r.a0, 0,    0};
        EXPECT_EQ(StageBindsTexture(s, r.alphaOn), r.binds) << r.c1 << " " << r.c2 << " " << r.a1;
    }
}

} // namespace

namespace {

constexpr uint8_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV,
                  CO = MUX_COMBINED, Z = MUX_0, O = MUX_1, AR = MUX_ALPHAREPLICATE;

struct LowEndRow {
    const char* what;
    MuxInputs color0, color1;
    int32_t op, arg1, arg2;
};

// One operation with two arguments can't hold every mode, so some rows are approximations: A - B
// becomes TEXTURE times DIFFUSE, and A + D with ENV as D becomes the same product.
// BuildLowEndStageSetting takes the mux directly, without the fixture's builder.
TEST_F(StageSettingBuildTest, LowEndStageFromTheFirstCycle) {
    // A second cycle that must not reach the stage.
    const MuxInputs kSecond = {PR, Z, CO, Z};
    // clang-format off
    const LowEndRow rows[] = {
        {"D alone, TEXEL1 as TEXEL0", {Z, Z, Z, T1}, {Z, Z, Z, CO}, TOP_SELECTARG1, TA_TEXTURE, N},
        {"A * C, PRIM as SHADE", {T0, Z, PR, Z}, kSecond, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE},
        {"A + D, ENV as SHADE", {T0, Z, O, EN}, kSecond, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE},
        {"A - B", {T0, SH, O, Z}, kSecond, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE},
        // Classified as (TEXEL0, 0, SHADE, SHADE): C is no texel, so A with D.
        {"A * C + D", {SH, Z, T1, EN}, kSecond, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE},
        {"lerp, B a texel", {SH, T0, PR, T0}, kSecond, TOP_BLENDTEXTUREALPHA, TA_DIFFUSE,
         TA_TEXTURE},
        {"lerp, C a texel", {T1, SH, T0 | AR, SH}, kSecond, TOP_MODULATE, TA_TEXTURE,
         TA_TEXTURE | TA_ALPHAREPLICATE},
    };
    // clang-format on
    for (const LowEndRow& r : rows) {
        SetChannels(m, r.color0, {Z, Z, Z, SH}, r.color1, {Z, Z, Z, CO});
        // This PRIM and the ENV in specularSource are planted so that the checks for 0 below have
        // something to catch.
        m.shadeColorConstant = MUX_PRIM;
        Direct3DStageSetting s{};
        s.specularSource = MUX_ENV;
        BuildLowEndStageSetting(m, s);
        const Direct3DTextureStage& st = s.stages[0];
        EXPECT_EQ(st.colorOp, r.op) << r.what;
        EXPECT_EQ(st.colorArg1, r.arg1) << r.what;
        EXPECT_EQ(st.colorArg2, r.arg2) << r.what;
        // The unused third argument is 0 on this path, not the -1 that BuildStageSetting leaves.
        EXPECT_EQ(st.colorArg0, 0) << r.what;
        EXPECT_EQ(st.alphaOp, TOP_SELECTARG1) << r.what;
        EXPECT_EQ(st.alphaArg1, TA_DIFFUSE) << r.what;
        EXPECT_EQ(st.alphaArg2, N) << r.what;
        EXPECT_EQ(st.tileOffset, 0) << r.what;
        // The mask strips the flags: TA_TEXTURE | TA_ALPHAREPLICATE is 0x22 and gives 2, while an
        // absent -1 gives 15.
        EXPECT_EQ(st.readsTexture, r.arg1 == TA_TEXTURE || (r.arg2 & 0xF) == TA_TEXTURE) << r.what;
        EXPECT_EQ(s.stageCount, 1) << r.what;
        EXPECT_EQ(s.blendMode, 0) << r.what;
        EXPECT_EQ(s.shadeColorConstant, 0) << r.what;
        EXPECT_EQ(s.textureFactorSource, 0) << r.what;
        EXPECT_EQ(s.specularSource, 0) << r.what;
        // The combiner's own mux is left as it was.
        EXPECT_EQ(m.Channel(COLOR_CHANNEL1)[0], r.color1[0]) << r.what;
    }
}

} // namespace
