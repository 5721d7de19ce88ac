/*
 * Decodes the two RDP combine words into sixteen input codes and provides the searches,
 * replacements and printing built on them. Channel c owns inputs[c * 4] to inputs[c * 4 + 3], in
 * the order A, B, C, D of (A - B) * C + D. Decode fills the inputs and use flags; the later fixes
 * edit only the inputs, while mux0 and mux1 keep the raw words. Those words therefore still
 * identify the mode, and the log can print it both raw and edited.
 */
#include "combiner/combiner_mux.h"

#include <cstring>

#include "render/rsp_state.h"
#include "shell/messages.h"
#include "shell/options.h"

// The order must follow the CombinerInput values, because FormatInputName indexes the table with
// the low five bits of a code.
const char* const g_muxInputNames[33] = {
    "0",
    "1",
    "COMBINED",
    "TEXEL0",
    "TEXEL1",
    "PRIM",
    "SHADE",
    "ENV",
    "COMBALPHA",
    "T0_ALPHA_wrong",
    "T1_ALPHA_wrong",
    "PRIM_ALPHA_wrong",
    "SHADE_ALPHA_wrong",
    "ENV_ALPHA_wrong",
    "LODFRAC",
    "PRIMLODFRAC",
    "K5",
    "UNK",
    "FACTOR_PRIM_MINUS_ENV",
    "FACTOR_ENV_MINUS_PRIM",
    "FACTOR_1_MINUS_PRIM",
    "FACTOR_0_MINUS_PRIM",
    "FACTOR_1_MINUS_ENV",
    "FACTOR_0_MINUS_ENV",
    "FACTOR_1_MINUS_PRIMALPHA",
    "FACTOR_1_MINUS_ENVALPHA",
    "FACTOR_HALF",
    "PRIM_X_PRIMALPHA",
    "1_MINUS_PRIM_X_ENV_PLUS_PRIM",
    "ENV_X_PRIM",
    "PRIM_X_1_MINUS_ENV",
    "PRIM_X_PRIM",
    "ENV_X_ENV",
};

const char* const g_muxChannelNames[4] = {"Color0", "Alpha0", "Color1", "Alpha1"};

namespace {

// Indexed by the CombinerFormatType value, not by the digit in the name: TYPE3 has value 2 and
// TYPE2 has value 3.
const char* const kChannelTypeNames[11] = {
    "CM_FMT_TYPE_NOT_USED",       "CM_FMT_TYPE1_D",
    "CM_FMT_TYPE3_A_MOD_C",       "CM_FMT_TYPE2_A_ADD_D",
    "CM_FMT_TYPE4_A_SUB_B",       "CM_FMT_TYPE5_A_MOD_C_ADD_D",
    "CM_FMT_TYPE6_A_LERP_B_C",    "CM_FMT_TYPE7_A_SUB_B_ADD_D",
    "CM_FMT_TYPE8_A_SUB_B_MOD_C", "CM_FMT_TYPE9_A_B_C_D",
    "CM_FMT_TYPE_NOT_CHECKED",
};

// Field value to input code, one table per field width.
const uint8_t kMuxTableC[32] = {
    MUX_COMBINED,
    MUX_TEXEL0,
    MUX_TEXEL1,
    MUX_PRIM,
    MUX_SHADE,
    MUX_ENV,
    MUX_1,
    MUX_COMBINED | MUX_ALPHAREPLICATE,
    MUX_TEXEL0 | MUX_ALPHAREPLICATE,
    MUX_TEXEL1 | MUX_ALPHAREPLICATE,
    MUX_PRIM | MUX_ALPHAREPLICATE,
    MUX_SHADE | MUX_ALPHAREPLICATE,
    MUX_ENV | MUX_ALPHAREPLICATE,
    MUX_LODFRAC,
    MUX_PRIMLODFRAC,
    MUX_K5,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_UNK,
    MUX_0,
};

// Serves the four-bit A and B fields of the colour channels. Value 7 gives MUX_COMBALPHA here,
// while the C table gives MUX_COMBINED with the replicate flag.
const uint8_t kMuxTableAB[16] = {
    MUX_COMBINED,
    MUX_TEXEL0,
    MUX_TEXEL1,
    MUX_PRIM,
    MUX_SHADE,
    MUX_ENV,
    MUX_1,
    MUX_COMBALPHA,
    MUX_TEXEL0 | MUX_ALPHAREPLICATE,
    MUX_TEXEL1 | MUX_ALPHAREPLICATE,
    MUX_PRIM | MUX_ALPHAREPLICATE,
    MUX_SHADE | MUX_ALPHAREPLICATE,
    MUX_ENV | MUX_ALPHAREPLICATE,
    MUX_LODFRAC,
    MUX_PRIMLODFRAC,
    MUX_0,
};

// Serves the three-bit fields: D of the colour channels and all four inputs of the alpha channels.
const uint8_t kMuxTableD[8] = {
    MUX_COMBINED, MUX_TEXEL0, MUX_TEXEL1, MUX_PRIM, MUX_SHADE, MUX_ENV, MUX_1, MUX_0,
};

// Bits must stay below 32 for the shift to be defined. Four bits give the mask 0xF.
uint32_t Field(uint32_t word, int low, int bits) {
    return (word >> low) & ((1u << bits) - 1);
}

// The mask is applied to both sides: MUX_MASK ignores the flags, while 0xFF also demands equal
// flags.
bool Matches(uint8_t input, uint8_t code, uint8_t mask) {
    return (input & mask) == (code & mask);
}

// The fields of a channel lie scattered over both words, and the top byte of mux0 takes no part.
// With mux0 0x00FFFFFF and mux1 0xFFFCF279, A, B and C of Color0 read 15, 15 and 31, which all map
// to MUX_0, and D reads 1, which is MUX_TEXEL0. The channel is then (0 - 0) * 0 + TEXEL0, the
// plain texel.
void DecodeInto(uint8_t* m, uint32_t mux0, uint32_t mux1) {
    m[0] = kMuxTableAB[Field(mux0, 20, 4)];
    m[1] = kMuxTableAB[Field(mux1, 28, 4)];
    m[2] = kMuxTableC[Field(mux0, 15, 5)];
    m[3] = kMuxTableD[Field(mux1, 15, 3)];
    m[4] = kMuxTableD[Field(mux0, 12, 3)];
    m[5] = kMuxTableD[Field(mux1, 12, 3)];
    m[6] = kMuxTableD[Field(mux0, 9, 3)];
    m[7] = kMuxTableD[Field(mux1, 9, 3)];
    m[8] = kMuxTableAB[Field(mux0, 5, 4)];
    m[9] = kMuxTableAB[Field(mux1, 24, 4)];
    m[10] = kMuxTableC[Field(mux0, 0, 5)];
    m[11] = kMuxTableD[Field(mux1, 6, 3)];
    m[12] = kMuxTableD[Field(mux1, 21, 3)];
    m[13] = kMuxTableD[Field(mux1, 3, 3)];
    m[14] = kMuxTableD[Field(mux1, 18, 3)];
    m[15] = kMuxTableD[Field(mux1, 0, 3)];
}

// A null file sends the line to the debug trace, a convention the log methods below share.
void WriteLine(FILE* file, const char* format, const char* a, const char* b, const char* c,
               const char* d, const char* e) {
    if (file != nullptr) {
        std::fprintf(file, format, a, b, c, d, e);
    } else {
        EmitDebugTrace(format, a, b, c, d, e);
    }
}

} // namespace

// Types 11 to 13 lie past the table; other values, negative ones included, read as not classified.
const char* FormatChannelTypeName(int32_t type) {
    if (type >= 0 && type <= 10) return kChannelTypeNames[type];
    switch (type) {
    case 11:
        return "CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A";
    case 12:
        return "CM_FMT_TYPE_AB_ADD_CD";
    case 13:
        return "CM_FMT_TYPE_AB_SUB_CD";
    default:
        return "CM_FMT_TYPE_NOT_CLASSIFIED";
    }
}

// The 255 values equal CM_FMT_TYPE_NOT_CLASSIFIED.
CombinerMux::CombinerMux()
    : inputs{}, mux0(kNoMuxWord), mux1(kNoMuxWord), channelTypes{255, 255, 255, 255},
      overallType(255), shadeColorConstant(0), shadeAlphaConstant(0), textureConstants{0, 0},
      shadeInColor(0), shadeInAlpha(0), texel0Used(0), texel1Used(0), maxConstants(1),
      maxTextures(2) {}

CombinerMux::CombinerMux(const CombinerMux& other) {
    CombinerMux::CopyFrom(other);
}

CombinerMux& CombinerMux::operator=(const CombinerMux& other) {
    CopyFrom(other);
    return *this;
}

// The copy constructor, assignment and the mode cache in SelectMux rely on this list, so a field
// added to the class needs a line here or its value is lost on a cache hit.
void CombinerMux::CopyFrom(const CombinerMux& other) {
    // memcpy must not be given overlapping source and target.
    if (&other == this) return;
    std::memcpy(inputs, other.inputs, sizeof inputs);
    mux0 = other.mux0;
    mux1 = other.mux1;
    for (int i = 0; i < 4; ++i)
        channelTypes[i] = other.channelTypes[i];
    overallType = other.overallType;
    shadeColorConstant = other.shadeColorConstant;
    shadeAlphaConstant = other.shadeAlphaConstant;
    textureConstants[0] = other.textureConstants[0];
    textureConstants[1] = other.textureConstants[1];
    shadeInColor = other.shadeInColor;
    shadeInAlpha = other.shadeInAlpha;
    texel0Used = other.texel0Used;
    texel1Used = other.texel1Used;
    maxConstants = other.maxConstants;
    maxTextures = other.maxTextures;
}

// The inputs are filled first because the use queries below scan them. Channel types are not reset
// here; SelectMux and Redecode do that after the call.
void CombinerMux::Decode(uint32_t word0, uint32_t word1) {
    mux0 = word0;
    mux1 = word1;
    DecodeInto(inputs, word0, word1);
    shadeInAlpha = UsesInputInAlpha(MUX_SHADE);
    shadeInColor = UsesInputInColor(MUX_SHADE);
    texel0Used = UsesInput(MUX_TEXEL0);
    texel1Used = UsesInput(MUX_TEXEL1);
    shadeColorConstant = 0;
    shadeAlphaConstant = 0;
    textureConstants[0] = 0;
    textureConstants[1] = 0;
}

// Starts again from the raw words, which discards earlier edits to the inputs.
void CombinerMux::Redecode() {
    Decode(mux0, mux1);
    for (int& t : channelTypes)
        t = CM_FMT_TYPE_NOT_CLASSIFIED;
    ApplyGameFixes();
    g_rsp.adjustDiffuse = 0;
    g_rsp.adjustSpecular = 0;
    ReplaceCombinedInFirstCycle();
    ApplyTexture1Hack();
    // Comes last because the replacements above can add or remove texel inputs after Decode has
    // set the flags.
    UpdateTexelUse();
}

void CombinerMux::UpdateTexelUse() {
    texel0Used = UsesInput(MUX_TEXEL0);
    texel1Used = UsesInput(MUX_TEXEL1);
}

void CombinerMux::ApplyTexture1Hack() {
    if (g_currentGameOptions.Texture1Hack) {
        ReplaceInChannels(MUX_TEXEL1, MUX_TEXEL0, COLOR_CHANNEL1, ALPHA_CHANNEL1);
    }
}

bool CombinerMux::UsesInput(uint8_t code, uint8_t mask) const {
    for (uint8_t in : inputs) {
        if (Matches(in, code, mask)) return true;
    }
    return false;
}

bool CombinerMux::UsesInputInColor(uint8_t code, uint8_t mask) const {
    return UsesInputInChannel(code, COLOR_CHANNEL0, mask) ||
           UsesInputInChannel(code, COLOR_CHANNEL1, mask);
}

bool CombinerMux::UsesInputInAlpha(uint8_t code, uint8_t mask) const {
    return UsesInputInChannel(code, ALPHA_CHANNEL0, mask) ||
           UsesInputInChannel(code, ALPHA_CHANNEL1, mask);
}

bool CombinerMux::UsesInputInCycleChannel(uint8_t code, int cycle, int part, uint8_t mask) const {
    // Part is 0 for colour and 1 for alpha, so cycle 1 with part 1 gives channel 3,
    // ALPHA_CHANNEL1.
    return UsesInputInChannel(code, cycle * 2 + part, mask);
}

bool CombinerMux::UsesInputInChannel(uint8_t code, int channel, uint8_t mask) const {
    return CountInputUses(code, channel, mask) > 0;
}

// A negative channel searches all sixteen inputs, and one above 3 counts nothing. Channel 2 covers
// inputs 8 to 11.
int CombinerMux::CountInputUses(uint8_t code, int channel, uint8_t mask) const {
    int first = 0;
    int last = 16;
    if (channel >= 0) {
        if (channel > 3) return 0;
        first = channel * 4;
        last = first + 4;
    }
    int n = 0;
    for (int i = first; i < last; ++i) {
        if (Matches(inputs[i], code, mask)) ++n;
    }
    return n;
}

// Takes the channel argument as CountInputUses does; a channel above 3 changes nothing.
void CombinerMux::ReplaceInput(uint8_t code, uint8_t newCode, int channel, uint8_t mask) {
    int first = 0;
    int last = 16;
    if (channel >= 0) {
        if (channel > 3) return;
        first = channel * 4;
        last = first + 4;
    }
    for (int i = first; i < last; ++i) {
        if (Matches(inputs[i], code, mask)) {
            // Bits outside the mask survive from the old input. Under MUX_MASK, replacing
            // MUX_TEXEL1 with MUX_TEXEL0 turns 0x44 into 0x03 | 0x40 = 0x43, so alpha replication
            // is kept. Flags in newCode are added on top.
            inputs[i] = static_cast<uint8_t>(newCode | (inputs[i] & ~mask));
        }
    }
}

void CombinerMux::ReplaceInChannels(uint8_t code, uint8_t newCode, int first, int second,
                                    uint8_t mask) {
    ReplaceInput(code, newCode, first, mask);
    ReplaceInput(code, newCode, second, mask);
}

// Leaves (0 - 0) * 0 + COMBINED, which passes the earlier result through unchanged.
void CombinerMux::ClearChannelToCombined(int c) {
    uint8_t* ch = Channel(c);
    ch[0] = ch[1] = ch[2] = MUX_0;
    ch[3] = MUX_COMBINED;
}

// Adds up yes-or-no answers, so the result counts different constants, at most four, however often
// each is read.
int CombinerMux::CountConstantsUsed() const {
    return UsesInput(MUX_PRIM) + UsesInput(MUX_ENV) + UsesInput(MUX_LODFRAC) +
           UsesInput(MUX_PRIMLODFRAC);
}

int CombinerMux::CountTexturesUsed() const {
    return UsesInput(MUX_TEXEL0) + UsesInput(MUX_TEXEL1);
}

// Finds the largest number of different texels, 0 to 2, that a single channel reads.
int CombinerMux::MaxTexelsPerChannel() const {
    int best = 0;
    for (int c = 0; c < 4; ++c) {
        int n = CountTexelsInChannel(Channel(c));
        if (n > best) best = n;
    }
    return best;
}

// Puts A in the lowest byte and D in the highest: TEXEL0 times SHADE, with codes 3 and 6, packs to
// 0x00060003. A channel out of range gives 0, the same word as a channel of four MUX_0 inputs.
uint32_t CombinerMux::GetChannelWord(int channel) const {
    if (channel < 0 || channel > 3) return 0;
    const uint8_t* ch = Channel(channel);
    // D is widened to unsigned first, since a complement flag of 0x80 shifted by 24 would reach
    // the sign bit of an int.
    return ch[0] | (ch[1] << 8) | (ch[2] << 16) | (uint32_t(ch[3]) << 24);
}

// Counts different texels, so TEXEL0 read twice gives 1. Flags are masked off, so a replicated
// TEXEL0 counts, but the separate code MUX_T0_ALPHA does not.
int CountTexelsInChannel(const uint8_t* channel) {
    bool t0 = false;
    bool t1 = false;
    for (int i = 0; i < 4; ++i) {
        t0 |= (channel[i] & MUX_MASK) == MUX_TEXEL0;
        t1 |= (channel[i] & MUX_MASK) == MUX_TEXEL1;
    }
    return int(t0) + int(t1);
}

bool ChannelReadsTexel1(const uint8_t* channel) {
    for (int i = 0; i < 4; ++i) {
        if ((channel[i] & MUX_MASK) == MUX_TEXEL1) return true;
    }
    return false;
}

bool ChannelReadsTexel(const uint8_t* channel) {
    return CountTexelsInChannel(channel) > 0;
}

void SwapInputCodes(uint8_t& a, uint8_t& b) {
    uint8_t t = a;
    a = b;
    b = t;
}

// Writes into the caller's buffer, which must hold kInputNameSize bytes, and returns it so the
// call can stand as a print argument. Code 0xC3 prints as TEXEL0|A|C.
const char* FormatInputName(uint8_t code, char* out) {
    // Tested before masking, since 255 would otherwise be looked up as index 31 with all three
    // flags.
    if (code == 255) {
        std::snprintf(out, kInputNameSize, " ");
        return out;
    }
    std::snprintf(out, kInputNameSize, "%s%s%s%s", g_muxInputNames[code & MUX_MASK],
                  (code & MUX_ALPHAREPLICATE) ? "|A" : "", (code & MUX_COMPLEMENT) ? "|C" : "",
                  (code & MUX_NEG) ? "|N" : "");
    return out;
}

// Must run after Decode, as it compares the raw words and edits the decoded inputs. An edit never
// changes the words, so it cannot affect the matching.
void CombinerMux::ApplyGameFixes() {
    switch (g_gameHackId) {
    case 11:
        // Depends on the current tile, not on the combine words.
        if (g_rsp.currentTile == 1) ReplaceInput(MUX_TEXEL1, MUX_TEXEL0);
        break;
    case 3:
    case 34:
        if (mux1 == 0xFFFD9238 && mux0 == 0x00FFADFF) {
            ReplaceInput(MUX_TEXEL1, MUX_TEXEL0);
        } else if (mux1 == 0xFF5BFFF8 && mux0 == 0x00121603) {
            ReplaceInput(MUX_TEXEL1, MUX_0);
        }
        break;
    case 4:
        if (mux1 == 0xFFEBDBC0 && mux0 == 0x00FFB9FF) Channel(ALPHA_CHANNEL1)[2] = MUX_TEXEL0;
        break;
    case 29:
        if (mux1 == 0xF1FFCA7E || mux0 == 0x00115407) ReplaceInput(MUX_TEXEL0, MUX_TEXEL1);
        break;
    case 32:
        if (mux1 == 0x5FFEF3FA || mux0 == 0x00317E02) {
            // Direct writes replace the whole code byte, flags included, unlike ReplaceInput with
            // a narrow mask.
            Channel(ALPHA_CHANNEL1)[3] = MUX_COMBINED;
            Channel(COLOR_CHANNEL1)[2] = MUX_TEXEL0;
        }
        break;
    default:
        break;
    }
}

void CombinerMux::PrintChannels(bool simplified, FILE* file) const {
    uint8_t shown[16];
    if (simplified) {
        std::memcpy(shown, inputs, sizeof shown);
    } else {
        // Decodes the raw words again into a local array, so the edits in inputs stay out of the
        // print and are not disturbed.
        DecodeInto(shown, mux0, mux1);
    }
    // Prints both colour channels before the alpha channels, so the offsets run 0, 8, 4, 12.
    static const int kOrder[4] = {COLOR_CHANNEL0, COLOR_CHANNEL1, ALPHA_CHANNEL0, ALPHA_CHANNEL1};
    for (int c : kOrder) {
        // All four names are alive in the same WriteLine call, so each needs its own buffer.
        char a[kInputNameSize], b[kInputNameSize], cc[kInputNameSize], d[kInputNameSize];
        const uint8_t* ch = &shown[c * 4];
        WriteLine(file, "%s: (%s - %s) * %s + %s\n", g_muxChannelNames[c],
                  FormatInputName(ch[0], a), FormatInputName(ch[1], b), FormatInputName(ch[2], cc),
                  FormatInputName(ch[3], d));
    }
}

void CombinerMux::LogRawMux(const char* title, FILE* file) const {
    if (file != nullptr) {
        std::fprintf(file, "//Mux=0x%08x%08x\t%s in %s\n", mux0, mux1, title,
                     g_currentGameOptions.name);
    } else {
        EmitDebugTrace("//Mux=0x%08x%08x\t%s in %s\n", mux0, mux1, title,
                       g_currentGameOptions.name);
    }
    PrintChannels(false, file);
}

void CombinerMux::LogShadeConstant(uint32_t constant, const char* part, FILE* file) const {
    if (file != nullptr) {
        std::fprintf(file, "Shade = %08X in %s channel", constant, part);
    } else {
        EmitDebugTrace("Shade = %08X in %s channel", constant, part);
    }
}

void CombinerMux::LogSimplifiedMux(const char* title, FILE* file) const {
    char text[512];
    FormatMessageText(text, sizeof text,
                      "//Simplied Mux=0x%08x%08x\t%s in %s\n"
                      "Simplied DWORDs=%08X, %08X, %08X, %08X\n",
                      mux0, mux1, title, g_currentGameOptions.name, GetChannelWord(0),
                      GetChannelWord(1), GetChannelWord(2), GetChannelWord(3));
    if (file != nullptr) {
        // The text is already formatted, so fputs writes it as it stands and a percent sign in the
        // game name does no harm.
        std::fputs(text, file);
    } else {
        EmitDebugNote(text);
    }
    PrintChannels(true, file);
    FormatMessageText(text, sizeof text, "Simplfied type: %s", FormatChannelTypeName(overallType));
    if (file != nullptr) {
        std::fputs(text, file);
    } else {
        EmitDebugNote(text);
    }
    // A shade constant of zero, or one equal to one of these four input codes, is not logged;
    // other values are printed as 32-bit hex.
    auto isPlainConstant = [](int32_t k) {
        return k == 0 || k == MUX_PRIM || k == MUX_ENV || k == MUX_LODFRAC || k == MUX_PRIMLODFRAC;
    };
    if (!isPlainConstant(shadeColorConstant)) {
        LogShadeConstant(uint32_t(shadeColorConstant), "color", file);
    }
    if (!isPlainConstant(shadeAlphaConstant)) {
        LogShadeConstant(uint32_t(shadeAlphaConstant), "alpha", file);
    }
}
