/*
 * Runs a combine mode as two units over six texture stages, or hands it to the inherited stage
 * chain when the capabilities, the mode or the device's own check rule that out. BuildSetting
 * makes the set-up; ApplyMuxCombiner lets the base class apply it, then sends the result arguments
 * and asks the device. The other set-up paths first put the result arguments back. tempSent_ links
 * them: it is true while a stage on the device still writes the temporary register.
 */
#include <d3d9.h>

#include <new>

#include "backend/direct3d/direct3d_renderer.h"
#include "combiner/direct3d/direct3d_combiners.h"
#include "combiner/direct3d/direct3d_stage_combiner.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"

extern D3DCAPS9 g_direct3DCaps;
extern IDirect3DDevice9* g_direct3DDevice;

Direct3DTntCombiner::Direct3DTntCombiner(Render* owner) : Direct3DStageCombiner(owner) {
    TwoUnitCombineBuilder::mux = &(ColorCombiner::mux);
    // Decided once, so g_direct3DCaps must be filled before the combiner is constructed.
    twoUnitStages_ = TntStagesSupported(uint32_t(g_direct3DCaps.PrimitiveMiscCaps),
                                        uint32_t(g_direct3DCaps.TextureOpCaps),
                                        uint32_t(g_direct3DCaps.MaxTextureBlendStages),
                                        uint32_t(g_direct3DCaps.MaxSimultaneousTextures));
}

bool Direct3DTntCombiner::BuildSetting(Direct3DStageSetting& setting) {
    CombinerMux& m = *ColorCombiner::mux;
    if (twoUnitStages_) {
        // The record build spreads the mode's channels; the mode itself is kept.
        StageMux kept;
        kept.CopyFrom(m);
        int index = FindRecord();
        if (index < 0) index = BuildRecord();
        currentIndex = index;
        const bool fits = index >= 0 && size_t(index) < records.size() &&
                          FillTntSetting(records[size_t(index)], m, setting);
        m.CopyFrom(kept);
        if (fits) return true;
    }
    // A mode the two units cannot carry takes the stage chain with its own fallbacks.
    setting = Direct3DStageSetting{};
    return Direct3DStageCombiner::BuildSetting(setting);
}

void Direct3DTntCombiner::SendResultArguments(const Direct3DStageSetting& s) {
    bool temp = false;
    for (uint32_t stage = 0; stage < 8; stage++) {
        const bool toTemp = int32_t(stage) < s.stageCount && s.stages[stage].resultToTemp;
        temp = temp || toTemp;
        // While tempSent_ is false, stages that write CURRENT need no call. Once it is true all
        // eight are sent, so a stage the last setting left on the temporary register is put back.
        if (toTemp || tempSent_)
            d3dRenderer->SendStageState(stage, D3DTSS_RESULTARG,
                                        toTemp ? D3DTA_TEMP : D3DTA_CURRENT);
    }
    tempSent_ = temp;
}

void Direct3DTntCombiner::ApplyMuxCombiner() {
    Direct3DRenderer& r = *d3dRenderer;
    const uint64_t mode = r.currentMux;
    // Taken before the base call, which can replace r.stageSetting with the new mode's.
    const bool changed = r.stageSetting.combineMode != mode || MustSendWholeState();
    Direct3DStageCombiner::ApplyMuxCombiner();
    if (!changed) return;
    SendResultArguments(r.stageSetting);
    if (!tempSent_ || DeviceTakesStages()) return;
    // The device refuses the two units for this mode: the stage chain from now on, taken
    // up as the mode's setting (with its specular source) and sent whole.
    Direct3DStageSetting chain{};
    // The qualified call skips this class's override, which would pick the two units again.
    Direct3DStageCombiner::BuildSetting(chain);
    chain.combineMode = mode;
    settings_[mode] = chain;
    SendResultArguments(chain);
    // Without this mark the second base call could take the mode as already set and leave the
    // refused stages in place.
    r.stageSetting.combineMode = kNoCombineMode;
    Direct3DStageCombiner::ApplyMuxCombiner();
}

bool Direct3DTntCombiner::DeviceTakesStages() {
    if (g_direct3DDevice == nullptr) return true;
    DWORD passes = 0;
    // ValidateDevice judges the stage states set at that moment, so the whole setting must have
    // been sent before.
    return SUCCEEDED(g_direct3DDevice->ValidateDevice(&passes));
}

void Direct3DTntCombiner::ClearResultArguments() {
    if (!tempSent_) return;
    // A zeroed setting has a stageCount of 0, so every stage goes back to CURRENT and tempSent_
    // becomes false.
    Direct3DStageSetting none{};
    SendResultArguments(none);
}

void Direct3DTntCombiner::ApplyNormalCombiner() {
    ClearResultArguments();
    Direct3DStageCombiner::ApplyNormalCombiner();
}

void Direct3DTntCombiner::ApplyCopyCycle() {
    ClearResultArguments();
    Direct3DStageCombiner::ApplyCopyCycle();
}

void Direct3DTntCombiner::ApplyFillCycle() {
    ClearResultArguments();
    Direct3DStageCombiner::ApplyFillCycle();
}

void Direct3DTntCombiner::PrepareTextureDraw(uint32_t tile) {
    ClearResultArguments();
    Direct3DStageCombiner::PrepareTextureDraw(tile);
}

ColorCombiner* MakeDirect3DTntCombiner(Render* owner) {
    return new (std::nothrow) Direct3DTntCombiner(owner);
}
