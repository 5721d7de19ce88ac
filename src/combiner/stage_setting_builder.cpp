/*
 * Turns a combine mode into Direct3D texture-stage settings by one of two routes. The full route
 * takes a record from the chain builder, building it when none is found, and translates its
 * operations and arguments stage by stage. The low-end route needs no builder: it rewrites a copy
 * of the mux and squeezes the first cycle into a single stage. Both pass a ConstantSources through
 * the argument mapping, but only the full route reads it back to choose the texture factor and
 * specular sources. The device's capability word is unpacked separately, into the bytes the
 * builder works from.
 */
#include "combiner/stage_setting_builder.h"

#include "combiner/combiner_mux.h"

namespace {

// Positions of the four inputs inside the array that Channel returns for one channel.
enum { A = 0, B = 1, C = 2, D = 3 };

} // namespace

void ReadStageOpCaps(uint32_t textureOpCaps, uint8_t opCaps[15], uint8_t builderCaps[9]) {
    // ADD, ADDSMOOTH, BLENDCURRENTALPHA, BLENDDIFFUSEALPHA, BLENDFACTORALPHA,
    // BLENDTEXTUREALPHA, BLENDTEXTUREALPHAPM, LERP, MODULATEALPHA_ADDCOLOR,
    // MODULATECOLOR_ADDALPHA, MODULATEINVALPHA_ADDCOLOR, MODULATEINVCOLOR_ADDALPHA,
    // MULTIPLYADD, PREMODULATE, SUBTRACT.
    static const int kBits[15] = {6, 10, 15, 11, 13, 12, 14, 25, 17, 18, 19, 20, 24, 16, 9};
    // Each table entry is a bit position in the device word, so a word of 0x40 has bit 6 set and
    // gives opCaps[0] = 1, which is ADD.
    for (int i = 0; i < 15; i++)
        opCaps[i] = uint8_t((textureOpCaps >> kBits[i]) & 1);
    // add, subtract, lerp, add-smooth, blend by current, diffuse, factor, texture alpha,
    // multiply-add.
    static const int kFrom[9] = {0, 14, 7, 1, 2, 3, 4, 5, 12};
    // The order must stay that of StageCapability. For example builderCaps[8], CAP_MULTIPLY_ADD,
    // comes from opCaps[12].
    for (int i = 0; i < 9; i++)
        builderCaps[i] = opCaps[kFrom[i]];
}

int32_t BuildStageSetting(StageChainBuilder& builder, const CombinerMux& mux,
                          Direct3DStageSetting& setting, ConstantSources& sources) {
    int index = builder.Find();
    if (index < 0) index = builder.Build();
    sources = ConstantSources{};
    // Done before the early return, so these fields are reset even when no record exists. The
    // other fields of stages past `stageCount` keep what the caller had there.
    for (Direct3DTextureStage& s : setting.stages) {
        s.tileOffset = 0;
        s.colorArg0 = s.alphaArg0 = -1;
    }
    if (index < 0 || size_t(index) >= builder.records.size()) {
        setting.stageCount = 1;
        return index;
    }
    const GeneratedCombiner& r = builder.records[size_t(index)];
    // Holds the loop to stages 0 to 7: a count of -1 becomes 0 and a count of 9 becomes 8.
    const int32_t count = r.stageCount < 0 ? 0 : (r.stageCount > 8 ? 8 : r.stageCount);
    for (int32_t i = 0; i < count; i++) {
        const CombineStage& rs = r.stages[i];
        Direct3DTextureStage& s = setting.stages[i];
        s.colorOp = MapStageOperation(rs.colorOp.op);
        // The record's third argument goes to Arg0, because Direct3D keeps the extra operand of
        // three-input operations such as LERP and MULTIPLYADD there. The same `sources` goes
        // through every mapping call.
        s.colorArg1 = MapInputToArgument(rs.colorOp.args[0], mux, sources);
        s.colorArg2 = MapInputToArgument(rs.colorOp.args[1], mux, sources);
        s.colorArg0 = MapInputToArgument(rs.colorOp.args[2], mux, sources);
        s.alphaOp = MapStageOperation(rs.alphaOp.op);
        s.alphaArg1 = MapInputToArgument(rs.alphaOp.args[0], mux, sources);
        s.alphaArg2 = MapInputToArgument(rs.alphaOp.args[1], mux, sources);
        s.alphaArg0 = MapInputToArgument(rs.alphaOp.args[2], mux, sources);
        s.tileOffset = rs.textureIndex;
        s.readsTexture = rs.textureFixed;
    }
    setting.stageCount = count;
    setting.blendMode = r.blendMode;
    setting.shadeColorConstant = mux.shadeColorConstant;
    setting.shadeAlphaConstant = mux.shadeAlphaConstant;
    // Constants named by the record win if either is nonzero. Otherwise the mode's constant count
    // decides, using the sources passed through the loop above, so this must come after it. A
    // count of 1 sets only the texture factor, 2 sets both, and any other count clears both.
    if (r.constantSource != 0 || r.secondConstantSource != 0) {
        setting.textureFactorSource = r.constantSource;
        setting.specularSource = r.secondConstantSource;
    } else {
        switch (mux.CountConstantsUsed()) {
        case 1:
            setting.textureFactorSource = sources.first;
            setting.specularSource = 0;
            break;
        case 2:
            setting.textureFactorSource = sources.first;
            setting.specularSource = sources.second;
            break;
        default:
            setting.textureFactorSource = 0;
            setting.specularSource = 0;
            break;
        }
    }
    return index;
}

void BuildLowEndStageSetting(const CombinerMux& mux, Direct3DStageSetting& setting) {
    StageMux copy;
    copy.CopyFrom(mux);
    for (int i = 0; i < 16; i++) {
        uint8_t& in = copy.inputs[i];
        // Bits outside MUX_MASK are carried over, so a flagged TEXEL1 becomes TEXEL0 with the same
        // flags.
        const uint8_t flags = in & ~MUX_MASK;
        const uint8_t code = in & MUX_MASK;
        if (code == MUX_ENV || code == MUX_PRIM)
            in = MUX_SHADE | flags;
        else if (code == MUX_TEXEL1)
            in = MUX_TEXEL0 | flags;
    }
    // Must follow the substitution, so that the types switched on below describe the rewritten
    // inputs and not the original ones.
    copy.ClassifyChannels(true);
    // Needed for the mapping calls but not read afterwards; both factor sources are set to 0
    // below.
    ConstantSources sources;
    setting.stageCount = 1;
    setting.blendMode = 0;
    setting.stages[0].tileOffset = 0;
    setting.stages[0].colorArg0 = setting.stages[0].alphaArg0 = 0;
    setting.shadeColorConstant = setting.shadeAlphaConstant = 0;
    setting.textureFactorSource = setting.specularSource = 0;
    auto isTexel = [](uint8_t code) {
        const uint8_t c = code & MUX_MASK;
        return c == MUX_TEXEL0 || c == MUX_TEXEL1;
    };
    // Starts from A modulated by C, and the format then picks another second input or operation.
    // Where there is a choice, a texel input is preferred so that the texture still shows in the
    // single stage.
    auto build = [&](int channel, int32_t& op, int32_t& arg1, int32_t& arg2) {
        const uint8_t* ch = copy.Channel(channel);
        uint8_t first = ch[A], second = ch[C];
        op = TOP_MODULATE;
        switch (copy.channelTypes[channel]) {
        // D is the only input of this format, so it returns before A would be mapped as the first
        // argument.
        case CM_FMT_TYPE1_D:
            op = TOP_SELECTARG1;
            arg1 = MapInputToArgument(ch[D], copy, sources);
            arg2 = -1;
            return;
        case CM_FMT_TYPE2_A_ADD_D:
            second = ch[D];
            break;
        case CM_FMT_TYPE4_A_SUB_B:
            second = ch[B];
            break;
        // With C = PRIM, already rewritten to SHADE, and D = TEXEL0, C is no texel and the stage
        // becomes A times TEXEL0.
        case CM_FMT_TYPE5_A_MOD_C_ADD_D:
            second = isTexel(ch[C]) ? ch[C] : ch[D];
            break;
        case CM_FMT_TYPE6_A_LERP_B_C:
        case CM_FMT_TYPE_NOT_CHECKED:
            // With a texel in B, the texture's alpha takes the place of C as the blend weight
            // between A and B. Otherwise the stage stays a modulate.
            if (isTexel(ch[B])) {
                op = TOP_BLENDTEXTUREALPHA;
                second = ch[B];
            } else {
                second = isTexel(ch[C]) ? ch[C] : ch[B];
            }
            break;
        case CM_FMT_TYPE7_A_SUB_B_ADD_D:
            second = isTexel(ch[B]) ? ch[B] : ch[D];
            break;
        case CM_FMT_TYPE8_A_SUB_B_MOD_C:
            second = isTexel(ch[B]) ? ch[B] : ch[C];
            break;
        default:
            break;
        }
        arg1 = MapInputToArgument(first, copy, sources);
        arg2 = MapInputToArgument(second, copy, sources);
    };
    Direct3DTextureStage& s = setting.stages[0];
    build(COLOR_CHANNEL0, s.colorOp, s.colorArg1, s.colorArg2);
    build(ALPHA_CHANNEL0, s.alphaOp, s.alphaArg1, s.alphaArg2);
    // Must come last, since it inspects the operations and arguments the two calls above have
    // filled in.
    s.readsTexture = StageReadsTexture(s);
}
