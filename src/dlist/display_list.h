// The display-list engine: the task record, the call stack, the segment table, the
// command maps and the dispatch loops.
#pragma once

#include <cstdint>

// Offsets of the RSP task record (DMEM + 0xFC0) as 32-bit host-order words.
constexpr uint32_t kTaskRecordDmemOffset = 0xFC0;
constexpr uint32_t kTaskMicrocodeAddress = 0x10;
constexpr uint32_t kTaskMicrocodeSize = 0x14;
constexpr uint32_t kTaskMicrocodeDataAddress = 0x18;
constexpr uint32_t kTaskMicrocodeDataSize = 0x1C;
constexpr uint32_t kTaskDisplayListAddress = 0x30;

// A command handler receives a pointer to the command's two words in RDRAM.
using CommandHandler = void (*)(const uint32_t* command);

struct DisplayListStackEntry {
    uint32_t pc;
    int32_t countdown;
};

constexpr int kDisplayListStackDepth = 32;
constexpr int32_t kLevelCountdown = 1000000;
// Commands one list (or one raw RDP list) may run before it is ended as a fault.
constexpr uint32_t kListCommandBudget = 1000000;

extern DisplayListStackEntry g_displayListStack[kDisplayListStackDepth];
extern int32_t gDlistStackPointer;
// Views of the RspState fields the interpreter keeps.
extern uint32_t (&g_segmentTable)[16];
extern const uint8_t* g_currentTask;
extern uint32_t g_frameSkipCounter;
extern uint8_t g_screenClearPending;

// The five base maps, the working copy and the map used for dispatch.
extern CommandHandler g_f3dex1CommandMap[256];
extern CommandHandler g_f3dCommandMap[256];
extern CommandHandler g_f3dex2CommandMap[256];
extern CommandHandler g_s2dex1CommandMap[256];
extern CommandHandler g_s2dex2CommandMap[256];
extern CommandHandler g_patchedCommandMap[256];
extern CommandHandler* g_activeCommandMap;

constexpr int kMicrocodeTypeCount = 21;
extern CommandHandler* const g_commandMapForType[kMicrocodeTypeCount];
extern const uint32_t g_vertexIndexDivisorForType[kMicrocodeTypeCount];
extern uint32_t& g_vertexIndexDivisor;
extern uint32_t& g_microcodeType;

// Raised by a handler (or the loop) to end the list as a fault.
struct DisplayListFault {
    const char* reason;
};

// Runs the task whose record lies at `taskRecord` (DMEM offset 0xFC0).
void RunDisplayList(const uint8_t* taskRecord);
// Runs the raw RDP commands between the DPC start and end registers.
void RunRdpList();
// Resets the interpreter's state at game start.
void ResetDisplayListState();
// Drops the active render texture when the game closes.
void CloseRenderTextureAtRomClose();

void BuildCommandMap(int32_t type);
void SelectMicrocode(int32_t type, uint32_t microcodeAddress, uint32_t dataAddress, uint32_t size);

void PopDisplayListLevel();
// Pushes a level; refused (debug trace) when all 32 levels are in use.
bool PushDisplayListLevel(uint32_t pc, int32_t countdown);
// Replaces the current level.
void BranchDisplayList(uint32_t pc);
// segaddr(w): (w & 0x00FFFFFF) + segment base of bits 24-27.
inline uint32_t SegmentedToPhysical(uint32_t w) {
    return (w & 0x00FFFFFF) + g_segmentTable[(w >> 24) & 0x0F];
}

// Reads the command at the current level's pc without consuming it; false when there
// is no level or its words do not lie inside RDRAM.
bool PeekNextCommand(uint32_t& w0, uint32_t& w1);
// Consumes the next command of the current level (look-ahead of batching handlers):
// the pc moves 8 on and the command counts against the level's countdown and the
// list's budget. False, with nothing consumed, when the level may run no more.
bool ConsumeNextCommand();
// The w1 of the command before the current one (pc - 12); 0 outside RDRAM.
uint32_t PrecedingCommandWord1();

void RdpNoOp(const uint32_t* command);
// Handler of RDP slots that have no command of their own; it leaves a debug trace.
void UnimplementedRdpCommand(const uint32_t* command);

// The interpreter's debug sink; discards the text.
void EmitDebugMessage(const char* text);
