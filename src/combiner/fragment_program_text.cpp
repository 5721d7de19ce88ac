/*
 * Turns a combine mode into the text of an ARB fragment program. GenerateFragmentProgramText
 * resets and classifies the mux, writes a fixed head that samples both textures, then has
 * AppendChannel add the arithmetic for channels 0 to 3. Operand names come from one table indexed
 * by input code. Both cycles write the register comb, so the second reads the first one's result
 * by naming comb, and the channel order is part of the program's meaning.
 */
#include "combiner/fragment_program_text.h"

#include <cstdio>

#include "combiner/combiner_mux.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"

std::string g_fragmentProgramText;

namespace {

struct OperandText {
    const char* plain;
    const char* alpha;
};

// Indexed by the low five bits of an input code; codes above 17 read "0".
const OperandText kOperands[18] = {
    {"0", "0"},                             // ZERO
    {"1", "1"},                             // ONE
    {"comb", "comb.a"},                     // COMBINED
    {"t0", "t0.a"},                         // TEXEL0
    {"t1", "t1.a"},                         // TEXEL1
    {"program.env[2]", "program.env[2].a"}, // PRIM
    {"shade", "shade.a"},                   // SHADE
    {"program.env[1]", "program.env[1].a"}, // ENV
    {"comb.a", "comb.a"},                   // COMBALPHA
    {"t0.a", "t0.a"},                       // 9 to 13: the alphas of 3 to 7
    {"t1.a", "t1.a"},
    {"program.env[2].a", "program.env[2].a"},
    {"shade.a", "shade.a"},
    {"program.env[1].a", "program.env[1].a"},
    {"program.env[3]", "program.env[3]"}, // LODFRAC
    {"program.env[4]", "program.env[4]"}, // PRIMLODFRAC
    {"1", "1"},                           // K5
    {"1", "1"},                           // UNK
};

// Five bits reach 31 but the table ends at 17, so sources 18 to 31 must be caught before indexing.
const OperandText& OperandOf(uint8_t code) {
    static const OperandText kZero = {"0", "0"};
    const uint8_t source = code & MUX_MASK;
    return source < 18 ? kOperands[source] : kZero;
}

const char kProgramHead[] = "!!ARBfp1.0\n"
                            "#Declarations\n"
                            "%s\n"
                            "TEMP t0;\n"
                            "TEMP t1;\n"
                            "TEMP comb;\n"
                            "TEMP comb2;\n"
                            "\n"
                            "ATTRIB coord0 = fragment.texcoord[0];\n"
                            "ATTRIB coord1 = fragment.texcoord[1];\n"
                            "ATTRIB shade = fragment.color;\n"
                            "\n"
                            "OUTPUT out = result.color;\n"
                            "\n"
                            "#Instructions\n"
                            "TEX t0, coord0, texture[0], 2D;\n"
                            "TEX t1, coord1, texture[1], 2D;\n"
                            "\n"
                            "# N64 cycle 1, result is in comb\n";

// Measures the text with a null buffer, then prints it. The formats use one to four of the five
// arguments; snprintf ignores the surplus, so the defaults can be empty.
void AppendFormatted(std::string& text, const char* format, const char* m, const char* x,
                     const char* y = "", const char* z = "", const char* w = "") {
    const int size = std::snprintf(nullptr, 0, format, m, x, y, z, w);
    if (size <= 0) return;
    const size_t at = text.size();
    // snprintf also writes a terminating null, so the string gets one extra character for the call
    // and loses it afterwards.
    text.resize(at + size_t(size) + 1);
    std::snprintf(&text[at], size_t(size) + 1, format, m, x, y, z, w);
    text.resize(at + size_t(size));
}

// Odd channels are alpha, even ones colour. Channel 2 must come before channel 3: a colour input
// reading comb.a in the second cycle then still gets the first cycle's alpha.
void AppendChannel(std::string& text, const CombinerMux& mux, int channel) {
    const bool alpha = (channel & 1) != 0;
    const char* m = alpha ? "a" : "rgb";
    const uint8_t* in = mux.Channel(channel);
    auto operand = [&](int i) {
        return alpha ? GetFragmentProgramAlphaOperand(in[i])
                     : GetFragmentProgramColorOperand(in[i]);
    };
    const char *A = operand(0), *B = operand(1), *C = operand(2), *D = operand(3);
    switch (mux.channelTypes[channel]) {
    case CM_FMT_TYPE_NOT_USED:
        // No instruction is written, so comb keeps what the earlier cycle left there.
        text += "\n";
        break;
    case CM_FMT_TYPE1_D:
        AppendFormatted(text, "MOV comb.%s, %s;\n", m, D);
        break;
    case CM_FMT_TYPE3_A_MOD_C:
        AppendFormatted(text, "MUL comb.%s, %s, %s;\n", m, A, C);
        break;
    case CM_FMT_TYPE2_A_ADD_D:
        AppendFormatted(text, "ADD_SAT comb.%s, %s, %s;\n", m, A, D);
        break;
    case CM_FMT_TYPE4_A_SUB_B:
        AppendFormatted(text, "SUB comb.%s, %s, %s;\n", m, A, B);
        break;
    case CM_FMT_TYPE5_A_MOD_C_ADD_D:
        AppendFormatted(text, "MAD_SAT comb.%s, %s, %s, %s;\n", m, A, C, D);
        break;
    case CM_FMT_TYPE6_A_LERP_B_C:
        // LRP takes the weight first: C * A + (1 - C) * B equals (A - B) * C + B.
        AppendFormatted(text, "LRP_SAT comb.%s, %s, %s, %s;\n", m, C, A, B);
        break;
    default:
        // The difference goes to comb2 because C or D may still read comb. It is not saturated, so
        // a negative A - B survives: 0.2 - 0.6, times 0.5, plus 0.5 gives 0.3.
        AppendFormatted(text, "SUB comb2.%s, %s, %s;\n", m, A, B);
        AppendFormatted(text, "MAD_SAT comb.%s, comb2, %s, %s;\n", m, C, D);
        break;
    }
}

} // namespace

const char* GetFragmentProgramColorOperand(uint8_t code) {
    const OperandText& t = OperandOf(code);
    return (code & MUX_ALPHAREPLICATE) ? t.alpha : t.plain;
}

// The .a write mask already selects the operand's alpha component, so the replicate flag needs no
// handling.
const char* GetFragmentProgramAlphaOperand(uint8_t code) {
    return OperandOf(code).plain;
}

void GenerateFragmentProgramText(CombinerMux& mux, bool fogEnabled, std::string& text) {
    // ClassifyChannels skips channels marked as unused, so marks from an earlier pass must go
    // first.
    for (int32_t& type : mux.channelTypes)
        type = CM_FMT_TYPE_NOT_CLASSIFIED;
    // The qualified call keeps out an override such as StageMux's, which reorders inputs.
    // Complements stay off because the operand texts ignore that flag.
    mux.CombinerMux::ClassifyChannels(false);
    text.clear();
    AppendFormatted(text, kProgramHead, fogEnabled ? "OPTION ARB_fog_linear;" : "\n", "");
    for (int channel = 0; channel < 4; channel++)
        AppendChannel(text, mux, channel);
    text += "MOV out, comb;\nEND\n\n";
}

bool FragmentProgramFogEnabled() {
    return g_rsp.fogOn != 0 && g_rdp.blenderFlag != 0;
}
