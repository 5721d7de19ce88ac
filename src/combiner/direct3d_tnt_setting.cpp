#include "combiner/direct3d_tnt_setting.h"

#include "combiner/combiner_codes.h"
#include "combiner/combiner_mux.h"

namespace {

constexpr TntArgPair kArgPairs[16] = {
    {3, 3},  {19, 3}, {1, 0},  {2, 0},  {2, 2},  {3, 0},  {0, 0}, {3, 0},
    {33, 0}, {34, 0}, {34, 2}, {35, 0}, {32, 0}, {35, 0}, {3, 0}, {3, 0},
};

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

enum { A = 0, B = 1, C = 2, D = 3 };

} // namespace

TntArgPair MapTntInputToArgPair(uint8_t code) {
    const uint8_t input = code & MUX_MASK;
    if (input >= 16) return {0, 0};
    TntArgPair pair = kArgPairs[input];
    // The flags are set, not added: an argument that already carries one (ONE, the
    // alpha inputs) would otherwise turn into another argument.
    if (code & MUX_COMPLEMENT) pair.argument |= TA_COMPLEMENT;
    if (code & MUX_ALPHAREPLICATE) pair.argument |= TA_ALPHAREPLICATE;
    return pair;
}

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

void FillTntSetting(const TwoUnitCombineRecord& record, const CombinerMux& mux,
                    Direct3DStageSetting& setting) {
    for (Direct3DTextureStage& s : setting.stages) {
        s.tileOffset = 0;
        s.colorArg0 = s.alphaArg0 = -1;
        s.readsTexture = 0;
    }
    for (int u = 0; u < 2; u++) {
        const TwoUnitPart& unit = record.units[u];
        for (int j = 0; j < 4; j++) {
            Direct3DTextureStage& s = setting.stages[4 * u + j];
            const TntArgPair color = MapTntInputToArgPair(unit.colorInputs[j]);
            const TntArgPair alpha = MapTntInputToArgPair(unit.alphaInputs[j]);
            s.colorArg1 = color.argument;
            s.colorArg2 = color.second;
            s.alphaArg1 = alpha.argument;
            s.alphaArg2 = alpha.second;
        }
        Direct3DTextureStage* st = &setting.stages[4 * u];
        st[0].colorOp = st[0].alphaOp = TOP_MODULATE;
        st[1].colorOp = unit.colorOp == kGlAdd ? TOP_ADD : TOP_SUBTRACT;
        st[1].alphaOp = unit.alphaOp == kGlAdd ? TOP_ADD : TOP_SUBTRACT;
        st[2].colorOp = st[2].alphaOp = TOP_MODULATE;
        st[3].colorOp = st[3].alphaOp = TOP_SELECTARG1;
        setting.stages[u].tileOffset = u;
        setting.stages[u].readsTexture = 1;
    }
    setting.stageCount = 8;
    setting.blendMode = 0;
    setting.shadeColorConstant = mux.shadeColorConstant;
    setting.shadeAlphaConstant = mux.shadeAlphaConstant;
    setting.specularSource = 0;
    setting.textureFactorSource = ChooseTntTextureFactorInput(mux, record);
}
