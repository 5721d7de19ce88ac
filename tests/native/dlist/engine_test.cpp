/*
 * Runs whole display lists and RDP lists on the fake host and checks what the interpreter leaves
 * behind: the interrupts raised and their order, the counters, the list stack, the segment table
 * and the renderer's record. A typical test selects a microcode type, writes a task and its
 * commands into memory, runs the task and reads the globals. The task names the same microcode
 * address as the current record, so the run keeps the selected type instead of identifying one.
 * Other tests call the selection, address, stack and reset functions directly.
 */
#include "dlist_fixture.h"

#include "dlist/rsp_commands.h"

namespace {
// Expected logs of the interrupt callback. The recorder stores the raised MI bits and then clears
// them, so each element is one callback: DP then SP is two entries, not a single 0x21.
const std::vector<uint32_t> kSpOnly = {kMiSp};
const std::vector<uint32_t> kDpThenSp = {kMiDp, kMiSp};
const std::vector<uint32_t> kDpDpSp = {kMiDp, kMiDp, kMiSp};
} // namespace

// Adds a shortcut for type 5 lists. A test can call RunDisplayList(Task()) again afterwards, since
// the task and the commands stay in memory.
class EngineTest : public DlistTest {
  protected:
    // Runs one list of F3DEX2 (type 5) commands at 0x10000.
    void RunGbi2List(const std::vector<std::pair<uint32_t, uint32_t>>& commands) {
        // The type has to be selected before the run: the list starts at once with whatever map is
        // active.
        UseType(5);
        g_currentMicrocode.microcodeAddress = 0x1000;
        SetTask(0x1000, 0x2000, 0x10000);
        PutList(0x10000, commands);
        RunDisplayList(Task());
    }
};

// The smallest list there is. It fixes the baseline for the tests below: a normal end raises SP
// alone, counts one command and one list, and leaves the stack pointer at -1, which means no level
// is left.
TEST_F(EngineTest, LoneEndCommandRaisesSpOnlyAndDrawsNothing) {
    UseType(1);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0xB8000000, 0);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kSpOnly);
    EXPECT_EQ(g_runtimeState.commandsRun, 1u);
    EXPECT_FALSE(render_->Has("DrawTriangleBatch"));
    EXPECT_EQ(gDlistStackPointer, -1);
    EXPECT_EQ(g_runtimeState.displayListCount, 1u);
    EXPECT_TRUE(render_->Has("SetPolygonMode 1"));
}

// The list is the same lone end command as above, so the extra DP comes from the microcode type
// and not from a command in the list.
TEST_F(EngineTest, TypesFrom17OnRaiseDpThenSpAtTheEnd) {
    UseType(18);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0xB8000000, 0);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpThenSp);
}

TEST_F(EngineTest, WireframeOptionSetsPolygonModeZero) {
    g_pluginOptions.WinFrameMode = 1;
    RunGbi2List({{0xDF000000, 0}});
    EXPECT_TRUE(render_->Has("SetPolygonMode 0"));
}

TEST_F(EngineTest, NoRendererRaisesDpAndSp) {
    delete render_;
    // Nulled as well as deleted, because TearDown deletes render_ again, and deleting null does
    // nothing.
    render_ = nullptr;
    g_pRender = nullptr;
    SetTask(0x1000, 0x2000, 0x10000);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpThenSp);
    // Without a renderer the task is answered with both interrupts but is not counted as a list.
    EXPECT_EQ(g_runtimeState.displayListCount, 0u);
}

// The called list has no end command, so the return can come only from the countdown. A move-word
// offset is four times the segment number: 0x04 sets segment 1 and 0x18 sets segment 6.
TEST_F(EngineTest, CountedCallOfThreeRunsThreeCommandsThenReturns) {
    // The called list sets segments 1..5 one per command; only three may run.
    PutList(0x20000, {{0xDB060004, 0x111}, {0xDB060008, 0x222}, {0xDB06000C, 0x333},
                      {0xDB060010, 0x444}, {0xDB060014, 0x555}});
    RunGbi2List({{0xD5000003, 0x00020000}, {0xDB060018, 0x666}, {0xDF000000, 0}});
    EXPECT_EQ(g_segmentTable[1], 0x111u);
    EXPECT_EQ(g_segmentTable[2], 0x222u);
    EXPECT_EQ(g_segmentTable[3], 0x333u);
    // The fourth command of the called list would have set this; 0 shows the countdown stopped
    // after three.
    EXPECT_EQ(g_segmentTable[4], 0u);
    EXPECT_EQ(g_segmentTable[6], 0x666u); // back in the caller
    EXPECT_EQ(interrupts(), kSpOnly);
    EXPECT_EQ(g_runtimeState.rdpCycles, 10);
}

// The stack holds 32 levels, 0 to 31. Each list calls the next, then has a no-op and an end, so a
// refused call can be told from an aborted run: list 31 must still run its last two commands,
// which gives 32 * 3 = 96.
TEST_F(EngineTest, ThirtyThirdPushIsRefusedAndTheListGoesOn) {
    // Every level calls the next one; level 31's call would be the 33rd level.
    for (uint32_t level = 0; level < 33; level++) {
        const uint32_t at = 0x10000 + level * 0x100;
        PutList(at, {{0xDE000000, at + 0x100}, {0xD6000000, 0}, {0xDF000000, 0}});
    }
    UseType(5);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    int deepest = 0;
    CommandHandler original = g_f3dex2CommandMap[0xDE];
    // A lambda needs to be without captures to convert to a CommandHandler, so it reaches the
    // local counter through a static pointer.
    static int* deepestSeen;
    deepestSeen = &deepest;
    // Type 5 uses the F3DEX 2 map itself and not a copy, so replacing the slot after UseType takes
    // effect in the run.
    g_f3dex2CommandMap[0xDE] = [](const uint32_t* c) {
        Gbi2CallDisplayList(c);
        if (gDlistStackPointer > *deepestSeen) *deepestSeen = gDlistStackPointer;
    };
    RunDisplayList(Task());
    // The map is a global that the fixture does not rebuild, so the handler has to be put back for
    // later tests.
    g_f3dex2CommandMap[0xDE] = original;
    EXPECT_EQ(deepest, 31);
    // Lists 0..31 ran their three commands each (list 31 went on after its refused
    // call); list 32 never ran.
    EXPECT_EQ(g_runtimeState.commandsRun, 32u * 3);
    EXPECT_EQ(interrupts(), kSpOnly);
}

// RDRAM is 0x400000 bytes, and 0x3FFFFC + 8 = 0x400004 runs past it. Type 5 normally ends with SP
// alone, so the DP in the log marks the fault path.
TEST_F(EngineTest, PcOutsideRdramEndsTheListWithDpThenSp) {
    UseType(5);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x3FFFFC); // the command's 8 bytes leave RDRAM
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpThenSp);
    EXPECT_TRUE(render_->Has("SetPolygonMode 1"));
    EXPECT_EQ(gDlistStackPointer, -1);
}

// The list starts wholly outside RDRAM. The DP that goes with types from 17 on is added to the DP
// and SP of a fault, so the log has three entries.
TEST_F(EngineTest, FaultWithType17RaisesDpThenDpAndSp) {
    UseType(17);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x500000);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpDpSp);
}

// The fixture sets the skip counter to 0, so the first list counts as odd. A skipped list still
// raises DP and SP but does not raise displayListCount.
TEST_F(EngineTest, SkipFrameSkipsOddListsAndDrawsEvenOnes) {
    g_pluginOptions.SkipFrame = 1;
    UseType(5);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0xDF000000, 0);
    for (int list = 1; list <= 4; list++) {
        interrupts().clear();
        const uint32_t before = g_runtimeState.displayListCount;
        RunDisplayList(Task());
        if (list % 2 == 1) {
            EXPECT_EQ(interrupts(), kDpThenSp) << list;
            EXPECT_EQ(g_runtimeState.displayListCount, before) << list;
        } else {
            EXPECT_EQ(interrupts(), kSpOnly) << list;
            EXPECT_EQ(g_runtimeState.displayListCount, before + 1) << list;
        }
    }
}

// A branch replaces the current level instead of pushing one, so the depth limit can't stop this
// loop. The command budget has to, and the list then ends with the same interrupts as a fault.
TEST_F(EngineTest, SelfBranchEndsWithinTheBudget) {
    // F3D branch (parameter 1) to itself.
    UseType(0);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0x06010000, 0x00010000);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpThenSp);
    EXPECT_LE(g_runtimeState.commandsRun, kListCommandBudget + 1);
}

// 0x10000 branches to 0x10100 and back. Neither command targets itself, so a check for
// self-branches alone would not end this one.
TEST_F(EngineTest, TwoCommandCycleEndsWithinTheBudget) {
    UseType(0);
    g_currentMicrocode.microcodeAddress = 0x1000;
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0x06010000, 0x00010100);
    Put(0x10100, 0x06010000, 0x00010000);
    RunDisplayList(Task());
    EXPECT_EQ(interrupts(), kDpThenSp);
    EXPECT_LE(g_runtimeState.commandsRun, kListCommandBudget + 1);
}

// Unlike the F3D branch above, a GBI2 branch to its own address is passed over: the branch and the
// end command make two commands, and the list ends normally with SP alone.
TEST_F(EngineTest, Gbi2BranchToItselfMovesOn) {
    RunGbi2List({{0xDE010000, 0x00010000}, {0xDF000000, 0}});
    EXPECT_EQ(interrupts(), kSpOnly);
    EXPECT_EQ(g_runtimeState.commandsRun, 2u);
}

// The segment write after the unknown opcode is the probe. It stays 0 when the list is ended there
// and becomes 0x123 when the same list is run again with hacks on.
TEST_F(EngineTest, UnknownCommandEndsTheListUnlessHacksAreOn) {
    RunGbi2List({{0x7F000000, 0}, {0xDB060004, 0x123}, {0xDF000000, 0}});
    EXPECT_EQ(g_segmentTable[1], 0u);
    EXPECT_EQ(interrupts(), kSpOnly);
    g_pluginOptions.EnableHacks = 1;
    interrupts().clear();
    RunDisplayList(Task());
    EXPECT_EQ(g_segmentTable[1], 0x123u);
}

// Bits 24 to 27 pick the segment and the low 24 bits are the offset: 0x03000100 gives 0x20000 +
// 0x100 = 0x20100. Segment 0 has base 0 here, so 0x00FFFFFF comes back unchanged.
TEST_F(EngineTest, SegmentedAddressesAddTheSegmentBase) {
    g_segmentTable[3] = 0x00020000;
    EXPECT_EQ(SegmentedToPhysical(0x03000100), 0x00020100u);
    EXPECT_EQ(SegmentedToPhysical(0x13000100), 0x00020100u); // bits 28-31 ignored
    EXPECT_EQ(SegmentedToPhysical(0x00FFFFFF), 0x00FFFFFFu);
    // A call through segment 3 runs the list in the segment.
    PutList(0x20100, {{0xDB060008, 0x42}, {0xDF000000, 0}});
    RunGbi2List({{0xDB06000C, 0x00020000}, {0xDE000000, 0x03000100}, {0xDF000000, 0}});
    EXPECT_EQ(g_segmentTable[2], 0x42u);
}

// The code bytes match no known CRC, so the signature text 0x10 bytes into the data area decides
// the type.
TEST_F(EngineTest, FirstListIdentifiesItsMicrocodeLaterOnlyOnChange) {
    PutCodeBytes(0x1000);
    PutText(0x2000 + 0x10, "RSP Gfx ucode F3DEX       fifo 2.08");
    SetTask(0x1000, 0x2000, 0x10000);
    Put(0x10000, 0xDF000000, 0);
    RunDisplayList(Task());
    EXPECT_EQ(g_microcodeType, 5u);
    EXPECT_EQ(g_activeCommandMap, g_f3dex2CommandMap);
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x1000u);
    EXPECT_STREQ(g_microcodeName, "RSP Gfx ucode F3DEX       fifo 2.08");
    // Blanked as a probe: another identification would fill the name in again.
    g_microcodeName[0] = 0;
    RunDisplayList(Task());
    EXPECT_STREQ(g_microcodeName, ""); // no new identification
    ResetDisplayListState();
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0u);
    EXPECT_EQ(g_currentMicrocode.used, 0);
    // The reset cleared the address and the latch, so the same task now goes through selection
    // again and sets the latch.
    RunDisplayList(Task());
    EXPECT_EQ(g_runtimeState.microcodeSelectedLatch, 1);
}

TEST_F(EngineTest, SelectingTheSelectedTypeChangesNothingUntilReset) {
    UseType(5);
    // A wrong map is planted on purpose. It survives the next call only if selecting the current
    // type returns without touching anything, the addresses included.
    g_activeCommandMap = g_s2dex1CommandMap;
    SelectMicrocode(5, 0x9000, 0x9100, 0x10);
    EXPECT_EQ(g_activeCommandMap, g_s2dex1CommandMap);
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x1000u);
    ResetDisplayListState();
    SelectMicrocode(5, 0x9000, 0x9100, 0x10);
    EXPECT_EQ(g_activeCommandMap, g_f3dex2CommandMap);
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x9000u);
    EXPECT_EQ(g_currentMicrocode.dataAddress, 0x9100u);
    EXPECT_EQ(g_currentMicrocode.microcodeSize, 0x10u);
}

// The type table has rows 0 to 20, so 21 is the first value past its end and -1 the last one
// before it.
TEST_F(EngineTest, TypesOutsideTheTableBecomeFive) {
    for (int32_t type : {-1, 21, 1000}) {
        UseType(type);
        EXPECT_EQ(g_microcodeType, 5u) << type;
        EXPECT_EQ(g_activeCommandMap, g_f3dex2CommandMap) << type;
        EXPECT_EQ(g_vertexIndexDivisor, 2u) << type;
    }
}

TEST_F(EngineTest, SelectionWithoutAddressesTakesThemFromTheTask) {
    SetTask(0x4000, 0x5000, 0x10000);
    // Differs from the 0x1000 that SetTask writes, so the size checked below must have been read
    // from the task.
    SetTaskWord(kTaskMicrocodeSize, 0x777);
    // RunDisplayList is not called here, so the test has to name the current task itself before
    // the addresses can be taken from it.
    g_currentTask = Task();
    SelectMicrocode(1, 0, 0, 0);
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x4000u);
    EXPECT_EQ(g_currentMicrocode.dataAddress, 0x5000u);
    EXPECT_EQ(g_currentMicrocode.microcodeSize, 0x777u);
}

// The pending flag is used up by the first list. The count covers both runs, so it must still be 1
// after the second.
TEST_F(EngineTest, ForcedScreenClearClearsOnceAtTheNextList) {
    g_currentGameOptions.ForceScreenClear = 1;
    g_screenClearPending = 1;
    RunGbi2List({{0xDF000000, 0}});
    EXPECT_EQ(render_->Count("ClearColorAndDepth 1"), 1);
    EXPECT_EQ(g_screenClearPending, 0);
    RunDisplayList(Task());
    EXPECT_EQ(render_->Count("ClearColorAndDepth 1"), 1);
}

// dpc[0] is the start and dpc[1] the end of the list. An empty range still counts as a list, and
// the nesting depth must come back to its old value, which shows that begin and end are paired.
TEST_F(EngineTest, RdpListWithStartEqualToEndStillFramesAndRaisesNothing) {
    host_->dpc[0] = 0x10000;
    host_->dpc[1] = 0x10000;
    const int depth = g_renderNestingDepth;
    RunRdpList();
    EXPECT_TRUE(render_->Has("SetPolygonMode 1"));
    EXPECT_EQ(g_renderNestingDepth, depth);
    EXPECT_TRUE(interrupts().empty());
    EXPECT_EQ(g_runtimeState.displayListCount, 1u);
}

// The end address is exclusive: 0x10018 - 0x10000 is 24 bytes, or three commands. The first and
// third are 0xE7, the second is a no-op, and the fourth command lies at the end address, so the
// count is 2.
TEST_F(EngineTest, RdpListRunsRdpCommandsBetweenStartAndEnd) {
    static int runs;
    runs = 0;
    CommandHandler original = g_f3dex1CommandMap[0xE7];
    g_f3dex1CommandMap[0xE7] = [](const uint32_t*) { runs++; };
    PutList(0x10000, {{0xE7000000, 0}, {0xC0000000, 0}, {0xE7000000, 0}, {0xE7000000, 0}});
    host_->dpc[0] = 0x10000;
    host_->dpc[1] = 0x10018;
    RunRdpList();
    g_f3dex1CommandMap[0xE7] = original;
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(interrupts().empty());
}

// 0xB8 would end an ordinary display list normally. Here it is treated like a fault, and the
// command after it is not reached.
TEST_F(EngineTest, RspOpcodeInAnRdpListEndsItWithDpThenSp) {
    PutList(0x10000, {{0xB8000000, 0}, {0xDE000000, 0x10000}});
    host_->dpc[0] = 0x10000;
    host_->dpc[1] = 0x10010;
    RunRdpList();
    EXPECT_EQ(interrupts(), kDpThenSp);
    EXPECT_EQ(gDlistStackPointer, -1);
}

TEST_F(EngineTest, RdpUnknownOpcodeEndingTheListStopsTheRdpLoop) {
    // 0xF1 ends the whole list (hacks off); the loop must not run on below level 0.
    PutList(0x10000, {{0xF1000000, 0}, {0xF1000000, 0}});
    // The range covers both commands, so just the ended list, and not the end address, can keep
    // the second from running.
    host_->dpc[0] = 0x10000;
    host_->dpc[1] = 0x10010;
    RunRdpList();
    EXPECT_EQ(g_runtimeState.rspCycles, 10);
}

// Level 0 is set by hand, then 31 pushes fill levels 1 to 31. A refused push must leave the top
// level as it was, with pc 31 * 8 = 248.
TEST_F(EngineTest, StackPushPopAndBranchHelpers) {
    gDlistStackPointer = 0;
    g_displayListStack[0] = {0x100, 5};
    for (int i = 1; i < kDisplayListStackDepth; i++) EXPECT_TRUE(PushDisplayListLevel(i * 8, 7));
    EXPECT_EQ(gDlistStackPointer, 31);
    EXPECT_FALSE(PushDisplayListLevel(0x999, 7));
    EXPECT_EQ(gDlistStackPointer, 31);
    EXPECT_EQ(g_displayListStack[31].pc, 31u * 8);
    BranchDisplayList(0x4444);
    EXPECT_EQ(g_displayListStack[31].pc, 0x4444u);
    // The level was pushed with a countdown of 7; a branch starts it afresh.
    EXPECT_EQ(g_displayListStack[31].countdown, kLevelCountdown);
    // From 31, 32 pops reach -1. The other 8 must leave it there.
    for (int i = 0; i < 40; i++) PopDisplayListLevel();
    EXPECT_EQ(gDlistStackPointer, -1);
}

TEST_F(EngineTest, ResetClearsCountersAndLatches) {
    g_runtimeState.displayListCount = 9;
    g_runtimeState.commandsRun = 9;
    g_runtimeState.rspCycles = 9;
    g_runtimeState.commandMapPatched = 1;
    g_runtimeState.microcodeSelectedLatch = 1;
    // Reset sets this one to 1 rather than 0, so it starts from 0 here to make the change visible.
    g_runtimeState.useTmemDecoders = 0;
    g_microcodeCache[3].used = 1;
    ResetDisplayListState();
    EXPECT_EQ(g_runtimeState.displayListCount, 0u);
    EXPECT_EQ(g_runtimeState.commandsRun, 0u);
    EXPECT_EQ(g_runtimeState.rspCycles, 0);
    EXPECT_EQ(g_runtimeState.commandMapPatched, 0);
    EXPECT_EQ(g_runtimeState.microcodeSelectedLatch, 0);
    EXPECT_EQ(g_runtimeState.useTmemDecoders, 1);
    EXPECT_EQ(g_microcodeCache[3].used, 0);
}
