// The register-combiner and four-argument combine combiners checked by recording what
// they send through their real entry points (Mesa has no register combiners).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combiner/opengl/opengl_nvidia_combiners.h"
#include "recorded_combiner_fixture.h"

namespace {

// With this list and the register-combiner entry points installed, registerCombinersSupported
// comes out as 1; the list or the entry points alone give 0.
constexpr const char* kRegisterExtensions =
    "GL_ARB_multitexture GL_ARB_texture_env_combine GL_NV_register_combiners";
constexpr const char* kCombine4Extensions =
    "GL_ARB_multitexture GL_ARB_texture_env_combine GL_NV_texture_env_combine4";
constexpr const char* kPlainExtensions = "GL_ARB_multitexture GL_ARB_texture_env_combine";

// PRIM - ENV; alpha the texel. (T0 - 0) * LODFRAC; and with PRIMLODFRAC.
constexpr CombineCycle kPrimMinusEnv{3, 5, 6, 7, 7, 7, 7, 1};
// The numbers are A, B, C, D of (A - B) * C + D, first for colour and then for alpha. For colour 1
// is texel 0, 15 and 7 are zero and 13 is the LOD fraction; alpha is (0 - 0) * 0 + texel.
constexpr CombineCycle kTexelLodFraction{1, 15, 13, 7, 7, 7, 7, 1};
// Differs from the mode above in the multiplier alone: 14 picks the primitive LOD fraction.
constexpr CombineCycle kTexelPrimLodFraction{1, 15, 14, 7, 7, 7, 7, 1};
// (T0 - SHADE) * 1 + 0; alpha the texel.
constexpr CombineCycle kTexelMinusShade{1, 4, 6, 7, 7, 7, 7, 1};

// Keeps the register-combiner calls in their order. Two prefixes are needed because the final
// combiner's call does not start with "glCombiner"; rfind at position 0 tests the start of the
// line.
std::vector<std::string> RegisterCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind("glCombiner", 0) == 0 || c.rfind("glFinalCombiner", 0) == 0) out.push_back(c);
    return out;
}

// SetUp leaves the log uncleared, because the first test checks what InitializeDevice itself has
// sent.
class RegisterCombinerRecorded : public RecordedCombinerTest {
  protected:
    void SetUp() override {
        RecordedCombinerTest::SetUp();
        Extensions(kRegisterExtensions);
        rec.InstallRegisterCombinerEntryPoints();
        ASSERT_TRUE(combiner.InitializeDevice());
    }
    // Built before SetUp runs, so the extension list and the entry points reach it through
    // InitializeDevice.
    OpenGLNvRegisterCombiner combiner{&renderer};
};

TEST_F(RegisterCombinerRecorded, AModeSendsItsCombinersAndTheFinalOne) {
    EXPECT_EQ(combiner.registerCombinersSupported, 1);
    // 0x8522 is GL_REGISTER_COMBINERS_NV: initialising the device already switches the combiners
    // on.
    EXPECT_TRUE(rec.Has("glEnable 0x8522"));
    EXPECT_TRUE(platform.messages.empty());
    rec.Clear();
    Select(combiner, kTexelTimesShade, kTexelTimesShade);
    combiner.ApplyMuxCombiner();
    // One general combiner: colour T0 x SHADE, alpha T0 x 1; the final combiner passes
    // spare 0 on (D), with its alpha (G).
    const std::vector<std::string> expected = {
        "glCombinerParameteriNV 0x854E 1",
        "glCombinerInputNV 0x8550 0x1907 0x8523 0x84C0 0x8536 0x1907",
        "glCombinerInputNV 0x8550 0x1907 0x8524 0x852C 0x8536 0x1907",
        "glCombinerInputNV 0x8550 0x1907 0x8525 0x0 0x8536 0x1907",
        "glCombinerInputNV 0x8550 0x1907 0x8526 0x0 0x8536 0x1907",
        "glCombinerInputNV 0x8550 0x1906 0x8523 0x84C0 0x8536 0x1906",
        "glCombinerInputNV 0x8550 0x1906 0x8524 0x0 0x8537 0x1906",
        "glCombinerInputNV 0x8550 0x1906 0x8525 0x0 0x8536 0x1906",
        "glCombinerInputNV 0x8550 0x1906 0x8526 0x0 0x8536 0x1906",
        "glCombinerOutputNV 0x8550 0x1907 0x852F 0x852D 0x852E 0x0 0x0 0 0 0",
        "glCombinerOutputNV 0x8550 0x1906 0x852F 0x852D 0x852E 0x0 0x0 0 0 0",
        "glFinalCombinerInputNV 0x8523 0x0 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8524 0x0 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8525 0x0 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8526 0x852E 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8527 0x0 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8528 0x0 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8529 0x852E 0x8536 0x1906",
    };
    // After the count come inputs A to D for colour and for alpha, the two outputs, then final
    // inputs A to G. Alpha's factor of one is input B reading zero (0x0) through the inverting
    // mapping 0x8537: 1 - 0 = 1. The outputs put the sum AB + CD, here T0 x SHADE + 0, into spare
    // 0 (0x852E).
    EXPECT_EQ(RegisterCalls(rec.calls), expected);
    EXPECT_EQ(combiner.nvSettings.size(), 1u);
    // The mode is kept in nvSettings, and the inherited list of texture environment settings stays
    // empty.
    EXPECT_TRUE(combiner.settings.empty());
}

TEST_F(RegisterCombinerRecorded, NothingAgainUntilAColourChangeOrACopyCycle) {
    const float prim[4] = {1, 0.5f, 0.25f, 1}, env[4] = {0, 0.25f, 0.5f, 0.75f};
    std::memcpy(g_rdp.primitiveColorFloat, prim, sizeof prim);
    std::memcpy(g_rdp.environmentColorFloat, env, sizeof env);
    Select(combiner, kPrimMinusEnv, kPrimMinusEnv);
    combiner.ApplyMuxCombiner();
    // PRIM goes to constant colour 0 (0x852A) and ENV to constant colour 1 (0x852B), in that
    // order.
    const std::vector<std::string> constants = {"glCombinerParameterfvNV 0x852A 1 0.5 0.25 1",
                                                "glCombinerParameterfvNV 0x852B 0 0.25 0.5 0.75"};
    EXPECT_EQ(Calls("glCombinerParameterfvNV"), constants);
    // Counts a full set-up without fog, the two constants included, as the measure for the set-up
    // after the copy cycle.
    const size_t everything = RegisterCalls(rec.calls).size();

    rec.Clear();
    combiner.ApplyMuxCombiner();
    EXPECT_TRUE(RegisterCalls(rec.calls).empty());

    rec.Clear();
    // With the mode unchanged, the flag lets the two constants through and nothing else; the apply
    // lowers it again.
    g_primEnvColorChanged = 1;
    combiner.ApplyMuxCombiner();
    EXPECT_EQ(RegisterCalls(rec.calls), constants);
    EXPECT_EQ(g_primEnvColorChanged, 0);

    // Back from a copy cycle with fog on: everything, and the final combiner fogs.
    g_gl.glEnable(GL_FOG);
    // The glEnable above went into the recorder's enabled set, where glIsEnabled finds the fog.
    // Clearing the log drops the line but leaves the set alone.
    rec.Clear();
    combiner.copyOrFillCycle = 1;
    combiner.ApplyMuxCombiner();
    const std::vector<std::string> sent = RegisterCalls(rec.calls);
    // The full set-up goes out first and four final-combiner inputs then override A to D. The
    // check also guards the iterator arithmetic below, which needs at least four lines.
    ASSERT_EQ(sent.size(), everything + 4);
    const std::vector<std::string> fog(sent.end() - 4, sent.end());
    const std::vector<std::string> expectedFog = {
        "glFinalCombinerInputNV 0x8523 0xB60 0x8536 0x1906",
        "glFinalCombinerInputNV 0x8524 0x852E 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8525 0xB60 0x8536 0x1907",
        "glFinalCombinerInputNV 0x8526 0x0 0x8536 0x1907"};
    // The final combiner computes A * B + (1 - A) * C + D. With A the fog factor, B spare 0, C the
    // fog colour and D zero, a factor of 0.75 gives three quarters of the result and one quarter
    // of fog.
    EXPECT_EQ(fog, expectedFog);
    // The mode was found again, not added a second time.
    EXPECT_EQ(combiner.nvSettings.size(), 1u);
}

TEST_F(RegisterCombinerRecorded, LodFractionsRideInTheSecondConstant) {
    // Scaled by 1/255, 51 becomes 0.2 and 204 becomes 0.8.
    g_rdp.lodFraction = 51;
    g_rdp.primitiveLodFraction = 204;
    Select(combiner, kTexelLodFraction, kTexelLodFraction);
    combiner.ApplyMuxCombiner();
    // Neither PRIM nor ENV is in the mode, so constant colour 0 is not sent, and constant colour 1
    // is free to carry the fraction in all four components.
    EXPECT_EQ(Calls("glCombinerParameterfvNV"),
              std::vector<std::string>{"glCombinerParameterfvNV 0x852B 0.2 0.2 0.2 0.2"});
    // Input B (0x8524) of the colour part reads constant colour 1, which multiplies the texel in A
    // by the fraction.
    EXPECT_TRUE(rec.Has("glCombinerInputNV 0x8550 0x1907 0x8524 0x852B 0x8536 0x1907"));
    rec.Clear();
    // No colour change is flagged here: a new mode is enough to have the constant sent again, now
    // with the other fraction.
    Select(combiner, kTexelPrimLodFraction, kTexelPrimLodFraction);
    combiner.ApplyMuxCombiner();
    EXPECT_EQ(Calls("glCombinerParameterfvNV"),
              std::vector<std::string>{"glCombinerParameterfvNV 0x852B 0.8 0.8 0.8 0.8"});
}

// No mode is needed first, since InitializeDevice has switched the combiners on. Each of the four
// set-ups has to send the glDisable as its first call, even when an earlier pass has done so.
TEST_F(RegisterCombinerRecorded, SetUpsWithoutAModeTurnTheCombinersOff) {
    for (int which = 0; which < 4; ++which) {
        rec.Clear();
        switch (which) {
        case 0:
            combiner.PrepareTextureDraw(0);
            break;
        case 1:
            combiner.ApplyCopyCycle();
            break;
        case 2:
            combiner.ApplyFillCycle();
            break;
        default:
            combiner.ApplyNormalCombiner();
            break;
        }
        // Stops before front() is called on an empty vector, which is undefined.
        ASSERT_FALSE(rec.calls.empty()) << which;
        EXPECT_EQ(rec.calls.front(), "glDisable 0x8522") << which;
    }
}

// Without the extension (or its entry points) the report comes once and the combiner
// is the extension combiner, calling no register-combiner entry point.
TEST_F(RecordedCombinerTest, RegisterCombinerWithoutTheExtensionIsTheExtensionCombiner) {
    // Pass 0 lists the extension without entry points, and pass 1 has the entry points without the
    // listing. The order matters: once installed, the pointers stay for the rest of the test.
    for (int entryPoints = 0; entryPoints < 2; ++entryPoints) {
        SCOPED_TRACE(entryPoints ? "not listed" : "listed, entry points missing");
        Extensions(entryPoints ? kPlainExtensions : kRegisterExtensions);
        if (entryPoints) rec.InstallRegisterCombinerEntryPoints();
        // Messages and calls start afresh in each pass, and so does the combiner, so the counts
        // are per pass.
        platform.messages.clear();
        rec.Clear();
        OpenGLNvRegisterCombiner combiner(&renderer);
        ASSERT_TRUE(combiner.InitializeDevice());
        EXPECT_EQ(combiner.registerCombinersSupported, 0);
        EXPECT_EQ(platform.messages.size(), 1u);
        // The count above is an EXPECT_, which lets the test go on, so this guards the index
        // below.
        ASSERT_FALSE(platform.messages.empty());
        EXPECT_NE(platform.messages[0].find(
                      "Your video card does not support Nvidia OpenGL extension combiner"),
                  std::string::npos);
        EXPECT_NE(dynamic_cast<OpenGLExtensionMux*>(combiner.mux), nullptr);
        Select(combiner, kTexelTimesShade, kTexelTimesShade);
        combiner.ApplyMuxCombiner();
        // A second apply shows that the report is not repeated: the message count at the end is
        // still one.
        combiner.ApplyMuxCombiner();
        combiner.PrepareTextureDraw(0);
        EXPECT_TRUE(RegisterCalls(rec.calls).empty());
        EXPECT_EQ(rec.Count("glEnable 0x8522"), 0);
        // 0x8571 with 0x2100 is GL_COMBINE_RGB_ARB set to GL_MODULATE, the extension combiner's
        // way to multiply texel and shade.
        EXPECT_TRUE(rec.Has("glTexEnvi 0x8571 0x2100"));
        EXPECT_EQ(combiner.settings.size(), 1u);
        EXPECT_TRUE(combiner.nvSettings.empty());
        EXPECT_EQ(platform.messages.size(), 1u);
    }
}

// The four-argument combine.
class Combine4Recorded : public RecordedCombinerTest {
  protected:
    void SetUp() override {
        RecordedCombinerTest::SetUp();
        Extensions(kCombine4Extensions);
        ASSERT_TRUE(combiner.InitializeDevice());
        ASSERT_EQ(combiner.combine4Supported, 1);
        // Drops the calls of the initialisation, so that UnitCalls sees the mode's own set-up.
        rec.Clear();
    }
    // The glTexEnvi calls between selecting `unit` and selecting the next one.
    std::vector<std::string> UnitCalls(unsigned unit) const {
        std::vector<std::string> out;
        // Follows the unit selections: each one turns collecting on or off, so a unit selected
        // twice gives both stretches, and calls before the first selection are left out.
        // glTexEnvfv does not match the prefix, which keeps the constants out.
        bool in = false;
        for (const std::string& c : rec.calls) {
            if (c.rfind("glActiveTextureARB ", 0) == 0)
                in = c == "glActiveTextureARB " + std::to_string(unit);
            else if (in && c.rfind("glTexEnvi", 0) == 0)
                out.push_back(c);
        }
        return out;
    }
    OpenGLTnt2Combiner combiner{&renderer};
};

TEST_F(Combine4Recorded, BothUnitsTakeFourArgumentsAndASubtractionItsFirstInputPlain) {
    Select(combiner, kTexelMinusShade, kTexelMinusShade);
    combiner.ApplyMuxCombiner();
    ASSERT_EQ(combiner.records.size(), 1u);
    // Unit 0: T0 x 1 - SHADE x 1 (the record holds T0 complemented for the subtraction);
    // alpha T0 x 1 + 0 x 0.
    const std::vector<std::string> unit0 = {
        "glTexEnvi 0x2200 0x8503", "glTexEnvi 0x8571 0x84E7", "glTexEnvi 0x8572 0x104",
        "glTexEnvi 0x8580 0x84C0", "glTexEnvi 0x8590 0x300",  "glTexEnvi 0x8581 0x0",
        "glTexEnvi 0x8591 0x301",  "glTexEnvi 0x8582 0x8577", "glTexEnvi 0x8592 0x300",
        "glTexEnvi 0x8583 0x0",    "glTexEnvi 0x8593 0x301",  "glTexEnvi 0x8588 0x84C0",
        "glTexEnvi 0x8598 0x302",  "glTexEnvi 0x8589 0x0",    "glTexEnvi 0x8599 0x303",
        "glTexEnvi 0x858A 0x0",    "glTexEnvi 0x859A 0x302",  "glTexEnvi 0x858B 0x0",
        "glTexEnvi 0x859B 0x302"};
    // The function is 0x84E7, a subtraction, and computes arg0 * arg1 - arg2 * arg3. The factors
    // of one are zero (0x0) read through the inverting operand 0x301. A texel of 0.75 and a shade
    // of 0.5 give 0.75 * 1 - 0.5 * 1 = 0.25. The texel's own operand is the plain 0x300.
    EXPECT_EQ(UnitCalls(0), unit0);
    // Unit 1 passes the result on: COMBINED x 1 + 0 x 0.
    const std::vector<std::string> unit1 = UnitCalls(1);
    // Guards the indices below. The layout is that of unit 0: the mode, the colour and alpha
    // functions, then pairs of source and operand.
    ASSERT_EQ(unit1.size(), unit0.size());
    EXPECT_EQ(unit1[0], "glTexEnvi 0x2200 0x8503");
    EXPECT_EQ(unit1[1], "glTexEnvi 0x8571 0x104");
    // 0x8578 is the previous unit's result, so unit 1 adds zero to what unit 0 has produced.
    EXPECT_EQ(unit1[3], "glTexEnvi 0x8580 0x8578");
    EXPECT_EQ(unit1[4], "glTexEnvi 0x8590 0x300");

    // A one-unit record leaves unit 1's functions alone.
    combiner.records[0].unitCount = 1;
    rec.Clear();
    combiner.UploadSetting(0);
    // Unit 1 still gets its mode, 0x8503 (GL_COMBINE4_NV), but neither functions nor sources.
    EXPECT_EQ(UnitCalls(1), std::vector<std::string>{"glTexEnvi 0x2200 0x8503"});
}

TEST_F(Combine4Recorded, EachUnitTakesTheConstantOfItsCycle) {
    const float prim[4] = {1, 0.5f, 0.25f, 1}, env[4] = {0, 0.25f, 0.5f, 0.75f};
    std::memcpy(g_rdp.primitiveColorFloat, prim, sizeof prim);
    std::memcpy(g_rdp.environmentColorFloat, env, sizeof env);
    const struct {
        CombineCycle first, second;
        // The unit's digit is glued to the front of the logged call, so one string checks both the
        // colour and the unit it went to.
        std::vector<std::string> colours; // unit, then the call
    } rows[] = {
        // T0 x PRIM, then COMBINED x SHADE: unit 0 takes PRIM.
        {{1, 15, 3, 7, 7, 7, 7, 1}, {0, 15, 4, 7, 7, 7, 7, 0}, {"0glTexEnvfv 0x2201 1 0.5 0.25 1"}},
        // T0 x SHADE, then COMBINED x ENV: unit 1 takes ENV.
        {{1, 15, 4, 7, 7, 7, 7, 1},
         {0, 15, 5, 7, 7, 7, 7, 0},
         {"1glTexEnvfv 0x2201 0 0.25 0.5 0.75"}},
    };
    for (const auto& r : rows) {
        rec.Clear();
        Select(combiner, r.first, r.second);
        combiner.ApplyMuxCombiner();
        std::vector<std::string> colours;
        // The unit last selected is tracked along the log. The 19 characters skipped below are
        // "glActiveTextureARB " with its space, which leaves the number.
        unsigned unit = 0;
        for (const std::string& c : rec.calls) {
            if (c.rfind("glActiveTextureARB ", 0) == 0) unit = unsigned(std::stoul(c.substr(19)));
            if (c.rfind("glTexEnvfv 0x2201", 0) == 0) colours.push_back(std::to_string(unit) + c);
        }
        // Each row expects exactly one constant, so the unit whose cycle uses no constant must not
        // send one.
        EXPECT_EQ(colours, r.colours);
        rec.Clear();
        combiner.ApplyMuxCombiner(); // nothing changed
        // The prefix covers glTexEnvi and glTexEnvfv, so neither functions nor constants may be
        // repeated.
        EXPECT_EQ(rec.Count("glTexEnv"), 0);
    }
}

// The plain fixture is used because Combine4Recorded asserts that the extension is supported.
TEST_F(RecordedCombinerTest, Combine4WithoutTheExtensionIsTheExtensionCombiner) {
    Extensions(kPlainExtensions);
    OpenGLTnt2Combiner combiner(&renderer);
    ASSERT_TRUE(combiner.InitializeDevice());
    EXPECT_EQ(combiner.combine4Supported, 0);
    // An ASSERT_, since the next check reads the first message.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find("Your video card does not support OpenGL TNT2 extension "
                                        "combiner, you can only use the OpenGL Ext combiner "
                                        "functions"),
              std::string::npos);
    Select(combiner, kTexelTimesShade, kTexelTimesShade);
    combiner.ApplyMuxCombiner();
    // The mode goes to the inherited settings list, and records, which holds the four-argument
    // set-ups, stays empty.
    EXPECT_TRUE(combiner.records.empty());
    ASSERT_EQ(combiner.settings.size(), 1u);
    EXPECT_TRUE(rec.Has("glTexEnvi 0x2200 0x8570")); // GL_COMBINE_ARB
    // The log was not cleared after InitializeDevice, so this also rules out the four-argument
    // mode during initialisation.
    EXPECT_EQ(rec.Count("glTexEnvi 0x2200 0x8503"), 0);
    // The extension combiner's sources: the unit's own texture without crossbar.
    EXPECT_EQ(combiner.settings[0].units[0].colorSources[0], GLuint(GL_TEXTURE));
    // Setting up a mode adds no second report.
    EXPECT_EQ(platform.messages.size(), 1u);
}

} // namespace
