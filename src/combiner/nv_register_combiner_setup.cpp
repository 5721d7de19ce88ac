#include "combiner/nv_register_combiner_setup.h"

#include "combiner/combiner_mux.h"

namespace {

constexpr uint8_t Z = MUX_0, ONE = MUX_1, COMB = MUX_COMBINED;

struct ChannelInputs {
    uint8_t a, b, c, d;
    int32_t type;
};

// K5 and UNK share their numbers with the E x F and spare-1 codes of a decomposition:
// they enter it as ONE and ZERO (flags kept).
uint8_t EnterCode(uint8_t code) {
    switch (code & MUX_MASK) {
    case MUX_K5:
        return uint8_t((code & ~MUX_MASK) | MUX_1);
    case MUX_UNK:
        return uint8_t((code & ~MUX_MASK) | MUX_0);
    default:
        return code;
    }
}

ChannelInputs Read(const CombinerMux& mux, int channel) {
    const uint8_t* in = mux.Channel(channel);
    return {EnterCode(in[0]), EnterCode(in[1]), EnterCode(in[2]), EnterCode(in[3]),
            mux.channelTypes[channel]};
}

uint8_t Negated(uint8_t code) {
    return uint8_t(code | MUX_NEG);
}

uint8_t Toggled(uint8_t code) {
    return uint8_t(code ^ MUX_COMPLEMENT);
}

bool IsTexel(uint8_t code) {
    return (code & MUX_MASK) == MUX_TEXEL0 || (code & MUX_MASK) == MUX_TEXEL1;
}

bool IsConstantCode(uint8_t code) {
    return code == MUX_PRIM || code == MUX_ENV || code == MUX_LODFRAC || code == MUX_PRIMLODFRAC;
}

void Set(uint8_t* out, uint8_t w, uint8_t x, uint8_t y, uint8_t z) {
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void SetFinal(uint8_t* out, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e = Z,
              uint8_t f = Z) {
    Set(out, a, b, c, d);
    out[4] = e;
    out[5] = f;
    out[6] = COMB;
}

// An input of a portion or of the final combiner, named by the channel input it takes
// (or a constant), with the negate flag or the complement toggled.
enum Slot : uint8_t { kSlotA, kSlotB, kSlotC, kSlotD, kSlotOne, kSlotZero, kSlotEF };
struct Pick {
    uint8_t slot;
    uint8_t flags; // MUX_NEG sets the negate flag, MUX_COMPLEMENT toggles the complement
};
constexpr Pick PA{kSlotA, 0}, PB{kSlotB, 0}, PC{kSlotC, 0}, PD{kSlotD, 0}, P1{kSlotOne, 0},
    P0{kSlotZero, 0}, PEF{kSlotEF, 0}, NegB{kSlotB, MUX_NEG}, NegC{kSlotC, MUX_NEG},
    InvB{kSlotB, MUX_COMPLEMENT}, InvC{kSlotC, MUX_COMPLEMENT};

// General-combiner portions w x x + y x z.
enum PortionForm {
    kUnused,
    kPassD,                 // D x 1
    kProduct,               // A x C
    kSum,                   // A x 1 + D x 1
    kDifference,            // A x 1 - B x 1
    kProductSum,            // A x C + D x 1
    kLerp,                  // A x C + (1 - C) x B
    kScaledDifference,      // A x C - B x C
    kProducts,              // A x B + C x D
    kProductDifference,     // A x B - C x D
    kScaledDifferencePlusC, // A x C + (1 - B) x C
};
const Pick kPortions[][4] = {
    {P0, P0, P0, P0},   {PD, P1, P0, P0},   {PA, PC, P0, P0},   {PA, P1, PD, P1},
    {PA, P1, NegB, P1}, {PA, PC, PD, P1},   {PA, PC, InvC, PB}, {PA, PC, NegB, PC},
    {PA, PB, PC, PD},   {PA, PB, NegC, PD}, {PA, PC, InvB, PC},
};

// Final-combiner inputs A to F: A x B + (1 - A) x C + D, with E x F available as D.
enum FinalForm {
    kFinalUnused,
    kFinalPassD,                 // D x 1
    kFinalProduct,               // A x C
    kFinalSum,                   // A x 1 + D
    kFinalDifference,            // A x 1 - B
    kFinalProductSum,            // A x C + D
    kFinalLerp,                  // C x 0 + (1 - C) x B + A x C
    kFinalScaledDifference,      // C x A + (1 - C) x B - B
    kFinalProducts,              // A x B + C x D
    kFinalProductDifference,     // A x B - C x D
    kFinalLerpOfAAndB,           // C x A + (1 - C) x B
    kFinalScaledDifferencePlusC, // B x 0 + (1 - B) x C + A x C
};
const Pick kFinals[][6] = {
    {P0, P0, P0, P0, P0, P0},    {PD, P1, P0, P0, P0, P0},   {PA, PC, P0, P0, P0, P0},
    {PA, P1, P0, PD, P0, P0},    {PA, P1, P0, NegB, P0, P0}, {PA, PC, P0, PD, P0, P0},
    {PC, P0, PB, PEF, PA, PC},   {PC, PA, PB, NegB, P0, P0}, {PA, PB, P0, PEF, PC, PD},
    {PA, PB, P0, PEF, NegC, PD}, {PC, PA, PB, P0, P0, P0},   {PB, P0, PC, PEF, PA, PC},
};

void Put(const ChannelInputs& in, const Pick* picks, uint8_t* out, int count) {
    for (int i = 0; i < count; i++) {
        const Pick p = picks[i];
        uint8_t code = 0;
        switch (p.slot) {
        case kSlotA:
            code = in.a;
            break;
        case kSlotB:
            code = in.b;
            break;
        case kSlotC:
            code = in.c;
            break;
        case kSlotD:
            code = in.d;
            break;
        case kSlotOne:
            code = ONE;
            break;
        case kSlotEF:
            code = kNvETimesF;
            break;
        default:
            code = Z;
            break;
        }
        if (p.flags & MUX_NEG) code = Negated(code);
        if (p.flags & MUX_COMPLEMENT) code = Toggled(code);
        out[i] = code;
    }
}

bool HasNegatedInput(const uint8_t* inputs, int count) {
    for (int i = 0; i < count; i++)
        if (inputs[i] & MUX_NEG) return true;
    return false;
}

// A negated complement has no mapping of its own: the sign moves to the other factor
// of the product when that one is plain.
void MoveNegationOffComplement(uint8_t& x, uint8_t& partner) {
    const uint8_t both = MUX_NEG | MUX_COMPLEMENT;
    if ((x & both) != both || (partner & both) != 0) return;
    x = uint8_t(x & ~MUX_NEG);
    partner = Negated(partner);
}

// The products (0, 1) and (2, 3) of a portion.
void MoveNegationsOffComplements(uint8_t (&portion)[4]) {
    MoveNegationOffComplement(portion[0], portion[1]);
    MoveNegationOffComplement(portion[1], portion[0]);
    MoveNegationOffComplement(portion[2], portion[3]);
    MoveNegationOffComplement(portion[3], portion[2]);
}

// In the first general combiner COMBINED has no previous result: it is the shade,
// as in the first cycle.
void ReadShadeForCombined(uint8_t (&portion)[4]) {
    for (int i = 0; i < 4; i++) {
        const uint8_t code = portion[i] & MUX_MASK;
        if (code == MUX_COMBINED)
            portion[i] = uint8_t((portion[i] & ~MUX_MASK) | MUX_SHADE);
        else if (code == MUX_COMBALPHA)
            portion[i] = uint8_t((portion[i] & ~MUX_MASK) | MUX_SHADE | MUX_ALPHAREPLICATE);
    }
}

struct InputEntry {
    uint32_t reg, mapping, component;
};

using namespace nvgl;

// Indexed by the low five bits of a decomposition code; codes above 19 read zero.
const InputEntry kInputTable[20] = {
    {kZero, kUnsignedIdentity, kRgb},           // ZERO
    {kZero, kUnsignedInvert, kRgb},             // ONE
    {kSpare0, kUnsignedIdentity, kRgb},         // COMBINED
    {kTexture0, kUnsignedIdentity, kRgb},       // TEXEL0
    {kTexture1, kUnsignedIdentity, kRgb},       // TEXEL1
    {kConstantColor0, kUnsignedIdentity, kRgb}, // PRIM
    {kPrimaryColor, kUnsignedIdentity, kRgb},   // SHADE
    {kConstantColor1, kUnsignedIdentity, kRgb}, // ENV
    {kSpare0, kUnsignedIdentity, kAlpha},       // COMBALPHA
    {kTexture0, kUnsignedIdentity, kAlpha},     // 9 to 13: alphas of 3 to 7
    {kTexture1, kUnsignedIdentity, kAlpha},
    {kConstantColor0, kUnsignedIdentity, kAlpha},
    {kPrimaryColor, kUnsignedIdentity, kAlpha},
    {kConstantColor1, kUnsignedIdentity, kAlpha},
    {kConstantColor1, kUnsignedIdentity, kRgb}, // LODFRAC
    {kConstantColor1, kUnsignedIdentity, kRgb}, // PRIMLODFRAC
    {kETimesF, kUnsignedIdentity, kRgb},        // E x F
    {kSpare1, kUnsignedIdentity, kRgb},
    {kSecondaryColor, kUnsignedIdentity, kRgb},
    {kSpare0, kSignedIdentity, kRgb}, // the first result, signed
};

NvCombinerOutput MakeOutput() {
    return {kSpare1, kSecondaryColor, kSpare0, kNone, kNone, 0, 0, 0};
}

} // namespace

NvCombinerDecomposition MakeEmptyNvDecomposition() {
    NvCombinerDecomposition d{};
    return d; // every input code 0 (ZERO), no combiner, no constants
}

int CountChannelCombiners(const CombinerMux& mux, int channel) {
    const ChannelInputs in = Read(mux, channel);
    switch (in.type) {
    case CM_FMT_TYPE_NOT_USED:
        return 0;
    case CM_FMT_TYPE9_A_B_C_D:
    case CM_FMT_TYPE_NOT_CHECKED:
    case CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A:
        return in.d == in.c ? 1 : 2;
    default:
        if (in.type > CM_FMT_TYPE_AB_SUB_CD) return in.d == in.c ? 1 : 2;
        return 1;
    }
}

int FillGeneralCombinerInputs(const CombinerMux& mux, int channel, uint8_t* out) {
    const ChannelInputs in = Read(mux, channel);
    PortionForm form;
    switch (in.type) {
    case CM_FMT_TYPE_NOT_USED:
        Put(in, kPortions[kUnused], out, 4);
        return 0;
    case CM_FMT_TYPE1_D:
        form = kPassD;
        break;
    case CM_FMT_TYPE3_A_MOD_C:
        form = kProduct;
        break;
    case CM_FMT_TYPE2_A_ADD_D:
        form = kSum;
        break;
    case CM_FMT_TYPE4_A_SUB_B:
        form = kDifference;
        break;
    case CM_FMT_TYPE5_A_MOD_C_ADD_D:
        form = kProductSum;
        break;
    case CM_FMT_TYPE6_A_LERP_B_C:
        form = kLerp;
        break;
    case CM_FMT_TYPE7_A_SUB_B_ADD_D:
        // One portion holds two of the three terms: D is kept when it is a texel or
        // the result so far, else B.
        form = in.a != in.d && (IsTexel(in.d) || (in.d & MUX_MASK) == MUX_COMBINED) ? kSum
                                                                                    : kDifference;
        break;
    case CM_FMT_TYPE8_A_SUB_B_MOD_C:
        form = kScaledDifference;
        break;
    case CM_FMT_TYPE_AB_ADD_CD:
        form = kProducts;
        break;
    case CM_FMT_TYPE_AB_SUB_CD:
        form = kProductDifference;
        break;
    default:
        if (in.a != in.d && in.d == in.c)
            form = kScaledDifferencePlusC;
        else if (in.a != in.d && IsTexel(in.d))
            form = kProductSum;
        else
            form = kScaledDifference;
        break;
    }
    Put(in, kPortions[form], out, 4);
    return 1;
}

int FillTwoStepCombinerInputs(const CombinerMux& mux, int channel, uint8_t* first,
                              uint8_t* second) {
    const ChannelInputs in = Read(mux, channel);
    const uint8_t A = in.a, B = in.b, C = in.c, D = in.d;
    if (in.type == CM_FMT_TYPE7_A_SUB_B_ADD_D && A != D) {
        Set(first, A, ONE, Negated(B), ONE);
        Set(second, kNvSignedFirstResult, ONE, D, ONE);
        return 2;
    }
    if (in.type == CM_FMT_TYPE_NOT_CHECKED || in.type == CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A) {
        Set(first, A, C, Negated(B), C);
        Set(second, kNvSignedFirstResult, ONE, D, ONE);
        return 2;
    }
    return FillGeneralCombinerInputs(mux, channel, first);
}

void FillFinalCombinerInputs(const CombinerMux& mux, int channel, uint8_t* out) {
    const ChannelInputs in = Read(mux, channel);
    FinalForm form;
    switch (in.type) {
    case CM_FMT_TYPE_NOT_USED:
        form = kFinalUnused;
        break;
    case CM_FMT_TYPE1_D:
        form = kFinalPassD;
        break;
    case CM_FMT_TYPE3_A_MOD_C:
        form = kFinalProduct;
        break;
    case CM_FMT_TYPE2_A_ADD_D:
        form = kFinalSum;
        break;
    case CM_FMT_TYPE4_A_SUB_B:
    case CM_FMT_TYPE7_A_SUB_B_ADD_D:
        form = kFinalDifference;
        break;
    case CM_FMT_TYPE5_A_MOD_C_ADD_D:
        form = kFinalProductSum;
        break;
    case CM_FMT_TYPE6_A_LERP_B_C:
        form = kFinalLerp;
        break;
    case CM_FMT_TYPE8_A_SUB_B_MOD_C:
        form = kFinalScaledDifference;
        break;
    case CM_FMT_TYPE_AB_ADD_CD:
        form = kFinalProducts;
        break;
    case CM_FMT_TYPE_AB_SUB_CD:
        form = kFinalProductDifference;
        break;
    default:
        if (in.a == in.d)
            form = kFinalLerpOfAAndB;
        else if (in.d == in.c)
            form = kFinalScaledDifferencePlusC;
        else
            form = kFinalScaledDifference;
        break;
    }
    Put(in, kFinals[form], out, 6);
    out[6] = COMB;
}

void FillSecondCombinerAndFinal(const CombinerMux& mux, int channel, uint8_t* general,
                                uint8_t* finalInputs) {
    FillGeneralCombinerInputs(mux, channel, general);
    SetFinalPassThrough(finalInputs);
}

void SetGeneralPassThrough(uint8_t* out) {
    Set(out, ONE, COMB, Z, Z);
}

void SetFinalPassThrough(uint8_t* out) {
    SetFinal(out, Z, Z, Z, COMB);
}

void PickConstantColors(const CombinerMux& mux, NvCombinerDecomposition& out) {
    const bool prim = mux.UsesInput(MUX_PRIM), env = mux.UsesInput(MUX_ENV);
    out.constant0 = prim ? MUX_PRIM : (env ? MUX_ENV : 0);
    out.constant1 = prim && env ? MUX_ENV : 0;
    if (out.constant1 == 0) {
        if (mux.UsesInput(MUX_LODFRAC))
            out.constant1 = MUX_LODFRAC;
        else if (mux.UsesInput(MUX_PRIMLODFRAC))
            out.constant1 = MUX_PRIMLODFRAC;
    }
}

void DecomposeNvCombinerMux(CombinerMux& mux, NvCombinerDecomposition& out) {
    out = MakeEmptyNvDecomposition();
    mux.SpreadComplexChannels();
    NvGeneralInputs& g0 = out.general[0];
    NvGeneralInputs& g1 = out.general[1];

    int colorSteps = CountChannelCombiners(mux, COLOR_CHANNEL0);
    if (colorSteps == 2) {
        // The final combiner takes only unsigned inputs: a second cycle that needs a
        // negation goes to the second general combiner instead, the first cycle to one.
        FillFinalCombinerInputs(mux, COLOR_CHANNEL1, out.finalInputs);
        if (HasNegatedInput(out.finalInputs, 7))
            colorSteps = 1;
        else {
            out.combinerCount = 2;
            FillTwoStepCombinerInputs(mux, COLOR_CHANNEL0, g0.color, g1.color);
        }
    }
    if (colorSteps == 0) {
        SetGeneralPassThrough(g0.color);
        SetGeneralPassThrough(g1.color);
        SetFinalPassThrough(out.finalInputs);
    } else if (colorSteps == 1) {
        out.combinerCount = 1;
        FillGeneralCombinerInputs(mux, COLOR_CHANNEL0, g0.color);
        if (CountChannelCombiners(mux, COLOR_CHANNEL1) > 0) {
            out.combinerCount = 2;
            FillSecondCombinerAndFinal(mux, COLOR_CHANNEL1, g1.color, out.finalInputs);
        } else {
            SetGeneralPassThrough(g1.color);
            SetFinalPassThrough(out.finalInputs);
        }
    }

    if (CountChannelCombiners(mux, ALPHA_CHANNEL0) == 0) {
        SetGeneralPassThrough(g0.alpha);
        SetGeneralPassThrough(g1.alpha);
    } else if (FillTwoStepCombinerInputs(mux, ALPHA_CHANNEL0, g0.alpha, g1.alpha) == 1) {
        if (out.combinerCount < 1) out.combinerCount = 1;
        if (CountChannelCombiners(mux, ALPHA_CHANNEL1) > 0) {
            FillGeneralCombinerInputs(mux, ALPHA_CHANNEL1, g1.alpha);
            out.combinerCount = 2;
        } else {
            SetGeneralPassThrough(g1.alpha);
        }
    } else {
        // The second portion adds D to the signed first result.
        out.combinerCount = 2;
    }

    // The driver takes at least one general combiner.
    if (out.combinerCount < 1) out.combinerCount = 1;
    ReadShadeForCombined(g0.color);
    ReadShadeForCombined(g0.alpha);
    for (NvGeneralInputs& g : out.general) {
        MoveNegationsOffComplements(g.color);
        MoveNegationsOffComplements(g.alpha);
    }
    PickConstantColors(mux, out);
}

void MakeRegisterCombinerInput(uint32_t variable, uint8_t code, NvCombinerInput& out,
                               const NvCombinerDecomposition& decomposition, bool colorPortion) {
    const uint8_t source = code & MUX_MASK;
    static const InputEntry kZeroEntry = {kZero, kUnsignedIdentity, kRgb};
    const InputEntry& entry = source < 20 ? kInputTable[source] : kZeroEntry;
    out.variable = variable;
    out.input = entry.reg;
    out.mapping = entry.mapping;
    out.componentUsage = entry.component;
    if (IsConstantCode(source)) {
        if (source == decomposition.constant0)
            out.input = kConstantColor0;
        else if (source == decomposition.constant1)
            out.input = kConstantColor1;
        else
            out.input = kZero;
    }
    const bool complement = (code & MUX_COMPLEMENT) != 0;
    if (code & MUX_NEG) {
        // -1 is zero expanded; -(1 - 1) is zero.
        if (source == MUX_1)
            out.mapping = complement ? kUnsignedIdentity : kExpandNormal;
        else
            out.mapping = kSignedNegate;
    } else if ((source == MUX_1) != complement) {
        // ONE is zero inverted; its complement is zero.
        out.mapping = kUnsignedInvert;
    } else if (source == MUX_1 || complement) {
        out.mapping = kUnsignedIdentity;
    }
    if ((code & MUX_ALPHAREPLICATE) || !colorPortion) out.componentUsage = kAlpha;
}

NvCombinerSetting BuildNvCombinerSetting(const NvCombinerDecomposition& decomposition,
                                         uint32_t mux0, uint32_t mux1) {
    NvCombinerSetting s{};
    for (int k = 0; k < 2; k++) {
        const NvGeneralInputs& in = decomposition.general[k];
        NvGeneralCombinerSetting& g = s.general[k];
        for (int v = 0; v < 4; v++) {
            MakeRegisterCombinerInput(kVariableA + uint32_t(v), in.color[v], g.colorInputs[v],
                                      decomposition, true);
            MakeRegisterCombinerInput(kVariableA + uint32_t(v), in.alpha[v], g.alphaInputs[v],
                                      decomposition, false);
        }
        g.colorOutput = MakeOutput();
        g.alphaOutput = MakeOutput();
    }
    for (int v = 0; v < 7; v++) {
        NvCombinerInput& input = s.finalInputs[v];
        MakeRegisterCombinerInput(kVariableA + uint32_t(v), decomposition.finalInputs[v], input,
                                  decomposition, true);
        // The final combiner maps without sign: a signed read becomes a plain one.
        if (input.mapping == kSignedIdentity || input.mapping == kSignedNegate) {
            input.mapping = kUnsignedIdentity;
        } else if (input.mapping == kExpandNormal) {
            input.input = kZero;
            input.mapping = kUnsignedIdentity;
        }
    }
    s.finalInputs[6].componentUsage = kAlpha;
    s.combinerCount = decomposition.combinerCount;
    s.mux0 = mux0;
    s.mux1 = mux1;
    s.constant0 = decomposition.constant0;
    s.constant1 = decomposition.constant1;
    return s;
}
