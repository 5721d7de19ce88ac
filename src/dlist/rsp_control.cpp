// Display-list control, half words, no-ops and microcode switches.
#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_commands.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

namespace {
void AddRspCycles(int32_t n) { g_runtimeState.rspCycles += n; }
} // namespace

// For microcode types from 17 up, a no-op followed by another zero opcode ends the current display
// list level.
void RspNoOp(const uint32_t*) {
    AddRspCycles(10);
    uint32_t w0, w1;
    if (g_microcodeType >= 17 && PeekNextCommand(w0, w1) && (w0 >> 24) == 0x00)
        PopDisplayListLevel();
}

void RspReservedCommand(const uint32_t*) { AddRspCycles(20); }
void RspHalf1(const uint32_t*) { AddRspCycles(10); }
void RspHalf2(const uint32_t*) { AddRspCycles(10); }
void RspHalfContinue(const uint32_t*) { AddRspCycles(10); }
void Gbi2NoOp(const uint32_t*) { AddRspCycles(20); }

void RspUnknownCommand(const uint32_t*) {
    AddRspCycles(10);
    // Setting the stack pointer to -1 leaves no active level, so the list is abandoned. With hacks
    // enabled, the command is just skipped.
    if (g_pluginOptions.EnableHacks == 0) gDlistStackPointer = -1;
}

void RspCallDisplayList(const uint32_t* command) {
    AddRspCycles(20);
    // The mask wraps the address into RDRAM, which works only for a power-of-two size.
    const uint32_t target = SegmentedToPhysical(command[1]) & (g_rdramSize - 1);
    // Zero makes this a call that returns here later; another value is a jump that replaces the
    // current level's position.
    if (((command[0] >> 16) & 0xFF) == 0)
        PushDisplayListLevel(target, kLevelCountdown);
    else
        BranchDisplayList(target);
}

void Gbi2CallDisplayList(const uint32_t* command) {
    AddRspCycles(20);
    uint32_t target = SegmentedToPhysical(command[1]);
    if (target >= g_rdramSize) target &= g_rdramSize - 1;
    switch ((command[0] >> 16) & 0xFF) {
    case 0:
        PushDisplayListLevel(target, kLevelCountdown);
        break;
    case 1:
        // The pc is already past this command, so a target 8 bytes behind it is the branch itself.
        // Stepping over it prevents an endless loop.
        if (gDlistStackPointer >= 0 && g_displayListStack[gDlistStackPointer].pc == target + 8)
            target += 8;
        BranchDisplayList(target);
        break;
    default:
        break;
    }
}

void Gbi2CallDisplayListCounted(const uint32_t* command) {
    AddRspCycles(10);
    g_runtimeState.rdpCycles += 10;
    // The low 16 bits give the new level's countdown, in place of the default limit.
    PushDisplayListLevel(SegmentedToPhysical(command[1]), int32_t(command[0] & 0xFFFF));
}

void RspEndDisplayList(const uint32_t*) {
    AddRspCycles(10);
    PopDisplayListLevel();
}

void Gbi2EndDisplayList(const uint32_t*) {
    AddRspCycles(10);
    PopDisplayListLevel();
}

void RspLoadMicrocode(const uint32_t* command) {
    AddRspCycles(800);
    const uint32_t code = SegmentedToPhysical(command[1]);
    // The data address comes from the command before this one, so the two must stay adjacent. The
    // size is stored minus one: 0x7FF means 2048 bytes.
    const uint32_t data = SegmentedToPhysical(PrecedingCommandWord1());
    const uint32_t size = (command[0] & 0xFFFF) + 1;
    const int32_t type = DetectMicrocode(code, data, size, 8);
    SelectMicrocode(type, code, data, size);
}

void Gbi1SwitchToS2dex(const uint32_t* command) {
    AddRspCycles(80);
    // The microcode is switched first, then the same command is handled as an S2DEX texture load.
    SelectMicrocode(1, 0, 0, 0);
    SPObjLoadTxtr(command);
}
