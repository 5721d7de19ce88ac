// Display-list control of the later microcode types (17, 18 and 19): calls, branches,
// ends and the skips over following commands. The current level's pc already points
// past the command being run.
#include "dlist/variant_commands.h"

#include "dlist/display_list.h"
#include "dlist/rsp_commands.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/rdram_access.h"

namespace {

// Acts on the current top level, so a handler that also pushes a list must skip first. Commands
// are 8 bytes long.
void SkipBytes(uint32_t bytes) {
    if (gDlistStackPointer >= 0) g_displayListStack[gDlistStackPointer].pc += bytes;
}

bool InRdram(uint32_t address) {
    return address < g_rdramSize;
}

// The mask works as a wrap for a power-of-two size: with 0x800000 bytes of RDRAM, 0x900000 becomes
// 0x100000.
uint32_t MaskedBeyondRdram(uint32_t address) {
    return InRdram(address) ? address : address & (g_rdramSize - 1);
}

// A call of type 17 on a full stack ends the current level.
void CallOrEndLevel(uint32_t w1) {
    const uint32_t target = MaskedBeyondRdram(SegmentedToPhysical(w1));
    // Tested before the push, so a full stack gives up the calling level instead of writing past
    // the last entry.
    if (gDlistStackPointer >= kDisplayListStackDepth - 1) {
        EmitDebugTrace("Error, gDlistStackPointer overflow");
        PopDisplayListLevel();
        return;
    }
    // The called list starts 16 bytes in, past its first two commands.
    PushDisplayListLevel(target + 16, kLevelCountdown);
}

// The two lists a type-19 record names, at word 3 and word 9.
constexpr uint32_t kType19RecordBytes = 40;

void PushRecordList(uint32_t segmented) {
    const uint32_t address = SegmentedToPhysical(segmented);
    // Addresses 0 and 0xFFFFFF stand for no list, so a record can name two lists, one or none.
    if (address != 0 && address != 0xFFFFFF && InRdram(address))
        PushDisplayListLevel(address, kLevelCountdown);
}

} // namespace

void Type17CallDisplayListAt(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    // Without a zero w0 and a nonzero w1 this is no call, and the command after it is skipped
    // instead.
    if (w0 != 0 || w1 == 0) {
        SkipBytes(8);
        return;
    }
    const uint32_t target = SegmentedToPhysical(w1);
    // Execution begins at the target's second command. An address outside RDRAM is ignored here,
    // not wrapped as in CallOrEndLevel.
    if (target != 0 && InRdram(target)) PushDisplayListLevel(target + 8, kLevelCountdown);
}

void Type17CallDisplayList(const uint32_t* command) {
    CallOrEndLevel(command[1]);
}

void Type17MoveWord(const uint32_t* command) {
    // A write to offset 0x58C acts as a call; other offsets are ignored.
    if ((command[0] & 0xFFF) == 0x58C) CallOrEndLevel(command[1]);
}

void Type17BranchDisplayList(const uint32_t* command) {
    if ((command[0] & 0xFFFFFF) != 0 || gDlistStackPointer < 0) return;
    // Replaces the pc without a push, so the rest of the current list is not returned to.
    g_displayListStack[gDlistStackPointer].pc =
        MaskedBeyondRdram(SegmentedToPhysical(command[1])) + 8;
}

void Type17MoveMemory(const uint32_t* command) {
    RspMoveMemory(command);
    SkipBytes(16);
}

void Type17SkipIfSet(const uint32_t* command) {
    // Skips four commands when w1 is set, against two in Type17SkipPairIfSet.
    if (command[1] != 0) SkipBytes(32);
}

void Type17SkipPairIfSet(const uint32_t* command) {
    if (command[1] != 0) SkipBytes(16);
}

void Type17SkipNext(const uint32_t*) {
    SkipBytes(8);
}

void Type17HalfOne(const uint32_t* command) {
    // A low byte of 4 skips one command, other values three.
    SkipBytes((command[0] & 0xFF) == 4 ? 8 : 24);
}

void Type17SkipByKind(const uint32_t* command) {
    // A low byte of 2 skips three commands, other values one.
    SkipBytes((command[0] & 0xFF) == 2 ? 24 : 8);
}

void Type17EndDisplayList(const uint32_t*) {
    PopDisplayListLevel();
}

void Type17EndAfterNext(const uint32_t*) {
    PopDisplayListLevel();
}

void Type17NoOp(const uint32_t*) {}

void Type18CallDisplayList(const uint32_t* command) {
    // Starts at the target itself, unlike the type 17 calls, which pass over its first commands.
    PushDisplayListLevel(MaskedBeyondRdram(SegmentedToPhysical(command[1])), kLevelCountdown);
}

void Type18EndDisplayList(const uint32_t*) {
    PopDisplayListLevel();
}

void Type19SkipPair(const uint32_t*) {
    SkipBytes(16);
}

void Type19DisplayListCommand(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    // Must come before the pushes, or it would move the pc of a new list instead of the one that
    // resumes later.
    SkipBytes(16);
    if (w0 != 0 || w1 == 0) {
        if (w1 != 0) RspUnknownCommand(command);
        PopDisplayListLevel();
        return;
    }
    const uint32_t record = SegmentedToPhysical(w1);
    // The 40 bytes cover words 0 to 9, so both reads below, the last at bytes 36 to 39, stay
    // inside RDRAM.
    if (!RdramSpanInRange(record, kType19RecordBytes)) {
        PopDisplayListLevel();
        return;
    }
    // Word 3's list is pushed first, so word 9's runs first.
    PushRecordList(ReadRdramWord(record + 12));
    PushRecordList(ReadRdramWord(record + 36));
}
