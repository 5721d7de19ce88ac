/*
 * Turns a simplified combine mode, whose channels hold inputs A, B, C and D of (A - B) * C + D,
 * into a chain of texture stages or into two four-argument units. For the chain, Build picks an
 * emitter by channel type; each emitter writes operations stage by stage and hands its result on
 * as COMBINED. Colour is emitted before alpha, and alpha must then fit the textures the colour
 * stages chose. A chain that does not fit clears g_stagesFit, and Build then tries the prepared
 * combiners and logs the mode if none matches. Finished records are kept by mux words for Find and
 * FindRecord.
 */
#include "combiner/stage_chain_builder.h"

#include <cstdio>
#include <cstring>

// Whether the colour part (0) and alpha part (1) of a stage read a texture. Global and reset by
// Build, so two builds must not run at the same time.
uint8_t g_stageTexelFlags[kMaxCombineStages][2];
// Build sets this to 1, and a step that runs out of stages or only approximates a mode clears it.
uint8_t g_stagesFit = 1;
const char* g_combinerLogPath = "C:\\vant\\VantVideoMUX.log";

namespace {

// Positions of the four inputs within a channel's bytes.
constexpr int A = 0, B = 1, C = 2, D = 3;

bool IsTexel(uint8_t x) {
    return (x & MUX_MASK) == MUX_TEXEL0 || (x & MUX_MASK) == MUX_TEXEL1;
}
// Gives 0 for an input that is no texel too, so test with IsTexel where that matters.
int Tex(uint8_t x) {
    return (x & MUX_MASK) == MUX_TEXEL1 ? 1 : 0;
}
// Channels run colour 0, alpha 0, colour 1, alpha 1, so the low bit tells alpha from colour.
int PartOf(int channel) {
    return channel & 1;
}
// Keeps an overflowing chain from writing outside the stage array.
int ClampStage(int i) {
    return i < 0 ? 0 : (i >= kMaxCombineStages ? kMaxCombineStages - 1 : i);
}

StageOperationRecord& PartOp(CombineStage& s, int part) {
    return part == 0 ? s.colorOp : s.alphaOp;
}

// Hands the previous stage's result on unchanged.
void SetPass(StageOperationRecord& op) {
    op.op = STAGE_SELECT_ARG0;
    op.args[0] = MUX_COMBINED;
    op.args[1] = kNoArgument;
    op.args[2] = kNoArgument;
}

// Negative values are not input codes, and cut down to a byte they could look like a texel.
bool ArgIsTexel(int32_t a) {
    return a >= 0 && IsTexel(uint8_t(a));
}

// Saves a channel's four bytes and puts them back when it goes.
class ChannelGuard {
  public:
    // Emitters use the mux's own channel bytes as scratch space. The guard restores them on every
    // return, because Build still needs the original channels for matching, logging and storing.
    explicit ChannelGuard(uint8_t* ch) : ch_(ch) { std::memcpy(saved_, ch, 4); }
    ~ChannelGuard() { std::memcpy(ch_, saved_, 4); }

  private:
    uint8_t* ch_;
    uint8_t saved_[4];
};

} // namespace

// The mux pointer starts out null and must be set before Find or Build, which follow it without a
// check.
StageChainBuilder::StageChainBuilder()
    : currentIndex(0), mux(nullptr), capabilities{1, 0, 0, 0, 0, 1, 0, 1, 0}, maxStages(2) {}

// With two stages allowed, advancing from stage 1 clears g_stagesFit yet still returns 2. The
// emitter can finish its work inside the array, and Build cuts the chain to length afterwards.
int StageChainBuilder::AdvanceStage(int i) const {
    if (i >= maxStages - 1) g_stagesFit = 0;
    return ClampStage(i + 1);
}

int StageChainBuilder::EmitPassThroughStage(StageOperationRecord& op, int i) const {
    SetPass(op);
    return AdvanceStage(i);
}

// A stage samples one texture for both colour and alpha. When alpha needs a texture other than the
// one colour reads here, alpha passes through and the next stage is tried. If colour reads TEXEL0
// in stage 0 and TEXEL1 in stage 1, an alpha reading TEXEL1 goes to stage 1. Colour channels and
// channels without texels stay where they are.
int StageChainBuilder::SkipToTextureStage(int channel, int i, GeneratedCombiner& r,
                                          int texture) const {
    const uint8_t* ch = (*mux)->Channel(channel);
    if (PartOf(channel) != 1 || !ChannelReadsTexel(ch)) return i;
    while (i < maxStages - 1 && i < kMaxCombineStages - 1 && g_stageTexelFlags[i][0] &&
           r.stages[i].textureIndex != texture) {
        SetPass(r.stages[i].alphaOp);
        ++i;
    }
    return i;
}

// TEXEL1 wins if the channel reads both, so two-texture code names the wanted texture itself.
int StageChainBuilder::SkipToTextureStage(int channel, int i, GeneratedCombiner& r) const {
    return SkipToTextureStage(channel, i, r, ChannelReadsTexel1((*mux)->Channel(channel)) ? 1 : 0);
}

// Alpha follows the texture colour already reads in this stage; everything else starts with
// texture 0.
int StageChainBuilder::GetStageTextureIndex(int channel, int i, const GeneratedCombiner& r) const {
    i = ClampStage(i);
    if (PartOf(channel) == 1 && g_stageTexelFlags[i][0]) return r.stages[i].textureIndex;
    return 0;
}

// Sets the operation only. The stage's texture has to be settled by FinishStage or
// WriteTexturedOp.
void StageChainBuilder::WriteOp(int channel, int i, GeneratedCombiner& r, int32_t op, int32_t a0,
                                int32_t a1, int32_t a2) const {
    StageOperationRecord& o = PartOp(r.stages[ClampStage(i)], PartOf(channel));
    o.op = op;
    o.args[0] = a0;
    o.args[1] = a1;
    o.args[2] = a2;
}

// Overrides an earlier texture choice of the stage, so the caller must first have moved to a stage
// where this texture fits.
void StageChainBuilder::WriteTexturedOp(int channel, int i, GeneratedCombiner& r, int texture,
                                        int32_t op, int32_t a0, int32_t a1, int32_t a2) const {
    i = ClampStage(i);
    WriteOp(channel, i, r, op, a0, a1, a2);
    r.stages[i].textureIndex = texture;
    r.stages[i].textureFixed = 1;
    g_stageTexelFlags[i][PartOf(channel)] = 1;
}

// Takes the stage's texture from the channel as it stands now, so it must follow any rewriting of
// the inputs. A texture already fixed, usually by colour, is kept unless evenWhenFixed is set.
void StageChainBuilder::FinishStage(int channel, int i, GeneratedCombiner& r,
                                    bool evenWhenFixed) const {
    i = ClampStage(i);
    const uint8_t* ch = (*mux)->Channel(channel);
    const bool readsTexel = ChannelReadsTexel(ch);
    CombineStage& s = r.stages[i];
    if (!s.textureFixed || evenWhenFixed) {
        s.textureIndex = ChannelReadsTexel1(ch) ? 1 : 0;
        // A channel without texels leaves the stage open: after a colour of plain SHADE, alpha can
        // still claim texture 1 here.
        if (readsTexel) s.textureFixed = 1;
    }
    g_stageTexelFlags[i][PartOf(channel)] = readsTexel;
}

// Loads one texture by itself and renames it COMBINED in the channel, so that the rest reads only
// the other texture. (T0 - T1) * SHADE + T1 becomes a stage selecting T0, then (COMBINED - T1) *
// SHADE + T1. It alters the channel for good, so the caller must hold a ChannelGuard.
int StageChainBuilder::TwoTexelPrologue(int channel, int i, GeneratedCombiner& r) {
    const int x = GetStageTextureIndex(channel, i, r);
    WriteTexturedOp(channel, i, r, x, STAGE_SELECT_ARG0, MUX_TEXEL0 + x);
    (*mux)->ReplaceInput(uint8_t(MUX_TEXEL0 + x), MUX_COMBINED, channel);
    i = AdvanceStage(i);
    return SkipToTextureStage(channel, i, r, 1 - x);
}

int StageChainBuilder::EmitD(int channel, int i, GeneratedCombiner& r) {
    const uint8_t* ch = (*mux)->Channel(channel);
    // A constant 0 or 1 in the first alpha channel is written as a pass. Build notes the constant
    // 1 in blendMode when no second alpha channel follows.
    if (channel == ALPHA_CHANNEL0 && (ch[D] == MUX_0 || ch[D] == MUX_1)) {
        WriteOp(channel, i, r, STAGE_SELECT_ARG0, MUX_COMBINED);
    } else {
        if (IsTexel(ch[D])) i = SkipToTextureStage(channel, i, r, Tex(ch[D]));
        WriteOp(channel, i, r, STAGE_SELECT_ARG0, ch[D]);
    }
    FinishStage(channel, i, r);
    return i;
}

// Combines A and C. One texture at most takes one stage; two textures take two, the first loading
// A and the second combining C with COMBINED.
int StageChainBuilder::EmitTwoInputStage(int channel, int i, GeneratedCombiner& r, int32_t op) {
    uint8_t* ch = (*mux)->Channel(channel);
    if (CountTexelsInChannel(ch) == 2) {
        const CombineStage& s = r.stages[ClampStage(i)];
        // If the stage already holds C's texture, C is loaded first. That is allowed because
        // callers pass only additions and multiplications, where order does not matter.
        if (s.textureFixed && s.textureIndex != Tex(ch[A])) SwapInputCodes(ch[A], ch[C]);
        WriteTexturedOp(channel, i, r, Tex(ch[A]), STAGE_SELECT_ARG0, ch[A]);
        i = AdvanceStage(i);
        i = SkipToTextureStage(channel, i, r, Tex(ch[C]));
        WriteTexturedOp(channel, i, r, Tex(ch[C]), op, ch[C], MUX_COMBINED);
        return i;
    }
    i = SkipToTextureStage(channel, i, r);
    WriteOp(channel, i, r, op, ch[A], ch[C]);
    FinishStage(channel, i, r);
    return i;
}

int StageChainBuilder::EmitModulate(int channel, int i, GeneratedCombiner& r) {
    return EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
}

// Computes A + D by moving D into C's place for the shared two-input code, then moving it back.
// Where the device cannot add, a multiplication takes its place.
int StageChainBuilder::EmitSumStage(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    SwapInputCodes(ch[C], ch[D]);
    i = EmitTwoInputStage(channel, i, r, capabilities[CAP_ADD] ? STAGE_ADD : STAGE_MODULATE);
    SwapInputCodes(ch[C], ch[D]);
    return i;
}

int StageChainBuilder::EmitASubB(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    // Without a subtract operation A is multiplied by B instead, with B standing in C's place
    // during the call.
    if (!capabilities[CAP_SUBTRACT]) {
        SwapInputCodes(ch[B], ch[C]);
        i = EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
        SwapInputCodes(ch[B], ch[C]);
        return i;
    }
    if (CountTexelsInChannel(ch) == 2) {
        // Order counts in a subtraction, so B is loaded first: T0 - T1 selects T1, then computes
        // T0 - COMBINED.
        i = SkipToTextureStage(channel, i, r, Tex(ch[B]));
        WriteTexturedOp(channel, i, r, Tex(ch[B]), STAGE_SELECT_ARG0, ch[B]);
        i = AdvanceStage(i);
        i = SkipToTextureStage(channel, i, r, Tex(ch[A]));
        WriteTexturedOp(channel, i, r, Tex(ch[A]), STAGE_SUBTRACT, ch[A], MUX_COMBINED);
        return i;
    }
    WriteOp(channel, i, r, STAGE_SUBTRACT, ch[A], ch[B]);
    FinishStage(channel, i, r);
    return i;
}

namespace {

// Puts (COMBINED, ZERO, x, ZERO) or (COMBINED, ZERO, ZERO, x) into the channel.
void SetCombinedWith(uint8_t* ch, int slot, uint8_t x) {
    ch[A] = MUX_COMBINED;
    ch[B] = MUX_0;
    ch[C] = MUX_0;
    ch[D] = MUX_0;
    ch[slot] = x;
}

} // namespace

int StageChainBuilder::EmitAModCAddD(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    // Without multiply-add, A * C takes one step and the sum with D another. D is cleared
    // meanwhile so its texel is not counted in the product.
    if (!capabilities[CAP_MULTIPLY_ADD]) {
        const uint8_t d = ch[D];
        ch[D] = MUX_0;
        i = EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
        i = AdvanceStage(i);
        SetCombinedWith(ch, D, d);
        return EmitSumStage(channel, i, r);
    }
    if (CountTexelsInChannel(ch) == 2) {
        // Two textures need an extra stage. The stage's fixed texture is loaded first, or texture
        // 0 if none is fixed: T0 * SHADE + T1 becomes T0, then COMBINED * SHADE + T1.
        CombineStage& s = r.stages[ClampStage(i)];
        if (!s.textureFixed) {
            s.textureIndex = 0;
            s.textureFixed = 1;
        }
        const int t = s.textureIndex;
        WriteTexturedOp(channel, i, r, t, STAGE_SELECT_ARG0, MUX_TEXEL0 + t);
        (*mux)->ReplaceInput(uint8_t(MUX_TEXEL0 + t), MUX_COMBINED, channel);
        i = AdvanceStage(i);
    }
    i = SkipToTextureStage(channel, i, r);
    WriteOp(channel, i, r, STAGE_MULTIPLY_ADD, ch[A], ch[C], ch[D]);
    FinishStage(channel, i, r);
    return i;
}

// Blends from B to A by the factor C, that is (A - B) * C + B, choosing the cheapest operation the
// inputs and device allow.
int StageChainBuilder::EmitALerpBC(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    // A true LERP is used only for colour with a colour factor. The other blend operations take
    // their factor from an alpha value.
    const bool lerpReady =
        !(ch[C] & MUX_ALPHAREPLICATE) && PartOf(channel) == 0 && capabilities[CAP_LERP];
    if (CountTexelsInChannel(ch) == 2) i = TwoTexelPrologue(channel, i, r);
    i = SkipToTextureStage(channel, i, r);
    const uint8_t src = ch[C] & MUX_MASK;
    // With A = 1 the blend equals B + C - B*C, which is a smooth add: 0.5 and 0.5 give 0.75.
    if (ch[A] == MUX_1) {
        WriteOp(channel, i, r, STAGE_ADD_SMOOTH, ch[B], ch[C]);
    } else if (ch[A] == MUX_0) {
        // With A = 0 only B * (1 - C) remains: B = 0.5 and C = 0.25 give 0.375.
        WriteOp(channel, i, r, STAGE_MODULATE, ch[B], ch[C] ^ MUX_COMPLEMENT);
    } else if (!lerpReady && (src == MUX_SHADE || src == MUX_COMBINED || src == MUX_TEXEL0 ||
                              src == MUX_TEXEL1)) {
        if (channel == COLOR_CHANNEL1 && !(ch[C] & MUX_ALPHAREPLICATE)) {
            // A second-cycle colour factor cannot be taken from alpha, so B times the inverted
            // factor stands in for the blend. Clearing g_stagesFit makes Build look for a prepared
            // combiner.
            WriteOp(channel, i, r, STAGE_MODULATE, ch[B], ch[C] | MUX_COMPLEMENT);
            g_stagesFit = 0;
        } else {
            // The operation itself names where the factor comes from: shade alpha, the previous
            // result's alpha or the texture's alpha.
            const int32_t op = src == MUX_SHADE      ? STAGE_BLEND_DIFFUSE_ALPHA
                               : src == MUX_COMBINED ? STAGE_BLEND_CURRENT_ALPHA
                                                     : STAGE_BLEND_TEXTURE_ALPHA;
            WriteOp(channel, i, r, op, ch[A], ch[B], ch[C] | MUX_ALPHAREPLICATE);
        }
    } else if (!lerpReady && (src == MUX_ENV || src == MUX_PRIM)) {
        // ENV and PRIM are constants, so the factor is the alpha of the constant colour.
        WriteOp(channel, i, r, STAGE_BLEND_FACTOR_ALPHA, ch[A], ch[B], ch[C] | MUX_ALPHAREPLICATE);
    } else {
        WriteOp(channel, i, r, STAGE_LERP, ch[A], ch[B], ch[C]);
    }
    FinishStage(channel, i, r, true);
    return i;
}

// Computes (A - B) + D as a difference followed by a sum. D is put aside first, so that the
// difference counts only its own textures.
int StageChainBuilder::EmitASubBAddD(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    const uint8_t d = ch[D];
    ch[D] = MUX_0;
    i = EmitASubB(channel, i, r);
    i = AdvanceStage(i);
    SetCombinedWith(ch, D, d);
    return EmitSumStage(channel, i, r);
}

// Computes (A - B) * C in the same way, with C put aside until the difference is done.
int StageChainBuilder::EmitASubBModC(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    const uint8_t c = ch[C];
    ch[C] = MUX_0;
    i = EmitASubB(channel, i, r);
    i = AdvanceStage(i);
    SetCombinedWith(ch, C, c);
    return EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
}

// Computes (A + B) * C. B is moved to D because EmitSumStage adds A and D, so the channel's own D
// plays no part.
int StageChainBuilder::EmitABCD(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    const uint8_t c = ch[C];
    ch[D] = ch[B];
    ch[B] = MUX_0;
    i = EmitSumStage(channel, i, r);
    i = AdvanceStage(i);
    SetCombinedWith(ch, C, c);
    return EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
}

// Handles the full (A - B) * C + D. Exact forms are used where the stages allow; with few stages
// the textures and shade are kept and other inputs dropped.
int StageChainBuilder::EmitNotChecked(int channel, int i, GeneratedCombiner& r) {
    uint8_t* ch = (*mux)->Channel(channel);
    ChannelGuard guard(ch);
    const int texels = CountTexelsInChannel(ch);
    if (texels == 2 && channel == COLOR_CHANNEL0 && IsTexel(ch[A]) && IsTexel(ch[D]) &&
        Tex(ch[A]) != Tex(ch[D]) && !IsTexel(ch[C])) {
        if (maxStages < 4) {
            // With fewer than four stages B is dropped: (T0 - B) * C + T1 becomes T0 * C, then
            // COMBINED + T1. Clearing g_stagesFit marks the result as inexact.
            WriteTexturedOp(channel, i, r, Tex(ch[A]), STAGE_MODULATE, ch[A], ch[C]);
            i = AdvanceStage(i);
            WriteTexturedOp(channel, i, r, Tex(ch[D]), STAGE_ADD, MUX_COMBINED, ch[D]);
            g_stagesFit = 0;
        } else {
            // With four stages or more the formula is kept whole, as a subtraction and then a
            // multiply-add.
            WriteTexturedOp(channel, i, r, Tex(ch[A]), STAGE_SUBTRACT, ch[A], ch[B]);
            i = AdvanceStage(i);
            WriteTexturedOp(channel, i, r, Tex(ch[D]), STAGE_MULTIPLY_ADD, MUX_COMBINED, ch[C],
                            ch[D]);
            g_stagesFit = 1;
        }
        return i;
    }
    if (texels == 2) {
        // Other modes with two textures are reduced to their product. The index is read before the
        // prologue, which picks the same one, so 1 - x names the texture still to be multiplied
        // in.
        const int x = GetStageTextureIndex(channel, i, r);
        i = TwoTexelPrologue(channel, i, r);
        SetCombinedWith(ch, C, uint8_t(MUX_TEXEL0 + (1 - x)));
        return EmitTwoInputStage(channel, i, r, STAGE_MODULATE);
    }
    if (texels == 1) {
        if (maxStages < 4) {
            i = SkipToTextureStage(channel, i, r);
            // One texture and few stages: the first texel found from A to D is kept with its
            // modifier bits, multiplied by SHADE if the channel reads it and used alone otherwise.
            uint8_t texel = MUX_TEXEL0;
            for (int k = 0; k < 4; ++k) {
                if (IsTexel(ch[k])) {
                    texel = ch[k];
                    break;
                }
            }
            bool readsShade = false;
            for (int k = 0; k < 4; ++k)
                readsShade |= (ch[k] & MUX_MASK) == MUX_SHADE;
            if (readsShade) {
                WriteOp(channel, i, r, STAGE_MODULATE, texel, MUX_SHADE);
            } else {
                WriteOp(channel, i, r, STAGE_SELECT_ARG0, texel);
            }
            FinishStage(channel, i, r);
            return i;
        }
        const uint8_t d = ch[D];
        i = EmitASubBModC(channel, i, r);
        i = AdvanceStage(i);
        SetCombinedWith(ch, D, d);
        return EmitSumStage(channel, i, r);
    }
    // Without textures the formula is written in full whatever the limit. Difference, product and
    // sum need three stages, so with two allowed AdvanceStage reports the overflow.
    const uint8_t d = ch[D];
    ch[D] = MUX_0;
    i = EmitASubBModC(channel, i, r);
    i = AdvanceStage(i);
    SetCombinedWith(ch, D, d);
    return EmitSumStage(channel, i, r);
}

// A hit also makes the record current; a miss returns -1 and leaves currentIndex alone.
int StageChainBuilder::Find() {
    const CombinerMux* m = *mux;
    for (size_t k = 0; k < records.size(); ++k) {
        if (records[k].mux0 == m->mux0 && records[k].mux1 == m->mux1) {
            currentIndex = int(k);
            return currentIndex;
        }
    }
    return -1;
}

// Stamps the record with the current mode's identity. This matters for a copied prepared combiner,
// whose own mux words may be 0 and would never be found again.
int StageChainBuilder::Append(GeneratedCombiner& record) {
    const CombinerMux* m = *mux;
    for (int c = 0; c < 4; ++c)
        record.channelWords[c] = m->GetChannelWord(c);
    record.mux0 = m->mux0;
    record.mux1 = m->mux1;
    record.shadeColorConstant = m->shadeColorConstant;
    record.shadeAlphaConstant = m->shadeAlphaConstant;
    record.textureConstants[0] = m->textureConstants[0];
    record.textureConstants[1] = m->textureConstants[1];
    records.push_back(record);
    currentIndex = int(records.size()) - 1;
    return currentIndex;
}

// Builds and stores the chain for the current mux. Call it after Find has failed, since it always
// appends a record.
int StageChainBuilder::Build() {
    CombinerMux* m = *mux;
    if (maxStages < 1) maxStages = 1;
    if (maxStages > kMaxCombineStages) maxStages = kMaxCombineStages;

    GeneratedCombiner r{};
    for (CombineStage& s : r.stages) {
        SetPass(s.colorOp);
        SetPass(s.alphaOp);
        s.textureIndex = 0;
        s.textureFixed = 0;
    }
    std::memset(g_stageTexelFlags, 0, sizeof g_stageTexelFlags);
    g_stagesFit = 1;
    const uint8_t* a0 = m->Channel(ALPHA_CHANNEL0);
    const uint8_t* a1 = m->Channel(ALPHA_CHANNEL1);
    const int32_t* t = m->channelTypes;
    if (t[ALPHA_CHANNEL0] == CM_FMT_TYPE1_D && t[ALPHA_CHANNEL1] == CM_FMT_TYPE_NOT_USED) {
        // blendMode 1 means the final alpha is the constant 1, taken from the second alpha channel
        // when that is used. The colour test below can replace it with 2, for a single-cycle
        // colour of constant 0.
        if (a0[D] == MUX_1) r.blendMode = 1;
    } else if (t[ALPHA_CHANNEL1] == CM_FMT_TYPE1_D && a1[D] == MUX_1) {
        r.blendMode = 1;
    }
    if (t[COLOR_CHANNEL0] == CM_FMT_TYPE1_D && t[COLOR_CHANNEL1] == CM_FMT_TYPE_NOT_USED &&
        m->Channel(COLOR_CHANNEL0)[D] == MUX_0) {
        r.blendMode = 2;
    }

    // Indexed by channel type, so the order must follow the type numbers. Types outside 1 to 11
    // are skipped before the table is used.
    static const Emitter kEmitters[12] = {
        nullptr,
        &StageChainBuilder::EmitD,
        &StageChainBuilder::EmitModulate,
        &StageChainBuilder::EmitSumStage,
        &StageChainBuilder::EmitASubB,
        &StageChainBuilder::EmitAModCAddD,
        &StageChainBuilder::EmitALerpBC,
        &StageChainBuilder::EmitASubBAddD,
        &StageChainBuilder::EmitASubBModC,
        &StageChainBuilder::EmitABCD,
        &StageChainBuilder::EmitNotChecked,
        &StageChainBuilder::EmitNotChecked,
    };
    int counts[2] = {0, 0};
    // Both colour cycles are emitted before either alpha cycle, because the alpha emitters look at
    // the textures colour has claimed.
    for (int part = 0; part < 2; ++part) {
        int i = 0;
        for (int cycle = 0; cycle < 2; ++cycle) {
            const int channel = cycle * 2 + part;
            const int32_t type = t[channel];
            if (type <= 0 || type > 11) continue;
            const int last = (this->*kEmitters[type])(channel, i, r);
            // A following cycle starts in the next stage, which may overflow. After the last
            // cycle, i becomes the number of stages used. Testing the cycle first keeps channel +
            // 2 within the four channels.
            if (cycle == 0 && t[channel + 2] != CM_FMT_TYPE_NOT_USED) {
                i = AdvanceStage(last);
            } else {
                i = last + 1;
            }
        }
        counts[part] = i;
    }

    int n = counts[0] > counts[1] ? counts[0] : counts[1];
    // Three colour stages and one alpha stage with a limit of two give n = 2 and a chain that does
    // not fit.
    if (n > maxStages) {
        g_stagesFit = 0;
        n = maxStages;
    }
    // The emitters do not read texture constants, so a mode that has them counts as not fitting.
    if (m->textureConstants[0] != 0 || m->textureConstants[1] != 0) g_stagesFit = 0;
    r.fitsFixedStages = g_stagesFit && m->CountConstantsUsed() <= 1 &&
                        r.secondConstantSource == 0 && r.blendMode == 0;
    for (int part = 0; part < 2; ++part) {
        for (int s = counts[part]; s < n; ++s)
            SetPass(PartOp(r.stages[s], part));
    }
    r.stageCount = n;
    for (int s = 0; s < n; ++s) {
        const CombineStage& st = r.stages[s];
        bool fixed = false;
        for (int k = 0; k < 3; ++k) {
            fixed |= ArgIsTexel(st.colorOp.args[k]) || ArgIsTexel(st.alphaOp.args[k]);
        }
        // The flag changes meaning here: while emitting it marked a settled texture, and in the
        // finished record it says whether the stage reads a texture.
        r.stages[s].textureFixed = fixed;
    }

    if (!g_stagesFit && n == maxStages) {
        const uint32_t words[4] = {m->GetChannelWord(0), m->GetChannelWord(1), m->GetChannelWord(2),
                                   m->GetChannelWord(3)};
        for (int k = 0; k < g_premadeCombinerCount; ++k) {
            const GeneratedCombiner& p = g_premadeCombiners[k];
            // An entry matches by its mux words or, if those are both 0, by the simplified
            // channels and shade constants.
            const bool byMux = p.mux0 == m->mux0 && p.mux1 == m->mux1;
            const bool byChannels = uint32_t(p.mux0 + p.mux1) == 0 &&
                                    std::memcmp(p.channelWords, words, sizeof words) == 0 &&
                                    p.shadeAlphaConstant == m->shadeAlphaConstant &&
                                    p.shadeColorConstant == m->shadeColorConstant;
            if (byMux || byChannels) {
                r = p;
                g_stagesFit = 1;
                break;
            }
        }
    }
    // The shortened chain is stored even so, and later draws of this mode find it without building
    // or logging again.
    if (!g_stagesFit) WriteCombinerLog();
    return Append(r);
}

// Appends a half-finished table entry for a mode that did not fit. The channel words, mux words
// and constant flags are real; the stage count and stage lines are fixed sample text, not the
// generated chain.
void StageChainBuilder::WriteCombinerLog() {
    const CombinerMux* m = *mux;
    // Both mux words share one key: mux1 = 2 and mux0 = 5 give 0x200000005. The key is stored
    // before the file is opened, so a failed open is not tried again for that mode.
    const uint64_t key = (uint64_t(m->mux1) << 32) | m->mux0;
    if (!loggedModes_.insert(key).second) return;
    FILE* f = std::fopen(g_combinerLogPath, "a");
    if (f == nullptr) return;
    std::fputs("\n/*\n", f);
    m->LogRawMux("Overflowed", f);
    std::fputs("\n\n", f);
    m->LogSimplifiedMux("Overflowed", f);
    std::fputs("Generated combiners:", f);
    std::fputs("\n*/\n", f);
    std::fputs("\n", f);
    std::fprintf(f,
                 "{\n\t0x%08X, 0x%08X, 0x%08X, 0x%08X,\t// Simplified mux\n\t0x%08X, 0x%08X,\t\t// "
                 "64bit Mux\n",
                 m->GetChannelWord(0), m->GetChannelWord(1), m->GetChannelWord(2),
                 m->GetChannelWord(3), m->mux0, m->mux1);
    std::fprintf(f,
                 "\t%d,\t// number of stages\n\tENABLE_BOTH,\n\tMUX_ENV,\t\t// Constant "
                 "color\n\t0x%08X, 0x%08X, 0,\t// Shade and specular color flags\n\t0x%08X, "
                 "0x%08X,\t// constant color texture flags\n",
                 2, uint32_t(m->shadeColorConstant), uint32_t(m->shadeAlphaConstant),
                 uint32_t(m->textureConstants[0]), uint32_t(m->textureConstants[1]));
    std::fputs("\t{\n\t\t{MOD(T0,DIF), MOD(T0,DIF), 0, true},\t// Stage 0\n", f);
    std::fputs("\t\t{LERP(T1,CUR,DIF), SKIP, 1, true},\t// Stage 1\n\t}\n},", f);
    std::fclose(f);
}

// Each unit can hold one constant. The first in this order that the cycle's colour or alpha reads
// is chosen, so a cycle reading both PRIM and ENV gets PRIM; 0 stays if it reads none.
void TwoUnitCombineBuilder::ChooseUnitConstants(TwoUnitCombineRecord& record) {
    static const uint8_t kOrder[4] = {MUX_PRIM, MUX_ENV, MUX_LODFRAC, MUX_PRIMLODFRAC};
    const CombinerMux* m = *mux;
    for (int k = 0; k < 2; ++k) {
        record.units[k].unitConstant = 0;
        for (uint8_t c : kOrder) {
            if (m->UsesInputInCycleChannel(c, k, 0) || m->UsesInputInCycleChannel(c, k, 1)) {
                record.units[k].unitConstant = c;
                break;
            }
        }
    }
}

int TwoUnitCombineBuilder::FindRecord() {
    const CombinerMux* m = *mux;
    for (size_t k = 0; k < records.size(); ++k) {
        if (records[k].mux0 == m->mux0 && records[k].mux1 == m->mux1) {
            currentIndex = int(k);
            return currentIndex;
        }
    }
    return -1;
}

int TwoUnitCombineBuilder::AppendRecord(TwoUnitCombineRecord& record) {
    record.mux0 = (*mux)->mux0;
    record.mux1 = (*mux)->mux1;
    records.push_back(record);
    currentIndex = int(records.size()) - 1;
    return currentIndex;
}

namespace {

bool IsCombined(uint8_t x) {
    return (x & MUX_MASK) == MUX_COMBINED;
}
uint8_t Inv(uint8_t x) {
    return x ^ MUX_COMPLEMENT;
}

// Lays a channel out as four arguments. With kGlAdd they mean out[0] * out[1] + out[2] * out[3],
// so A + D becomes A * 1 + D * 1. Subtracting forms store A complemented, and UploadCombine4Unit
// reverses that for the first unit.
void UnitInputs(const uint8_t* ch, int32_t type, uint8_t* out, int32_t& op) {
    const uint8_t a = ch[A], b = ch[B], c = ch[C], d = ch[D];
    auto set = [&](uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) {
        out[0] = r0;
        out[1] = r1;
        out[2] = r2;
        out[3] = r3;
    };
    bool exchange = false;
    op = kGlAdd;
    switch (type) {
    case 0:
    case 1:
        set(d, MUX_1, MUX_0, MUX_0);
        break;
    case 2:
        set(a, c, MUX_0, MUX_0);
        break;
    case 3:
        set(a, MUX_1, d, MUX_1);
        exchange = IsCombined(d);
        break;
    case 4:
        set(Inv(a), MUX_1, b, MUX_1);
        op = kGlSubtract;
        break;
    case 5:
        set(a, c, d, MUX_1);
        exchange = IsCombined(d);
        break;
    // The blend is written as two products, A * C + (1 - C) * B: A = 1, B = 0.5 and C = 0.25 give
    // 0.25 + 0.375 = 0.625.
    case 6:
        set(a, c, Inv(c), b);
        exchange = IsCombined(b);
        break;
    case 7:
        // Three inputs are reduced by what they read. A textured B beside a plain D keeps A and B,
        // a textured D beside an untextured B keeps A and D, and other mixes use A * B + D.
        if (IsTexel(b) && !IsTexel(d) && !IsCombined(d)) {
            set(Inv(a), MUX_1, b, MUX_1);
            op = kGlSubtract;
        } else if (!IsTexel(b) && IsTexel(d)) {
            set(a, MUX_1, d, MUX_1);
            exchange = IsCombined(d);
        } else {
            set(a, b, d, MUX_1);
            exchange = IsCombined(d);
        }
        break;
    case 8:
        set(Inv(a), c, c, b);
        op = kGlSubtract;
        break;
    case 12:
        set(a, b, c, d);
        exchange = IsCombined(d) || IsCombined(c);
        break;
    case 13:
        set(Inv(a), b, c, d);
        op = kGlSubtract;
        break;
    default:
        // The full formula has more terms than the arguments hold. A D that is neither texel nor
        // COMBINED is dropped; otherwise D is kept along with one product, and A * B is used only
        // if C alone is plain.
        if (!IsCombined(d) && !IsTexel(d)) {
            set(Inv(a), c, c, b);
            op = kGlSubtract;
        } else {
            if (!IsCombined(b) && !IsTexel(b)) {
                set(a, c, d, MUX_1);
            } else if (!IsCombined(c) && !IsTexel(c)) {
                set(a, b, d, MUX_1);
            } else {
                set(a, c, d, MUX_1);
            }
            exchange = IsCombined(d);
        }
        break;
    }
    // Moves the product that reads COMBINED to the front. Both of its factors move together, so
    // the sum is unchanged: A * 1 + COMBINED * 1 becomes COMBINED * 1 + A * 1.
    if (exchange) {
        SwapInputCodes(out[0], out[2]);
        SwapInputCodes(out[1], out[3]);
    }
}

} // namespace

int TwoUnitCombineBuilder::BuildRecord() {
    CombinerMux* m = *mux;
    // Must come first, as it rewrites the mux channels that UnitInputs and ChooseUnitConstants
    // then read.
    m->SpreadComplexChannels();
    TwoUnitCombineRecord record{};
    for (int channel = 0; channel < 4; ++channel) {
        // Each cycle gets its own unit: channels 0 and 1 fill the colour and alpha of unit 0,
        // channels 2 and 3 those of unit 1.
        TwoUnitPart& unit = record.units[channel / 2];
        if (channel & 1) {
            UnitInputs(m->Channel(channel), m->channelTypes[channel], unit.alphaInputs,
                       unit.alphaOp);
        } else {
            UnitInputs(m->Channel(channel), m->channelTypes[channel], unit.colorInputs,
                       unit.colorOp);
        }
    }
    record.unitCount = 2;
    ChooseUnitConstants(record);
    return AppendRecord(record);
}
