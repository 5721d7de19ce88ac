// Feeds arbitrary RDRAM, task records and options to the display-list engine; the input
// format is in display_list_fuzz_input.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "backend/graphics_factory.h"
#include "display_list_fuzz_input.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "render/render.h"
#include "texture/memory_device_texture.h"

namespace {

// The device's texture memory, as a video card has: a texture that does not fit in what is
// left is refused, as a real device refuses it, and the cache goes on without it. A list can
// ask for a texture of any size the tile fields give (26800 x 4608 is one), which plain
// memory would otherwise hand out.
constexpr uint64_t kTextureMemoryBytes = uint64_t(256) << 20;
uint64_t g_textureBytesInUse = 0;

class DeviceMemoryTexture : public MemoryDeviceTexture {
  public:
    DeviceMemoryTexture(uint32_t width, uint32_t height, int32_t usage, uint64_t bytes)
        : MemoryDeviceTexture(width, height, usage), bytes_(bytes) {
        g_textureBytesInUse += bytes_;
    }
    ~DeviceMemoryTexture() override { g_textureBytesInUse -= bytes_; }

  private:
    uint64_t bytes_;
};

DeviceTexture* MakeDeviceMemoryTexture(uint32_t width, uint32_t height, int32_t usage) {
    const uint64_t bytes = uint64_t(std::max(width, 1u)) * std::max(height, 1u) * 4;
    if (bytes > kTextureMemoryBytes - g_textureBytesInUse) return nullptr;
    return new DeviceMemoryTexture(width, height, usage, bytes);
}

struct Machine {
    FakeHost host{kFuzzRdramSize};
    RecordingRender* render = nullptr;
    Machine() {
        host.Install();
        UseFakeDevices();
        g_fakeTextureMaker = &MakeDeviceMemoryTexture;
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
