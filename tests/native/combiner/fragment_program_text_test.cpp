// The fragment-program texts of combine modes, checked by hand against the modes.
#include <gtest/gtest.h>

#include <string>

#include "combiner/fragment_program_text.h"
#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

// These pieces wrap each expected body, and the comparison is exact, so every space and blank line
// counts. The head declares all temporaries and samples both textures even for a mode that reads
// neither texel.
const std::string kHeadStart = "!!ARBfp1.0\n#Declarations\n";
const std::string kHeadEnd = "TEMP t0;\nTEMP t1;\nTEMP comb;\nTEMP comb2;\n\n"
                             "ATTRIB coord0 = fragment.texcoord[0];\n"
                             "ATTRIB coord1 = fragment.texcoord[1];\n"
                             "ATTRIB shade = fragment.color;\n\n"
                             "OUTPUT out = result.color;\n\n"
                             "#Instructions\n"
                             "TEX t0, coord0, texture[0], 2D;\n"
                             "TEX t1, coord1, texture[1], 2D;\n\n"
                             "# N64 cycle 1, result is in comb\n";
// This is the only write to out, so a body has to leave its final value in comb, whatever it keeps
// in comb2 on the way.
const std::string kTail = "MOV out, comb;\nEND\n\n";

// Without fog the option line gives way to two newlines, not to nothing, so the text without fog
// is one line longer than the one with it.
std::string Program(bool fog, const std::string& body) {
    return kHeadStart + (fog ? "OPTION ARB_fog_linear;\n" : "\n\n") + kHeadEnd + body + kTail;
}

// Colour a, b, c, d and alpha a, b, c, d field values of one cycle.
struct Cycle {
    // Each group of four stands for (a - b) * c + d. The same number can select different operands
    // in different positions.
    uint32_t a, b, c, d, aa, ab, ac, ad;
};

struct ProgramRow {
    const char* what;
    Cycle first, second;
    bool fog;
    // Holds the instructions alone, without head or tail. A one-cycle body ends in two blank
    // lines. A two-cycle body ends in one and has no heading for its second cycle.
    std::string body;
};

// Field values: colour A/B 1 TEXEL0, 2 TEXEL1, 3 PRIM, 4 SHADE, 5 ENV, 6 ONE, 8 TEXEL0
// alpha, 15 ZERO, 0 COMBINED; colour C also 10 PRIM alpha, 13 LODFRAC, 15 K5, 31 ZERO;
// D and alpha fields: 0 COMBINED, 1 TEXEL0, ..., 6 ONE, 7 ZERO.
const ProgramRow kRows[] = {
    {"texel times shade, one cycle",
     {1, 15, 4, 7, 1, 7, 4, 7},
     {1, 15, 4, 7, 1, 7, 4, 7},
     false,
     "MUL comb.rgb, t0, shade;\nMUL comb.a, t0, shade;\n\n\n"},
    {"lerp of texel and shade by ENV",
     {1, 4, 5, 4, 7, 7, 7, 1},
     {1, 4, 5, 4, 7, 7, 7, 1},
     false,
     "LRP_SAT comb.rgb, program.env[1], t0, shade;\nMOV comb.a, t0;\n\n\n"},
    {"difference times PRIM, D zero",
     {1, 4, 3, 7, 7, 7, 7, 4},
     {1, 4, 3, 7, 7, 7, 7, 4},
     false,
     "SUB comb2.rgb, t0, shade;\nMAD_SAT comb.rgb, comb2, program.env[2], 0;\n"
     "MOV comb.a, shade;\n\n\n"},
    {"general form and an alpha sum",
     {1, 3, 5, 4, 1, 7, 6, 4},
     {1, 3, 5, 4, 1, 7, 6, 4},
     false,
     "SUB comb2.rgb, t0, program.env[2];\nMAD_SAT comb.rgb, comb2, program.env[1], shade;\n"
     "ADD_SAT comb.a, t0, shade;\n\n\n"},
    {"alpha of texel 0 as a colour operand",
     {2, 8, 6, 7, 2, 1, 6, 7},
     {2, 8, 6, 7, 2, 1, 6, 7},
     false,
     "SUB comb.rgb, t1, t0.a;\nSUB comb.a, t1, t0;\n\n\n"},
    {"two cycles: shade times PRIM, then ENV times PRIM alpha plus the first",
     {4, 15, 3, 7, 7, 7, 7, 4},
     {5, 15, 10, 0, 7, 7, 7, 0},
     false,
     "MUL comb.rgb, shade, program.env[2];\nMOV comb.a, shade;\n"
     "MAD_SAT comb.rgb, program.env[1], program.env[2].a, comb;\n\n"},
    {"fog, LOD fraction and K5",
     {1, 15, 13, 7, 7, 7, 7, 1},
     {0, 15, 15, 7, 7, 7, 7, 0},
     true,
     "MUL comb.rgb, t0, program.env[3];\nMOV comb.a, t0;\nMUL comb.rgb, 1, comb;\n\n"},
};

class FragmentProgramTextTest : public CombinerGlobalsTest {};

// Takes each mode from field values through encoding, decoding and simplification to text. In the
// lerp row, (TEXEL0 - SHADE) * ENV + SHADE equals ENV * TEXEL0 + (1 - ENV) * SHADE, which is what
// LRP computes with ENV as its first operand. Where the two cycles are equal, the body holds the
// instructions once.
TEST_F(FragmentProgramTextTest, ProgramsOfModes) {
    for (const ProgramRow& r : kRows) {
        // The initialiser is positional: colour then alpha of the first cycle, then the same for
        // the second.
        CombineFields f{r.first.a,   r.first.b,   r.first.c,   r.first.d,  r.first.aa, r.first.ab,
                        r.first.ac,  r.first.ad,  r.second.a,  r.second.b, r.second.c, r.second.d,
                        r.second.aa, r.second.ab, r.second.ac, r.second.ad};
        uint32_t mux0, mux1;
        EncodeCombine(f, mux0, mux1);
        ShaderMux m; // prepared as the combiner's SelectMux does
        m.Decode(mux0, mux1);
        // Decode keeps whatever types it finds, so they are set here, before Simplify works on
        // them.
        for (int32_t& t : m.channelTypes)
            t = CM_FMT_TYPE_NOT_CLASSIFIED;
        // The fixes act on decoded inputs, so they come after Decode, and before Simplify
        // rearranges those inputs.
        m.ApplyGameFixes();
        m.Simplify();
        EXPECT_EQ(m.overallType, 0) << r.what;
        // The text starts out non-empty to prove that the generator replaces the string and does
        // not append to it.
        std::string text = "left over";
        GenerateFragmentProgramText(m, r.fog, text);
        EXPECT_EQ(text, Program(r.fog, r.body)) << r.what;
    }
}

// Codes that already name an alpha, such as MUX_T0_ALPHA, keep a single ".a" in all three forms,
// and the two LOD fractions get no suffix even when alpha is replicated.
TEST_F(FragmentProgramTextTest, OperandTexts) {
    const struct {
        uint8_t code;
        const char *colour, *alphaForm, *alpha;
    } rows[] = {
        {MUX_0, "0", "0", "0"},
        {MUX_1, "1", "1", "1"},
        {MUX_COMBINED, "comb", "comb.a", "comb"},
        {MUX_TEXEL0, "t0", "t0.a", "t0"},
        {MUX_TEXEL1, "t1", "t1.a", "t1"},
        {MUX_PRIM, "program.env[2]", "program.env[2].a", "program.env[2]"},
        {MUX_SHADE, "shade", "shade.a", "shade"},
        {MUX_ENV, "program.env[1]", "program.env[1].a", "program.env[1]"},
        {MUX_COMBALPHA, "comb.a", "comb.a", "comb.a"},
        {MUX_T0_ALPHA, "t0.a", "t0.a", "t0.a"},
        {MUX_ENV_ALPHA, "program.env[1].a", "program.env[1].a", "program.env[1].a"},
        {MUX_LODFRAC, "program.env[3]", "program.env[3]", "program.env[3]"},
        {MUX_PRIMLODFRAC, "program.env[4]", "program.env[4]", "program.env[4]"},
        {MUX_K5, "1", "1", "1"},
        {MUX_UNK, "1", "1", "1"},
        {18, "0", "0", "0"},
        {31, "0", "0", "0"},
    };
    for (const auto& r : rows) {
        // The cast makes a failure print the code as a number, since a uint8_t would be streamed
        // as a character.
        EXPECT_STREQ(GetFragmentProgramColorOperand(r.code), r.colour) << int(r.code);
        EXPECT_STREQ(GetFragmentProgramColorOperand(r.code | MUX_ALPHAREPLICATE), r.alphaForm)
            << int(r.code);
        // The replicate flag adds no suffix here: an alpha instruction writes through the .a mask
        // and so takes the alpha component of each operand anyway.
        EXPECT_STREQ(GetFragmentProgramAlphaOperand(r.code | MUX_ALPHAREPLICATE), r.alpha)
            << int(r.code);
        // The complement flag does not change the text.
        EXPECT_STREQ(GetFragmentProgramColorOperand(r.code | MUX_COMPLEMENT), r.colour);
        EXPECT_STREQ(GetFragmentProgramAlphaOperand(r.code | MUX_COMPLEMENT), r.alpha);
    }
}

// Runs through all four flag pairs; only 1 and 1 may enable fog.
TEST_F(FragmentProgramTextTest, FogNeedsTheRspFlagAndTheBlendersFogInput) {
    for (int fog = 0; fog < 2; ++fog)
        for (int blender = 0; blender < 2; ++blender) {
            g_rsp.fogOn = uint8_t(fog);
            g_rdp.blenderFlag = uint8_t(blender);
            EXPECT_EQ(FragmentProgramFogEnabled(), fog && blender) << fog << blender;
        }
}

} // namespace
