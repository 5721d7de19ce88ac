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

// The device, as a video card is: a texture's surface is at most 4096 texels a side (a larger
// one is fitted to that, as the Direct3D factory's surfaces are, and the cache converts what
// fits), and a texture that does not fit in the memory left is refused, as a real device
// refuses it. A list can ask for a texture of any size the tile fields give (26800 x 4608
// is one), which plain memory would otherwise hand out.
constexpr uint32_t kLargestSurfaceSide = 4096;
constexpr uint64_t kTextureMemoryBytes = uint64_t(256) << 20;
uint64_t g_textureBytesInUse = 0;

uint32_t SurfaceSide(uint32_t side) {
    return std::min(std::max(side, 1u), kLargestSurfaceSide);
}

class DeviceMemoryTexture : public MemoryDeviceTexture {
  public:
    DeviceMemoryTexture(uint32_t width, uint32_t height, int32_t usage)
        : MemoryDeviceTexture(width, height, usage, false, SurfaceSide(width),
                              SurfaceSide(height)) {
        g_textureBytesInUse += memory.size();
    }
    ~DeviceMemoryTexture() override { g_textureBytesInUse -= memory.size(); }
};

DeviceTexture* MakeDeviceMemoryTexture(uint32_t width, uint32_t height, int32_t usage) {
    const uint64_t bytes = uint64_t(SurfaceSide(width)) * SurfaceSide(height) * 4;
    if (bytes > kTextureMemoryBytes - g_textureBytesInUse) return nullptr;
    return new DeviceMemoryTexture(width, height, usage);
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
