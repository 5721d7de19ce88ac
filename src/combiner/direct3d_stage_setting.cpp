/*
 * Translates the chain builder's operation and input codes into Direct3D stage values, and works
 * out the vertex colours and texture needs of a finished setting. The first PRIM or ENV input
 * mapped in a build fixes which constant the texture factor carries, and later inputs follow that
 * choice. One ConstantSources object must therefore serve a whole build and start zeroed for the
 * next.
 */
#include "combiner/direct3d_stage_setting.h"

#include "combiner/color_arithmetic.h"
#include "combiner/color_combiner.h"
#include "combiner/combiner_mux.h"

int32_t MapStageOperation(int32_t op) {
    // Indexed by the builder's operation code, so the order matters: 4 gives TOP_LERP. A code
    // outside 0 to 10 falls back to TOP_SELECTARG1.
    static const int32_t kOps[11] = {TOP_SELECTARG1,
                                     TOP_MODULATE,
                                     TOP_ADD,
                                     TOP_SUBTRACT,
                                     TOP_LERP,
                                     TOP_ADDSMOOTH,
                                     TOP_BLENDCURRENTALPHA,
                                     TOP_BLENDDIFFUSEALPHA,
                                     TOP_BLENDFACTORALPHA,
                                     TOP_BLENDTEXTUREALPHA,
                                     TOP_MULTIPLYADD};
    return op >= 0 && op < 11 ? kOps[op] : TOP_SELECTARG1;
}

// The input picks the base argument and the flags are then set on it: TEXEL0 with complement and
// alpha-replicate gives 2 | 0x10 | 0x20 = 0x32. An alpha input gets the same base as its colour
// input; only the flag in the code adds the replicate bit.
int32_t MapInputToArgument(int32_t code, const CombinerMux& mux, ConstantSources& sources) {
    if (code < 0) return code;
    const uint8_t input = uint8_t(code) & MUX_MASK;
    int32_t arg = TA_TFACTOR;
    switch (input) {
    case MUX_COMBINED:
    case MUX_COMBALPHA:
        arg = TA_CURRENT;
        break;
    case MUX_TEXEL0:
    case MUX_TEXEL1:
    case MUX_T0_ALPHA:
    case MUX_T1_ALPHA:
        arg = TA_TEXTURE;
        break;
    case MUX_SHADE:
    case MUX_SHADE_ALPHA:
        arg = TA_DIFFUSE;
        break;
    case MUX_PRIM:
    case MUX_ENV: {
        // Zero means nothing is claimed yet. With two constants in use and ENV read in the alpha,
        // ENV takes the texture factor and PRIM the specular colour; without ENV in the alpha it
        // is the other way round.
        if (sources.first == 0) {
            if (mux.CountConstantsUsed() <= 1) {
                sources.first = input;
            } else if (mux.UsesInputInAlpha(MUX_ENV)) {
                sources.first = MUX_ENV;
                sources.second = MUX_PRIM;
            } else {
                sources.first = MUX_PRIM;
                sources.second = MUX_ENV;
            }
        }
        arg = sources.first == input ? TA_TFACTOR : TA_SPECULAR;
        break;
    }
    default: // ZERO, ONE, the constant alphas, LODFRAC, PRIMLODFRAC, K5, UNK
        arg = TA_TFACTOR;
        break;
    }
    if (code & MUX_COMPLEMENT) arg |= TA_COMPLEMENT;
    if (code & MUX_ALPHAREPLICATE) arg |= TA_ALPHAREPLICATE;
    return arg;
}

// Blend mode 2 keeps only the top byte, the alpha, and clears the colour channels.
uint32_t AdjustDiffuseForSetting(const Direct3DStageSetting& setting, uint32_t color) {
    const uint32_t mask = setting.blendMode == 2 ? 0xFF000000 : 0xFFFFFFFF;
    // Each constant tested on its own: a sum of two words can wrap to 0.
    if (setting.shadeColorConstant == 0 && setting.shadeAlphaConstant == 0) return color & mask;
    // A constant that fits in the low byte is a single input code; one with higher bits set is a
    // formula and goes to EvaluateConstantFormula.
    if ((uint32_t(setting.shadeColorConstant) & 0xFFFFFF00u) == 0)
        return ColorCombiner::GetConstantColor(uint8_t(setting.shadeColorConstant),
                                               uint8_t(setting.shadeAlphaConstant), color) &
               mask;
    return EvaluateConstantFormula(uint32_t(setting.shadeColorConstant),
                                   uint32_t(setting.shadeAlphaConstant), color) &
           mask;
}

uint32_t AdjustSpecularForSetting(const Direct3DStageSetting& setting) {
    // No constant was assigned to the specular colour, so it stays opaque white.
    if (setting.specularSource == 0) return 0xFFFFFFFF;
    const uint8_t source = uint8_t(setting.specularSource);
    return ColorCombiner::GetConstantColor(source, source, 0);
}

bool StageReadsTexture(const Direct3DTextureStage& s) {
    const int32_t args[6] = {s.colorArg1, s.colorArg2, s.colorArg0,
                             s.alphaArg1, s.alphaArg2, s.alphaArg0};
    // The low four bits hold the source without its flags, so 0x32 still counts as TA_TEXTURE.
    // Unused arguments are negative and are skipped.
    for (int32_t a : args)
        if (a >= 0 && (a & 0xF) == TA_TEXTURE) return true;
    return false;
}

namespace {

bool ReadsTexture(int32_t a) {
    return a >= 0 && (a & 0xF) == TA_TEXTURE;
}

} // namespace

bool StageBindsTexture(const Direct3DTextureStage& s, bool alphaOn) {
    if (ReadsTexture(s.colorArg1) || ReadsTexture(s.colorArg2) || ReadsTexture(s.colorArg0))
        return true;
    // With alpha off the alpha arguments do not count, unlike in StageReadsTexture.
    return alphaOn &&
           (ReadsTexture(s.alphaArg1) || ReadsTexture(s.alphaArg2) || ReadsTexture(s.alphaArg0));
}
