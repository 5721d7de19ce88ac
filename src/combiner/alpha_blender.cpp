/*
 * Turns the RDP other-mode words into a blend decision and carries it out on the device.
 * DecideBlendMode extracts the flags and the cycle type, then leaves one-cycle and two-cycle modes
 * to their own tables; its result depends on its arguments alone. ApplyBlendMode feeds it the
 * current g_rdp words and game id and plays the record back through the virtual methods of
 * AlphaBlender.
 */
#include "combiner/alpha_blender.h"

#include "dlist/rdp_state.h"
#include "render/render.h"
#include "shell/options.h"

namespace {

BlendDecision On(uint32_t source, uint32_t destination) {
    BlendDecision d;
    d.setFactors = true;
    d.source = source;
    d.destination = destination;
    d.enable = true;
    return d;
}

BlendDecision Normal() {
    return On(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
}
BlendDecision Opaque() {
    return On(BLEND_ONE, BLEND_ZERO);
}

BlendDecision TwoCycle(uint32_t low, uint32_t lastLow, bool forceBl, bool zCmp, bool cvgXAlpha,
                       bool alphaCvgSel) {
    // Forced blending with depth compare wins over the table below.
    if (forceBl && zCmp) return Normal();
    const uint32_t w = low >> 16;
    switch (w) {
    case 0x0011:
    case 0x04D1:
    case 0x8411:
    case 0xC302:
    case 0xC411:
    case 0xC800:
    case 0xC811:
    case 0xCB02:
    case 0xCC08:
        return Opaque();
    case 0x0050:
    case 0x0150:
    case 0x07C2:
    case 0x0C18:
    case 0x0D18:
    case 0x8410:
    case 0xC410:
    case 0xC810:
        return Normal();
    case 0x0C19:
        return cvgXAlpha && alphaCvgSel ? Normal() : Opaque();
    case 0x0F0A:
    case 0xC702: {
        BlendDecision d = Opaque();
        d.enable = alphaCvgSel;
        // Sets the alpha test explicitly on or off from the last applied low word, where the other
        // cases here leave it untouched at -1.
        d.alphaTest = (lastLow & 3) == 1 ? 1 : 0;
        return d;
    }
    case 0x1D19:
        return On(BLEND_ZERO, BLEND_DESTALPHA);
    case 0xCB01:
        return On(BLEND_SRCALPHA, BLEND_ZERO);
    default:
        // 0x3333 keeps the low two bits of each hex digit, the second-cycle blender inputs. For
        // example 0x4F06 gives 0x0302 and is opaque.
        return (w & 0x3333) == 0x0302 ? Opaque() : Normal();
    }
}

BlendDecision OneCycle(uint32_t low, bool forceBl, bool zCmp, bool alphaCvgSel, int32_t hack) {
    // 0xCCCC keeps the first-cycle blender inputs, so 0xC811 and 0xC800 both land on the 0xC800
    // case.
    const uint32_t c = (low >> 16) & 0xCCCC;
    // 0xC800 is exempt, so it still reaches its opaque case below.
    if (forceBl && zCmp && c != 0xC800) return Normal();
    if (forceBl && hack == 21) return Normal();
    switch (c) {
    case 0x0000:
    case 0x44C0:
    case 0x8400:
    case 0xC800:
        return Opaque();
    case 0x0040:
    case 0x00C0:
    case 0x0440:
    case 0x8040:
    case 0x8C88:
    case 0xC440:
        return Normal();
    case 0x0044:
        return hack == 4 ? Normal() : Opaque();
    case 0x0C08: {
        BlendDecision d = Opaque();
        d.enable = alphaCvgSel;
        return d;
    }
    case 0x0C48:
    case 0x4C40:
    case 0xCC48:
        return On(BLEND_ZERO, BLEND_ONE);
    case 0x4044:
        return On(BLEND_ZERO, BLEND_DESTALPHA);
    case 0xC400:
        return On(BLEND_INVSRCALPHA, BLEND_ZERO);
    // Unlisted modes blend normally and also switch the alpha test on.
    default: {
        BlendDecision d = Normal();
        d.alphaTest = 1;
        return d;
    }
    }
}

} // namespace

BlendDecision DecideBlendMode(uint32_t low, uint32_t high, uint32_t lastLow, int32_t gameHackId) {
    const bool forceBl = (low >> 14) & 1;
    const bool zCmp = (low >> 4) & 1;
    const bool cvgXAlpha = (low >> 12) & 1;
    const bool alphaCvgSel = (low >> 13) & 1;
    // Bits 20 and 21 of the high word are the cycle type: 0 one-cycle, 1 two-cycle, 2 copy, 3
    // fill.
    switch ((high >> 20) & 3) {
    case 2:
        return Opaque();
    case 3: {
        BlendDecision d;
        // setFactors stays false, so a fill leaves the device's factors as they were.
        d.enable = false;
        return d;
    }
    case 1:
        return TwoCycle(low, lastLow, forceBl, zCmp, cvgXAlpha, alphaCvgSel);
    default:
        return OneCycle(low, forceBl, zCmp, alphaCvgSel, gameHackId);
    }
}

void AlphaBlender::ApplyBlendMode() {
    const BlendDecision d = DecideBlendMode(g_rdp.otherModeLow, g_rdp.otherModeHigh,
                                            g_rdp.lastOtherModeLow, g_gameHackId);
    if (d.setFactors) SetBlendFactors(d.source, d.destination);
    if (d.enable) {
        EnableBlending();
    } else {
        DisableBlending();
    }
    if (d.alphaTest >= 0 && renderer != nullptr) renderer->EnableAlphaTest(d.alphaTest != 0);
}
