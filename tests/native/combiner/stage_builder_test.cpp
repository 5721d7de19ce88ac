/*
 * Checks how a decoded combine mode becomes a short chain of texture stages, and how it becomes a
 * record for two texture units. The tests fill a CombinerMux by hand, let a builder read it
 * through a pointer to a pointer, and compare the operations in the record that Build or
 * BuildRecord adds. For stage chains they also follow the global g_stagesFit and the log entry
 * written when a mode needs more stages than allowed, as well as the table of prepared rows that
 * can stand in for such a mode. The prepared rows are then run through software models and their
 * colours compared with those of the mode itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "combiner/stage_chain_builder.h"
#include "mux_fixture.h"
#include "reference_combiner.h"
#include <random>

namespace {

constexpr uint8_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV,
                  CO = MUX_COMBINED, Z = MUX_0, O = MUX_1, CMP = MUX_COMPLEMENT,
                  AR = MUX_ALPHAREPLICATE;
// Fills the argument places an operation doesn't use in a chain built from scratch; prepared rows
// hold 0 there instead.
constexpr int32_t N = kNoArgument;

// Gives each test its own log file and a builder that looks at m. Tests call Colour first and then
// change single fields, because Colour overwrites channels, types, mux words and constants.
class StageBuilderTest : public CombinerGlobalsTest {
  protected:
    void SetUp() override {
        CombinerGlobalsTest::SetUp();
        // The log entry names the game, and the overflow test looks for this text in it.
        std::strcpy(g_currentGameOptions.name, "GAME");
        // mkstemp writes the unique name into this array, so it must be writable. Just the path is
        // needed, hence the descriptor is closed at once and the file stays behind empty.
        char name[] = "/tmp/vant_mux_logXXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        logPath = name;
        // Points into logPath's own buffer, so logPath must not change while the builder may write
        // the log.
        g_combinerLogPath = logPath.c_str();
        // The builder gets the address of current, not of m, so it is fine that current is filled
        // in one line later.
        builder.mux = &current;
        current = &m;
    }
    void TearDown() override {
        std::remove(logPath.c_str());
        // Put back to a literal, because logPath and the buffer behind the pointer go away with
        // the fixture.
        g_combinerLogPath = "C:\\vant\\VantVideoMUX.log";
        CombinerGlobalsTest::TearDown();
    }
    std::string Log() const {
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            ++n;
        return n;
    }
    // Colour channels and types; the alpha reads TEXEL0 in the first cycle.
    void Colour(const uint8_t (&c0)[4], int t0, const uint8_t (&c1)[4] = {Z, Z, Z, CO},
                int t1 = 0) {
        SetChannel(m, COLOR_CHANNEL0, c0[0], c0[1], c0[2], c0[3]);
        SetChannel(m, COLOR_CHANNEL1, c1[0], c1[1], c1[2], c1[3]);
        SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
        SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
        // Types are indexed by cycle, colour before alpha: 0 and 1 for the first cycle, 2 and 3
        // for the second. The alpha gets type 1 in the first cycle, where it is a plain D, and 0
        // in the second, where it passes COMBINED on.
        m.channelTypes[0] = t0;
        m.channelTypes[2] = t1;
        m.channelTypes[1] = 1;
        m.channelTypes[3] = 0;
        // The same mux words on each call, so to the builder all modes made here are one mode. A
        // test that wants a different one must change mux0 or mux1 afterwards.
        m.mux0 = 0x00111111;
        m.mux1 = 0x22222222;
        m.shadeColorConstant = m.shadeAlphaConstant = 0;
        m.textureConstants[0] = m.textureConstants[1] = 0;
    }
    // The reference points into builder.records, so finish with it before the next clear().
    const GeneratedCombiner& BuildIt() { return builder.records[builder.Build()]; }

    std::string logPath;
    CombinerMux m;
    CombinerMux* current = nullptr;
    StageChainBuilder builder;
};

// Compares all three arguments. Those left out are expected to be kNoArgument, so a stray extra
// argument fails too.
void ExpectOp(const StageOperationRecord& o, int32_t op, int32_t a0, int32_t a1 = N, int32_t a2 = N,
              const char* what = "") {
    EXPECT_EQ(o.op, op) << what;
    EXPECT_EQ(o.args[0], a0) << what;
    EXPECT_EQ(o.args[1], a1) << what;
    EXPECT_EQ(o.args[2], a2) << what;
}

TEST_F(StageBuilderTest, Defaults) {
    StageChainBuilder b;
    EXPECT_EQ(b.currentIndex, 0);
    EXPECT_EQ(b.maxStages, 2);
    const uint8_t caps[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(b.capabilities, caps, 9), 0);
    EXPECT_TRUE(b.records.empty());
}

// One mode and the chain expected for it. Just the first stageCount entries of colour are
// compared, and the array has room for three, so a row with a longer chain needs a larger array.
struct StageRow {
    const char* what;
    uint8_t c0[4];
    int type;
    int caps[2]; // capability index set to 1, or -1
    int maxStages;
    int stageCount;
    bool fit;
    StageOperationRecord colour[3];
};

TEST_F(StageBuilderTest, EmittersByChannelType) {
    // Each chain entry is an operation number and its arguments. With T0 - PR, times SH, plus EN
    // in four stages, the row expects op 3 on T0 and PR, op 1 on COMBINED and SH, then op 2 on
    // COMBINED and EN. A mode reading both texels uses two stages even for simple arithmetic: T0 -
    // T1 first loads T1, then subtracts COMBINED from T0. Rows that are alike except for a
    // capability or maxStages show what the builder falls back to, and a fit of false marks a
    // chain that had to leave part of the mode out.
    const StageRow rows[] = {
        {"D", {Z, Z, Z, T0}, 1, {-1, -1}, 2, 1, true, {{0, {T0, N, N}}}},
        {"A*C", {T0, Z, SH, Z}, 2, {-1, -1}, 2, 1, true, {{1, {T0, SH, N}}}},
        {"A+D", {T0, Z, O, SH}, 3, {-1, -1}, 2, 1, true, {{2, {T0, SH, N}}}},
        {"A+D without add", {T0, Z, O, SH}, 3, {-1, -1}, 2, 1, true, {{1, {T0, SH, N}}}},
        {"A-B without subtract", {T0, SH, O, Z}, 4, {-1, -1}, 2, 1, true, {{1, {T0, SH, N}}}},
        {"A-B", {T0, SH, O, Z}, 4, {CAP_SUBTRACT, -1}, 2, 1, true, {{3, {T0, SH, N}}}},
        {"A-B two texels",
         {T0, T1, O, Z},
         4,
         {CAP_SUBTRACT, -1},
         2,
         2,
         true,
         {{0, {T1, N, N}}, {3, {T0, CO, N}}}},
        {"A*C+D", {T0, Z, SH, PR}, 5, {-1, -1}, 2, 2, true, {{1, {T0, SH, N}}, {2, {CO, PR, N}}}},
        {"A*C+D multiply-add",
         {T0, Z, SH, PR},
         5,
         {CAP_MULTIPLY_ADD, -1},
         2,
         1,
         true,
         {{10, {T0, SH, PR}}}},
        {"A*C+D two texels multiply-add",
         {T0, Z, T1, SH},
         5,
         {CAP_MULTIPLY_ADD, -1},
         2,
         2,
         true,
         {{0, {T0, N, N}}, {10, {CO, T1, SH}}}},
        {"lerp by shade", {T0, PR, SH, PR}, 6, {-1, -1}, 2, 1, true, {{7, {T0, PR, SH | AR}}}},
        {"lerp", {T0, PR, SH, PR}, 6, {CAP_LERP, -1}, 2, 1, true, {{4, {T0, PR, SH}}}},
        {"lerp by factor", {T0, SH, EN, SH}, 6, {-1, -1}, 2, 1, true, {{8, {T0, SH, EN | AR}}}},
        {"lerp by texel alpha",
         {PR, EN, T0 | AR, EN},
         6,
         {CAP_LERP, -1},
         2,
         1,
         true,
         {{9, {PR, EN, T0 | AR}}}},
        {"lerp from ONE", {O, PR, SH, PR}, 6, {CAP_LERP, -1}, 2, 1, true, {{5, {PR, SH, N}}}},
        {"lerp from ZERO", {Z, PR, SH, PR}, 6, {-1, -1}, 2, 1, true, {{1, {PR, SH | CMP, N}}}},
        {"lerp of two texels",
         {T0, T1, SH, T1},
         6,
         {-1, -1},
         2,
         2,
         true,
         {{0, {T0, N, N}}, {7, {CO, T1, SH | AR}}}},
        {"A-B+D", {T0, PR, O, SH}, 7, {-1, -1}, 2, 2, true, {{1, {T0, PR, N}}, {2, {CO, SH, N}}}},
        {"A-B+D subtract",
         {T0, PR, O, SH},
         7,
         {CAP_SUBTRACT, -1},
         2,
         2,
         true,
         {{3, {T0, PR, N}}, {2, {CO, SH, N}}}},
        {"(A-B)*C",
         {T0, PR, SH, Z},
         8,
         {CAP_SUBTRACT, -1},
         2,
         2,
         true,
         {{3, {T0, PR, N}}, {1, {CO, SH, N}}}},
        {"(A+B)*C",
         {T0, PR, SH, EN},
         9,
         {-1, -1},
         2,
         2,
         true,
         {{2, {T0, PR, N}}, {1, {CO, SH, N}}}},
        {"general, one texel, 2 stages",
         {T0, PR, SH, EN},
         10,
         {-1, -1},
         2,
         1,
         true,
         {{1, {T0, SH, N}}}},
        {"general, one texel, 4 stages",
         {T0, PR, SH, EN},
         10,
         {CAP_SUBTRACT, -1},
         4,
         3,
         true,
         {{3, {T0, PR, N}}, {1, {CO, SH, N}}, {2, {CO, EN, N}}}},
        {"general, texels in A and D, 4 stages",
         {T0, PR, SH, T1},
         10,
         {-1, -1},
         4,
         2,
         true,
         {{3, {T0, PR, N}}, {10, {CO, SH, T1}}}},
        {"general, no texel, 4 stages",
         {PR, EN, SH, PR},
         11,
         {-1, -1},
         4,
         3,
         true,
         {{1, {PR, EN, N}}, {1, {CO, SH, N}}, {2, {CO, PR, N}}}},
        {"general, no texel, 4 stages, subtract",
         {PR, EN, SH, PR},
         11,
         {CAP_SUBTRACT, -1},
         4,
         3,
         true,
         {{3, {PR, EN, N}}, {1, {CO, SH, N}}, {2, {CO, PR, N}}}},
        {"general, no texel, 2 stages",
         {PR, EN, SH, PR},
         11,
         {CAP_SUBTRACT, -1},
         2,
         2,
         false,
         {{3, {PR, EN, N}}, {1, {CO, SH, N}}}},
        {"general, texels in A and D, 2 stages",
         {T0, PR, SH, T1},
         10,
         {-1, -1},
         2,
         2,
         false,
         {{1, {T0, SH, N}}, {2, {CO, T1, N}}}},
        {"A*C+D, 4 stages",
         {T0, Z, SH, PR},
         5,
         {-1, -1},
         4,
         2,
         true,
         {{1, {T0, SH, N}}, {2, {CO, PR, N}}}},
        {"lerp of two texels, 4 stages, lerp",
         {T0, T1, SH, T1},
         6,
         {CAP_LERP, -1},
         4,
         2,
         true,
         {{0, {T0, N, N}}, {4, {CO, T1, SH}}}},
        {"general, two texels elsewhere",
         {T0, T1, SH, PR},
         11,
         {-1, -1},
         2,
         2,
         true,
         {{0, {T0, N, N}}, {1, {CO, T1, N}}}},
    };
    for (const StageRow& r : rows) {
        // Records and capabilities start from nothing for each row, so a capability switched on
        // for one row can't alter the chain of the next.
        builder.records.clear();
        for (int k = 0; k < 9; ++k)
            builder.capabilities[k] = 0;
        // The one row without CAP_ADD is picked by its text, so changing that label here or in the
        // table alone changes what is tested.
        if (std::string(r.what) != "A+D without add") builder.capabilities[CAP_ADD] = 1;
        for (int cap : r.caps) {
            if (cap >= 0) builder.capabilities[cap] = 1;
        }
        builder.maxStages = r.maxStages;
        Colour(r.c0, r.type);
        const GeneratedCombiner& g = BuildIt();
        EXPECT_EQ(g.stageCount, r.stageCount) << r.what;
        // g_stagesFit is a global that tells about the latest build, so it is read before the loop
        // builds the next row.
        EXPECT_EQ(bool(g_stagesFit), r.fit) << r.what;
        // Goes by the expected count, not the built one, so a chain of the wrong length is still
        // compared stage by stage.
        for (int s = 0; s < r.stageCount; ++s) {
            const StageOperationRecord& e = r.colour[s];
            ExpectOp(g.stages[s].colorOp, e.op, e.args[0], e.args[1], e.args[2], r.what);
        }
        // The channel's inputs are as they were.
        EXPECT_EQ(g.channelWords[0], Word(r.c0[0], r.c0[1], r.c0[2], r.c0[3])) << r.what;
    }
}

// Follows the alpha across the two stages while the colour, TEXEL0 times TEXEL1, fixes texture 0
// to stage 0 and texture 1 to stage 1.
TEST_F(StageBuilderTest, TexturesAndAlphaSharing) {
    // Two texels multiplied: one stage each; the alpha shares the stage of its texel.
    Colour({T0, Z, T1, Z}, 2);
    const GeneratedCombiner& g = BuildIt();
    EXPECT_EQ(g.stageCount, 2);
    EXPECT_EQ(g.stages[0].textureIndex, 0);
    EXPECT_EQ(g.stages[1].textureIndex, 1);
    EXPECT_EQ(g.stages[0].textureFixed, 1);
    EXPECT_EQ(g.stages[1].textureFixed, 1);
    ExpectOp(g.stages[0].alphaOp, 0, T0);
    // The alpha was finished in stage 0, so stage 1 hands COMBINED through unchanged.
    ExpectOp(g.stages[1].alphaOp, 0, CO);

    // The alpha reads the other texture: pushed to stage 1.
    builder.records.clear();
    Colour({T0, Z, T1, Z}, 2);
    // Must come after Colour, which sets the alpha back to TEXEL0.
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T1);
    const GeneratedCombiner& h = BuildIt();
    // Stage 0 has texture 0, so it can't supply TEXEL1; the alpha waits there with COMBINED and is
    // read in stage 1.
    ExpectOp(h.stages[0].alphaOp, 0, CO);
    ExpectOp(h.stages[1].alphaOp, 0, T1);
    EXPECT_EQ(h.stages[1].textureIndex, 1);
    EXPECT_TRUE(g_stagesFit);
}

// Tries a few modes for the two summary values of a record, blendMode and fitsFixedStages. The
// list is cleared between them, so each mode is built as the first record.
TEST_F(StageBuilderTest, BlendModesAndFittingFlags) {
    Colour({T0, Z, SH, Z}, 2);
    SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, O);
    const GeneratedCombiner& a = BuildIt();
    // An alpha of ONE gives blend mode 1, and the stage then carries COMBINED in alpha instead of
    // loading ONE.
    EXPECT_EQ(a.blendMode, 1);
    ExpectOp(a.stages[0].alphaOp, 0, CO);
    EXPECT_EQ(a.fitsFixedStages, 0);

    builder.records.clear();
    // A colour of zero with the alpha from TEXEL0, which Colour has just restored, gives blend
    // mode 2.
    Colour({Z, Z, Z, Z}, 1);
    const GeneratedCombiner& b = BuildIt();
    EXPECT_EQ(b.blendMode, 2);

    builder.records.clear();
    Colour({T0, Z, PR, Z}, 2);
    const GeneratedCombiner& c = BuildIt();
    EXPECT_EQ(c.blendMode, 0);
    // One texel times one constant is the case here that suits the fixed-stage path as well.
    EXPECT_EQ(c.fitsFixedStages, 1);

    // Two constants: fits the stages, but not the fixed-stage path.
    builder.records.clear();
    Colour({PR, Z, EN, Z}, 2);
    const GeneratedCombiner& d = BuildIt();
    EXPECT_TRUE(g_stagesFit);
    EXPECT_EQ(d.fitsFixedStages, 0);
}

TEST_F(StageBuilderTest, OverflowLogsOnceAndKeepsMaxStages) {
    // (PRIM - ENV) * SHADE + PRIM needs three stages.
    Colour({PR, EN, SH, PR}, 11);
    const GeneratedCombiner& g = BuildIt();
    // The chain is cut at maxStages, which is 2 by default, and still stored as a record, so the
    // caller has something to draw with.
    EXPECT_EQ(g.stageCount, 2);
    EXPECT_FALSE(g_stagesFit);
    EXPECT_EQ(builder.records.size(), 1u);
    std::string log = Log();
    EXPECT_EQ(Count(log, "//Mux="), 1);
    // rfind with position 0 can match at the very start alone, so this checks that the log begins
    // with the heading.
    EXPECT_EQ(log.rfind("\n/*\n//Mux=0x0011111122222222\tOverflowed in GAME\n", 0), 0u);
    // The expected entry in full, with the channel words filled in by Word. snprintf cuts a text
    // longer than the array, and the search below would then cover just its beginning, so enlarge
    // the array if the entry grows.
    char skeleton[512];
    std::snprintf(
        skeleton, sizeof skeleton,
        "Generated combiners:\n*/\n\n{\n\t0x%08X, 0x%08X, 0x%08X, 0x%08X,\t// Simplified "
        "mux\n\t0x00111111, 0x22222222,\t\t// 64bit Mux\n\t2,\t// number of "
        "stages\n\tENABLE_BOTH,\n\tMUX_ENV,\t\t// Constant color\n\t0x00000000, "
        "0x00000000, 0,\t// Shade and specular color flags\n\t0x00000000, 0x00000000,\t// "
        "constant color texture flags\n\t{\n\t\t{MOD(T0,DIF), MOD(T0,DIF), 0, true},\t// "
        "Stage 0\n\t\t{LERP(T1,CUR,DIF), SKIP, 1, true},\t// Stage 1\n\t}\n},",
        Word(PR, EN, SH, PR), Word(Z, Z, Z, T0), Word(Z, Z, Z, CO), Word(Z, Z, Z, CO));
    EXPECT_NE(log.find(skeleton), std::string::npos) << log;
    // The second heading doesn't contain the text //Mux=, so counting that text gives one per
    // logged mode.
    EXPECT_NE(log.find("//Simplied Mux=0x0011111122222222\tOverflowed in GAME\n"),
              std::string::npos);

    // The same mode again: built again, no second entry.
    builder.Build();
    EXPECT_EQ(Count(Log(), "//Mux="), 1);
    // Another mode: one more.
    m.mux0 = 0x00333333;
    // Changing mux0 alone is enough for a new entry, although the channels are the same as before.
    builder.Build();
    EXPECT_EQ(Count(Log(), "//Mux="), 2);
}

TEST_F(StageBuilderTest, UnwritableLogIsSkipped) {
    // The directory doesn't exist, so the log can't be opened. The record must still be built and
    // cut to two stages as in the overflow test.
    g_combinerLogPath = "/nonexistent-directory/VantVideoMUX.log";
    Colour({PR, EN, SH, PR}, 11);
    const GeneratedCombiner& g = BuildIt();
    EXPECT_EQ(g.stageCount, 2);
    EXPECT_EQ(builder.records.size(), 1u);
}

TEST_F(StageBuilderTest, TextureConstantNeverFits) {
    // Same words as a prepared row, one stage: logged without a search.
    Colour({T0, Z, SH, Z}, 2);
    // These are the words of prepared row 1, which the next test does get by them. Here the
    // texture constant set below keeps the row from being taken.
    m.mux0 = 0x002527FF;
    m.mux1 = 0x1FFC9238;
    m.textureConstants[1] = PR;
    const GeneratedCombiner& g = BuildIt();
    EXPECT_FALSE(g_stagesFit);
    // The chain is the one built from the channels, a single op 1 on TEXEL0 and SHADE, where the
    // prepared row would have given two stages.
    EXPECT_EQ(g.stageCount, 1);
    ExpectOp(g.stages[0].colorOp, 1, T0, SH);
    EXPECT_EQ(g.textureConstants[1], PR);
    EXPECT_EQ(Count(Log(), "//Mux="), 1);
}

// The mode alone would need three stages, as in the overflow test; its mux words match a prepared
// row, so it gets the row's two stages and counts as fitting.
TEST_F(StageBuilderTest, PreparedRowByMuxWords) {
    Colour({PR, EN, SH, PR}, 11);
    m.mux0 = 0x002527FF;
    m.mux1 = 0x1FFC9238;
    m.shadeColorConstant = EN;
    m.textureConstants[0] = 0;
    const GeneratedCombiner& g = BuildIt();
    EXPECT_TRUE(g_stagesFit);
    EXPECT_EQ(g.constantSource, PR);
    EXPECT_EQ(g.stageCount, 2);
    // Prepared rows hold 0 in an unused argument, so it is passed here in place of the default
    // kNoArgument.
    ExpectOp(g.stages[0].colorOp, 1, T1, PR | AR, 0);
    ExpectOp(g.stages[1].alphaOp, 2, T0, CO, 0);
    EXPECT_EQ(g.stages[0].textureIndex, 1);
    EXPECT_EQ(g.shadeColorConstant, EN); // the mode's own
    // The channel words are the mode's own as well; the stages and the constant source are what
    // comes from the row.
    EXPECT_EQ(g.channelWords[0], Word(PR, EN, SH, PR));
    EXPECT_EQ(g.fitsFixedStages, 0);
    // A mode served by a prepared row is no overflow and leaves the log empty.
    EXPECT_EQ(Log(), "");
}

// Row 0 has zero mux words, so the mode can match it by its channel words and shade constants
// alone. The second cycle and the alpha are set to the row's values too.
TEST_F(StageBuilderTest, PreparedRowByChannelWords) {
    Colour({T1, SH, EN | AR, T0}, 10, {SH, EN, CO, EN}, 6);
    SetChannel(m, ALPHA_CHANNEL0, T0, Z, SH, Z);
    m.channelTypes[1] = 2;
    m.shadeColorConstant = PR;
    m.shadeAlphaConstant = PR;
    const GeneratedCombiner& g = BuildIt();
    EXPECT_TRUE(g_stagesFit);
    EXPECT_EQ(g.constantSource, EN);
    ExpectOp(g.stages[0].colorOp, 3, T1, SH, 0);
    ExpectOp(g.stages[1].colorOp, 10, CO, EN | AR, T0);
    ExpectOp(g.stages[1].alphaOp, 1, T0, SH, 0);
    // The record keeps the mode's mux words, not the zeros of the row, so that a later Find can
    // recognise it.
    EXPECT_EQ(g.mux0, 0x00111111u);
    EXPECT_EQ(Log(), "");

    // Different shade constants: no match.
    builder.records.clear();
    Colour({T1, SH, EN | AR, T0}, 10, {SH, EN, CO, EN}, 6);
    SetChannel(m, ALPHA_CHANNEL0, T0, Z, SH, Z);
    m.channelTypes[1] = 2;
    m.shadeColorConstant = PR;
    // The single difference from the matching mode above is ENV instead of PRIM here, and that is
    // enough to miss the row and be logged as an overflow.
    m.shadeAlphaConstant = EN;
    BuildIt();
    EXPECT_FALSE(g_stagesFit);
    EXPECT_EQ(Count(Log(), "//Mux="), 1);
}

// Follows the search through a growing list: nothing in an empty one, a new index for new mux
// words, and the old index once the old words return.
TEST_F(StageBuilderTest, FindAndAppend) {
    EXPECT_EQ(builder.Find(), -1);
    Colour({T0, Z, SH, Z}, 2);
    EXPECT_EQ(builder.Build(), 0);
    m.mux0 = 0x00444444;
    EXPECT_EQ(builder.Find(), -1);
    EXPECT_EQ(builder.Build(), 1);
    // Back to the words of the first record; Find must skip the newer one and return 0.
    m.mux0 = 0x00111111;
    EXPECT_EQ(builder.Find(), 0);
    EXPECT_EQ(builder.currentIndex, 0);
    GeneratedCombiner r{};
    // A value the mode doesn't have, to show that Append overwrites the shade constants and mux
    // words with those of the current mode.
    r.shadeColorConstant = 99;
    m.shadeAlphaConstant = 7;
    EXPECT_EQ(builder.Append(r), 2);
    EXPECT_EQ(builder.records[2].shadeColorConstant, 0);
    EXPECT_EQ(builder.records[2].shadeAlphaConstant, 7);
    EXPECT_EQ(builder.records[2].mux1, 0x22222222u);
}

TEST_F(StageBuilderTest, StageIndicesStayInRange) {
    // More than a chain can hold; Build lowers it to 8 itself, which keeps the stage index inside
    // the record.
    builder.maxStages = 20;
    Colour({PR, EN, SH, PR}, 11, {PR, EN, SH, CO}, 10);
    const GeneratedCombiner& g = BuildIt();
    EXPECT_EQ(builder.maxStages, 8);
    EXPECT_LE(g.stageCount, 8);
    // The first cycle takes three stages and the second, PRIM - ENV times SHADE plus COMBINED, at
    // least two more. Fewer than five would mean a cycle was dropped.
    EXPECT_GE(g.stageCount, 5);
}

// Tells which input a shade constant puts in the place of the shade colour. Codes other than PRIM
// and ENV, 0 among them, keep the real shade.
uint32_t CarriedConstant(int code, const RdpInputs& in) {
    switch (code) {
    case MUX_PRIM:
        return in.prim;
    case MUX_ENV:
        return in.env;
    default:
        return in.shade;
    }
}

TEST_F(StageBuilderTest, PreparedTableLayout) {
    // Rows 0, 1 and the last are looked at by position, so they must be three different rows
    // before any is read.
    ASSERT_GE(g_premadeCombinerCount, 3);
    const GeneratedCombiner& first = g_premadeCombiners[0];
    EXPECT_EQ(first.mux0 + first.mux1, 0u);
    EXPECT_EQ(first.channelWords[0], Word(T1, SH, EN | AR, T0));
    EXPECT_EQ(first.constantSource, EN);
    EXPECT_EQ(g_premadeCombiners[1].mux0, 0x002527FFu);
    const GeneratedCombiner& last = g_premadeCombiners[g_premadeCombinerCount - 1];
    EXPECT_EQ(last.mux0, 0x00167E83u);
    EXPECT_EQ(last.mux1, 0x5FFFFC38u);
    EXPECT_EQ(last.blendMode, 1);
    EXPECT_EQ(last.shadeColorConstant, 0x00050006);
    EXPECT_EQ(last.textureConstants[1], PR);
    for (int k = 0; k < g_premadeCombinerCount; ++k) {
        const GeneratedCombiner& row = g_premadeCombiners[k];
        EXPECT_EQ(row.stageCount, 2) << k;
        EXPECT_EQ(row.fitsFixedStages, 0) << k;
        EXPECT_EQ(row.secondConstantSource, 0) << k;
        // Stages past the second must be blank, since these rows describe two.
        for (int s = 2; s < kMaxCombineStages; ++s) {
            EXPECT_EQ(row.stages[s].colorOp.op, 0) << k;
            EXPECT_EQ(row.stages[s].alphaOp.args[0], 0) << k;
        }
        for (int s = 0; s < 2; ++s) {
            // Limits the table to the operations its rows may use, in colour and alpha alike. A
            // new row with another operation has to extend this list.
            for (int32_t op : {row.stages[s].colorOp.op, row.stages[s].alphaOp.op}) {
                EXPECT_TRUE(op == 0 || op == 1 || op == 2 || op == 3 || op == 4 || op == 7 ||
                            op == 10)
                    << k;
            }
        }
    }
}

// Every row between the three fixed ones is a real mode that needs more than two
// stages here, and its two stages give the mode's colours.
TEST_F(StageBuilderTest, PreparedRowsAreExactForTheirModes) {
    // A fixed seed, so a failing sample comes back on the next run.
    std::mt19937 rng(99);
    for (int k = 2; k < g_premadeCombinerCount - 1; ++k) {
        const GeneratedCombiner& row = g_premadeCombiners[k];
        CombinerMux raw;
        raw.Decode(row.mux0, row.mux1);
        m.CopyFrom(raw);
        for (int& t : m.channelTypes)
            t = 255;
        // Works on m, the copy. raw stays as decoded, because the wanted colours are computed from
        // it further down.
        m.Simplify();
        m.SplitIntoTwoCycles();

        // A second builder with eight stages builds the mode in full, without help from the table.
        // Fewer than three stages would mean that the row isn't needed.
        StageChainBuilder wide;
        wide.mux = &current;
        wide.maxStages = 8;
        EXPECT_GE(wide.records[wide.Build()].stageCount, 3) << k;

        builder.records.clear();
        const GeneratedCombiner& g = BuildIt();
        EXPECT_TRUE(g_stagesFit) << k;
        // Together with the shade constants below, this shows that the chain came from row k and
        // not from another row.
        EXPECT_EQ(g.stages[1].colorOp.op, row.stages[1].colorOp.op) << k;
        EXPECT_EQ(g.shadeColorConstant, row.shadeColorConstant) << k;
        EXPECT_EQ(g.shadeAlphaConstant, row.shadeAlphaConstant) << k;

        // Both cycles of these modes are the same: the raw mode is its first cycle.
        ASSERT_EQ(std::memcmp(raw.inputs, raw.inputs + 8, 8), 0) << k;
        uint8_t oneCycle[16];
        std::memcpy(oneCycle, raw.inputs, 8);
        // Copied with a length, because the zero bytes in the literal would end a string copy at
        // once.
        std::memcpy(oneCycle + 8, "\0\0\0\x02\0\0\0\x02", 8);
        for (int sample = 0; sample < 64; ++sample) {
            // The braces evaluate from left to right, so the inputs get the same random numbers
            // under any compiler.
            RdpInputs in{uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng()),
                         uint32_t(rng()), uint8_t(rng()),  uint8_t(rng())};
            const uint32_t want = EvaluateCombiner(oneCycle, in);
            // The row reads SHADE where the mode reads a constant, so the shade is replaced for
            // the chain alone, colour and alpha apart. With PRIM 0x11223344 for colour and ENV
            // 0xAABBCCDD for alpha, the carried shade is 0xAA223344.
            RdpInputs carried = in;
            carried.shade = (CarriedConstant(g.shadeColorConstant, in) & 0x00FFFFFF) |
                            (CarriedConstant(g.shadeAlphaConstant, in) & 0xFF000000);
            const uint32_t got = EvaluateStageChain(g.stages, g.stageCount, carried);
            for (int comp = 0; comp < 4; ++comp) {
                // The reference and the chain may differ by up to 2 steps of 255 in a component.
                ASSERT_NEAR(ByteOf(got, comp), ByteOf(want, comp), 2) << "row " << k;
            }
        }
    }
    // One row missed in the loop would have left an overflow entry here.
    EXPECT_EQ(Log(), "");
}

// The two-unit form.
class TwoUnitBuilderTest : public CombinerGlobalsTest {
  protected:
    // Starts from a mode that reads TEXEL0 in the first cycle and passes COMBINED on in the
    // second. The table test calls this again for each row, so it must set all that a row can
    // change.
    void SetUp() override {
        CombinerGlobalsTest::SetUp();
        current = &m;
        builder.mux = &current;
        SetChannel(m, COLOR_CHANNEL0, Z, Z, Z, T0);
        SetChannel(m, ALPHA_CHANNEL0, Z, Z, Z, T0);
        SetChannel(m, COLOR_CHANNEL1, Z, Z, Z, CO);
        SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
        m.channelTypes[0] = m.channelTypes[1] = 1;
        m.channelTypes[2] = m.channelTypes[3] = 0;
        m.mux0 = 0x00123456;
        m.mux1 = 0x789ABCDE;
    }
    CombinerMux m;
    CombinerMux* current = nullptr;
    TwoUnitCombineBuilder builder;
};

// The four values in out are two products, joined by op. The lerp row is T0 x SH + (1 - SH) x PR:
// with T0 0.8, PR 0.4 and SH 0.25 that is 0.2 + 0.3 = 0.5, the same as (0.8 - 0.4) x 0.25 + 0.4.
struct UnitRow {
    const char* what;
    int channel;
    uint8_t in[4];
    int type;
    uint8_t out[4];
    int32_t op;
};

TEST_F(TwoUnitBuilderTest, TypeTable) {
    // Where a second-cycle row reads COMBINED, the product holding it comes first, whatever its
    // place in the mode. The rows of type 255 keep just what fits in one unit: T0 - PR, times SH,
    // plus T1 becomes T0 x SH + T1, without PR.
    const UnitRow rows[] = {
        {"D", 0, {Z, Z, Z, T0}, 1, {T0, O, Z, Z}, kGlAdd},
        {"A*C", 0, {T0, Z, SH, Z}, 2, {T0, SH, Z, Z}, kGlAdd},
        {"A+D", 0, {T0, Z, O, SH}, 3, {T0, O, SH, O}, kGlAdd},
        {"A+COMBINED", 2, {T1, Z, O, CO}, 3, {CO, O, T1, O}, kGlAdd},
        {"A-B", 0, {T0, SH, O, Z}, 4, {T0 | CMP, O, SH, O}, kGlSubtract},
        {"A*C+D", 0, {T0, Z, SH, PR}, 5, {T0, SH, PR, O}, kGlAdd},
        {"A*C+COMBINED", 2, {T1, Z, SH, CO}, 5, {CO, O, T1, SH}, kGlAdd},
        {"lerp", 0, {T0, PR, SH, PR}, 6, {T0, SH, SH | CMP, PR}, kGlAdd},
        {"lerp to COMBINED", 2, {T1, CO, SH, CO}, 6, {SH | CMP, CO, T1, SH}, kGlAdd},
        {"(A-B)*C spread", 0, {T0, PR, SH, Z}, 8, {T0 | CMP, SH, SH, PR}, kGlSubtract},
        {"(A+B)*C spread", 0, {T0, PR, SH, EN}, 9, {T0, SH, SH, PR}, kGlAdd},
        {"sum of products", 2, {T1, SH, PR, EN}, 12, {T1, SH, PR, EN}, kGlAdd},
        {"sum with COMBINED", 2, {T1, SH, CO, EN}, 12, {CO, EN, T1, SH}, kGlAdd},
        {"difference of products", 2, {T1, SH, PR, EN}, 13, {T1 | CMP, SH, PR, EN}, kGlSubtract},
        {"other, constant D", 2, {T0, PR, SH, EN}, 255, {T0 | CMP, SH, SH, PR}, kGlSubtract},
        {"other, texel D", 2, {T0, PR, SH, T1}, 255, {T0, SH, T1, O}, kGlAdd},
        {"other, COMBINED D", 2, {T0, T1, SH, CO}, 255, {CO, O, T0, T1}, kGlAdd},
        {"other, all texels", 2, {T0, T1, CO, CO}, 255, {CO, O, T0, CO}, kGlAdd},
    };
    for (const UnitRow& r : rows) {
        // Undoes the channel and type of the row before; without it a second-cycle row would be
        // built on a changed first cycle.
        SetUp();
        SetChannel(m, r.channel, r.in[0], r.in[1], r.in[2], r.in[3]);
        m.channelTypes[r.channel] = r.type;
        builder.records.clear();
        const TwoUnitCombineRecord& rec = builder.records[builder.BuildRecord()];
        // Channels 0 and 2 are the colours of the two cycles, so half the channel number is the
        // unit.
        const TwoUnitPart& u = rec.units[r.channel / 2];
        EXPECT_EQ(Word(u.colorInputs[0], u.colorInputs[1], u.colorInputs[2], u.colorInputs[3]),
                  Word(r.out[0], r.out[1], r.out[2], r.out[3]))
            << r.what;
        EXPECT_EQ(u.colorOp, r.op) << r.what;
        EXPECT_EQ(rec.unitCount, 2);
        EXPECT_EQ(rec.mux0, 0x00123456u);
        EXPECT_EQ(rec.mux1, 0x789ABCDEu);
    }
}

TEST_F(TwoUnitBuilderTest, SpreadsFirstAndChoosesConstants) {
    // A - B + D with an empty second cycle: unit 0 subtracts, unit 1 adds.
    SetChannel(m, COLOR_CHANNEL0, T0, PR, O, SH);
    // The type must agree with the channel set above, as the builder goes by it when it picks the
    // arguments.
    m.channelTypes[0] = 7;
    SetChannel(m, ALPHA_CHANNEL1, Z, Z, Z, CO);
    const TwoUnitCombineRecord& rec = builder.records[builder.BuildRecord()];
    const TwoUnitPart& u0 = rec.units[0];
    const TwoUnitPart& u1 = rec.units[1];
    EXPECT_EQ(Word(u0.colorInputs[0], u0.colorInputs[1], u0.colorInputs[2], u0.colorInputs[3]),
              Word(T0 | CMP, O, PR, O));
    EXPECT_EQ(u0.colorOp, kGlSubtract);
    EXPECT_EQ(Word(u1.colorInputs[0], u1.colorInputs[1], u1.colorInputs[2], u1.colorInputs[3]),
              Word(CO, O, SH, O));
    EXPECT_EQ(Word(u0.alphaInputs[0], u0.alphaInputs[1], u0.alphaInputs[2], u0.alphaInputs[3]),
              Word(T0, O, Z, Z));
    EXPECT_EQ(Word(u1.alphaInputs[0], u1.alphaInputs[1], u1.alphaInputs[2], u1.alphaInputs[3]),
              Word(CO, O, Z, Z));
    // Unit 0 reads PRIM and gets it as its constant. Unit 1 reads COMBINED and SHADE, neither of
    // which needs one, so it stays 0.
    EXPECT_EQ(u0.unitConstant, PR);
    EXPECT_EQ(u1.unitConstant, 0);

    // ENV and PRIM in the second cycle: PRIM first.
    SetChannel(m, COLOR_CHANNEL1, EN, Z, CO, Z);
    SetChannel(m, ALPHA_CHANNEL1, PR | AR, Z, CO, Z);
    m.channelTypes[2] = 2;
    m.channelTypes[3] = 2;
    TwoUnitCombineRecord r{};
    // The record is blank, so the choice must come from the channels of the current mode. The
    // colour wants ENV and the alpha PRIM, but a unit has room for one constant.
    builder.ChooseUnitConstants(r);
    EXPECT_EQ(r.units[1].unitConstant, PR);
    // The channels have changed since the record was built and it is still found, because the
    // search goes by the mux words. Changing mux1 below is what makes it miss.
    EXPECT_EQ(builder.FindRecord(), 0);
    m.mux1 = 1;
    EXPECT_EQ(builder.FindRecord(), -1);
}

} // namespace
