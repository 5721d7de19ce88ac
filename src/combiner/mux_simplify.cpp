// The simplification passes over a decoded combine mode.
#include <cstring>

#include "combiner/combiner_mux.h"
#include "dlist/rdp_state.h"
#include "shell/options.h"

namespace {

// Slots of a channel's four input codes; the channel computes (A - B) * C + D. Channels 0 and 1
// are colour and alpha of the first cycle, 2 and 3 those of the second, so part + 2 is the same
// part one cycle later.
constexpr int A = 0;
constexpr int B = 1;
constexpr int C = 2;
constexpr int D = 3;

// Compares the source only; the alpha-replicate and complement flags are ignored.
bool IsCode(uint8_t in, uint8_t code) {
    return (in & MUX_MASK) == code;
}
bool IsTexel(uint8_t in) {
    return IsCode(in, MUX_TEXEL0) || IsCode(in, MUX_TEXEL1);
}
// A texel carrying a flag does not count here, unlike in IsTexel.
bool IsExactTexel(uint8_t in) {
    return in == MUX_TEXEL0 || in == MUX_TEXEL1;
}

bool ChannelReads(const uint8_t* ch, uint8_t code, uint8_t mask = MUX_MASK) {
    for (int i = 0; i < 4; ++i) {
        if ((ch[i] & mask) == (code & mask)) return true;
    }
    return false;
}

// If C is exactly a texel, exchange A and C; then if A is exactly COMBINED, exchange them.
void TwoExchanges(uint8_t* ch) {
    // Callers have B at 0, so A * C commutes and the exchange keeps the value. COMBINED * TEXEL0
    // becomes TEXEL0 * COMBINED, after which the second test no longer applies.
    if (IsExactTexel(ch[C])) SwapInputCodes(ch[A], ch[C]);
    if (ch[A] == MUX_COMBINED) SwapInputCodes(ch[A], ch[C]);
}

// Relies on the numeric order of the type constants: a larger value counts as the more demanding
// type.
int32_t LargestType(const int32_t* types) {
    int32_t best = types[0];
    for (int i = 1; i < 4; ++i) {
        if (types[i] > best) best = types[i];
    }
    return best;
}

} // namespace

// The first cycle has no earlier result to read, so its COMBINED inputs become the shade. This
// runs before classification, which may move second-cycle inputs into the first cycle.
void CombinerMux::ReplaceCombinedInFirstCycle() {
    if (UsesInputInChannel(MUX_COMBINED, COLOR_CHANNEL0)) {
        ReplaceInput(MUX_COMBINED, MUX_SHADE, COLOR_CHANNEL0);
    }
    if (UsesInputInChannel(MUX_COMBALPHA, COLOR_CHANNEL0)) {
        ReplaceInput(MUX_COMBALPHA, MUX_SHADE | MUX_ALPHAREPLICATE, COLOR_CHANNEL0);
    }
    if (UsesInputInChannel(MUX_COMBINED, ALPHA_CHANNEL0)) {
        uint8_t* c0 = Channel(COLOR_CHANNEL0);
        uint8_t* a0 = Channel(ALPHA_CHANNEL0);
        // When colour and alpha both have the blend shape B == D and colour is weighted by
        // LODFRAC, alpha takes the same weight instead of the shade.
        if (a0[C] == MUX_COMBINED && c0[C] == MUX_LODFRAC && c0[B] == c0[D] && a0[B] == a0[D]) {
            a0[C] = MUX_LODFRAC;
        } else {
            ReplaceInput(MUX_COMBINED, MUX_SHADE, ALPHA_CHANNEL0);
        }
    }
    if (UsesInputInChannel(MUX_COMBALPHA, ALPHA_CHANNEL0)) {
        // No replicate flag is needed here: in an alpha channel the plain shade already means its
        // alpha.
        ReplaceInput(MUX_COMBALPHA, MUX_SHADE, ALPHA_CHANNEL0);
    }
}

void CombinerMux::ZeroLodFractions() {
    ReplaceInput(MUX_LODFRAC, MUX_0);
    ReplaceInput(MUX_PRIMLODFRAC, MUX_0);
}

// Each substitution can make inputs equal or zero, so the channels are classified again after it.
// Constants go to the shade first, and to unused textures only if too many remain. Folding is
// tried only while no constant occupies the shade colour.
void CombinerMux::Simplify() {
    ReplaceCombinedInFirstCycle();
    // Done before the first classification so that products weighted by a LOD fraction collapse:
    // (A - B) * LODFRAC + D is then just D.
    if (g_rdp.otherModeHigh & (1u << 16)) ZeroLodFractions();
    ApplyTexture1Hack();
    ClassifyChannels(true);
    CarryConstantsInShade();
    ClassifyChannels(true);
    if (shadeColorConstant == 0) {
        FoldConstantsIntoShade();
        ClassifyChannels(true);
    }
    CarryConstantsInTextures();
    for (int i = 0; i < 2; ++i) {
        if (textureConstants[i] == 0) continue;
        const uint8_t texel = static_cast<uint8_t>(MUX_TEXEL0 + i);
        // The same constant now sits in both the shade and a texture. Reading it from the texel
        // alone frees the shade, so its record is cleared.
        if (shadeColorConstant == textureConstants[i]) {
            ReplaceInChannels(MUX_SHADE, texel, COLOR_CHANNEL0, COLOR_CHANNEL1);
            shadeColorConstant = 0;
        }
        if (shadeAlphaConstant == textureConstants[i]) {
            ReplaceInChannels(MUX_SHADE, texel, ALPHA_CHANNEL0, ALPHA_CHANNEL1);
            // Colour channels can read the shade's alpha too, so those inputs move along. The mask
            // 0x5F compares source and replicate flag but ignores the 0x80 bit.
            ReplaceInChannels(MUX_SHADE | MUX_ALPHAREPLICATE, texel | MUX_ALPHAREPLICATE,
                              COLOR_CHANNEL0, COLOR_CHANNEL1, 0x5F);
            shadeAlphaConstant = 0;
        }
    }
    ClassifyChannels(true);
    // Comes last because the steps above can both add and remove texel reads.
    UpdateTexelUse();
}

// Rewrites each channel into the simplest equivalent form it recognises and records the form in
// channelTypes, then tries to join the two cycles. The tests run from simple to complex and the
// first match wins, so their order matters: later ones rely on earlier ones having failed. With
// `allowComplements`, 1 - X may be written as X with the complement flag; callers that cannot
// express that flag pass false.
void CombinerMux::ClassifyChannels(bool allowComplements) {
    for (int part = 0; part < 2; ++part) {
        // Identical cycles are computed once: the second is cleared and marked as unused.
        if (std::memcmp(Channel(part), Channel(part + 2), 4) == 0) {
            ClearChannelToCombined(part + 2);
            channelTypes[part + 2] = CM_FMT_TYPE_NOT_USED;
        }
    }

    for (int c = 0; c < 4; ++c) {
        // An unused mark is kept from one call to the next. A caller that has filled in new inputs
        // must reset the types first, as GenerateFragmentProgramText does.
        if (channelTypes[c] == CM_FMT_TYPE_NOT_USED) continue;
        uint8_t* ch = Channel(c);
        const bool secondCycle = c >= 2;
    restart:
        // Either condition makes the product zero, so A, B and C are set to 0 and later
        // comparisons see one canonical form.
        if (ch[C] == MUX_0 || ch[A] == ch[B]) ch[A] = ch[B] = ch[C] = MUX_0;
        if (allowComplements && (ch[B] == MUX_1 || ch[D] == MUX_1)) {
            ch[A] = ch[B] = ch[C] = MUX_0;
        }
        if (ch[A] == MUX_0 && ch[B] == ch[D]) {
            ch[A] = ch[B];
            ch[B] = MUX_0;
            ch[D] = MUX_0;
            if (g_gameHackId == 4 && ch[C] == MUX_TEXEL1) {
                if (allowComplements) {
                    ch[C] = MUX_TEXEL0 | MUX_COMPLEMENT;
                } else {
                    ch[A] = MUX_1;
                    ch[B] = MUX_TEXEL1;
                    ch[C] = MUX_0;
                    ch[D] = MUX_0;
                }
            }
        }
        channelTypes[c] = CM_FMT_TYPE_NOT_CLASSIFIED;

        // D
        bool typeD = true;
        // Tested again because the rewrite above may have changed the inputs.
        if (ch[C] == MUX_0 || ch[A] == ch[B] ||
            (allowComplements && (ch[D] == MUX_1 || ch[B] == MUX_1))) {
            ch[A] = ch[B] = ch[C] = MUX_0;
        } else if ((ch[B] == MUX_0 && ch[C] == MUX_1 && ch[D] == MUX_0) ||
                   (ch[C] == MUX_1 && ch[B] == ch[D])) {
            // (A - B) * 1 + B is A, and so is (A - 0) * 1 + 0.
            ch[D] = ch[A];
            ch[A] = ch[B] = ch[C] = MUX_0;
        } else if (ch[A] == MUX_1 && ch[B] == MUX_0 && ch[D] == MUX_0) {
            // (1 - 0) * C + 0 is C.
            ch[D] = ch[C];
            ch[A] = ch[B] = ch[C] = MUX_0;
        } else if (allowComplements && ch[A] == MUX_1 && ch[C] == MUX_1 && ch[D] == MUX_0) {
            // (1 - B) * 1 + 0 is 1 - B. The exclusive or toggles the flag, so a B that was already
            // complemented becomes plain again.
            ch[D] = ch[B] ^ MUX_COMPLEMENT;
            ch[A] = ch[B] = ch[C] = MUX_0;
        } else {
            typeD = false;
        }
        if (typeD) {
            channelTypes[c] = CM_FMT_TYPE1_D;
            // A second cycle that only passes the first result on does no work.
            if (secondCycle && ch[D] == MUX_COMBINED) channelTypes[c] = CM_FMT_TYPE_NOT_USED;
            // The first cycle yields a single input, so that input can stand in for COMBINED in
            // the second cycle, which then moves up.
            if (channelTypes[c] == CM_FMT_TYPE1_D && !secondCycle &&
                channelTypes[c + 2] != CM_FMT_TYPE_NOT_USED) {
                uint8_t* partner = Channel(c + 2);
                for (int i = 0; i < 4; ++i) {
                    if (IsCode(partner[i], MUX_COMBINED)) {
                        // The partner's flag bits are kept: with D at 0x06, a partner input of
                        // 0x82 becomes 0x86.
                        partner[i] = static_cast<uint8_t>(ch[D] | (partner[i] & 0xC0));
                    }
                }
                std::memcpy(ch, partner, 4);
                ClearChannelToCombined(c + 2);
                channelTypes[c + 2] = CM_FMT_TYPE_NOT_USED;
                // The moved inputs need classifying in their new place. This happens at most once
                // per channel, because the partner is now marked as unused; the loop will skip it
                // later.
                goto restart;
            }
            if (secondCycle && IsCode(ch[D], MUX_COMBINED)) {
                channelTypes[c] = CM_FMT_TYPE_NOT_USED;
            }
            continue;
        }

        // A + D
        if (ch[B] == MUX_0 && ch[C] == MUX_1) {
            // The sum commutes, so a texel is brought into A and COMBINED into D. Later passes
            // look for them there.
            if (IsExactTexel(ch[D])) SwapInputCodes(ch[A], ch[D]);
            if (ch[A] == MUX_COMBINED) SwapInputCodes(ch[A], ch[D]);
            channelTypes[c] = CM_FMT_TYPE2_A_ADD_D;
            continue;
        }
        if (ch[A] == MUX_1 && ch[B] == MUX_0) {
            // (1 - 0) * C + D is C + D; C moves to A so that the sum has the same layout as above.
            ch[A] = ch[C];
            ch[C] = MUX_1;
            if (IsExactTexel(ch[D])) SwapInputCodes(ch[A], ch[D]);
            channelTypes[c] = CM_FMT_TYPE2_A_ADD_D;
            continue;
        }

        // A * C
        if (ch[B] == MUX_0 && ch[D] == MUX_0) {
            TwoExchanges(ch);
            channelTypes[c] = CM_FMT_TYPE3_A_MOD_C;
            continue;
        }
        if (allowComplements && ch[A] == MUX_1 && ch[D] == MUX_0) {
            // (1 - B) * C becomes a plain product of the complemented B and C.
            ch[A] = ch[B] ^ MUX_COMPLEMENT;
            ch[B] = MUX_0;
            TwoExchanges(ch);
            channelTypes[c] = CM_FMT_TYPE3_A_MOD_C;
            continue;
        }

        // A - B
        if (ch[C] == MUX_1 && ch[D] == MUX_0) {
            // Here the product is (A - B) * 1 with nothing added.
            channelTypes[c] = CM_FMT_TYPE4_A_SUB_B;
            continue;
        }

        // A * C + D
        if (ch[B] == MUX_0) {
            TwoExchanges(ch);
            channelTypes[c] = CM_FMT_TYPE5_A_MOD_C_ADD_D;
            continue;
        }
        // (1 - B) * C + D becomes a product plus D. The case B == D is left out because the blend
        // test below takes it.
        if (allowComplements && ch[A] == MUX_1 && ch[B] != ch[D]) {
            ch[A] = ch[B] ^ MUX_COMPLEMENT;
            ch[B] = MUX_0;
            TwoExchanges(ch);
            channelTypes[c] = CM_FMT_TYPE5_A_MOD_C_ADD_D;
            continue;
        }

        // (A - B) * C + B blends from B to A by C.
        if (ch[B] == ch[D]) {
            channelTypes[c] = CM_FMT_TYPE6_A_LERP_B_C;
            continue;
        }
        // C at 1 leaves A - B + D, with no multiplication.
        if (ch[C] == MUX_1) {
            channelTypes[c] = CM_FMT_TYPE7_A_SUB_B_ADD_D;
            continue;
        }
        if (ch[D] == MUX_0) {
            channelTypes[c] = CM_FMT_TYPE8_A_SUB_B_MOD_C;
        } else if (allowComplements && ch[C] == ch[D]) {
            ch[D] = MUX_0;
            ch[B] |= MUX_COMPLEMENT;
            channelTypes[c] = CM_FMT_TYPE8_A_SUB_B_MOD_C;
        } else if (ch[A] == ch[D]) {
            channelTypes[c] = CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A;
        } else {
            channelTypes[c] = CM_FMT_TYPE_NOT_CHECKED;
        }
    }

    // Move a second cycle that does not read the first one's result up.
    if (channelTypes[COLOR_CHANNEL1] != CM_FMT_TYPE_NOT_USED &&
        !UsesInputInChannel(MUX_COMBINED, COLOR_CHANNEL1) &&
        !UsesInputInChannel(MUX_COMBINED, ALPHA_CHANNEL1)) {
        // This discards the first colour cycle, so the second alpha channel had to be tested for
        // COMBINED as well as the second colour channel.
        std::memcpy(Channel(COLOR_CHANNEL0), Channel(COLOR_CHANNEL1), 4);
        channelTypes[COLOR_CHANNEL0] = channelTypes[COLOR_CHANNEL1];
        ClearChannelToCombined(COLOR_CHANNEL1);
        channelTypes[COLOR_CHANNEL1] = CM_FMT_TYPE_NOT_USED;
    }
    if (channelTypes[ALPHA_CHANNEL1] != CM_FMT_TYPE_NOT_USED &&
        !UsesInputInChannel(MUX_COMBINED, ALPHA_CHANNEL1) &&
        !UsesInputInChannel(MUX_COMBINED | MUX_ALPHAREPLICATE, COLOR_CHANNEL1, 0x5F)) {
        // The first alpha may also be read by the second colour cycle through COMBINED with the
        // replicate flag; a plain COMBINED there does not prevent the move.
        std::memcpy(Channel(ALPHA_CHANNEL0), Channel(ALPHA_CHANNEL1), 4);
        channelTypes[ALPHA_CHANNEL0] = channelTypes[ALPHA_CHANNEL1];
        ClearChannelToCombined(ALPHA_CHANNEL1);
        channelTypes[ALPHA_CHANNEL1] = CM_FMT_TYPE_NOT_USED;
    }

    // A * C followed by X + COMBINED is A * C + X in one cycle.
    for (int part = 0; part < 2; ++part) {
        if (channelTypes[part] == CM_FMT_TYPE3_A_MOD_C &&
            channelTypes[part + 2] == CM_FMT_TYPE2_A_ADD_D) {
            uint8_t* first = Channel(part);
            uint8_t* second = Channel(part + 2);
            // The sum may hold COMBINED in either slot, and X is the other one. TEXEL0 * SHADE
            // followed by ENV + COMBINED becomes TEXEL0 * SHADE + ENV.
            uint8_t x = IsCode(second[A], MUX_COMBINED) ? second[D] : second[A];
            first[D] = x;
            channelTypes[part] = CM_FMT_TYPE5_A_MOD_C_ADD_D;
            channelTypes[part + 2] = CM_FMT_TYPE_NOT_USED;
            // B is already 0 in a sum, so the second channel now reads as a plain pass-through of
            // COMBINED.
            second[A] = MUX_0;
            second[C] = MUX_0;
            second[D] = MUX_COMBINED;
        }
    }

    overallType = LargestType(channelTypes);
}

// Uses the shade as an extra constant slot where the mode leaves it free. Colour is decided first,
// then alpha. The chosen input code is stored in shadeColorConstant or shadeAlphaConstant, and the
// inputs that read the constant are redirected to SHADE.
void CombinerMux::CarryConstantsInShade() {
    const bool fits = CountConstantsUsed() <= maxConstants;
    bool alphaOpen = true;

    // The shade colour must be unread, and there must be a need: too many constants, or a colour
    // channel whose type is 5 or more.
    if (!UsesInputInColor(MUX_SHADE) &&
        !(fits && channelTypes[COLOR_CHANNEL0] < 5 && channelTypes[COLOR_CHANNEL1] < 5)) {
        const int e = CountInputUses(MUX_ENV, COLOR_CHANNEL0, 0x7F) +
                      CountInputUses(MUX_ENV, COLOR_CHANNEL1, 0x7F);
        const int p = CountInputUses(MUX_PRIM, COLOR_CHANNEL0, 0x7F) +
                      CountInputUses(MUX_PRIM, COLOR_CHANNEL1, 0x7F);
        if (e + p > 0) {
            // The constant with more reads wins, and a tie goes to PRIM: two reads of PRIM against
            // three of ENV choose ENV.
            const uint8_t k = p >= e ? MUX_PRIM : MUX_ENV;
            if (UsesInputInAlpha(MUX_SHADE)) {
                // The shade alpha is the vertex alpha that an alpha channel reads: keep the
                // constant's alpha-replicated inputs as they are.
                ReplaceInChannels(k, MUX_SHADE, COLOR_CHANNEL0, COLOR_CHANNEL1, 0x5F);
            } else {
                ReplaceInChannels(k, MUX_SHADE, COLOR_CHANNEL0, COLOR_CHANNEL1);
            }
            shadeColorConstant = k;
            // Colour inputs now read the shade's alpha, so that alpha must hold the same constant.
            // The alpha choice below is then closed.
            if (UsesInputInColor(MUX_SHADE | MUX_ALPHAREPLICATE, 0x7F)) {
                shadeAlphaConstant = shadeColorConstant;
                ReplaceInChannels(k, MUX_SHADE, ALPHA_CHANNEL0, ALPHA_CHANNEL1);
                alphaOpen = false;
            }
        }
    }

    // The shade alpha is taken if an alpha channel reads the shade or a colour channel reads its
    // alpha-replicated form.
    if (!alphaOpen || UsesInputInAlpha(MUX_SHADE) ||
        UsesInputInColor(MUX_SHADE | MUX_ALPHAREPLICATE, 0x5F)) {
        return;
    }
    const uint8_t envA = MUX_ENV | MUX_ALPHAREPLICATE;
    const uint8_t primA = MUX_PRIM | MUX_ALPHAREPLICATE;
    // Colour inputs that read a constant's alpha are counted here because the shade alpha could
    // supply them too.
    const int ea =
        CountInputUses(envA, COLOR_CHANNEL0, 0x7F) + CountInputUses(envA, COLOR_CHANNEL1, 0x7F);
    const int pa =
        CountInputUses(primA, COLOR_CHANNEL0, 0x7F) + CountInputUses(primA, COLOR_CHANNEL1, 0x7F);
    // If the constants fit and the alpha channels are simple, going on pays only when a colour
    // channel has type 5 or more and reads a constant's alpha.
    if (fits && channelTypes[ALPHA_CHANNEL0] < 5 && channelTypes[ALPHA_CHANNEL1] < 5) {
        if (channelTypes[COLOR_CHANNEL0] < 5 && channelTypes[COLOR_CHANNEL1] < 5) return;
        if (ea + pa == 0) return;
    }
    const int e =
        CountInputUses(MUX_ENV, ALPHA_CHANNEL0) + CountInputUses(MUX_ENV, ALPHA_CHANNEL1) + ea;
    const int p =
        CountInputUses(MUX_PRIM, ALPHA_CHANNEL0) + CountInputUses(MUX_PRIM, ALPHA_CHANNEL1) + pa;
    if (e + p == 0) return;
    uint8_t k;
    // The constant already in the shade colour is preferred if it is read at all: with PRIM there,
    // one read of PRIM beats three of ENV.
    if (p >= 1 && shadeColorConstant == MUX_PRIM) {
        k = MUX_PRIM;
    } else if (e >= 1 && shadeColorConstant == MUX_ENV) {
        k = MUX_ENV;
    } else {
        k = p >= e ? MUX_PRIM : MUX_ENV;
    }
    ReplaceInChannels(k, MUX_SHADE, ALPHA_CHANNEL0, ALPHA_CHANNEL1);
    // Both kinds of reader must be redirected, the alpha channels above and the replicated colour
    // inputs here.
    ReplaceInChannels(k | MUX_ALPHAREPLICATE, MUX_SHADE | MUX_ALPHAREPLICATE, COLOR_CHANNEL0,
                      COLOR_CHANNEL1, 0x7F);
    shadeAlphaConstant = k;
}

void CombinerMux::FoldConstantsIntoShade() {
    if (shadeInColor) FoldChannelIntoShade(0);
    if (shadeInAlpha) FoldChannelIntoShade(1);
}

// Tries to have the shade carry a whole expression of shade and constants. The channel word, with
// A in the lowest byte and D in the highest, is stored as the shade constant. A channel without a
// texel then reduces to SHADE; one with a texel keeps its inputs and only the usable bytes of the
// word are stored.
void CombinerMux::FoldChannelIntoShade(int part) {
    if (part < 0 || part > 1) return;
    const int channels[2] = {part, part + 2};
    const bool s0 = UsesInputInChannel(MUX_SHADE, channels[0]);
    const bool s1 = UsesInputInChannel(MUX_SHADE, channels[1]);
    // Nothing reads the shade: there is nothing to fold.
    if (!s0 && !s1) return;
    // One shade value cannot stand for two different expressions.
    if (s0 && s1 && GetChannelWord(channels[0]) != GetChannelWord(channels[1])) return;
    const int source = s0 ? channels[0] : channels[1];
    uint32_t w = GetChannelWord(source);
    // 0x06000000 is D = SHADE alone, where folding gains nothing. A channel that reads COMBINED
    // depends on the other cycle and cannot be folded.
    if (w == 0x06000000 || UsesInputInChannel(MUX_COMBINED, source)) return;

    for (int k = 0; k < 2; ++k) {
        uint8_t* ch = Channel(channels[k]);
        if (!ChannelReads(ch, MUX_SHADE)) continue;
        if (!ChannelReadsTexel(ch)) {
            ch[A] = ch[B] = ch[C] = MUX_0;
            ch[D] = MUX_SHADE;
            channelTypes[channels[k]] = CM_FMT_TYPE1_D;
            continue;
        }
        // A texel inside the difference cannot be separated from the shade. If both cycles read
        // the shade, their words are equal, so the return comes before either is changed.
        if (IsTexel(ch[A]) || IsTexel(ch[B])) return;
        if (IsTexel(ch[C])) {
            if (IsCode(ch[D], MUX_SHADE)) {
                // The shade would be needed on both sides of the texel, which one value cannot
                // serve.
                if (IsCode(ch[A], MUX_SHADE) || IsCode(ch[B], MUX_SHADE)) return;
            } else {
                // Keeps the A and B bytes, dropping the texel in C and the D input.
                w &= 0xFFFF;
            }
        } else if (IsTexel(ch[D])) {
            // Keeps A, B and C, dropping the texel in D.
            w &= 0xFFFFFF;
        }
    }
    if (part == 0) {
        shadeColorConstant = int32_t(w);
    } else {
        shadeAlphaConstant = int32_t(w);
    }
}

// Moves constants that exceed maxConstants into texel inputs the mode does not read. With
// maxConstants at 1, PRIM and ENV in use and only TEXEL1 free, PRIM becomes TEXEL1 and the loop
// stops. textureConstants records which constant each texture must supply.
void CombinerMux::CarryConstantsInTextures() {
    int n = CountConstantsUsed();
    if (n <= maxConstants || CountTexturesUsed() >= maxTextures) return;
    static const uint8_t kOrder[4] = {MUX_PRIM, MUX_ENV, MUX_LODFRAC, MUX_PRIMLODFRAC};
    for (int i = 0; i < 2 && n > maxConstants; ++i) {
        const uint8_t texel = static_cast<uint8_t>(MUX_TEXEL0 + i);
        // A texel the mode already reads cannot be given another meaning.
        if (UsesInput(texel)) continue;
        for (uint8_t k : kOrder) {
            if (UsesInput(k)) {
                ReplaceInput(k, texel);
                textureConstants[i] = k;
                --n;
                break;
            }
        }
    }
}

// Divides a one-cycle formula over two simpler cycles. It acts only where the second cycle is
// unused, since its inputs are overwritten.
void CombinerMux::SplitIntoTwoCycles() {
    for (int part = 0; part < 2; ++part) {
        if (channelTypes[part + 2] != CM_FMT_TYPE_NOT_USED) continue;
        uint8_t* f = Channel(part);
        uint8_t* s = Channel(part + 2);
        switch (channelTypes[part]) {
        case CM_FMT_TYPE5_A_MOD_C_ADD_D:
        case CM_FMT_TYPE7_A_SUB_B_ADD_D:
        case CM_FMT_TYPE_NOT_CHECKED:
        case CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A: {
            const int32_t t = channelTypes[part];
            // D moves to the second cycle as D + COMBINED: A * C + D becomes A * C, then D is
            // added. It must be copied before it is cleared below.
            s[A] = f[D];
            s[B] = MUX_0;
            s[C] = MUX_1;
            s[D] = MUX_COMBINED;
            channelTypes[part + 2] = CM_FMT_TYPE2_A_ADD_D;
            f[D] = MUX_0;
            channelTypes[part] = t == CM_FMT_TYPE5_A_MOD_C_ADD_D   ? CM_FMT_TYPE3_A_MOD_C
                                 : t == CM_FMT_TYPE7_A_SUB_B_ADD_D ? CM_FMT_TYPE4_A_SUB_B
                                                                   : CM_FMT_TYPE8_A_SUB_B_MOD_C;
            break;
        }
        case CM_FMT_TYPE8_A_SUB_B_MOD_C:
            // (A - B) * C becomes A - B, then C * COMBINED.
            s[A] = f[C];
            s[B] = MUX_0;
            s[C] = MUX_COMBINED;
            s[D] = MUX_0;
            channelTypes[part + 2] = CM_FMT_TYPE3_A_MOD_C;
            f[C] = MUX_1;
            channelTypes[part] = CM_FMT_TYPE4_A_SUB_B;
            break;
        case CM_FMT_TYPE9_A_B_C_D:
            s[A] = f[C];
            s[B] = MUX_0;
            s[C] = MUX_COMBINED;
            s[D] = MUX_0;
            channelTypes[part + 2] = CM_FMT_TYPE3_A_MOD_C;
            f[C] = MUX_1;
            // The first cycle becomes the sum A + B. B must reach D before it is cleared.
            f[D] = f[B];
            f[B] = MUX_0;
            channelTypes[part] = CM_FMT_TYPE2_A_ADD_D;
            break;
        default:
            break;
        }
    }
}

// Rewrites channels for a unit that can add or subtract two products, A * B and C * D. Unlike
// SplitIntoTwoCycles it can also work with a second cycle that is already a product.
void CombinerMux::SpreadComplexChannels() {
    for (int part = 0; part < 2; ++part) {
        uint8_t* f = Channel(part);
        uint8_t* s = Channel(part + 2);
        int32_t& ft = channelTypes[part];
        int32_t& st = channelTypes[part + 2];
        // Saved by value because the cases below overwrite this slot while the second cycle still
        // needs it.
        const uint8_t oldD = f[D];
        // The second cycle was COMBINED * X and the first still owes D, so (COMBINED + D) * X is
        // written as COMBINED * X + D * X. The flags on COMBINED are copied to D so that both
        // terms are treated alike.
        auto spreadIntoProduct = [&]() {
            if (IsCode(s[C], MUX_COMBINED)) SwapInputCodes(s[A], s[C]);
            s[B] = s[C];
            s[D] = s[C];
            s[C] = static_cast<uint8_t>(oldD | (s[A] & 0xE0));
            st = CM_FMT_TYPE_AB_ADD_CD;
        };
        switch (ft) {
        case CM_FMT_TYPE7_A_SUB_B_ADD_D:
            if (st == CM_FMT_TYPE_NOT_USED) {
                s[A] = oldD;
                s[D] = MUX_COMBINED;
                st = CM_FMT_TYPE2_A_ADD_D;
            } else if (st == CM_FMT_TYPE3_A_MOD_C) {
                spreadIntoProduct();
            } else {
                // Leaves the switch, so the first cycle keeps its D when the second has no room
                // for it.
                break;
            }
            f[D] = MUX_0;
            ft = CM_FMT_TYPE4_A_SUB_B;
            break;
        case CM_FMT_TYPE8_A_SUB_B_MOD_C:
            // (A - B) * C becomes A * C - C * B. B must be copied to D before C replaces it.
            f[D] = f[B];
            f[B] = f[C];
            ft = CM_FMT_TYPE_AB_SUB_CD;
            break;
        case CM_FMT_TYPE9_A_B_C_D:
            f[D] = f[B];
            f[B] = f[C];
            ft = CM_FMT_TYPE_AB_ADD_CD;
            break;
        case CM_FMT_TYPE_NOT_CHECKED:
        case CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A:
            if (st == CM_FMT_TYPE_NOT_USED) {
                s[A] = oldD;
                s[D] = MUX_COMBINED;
                st = CM_FMT_TYPE2_A_ADD_D;
            } else if (st == CM_FMT_TYPE3_A_MOD_C) {
                spreadIntoProduct();
            } else {
                break;
            }
            // The second cycle now adds D, so only (A - B) * C remains, spread into two products
            // as above.
            f[D] = f[B];
            f[B] = f[C];
            ft = CM_FMT_TYPE_AB_SUB_CD;
            break;
        default:
            break;
        }
    }
}

// The channels are not classified, so the types are set to a neutral value and say nothing about
// the formulas; the inputs stay in their four slots.
void ShaderMux::Simplify() {
    ReplaceCombinedInFirstCycle();
    ApplyTexture1Hack();
    for (int& t : channelTypes)
        t = CM_FMT_TYPE_NOT_USED;
    overallType = CM_FMT_TYPE_NOT_USED;
    UpdateTexelUse();
}

// Skips the shade steps of the base version; constants can move only to unused textures, and the
// channels are classified again after that.
void OpenGLConstantUnitMux::Simplify() {
    ReplaceCombinedInFirstCycle();
    ApplyTexture1Hack();
    ClassifyChannels(true);
    OpenGLConstantUnitMux::CarryConstantsInTextures();
    ClassifyChannels(true);
    UpdateTexelUse();
}

void OpenGLConstantUnitMux::CarryConstantsInTextures() {
    // Only ENV and LODFRAC count here, and ENV goes first. If both are read and just TEXEL1 is
    // free, ENV becomes TEXEL1 and LODFRAC stays.
    int c = int(UsesInput(MUX_ENV)) + int(UsesInput(MUX_LODFRAC));
    if (c == 0 || CountTexturesUsed() >= 2) return;
    for (int i = 0; i < 2 && c > 0; ++i) {
        const uint8_t texel = static_cast<uint8_t>(MUX_TEXEL0 + i);
        if (UsesInput(texel)) continue;
        uint8_t k = 0;
        if (UsesInput(MUX_ENV)) {
            k = MUX_ENV;
        } else if (UsesInput(MUX_LODFRAC)) {
            k = MUX_LODFRAC;
        } else if (UsesInput(MUX_PRIMLODFRAC)) {
            k = MUX_PRIMLODFRAC;
        }
        if (k == 0) continue;
        ReplaceInput(k, texel);
        textureConstants[i] = k;
        --c;
    }
}

void StageMux::ClassifyChannels(bool allowComplements) {
    CombinerMux::ClassifyChannels(allowComplements);
    ReorderInputsForStages();
    // Recomputed because the reordering can change types and bring an unused second cycle into
    // use.
    overallType = LargestType(channelTypes);
}

// Spreads two texels read in one first-cycle channel over both cycles, using the fact that chained
// products and chained sums can be regrouped freely.
void StageMux::ReorderInputsForStages() {
    for (int part = 0; part < 2; ++part) {
        uint8_t* f = Channel(part);
        uint8_t* s = Channel(part + 2);
        if (CountTexelsInChannel(f) < 2) continue;
        const int32_t ft = channelTypes[part];
        const int32_t st = channelTypes[part + 2];
        auto exchangeWithFirst = [&](int otherSlot) {
            // If both cycles hold the same texel in A, exchanging those would change nothing, so
            // the other slot is used. TEXEL0 * TEXEL1 then TEXEL0 * COMBINED becomes TEXEL0 *
            // TEXEL0 then TEXEL1 * COMBINED.
            if (IsExactTexel(s[A]) && s[A] == f[A]) {
                SwapInputCodes(f[otherSlot], s[A]);
            } else {
                SwapInputCodes(f[A], s[A]);
            }
        };
        if (ft == CM_FMT_TYPE3_A_MOD_C) {
            if (st == CM_FMT_TYPE_NOT_USED) {
                // TEXEL0 * TEXEL1 becomes TEXEL0 alone, then TEXEL1 * COMBINED.
                const uint8_t a = f[A];
                const uint8_t c = f[C];
                f[A] = f[B] = f[C] = MUX_0;
                f[D] = a;
                channelTypes[part] = CM_FMT_TYPE1_D;
                s[A] = c;
                s[B] = MUX_0;
                s[C] = MUX_COMBINED;
                s[D] = MUX_0;
                channelTypes[part + 2] = CM_FMT_TYPE3_A_MOD_C;
            } else if (st == CM_FMT_TYPE3_A_MOD_C) {
                // Puts the outside factor in A, where the exchange expects it.
                if (s[A] == MUX_COMBINED) SwapInputCodes(s[A], s[C]);
                exchangeWithFirst(C);
            } else if (st == CM_FMT_TYPE5_A_MOD_C_ADD_D) {
                if (s[A] == MUX_COMBINED) SwapInputCodes(s[A], s[C]);
                // The exchange is valid only while COMBINED is a factor of the product; if D read
                // it as well, changing the first result would change D.
                if (s[C] == MUX_COMBINED && s[D] != MUX_COMBINED) exchangeWithFirst(C);
            }
        } else if (ft == CM_FMT_TYPE2_A_ADD_D) {
            if (st == CM_FMT_TYPE_NOT_USED) {
                const uint8_t a = f[A];
                const uint8_t d = f[D];
                // TEXEL0 + TEXEL1 becomes TEXEL0 alone, then TEXEL1 + COMBINED.
                f[A] = f[B] = f[C] = MUX_0;
                f[D] = a;
                channelTypes[part] = CM_FMT_TYPE1_D;
                s[A] = d;
                s[B] = MUX_0;
                s[C] = MUX_0;
                s[D] = MUX_COMBINED;
                channelTypes[part + 2] = CM_FMT_TYPE2_A_ADD_D;
            } else if (st == CM_FMT_TYPE2_A_ADD_D) {
                if (s[A] == MUX_COMBINED) SwapInputCodes(s[A], s[D]);
                exchangeWithFirst(D);
            }
        }
    }
}

void OpenGLMux::Simplify() {
    CombinerMux::Simplify();
}

void OpenGLMux::ReclassifyChannels() {
    ClassifyChannels(true);
    overallType = LargestType(channelTypes);
}

void OpenGLExtensionMux::Simplify() {
    CombinerMux::Simplify();
    MergeConstantColors();
    // Merging can make two inputs equal or zero, so the forms and types must be worked out again.
    ReclassifyChannels();
}

// Leaves at most one of the two constant colours in use. On a tie or a majority for PRIM, ENV
// inputs read PRIM; otherwise PRIM inputs become 0 and ENV stays.
void OpenGLExtensionMux::MergeConstantColors() {
    const int p = CountInputUses(MUX_PRIM, -1);
    const int e = CountInputUses(MUX_ENV, -1);
    if (p >= e) {
        ReplaceInput(MUX_ENV, MUX_PRIM);
    } else {
        ReplaceInput(MUX_PRIM, MUX_0);
    }
}
