// Display-list control of the later microcode types: calls, branches, ends and the
// skips over following commands.
#include "variant_fixture.h"

namespace {

constexpr uint32_t kAt = 0x10000; // the command; the level's pc is kAt + 8

struct Level {
    int32_t sp;
    uint32_t pc;
};

class ListControlTest : public VariantTest {
  protected:
    // Runs (w0, w1) on microcode type `type` at kAt; the stack, from level 0, afterwards.
    std::vector<uint32_t> Run(int32_t type, uint32_t w0, uint32_t w1) {
        UseType(type);
        RunAt(kAt, w0, w1);
        std::vector<uint32_t> pcs;
        // The bound is inclusive because the pointer is the index of the top level. It is -1 when
        // no level is left, so an ended list comes back as an empty vector.
        for (int32_t i = 0; i <= gDlistStackPointer; i++)
            pcs.push_back(g_displayListStack[i].pc);
        return pcs;
    }
    // All 32 levels in use, the top one at kAt + 8.
    static void FillStack() {
        // The lower levels get distinct pcs, 0x100, 0x108 and so on. The top one is then
        // overwritten with the pc it has while the command at kAt runs, already past that command.
        for (int32_t i = 0; i < kDisplayListStackDepth; i++)
            g_displayListStack[i] = {0x100 + 8u * i, kLevelCountdown};
        gDlistStackPointer = kDisplayListStackDepth - 1;
        g_displayListStack[gDlistStackPointer].pc = kAt + 8;
    }
    void RunOnFullStack(int32_t type, uint32_t w0, uint32_t w1) {
        // The stack is filled last, right before the handler is called, so neither choosing the
        // type nor writing the command can disturb it.
        UseType(type);
        Put(kAt, w0, w1);
        FillStack();
        // The top byte of w0 picks the handler: 0x06000000 >> 24 is 6.
        g_activeCommandMap[w0 >> 24](RdramWordSpan(kAt, 2));
    }
};

using Pcs = std::vector<uint32_t>;
// The pc has already moved past the command when its handler runs, so a skip of n commands shows
// as kNext + 8 * n.
constexpr uint32_t kNext = kAt + 8;

// Each case must leave exactly one level, so a branch replaces the pc and pushes nothing. Its
// target gains 8 bytes: 0x00020000 continues at 0x20008, and 0x00420000 is first masked to 0x20000
// and ends up at the same place.
TEST_F(ListControlTest, ProgramCounterSkipsOfType17) {
    struct Case {
        const char* name;
        uint32_t w0, w1;
        uint32_t pc;
    } cases[] = {
        {"skip if set, clear", 0x05000000, 0, kNext},
        {"skip if set, set: four commands", 0x05000000, 1, kNext + 32},
        {"skip pair if set, clear", 0xBD000000, 0, kNext},
        {"skip pair if set, set", 0xBD000000, 0x80000000, kNext + 16},
        {"skip next", 0xBE000000, 0, kNext + 8},
        {"half one, kind 4", 0xB4000004, 0, kNext + 8},
        {"half one, other kind", 0xB4000405, 0, kNext + 24},
        {"skip by kind 2", 0xBF000002, 0, kNext + 24},
        {"skip by other kind", 0xBF000003, 0, kNext + 8},
        {"move memory", 0x03000000, 0, kNext + 16},
        {"call at: w0 not 0", 0x00000001, 0x00020000, kNext + 8},
        {"call at: w1 0", 0x00000000, 0, kNext + 8},
        {"branch: w0 not 0", 0x07000001, 0x00020000, kNext},
        {"branch", 0x07000000, 0x00020000, 0x20008},
        {"branch beyond RDRAM: masked", 0x07000000, 0x00420000, 0x20008},
        {"no-op", 0x80000000, 0, kNext},
        {"move word of another kind", 0xBC00058D, 0x00020000, kNext},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(17, c.w0, c.w1), Pcs{c.pc}) << c.name;
}

TEST_F(ListControlTest, CallsAndEndsOfTypes17And18) {
    // With this base, 0x05000100 resolves to 0x30100. The entry point then depends on the call:
    // 0x00 enters 8 bytes further on, 0x06 enters 16 further, and type 18's 0x0E enters at the
    // address itself.
    g_segmentTable[5] = 0x30000;
    EXPECT_EQ(Run(17, 0x00000000, 0x05000100), (Pcs{kNext, 0x30108}));
    // The two calls of type 17 treat a bad address differently: 0x00 drops the call, while 0x06
    // masks the address and goes ahead.
    EXPECT_EQ(Run(17, 0x00000000, 0x00400000), Pcs{kNext}) << "beyond RDRAM: no call";
    EXPECT_EQ(Run(17, 0x06000000, 0x05000100), (Pcs{kNext, 0x30110}));
    EXPECT_EQ(Run(17, 0x06000000, 0x00420000), (Pcs{kNext, 0x20010})) << "masked";
    EXPECT_EQ(Run(17, 0xBC00058C, 0x05000100), (Pcs{kNext, 0x30110}));
    // The end command pops the only level, which leaves no pcs at all.
    EXPECT_EQ(Run(17, 0xB8000000, 0), Pcs{});
    EXPECT_EQ(Run(17, 0xB5000000, 0), Pcs{});
    EXPECT_EQ(Run(18, 0x0E000000, 0x05000100), (Pcs{kNext, 0x30100}));
    EXPECT_EQ(Run(18, 0x0E000000, 0x00420000), (Pcs{kNext, 0x20000}));
    EXPECT_EQ(Run(18, 0x02000000, 0), Pcs{});
    EXPECT_EQ(Run(18, 0xDF000000, 0), Pcs{});
}

// On a full stack a call through 0x00 is refused and the level goes on; a call through
// 0x06 (or its move-word form) ends the current level.
TEST_F(ListControlTest, FullStackOfType17) {
    RunOnFullStack(17, 0x00000000, 0x00030000);
    EXPECT_EQ(gDlistStackPointer, 31);
    EXPECT_EQ(Pc(), kNext);
    RunOnFullStack(17, 0x06000000, 0x00030000);
    EXPECT_EQ(gDlistStackPointer, 30);
    RunOnFullStack(17, 0xBC00058C, 0x00030000);
    EXPECT_EQ(gDlistStackPointer, 30);
    // Type 18's call acts on a full stack like type 17's 0x00: nothing is pushed or popped, and
    // the level carries on after the command.
    RunOnFullStack(18, 0x0E000000, 0x00030000);
    EXPECT_EQ(gDlistStackPointer, 31);
    EXPECT_EQ(Pc(), kNext);
}

TEST_F(ListControlTest, Type19RecordPushesItsTwoListsWordNineOnTop) {
    // The record sits at 0x40000, the base of segment 6. The calling level resumes at kNext + 16,
    // so two more 8-byte slots are passed over after the command.
    g_segmentTable[6] = 0x40000;
    struct Case {
        const char* name;
        uint32_t word3, word9;
        Pcs pcs;
    } cases[] = {
        {"both", 0x06000200, 0x00050000, {kNext + 16, 0x40200, 0x50000}},
        {"word 3 zero", 0, 0x00050000, {kNext + 16, 0x50000}},
        {"word 9 0xFFFFFF", 0x06000200, 0x00FFFFFF, {kNext + 16, 0x40200}},
        {"word 3 beyond RDRAM", 0x00500000, 0x06000300, {kNext + 16, 0x40300}},
    };
    for (const Case& c : cases) {
        // Words 3 and 9 lie at byte offsets 12 and 36 of the record. The list from word 9 is on
        // top and runs first, then the one from word 3, then the caller. An unusable word leaves
        // out its own list without affecting the other.
        WriteRdramWord(0x40000 + 12, c.word3);
        WriteRdramWord(0x40000 + 36, c.word9);
        EXPECT_EQ(Run(19, 0x00000000, 0x06000000), c.pcs) << c.name;
    }
    EXPECT_EQ(Run(19, 0x80000000, 0), Pcs{kNext + 16});
}

TEST_F(ListControlTest, Type19CommandsThatEndTheLevel) {
    const uint32_t end = uint32_t(host_->rdram.size());
    EXPECT_EQ(Run(19, 0x00000000, 0x00400000), Pcs{}) << "record beyond RDRAM";
    // A record is read up to word 9, so it needs 40 bytes. Starting 36 before the end puts word 9
    // just outside RDRAM.
    EXPECT_EQ(Run(19, 0x00000000, end - 36), Pcs{}) << "record crossing the end";
    EXPECT_EQ(Run(19, 0x00000000, 0), Pcs{});
    EXPECT_EQ(Run(19, 0x00000001, 0), Pcs{});
    // With w1 set the command is unknown: with hacks off the whole list ends.
    g_pluginOptions.EnableHacks = 1;
    EXPECT_EQ(Run(19, 0x00000001, 5), Pcs{});
    g_pluginOptions.EnableHacks = 0;
    UseType(19);
    // A second level underneath tells the two outcomes apart: ending just the current level would
    // leave the pointer at 0, while ending the whole list takes it to -1.
    PushDisplayListLevel(0x500, kLevelCountdown);
    Put(kAt, 0x00000001, 5);
    PushDisplayListLevel(kNext, kLevelCountdown);
    g_activeCommandMap[0x00](RdramWordSpan(kAt, 2));
    EXPECT_EQ(gDlistStackPointer, -1);
}

// A whole type-17 list: the skips step over commands that would otherwise change state.
TEST_F(ListControlTest, Type17ListRunsAroundItsSkippedCommands) {
    g_rdp.geometryMode = 0;
    // The call below names 0x0001FFF0 because 0x06 enters 16 bytes past its address, which is
    // 0x20000.
    PutList(0x20000, {{0xB7000000, 0x2}, {0xB8000000, 0}});
    RunList(17, {{0xBE000000, 0},
                 {0xB7000000, 0x1},        // skipped
                 {0x06000000, 0x0001FFF0}, // calls 0x20000
                 {0xB7000000, 0x4},
                 {0xB8000000, 0}});
    // Bit 0x2 comes from the called list and 0x4 from the command after the return. Bit 0x1 would
    // show that the skipped command had run.
    EXPECT_EQ(g_rdp.geometryMode, 0x6u);
    EXPECT_EQ(interrupts(), (std::vector<uint32_t>{kMiDp, kMiSp}));
}

} // namespace
