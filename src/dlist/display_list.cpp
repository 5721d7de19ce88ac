/*
 * Interprets display lists in RDRAM by walking a stack of program counters and dispatching
 * commands through the active map, indexed by the top byte of their first word. RunDisplayList
 * takes an RSP task, selects the map for its microcode and loops until the stack is empty;
 * RunRdpList runs a raw RDP range on level 0. Handlers steer the loop by pushing, popping or
 * branching levels, and may look ahead. Both loops share the stack and the command budget, and
 * catch faults so that EndDrawing still runs.
 */
#include "dlist/display_list.h"
#include "dlist/tmem.h"
#include "backend/render_texture_records.h"
#include "dlist/rdp_state.h"

#include <cstring>

#include "backend/frame_buffer_emulator.h"
#include "dlist/microcode_detect.h"
#include "dlist/rdp_images.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_records.h"
#include "dlist/screen_size.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/rdram_access.h"
#include "texture/texture_cache.h"

DisplayListStackEntry g_displayListStack[kDisplayListStackDepth];
// -1 means that no level is active; 0 is the outermost list and 31 the deepest call.
int32_t gDlistStackPointer = -1;
uint32_t (&g_segmentTable)[16] = g_rsp.segmentTable;
const uint8_t* g_currentTask = nullptr;
uint32_t g_frameSkipCounter = 0;
uint8_t g_screenClearPending = 0;
uint32_t& g_vertexIndexDivisor = g_rsp.vertexIndexDivisor;
uint32_t& g_microcodeType = g_rsp.microcodeType;

namespace {

// Commands the current list may still run (look-ahead included).
uint32_t g_listBudget = 0;

uint32_t TaskWord(const uint8_t* task, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, task + offset, sizeof value);
    return value;
}

// The command at `pc` as the loop dispatches it; null when its 8 bytes leave RDRAM.
inline const uint32_t* CommandAt(uint32_t pc) {
    const uint32_t address = pc & ~3u;
    return RdramSpanInRange(address, 8) ? reinterpret_cast<const uint32_t*>(g_rdram.bytes + address)
                                        : nullptr;
}

void StartFrame() {
    DetectN64ScreenSize();
    g_pRender->ResetRenderState();
    g_pRender->BeginDrawing();
    g_pRender->SetN64Viewport(0, 0, g_displayState.n64WidthPixels, g_displayState.n64HeightPixels,
                              1023);
}

void PurgeIdleTextures() {
    // Entries the configuration page forgot are released under the lock, at a list start.
    g_textureCache.ReleaseForgottenEntries();
    // The callers set listStartTime before this runs, because it serves as the clock here. A gap
    // of exactly 5000 ms does not purge yet; 5001 does.
    if (g_runtimeState.listStartTime - g_runtimeState.lastTexturePurgeTime > 5000) {
        g_textureCache.ExpireIdle();
        g_runtimeState.lastTexturePurgeTime = g_runtimeState.listStartTime;
    }
}

} // namespace

void EmitDebugMessage(const char*) {}

void RdpNoOp(const uint32_t*) {}

void UnimplementedRdpCommand(const uint32_t* command) {
    EmitDebugTrace("Unimplemented RDP command 0x%02X", command[0] >> 24);
}

void PopDisplayListLevel() {
    if (gDlistStackPointer >= 0) gDlistStackPointer--;
}

bool PushDisplayListLevel(uint32_t pc, int32_t countdown) {
    if (gDlistStackPointer >= kDisplayListStackDepth - 1) {
        EmitDebugTrace("Error, gDlistStackPointer overflow");
        return false;
    }
    gDlistStackPointer++;
    g_displayListStack[gDlistStackPointer] = {pc, countdown};
    return true;
}

void BranchDisplayList(uint32_t pc) {
    if (gDlistStackPointer < 0) return;
    // No return address is kept and the countdown starts afresh at 1000000, so a list that
    // branches back to itself is ended by the list budget, not by its countdown.
    g_displayListStack[gDlistStackPointer] = {pc, kLevelCountdown};
}

// On false, w0 and w1 keep their old values. Countdown and budget are not checked here, so a
// command that can be peeked may still be refused by ConsumeNextCommand.
bool PeekNextCommand(uint32_t& w0, uint32_t& w1) {
    if (gDlistStackPointer < 0) return false;
    const uint32_t* next = CommandAt(g_displayListStack[gDlistStackPointer].pc);
    if (next == nullptr) return false;
    w0 = next[0];
    w1 = next[1];
    return true;
}

bool ConsumeNextCommand() {
    if (gDlistStackPointer < 0 || g_listBudget == 0) return false;
    DisplayListStackEntry& level = g_displayListStack[gDlistStackPointer];
    // The main loop charges the current command only after its handler returns, so a countdown of
    // 0 here means that the current command is the level's last.
    if (level.countdown <= 0 || CommandAt(level.pc) == nullptr) return false;
    level.pc += 8;
    level.countdown--;
    g_listBudget--;
    return true;
}

uint32_t PrecedingCommandWord1() {
    if (gDlistStackPointer < 0) return 0;
    // The loop has already moved the pc past the current command. With that command at 0x108 the
    // pc is 0x110, and 0x110 - 12 = 0x104 is the second word of the command at 0x100.
    return ReadRdramWord((g_displayListStack[gDlistStackPointer].pc - 12) & ~3u);
}

void SelectMicrocode(int32_t type, uint32_t microcodeAddress, uint32_t dataAddress,
                     uint32_t size) {
    // After a reset the latch is down, so the first selection builds its map even if the type
    // equals the stored one.
    if (g_runtimeState.microcodeSelectedLatch && type >= 0 && uint32_t(type) == g_microcodeType)
        return;
    g_runtimeState.microcodeSelectedLatch = 1;
    // Types outside 0 to 20 become 5, which keeps the table look-ups below in bounds.
    if (type < 0 || type >= kMicrocodeTypeCount) type = 5;
    BuildCommandMap(type);
    g_activeCommandMap =
        g_runtimeState.commandMapPatched ? g_patchedCommandMap : g_commandMapForType[type];
    g_vertexIndexDivisor = g_vertexIndexDivisorForType[type];
    g_microcodeType = type;
    g_currentMicrocode.used = 1;
    // With address 0 all three values come from the running task instead; without a task they are
    // stored as passed.
    if (microcodeAddress == 0 && g_currentTask != nullptr) {
        microcodeAddress = TaskWord(g_currentTask, kTaskMicrocodeAddress);
        dataAddress = TaskWord(g_currentTask, kTaskMicrocodeDataAddress);
        size = TaskWord(g_currentTask, kTaskMicrocodeSize);
    }
    g_currentMicrocode.microcodeAddress = microcodeAddress;
    g_currentMicrocode.dataAddress = dataAddress;
    g_currentMicrocode.microcodeSize = size;
}

void RunDisplayList(const uint8_t* task) {
    // Entries the configuration page forgot are released under the lock, at a list start.
    g_textureCache.ReleaseForgottenEntries();
    g_listModelViewLoads = 0;
    g_doubleScaledCoordsSeen = 0;
    if (g_pRender == nullptr || task == nullptr) {
        RaiseDpInterrupt();
        RaiseSpInterrupt();
        return;
    }
    g_runtimeState.listRunSincePresent = 1;
    if (g_pluginOptions.SkipFrame) {
        g_frameSkipCounter++;
        // The counter is raised first, so odd counts are dropped: starting from 0, the first list
        // is skipped and the second is drawn.
        if (g_frameSkipCounter & 1) {
            RaiseDpInterrupt();
            RaiseSpInterrupt();
            return;
        }
    }
    if (g_effectiveGameOptions.renderToTextureLevel != 0 && g_pluginOptions.SaveVRAM &&
        g_frameBufferEmulator != nullptr)
        g_frameBufferEmulator->RevalidateRenderTextures();

    g_currentTask = task;
    g_runtimeState.listStartTime = GetPlatform().TimeMilliseconds();
    g_runtimeState.displayListCount++;

    const uint32_t microcode = TaskWord(task, kTaskMicrocodeAddress);
    // A changed code address is what triggers detection; otherwise the map and divisor already
    // selected stay in force.
    if (microcode != g_currentMicrocode.microcodeAddress) {
        const uint32_t data = TaskWord(task, kTaskMicrocodeDataAddress);
        const uint32_t size = TaskWord(task, kTaskMicrocodeSize);
        int32_t type = DetectMicrocode(microcode, data, size, TaskWord(task, kTaskMicrocodeDataSize));
        SelectMicrocode(type, microcode, data, size);
    }

    g_runtimeState.previousColorImageOffscreen = 0;
    gDlistStackPointer = 0;
    g_displayListStack[0] = {TaskWord(task, kTaskDisplayListAddress), kLevelCountdown};

    PurgeIdleTextures();
    g_runtimeState.primitivesInList = 0;
    g_runtimeState.culledListsInList = 0;
    g_runtimeState.culledTrianglesInList = 0;
    g_runtimeState.verticesInList = 0;

    if (g_currentGameOptions.ForceScreenClear && g_screenClearPending) {
        g_pRender->ClearColorAndDepth(1, 1.0f);
        g_screenClearPending = 0;
    }
    StartFrame();
    g_pRender->SetPolygonMode(g_pluginOptions.WinFrameMode ? 0 : 1);

    g_listBudget = kListCommandBudget;
    try {
        while (gDlistStackPointer >= 0) {
            g_runtimeState.commandsRun++;
            if (g_listBudget == 0) throw DisplayListFault{"command budget spent"};
            g_listBudget--;
            DisplayListStackEntry& level = g_displayListStack[gDlistStackPointer];
            const uint32_t pc = level.pc;
            // The pc moves on before dispatch, so a handler that pushes a level leaves the return
            // address in this entry, and PeekNextCommand sees the following command.
            level.pc += 8;
            const uint32_t* command = CommandAt(pc);
            if (command == nullptr) throw DisplayListFault{"display list outside RDRAM"};
            g_activeCommandMap[command[0] >> 24](command);
            // The stack pointer is read again because the handler may have changed it. A push is
            // charged to the new level: pushed with countdown 2, it drops to 1 at once, then to 0
            // and -1, and is popped after exactly two commands.
            if (gDlistStackPointer >= 0) {
                if (--g_displayListStack[gDlistStackPointer].countdown < 0) gDlistStackPointer--;
            }
        }
    } catch (...) {
        // On the N64 the DP interrupt follows a full sync, which a list cut short may not reach,
        // so it is raised here.
        RaiseDpInterrupt();
    }
    gDlistStackPointer = -1;

    g_pRender->EndDrawing();
    if (g_microcodeType < 17) {
        RaiseSpInterrupt();
    } else {
        RaiseDpInterrupt();
        RaiseSpInterrupt();
    }
}

namespace {
// Accepts 0xC0, 0xC8 to 0xCF and 0xE4 to 0xFF; 0xDE, for example, is refused and ends the raw list
// as a fault.
bool IsRdpOpcode(uint32_t opcode) {
    return opcode == 0xC0 || (opcode >= 0xC8 && opcode <= 0xCF) || opcode >= 0xE4;
}
} // namespace

void RunRdpList() {
    if (g_pRender == nullptr) return;
    g_runtimeState.listStartTime = GetPlatform().TimeMilliseconds();
    g_runtimeState.displayListCount++;
    // A missing register pointer counts as 0. If start is not below end no command runs, but the
    // frame is still begun and ended.
    const uint32_t start = g_hostInfo.dpcStart ? *g_hostInfo.dpcStart : 0;
    const uint32_t end = g_hostInfo.dpcEnd ? *g_hostInfo.dpcEnd : 0;
    gDlistStackPointer = 0;
    g_displayListStack[0] = {start, kLevelCountdown};
    PurgeIdleTextures();

    g_pRender->SetPolygonMode(1);
    StartFrame();

    g_listBudget = kListCommandBudget;
    bool fault = false;
    try {
        // Only RDP commands run here, and only on level 0.
        while (gDlistStackPointer == 0 && g_displayListStack[0].pc < end) {
            if (g_listBudget == 0) throw DisplayListFault{"command budget spent"};
            g_listBudget--;
            const uint32_t pc = g_displayListStack[0].pc;
            g_displayListStack[0].pc += 8;
            const uint32_t* command = CommandAt(pc);
            if (command == nullptr) throw DisplayListFault{"RDP list outside RDRAM"};
            const uint32_t opcode = command[0] >> 24;
            if (!IsRdpOpcode(opcode)) throw DisplayListFault{"RSP command in an RDP list"};
            g_activeCommandMap[opcode](command);
        }
    } catch (...) {
        fault = true;
        RaiseDpInterrupt();
    }
    gDlistStackPointer = -1;
    g_pRender->EndDrawing();
    // A range that completes raises no interrupt in this function itself; a fault raises DP in the
    // catch and SP here, after drawing has ended.
    if (fault) RaiseSpInterrupt();
}

void ResetDisplayListState() {
    PluginRuntimeState& rs = g_runtimeState;
    rs.listStartTime = 0;
    rs.displayListCount = 0;
    rs.commandsRun = 0;
    rs.cpuWroteFrameBuffer = 0;
    rs.rspCycles = 0;
    rs.rdpCycles = 0;
    rs.colorImageOffscreen = 0;
    rs.renderTextureCleared = 0;
    rs.renderTextureActive = 0;
    rs.knownMicrocodeFound = 0;
    rs.lastColorImageAddress = 0;
    rs.viOriginBase = 0;
    rs.viOriginLast = 0;
    rs.lastPrimitiveKind = 0;
    rs.lastTexturePurgeTime = 0;
    rs.tileLoadSOffsetValid[0] = rs.tileLoadSOffsetValid[1] = 0;
    rs.tileLoadSOffset[0] = rs.tileLoadSOffset[1] = 0;

    // Emptying the cache prevents a hit on the last game's addresses, and zeroing
    // g_currentMicrocode sends the next task with a non-zero code address through detection.
    std::memset(g_microcodeCache, 0, sizeof g_microcodeCache);
    std::memset(&g_currentMicrocode, 0, sizeof g_currentMicrocode);
    std::memset(g_colorImageRecords, 0, sizeof g_colorImageRecords);
    std::memset(&g_textureImage, 0, sizeof g_textureImage);
    std::memset(&g_colorImage, 0, sizeof g_colorImage);
    std::memset(&g_depthImage, 0, sizeof g_depthImage);
    std::memset(g_tiles, 0, sizeof g_tiles);
    std::memset(g_depthImageRecords, 0, sizeof g_depthImageRecords);
    ResetTmemModel();
    // The last game's sprite record (or its RDRAM) is not this game's.
    g_spriteState.record = nullptr;

    rs.commandMapPatched = 0;
    rs.microcodeSelectedLatch = 0;
    rs.useTmemDecoders = 1;
}

void CloseRenderTextureAtRomClose() {
    if (g_runtimeState.renderTextureActive && g_frameBufferEmulator != nullptr)
        g_frameBufferEmulator->FinishRenderTexture(false);
}
