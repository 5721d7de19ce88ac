// The fragment-program combiner checked by recording what it sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combiner/opengl/opengl_fragment_program_combiner.h"
#include "recorded_combiner_fixture.h"

namespace {

// This list names GL_ARB_fragment_program; with the entry points installed as well,
// fragmentProgramSupported comes out as 1. The last test leaves the name out and gets 0 although
// the entry points are there.
constexpr const char* kProgramExtensions =
    "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_fragment_program";
// PRIM times the texel, plus ENV; alpha the texel.
constexpr CombineCycle kTexelPrimEnv{1, 15, 3, 5, 7, 7, 7, 1};

// Each test starts from an initialised combiner and an empty call log, so its counts cover what
// the test itself causes. As a member of the derived fixture, the combiner is destroyed before
// anything the base fixture holds.
class FragmentProgramRecorded : public RecordedCombinerTest {
  protected:
    void SetUp() override {
        RecordedCombinerTest::SetUp();
        // The extension list and the entry points have to be in place before InitializeDevice,
        // since support is checked right after it.
        Extensions(kProgramExtensions);
        rec.InstallProgramEntryPoints();
        combiner = std::make_unique<OpenGLFragmentProgramCombiner>(&renderer);
        ASSERT_TRUE(combiner->InitializeDevice());
        ASSERT_EQ(combiner->fragmentProgramSupported, 1);
        // This empties the call log alone: programTexts, enabled and pendingErrors keep what they
        // hold.
        rec.Clear();
    }
    // Both flags move together, so the tests cover fog fully on and fully off, not the states in
    // between.
    void Fog(bool on) {
        g_rsp.fogOn = on;
        g_rdp.blenderFlag = on;
    }
    std::unique_ptr<OpenGLFragmentProgramCombiner> combiner;
};

TEST_F(FragmentProgramRecorded, TheFogStateChoosesTheProgram) {
    Select(*combiner, kTexelTimesShade, kTexelTimesShade);
    combiner->ApplyMuxCombiner();
    // No new Select follows, so the apply itself has to notice the fog and look for a program by
    // mode and fog together.
    Fog(true);
    combiner->ApplyMuxCombiner();
    ASSERT_EQ(combiner->programs.size(), 2u);
    // The recorder adds one text per glProgramStringARB, so text n belongs to programs[n] as long
    // as each entry is compiled once.
    ASSERT_EQ(rec.programTexts.size(), 2u);
    EXPECT_EQ(rec.programTexts[0].find("OPTION ARB_fog_linear;"), std::string::npos);
    EXPECT_NE(rec.programTexts[1].find("OPTION ARB_fog_linear;"), std::string::npos);
    EXPECT_EQ(combiner->programs[0].fogEnabled, 0);
    EXPECT_EQ(combiner->programs[1].fogEnabled, 1);
    EXPECT_NE(combiner->programs[0].programId, combiner->programs[1].programId);
    // Back without fog: the first program again, nothing compiled.
    Fog(false);
    // The second program was bound last, so this apply has to bind the first one again; clearing
    // the log makes that bind the single one found below.
    rec.Clear();
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(rec.Count("glGenProgramsARB"), 0);
    EXPECT_EQ(Calls("glBindProgramARB"),
              std::vector<std::string>{"glBindProgramARB " +
                                       std::to_string(combiner->programs[0].programId)});
    // 0x8804 is GL_FRAGMENT_PROGRAM_ARB.
    EXPECT_TRUE(rec.Has("glEnable 0x8804"));
}

TEST_F(FragmentProgramRecorded, ConstantsAtEveryDrawTheProgramOnChanges) {
    // The components differ within each colour, so a swapped channel or a swapped register shows
    // in the log.
    const float env[4] = {0.25f, 0.5f, 0.75f, 1}, prim[4] = {1, 0.5f, 0, 0.25f};
    std::memcpy(g_rdp.environmentColorFloat, env, sizeof env);
    std::memcpy(g_rdp.primitiveColorFloat, prim, sizeof prim);
    // The fractions are scaled by 1/255: 51 / 255 = 0.2 and 204 / 255 = 0.8, each repeated in all
    // four components of parameters 3 and 4.
    g_rdp.lodFraction = 51;
    g_rdp.primitiveLodFraction = 204;
    Select(*combiner, kTexelPrimEnv, kTexelPrimEnv);
    // The comparison includes the order: ENV in parameter 1, PRIM in 2, the two LOD fractions in 3
    // and 4, then the constants zero in 0 and one in 6.
    const std::vector<std::string> constants = {"glProgramEnvParameter4fvARB 1 0.25 0.5 0.75 1",
                                                "glProgramEnvParameter4fvARB 2 1 0.5 0 0.25",
                                                "glProgramEnvParameter4fvARB 3 0.2 0.2 0.2 0.2",
                                                "glProgramEnvParameter4fvARB 4 0.8 0.8 0.8 0.8",
                                                "glProgramEnvParameter4fvARB 0 0 0 0 0",
                                                "glProgramEnvParameter4fvARB 6 1 1 1 1"};
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(Calls("glProgramEnvParameter4fvARB"), constants);
    EXPECT_EQ(rec.Count("glGenProgramsARB"), 1);
    EXPECT_EQ(rec.Count("glBindProgramARB"), 2); // made, then set up
    ASSERT_EQ(rec.programTexts.size(), 1u);
    // MAD multiplies its first two operands and adds the third, and _SAT clamps to 0..1. With the
    // colours above, red is t0 * 1 + 0.25 and blue is t0 * 0 + 0.75.
    EXPECT_NE(rec.programTexts[0].find("MAD_SAT comb.rgb, t0, program.env[2], program.env[1];"),
              std::string::npos)
        << rec.programTexts[0];

    rec.Clear();
    // Both flags are raised by hand, and the apply has to lower them again; the checks below read
    // them back.
    g_primEnvColorChanged = 1;
    g_texturesChanged = 1;
    combiner->ApplyMuxCombiner(); // the same mode: only the constants
    EXPECT_EQ(Calls("glProgramEnvParameter4fvARB"), constants);
    EXPECT_EQ(rec.Count("glBindProgramARB"), 0);
    EXPECT_EQ(g_primEnvColorChanged, 0);
    EXPECT_EQ(g_texturesChanged, 0);

    rec.Clear();
    // Mode and fog are unchanged, so this flag alone brings the bind and the enable back. The
    // existing entry is found, hence no new program name.
    combiner->copyOrFillCycle = 1; // back from a copy cycle: the program again
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(rec.Count("glBindProgramARB"), 1);
    EXPECT_TRUE(rec.Has("glEnable 0x8804"));
    EXPECT_EQ(rec.Count("glGenProgramsARB"), 0);
}

TEST_F(FragmentProgramRecorded, SetUpsWithoutAModeRunWithTheProgramOff) {
    // A mode goes first so that the program is on when the loop starts. None is set up between the
    // passes, so each set-up must send the glDisable even if an earlier pass already did.
    Select(*combiner, kTexelTimesShade, kTexelTimesShade);
    combiner->ApplyMuxCombiner();
    for (int which = 0; which < 4; ++which) {
        rec.Clear();
        switch (which) {
        case 0:
            combiner->PrepareTextureDraw(0);
            break;
        case 1:
            combiner->ApplyCopyCycle();
            break;
        case 2:
            combiner->ApplyFillCycle();
            break;
        default:
            combiner->ApplyNormalCombiner();
            break;
        }
        // front() on an empty vector is undefined, so the test stops here if nothing was sent.
        ASSERT_FALSE(rec.calls.empty()) << which;
        EXPECT_EQ(rec.calls.front(), "glDisable 0x8804") << which;
    }
}

TEST_F(FragmentProgramRecorded, ARejectedProgramIsReleasedAndTheModeTakesTheTextureEnvironment) {
    // Any value of 0 or more makes the recorder queue GL_INVALID_OPERATION at glProgramStringARB
    // and report this position, so it has to be set before the apply.
    rec.programErrorPosition = 12;
    Select(*combiner, kTexelTimesShade, kTexelTimesShade);
    combiner->ApplyMuxCombiner();
    // The rejected program keeps its entry: programId 0 marks the failure and environmentSetting
    // is the index of its replacement in settings.
    ASSERT_EQ(combiner->programs.size(), 1u);
    const std::vector<std::string> made = Calls("glGenProgramsARB");
    ASSERT_EQ(made.size(), 1u);
    // The recorder's name counter runs on from test to test, so the name is cut from the log line:
    // "glGenProgramsARB 105" gives "105".
    const std::string name = made[0].substr(std::string("glGenProgramsARB ").size());
    EXPECT_TRUE(rec.Has("glDeleteProgramsARB " + name));
    EXPECT_EQ(combiner->programs[0].programId, 0u);
    ASSERT_EQ(combiner->programs[0].environmentSetting, 0);
    ASSERT_EQ(combiner->settings.size(), 1u);
    EXPECT_EQ(combiner->settings[0].units[0].colorOp, GLuint(GL_MODULATE));
    // Drawn with the unit set-up, the program off.
    EXPECT_TRUE(rec.Has("glTexEnvi 0x8571 0x2100")); // GL_COMBINE_RGB_ARB GL_MODULATE
    EXPECT_EQ(rec.Count("glEnable 0x8804"), 0);
    EXPECT_TRUE(rec.Has("glDisable 0x8804"));
    EXPECT_EQ(rec.Count("glProgramEnvParameter4fvARB"), 0);
    // Remembered: not compiled again.
    rec.Clear();
    // The flag forces the set-up out again, so the glTexEnvi found below is a fresh one. The error
    // position still stands, yet no compile is attempted because the entry remembers the result.
    combiner->copyOrFillCycle = 1;
    combiner->ApplyMuxCombiner();
    EXPECT_EQ(rec.Count("glProgramStringARB"), 0);
    EXPECT_TRUE(rec.Has("glTexEnvi 0x8571 0x2100"));
    EXPECT_EQ(combiner->programs.size(), 1u);
}

TEST_F(FragmentProgramRecorded, TheProgramsGoWithTheCombiner) {
    Select(*combiner, kTexelTimesShade, kTexelTimesShade);
    combiner->ApplyMuxCombiner();
    Select(*combiner, kTexelPrimEnv, kTexelPrimEnv);
    combiner->ApplyMuxCombiner();
    ASSERT_EQ(combiner->programs.size(), 2u);
    // The names are copied before reset() destroys the list. One line per program is expected, in
    // list order; the recorder logs just the first name of a call, so one call deleting both would
    // not match.
    const std::vector<std::string> expected = {
        "glDeleteProgramsARB " + std::to_string(combiner->programs[0].programId),
        "glDeleteProgramsARB " + std::to_string(combiner->programs[1].programId)};
    rec.Clear();
    combiner.reset();
    EXPECT_EQ(Calls("glDeleteProgramsARB"), expected);
}

// The plain fixture is used because FragmentProgramRecorded asserts in SetUp that programs are
// supported.
TEST_F(RecordedCombinerTest, FragmentProgramCombinerWithoutTheExtensionIsTheExtensionCombiner) {
    Extensions("GL_ARB_multitexture GL_ARB_texture_env_combine");
    rec.InstallProgramEntryPoints(); // present, yet never called
    OpenGLFragmentProgramCombiner combiner(&renderer);
    ASSERT_TRUE(combiner.InitializeDevice());
    EXPECT_EQ(combiner.fragmentProgramSupported, 0);
    EXPECT_NE(dynamic_cast<OpenGLExtensionMux*>(combiner.mux), nullptr);
    Select(combiner, kTexelTimesShade, kTexelTimesShade);
    combiner.ApplyMuxCombiner();
    combiner.PrepareTextureDraw(0);
    EXPECT_EQ(combiner.settings.size(), 1u);
    EXPECT_TRUE(combiner.programs.empty());
    EXPECT_TRUE(rec.Has("glTexEnvi 0x8571 0x2100"));
    // The log was not cleared, so InitializeDevice is covered too. "Program" occurs in the name of
    // each entry point installed above, and 0x8804 catches an enable or disable of the capability.
    for (const std::string& call : rec.calls) {
        EXPECT_EQ(call.find("Program"), std::string::npos) << call;
        EXPECT_EQ(call.find("0x8804"), std::string::npos) << call;
    }
}

} // namespace
