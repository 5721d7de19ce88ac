/*
 * Maps a two-unit combine record onto Direct3D texture stages and tells whether a device has what
 * that needs. Each unit takes three stages: one product into the temporary register, one into
 * CURRENT, then their sum or difference. FillTntSetting first shares out the constants between the
 * texture factor and the specular colour, then lets TntStageFiller express each product as one
 * operation. An input without a stage argument makes the whole fill fail, and the caller must then
 * use another set-up.
 */
#include "combiner/direct3d_tnt_setting.h"

#include "combiner/combiner_codes.h"
#include "combiner/combiner_mux.h"

namespace {

constexpr TntArgPair kArgPairs[16] = {
    {3, 3},  {19, 3}, {1, 0},  {2, 0},  {2, 2},  {3, 0},  {0, 0}, {3, 0},
    {33, 0}, {34, 0}, {34, 2}, {35, 0}, {32, 0}, {35, 0}, {3, 0}, {3, 0},
};

// The literals 0 and 1 count as constants here, but PRIM_ALPHA and ENV_ALPHA do not.
bool IsConstantInput(uint8_t code) {
    switch (code & MUX_MASK) {
    case MUX_0:
    case MUX_1:
    case MUX_PRIM:
    case MUX_ENV:
    case MUX_LODFRAC:
    case MUX_PRIMLODFRAC:
        return true;
    default:
        return false;
    }
}

// Positions of the inputs of (A - B) * C + D within a channel.
enum { A = 0, B = 1, C = 2, D = 3 };

} // namespace

TntArgPair MapTntInputToArgPair(uint8_t code) {
    const uint8_t input = code & MUX_MASK;
    // Codes from 16 up have no table entry; they give {0, 0} instead of reading past the end.
    if (input >= 16) return {0, 0};
    TntArgPair pair = kArgPairs[input];
    // The flags are set, not added: an argument that already carries one (ONE, the
    // alpha inputs) would otherwise turn into another argument.
    if (code & MUX_COMPLEMENT) pair.argument |= TA_COMPLEMENT;
    // An alpha input already holds this bit: 33 | 0x20 stays 33, while adding 32 would give 65.
    if (code & MUX_ALPHAREPLICATE) pair.argument |= TA_ALPHAREPLICATE;
    return pair;
}

// When the mode uses both PRIM and ENV, the first cycle's colour decides: a product offers A and
// then C, a lerp only C. In other cases, or when those inputs are not constant, the first unit's
// constant is taken, or the second's if the first has none. The result carries no flags, so it can
// be compared with an input code directly.
int32_t ChooseTntTextureFactorInput(const CombinerMux& mux, const TwoUnitCombineRecord& record) {
    if (mux.UsesInput(MUX_PRIM) && mux.UsesInput(MUX_ENV)) {
        const uint8_t* color0 = mux.Channel(COLOR_CHANNEL0);
        const int32_t type = mux.channelTypes[COLOR_CHANNEL0];
        if (type == CM_FMT_TYPE3_A_MOD_C) {
            if (IsConstantInput(color0[A])) return color0[A] & MUX_MASK;
            if (IsConstantInput(color0[C])) return color0[C] & MUX_MASK;
        } else if (type == CM_FMT_TYPE6_A_LERP_B_C) {
            if (IsConstantInput(color0[C])) return color0[C] & MUX_MASK;
        }
    }
    const int32_t first = record.units[0].unitConstant;
    return first != 0 ? first : record.units[1].unitConstant;
}

bool TntStagesSupported(uint32_t miscCaps, uint32_t textureOpCaps, uint32_t maxBlendStages,
                        uint32_t maxTextures) {
    constexpr uint32_t kTempArgument = 0x400;           // D3DPMISCCAPS_TSSARGTEMP
    constexpr uint32_t kOps = 0x2 | 0x8 | 0x40 | 0x200; // SELECTARG1 MODULATE ADD SUBTRACT
    // Every operation bit must be present, not just one. A capability bit is 1 << (operation - 1),
    // so TOP_SUBTRACT, 10, is 0x200.
    return (miscCaps & kTempArgument) != 0 && (textureOpCaps & kOps) == kOps &&
           maxBlendStages >= uint32_t(kTntStageCount) && maxTextures >= uint32_t(kTntTextureStages);
}

namespace {

// The RDP constant an input reads: PRIM, ENV, LODFRAC or PRIMLODFRAC; 0 for the others.
int32_t ConstantOf(uint8_t code) {
    // PRIM_ALPHA and ENV_ALPHA count as PRIM and ENV, because one register carries the colour and
    // the alpha of a constant and needs claiming only once.
    switch (code & MUX_MASK) {
    case MUX_PRIM:
    case MUX_PRIM_ALPHA:
        return MUX_PRIM;
    case MUX_ENV:
    case MUX_ENV_ALPHA:
        return MUX_ENV;
    case MUX_LODFRAC:
        return MUX_LODFRAC;
    case MUX_PRIMLODFRAC:
        return MUX_PRIMLODFRAC;
    default:
        return 0;
    }
}

bool IsZero(uint8_t code) {
    const uint8_t input = code & MUX_MASK;
    const bool complement = (code & MUX_COMPLEMENT) != 0;
    // A complemented 1 is 0 as well; IsOne mirrors this for a complemented 0.
    return (input == MUX_0 && !complement) || (input == MUX_1 && complement);
}

bool IsOne(uint8_t code) {
    const uint8_t input = code & MUX_MASK;
    const bool complement = (code & MUX_COMPLEMENT) != 0;
    return (input == MUX_1 && !complement) || (input == MUX_0 && complement);
}

// One stage's colour or alpha part while it is filled; `texel` is the texture the
// stage samples (-1 none yet), shared by its two parts.
class TntStageFiller {
  public:
    // Each parameter is the input code of the constant that register carries. 0 means none and
    // matches no input, because ConstantOf gives a nonzero code for the inputs compared with it.
    TntStageFiller(int32_t factor, int32_t specular) : factor_(factor), specular_(specular) {}

    // Stage argument of a code that is not the literal 0 or 1; false when there is none.
    bool Argument(uint8_t code, int32_t& texel, int32_t& argument) const {
        // A stage argument can be complemented or alpha-replicated but not negated.
        if (code & MUX_NEG) return false;
        int32_t arg = 0;
        bool alpha = false;
        switch (code & MUX_MASK) {
        case MUX_COMBALPHA:
            alpha = true;
            [[fallthrough]];
        case MUX_COMBINED:
            arg = TA_CURRENT;
            break;
        case MUX_T0_ALPHA:
        case MUX_T1_ALPHA:
            alpha = true;
            [[fallthrough]];
        case MUX_TEXEL0:
        case MUX_TEXEL1: {
            const uint8_t input = code & MUX_MASK;
            const int32_t t = (input == MUX_TEXEL1 || input == MUX_T1_ALPHA) ? 1 : 0;
            // A stage samples one texture, and its colour and alpha share it. If the colour took
            // TEXEL0, texel is 0, and an alpha that reads T1_ALPHA is refused here.
            if (texel >= 0 && texel != t) return false;
            texel = t;
            arg = TA_TEXTURE;
            break;
        }
        case MUX_SHADE_ALPHA:
            alpha = true;
            [[fallthrough]];
        case MUX_SHADE:
            arg = TA_DIFFUSE;
            break;
        case MUX_PRIM_ALPHA:
        case MUX_ENV_ALPHA:
            alpha = true;
            [[fallthrough]];
        case MUX_PRIM:
        case MUX_ENV:
        case MUX_LODFRAC:
        case MUX_PRIMLODFRAC: {
            const int32_t constant = ConstantOf(code);
            if (constant == factor_)
                arg = TA_TFACTOR;
            else if (constant == specular_)
                arg = TA_SPECULAR;
            else
                return false;
            break;
        }
        default: // K5, UNK and the unused codes
            return false;
        }
        // The alpha inputs share their source with the colour inputs, so the replicate bit makes
        // the difference: a complemented T1_ALPHA becomes 2 | 0x20 | 0x10 = 0x32.
        if (alpha || (code & MUX_ALPHAREPLICATE)) arg |= TA_ALPHAREPLICATE;
        if (code & MUX_COMPLEMENT) arg |= TA_COMPLEMENT;
        argument = arg;
        return true;
    }

    // x * y as one stage operation with its two arguments.
    bool Product(uint8_t x, uint8_t y, int32_t& texel, int32_t& op, int32_t& arg1,
                 int32_t& arg2) const {
        // Gives the second argument a valid value for TOP_SELECTARG1, which does not use it.
        arg2 = TA_DIFFUSE;
        // Tested before any call to Argument, so a factor that no stage argument can express does
        // no harm when the other one is 0, and no texture is claimed for it.
        if (IsZero(x) || IsZero(y)) {
            op = TOP_SUBTRACT; // diffuse - diffuse
            arg1 = TA_DIFFUSE;
            return true;
        }
        if (IsOne(x) && IsOne(y)) {
            op = TOP_ADD; // diffuse + (1 - diffuse)
            arg1 = TA_DIFFUSE;
            arg2 = TA_DIFFUSE | TA_COMPLEMENT;
            return true;
        }
        // A factor of 1 drops out and the other passes through unchanged. This also keeps the
        // literal 1 away from Argument, which has no form for it.
        if (IsOne(x) || IsOne(y)) {
            op = TOP_SELECTARG1;
            return Argument(IsOne(x) ? y : x, texel, arg1);
        }
        op = TOP_MODULATE;
        // Both factors go through the same texel, so TEXEL0 * TEXEL1 within one product is
        // refused.
        return Argument(x, texel, arg1) && Argument(y, texel, arg2);
    }

  private:
    int32_t factor_, specular_;
};

} // namespace

// On false the setting may be partly filled, so the caller must reset it before using it for
// anything else. combineMode is not written here.
bool FillTntSetting(const TwoUnitCombineRecord& record, const CombinerMux& mux,
                    Direct3DStageSetting& setting) {
    // The constants the record reads: the first carried by the texture factor, the
    // second by the vertex specular colour.
    int32_t constants[2] = {0, 0};
    int32_t constantCount = 0;
    for (const TwoUnitPart& unit : record.units) {
        for (int j = 0; j < 4; j++) {
            for (const uint8_t code : {unit.colorInputs[j], unit.alphaInputs[j]}) {
                const int32_t constant = ConstantOf(code);
                // The zero test comes first because an empty slot also holds 0. Distinct constants
                // are kept in the order they are met, and a third one has no register left, so
                // PRIM, ENV and LODFRAC together fail.
                if (constant == 0 || constant == constants[0] || constant == constants[1]) continue;
                if (constantCount == 2) return false;
                constants[constantCount++] = constant;
            }
        }
    }
    const int32_t preferred = ChooseTntTextureFactorInput(mux, record);
    // If PRIM was met before ENV but ENV is preferred, the two trade places and ENV gets the
    // texture factor. A preferred value that is not among the constants, such as the literal 0 or
    // 1, leaves the order as it is.
    if (constantCount == 2 && preferred == constants[1]) {
        constants[1] = constants[0];
        constants[0] = preferred;
    }
    const TntStageFiller filler(constants[0], constants[1]);

    // All eight stages start disabled, so the two after the second unit stay off.
    for (Direct3DTextureStage& s : setting.stages)
        s = Direct3DTextureStage{TOP_DISABLE, TA_CURRENT, -1, -1, TOP_DISABLE, TA_CURRENT, -1,
                                 -1,          0,          0,  0};
    for (int u = 0; u < 2; u++) {
        const TwoUnitPart& unit = record.units[u];
        Direct3DTextureStage* st = &setting.stages[3 * u];
        // One entry for each product stage; -1 means that no input has claimed a texture yet.
        int32_t texel[2] = {-1, -1};
        // A subtracting unit stores its first input complemented.
        const uint8_t colorFirst = unit.colorOp == kGlAdd
                                       ? unit.colorInputs[0]
                                       : uint8_t(unit.colorInputs[0] ^ MUX_COMPLEMENT);
        const uint8_t alphaFirst = unit.alphaOp == kGlAdd
                                       ? unit.alphaInputs[0]
                                       : uint8_t(unit.alphaInputs[0] ^ MUX_COMPLEMENT);
        // The colour and alpha parts of a stage get the same texel entry, so a clash between them
        // is caught here. The first product that cannot be expressed ends the fill.
        if (!filler.Product(colorFirst, unit.colorInputs[1], texel[0], st[0].colorOp,
                            st[0].colorArg1, st[0].colorArg2) ||
            !filler.Product(alphaFirst, unit.alphaInputs[1], texel[0], st[0].alphaOp,
                            st[0].alphaArg1, st[0].alphaArg2) ||
            !filler.Product(unit.colorInputs[2], unit.colorInputs[3], texel[1], st[1].colorOp,
                            st[1].colorArg1, st[1].colorArg2) ||
            !filler.Product(unit.alphaInputs[2], unit.alphaInputs[3], texel[1], st[1].alphaOp,
                            st[1].alphaArg1, st[1].alphaArg2))
            return false;
        // CURRENT must outlive this stage: in the second unit it still holds the first unit's
        // result, which the next stage may read as the combined input.
        st[0].resultToTemp = 1;
        for (int k = 0; k < 2; k++) {
            // A stage without a texture gets tile offset 0, so readsTexture is what tells it apart
            // from one that samples the first tile.
            st[k].tileOffset = texel[k] < 0 ? 0 : texel[k];
            st[k].readsTexture = texel[k] >= 0 ? 1 : 0;
        }
        st[2].colorOp = unit.colorOp == kGlAdd ? TOP_ADD : TOP_SUBTRACT;
        st[2].alphaOp = unit.alphaOp == kGlAdd ? TOP_ADD : TOP_SUBTRACT;
        // The order matters for TOP_SUBTRACT, which takes the second argument from the first:
        // products of 0.75 and 0.25 give 0.5.
        st[2].colorArg1 = st[2].alphaArg1 = TA_TEMP;
        st[2].colorArg2 = st[2].alphaArg2 = TA_CURRENT;
    }
    setting.stageCount = kTntStageCount;
    setting.blendMode = 0;
    // Carried along so that AdjustDiffuseForSetting can fold the shade constants into the vertex
    // colour; the stages themselves only read the diffuse colour.
    setting.shadeColorConstant = mux.shadeColorConstant;
    setting.shadeAlphaConstant = mux.shadeAlphaConstant;
    // Either source may be 0 when the record reads fewer than two constants; for the specular
    // colour that means white.
    setting.textureFactorSource = constants[0];
    setting.specularSource = constants[1];
    return true;
}
