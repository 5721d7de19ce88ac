// Feeds arbitrary RDRAM, task records and options to the display-list engine.
#include <cstdint>
#include <cstring>

#include "backend/graphics_factory.h"
#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "render/rsp_state.h"
#include "shell/options.h"
#include "texture/texture_cache.h"

namespace {

constexpr uint32_t kFuzzRdramSize = 0x10000;

struct Machine {
    FakeHost host{kFuzzRdramSize};
    RecordingRender* render = nullptr;
    Machine() {
        host.Install();
        UseFakeDevices();
        render = new RecordingRender;
        g_pRender = render;
    }
};

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine machine;
    constexpr size_t kHeader = 32;
    if (size < kHeader) return 0;

    ResetDisplayListState();
    ResetGeometryState();
    // Every recorder is emptied and the texture cache freed, so memory stays flat however
    // long the run and no input depends on the ones before it.
    ClearRecordings(machine.render);
    g_textureCache.FreeAll();
    g_pRender = machine.render;
    const uint8_t flags = data[0];
    g_pluginOptions.EnableHacks = flags & 1;
    g_pluginOptions.SkipFrame = (flags >> 1) & 1;
    g_currentGameOptions.DisableCulling = (flags >> 2) & 1;
    g_currentGameOptions.ForceDepthBuffer = (flags >> 3) & 1;
    g_gameHackId = data[1] % 36;

    std::memset(machine.host.rdram.data(), 0, kFuzzRdramSize);
    std::memcpy(machine.host.rdram.data(), data + kHeader,
                size - kHeader < kFuzzRdramSize ? size - kHeader : kFuzzRdramSize);

    // Task record: microcode, sizes and list address from the header.
    uint8_t* task = machine.host.dmem + kTaskRecordDmemOffset;
    std::memset(task, 0, 0x40);
    std::memcpy(task + kTaskMicrocodeAddress, data + 4, 4);
    std::memcpy(task + kTaskMicrocodeSize, data + 8, 4);
    std::memcpy(task + kTaskMicrocodeDataAddress, data + 12, 4);
    std::memcpy(task + kTaskMicrocodeDataSize, data + 16, 4);
    std::memcpy(task + kTaskDisplayListAddress, data + 20, 4);

    // Either identification runs, or a type (each of the 21, variants included) is
    // selected beforehand.
    if (flags & 0x10) {
        g_currentTask = task;
        SelectMicrocode(int32_t(data[2] % kMicrocodeTypeCount), Word(data + 4), Word(data + 12),
                        Word(data + 8));
    }
    g_segmentTable[data[3] & 0xF] = Word(data + 24) & 0xFFFF;

    if (flags & 0x20) {
        machine.host.dpc[0] = Word(data + 20) & (kFuzzRdramSize * 2 - 1);
        machine.host.dpc[1] = Word(data + 28) & (kFuzzRdramSize * 2 - 1);
        RunRdpList();
    } else {
        RunDisplayList(task);
    }
    return 0;
}
