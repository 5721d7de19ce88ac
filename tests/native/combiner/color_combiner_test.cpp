/*
 * Checks how a combiner picks its set-up step by cycle type, how it prepares and caches combine
 * modes, and the colour arithmetic for constant inputs. TestCombiner logs the steps
 * ApplyForCycleType calls. SelectMux takes the two mode words, looks for them in muxCache,
 * prepares them on a first meeting and refreshes the texel and shade flags. Much of the outcome
 * depends on globals such as g_gameHackId and g_rdp, which a test sets before the call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combiner/color_arithmetic.h"
#include "combiner/color_combiner.h"
#include "mux_fixture.h"
#include "recording_render.h"
#include "reference_combiner.h"

namespace {

class TestCombiner : public ColorCombiner {
  public:
    // Points at a mux of its own from the start, so ApplyForCycleType can be called without a
    // SelectMux first.
    explicit TestCombiner(Render* r) : ColorCombiner(r) { mux = &own; }
    bool InitializeDevice() override { return true; }
    void PrepareTextureDraw(uint32_t) override { calls.push_back("texture"); }
    void ApplyNormalCombiner() override { calls.push_back("normal"); }
    void ApplyCopyCycle() override { calls.push_back("copy"); }
    void ApplyFillCycle() override { calls.push_back("fill"); }
    void ApplyMuxCombiner() override {
        // Read while the step runs, so ApplyForCycleType must clear its marks after this call and
        // not before.
        calls.push_back(MustSendWholeState() ? "mux whole" : "mux");
    }
    std::vector<std::string> calls;
    CombinerMux own;
};

class ColorCombinerTest : public RenderOwnerTest {
  protected:
};

TEST_F(ColorCombinerTest, ConstructorDefaults) {
    TestCombiner c(renderer);
    EXPECT_EQ(c.stageCount, 1);
    EXPECT_EQ(c.multitexture, 1);
    EXPECT_EQ(c.texel0Used, 0);
    EXPECT_EQ(c.anyTexelUsed, 0);
    EXPECT_EQ(c.copyOrFillCycle, 0);
    EXPECT_EQ(c.renderer, renderer);
    EXPECT_NE(renderer, nullptr);
    EXPECT_EQ(c.muxCache.GetCount(), 0);
}

TEST_F(ColorCombinerTest, CycleTypeDispatch) {
    struct Row {
        // Bits 20 and 21 choose the step; 0xEF300000 shows that the bits above them do not count.
        uint32_t high;
        // The normal combiner wins over the cycle type and leaves copyOrFillCycle as it was.
        int normal;
        const char* call;
        uint8_t copyOrFillBefore, copyOrFillAfter;
    } rows[] = {
        // Back from a copy or fill cycle the mode set-up sends everything.
        {0x00000000, 0, "mux whole", 1, 0}, {0x00100000, 0, "mux whole", 1, 0},
        {0x00100000, 0, "mux", 0, 0},       {0x00200000, 0, "copy", 0, 1},
        {0x00300000, 0, "fill", 0, 1},      {0xEF300000, 0, "fill", 0, 1},
        {0x00300000, 1, "normal", 0, 0},    {0x00000000, 1, "normal", 1, 1},
    };
    for (const Row& r : rows) {
        TestCombiner c(renderer);
        g_rdp.otherModeHigh = r.high;
        g_effectiveGameOptions.normalCombiner = r.normal;
        c.copyOrFillCycle = r.copyOrFillBefore;
        c.ApplyForCycleType();
        ASSERT_EQ(c.calls.size(), 1u);
        EXPECT_EQ(c.calls[0], r.call);
        EXPECT_EQ(c.copyOrFillCycle, r.copyOrFillAfter) << r.call;
    }
}

// A texture drawn unchanged (the mark PrepareTextureDraw sets) asks the next mode set-up
// for its whole state, as a copy or fill cycle does; that set-up takes the mark away.
TEST_F(ColorCombinerTest, TextureDrawAsksTheNextModeSetUpForItsWholeState) {
    struct Row {
        std::vector<uint32_t> cycles; // the cycle types set up after the texture draw
        std::vector<std::string> calls;
        uint8_t markAfter;
    } rows[] = {
        {{0}, {"mux whole"}, 0},
        {{1, 1}, {"mux whole", "mux"}, 0},
        {{2, 0}, {"copy", "mux whole"}, 0},
        {{3, 1, 1}, {"fill", "mux whole", "mux"}, 0},
        {{2}, {"copy"}, 1},
    };
    for (const Row& r : rows) {
        TestCombiner c(renderer);
        c.textureDrawnUnchanged = 1;
        // The mark is enough by itself to ask for the whole state. A copy step does not use it up,
        // so the row with {2} alone still has it afterwards.
        EXPECT_TRUE(c.MustSendWholeState());
        for (uint32_t cycle : r.cycles) {
            g_rdp.otherModeHigh = cycle << 20;
            c.ApplyForCycleType();
        }
        EXPECT_EQ(c.calls, r.calls);
        EXPECT_EQ(c.textureDrawnUnchanged, r.markAfter);
    }
    // The normal combiner sends everything each time and leaves the mark to the mode.
    TestCombiner c(renderer);
    c.textureDrawnUnchanged = 1;
    g_effectiveGameOptions.normalCombiner = 1;
    c.ApplyForCycleType();
    EXPECT_EQ(c.textureDrawnUnchanged, 1);
    g_effectiveGameOptions.normalCombiner = 0;
    g_rdp.otherModeHigh = 0;
    c.ApplyForCycleType();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"normal", "mux whole"}));
    EXPECT_EQ(c.textureDrawnUnchanged, 0);
    EXPECT_FALSE(c.MustSendWholeState());
}

uint64_t Key(uint32_t mux0, uint32_t mux1) {
    // mux1 goes in the high half, matching the keys SelectMux stores; swapped halves would make
    // the FindIndex checks miss.
    return (uint64_t(mux1) << 32) | mux0;
}

TEST_F(ColorCombinerTest, FirstModeIsAlwaysPrepared) {
    TestCombiner c(renderer);
    // SelectMux ignores a repeat of the current words, and 0, 0 could pass for one on a fresh
    // combiner; the first call must prepare the mode regardless.
    c.SelectMux(0, 0);
    EXPECT_EQ(c.muxCache.GetCount(), 1);
    EXPECT_EQ(c.mux->mux0, 0u);
    EXPECT_NE(c.mux->overallType, 255);
}

TEST_F(ColorCombinerTest, ModesArePreparedOnceAndCached) {
    // (TEXEL1 - 0) * SHADE + 0 in the second cycle, TEXEL0 in the first.
    CombineFields fa{15, 15, 31, 1, 7, 7, 7, 1, 2, 15, 4, 7, 7, 7, 7, 0};
    CombineFields fb{1, 15, 4, 7, 7, 7, 7, 1, 1, 15, 4, 7, 7, 7, 7, 1};
    uint32_t a0, a1, b0, b1;
    EncodeCombine(fa, a0, a1);
    EncodeCombine(fb, b0, b1);
    TestCombiner c(renderer);
    c.SelectMux(a0, a1);
    // A copy, because c.mux refers to another mode after the next SelectMux.
    CombinerMux first(*c.mux);
    EXPECT_TRUE(c.texel1Used);
    EXPECT_TRUE(c.anyTexelUsed);
    c.SelectMux(b0, b1);
    EXPECT_EQ(c.muxCache.GetCount(), 2);
    // The flags belong to the selected mode: the second one reads no TEXEL1, and going back to the
    // first sets the flag again, also on a cache hit.
    EXPECT_FALSE(c.texel1Used);
    // State the passes read changes; the cached preparation is reused.
    g_currentGameOptions.Texture1Hack = 1;
    c.SelectMux(a0, a1);
    EXPECT_EQ(c.muxCache.GetCount(), 2);
    EXPECT_EQ(std::memcmp(c.mux->inputs, first.inputs, 16), 0);
    EXPECT_TRUE(c.texel1Used);
    ASSERT_GE(c.muxCache.FindIndex(Key(a0, a1)), 0);
    ASSERT_GE(c.muxCache.FindIndex(Key(b0, b1)), 0);
}

TEST_F(ColorCombinerTest, SameWordsTwiceDoNothing) {
    g_gameHackId = 14;
    TestCombiner c(renderer);
    c.SelectMux(0x00FFE9FF, 0xFFD21F0F);
    EXPECT_EQ(g_skipDrawForCurrentMux, 1);
    g_skipDrawForCurrentMux = 0;
    c.SelectMux(0x00FFE9FF, 0xFFD21F0F);
    // The test cleared the flag by hand; it stays 0 because repeated words return before anything
    // is set.
    EXPECT_EQ(g_skipDrawForCurrentMux, 0);
    c.SelectMux(0x00FFE9FE, 0xFFD21F0F);
    EXPECT_EQ(g_skipDrawForCurrentMux, 0);
    c.SelectMux(0x00FFE9FF, 0xFFD21F0F); // from the cache
    EXPECT_EQ(g_skipDrawForCurrentMux, 1);
    g_skipDrawForCurrentMux = 0;
}

TEST_F(ColorCombinerTest, Game2SubstitutesBeforeTheCache) {
    g_gameHackId = 2;
    {
        TestCombiner c(renderer);
        // The words before decide: 0xFFFCF239 becomes 0xFFFCF438 right after this mode or after
        // 0x00FFB3FF, 0xFF64FE7F. With 0xFF64FE7E, one off, nothing changes.
        c.SelectMux(0x00FFFFFF, 0xFFFCF279);
        c.SelectMux(0x00FFFFFF, 0xFFFCF239);
        EXPECT_EQ(c.mux->mux1, 0xFFFCF438u);
        EXPECT_GE(c.muxCache.FindIndex(Key(0x00FFFFFF, 0xFFFCF438)), 0);
        // Nothing is stored under the words passed in, so the substitution comes before the cache
        // lookup.
        EXPECT_LT(c.muxCache.FindIndex(Key(0x00FFFFFF, 0xFFFCF239)), 0);
    }
    {
        TestCombiner c(renderer);
        c.SelectMux(0x00FFB3FF, 0xFF64FE7F);
        c.SelectMux(0x00FFFFFF, 0xFFFCF239);
        EXPECT_EQ(c.mux->mux1, 0xFFFCF438u);
    }
    {
        TestCombiner c(renderer);
        c.SelectMux(0x00FFB3FF, 0xFF64FE7E);
        c.SelectMux(0x00FFFFFF, 0xFFFCF239);
        EXPECT_EQ(c.mux->mux1, 0xFFFCF239u);
    }
    g_gameHackId = 0;
    {
        TestCombiner c(renderer);
        c.SelectMux(0x00FFFFFF, 0xFFFCF279);
        c.SelectMux(0x00FFFFFF, 0xFFFCF239);
        EXPECT_EQ(c.mux->mux1, 0xFFFCF239u);
    }
}

TEST_F(ColorCombinerTest, SplitOnlyWithMoreThanOneStage) {
    // (TEXEL0 - 0) * SHADE + PRIM in one cycle.
    CombineFields f{1, 15, 4, 3, 7, 7, 7, 1, 1, 15, 4, 3, 7, 7, 7, 1};
    uint32_t m0, m1;
    EncodeCombine(f, m0, m1);
    TestCombiner one(renderer);
    one.SelectMux(m0, m1);
    // One stage keeps the whole formula as type 5 and leaves the second stage's colour at type 0.
    EXPECT_EQ(one.mux->channelTypes[0], 5);
    EXPECT_EQ(one.mux->channelTypes[2], 0);
    TestCombiner two(renderer);
    two.stageCount = 2;
    two.SelectMux(m0, m1);
    EXPECT_EQ(two.mux->channelTypes[0], 2);
    EXPECT_EQ(two.mux->channelTypes[2], 3);
    // The first stage works out TEXEL0 * SHADE and this one (PRIM - 0) * 1 + COMBINED, which
    // together make the formula above.
    EXPECT_EQ(two.mux->GetChannelWord(2), Word(MUX_PRIM, MUX_0, MUX_1, MUX_COMBINED));
}

TEST_F(ColorCombinerTest, SingleTextureDevicesReadNoTexel1) {
    // (TEXEL1 - TEXEL0) * LODFRAC + TEXEL0 in one cycle.
    CombineFields f{2, 1, 13, 1, 7, 7, 7, 2, 2, 1, 13, 1, 7, 7, 7, 2};
    uint32_t m0, m1;
    EncodeCombine(f, m0, m1);
    TestCombiner c(renderer);
    c.multitexture = 0;
    c.SelectMux(m0, m1);
    // With TEXEL0 read for TEXEL1 the difference is 0, so LODFRAC drops out and TEXEL0 is left.
    EXPECT_FALSE(c.mux->UsesInput(MUX_TEXEL1));
    EXPECT_FALSE(c.mux->UsesInput(MUX_LODFRAC));
    EXPECT_FALSE(c.texel1Used);
    EXPECT_TRUE(c.texel0Used);
}

TEST_F(ColorCombinerTest, ShadeConstantsAskForDiffuseAdjustment) {
    // (PRIM - ENV) * TEXEL0 + ENV: ENV rides in the shade.
    CombineFields f{3, 5, 1, 5, 7, 7, 7, 1, 3, 5, 1, 5, 7, 7, 7, 1};
    uint32_t m0, m1;
    EncodeCombine(f, m0, m1);
    TestCombiner c(renderer);
    // A leftover 1, to show that selecting a mode also clears a flag it does not need.
    g_rsp.adjustSpecular = 1;
    c.SelectMux(m0, m1);
    EXPECT_EQ(c.mux->shadeColorConstant, MUX_ENV);
    EXPECT_EQ(g_rsp.adjustDiffuse, 1);
    EXPECT_EQ(g_rsp.adjustSpecular, 0);
    c.SelectMux(0x00FFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(g_rsp.adjustDiffuse, 0);
}

TEST_F(ColorCombinerTest, ConstantColours) {
    g_rdp.primitiveColor = 0x80112233;
    g_rdp.environmentColor = 0x40445566;
    g_rdp.lodFraction = 0x1C;
    g_rdp.primitiveLodFraction = 0x2D;
    const uint32_t f = 0xC0A0B0D0;
    // The colour comes from c and the alpha from a. A code with no constant behind it, such as 0
    // or MUX_SHADE, keeps that part of f: {MUX_PRIM, 0} gives alpha 0xC0 from f over 0x112233.
    // Codes 11 and 13 take the alphas of the primitive and the environment colour, 0x80 and 0x40.
    struct Row {
        uint8_t c, a;
        uint32_t expected;
        int hack;
    } rows[] = {
        {MUX_PRIM, 0, 0xC0112233, 0},
        {0, MUX_ENV, 0x40A0B0D0, 0},
        {MUX_PRIM | MUX_ALPHAREPLICATE, MUX_PRIM, 0x80808080, 0},
        {MUX_1 | MUX_COMPLEMENT, MUX_1, 0xFF000000, 0},
        {MUX_ENV | MUX_COMPLEMENT, MUX_ENV | MUX_COMPLEMENT, 0xBFBBAA99, 0},
        {11, 13, 0x40808080, 0},
        {MUX_LODFRAC, MUX_PRIMLODFRAC, 0x2D1C1C1C, 0},
        {MUX_K5, MUX_K5, 0xC0FFFFFF, 0},
        {MUX_UNK, MUX_UNK, 0xC0A0B0D0, 0},
        {MUX_UNK, MUX_UNK, 0xC0FFFFFF, 14},
        {MUX_SHADE, MUX_TEXEL0, 0xC0A0B0D0, 0},
        {MUX_1, MUX_1, 0xFFFFFFFF, 0},
    };
    for (const Row& r : rows) {
        g_gameHackId = r.hack;
        EXPECT_EQ(ColorCombiner::GetConstantColor(r.c, r.a, f), r.expected)
            << int(r.c) << " " << int(r.a);
    }
}

TEST_F(ColorCombinerTest, InputColorBytes) {
    g_rdp.primitiveColor = 0x80112233;
    g_rdp.environmentColor = 0x40445566;
    const uint32_t f = 0xC0A0B0D0;
    // Unlike in GetConstantColor, K5 is white in alpha as well, and LODFRAC gives the fallback f
    // in place of the fraction.
    EXPECT_EQ(GetInputColorBytes(MUX_0, f).Word(), 0u);
    EXPECT_EQ(GetInputColorBytes(MUX_1, f).Word(), 0xFFFFFFFFu);
    EXPECT_EQ(GetInputColorBytes(MUX_SHADE, f).Word(), f);
    EXPECT_EQ(GetInputColorBytes(MUX_COMBINED, f).Word(), f);
    EXPECT_EQ(GetInputColorBytes(MUX_PRIM, f).Word(), 0x80112233u);
    EXPECT_EQ(GetInputColorBytes(MUX_K5, f).Word(), 0xFFFFFFFFu);
    EXPECT_EQ(GetInputColorBytes(MUX_LODFRAC, f).Word(), f);
    EXPECT_EQ(GetInputColorBytes(MUX_UNK, f).Word(), f);
    // Complement first, then the alpha replicated.
    EXPECT_EQ(GetInputColorBytes(MUX_ENV | MUX_COMPLEMENT | MUX_ALPHAREPLICATE, f).Word(),
              0xBFBFBFBFu);
    g_gameHackId = 14;
    EXPECT_EQ(GetInputColorBytes(MUX_UNK, f).Word(), 0xFFFFFFFFu);
}

TEST_F(ColorCombinerTest, ColorBytesOperations) {
    ColorBytes x(0xFF80FF10);
    ColorBytes y(0xFF80F020);
    ColorBytes t = x;
    t.AddSaturated(y);
    // Each byte stops at 0xFF by itself: 0x80 + 0x80 gives 0xFF without a carry into the next.
    EXPECT_EQ(t.Word(), 0xFFFFFF30u);
    t = x;
    t.SubtractSaturated(y);
    EXPECT_EQ(t.Word(), 0x00000F00u);
    t = x;
    t.Modulate(y);
    // A product is divided by 256, so 0xFF * 0xFF gives 0xFE and 0xFF * 0xF0 gives 0xEF.
    // Multiplying by white therefore darkens slightly.
    EXPECT_EQ(t.Word(), 0xFE40EF02u);
    t.Complement();
    EXPECT_EQ(t.Word(), 0x01BF10FDu);
    t.ReplicateAlpha();
    EXPECT_EQ(t.Word(), 0x01010101u);
    ColorBytes d;
    EXPECT_EQ(d.Word(), 0u);
    d.AssignFrom(x);
    EXPECT_EQ(d.Word(), x.Word());
}

TEST_F(ColorCombinerTest, ConstantFormula) {
    g_rdp.primitiveColor = 0xFF80FF00;
    g_rdp.environmentColor = 0x10204080;
    const uint32_t shadeTimesPrim = Word(MUX_SHADE, MUX_0, MUX_PRIM, MUX_0);
    EXPECT_EQ(EvaluateConstantFormula(shadeTimesPrim, shadeTimesPrim, 0xFFFFFFFF), 0xFE7FFE00u);
    // C of 0: the fallback plus D.
    const uint32_t plusEnv = Word(MUX_PRIM, MUX_ENV, MUX_0, MUX_ENV);
    EXPECT_EQ(EvaluateConstantFormula(plusEnv, plusEnv, 0xF0F0F0F0), 0xFFFFFFFFu & 0xFFFFFFFF);
    EXPECT_EQ(EvaluateConstantFormula(plusEnv, plusEnv, 0x01020304), 0x11224384u);
    // (1 - SHADE) * 1: the complement of the shade; alpha from its own word.
    const uint32_t invShade = Word(MUX_1, MUX_SHADE, MUX_1, MUX_0);
    const uint32_t shadeOnly = Word(MUX_0, MUX_0, MUX_0, MUX_SHADE);
    // The colour byte 0xCF is the exact complement of 0x30: a C of 1 is not multiplied in, which
    // would give 0xCE. The alpha word has a C of 0, so the fallback's 0x40 plus D, the shade's
    // 0x40, makes 0x80.
    EXPECT_EQ(EvaluateConstantFormula(invShade, shadeOnly, 0x40302010), 0x00CFDFEFu | 0x80000000u);
    // A equal to B: only D counts.
    const uint32_t same = Word(MUX_PRIM, MUX_PRIM, MUX_ENV, MUX_0);
    EXPECT_EQ(EvaluateConstantFormula(same, same, 0x12345678), 0x12345678u);
    // Subtraction saturates at 0.
    const uint32_t envMinusShade = Word(MUX_ENV, MUX_SHADE, MUX_1, MUX_0);
    // Byte by byte: 0x10 - 0x20 and 0x20 - 0xFF stop at 0, 0x40 - 0 is 0x40 and 0x80 - 0x10 is
    // 0x70.
    EXPECT_EQ(EvaluateConstantFormula(envMinusShade, envMinusShade, 0x20FF0010), 0x00004070u);
}

} // namespace
