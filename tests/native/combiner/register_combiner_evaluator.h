// Test oracle: a software model of the register combiners (general combiners
// computing A x B + C x D per portion, the final combiner A x B + (1 - A) x C + D with
// alpha G), run over the records a set-up sends, with the driver's rules checked.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "combiner/nv_register_combiner_setup.h"
#include "reference_combiner.h"

// Components are signed floats rather than bytes, so the negative values of a signed mapping
// survive from one combiner to the next. The type itself clamps nothing; General and Final do that
// at their own steps.
struct NvVector {
    float v[4]; // blue, green, red, alpha: the component order of ByteOf
};

// The colour is written at the very end of Final, so whenever problem holds text the colour is
// still 0 and says nothing about the pixel. Test problem for empty first.
struct NvEvaluation {
    uint32_t colour = 0; // 0xAARRGGBB
    std::string problem; // a rule of the extension the set-up breaks, or a value left unset
};

inline NvVector NvFromColour(uint32_t c) {
    NvVector r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = float(ByteOf(c, i)) / 255.0f;
    return r;
}

inline NvVector NvSplat(float x) {
    return NvVector{{x, x, x, x}};
}

// Holds the register file for one evaluation: the constructor loads it, General rewrites the spare
// and secondary registers once per stage, and Final reads what the last stage left. Neither the
// registers nor problem_ are reset by Run, so call it once per model.
class RegisterCombinerModel {
  public:
    // Constant registers carry the colours of their codes.
    RegisterCombinerModel(const NvCombinerSetting& s, const RdpInputs& in) : s_(s), in_(in) {
        const float undefined = std::numeric_limits<float>::quiet_NaN();
        spare0_ = NvSplat(undefined);
        spare0_.v[3] = float(ByteOf(in.texel0, 3)) / 255.0f; // texture 0's alpha
        spare1_ = NvSplat(undefined);
        secondary_ = NvSplat(0);
        constants_[0] = Constant(s.constant0);
        constants_[1] = Constant(s.constant1);
    }

    NvEvaluation Run() {
        NvEvaluation e;
        // Checked before the loop, so s_.general is indexed at 0 and 1 at most.
        if (s_.combinerCount < 1 || s_.combinerCount > 2) {
            e.problem = "general combiner count " + std::to_string(s_.combinerCount);
            return e;
        }
        // A problem ends the loop, so a later stage can't replace the first broken rule with one
        // of its own.
        for (int k = 0; k < s_.combinerCount && problem_.empty(); ++k)
            General(s_.general[k]);
        if (problem_.empty()) Final(e);
        e.problem = problem_;
        return e;
    }

  private:
    // Turns a constant's code into register contents. The two fractions go into all four
    // components, so a lodFrac of 51 reads as 0.2 in colour and alpha alike. A code outside the
    // cases gives zeros and raises no problem.
    NvVector Constant(uint8_t code) const {
        switch (code) {
        case 5:
            return NvFromColour(in_.prim);
        case 7:
            return NvFromColour(in_.env);
        case 14:
            return NvSplat(in_.lodFrac / 255.0f);
        case 15:
            return NvSplat(in_.primLodFrac / 255.0f);
        default:
            return NvSplat(0);
        }
    }

    // Hands out the current contents, so the second general combiner reads the spare and secondary
    // values that the first one wrote. On an unknown register out stays untouched and the caller
    // must stop.
    bool Register(uint32_t reg, NvVector& out) {
        switch (reg) {
        case nvgl::kZero:
            out = NvSplat(0);
            return true;
        case nvgl::kTexture0:
            out = NvFromColour(in_.texel0);
            return true;
        case nvgl::kTexture1:
            out = NvFromColour(in_.texel1);
            return true;
        case nvgl::kPrimaryColor:
            out = NvFromColour(in_.shade);
            return true;
        case nvgl::kSecondaryColor:
            out = secondary_;
            return true;
        case nvgl::kConstantColor0:
            out = constants_[0];
            return true;
        case nvgl::kConstantColor1:
            out = constants_[1];
            return true;
        case nvgl::kSpare0:
            out = spare0_;
            return true;
        case nvgl::kSpare1:
            out = spare1_;
            return true;
        default:
            problem_ = "unknown register " + std::to_string(reg);
            return false;
        }
    }

    // Applies an input mapping to one component: 0.25 becomes 0.75 under unsigned invert and -0.5
    // under expand normal. An unknown mapping clears ok and nothing sets it again, so one flag
    // serves a loop over four components.
    static float Map(uint32_t mapping, float x, bool& ok) {
        switch (mapping) {
        case nvgl::kUnsignedIdentity:
            return std::max(0.0f, x);
        case nvgl::kUnsignedInvert:
            return 1.0f - std::clamp(x, 0.0f, 1.0f);
        case nvgl::kExpandNormal:
            return 2.0f * std::max(0.0f, x) - 1.0f;
        case nvgl::kSignedIdentity:
            return x;
        case nvgl::kSignedNegate:
            return -x;
        default:
            ok = false;
            return 0;
        }
    }

    // One variable as four components (colour portion) or one (alpha portion).
    bool Variable(const NvCombinerInput& input, bool colorPortion, NvVector& out) {
        NvVector r;
        if (!Register(input.input, r)) return false;
        if (!colorPortion && input.componentUsage != nvgl::kAlpha) {
            problem_ = "alpha portion reads RGB";
            return false;
        }
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            // Alpha usage spreads the register's alpha over all four slots, so the result serves
            // the colour portion in slots 0 to 2 and the alpha portion in slot 3.
            const float x = input.componentUsage == nvgl::kAlpha ? r.v[3] : r.v[i];
            out.v[i] = Map(input.mapping, x, ok);
        }
        if (!ok) problem_ = "unknown mapping";
        return ok;
    }

    void General(const NvGeneralCombinerSetting& g) {
        NvVector colour[4], alpha[4];
        for (int i = 0; i < 4; ++i) {
            // The arithmetic below goes by position, so the records must list A, B, C, D in that
            // order.
            if (g.colorInputs[i].variable != nvgl::kVariableA + uint32_t(i) ||
                g.alphaInputs[i].variable != nvgl::kVariableA + uint32_t(i)) {
                problem_ = "variable order";
                return;
            }
            if (!Variable(g.colorInputs[i], true, colour[i])) return;
            if (!Variable(g.alphaInputs[i], false, alpha[i])) return;
        }
        for (const NvCombinerOutput* o : {&g.colorOutput, &g.alphaOutput}) {
            // The loop below writes to fixed places: A x B to spare 1, C x D to the secondary
            // colour, the sum to spare 0. A record that asks for anything else can't be modelled
            // and is reported instead.
            if (o->abOutput != nvgl::kSpare1 || o->cdOutput != nvgl::kSecondaryColor ||
                o->sumOutput != nvgl::kSpare0 || o->scale != nvgl::kNone ||
                o->bias != nvgl::kNone || o->abDotProduct || o->cdDotProduct || o->muxSum) {
                problem_ = "output record";
                return;
            }
        }
        // Both portions read the registers as they were; then the outputs are written.
        auto clamp1 = [](float x) { return std::clamp(x, -1.0f, 1.0f); };
        for (int i = 0; i < 4; ++i) {
            const NvVector* in = i < 3 ? colour : alpha;
            // Products are clamped before they are added and the sum once more: two products of 1
            // add up to 2 and are stored as 1.
            const float ab = clamp1(in[0].v[i] * in[1].v[i]);
            const float cd = clamp1(in[2].v[i] * in[3].v[i]);
            spare1_.v[i] = ab;
            secondary_.v[i] = cd;
            spare0_.v[i] = clamp1(ab + cd);
        }
    }

    void Final(NvEvaluation& e) {
        NvVector f[7];
        for (int i = 0; i < 7; ++i) {
            const NvCombinerInput& input = s_.finalInputs[i];
            if (input.variable != nvgl::kVariableA + uint32_t(i)) {
                problem_ = "final variable order";
                return;
            }
            if (input.mapping != nvgl::kUnsignedIdentity &&
                input.mapping != nvgl::kUnsignedInvert) {
                problem_ = "signed mapping on final input " + std::to_string(i);
                return;
            }
            // E x F is not a register that Register knows, so it is taken out before Variable is
            // called. f[3] stays unfilled until E and F, which come later in this loop, have been
            // read.
            if (input.input == nvgl::kETimesF) {
                if (i != 3) { // E x F is read here only as D
                    problem_ = "E x F read by final input " + std::to_string(i);
                    return;
                }
                continue;
            }
            if (!Variable(input, true, f[i])) return;
        }
        if (s_.finalInputs[6].componentUsage != nvgl::kAlpha) {
            problem_ = "final G reads RGB";
            return;
        }
        if (s_.finalInputs[3].input == nvgl::kETimesF)
            for (int c = 0; c < 4; ++c)
                f[3].v[c] = f[4].v[c] * f[5].v[c];
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            // A blends B with C before D is added: A 0.5, B 1, C 0 and D 0.75 give 1.25, which the
            // clamp below brings to 1. Alpha is G alone.
            float x =
                c < 3 ? f[0].v[c] * f[1].v[c] + (1 - f[0].v[c]) * f[2].v[c] + f[3].v[c] : f[6].v[3];
            if (std::isnan(x)) {
                problem_ = "an undefined register reaches the output";
                return;
            }
            x = std::clamp(x, 0.0f, 1.0f);
            // Blue lands in the low byte and alpha in the top one; 0.5 scales to 127.5 and rounds
            // to 128.
            out |= uint32_t(std::lround(x * 255)) << (c * 8);
        }
        e.colour = out;
    }

    // Held by reference, so the setting must outlive the model; the inputs are copied.
    const NvCombinerSetting& s_;
    RdpInputs in_;
    NvVector spare0_, spare1_, secondary_, constants_[2];
    std::string problem_;
};

inline NvEvaluation EvaluateRegisterCombiners(const NvCombinerSetting& s, const RdpInputs& in) {
    return RegisterCombinerModel(s, in).Run();
}
