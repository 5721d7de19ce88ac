// The frame-buffer write-back and the CPU-write tracking, next to a memcpy of their output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "backend/frame_buffer_emulator.h"
#include "backend/host_frame_buffer.h"
#include "copy_buffers.h"
#include "dlist/rdp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

std::vector<uint8_t> g_fbRdram(0x400000, 0);

// Points the shared memory record at this file's block. The size given here must match the length
// of g_fbRdram, 4 MiB.
void UseBenchRdram() {
    g_rdram.bytes = g_fbRdram.data();
    g_rdram.halves = reinterpret_cast<uint16_t*>(g_fbRdram.data());
    g_rdram.words = reinterpret_cast<uint32_t*>(g_fbRdram.data());
    g_rdramSize = 0x400000;
}

// A 320 x 240 RGBA16 picture from a 640 x 480 back buffer, as at a 640 x 480 window.
void BM_ConvertPixelsToRdram320x240(benchmark::State& state) {
    UseBenchRdram();
    std::vector<uint8_t> back(640 * 480 * 4);
    // A changing byte pattern rather than one flat colour; since 7 is odd, it passes through all
    // 256 values before repeating.
    for (size_t i = 0; i < back.size(); i++)
        back[i] = uint8_t(i * 7);
    FrameBufferEmulator emulator;
    // The output takes 320 * 240 * 2 = 153600 bytes from 0x100000 and ends at 0x125800, well
    // inside the block.
    const RdramWriteBack target = WholeImageWriteBack(0x100000, 0, 2, 320, 240, 640, 480);
    const PixelSource source{back.data(), 640 * 4, 640, 480};
    for (auto _ : state) {
        emulator.ConvertPixelsToRdram(target, false, source);
        benchmark::DoNotOptimize(g_fbRdram.data());
    }
    // Counts output pixels, not the four times as many source pixels, so the rate compares
    // directly with the memcpy below.
    state.SetItemsProcessed(state.iterations() * 320 * 240);
}

void BM_Memcpy320x240x2(benchmark::State& state) {
    CopyBuffers buffers(320 * 240 * 2, 1);
    for (auto _ : state) {
        std::memcpy(buffers.to(), buffers.from(), buffers.size());
        benchmark::DoNotOptimize(buffers.to());
    }
    state.SetItemsProcessed(state.iterations() * 320 * 240);
}

// 1,000 CPU writes over a 320 x 240 image, noted and collected into blocks.
void BM_CpuWriteTracking1000(benchmark::State& state) {
    UseBenchRdram();
    g_effectiveGameOptions.trackHostWrites = 1;
    g_runtimeState.displayListCount = 10;
    g_rdpScissor.bottom = 240;
    FrameBufferEmulator emulator;
    // The writes below fall inside this image, 320 pixels wide at 0x100000, so it is registered
    // before the loop starts.
    emulator.MoveColorImageToFront(ImageDescriptor{0, 2, 320, 0x100000, 640});
    for (auto _ : state) {
        // Stepping by 151 pixels modulo 76800 scatters the writes over the picture in nearly two
        // passes: write 508 lands on pixel 76708 and write 509 wraps to 59. As 151 shares no
        // factor with 76800, no pixel is chosen twice.
        for (uint32_t i = 0; i < 1000; i++)
            emulator.NoteCpuWrite(0x100000 + (i * 151 % 76800) * 2, 4);
        benchmark::DoNotOptimize(emulator.CollectCpuWriteRects());
        // Clears the marked blocks so that each iteration starts from the same state; this
        // clearing is part of the measured time.
        DirtyBlocks().ClearAll();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The same 1,000 addresses copied.
void BM_Memcpy1000Addresses(benchmark::State& state) {
    // 1,000 addresses of 4 bytes, so each pass copies 4000 bytes.
    CopyBuffers buffers(1000 * sizeof(uint32_t), 0);
    for (auto _ : state) {
        std::memcpy(buffers.to(), buffers.from(), buffers.size());
        benchmark::DoNotOptimize(buffers.to());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

} // namespace

BENCHMARK(BM_ConvertPixelsToRdram320x240);
BENCHMARK(BM_Memcpy320x240x2);
BENCHMARK(BM_CpuWriteTracking1000);
BENCHMARK(BM_Memcpy1000Addresses);
