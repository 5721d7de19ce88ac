// Output megapixels per second of each enhancement filter at both depths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "filters/filters.h"

namespace {

template <typename T> std::vector<T> Texture(int side) {
    // Blocky picture with a few colours, like a game texture.
    std::mt19937 rng(1);
    // The 16-bit version keeps only the low half of each constant, for example 0x3040 from
    // 0xFF203040, so the two depths filter different colours in the same layout. Cells are 4 by 3
    // pixels, and about one pixel in eight moves on to the next colour. The fixed seed repeats the
    // picture on every run.
    const T palette[] = {T(0xFF203040u), T(0xFFE0C0A0u), T(0xFF808080u), T(0x80FF0000u)};
    std::vector<T> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[size_t(y) * side + x] = palette[((x / 4) * 7 + (y / 3) * 5 + (rng() % 8 == 0)) % 4];
    return px;
}

// The values travel as benchmark arguments, and Args walks from Sai to Hq4x. A new filter belongs
// between these two and needs a case in both versions of Run.
enum Kind { Sai, Hq2x, Hq2xS, Lq2x, Lq2xS, Hq4x };

// Has no general body: only the 32-bit and 16-bit specialisations below can be linked.
template <typename T> void Run(Kind kind, const T* s, T* d, int n);

template <> void Run<uint32_t>(Kind kind, const uint32_t* s, uint32_t* d, int n) {
    // Pitches in bytes for a source row and a doubled output row: 256 and 512 at n = 64. The Sai
    // calls take n itself instead, and Hq4x gets n * 16 for four times the width at 4 bytes.
    const int sp = n * 4, dp = n * 2 * 4;
    switch (kind) {
    case Sai:
        Scale2xSai8888(s, d, n, n, n);
        break;
    case Hq2x:
        ScaleHq2x8888(s, sp, d, dp, n, n);
        break;
    case Hq2xS:
        ScaleHq2xS8888(s, sp, d, dp, n, n);
        break;
    case Lq2x:
        ScaleLq2x8888(s, sp, d, dp, n, n);
        break;
    case Lq2xS:
        ScaleLq2xS8888(s, sp, d, dp, n, n);
        break;
    case Hq4x:
        ScaleHq4x8888(s, d, n, n, n, n * 16);
        break;
    }
}

template <> void Run<uint16_t>(Kind kind, const uint16_t* s, uint16_t* d, int n) {
    const int sp = n * 2, dp = n * 2 * 2;
    switch (kind) {
    case Sai:
        Scale2xSai4444(s, d, n, n, n);
        break;
    case Hq2x:
        ScaleHq2x4444(s, sp, d, dp, n, n);
        break;
    case Hq2xS:
        ScaleHq2xS4444(s, sp, d, dp, n, n);
        break;
    case Lq2x:
        ScaleLq2x4444(s, sp, d, dp, n, n);
        break;
    case Lq2xS:
        ScaleLq2xS4444(s, sp, d, dp, n, n);
        break;
    case Hq4x:
        ScaleHq4x4444(s, d, n, n, n, n * 8);
        break;
    }
}

template <typename T> void BM_Filter(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const int n = int(state.range(1));
    const int scale = kind == Hq4x ? 4 : 2;
    // Done before the loop so that building the table isn't timed.
    BuildHq4xYuvTable();
    std::vector<T> src = Texture<T>(n);
    std::vector<T> dst(size_t(n) * n * scale * scale);
    for (auto _ : state) {
        Run<T>(kind, src.data(), dst.data(), n);
        // Together these two calls make the compiler treat the output as used, so it can't drop
        // the filter's writes.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    const double outPixels = double(n) * n * scale * scale;
    // Megapixels of output, as a rate: shown per second.
    state.counters["out_MPix"] =
        benchmark::Counter(outPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Six filters at two sides give 12 runs for each depth.
void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"filter", "side"});
    for (int k = Sai; k <= Hq4x; ++k)
        for (int side : {64, 256})
            b->Args({k, side});
}

BENCHMARK_TEMPLATE(BM_Filter, uint32_t)->Apply(Args);
BENCHMARK_TEMPLATE(BM_Filter, uint16_t)->Apply(Args);

} // namespace
