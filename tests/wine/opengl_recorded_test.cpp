// OpenGL back-end set-ups checked by recording what they send.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "backend/graphics_factory.h"
#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_renderer.h"
#include "bare_factory.h"
#include "combiner/opengl/opengl_alpha_blender.h"
#include "combiner/opengl/opengl_combiners.h"
#include "dlist/rdp_state.h"
#include "opengl_gl_recorder.h"
#include "recorded_combiner_fixture.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/opengl/opengl_device_texture.h"

namespace {

// Entry-point loader with a fake lookup.
std::map<std::string, void*> g_fakeProcs;
// Every requested name goes in here in request order, whether or not it is found, so tests can
// check how many lookups ran, in what order, and that some loads ask for nothing at all.
std::vector<std::string> g_lookedUp;
// Passed on as a plain function pointer, so it cannot carry state; that is why the table and the
// log are globals.
void* FakeLookup(const char* name) {
    g_lookedUp.push_back(name);
    auto it = g_fakeProcs.find(name);
    return it == g_fakeProcs.end() ? nullptr : it->second;
}
// Makes distinct non-null addresses that are compared and never called. The 0x10000 base keeps
// them clear of the small values the loader treats as missing: Address(0) is 0x10000 and
// Address(3) is 0x10030.
void* Address(int n) {
    return reinterpret_cast<void*>(intptr_t(0x10000 + n * 16));
}

// Entry points and the lookup are process-wide, so they are reset both before and after each test;
// otherwise a pointer loaded by one test would satisfy or upset the checks of another.
class EntryPointLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetOpenGLEntryPoints();
        g_fakeProcs.clear();
        g_lookedUp.clear();
        SetOpenGLProcLookup(&FakeLookup);
    }
    void TearDown() override {
        SetOpenGLProcLookup(nullptr);
        ResetOpenGLEntryPoints();
    }
};

// Four sizes times eight kinds gives 32 names, plus the two active-texture calls makes 34. The
// running n doubles as the expected slot: size "2" starts at 8 and "f" is the third kind, so
// glMultiTexCoord2fARB is Address(10), and glActiveTextureARB follows the 32 coordinate calls as
// Address(32).
TEST_F(EntryPointLoaderTest, MultitextureFetchesAllThirtyFour) {
    int n = 0;
    for (const char* size : {"1", "2", "3", "4"})
        for (const char* kind : {"d", "dv", "f", "fv", "i", "iv", "s", "sv"})
            g_fakeProcs[std::string("glMultiTexCoord") + size + kind + "ARB"] = Address(n++);
    g_fakeProcs["glActiveTextureARB"] = Address(n++);
    g_fakeProcs["glClientActiveTextureARB"] = Address(n++);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_ARB_multitexture"), 1);
    EXPECT_EQ(g_lookedUp.size(), 34u);
    // The order is part of the check: the coordinate calls come first, so index 31 is the last of
    // them and the two active-texture names are looked up after it.
    EXPECT_EQ(g_lookedUp.front(), "glMultiTexCoord1dARB");
    EXPECT_EQ(g_lookedUp[31], "glMultiTexCoord4svARB");
    EXPECT_EQ(reinterpret_cast<void*>(glActiveTextureARB), Address(32));
    EXPECT_EQ(reinterpret_cast<void*>(glMultiTexCoord2fARB), Address(10));
}

// A failed load is not rolled back. The pointer found before the gap stays set, so one non-null
// entry point does not prove that its extension loaded; only the return value does.
TEST_F(EntryPointLoaderTest, FirstMissingPointerEndsTheLoad) {
    g_fakeProcs["glCombinerParameterfvNV"] = Address(1);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_NV_register_combiners"), 0);
    EXPECT_EQ(g_lookedUp.size(), 2u); // the second one came back null
    EXPECT_NE(glCombinerParameterfvNV, nullptr);
    EXPECT_EQ(glCombinerInputNV, nullptr);
}

// Some drivers' wglGetProcAddress reports failure with 1, 2, 3 or -1 instead of null. Storing such
// a value would later mean a call to a bogus address, so the pointer must stay null.
TEST_F(EntryPointLoaderTest, SentinelValuesCountAsMissing) {
    for (intptr_t sentinel : {intptr_t(1), intptr_t(2), intptr_t(3), intptr_t(-1)}) {
        g_fakeProcs["glBlendColorEXT"] = reinterpret_cast<void*>(sentinel);
        EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_EXT_blend_color"), 0) << sentinel;
        EXPECT_EQ(glBlendColorEXT, nullptr);
    }
    // The same extension loads once a real address is available, so earlier failures are not
    // remembered.
    g_fakeProcs["glBlendColorEXT"] = Address(3);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_EXT_blend_color"), 1);
    EXPECT_EQ(reinterpret_cast<void*>(glBlendColorEXT), Address(3));
}

// Two different outcomes that both skip the lookup: a name the loader does not accept returns 0,
// while an accepted extension that adds no functions returns 1 at once.
TEST_F(EntryPointLoaderTest, UnknownNamesAndNamesWithoutEntryPoints) {
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints(nullptr), 0);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_EXT_texture_lod"), 0);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_IBM_texture_mirrored_repeat"), 0);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_ARB_multitextur"), 0); // exact names only
    EXPECT_TRUE(g_lookedUp.empty());
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_EXT_texture_env_combine"), 1);
    EXPECT_EQ(LoadOpenGLExtensionEntryPoints("GL_EXT_blend_subtract"), 1);
    EXPECT_TRUE(g_lookedUp.empty());
}

// The blender.
TEST(OpenGLAlphaBlenderTest, SendsTheMappedFactors) {
    OpenGLCallRecorder rec;
    // The blender gets a null renderer, so the calls made here have to work without one. The whole
    // list is compared below, so any extra GL call, even one from the constructor, would fail the
    // test.
    OpenGLAlphaBlender blender(nullptr);
    // Both pairs, 5/6 and 12/13, end up as GL_SRC_ALPHA (0x302) and GL_ONE_MINUS_SRC_ALPHA
    // (0x303). Setting factors does not itself enable blending.
    blender.SetBlendFactors(5, 6);
    blender.SetBlendFactors(12, 13);
    // Opaque here means blending stays enabled with GL_ONE and GL_ZERO, which lets the source
    // replace the destination; only DisableBlending turns GL_BLEND (0xBE2) off.
    blender.EnableOpaqueBlend();
    blender.DisableBlending();
    const std::vector<std::string> expected = {"glBlendFunc 0x302 0x303", "glBlendFunc 0x302 0x303",
                                               "glEnable 0xBE2", "glBlendFunc 0x1 0x0",
                                               "glDisable 0xBE2"};
    EXPECT_EQ(rec.calls, expected);
}

// Combiners on a recorded multitexture renderer.
class CombinerTest : public RecordedCombinerTest {
  protected:
    // Fills one channel's four inputs in A, B, C, D order along with its type, and leaves the
    // other channels as they were.
    void SetChannel(CombinerMux& mux, int channel, uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                    int type) {
        uint8_t* in = mux.Channel(channel);
        in[0] = a;
        in[1] = b;
        in[2] = c;
        in[3] = d;
        // The tests' memset covers only mux.inputs, so a type has to be written here. That is why
        // some tests also call this for unused channels, with type 0.
        mux.channelTypes[channel] = type;
    }
};

// The type decides which inputs count: in the rows below 1 uses D, 2 uses A and C, 3 uses A and D,
// 4 uses A and B, and 6 uses A, B and C.
struct EnvModeCase {
    int overallType;
    uint8_t a, b, c, d;
    uint32_t expected;
};

TEST_F(CombinerTest, BasicEnvModeTable) {
    OpenGLBasicCombiner combiner(&renderer);
    const uint8_t T0 = MUX_TEXEL0, SH = MUX_SHADE, PR = MUX_PRIM, Z = MUX_0;
    const EnvModeCase cases[] = {
        {1, Z, Z, Z, T0, GL_REPLACE},
        {2, T0, Z, SH, Z, GL_MODULATE},                          // shade and texel: modulate
        {2, T0, Z, uint8_t(SH | MUX_COMPLEMENT), Z, GL_REPLACE}, // complemented shade is not plain
        {2, T0, Z, PR, Z, GL_REPLACE},                           // texel without shade
        {3, T0, Z, Z, SH, GL_BLEND},                             // no env-add
        {4, T0, SH, Z, Z, GL_BLEND},
        {6, PR, SH, T0, Z, GL_BLEND},
        {6, T0, PR, SH, Z, GL_MODULATE},
        {2, PR, Z, SH, Z, GL_MODULATE}, // no texel 0 anywhere
    };
    for (const EnvModeCase& t : cases) {
        // One combiner serves all rows, so the inputs are cleared to keep a row from seeing what
        // the previous one left in other channels.
        CombinerMux& mux = *combiner.mux;
        std::memset(mux.inputs, 0, sizeof mux.inputs);
        SetChannel(mux, COLOR_CHANNEL0, t.a, t.b, t.c, t.d, t.overallType);
        // The mode choice also depends on the type of the mux as a whole, which is stored apart
        // from the channel's own type and has to be kept in step with it.
        mux.overallType = t.overallType;
        EXPECT_EQ(combiner.ChooseEnvMode(), t.expected)
            << "type " << t.overallType << " a " << int(t.a);
    }
    // Repeats the texel-plus-shade row with env-add available: the same mux that gave GL_BLEND now
    // gives GL_ADD.
    combiner.envAddSupported = 1;
    CombinerMux& mux = *combiner.mux;
    SetChannel(mux, COLOR_CHANNEL0, T0, Z, Z, SH, 3);
    mux.overallType = 3;
    EXPECT_EQ(combiner.ChooseEnvMode(), uint32_t(GL_ADD));
}

// The mux asks for (PRIM - SHADE) * TEXEL0 + SHADE. GL_BLEND computes fragment * (1 - texel) +
// environment colour * texel, which is the same once PRIM is the environment colour: texel 0 gives
// shade and texel 1 gives prim.
TEST_F(CombinerTest, BasicLerpWithPrimUsesItAsEnvironmentColour) {
    OpenGLBasicCombiner combiner(&renderer);
    combiner.anyTexelUsed = 1;
    // Only red and alpha are set; the expected "0.5 0 0 1" relies on green and blue already being
    // 0.
    g_rdp.primitiveColorFloat[0] = 0.5f;
    g_rdp.primitiveColorFloat[3] = 1.0f;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    SetChannel(mux, COLOR_CHANNEL0, MUX_PRIM, MUX_SHADE, MUX_TEXEL0, MUX_0, 6);
    mux.overallType = 6;
    combiner.ApplyMuxCombiner();
    EXPECT_TRUE(rec.Has("glTexEnvfv 0x2201 0.5 0 0 1"));
    EXPECT_TRUE(rec.Has("glTexEnvi 0x2200 0xBE2")); // GL_TEXTURE_ENV_MODE GL_BLEND
}

// Types are given per cycle for colour and alpha, and the ops per unit. Op entries past
// expectedUnits stay zero and are not compared when the unit count is right.
struct BuildCase {
    const char* name;
    int units;
    bool combine3;
    int colorType0, colorType1, alphaType0, alphaType1;
    int expectedUnits;
    uint32_t colorOps[4];
    uint32_t alphaOps[4];
};

// A second cycle of type 0 still takes a GL_REPLACE unit, so the counts are one higher than the
// names of the first two rows suggest. In the third row the first sub-mod takes units 0 and 1 as
// subtract and modulate; only unit 2 is left for the second, which becomes a single interpolate.
TEST_F(CombinerTest, MultiUnitBuildTable) {
    const BuildCase cases[] = {
        {"mod-add without combine3 takes two units",
         4,
         false,
         5,
         0,
         1,
         0,
         3,
         {GL_MODULATE, GL_ADD, GL_REPLACE},
         {GL_REPLACE, GL_REPLACE, GL_REPLACE}},
        {"mod-add with combine3 takes one",
         4,
         true,
         5,
         0,
         1,
         0,
         2,
         {GL_MODULATE_ADD_ATI, GL_REPLACE},
         {GL_REPLACE, GL_REPLACE}},
        {"sub-mod on the last unit falls back",
         3,
         false,
         8,
         8,
         1,
         0,
         3,
         {GL_SUBTRACT_ARB, GL_MODULATE, GL_INTERPOLATE_ARB},
         {GL_REPLACE, GL_REPLACE, GL_REPLACE}},
        {"lerp then add",
         4,
         false,
         6,
         3,
         2,
         0,
         2,
         {GL_INTERPOLATE_ARB, GL_ADD},
         {GL_MODULATE, GL_REPLACE}},
    };
    for (const BuildCase& t : cases) {
        // A fresh combiner for each row starts with no settings, which is why every build must
        // return index 0.
        OpenGLExtensionCombiner combiner(&renderer);
        combiner.unitCount = t.units;
        combiner.combine3Supported = t.combine3;
        combiner.crossbarSupported = 1;
        CombinerMux& mux = *combiner.mux;
        std::memset(mux.inputs, 0, sizeof mux.inputs);
        SetChannel(mux, COLOR_CHANNEL0, MUX_TEXEL0, MUX_SHADE, MUX_PRIM, MUX_SHADE, t.colorType0);
        SetChannel(mux, COLOR_CHANNEL1, MUX_COMBINED, MUX_SHADE, MUX_TEXEL1, MUX_ENV, t.colorType1);
        SetChannel(mux, ALPHA_CHANNEL0, MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_SHADE, t.alphaType0);
        SetChannel(mux, ALPHA_CHANNEL1, MUX_0, MUX_0, MUX_0, MUX_COMBINED, t.alphaType1);
        int index = combiner.BuildSetting();
        ASSERT_EQ(index, 0) << t.name;
        const EnvCombineSetting& s = combiner.settings[0];
        EXPECT_EQ(s.unitCount, t.expectedUnits) << t.name;
        for (int k = 0; k < s.unitCount; k++) {
            EXPECT_EQ(s.units[k].colorOp, t.colorOps[k]) << t.name << " unit " << k;
            EXPECT_EQ(s.units[k].alphaOp, t.alphaOps[k]) << t.name << " unit " << k;
        }
        // Each of the first two units reads the texture of its own number, whatever the colour ops
        // are.
        EXPECT_EQ(s.units[0].textureOffset, 0);
        EXPECT_EQ(s.units[1].textureOffset, 1);
    }
}

// GL_MODULATE_ADD_ATI computes Arg0 * Arg2 + Arg1, so the added input D goes in the middle slot
// and C goes last: TEXEL0 * shade alpha + PRIM is stored as TEXEL0, PRIM, SHADE.
TEST_F(CombinerTest, ModAddArgumentsAndSourcesOnOneUnit) {
    OpenGLExtensionCombiner combiner(&renderer);
    combiner.unitCount = 4;
    combiner.combine3Supported = 1;
    combiner.crossbarSupported = 1;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    SetChannel(mux, COLOR_CHANNEL0, MUX_TEXEL0, MUX_0, uint8_t(MUX_SHADE | MUX_ALPHAREPLICATE),
               MUX_PRIM, 5);
    SetChannel(mux, COLOR_CHANNEL1, 0, 0, 0, 0, 0);
    SetChannel(mux, ALPHA_CHANNEL0, 0, 0, 0, uint8_t(MUX_TEXEL1 | MUX_COMPLEMENT), 1);
    SetChannel(mux, ALPHA_CHANNEL1, 0, 0, 0, 0, 0);
    combiner.BuildSetting();
    const EnvCombineUnit& u = combiner.settings[0].units[0];
    EXPECT_EQ(u.colorArgs[0], MUX_TEXEL0);
    EXPECT_EQ(u.colorArgs[1], MUX_PRIM);
    EXPECT_EQ(u.colorArgs[2], uint8_t(MUX_SHADE | MUX_ALPHAREPLICATE));
    EXPECT_EQ(u.colorSources[0], GLuint(GL_TEXTURE0_ARB));
    EXPECT_EQ(u.colorSources[1], GLuint(GL_CONSTANT_ARB));
    EXPECT_EQ(u.colorSources[2], GLuint(GL_PRIMARY_COLOR_ARB));
    // The alpha-replicate flag stays in the stored argument but does not affect the source; it
    // shows up only as the operand, GL_SRC_ALPHA instead of GL_SRC_COLOR.
    EXPECT_EQ(u.colorOperands[2], GLuint(GL_SRC_ALPHA));
    EXPECT_EQ(u.alphaSources[0], GLuint(GL_TEXTURE1_ARB));
    EXPECT_EQ(u.alphaOperands[0], GLuint(GL_ONE_MINUS_SRC_ALPHA));
    // A type 1 alpha needs one argument. The next slot is marked absent and gets source 0, so it
    // can be told apart from an argument that is really MUX_0.
    EXPECT_EQ(u.alphaArgs[1], kNoEnvArgument);
    EXPECT_EQ(u.alphaSources[1], 0u);
}

// The two flags are independent for colour, giving four operands. The alpha mapping yields only
// alpha operands, so there only the complement flag changes the result.
TEST_F(CombinerTest, OperandMapping) {
    EXPECT_EQ(GetCombineColorOperand(MUX_TEXEL0), GLuint(GL_SRC_COLOR));
    EXPECT_EQ(GetCombineColorOperand(MUX_TEXEL0 | MUX_COMPLEMENT), GLuint(GL_ONE_MINUS_SRC_COLOR));
    EXPECT_EQ(GetCombineColorOperand(MUX_TEXEL0 | MUX_ALPHAREPLICATE), GLuint(GL_SRC_ALPHA));
    EXPECT_EQ(GetCombineColorOperand(MUX_TEXEL0 | MUX_ALPHAREPLICATE | MUX_COMPLEMENT),
              GLuint(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(GetCombineAlphaOperand(MUX_SHADE), GLuint(GL_SRC_ALPHA));
    EXPECT_EQ(GetCombineAlphaOperand(MUX_SHADE | MUX_COMPLEMENT), GLuint(GL_ONE_MINUS_SRC_ALPHA));
}

// The three arrays run in parallel. The classes differ for MUX_ENV and MUX_LODFRAC: the first
// takes both from the constant colour, the second from textures on units 2 and 1. MUX_0, MUX_1 and
// MUX_K5 have no source of their own and come out as the primary colour.
TEST_F(CombinerTest, SourcesPerCombinerClass) {
    OpenGLExtensionCombiner extension(&renderer);
    OpenGLConstantUnitCombiner constant(&renderer);
    const uint8_t codes[] = {MUX_0, MUX_1, MUX_COMBINED, MUX_TEXEL1, MUX_ENV, MUX_LODFRAC, MUX_K5};
    const uint32_t ext[] = {GL_PRIMARY_COLOR_ARB, GL_PRIMARY_COLOR_ARB, GL_PREVIOUS_ARB,
                            GL_TEXTURE1_ARB,      GL_CONSTANT_ARB,      GL_CONSTANT_ARB,
                            GL_PRIMARY_COLOR_ARB};
    const uint32_t cu[] = {GL_PRIMARY_COLOR_ARB, GL_PRIMARY_COLOR_ARB, GL_PREVIOUS_ARB,
                           GL_TEXTURE1_ARB,      GL_TEXTURE2_ARB,      GL_TEXTURE1_ARB,
                           GL_PRIMARY_COLOR_ARB};
    for (size_t i = 0; i < sizeof codes; i++) {
        EXPECT_EQ(extension.MapColorInputToSource(codes[i]), ext[i]) << i;
        EXPECT_EQ(constant.MapAlphaInputToSource(codes[i]), cu[i]) << i;
    }
}

TEST_F(CombinerTest, TwoUnitBuildWithoutTexelOneTakesOneUnit) {
    OpenGLExtensionCombiner combiner(&renderer);
    combiner.unitCount = 2;
    combiner.crossbarSupported = 1;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    // With no second texel in use, the colour and alpha of the first cycle share one unit and the
    // empty second cycle adds none, unlike the larger builds above.
    mux.texel1Used = 0;
    SetChannel(mux, COLOR_CHANNEL0, MUX_TEXEL0, MUX_0, MUX_SHADE, MUX_0, 2);
    SetChannel(mux, ALPHA_CHANNEL0, MUX_TEXEL0, MUX_SHADE, MUX_PRIM, MUX_0, 5);
    SetChannel(mux, COLOR_CHANNEL1, 0, 0, 0, 0, 0);
    SetChannel(mux, ALPHA_CHANNEL1, 0, 0, 0, 0, 0);
    combiner.BuildSetting();
    const EnvCombineSetting& s = combiner.settings[0];
    EXPECT_EQ(s.unitCount, 1);
    EXPECT_EQ(s.units[0].colorOp, GLuint(GL_MODULATE));
    EXPECT_EQ(s.units[0].alphaOp, GLuint(GL_INTERPOLATE_ARB));
    EXPECT_EQ(s.units[0].alphaArgs[1], MUX_PRIM); // A, C, D
    // Arguments start as ZERO, never absent, so all three are sent.
    EXPECT_EQ(s.units[0].colorArgs[2], MUX_0);
    EXPECT_EQ(s.units[0].colorSources[2], GLuint(GL_PRIMARY_COLOR_ARB));
    // The same channels now need two units, because the second texel is marked as used. The new
    // build is added as settings[1], while s still names the first.
    mux.texel1Used = 1;
    mux.mux0 = 1;
    combiner.BuildSetting();
    EXPECT_EQ(combiner.settings[1].unitCount, 2);
}

// Without crossbar support a unit can sample only the texture bound to itself, named GL_TEXTURE.
// TEXEL0 and TEXEL1 therefore map to the same source on unit 0.
TEST_F(CombinerTest, WithoutCrossbarUnitsReadTheirOwnTexture) {
    OpenGLExtensionCombiner combiner(&renderer);
    combiner.unitCount = 2;
    combiner.crossbarSupported = 0;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    mux.texel1Used = 1;
    SetChannel(mux, COLOR_CHANNEL0, MUX_TEXEL1, MUX_0, MUX_TEXEL0, MUX_0, 2);
    SetChannel(mux, ALPHA_CHANNEL0, 0, 0, 0, MUX_TEXEL0, 1);
    SetChannel(mux, COLOR_CHANNEL1, MUX_COMBINED, 0, MUX_SHADE, 0, 2);
    SetChannel(mux, ALPHA_CHANNEL1, 0, 0, 0, MUX_COMBINED, 1);
    combiner.BuildSetting();
    const EnvCombineUnit& u = combiner.settings[0].units[0];
    EXPECT_EQ(u.colorSources[0], GLuint(GL_TEXTURE));
    EXPECT_EQ(u.colorSources[1], GLuint(GL_TEXTURE));
    EXPECT_EQ(u.alphaSources[0], GLuint(GL_TEXTURE));
}

TEST_F(CombinerTest, ConstantUnitCombinerAddsPassUnitsWithinTheDevice) {
    OpenGLConstantUnitCombiner combiner(&renderer);
    combiner.unitCount = 3;
    combiner.crossbarSupported = 1;
    EnvCombineSetting s = MakeEmptyEnvCombineSetting();
    s.unitCount = 2;
    for (int k = 0; k < 2; k++) {
        s.units[k].colorOp = s.units[k].alphaOp = GL_MODULATE;
        s.units[k].colorArgs[0] = MUX_TEXEL0;
        s.units[k].colorArgs[1] = MUX_TEXEL1;
        // MUX_ENV would normally become GL_TEXTURE2_ARB in this class. Next to two texels it would
        // be the unit's third texture source, so it is stored as the constant colour.
        s.units[k].colorArgs[2] = MUX_ENV;
        s.units[k].alphaArgs[0] = MUX_SHADE;
    }
    // Each flag asks for one extra unit: 2 + 2 would be 4, but unitCount limits the result to 3.
    s.usesEnv = 1;
    s.usesLodFraction = 1;
    combiner.StoreSetting(s);
    const EnvCombineSetting& stored = combiner.settings[0];
    EXPECT_EQ(stored.unitCount, 3); // one pass unit fits, the second would pass the device's 3
    EXPECT_EQ(stored.units[0].colorSources[2], GLuint(GL_CONSTANT_ARB)); // three texture sources
    // An added unit must not change the result, so it replaces its output with what the previous
    // unit produced.
    EXPECT_EQ(stored.units[2].colorOp, GLuint(GL_REPLACE));
    EXPECT_EQ(stored.units[2].colorSources[0], GLuint(GL_PREVIOUS_ARB));
    EXPECT_EQ(stored.units[2].alphaOperands[0], GLuint(GL_SRC_ALPHA));
}

TEST_F(CombinerTest, ReturningFromCopyReuploadsAndAColourChangeOnlyTheColour) {
    OpenGLExtensionCombiner combiner(&renderer);
    combiner.envCombineSupported = 1;
    combiner.unitCount = 2;
    combiner.crossbarSupported = 1;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    // The mux words stay the same through all four calls, so the setting built by the first is
    // found again and settings never grows past one.
    mux.mux0 = 0x00123456;
    mux.mux1 = 0x789ABCDE;
    SetChannel(mux, COLOR_CHANNEL0, MUX_PRIM, MUX_0, MUX_SHADE, MUX_0, 2);
    SetChannel(mux, ALPHA_CHANNEL0, 0, 0, 0, MUX_SHADE, 1);
    SetChannel(mux, COLOR_CHANNEL1, 0, 0, 0, 0, 0);
    SetChannel(mux, ALPHA_CHANNEL1, 0, 0, 0, 0, 0);
    combiner.ApplyMuxCombiner();
    EXPECT_EQ(combiner.settings.size(), 1u);
    EXPECT_GT(rec.Count("glTexEnvi 0x8571"), 0); // GL_COMBINE_RGB_ARB
    EXPECT_EQ(rec.Count("glTexEnvfv 0x2201"), 1);

    rec.Clear();
    combiner.ApplyMuxCombiner(); // nothing changed
    EXPECT_EQ(rec.Count("glTexEnvi"), 0);
    EXPECT_EQ(rec.Count("glTexEnvfv"), 0);

    rec.Clear();
    // This flag is the signal that the colours changed. The combiner sends the new constant colour
    // without touching the units' ops, then clears the flag so that the next call sends nothing.
    g_primEnvColorChanged = 1;
    combiner.ApplyMuxCombiner(); // colour only
    EXPECT_EQ(rec.Count("glTexEnvi"), 0);
    EXPECT_EQ(rec.Count("glTexEnvfv 0x2201"), 1);
    EXPECT_EQ(g_primEnvColorChanged, 0);

    rec.Clear();
    // A copy cycle leaves the units set up differently, so the cached state cannot be relied on
    // even though the mux is unchanged: ops and colour both go out again.
    combiner.copyOrFillCycle = 1;
    combiner.ApplyMuxCombiner(); // back from a copy cycle: everything again
    EXPECT_GT(rec.Count("glTexEnvi 0x8571"), 0);
    EXPECT_EQ(rec.Count("glTexEnvfv 0x2201"), 1);
    EXPECT_EQ(combiner.settings.size(), 1u);
}

TEST_F(CombinerTest, CombineOnlyUnitsGetTheWhiteTexture) {
    OpenGLExtensionCombiner combiner(&renderer);
    combiner.envCombineSupported = 1;
    combiner.unitCount = 4;
    combiner.crossbarSupported = 1;
    CombinerMux& mux = *combiner.mux;
    std::memset(mux.inputs, 0, sizeof mux.inputs);
    // Type 8 takes a subtract and a modulate unit, and the second cycle's modulate takes a third.
    // Only TEXEL0 is used, so later units have nothing of their own to sample.
    SetChannel(mux, COLOR_CHANNEL0, MUX_TEXEL0, MUX_SHADE, MUX_PRIM, MUX_SHADE, 8);
    SetChannel(mux, COLOR_CHANNEL1, MUX_COMBINED, 0, MUX_SHADE, 0, 2);
    SetChannel(mux, ALPHA_CHANNEL0, 0, 0, 0, MUX_SHADE, 1);
    SetChannel(mux, ALPHA_CHANNEL1, 0, 0, 0, MUX_COMBINED, 1);
    combiner.ApplyMuxCombiner();
    ASSERT_EQ(combiner.settings[0].unitCount, 3);
    // OpenGL treats a unit without a complete texture as switched off and skips its combine step.
    // A shared white texture keeps such units working, and it is uploaded only once.
    EXPECT_EQ(rec.Count("glTexImage2D 0x1908 1 1"), 1); // one 1x1 white texture, made once
    EXPECT_NE(renderer.boundTexture[2], 0u);
}

// The renderer.
TEST_F(CombinerTest, AlphaThresholdIsCached) {
    // Starts from a value other than 128 so that the first call has something to send. The
    // reference is scaled to 0..1: 128 / 255 is 0.5020, with GL_GEQUAL (0x206).
    renderer.alphaReference = 255;
    renderer.SetAlphaThreshold(128);
    renderer.SetAlphaThreshold(128);
    EXPECT_EQ(rec.Count("glAlphaFunc"), 1);
    EXPECT_TRUE(rec.Has("glAlphaFunc 0x206 0.5020"));
}

TEST_F(CombinerTest, DepthTestOnlyForOne) {
    // This option is global, so it is fixed at 0 to keep an earlier value from affecting the depth
    // test.
    g_currentGameOptions.ForceDepthBuffer = 0;
    renderer.EnableDepthTest(true);
    EXPECT_TRUE(rec.Has("glEnable 0xB71"));
    renderer.EnableDepthTest(false);
    EXPECT_TRUE(rec.Has("glDisable 0xB71"));
}

TEST_F(CombinerTest, TileMappingAcceptsOnlyMinusOneToOne) {
    // 2 is out of range and is ignored, leaving unit 1 on tile 1; -1 is accepted and means that
    // the unit gets no coordinates.
    renderer.SetUnitTileMapping(2, 1);
    EXPECT_EQ(renderer.unitTileMap[1], 1);
    renderer.SetUnitTileMapping(-1, 1);
    EXPECT_EQ(renderer.unitTileMap[1], -1);
    // There is no unit 9, so this must change nothing; the output below still shows unit 0 on tile
    // 0.
    renderer.SetUnitTileMapping(0, 9);
    RenderVertex v{};
    v.u0 = 0.25f;
    v.v0 = 0.5f;
    rec.Clear();
    renderer.EmitVertexTexCoords(v);
    EXPECT_EQ(rec.calls, std::vector<std::string>{"glMultiTexCoord2fvARB 0 0.25 0.5"});
    // With multitexture off, the plain call is used for the single unit.
    renderer.multitextureActive = 0;
    rec.Clear();
    renderer.EmitVertexTexCoords(v);
    EXPECT_EQ(rec.calls, std::vector<std::string>{"glTexCoord2f 0.25 0.5"});
}

// OpenGL measures y from the bottom, so the top-down bottom edge is flipped, scaled and offset:
// (240 - 240) * 2 + 10 = 10. The 320 by 240 rectangle doubles to 640 by 480.
TEST_F(CombinerTest, ScissorFromRdpAndClampedClipWindow) {
    g_displayState.scaleX = 2.0f;
    g_displayState.scaleY = 2.0f;
    g_displayState.n64HeightPixels = 240;
    g_displayState.renderAreaBottomOffset = 10;
    g_rdpScissor.left = 0;
    g_rdpScissor.top = 0;
    g_rdpScissor.right = 320;
    g_rdpScissor.bottom = 240;
    g_runtimeState.scissorState = 0;
    renderer.SetScissorFromRdp(false);
    EXPECT_TRUE(rec.Has("glScissor 0 10 640 480"));
    EXPECT_EQ(g_runtimeState.scissorState, 1);
    rec.Clear();
    // scissorState is now 1, so the same rectangle is not sent twice.
    renderer.SetScissorFromRdp(false);
    EXPECT_EQ(rec.Count("glScissor"), 0);
    g_displayState.windowScissorLeft = 4;
    // glScissor rejects a negative width, so -6 is sent as 0. The y value is (240 - 230) * 2 + 10
    // = 30.
    g_displayState.windowScissorWidth = -6;
    g_displayState.windowScissorHeight = 20;
    g_rsp.scissorBottom = 230;
    renderer.ApplyClipWindowScissor(false);
    EXPECT_TRUE(rec.Has("glScissor 4 30 0 20"));
    // Back to 0, because the clip window has replaced the RDP rectangle and the next RDP call must
    // send it again.
    EXPECT_EQ(g_runtimeState.scissorState, 0);
}

// Filters live in the texture object: a bound texture, or one uploaded again under the
// same name, gets the current ones; a texture already set up is left alone.
TEST_F(CombinerTest, BoundAndUploadedTexturesTakeTheCurrentFilters) {
    // The minifying filter (0x2801) and the magnifying filter (0x2800), both set to GL_NEAREST
    // (0x2600).
    const std::vector<std::string> nearest = {"glTexParameteri 0x2801 0x2600",
                                              "glTexParameteri 0x2800 0x2600"};
    renderer.bilinearFilter[0] = renderer.bilinearFilter[1] = 0;
    for (int active : {0, 1}) {
        SCOPED_TRACE(active ? "multitexture" : "one unit");
        // The second pass uses the same texture name, so the remembered filters and the bound name
        // have to go; otherwise its first bind would send nothing.
        ResetOpenGLRendererCaches();
        renderer.boundTexture[0] = 0;
        renderer.multitextureActive = active;
        rec.Clear();
        renderer.BindUnitTexture(5, 0);
        EXPECT_TRUE(rec.Has("glBindTexture 5"));
        EXPECT_EQ(rec.Count("glTexParameteri"), 2);
        for (const std::string& call : nearest)
            EXPECT_TRUE(rec.Has(call)) << call;
        rec.Clear();
        renderer.BindUnitTexture(5, 0);
        EXPECT_TRUE(rec.calls.empty());
        ForgetTextureFilters(5); // as an upload does after setting GL_LINEAR
        renderer.BindUnitTexture(5, 0);
        // The bind and the filters are cached separately: the texture is still bound, so only its
        // filters are sent again.
        EXPECT_EQ(rec.Count("glBindTexture"), 0);
        for (const std::string& call : nearest)
            EXPECT_TRUE(rec.Has(call)) << call;
    }
}

// A tile's texture goes while the tile is bound and a new one is made with its buffer at
// the freed address: the tiles let go of the old texture when it goes, and binding the
// new one takes it, so the renderer sends the new texture's name.
TEST_F(CombinerTest, TileLetsGoOfATextureThatGoes) {
    auto* first = new OpenGLDeviceTexture(8, 8, 0);
    // Kept only as an address to compare and to allocate at; it is not read through after the
    // delete.
    void* const freedBuffer = first->GetNativeTexture();
    ASSERT_NE(freedBuffer, nullptr);
    renderer.BindTileTexture(0, first, 8, 8, nullptr);
    // Bound to two tiles, so the deletion has to clear every tile that holds the texture and not
    // just the first.
    renderer.BindTileTexture(1, first, 8, 8, nullptr);
    ASSERT_EQ(OpenGLRenderer::TileTextureName(0), first->textureName);
    // Cleared here so that the 1 checked below can only come from the deletion.
    g_textureStateChanged = 0;
    delete first;
    for (uint32_t tile : {0u, 1u}) {
        EXPECT_EQ(g_tileTextures[tile].textureObject, nullptr) << tile;
        EXPECT_EQ(g_tileTextures[tile].apiTexture, nullptr) << tile;
    }
    EXPECT_EQ(g_textureStateChanged, 1);

    OpenGLDeviceTexture second(8, 8, 0);
    // The allocator may choose another address, so the buffer is moved to the old one by hand: 8 *
    // 8 texels at 4 bytes each. If that address is taken, VirtualAlloc returns null and the
    // assertion below stops the test.
    if (second.apiObject != freedBuffer) { // the new buffer where the old one was
        VirtualFree(second.apiObject, 0, MEM_RELEASE);
        second.apiObject =
            VirtualAlloc(freedBuffer, 8 * 8 * 4, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    ASSERT_EQ(second.GetNativeTexture(), freedBuffer);
    // The buffer address matches the old texture's, so comparing buffers alone would not show the
    // change; the tile must also take the new texture object.
    renderer.BindTileTexture(0, &second, 8, 8, nullptr);
    ASSERT_EQ(g_tileTextures[0].textureObject, &second);
    EXPECT_EQ(OpenGLRenderer::TileTextureName(0), second.textureName);
    renderer.multitextureActive = 0;
    // Nothing counts as bound on unit 0, so the bind cannot be skipped and the recorder shows
    // which name was sent.
    renderer.boundTexture[0] = 0;
    rec.Clear();
    renderer.SetAddressModeU(0, 0);
    EXPECT_TRUE(rec.Has("glBindTexture " + std::to_string(second.textureName)));
}

} // namespace
