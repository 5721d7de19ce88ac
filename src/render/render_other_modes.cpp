// Other-mode bits, combine and blend modes and tile addressing to the device.
#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "shell/options.h"

namespace {
constexpr uint32_t kAaEn = 0x8;
constexpr uint32_t kZCmp = 0x10;
constexpr uint32_t kZUpd = 0x20;
constexpr uint32_t kCvgXAlpha = 0x1000;
constexpr uint32_t kAlphaCvgSel = 0x2000;
} // namespace

// Turns the low other-mode word into alpha test and depth state. The two lowest bits choose the
// alpha compare; the depth part depends on the cycle type as well.
void Render::ApplyOtherModeDepthAlpha() {
    const uint32_t low = g_rdp.otherModeLow;
    UpdateTextureFilters();
    switch (low & 3) {
    case 0:
        // With no alpha compare chosen, coverage multiplied by alpha can still cut out pixels. The
        // alpha test stands in for this with a threshold of 128, about half of full alpha.
        if ((low & kCvgXAlpha) && (low & (kAlphaCvgSel | kAaEn))) {
            SetAlphaThresholdUncached(128);
            EnableAlphaTest(true);
        } else {
            EnableAlphaTest(false);
        }
        break;
    case 3:
        EnableAlphaTest(false);
        break;
    default:
        // Here alpha is taken from coverage alone, so testing the texture or shade alpha would
        // reject pixels wrongly.
        if ((low & kAlphaCvgSel) && !(low & kCvgXAlpha)) {
            EnableAlphaTest(false);
        } else {
            // A reference of 0 is raised to 1, because a not-less-than test against 0 would let
            // everything through.
            SetAlphaThresholdUncached(alphaReference == 0 ? 1 : alphaReference);
            EnableAlphaTest(true);
        }
        break;
    }
    if (g_gameHackId == 23 && currentMux == ((uint64_t(0x00121824) << 32) | 0xFF33FFFF) &&
        g_rsp.cullFront && (low & (kAaEn | kZCmp | kZUpd)) == (kAaEn | kZCmp | kZUpd)) {
        EnableDepthTest(false);
    }
    const uint32_t cycle = CurrentCycleType();
    // Copy and fill cycles draw without a depth test; the depth write setting keeps its previous
    // value.
    if (cycle == 2 || cycle == 3) {
        EnableDepthTest(false);
    } else {
        EnableDepthTest((low & kZCmp) != 0);
        EnableDepthWrite((low & kZUpd) != 0);
    }
}

void Render::SetTextureFilterFromOtherMode(uint32_t filterBits) {
    // Option 0 follows the game's filter bits, 1 forces point sampling, 2 and 3 force bilinear.
    // Any other value keeps the stored choice. Both stages always get the same setting.
    switch (g_pluginOptions.ForceTextureFilter) {
    case 0: {
        const uint32_t on = (filterBits == 0x2000 || filterBits == 0x3000) ? 1 : 0;
        bilinearFilter[0] = bilinearFilter[1] = on;
        break;
    }
    case 1:
        bilinearFilter[0] = bilinearFilter[1] = 0;
        break;
    case 2:
    case 3:
        bilinearFilter[0] = bilinearFilter[1] = 1;
        break;
    default:
        break;
    }
    UpdateTextureFilters();
}

void Render::ApplyCombinerAndBlender() {
    ApplyOtherModeDepthAlpha();
    if (alphaBlender) {
        // The opaque option is tested first and so wins over the normal blender when both are set.
        if (g_currentGameOptions.DisableAlphaBlender) alphaBlender->EnableOpaqueBlend();
        else if (g_effectiveGameOptions.normalBlender) alphaBlender->EnableNormalBlend();
        else alphaBlender->ApplyBlendMode();
    }
    if (colorCombiner) colorCombiner->ApplyForCycleType();
}

void Render::SetCombinerMux(uint32_t mux0, uint32_t mux1) {
    // mux0 fills the high half, the same layout as the 64-bit constant that
    // ApplyOtherModeDepthAlpha compares with currentMux.
    const uint64_t key = (uint64_t(mux0) << 32) | mux1;
    if (key == currentMux) return;
    currentMux = key;
    if (colorCombiner) colorCombiner->SelectMux(mux0, mux1);
}

void Render::ComputeTileAddressModes(uint32_t tile) {
    tile &= 7;
    const TileDescriptor& d = g_tiles[tile];
    const uint32_t cycle = CurrentCycleType();
    const bool copyOrFill = cycle == 2 || cycle == 3;
    // Returns 0 for wrap, 1 for mirror and 2 for clamp. The forced flags come first, clamp before
    // wrap. A mask of 0 means the tile has no repeat size, so it clamps, except in copy and fill
    // cycles, which wrap. Mask 5 with mirror on and clamp off gives 1.
    auto decide = [&](bool forcedClamp, bool forcedWrap, uint32_t mask, bool clamp,
                      bool mirror) -> uint32_t {
        if (forcedClamp) return 2;
        if (forcedWrap) return 0;
        if (mask == 0 || clamp) return copyOrFill ? 0 : 2;
        return mirror ? 1 : 0;
    };
    SetAddressModeU(decide(d.forcedClampS, d.forcedWrapS, d.maskS, d.clampS, d.mirrorS), tile);
    SetAddressModeV(decide(d.forcedClampT, d.forcedWrapT, d.maskT, d.clampT, d.mirrorT), tile);
}

void Render::ApplyTileAddressModes() {
    if (!IsAnyTextureUsed()) return;
    // Copy cycles need the current tile's modes even if the combiner does not use texture 0. The
    // second stage reads the next tile, and 7 is followed by 0.
    if (IsTexture0Used() || CurrentCycleType() == 2) ComputeTileAddressModes(g_rsp.currentTile);
    if (IsTexture1Used()) ComputeTileAddressModes((g_rsp.currentTile + 1) & 7);
}
