/*
 * Pins the ps.1.1 text made from a combiner mode, character for character. A mode is either filled
 * in by hand or decoded from command words and prepared, and both routes end in the Text helper,
 * which builds the shader into a fixed buffer. In that text the first cycle writes r1 and the
 * second reads r1 and writes r0, with a subtract and a saturating multiply-add for each channel.
 * The texel flags have to be set along with the inputs, because they decide which tex lines
 * appear. Operand lookup, short buffers and the note for a refused shader are tested apart from
 * this route.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/shading_scenes.h"
#include "combiner/combiner_mux.h"
#include "combiner/direct3d_pixel_shader_text.h"
#include "mux_fixture.h"

namespace {

// The two definitions supply the constants ZERO and ONE, which ps.1.1 has no literals for, so mode
// colours start at c2.
constexpr const char* kHeader = "ps.1.1\n"
                                "def c0, 0.0, 0.0, 0.0, 0.0\n"
                                "def c1, 1.0, 1.0, 1.0, 1.0\n";

// A refused build fails the test but does not stop it; the buffer then starts with a terminator
// and the caller gets an empty string.
std::string Text(const CombinerMux& m) {
    char out[kPixelShaderTextSize];
    EXPECT_TRUE(BuildPixelShaderText(m, out, sizeof out));
    return out;
}

constexpr uint8_t A = MUX_ALPHAREPLICATE, C = MUX_COMPLEMENT;

// Each channel becomes r = A - B, then r = r * C + D clamped to 0..1. In the first case a texel of
// 0.8 and a shade of 0.5 give (0.8 - 0) * 0.5 + 0 = 0.4 in r1, and the second cycle yields (0 - 0)
// * 0 + 0.4 = 0.4 in r0.
struct TextCase {
    const char* what;
    MuxInputs color0, alpha0, color1, alpha1;
    bool texel0, texel1;
    const char* body; // the text after the header
};

// Worked from the operand table: colour instructions take the replicated form under 0x40,
// alpha instructions never; complements are not expressed.
const TextCase kTextCases[] = {
    {"texture times shade, passed through the second cycle",
     {MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0},
     {MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0},
     {MUX_0, MUX_0, MUX_0, MUX_COMBINED},
     {MUX_0, MUX_0, MUX_0, MUX_COMBINED},
     true,
     false,
     "tex t0\n"
     "sub r1.rgb,     t0, c0\n"
     "mad_sat r1.rgb, r1, v0, c0\n"
     "sub r1.a,     t0, c0\n"
     "mad_sat r1.a, r1, v0, c0\n"
     "sub r0.rgb,     c0, c0\n"
     "mad_sat r0.rgb, r0, c0, r1\n"
     "sub r0.a,     c0, c0\n"
     "mad_sat r0.a, r0, c0, r1\n"},
    {"texel 1 alone, replicated and complemented inputs",
     {uint8_t(MUX_TEXEL1 | A), uint8_t(MUX_PRIM | C), uint8_t(MUX_ENV | A), MUX_K5},
     {uint8_t(MUX_TEXEL1 | A), MUX_UNK, MUX_LODFRAC, uint8_t(MUX_ENV | A | C)},
     {MUX_COMBINED, uint8_t(MUX_COMBINED | A), MUX_PRIMLODFRAC, uint8_t(MUX_SHADE | A)},
     {MUX_COMBINED, MUX_ENV, MUX_PRIM, MUX_COMBALPHA},
     false,
     true,
     "tex t1\n"
     "sub r1.rgb,     t1.a, c2\n"
     "mad_sat r1.rgb, r1, c3.a, c1\n"
     "sub r1.a,     t1, c0\n"
     "mad_sat r1.a, r1, c4, c3\n"
     "sub r0.rgb,     r1, r1.a\n"
     "mad_sat r0.rgb, r0, c5, v0.a\n"
     "sub r0.a,     r1, c3\n"
     "mad_sat r0.a, r0, c2, r1.a\n"},
    {"both texels, the sources' alphas and codes no decoder makes",
     {MUX_TEXEL0, MUX_TEXEL1, uint8_t(MUX_PRIM | A), MUX_1},
     {MUX_SHADE, MUX_TEXEL1, uint8_t(MUX_COMBALPHA | A), 0x1F},
     {MUX_T0_ALPHA, MUX_T1_ALPHA, MUX_PRIM_ALPHA, MUX_SHADE_ALPHA},
     {MUX_ENV_ALPHA, 0x12, uint8_t(MUX_TEXEL0 | MUX_NEG), uint8_t(0x1E | A)},
     true,
     true,
     "tex t0\n"
     "tex t1\n"
     "sub r1.rgb,     t0, t1\n"
     "mad_sat r1.rgb, r1, c2.a, c1\n"
     "sub r1.a,     v0, t1\n"
     "mad_sat r1.a, r1, r1.a, c0\n"
     "sub r0.rgb,     t0.a, t1.a\n"
     "mad_sat r0.rgb, r0, c2.a, v0.a\n"
     "sub r0.a,     c3.a, c0\n"
     "mad_sat r0.a, r0, t0, c0\n"},
};

TEST(PixelShaderText, ExactTextsOfATableOfModes) {
    for (const TextCase& c : kTextCases) {
        CombinerMux m;
        SetChannels(m, c.color0, c.alpha0, c.color1, c.alpha1);
        // The flags are not derived from the inputs here, so a row must state them to match the
        // tex lines in its body.
        m.texel0Used = c.texel0;
        m.texel1Used = c.texel1;
        EXPECT_EQ(Text(m), std::string(kHeader) + c.body) << c.what;
    }
}

TEST(PixelShaderText, ComplementFlagsGiveTheSameText) {
    CombinerMux plain, complemented;
    SetChannels(plain, {MUX_TEXEL0, MUX_PRIM, MUX_SHADE, MUX_ENV},
                {MUX_TEXEL0, MUX_0, MUX_1, MUX_0}, {MUX_COMBINED, MUX_0, MUX_ENV, MUX_0},
                {MUX_COMBINED, MUX_0, MUX_PRIM, MUX_0});
    complemented.CopyFrom(plain);
    // Flagging all sixteen inputs covers both instructions and both cycles at once.
    for (int i = 0; i < 16; i++)
        complemented.inputs[i] |= MUX_COMPLEMENT;
    // Both modes get the same flag, which leaves the complement bits as the only difference that
    // could reach the text.
    plain.texel0Used = complemented.texel0Used = 1;
    EXPECT_EQ(Text(complemented), Text(plain));
}

TEST(PixelShaderText, EveryInputCodeHasAnOperand) {
    // Codes 18 to 31 never come from the decoder: they read zero in either instruction.
    for (int code = 18; code < 32; code++) {
        EXPECT_STREQ(GetPixelShaderColorOperand(uint8_t(code)), "c0") << code;
        EXPECT_STREQ(GetPixelShaderColorOperand(uint8_t(code | A | C)), "c0") << code;
        EXPECT_STREQ(GetPixelShaderAlphaOperand(uint8_t(code)), "c0") << code;
    }
    // With all flag bits set the code is still 31, so this checks that flags are removed before
    // the lookup.
    EXPECT_STREQ(GetPixelShaderColorOperand(0xFF), "c0");
    // The combined alpha reads r1.a without a replicate flag. An alpha instruction works on alpha
    // anyway, so there the flag is dropped and the operand stays plain r1.
    EXPECT_STREQ(GetPixelShaderColorOperand(MUX_COMBALPHA), "r1.a");
    EXPECT_STREQ(GetPixelShaderAlphaOperand(uint8_t(MUX_COMBINED | A)), "r1");
}

TEST(PixelShaderText, ATextThatDoesNotFitIsRefusedNotCut) {
    CombinerMux m;
    SetChannels(m, {MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0}, {MUX_0, MUX_0, MUX_0, MUX_SHADE},
                {MUX_0, MUX_0, MUX_0, MUX_COMBINED}, {MUX_0, MUX_0, MUX_0, MUX_COMBINED});
    m.texel0Used = 1;
    const std::string full = Text(m);
    // The smallest buffer that fits, one byte more than the text for its terminator. The next one
    // is a byte shorter and must be refused.
    std::string room(full.size() + 1, 'x');
    EXPECT_TRUE(BuildPixelShaderText(m, room.data(), room.size()));
    EXPECT_EQ(std::string(room.c_str()), full);
    std::string tight(full.size(), 'x'); // no room for the terminator
    EXPECT_FALSE(BuildPixelShaderText(m, tight.data(), tight.size()));
    // The buffer was filled with x, so a terminator in front proves that the failed call cleared
    // it.
    EXPECT_EQ(tight[0], '\0');
    // With no buffer at all there is not even room for the terminator, and the call must fail
    // without writing.
    EXPECT_FALSE(BuildPixelShaderText(m, nullptr, 0));
}

class PixelShaderTextOfModes : public CombinerGlobalsTest {};

// The words through the pixel-shader combiner's preparation (decode, game fixes, the
// shader simplification), then the text.
std::string TextOfMode(uint32_t mux0, uint32_t mux1) {
    // Decoding comes first because the other two steps work on its inputs. Options in
    // g_currentGameOptions influence this path, so a test sets them before calling.
    ShaderMux m;
    m.Decode(mux0, mux1);
    m.ApplyGameFixes();
    m.Simplify();
    return Text(m);
}

TEST_F(PixelShaderTextOfModes, TwoCycleModeWithPrimitiveAndEnvironmentColours) {
    // Shade x prim, then env x prim alpha + combined; alpha shade through both cycles.
    const CombineCycle first{kCcShade, kCcZeroB, kCcPrim, kCcZeroD,
                             kAcZero,  kAcZero,  kAcZero, kAcShade};
    const CombineCycle second{kCcEnv,  kCcZeroB, kCcPrimAlphaC, kCcCombined,
                              kAcZero, kAcZero,  kAcZero,       kAcCombined};
    const DisplayCommand c = SetCombineCommand(first, second);
    // The mask keeps the 24 mode bits and drops the command byte. With shade 0.5, prim 0.4, prim
    // alpha 0.6 and env 0.5, the first cycle gives 0.5 * 0.4 = 0.2 and the second 0.5 * 0.6 + 0.2
    // = 0.5.
    EXPECT_EQ(TextOfMode(c.first & 0x00FFFFFF, c.second), std::string(kHeader) +
                                                              "sub r1.rgb,     v0, c0\n"
                                                              "mad_sat r1.rgb, r1, c2, c0\n"
                                                              "sub r1.a,     c0, c0\n"
                                                              "mad_sat r1.a, r1, c0, v0\n"
                                                              "sub r0.rgb,     c3, c0\n"
                                                              "mad_sat r0.rgb, r0, c2.a, r1\n"
                                                              "sub r0.a,     c0, c0\n"
                                                              "mad_sat r0.a, r0, c0, r1\n");
}

TEST_F(PixelShaderTextOfModes, FirstCycleCombinedReadsTheShadeAndTexture1HackReadsTexel0) {
    // Cycle 1: (combined - 0) x texel1 + 0, alpha combined; cycle 2: texel1 alone.
    const CombineCycle first{kCcCombined, kCcZeroB, 2, kCcZeroD, kAcZero, kAcZero, kAcZero, 0};
    const CombineCycle second{kCcZeroA, kCcZeroB, kCcZeroC, 2, kAcZero, kAcZero, kAcZero, 2};
    const DisplayCommand c = SetCombineCommand(first, second);
    // The percent signs stand for the texel number, the one part of the second cycle that the
    // option changes.
    const std::string cycle2 = "sub r0.rgb,     c0, c0\n"
                               "mad_sat r0.rgb, r0, c0, t%\n"
                               "sub r0.a,     c0, c0\n"
                               "mad_sat r0.a, r0, c0, t%\n";
    // Fills the number into a copy, so the template can serve both expectations.
    auto expect = [&](const char* texelLine, char secondTexel) {
        std::string tail = cycle2;
        for (char& ch : tail)
            if (ch == '%') ch = secondTexel;
        return std::string(kHeader) + texelLine +
               "sub r1.rgb,     v0, c0\n"
               "mad_sat r1.rgb, r1, t1, c0\n"
               "sub r1.a,     c0, c0\n"
               "mad_sat r1.a, r1, c0, v0\n" +
               tail;
    };
    // Nothing precedes the first cycle, so its combined input turns into v0. Only texel 1 is read,
    // and t0 gets no tex line.
    EXPECT_EQ(TextOfMode(c.first & 0x00FFFFFF, c.second), expect("tex t1\n", '1'));
    // With the option on, the second cycle reads t0 while the first keeps t1, so both tex lines
    // are needed.
    g_currentGameOptions.Texture1Hack = 1;
    EXPECT_EQ(TextOfMode(c.first & 0x00FFFFFF, c.second), expect("tex t0\ntex t1\n", '0'));
}

TEST(PixelShaderText, FailureNoteCarriesTheMessagesAndTheTextWithinItsBuffer) {
    char note[64];
    FormatShaderFailureNote(note, sizeof note, "pixel", "error X1: bad", "ps.1.1\nmov r0, v0\n");
    EXPECT_STREQ(note, "pixel shader refused: error X1: bad\nps.1.1\nmov r0, v0\n");
    const std::string longText(500, 'y');
    // Unlike the shader text, a note that is too long is cut: 63 characters remain, 24 of them the
    // heading and 39 from the text. Null messages count as empty.
    FormatShaderFailureNote(note, sizeof note, "vertex", nullptr, longText.c_str());
    EXPECT_EQ(std::strlen(note), sizeof note - 1);
    EXPECT_EQ(std::string(note).substr(0, 24), "vertex shader refused: \n");
    // One byte holds just the terminator.
    FormatShaderFailureNote(note, 1, "pixel", "x", "y");
    EXPECT_EQ(note[0], '\0');
}

} // namespace
