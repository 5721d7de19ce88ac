/*
 * Picks the combiner set-up for the current cycle type and keeps the decoded combine mode up to
 * date. ApplyForCycleType dispatches to the device-specific virtual methods. SelectMux decodes a
 * pair of combine words once, stores the finished mode in muxCache, and then publishes the texel
 * use and diffuse adjustment.
 */
#include "combiner/color_combiner.h"

#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/options.h"

ColorCombiner::ColorCombiner(Render* owner) : renderer(owner), muxCache(1000) {}

void ColorCombiner::ApplyForCycleType() {
    if (g_effectiveGameOptions.normalCombiner) {
        ApplyNormalCombiner();
        return;
    }
    switch ((g_rdp.otherModeHigh >> 20) & 3) {
    case 2:
        ApplyCopyCycle();
        copyOrFillCycle = 1;
        break;
    case 3:
        ApplyFillCycle();
        copyOrFillCycle = 1;
        break;
    default:
        // Runs before the flags are cleared, so MustSendWholeState still reports the previous mode
        // during the call.
        ApplyMuxCombiner();
        copyOrFillCycle = 0;
        textureDrawnUnchanged = 0;
        break;
    }
}

void ColorCombiner::SelectMux(uint32_t mux0, uint32_t mux1) {
    if (mux == nullptr) return;
    if (mux->mux0 == mux0 && mux->mux1 == mux1) return;

    // The replacement comes before the key is built, so lookup and decoding both use the new word.
    if (g_gameHackId == 2 && mux1 == 0xFFFCF239 &&
        ((mux->mux0 == mux0 && mux0 == 0x00FFFFFF && mux->mux1 == 0xFFFCF279) ||
         (mux->mux0 == 0x00FFB3FF && mux->mux1 == 0xFF64FE7F && mux0 == 0x00FFFFFF))) {
        mux1 = 0xFFFCF438;
    }

    const uint64_t key = (uint64_t(mux1) << 32) | mux0;
    const int32_t index = muxCache.FindIndex(key);

    if (g_gameHackId == 14) {
        g_skipDrawForCurrentMux = mux1 == 0xFFD21F0F && mux0 == 0x00FFE9FF;
    }

    if (index >= 0) {
        // The cached copy is already fixed and simplified, so a hit skips all the steps below.
        mux->CopyFrom(*muxCache.GetValueAt(index));
    } else {
        mux->Decode(mux0, mux1);
        for (int32_t& t : mux->channelTypes)
            t = CM_FMT_TYPE_NOT_CLASSIFIED;
        mux->ApplyGameFixes();
        if (multitexture == 0) {
            mux->ReplaceInput(MUX_TEXEL1, MUX_TEXEL0);
            mux->ReplaceInput(MUX_LODFRAC, MUX_1);
            mux->ReplaceInput(MUX_PRIMLODFRAC, MUX_1);
        }
        mux->Simplify();
        if (stageCount > 1) mux->SplitIntoTwoCycles();
        muxCache.InsertMux((uint64_t(mux->mux1) << 32) | mux->mux0, *mux);
    }

    texel0Used = mux->texel0Used;
    texel1Used = mux->texel1Used;
    anyTexelUsed = texel0Used | texel1Used;
    g_rsp.adjustDiffuse = mux->shadeColorConstant != 0 || mux->shadeAlphaConstant != 0;
    g_rsp.adjustSpecular = 0;
}
