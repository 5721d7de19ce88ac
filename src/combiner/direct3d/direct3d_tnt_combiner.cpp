#include <d3d9.h>

#include <new>

#include "backend/direct3d/direct3d_renderer.h"
#include "combiner/direct3d/direct3d_combiners.h"
#include "combiner/direct3d/direct3d_stage_combiner.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"

Direct3DTntCombiner::Direct3DTntCombiner(Render* owner) : Direct3DStageCombiner(owner) {
    TwoUnitCombineBuilder::mux = &(ColorCombiner::mux);
}

bool Direct3DTntCombiner::BuildSetting(Direct3DStageSetting& setting) {
    const CombinerMux& m = *ColorCombiner::mux;
    if (!haveLastWords_ || m.mux0 != lastMux0_ || m.mux1 != lastMux1_) {
        int index = FindRecord();
        if (index < 0) index = BuildRecord();
        currentIndex = index;
        lastMux0_ = m.mux0;
        lastMux1_ = m.mux1;
        haveLastWords_ = true;
    }
    if (currentIndex < 0 || size_t(currentIndex) >= records.size()) return true;
    FillTntSetting(records[size_t(currentIndex)], m, setting);
    return true;
}

void Direct3DTntCombiner::ApplyMuxCombiner() {
    Direct3DRenderer& r = *d3dRenderer;
    Direct3DStageSetting& s = r.stageSetting;
    const bool changed = FindOrBuildSetting(s);
    const uint32_t tile = g_rsp.currentTile & 7, next = (tile + 1) & 7;
    if (texel0Used) r.ComputeTileAddressModes(tile);
    if (texel1Used) r.ComputeTileAddressModes(next);
    if (changed || copyOrFillCycle || g_texturesChanged) {
        if (texel0Used)
            SetStageTexture(0, tile);
        else if (texel1Used)
            SetStageTexture(0, next);
        SetStageTexture(1, texel1Used ? next : tile);
        g_texturesChanged = 0;
    }
    if (s.textureFactorSource != 0) r.SetTextureFactorFromInput(uint8_t(s.textureFactorSource));
    if (!changed && !copyOrFillCycle) return;
    const int32_t count = s.stageCount < 0 ? 0 : (s.stageCount > 8 ? 8 : s.stageCount);
    for (int32_t i = 0; i < count; i++) {
        const Direct3DTextureStage& st = s.stages[i];
        const uint32_t stage = uint32_t(i);
        if (i >= 2) r.SendStageTexture(stage, nullptr);
        r.SendStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        r.SendStageState(stage, D3DTSS_COLOROP, uint32_t(st.colorOp));
        r.SendStageState(stage, D3DTSS_COLORARG1, uint32_t(st.colorArg1));
        r.SendStageState(stage, D3DTSS_COLORARG2, uint32_t(st.colorArg2));
        r.SendStageState(stage, D3DTSS_ALPHAOP, uint32_t(st.alphaOp));
        r.SendStageState(stage, D3DTSS_ALPHAARG1, uint32_t(st.alphaArg1));
        r.SendStageState(stage, D3DTSS_ALPHAARG2, uint32_t(st.alphaArg2));
    }
}

ColorCombiner* MakeDirect3DTntCombiner(Render* owner) {
    return new (std::nothrow) Direct3DTntCombiner(owner);
}
