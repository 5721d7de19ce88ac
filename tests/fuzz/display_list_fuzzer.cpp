// Feeds arbitrary RDRAM, task records and options to the display-list engine; the input
// format is in display_list_fuzz_input.h.
#include <cstddef>
#include <cstdint>

#include "backend/graphics_factory.h"
#include "display_list_fuzz_input.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "render/render.h"

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Machine machine;
    RunDisplayListFuzzInput(machine.host, machine.render, data, size);
    return 0;
}
