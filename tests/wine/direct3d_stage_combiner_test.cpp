// The Direct3D stage combiners on a real device (wined3d under Xvfb): a mode drawn after a
// texture drawn unchanged or a copy cycle takes its own setting again, and the two-unit
// combiner hands a mode the device refuses to the stage chain.
#include <gtest/gtest.h>

#include <d3d9.h>

#include <string>
#include <vector>

#include "backend/direct3d/direct3d_renderer.h"
#include "capture/common_scenes.h"
#include "capture/shading_scenes.h"
#include "combiner/direct3d/direct3d_stage_combiner.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shader_device.h"

namespace {

// Shade x prim, then combined x env + prim: two stages.
CombineMode TwoStageMode() {
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcCombined, kCcZeroB, kCcEnv,  kCcPrim,
                              kAcZero,     kAcZero,  kAcZero, kAcCombined};
    return ModeOf(first, second);
}

uint32_t StageState(const ShaderTestDevice& d, uint32_t stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0;
    d.Device()->GetTextureStageState(stage, type, &value);
    return value;
}

struct StageStates {
    uint32_t colorOp[2], colorArg1[2], alphaOp[2];
    bool operator==(const StageStates& o) const {
        for (int s = 0; s < 2; s++)
            if (colorOp[s] != o.colorOp[s] || colorArg1[s] != o.colorArg1[s] ||
                alphaOp[s] != o.alphaOp[s])
                return false;
        return true;
    }
};

StageStates FirstStages(const ShaderTestDevice& d) {
    StageStates s{};
    for (uint32_t stage = 0; stage < 2; stage++) {
        s.colorOp[stage] = StageState(d, stage, D3DTSS_COLOROP);
        s.colorArg1[stage] = StageState(d, stage, D3DTSS_COLORARG1);
        s.alphaOp[stage] = StageState(d, stage, D3DTSS_ALPHAOP);
    }
    return s;
}

::testing::AssertionResult InsideIs(const ShaderTestDevice& d, uint32_t rgb) {
    const BackBuffer b = const_cast<ShaderTestDevice&>(d).Read();
    if (b.width == 0) return ::testing::AssertionFailure() << "no back buffer";
    const uint32_t got = b.At(kInsideX, kInsideY);
    if (Near(got, rgb, 4)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "got " << got << ", want " << rgb;
}

// Each combiner that draws on the fixed stages; the low-end one takes PRIM as the shade.
TEST(StageCombinerDevice, ModeAfterATextureDrawnUnchangedTakesItsOwnSettingAgain) {
    const struct {
        uint32_t combiner;
        uint32_t rgb;
    } rows[] = {{2, 0xFF0000}, {3, 0x00FF00}, {4, 0x00FF00}, {5, 0x00FF00},
                {6, 0x00FF00}, {7, 0x00FF00}, {9, 0x00FF00}};
    for (const auto& row : rows) {
        SCOPED_TRACE("DirectXCombiner " + std::to_string(row.combiner));
        ShaderTestDevice d(row.combiner, false);
        ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
        PrepareUnlitShade();
        g_rdp.primitiveColor = 0xFF00FF00;
        d.DrawTriangle(kRedTriangle, PrimMode());
        EXPECT_TRUE(InsideIs(d, row.rgb)) << "first";
        const StageStates first = FirstStages(d);
        const Direct3DStageSetting setting = d.renderer->stageSetting;

        d.renderer->colorCombiner->PrepareTextureDraw(0);
        d.DrawTriangle(kRedTriangle, PrimMode());
        EXPECT_TRUE(InsideIs(d, row.rgb)) << "after the texture draw";
        EXPECT_TRUE(FirstStages(d) == first);
        EXPECT_EQ(d.renderer->stageSetting.shadeColorConstant, setting.shadeColorConstant);
        EXPECT_EQ(d.renderer->stageSetting.stageCount, setting.stageCount);
        EXPECT_EQ(d.renderer->stageSetting.combineMode, setting.combineMode);
    }
}

// The first cycle rides in the shade; the second modulates by ENV on stage 0 and adds
// PRIM on stage 1. A copy cycle between sets up one stage.
TEST(StageCombinerDevice, ModeAfterACopyCycleSendsEveryStageAgain) {
    ShaderTestDevice d(3, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    PrepareUnlitShade();
    g_rdp.otherModeHigh = 1u << 20; // two cycles
    d.DrawTriangle(kRedTriangle, TwoStageMode());
    ASSERT_EQ(d.renderer->stageSetting.stageCount, 2);
    const StageStates first = FirstStages(d);
    EXPECT_EQ(first.colorOp[0], uint32_t(D3DTOP_MODULATE));
    EXPECT_EQ(first.colorOp[1], uint32_t(D3DTOP_ADD));

    g_rdp.otherModeHigh = 2u << 20;
    d.renderer->ApplyCombinerAndBlender();
    EXPECT_EQ(StageState(d, 1, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
    g_rdp.otherModeHigh = 1u << 20;
    d.DrawTriangle(kRedTriangle, TwoStageMode());
    EXPECT_EQ(d.renderer->stageSetting.stageCount, 2);
    EXPECT_TRUE(FirstStages(d) == first);
    EXPECT_EQ(StageState(d, 2, D3DTSS_COLOROP), uint32_t(D3DTOP_DISABLE));
}

// Refuses every two-unit setting, as a device whose ValidateDevice fails would.
class RefusingTwoUnitCombiner : public Direct3DTntCombiner {
  public:
    using Direct3DTntCombiner::Direct3DTntCombiner;
    int asked = 0;

  protected:
    bool DeviceTakesStages() override {
        asked++;
        return false;
    }
};

TEST(TwoUnitCombinerDevice, RefusedModeTakesTheStageChainWithItsSpecularColour) {
    ShaderTestDevice d(4, false);
    ASSERT_TRUE(d.Ready()) << JoinLines(d.messages);
    RefusingTwoUnitCombiner combiner(d.renderer);
    ColorCombiner* own = d.renderer->colorCombiner;
    d.renderer->colorCombiner = &combiner;
    d.renderer->currentMux = 0;
    PrepareUnlitShade();
    g_rdp.otherModeHigh = 1u << 20;
    g_rdp.primitiveColor = 0xFF20C040;
    g_rdp.environmentColor = 0x80804020;
    const CombineMode mode = EnvTexelThenPrimMode();
    d.renderer->SetCombinerMux(mode.mux0, mode.mux1);
    d.renderer->ApplyCombinerAndBlender();
    ASSERT_EQ(combiner.asked, 1) << "the two units were not tried";
    const Direct3DStageSetting& s = d.renderer->stageSetting;
    EXPECT_EQ(s.textureFactorSource, MUX_PRIM);
    EXPECT_EQ(s.specularSource, MUX_ENV);
    EXPECT_EQ(g_rsp.adjustSpecular, 1);
    EXPECT_EQ(d.renderer->AdjustSpecularColor(), 0x80804020u);
    for (uint32_t stage = 0; stage < 8; stage++)
        EXPECT_EQ(StageState(d, stage, D3DTSS_RESULTARG), uint32_t(D3DTA_CURRENT)) << stage;

    // The chain is the mode's setting from now on: found again, not tried again.
    const CombineMode other = PrimMode();
    d.renderer->SetCombinerMux(other.mux0, other.mux1);
    d.renderer->ApplyCombinerAndBlender();
    EXPECT_EQ(g_rsp.adjustSpecular, 0);
    const int asked = combiner.asked;
    d.renderer->SetCombinerMux(mode.mux0, mode.mux1);
    d.renderer->ApplyCombinerAndBlender();
    EXPECT_EQ(combiner.asked, asked);
    EXPECT_EQ(d.renderer->stageSetting.specularSource, MUX_ENV);
    EXPECT_EQ(g_rsp.adjustSpecular, 1);

    d.renderer->colorCombiner = own;
    d.renderer->currentMux = 0;
}

} // namespace
