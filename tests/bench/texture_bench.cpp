/*
 * Times texel decoding, block hashing and texture cache look-ups on a 64x64 texture, with a plain
 * memcpy of the same number of 4-byte texels to compare against. The Convert, Hash and CacheHit
 * helpers call BenchDesc before their loops, because it also points the global RDRAM record at the
 * shared buffer that the timed code reads. The small BM_ functions choose a decoder, a hash option
 * or a display-list mode and leave the loop to a helper. Rates count texels, 4096 an iteration,
 * except in the cache benchmarks, which count look-ups.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "backend/graphics_factory.h"
#include "copy_buffers.h"
#include "backend/rdram_checksum.h"
#include "dlist/tmem.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/memory_device_texture.h"
#include "texture/texel_decoders.h"
#include "texture/texture_cache.h"

namespace {

// The size must stay equal to the g_rdramSize that BenchDesc sets. With this fill each 16-bit
// texel is 0x5A5A, and the 4-bit texels alternate between 5 and 10.
std::vector<uint8_t> g_benchRdram(0x400000, 0x5A);

// Besides returning the descriptor, this sets the RDRAM globals, so a caller may need it for that
// effect alone.
TextureSourceDesc BenchDesc(uint32_t format, uint32_t size) {
    g_rdram.bytes = g_benchRdram.data();
    g_rdramSize = 0x400000;
    TextureSourceDesc d{};
    d.width = d.height = d.convertWidth = d.convertHeight = 64;
    d.address = 0x1000;
    d.source = g_benchRdram.data() + 0x1000;
    d.format = format;
    d.size = size;
    // Bytes per row. Size 0 is 4 bits a texel, so 64 texels take 32 bytes; size 1 gives 64 and
    // size 2 gives 128.
    d.pitch = static_cast<int32_t>((64u << size) >> 1);
    d.palette = g_tlutCopy;
    d.tlutType = 0x8000;
    d.tile = -1;
    return d;
}

void Convert(benchmark::State& state, TexelDecoder decoder, uint32_t format, uint32_t size,
             bool sixteen) {
    const TextureSourceDesc d = BenchDesc(format, size);
    // Made once, outside the loop, so that its allocation is not timed.
    MemoryDeviceTexture texture(64, 64, 0, sixteen);
    for (auto _ : state) {
        decoder(&texture, d);
        // Without this the compiler could treat the decoded texels as unused and drop the work.
        benchmark::DoNotOptimize(texture.memory.data());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}

void BM_Rgba16To8888(benchmark::State& s) {
    Convert(s, DecodeRgba16To8888, 0, 2, false);
}
void BM_Rgba16To4444(benchmark::State& s) {
    Convert(s, DecodeRgba16To4444, 0, 2, true);
}
void BM_Ci4To8888(benchmark::State& s) {
    Convert(s, DecodeCi4To8888, 2, 0, false);
}
void BM_Ci4To4444(benchmark::State& s) {
    Convert(s, DecodeCi4To4444, 2, 0, true);
}
void BM_Ia8To8888(benchmark::State& s) {
    Convert(s, DecodeIa8To8888, 3, 1, false);
}
void BM_Ia8To4444(benchmark::State& s) {
    Convert(s, DecodeIa8To4444, 3, 1, true);
}

void BM_Memcpy64x64x4(benchmark::State& state) {
    CopyBuffers buffers(64 * 64 * 4, 1);
    for (auto _ : state) {
        std::memcpy(buffers.to(), buffers.from(), buffers.size());
        benchmark::DoNotOptimize(buffers.to());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}

// A game option set for one benchmark; the earlier value is back when it ends, so
// the benchmarks after it measure the path they name.
template <typename T> class ScopedOption {
  public:
    // The old value is saved in the initializer list, before the body overwrites the option.
    ScopedOption(T& option, T value) : option_(option), saved_(option) { option_ = value; }
    ~ScopedOption() { option_ = saved_; }
    // A copy would write the saved value back a second time, at the end of its own life.
    ScopedOption(const ScopedOption&) = delete;
    ScopedOption& operator=(const ScopedOption&) = delete;

  private:
    T& option_;
    T saved_;
};

void Hash(benchmark::State& state, int32_t fast) {
    // Called for the RDRAM globals; the descriptor is dropped, as the hash below takes its numbers
    // directly: 64 by 64, size 2 and a pitch of 128 bytes.
    BenchDesc(0, 2);
    const ScopedOption<int32_t> sampled(g_effectiveGameOptions.fastTextureCrc, fast);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HashRdramBlock(g_benchRdram.data() + 0x1000, 0, 0, 64, 64, 2, 128));
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
void BM_HashFull(benchmark::State& s) {
    Hash(s, 0);
}
void BM_HashSampled(benchmark::State& s) {
    Hash(s, 1);
}

// Device textures in memory; nothing else is needed by the cache.
class MemoryTextureFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override { return nullptr; }
    Render* MakeRenderer() override { return nullptr; }
    // The caller gets a new object to own. The last argument is the same flag that Convert passes
    // as false for the 8888 decoders.
    DeviceTexture* MakeTexture(uint32_t width, uint32_t height, int32_t usage) override {
        return new MemoryDeviceTexture(width, height, usage, false);
    }
    ColorCombiner* MakeCombiner(Render*) override { return nullptr; }
    AlphaBlender* MakeBlender(Render*) override { return nullptr; }
};
GraphicsFactory* MakeMemoryTextureFactory() {
    return new MemoryTextureFactory;
}

// A 64x64 RGBA16 texture found again: `newList` re-checks its checksum as the first use
// in a display list does; otherwise the entry was already checked in this list.
void CacheHit(benchmark::State& state, bool newList) {
    // Must be set before the first look-up, which needs a factory to make its device texture.
    SetGraphicsFactoryCreator(&MakeMemoryTextureFactory);
    const TextureSourceDesc d = BenchDesc(0, 2);
    g_runtimeState.displayListCount = 1;
    // This untimed look-up creates the entry, so the loop below measures finding it again.
    if (g_textureCache.LookUpEntry(d, false, true, false) == nullptr) {
        state.SkipWithError("texture could not be made");
        return;
    }
    for (auto _ : state) {
        if (newList) g_runtimeState.displayListCount++;
        benchmark::DoNotOptimize(g_textureCache.LookUpEntry(d, false, true, false));
    }
    state.SetItemsProcessed(state.iterations());
    // The cached textures go before the factory that made them, and the creator is cleared last so
    // that later code does not pick up this one.
    g_textureCache.FreeAll();
    DestroyGraphicsFactory();
    SetGraphicsFactoryCreator(nullptr);
}
void BM_CacheHitNewList(benchmark::State& s) {
    CacheHit(s, true);
}
void BM_CacheHitSameList(benchmark::State& s) {
    CacheHit(s, false);
}

} // namespace

BENCHMARK(BM_CacheHitNewList);
BENCHMARK(BM_CacheHitSameList);
BENCHMARK(BM_Rgba16To8888);
BENCHMARK(BM_Rgba16To4444);
BENCHMARK(BM_Ci4To8888);
BENCHMARK(BM_Ci4To4444);
BENCHMARK(BM_Ia8To8888);
BENCHMARK(BM_Ia8To4444);
BENCHMARK(BM_Memcpy64x64x4);
BENCHMARK(BM_HashFull);
BENCHMARK(BM_HashSampled);
