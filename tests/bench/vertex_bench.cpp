// Vertex loading and triangle assembly costs.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_timing.h"
#include "render/lighting.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

namespace {

std::vector<uint8_t> g_benchRdram(0x10000);

// Writes 32 vertices, the matrices and two lights straight into the global state that the vertex
// routines read. Each benchmark calls it first, so none depends on what the one before left
// behind.
void SetUpScene(bool lit) {
    g_rdram.bytes = g_benchRdram.data();
    g_rdramSize = uint32_t(g_benchRdram.size());
    for (uint32_t i = 0; i < 32; i++) {
        // Vertices are 16 bytes apart: three 16-bit coordinates at offset 0 and three bytes at
        // offset 12. Vertex 31 starts at 0x11F0 and has the position 310, 217, 93.
        const uint32_t a = 0x1000 + 16 * i;
        WriteRdramHalf(a, uint16_t(i * 10));
        WriteRdramHalf(a + 2, uint16_t(i * 7));
        WriteRdramHalf(a + 4, uint16_t(i * 3));
        WriteRdramByte(a + 12, uint8_t(i * 5));
        WriteRdramByte(a + 13, uint8_t(100));
        WriteRdramByte(a + 14, uint8_t(-50));
    }
    g_rsp.modelViewTop = g_rsp.projectionTop = 0;
    g_rsp.modelViewStack[0] = IdentityMatrix();
    // Scales coordinates down by 100, so an x of 310 becomes 3.1.
    g_rsp.projectionStack[0] = DiagonalMatrix(0.01f, 0.01f, 0.01f, 1);
    // The matrices above were written directly into the stacks, so the combined one has to be
    // marked out of date here.
    g_rsp.combinedDirty = 1;
    g_modelViewMatrix = IdentityMatrix();
    g_modelViewTransposed = IdentityMatrix();
    g_rsp.lightingOn = lit;
    // The light records below are written in both cases; the count of 0 goes with the unlit runs.
    g_lightCount = lit ? 2 : 0;
    StoreLightColor(0, 0x80808000);
    StoreLightDirection(0, 1, 1, 1, 0);
    StoreLightColor(1, 0x40404000);
    StoreLightDirection(1, -1, 0, 1, 0);
}

void Load(benchmark::State& state, VertexTransformRoutine routine, bool lit) {
    SetUpScene(lit);
    // Started after the scene is set up, so that work stays out of the time per vertex.
    const LoopClock clock;
    for (auto _ : state) {
        routine(0x1000, 0, 32);
        benchmark::DoNotOptimize(g_projectedPositions[31]);
    }
    state.SetItemsProcessed(state.iterations() * 32);
    state.counters["ns_per_vertex"] = clock.NanosecondsPer(double(state.iterations()) * 32);
}

void BM_GenericUnlit(benchmark::State& s) {
    Load(s, &ProcessVertexDataGeneric, false);
}
void BM_SseUnlit(benchmark::State& s) {
    Load(s, &ProcessVertexDataSse, false);
}
void BM_GenericTwoLights(benchmark::State& s) {
    Load(s, &ProcessVertexDataGeneric, true);
}
void BM_SseTwoLights(benchmark::State& s) {
    Load(s, &ProcessVertexDataSse, true);
}

void BM_AddTriangle(benchmark::State& state) {
    SetUpScene(false);
    // Loads the vertices once, untimed, so that AddTriangle has transformed input to work on.
    ProcessVertexDataGeneric(0x1000, 0, 32);
    g_rsp.renderVertexCount = 0;
    for (auto _ : state) {
        // Starting again at 990 keeps the count bounded however many iterations run. At three
        // vertices a triangle, that is once in 330 calls.
        if (g_rsp.renderVertexCount >= 990) g_rsp.renderVertexCount = 0;
        AddTriangle(0, 1, 2);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GenericUnlit);
BENCHMARK(BM_SseUnlit);
BENCHMARK(BM_GenericTwoLights);
BENCHMARK(BM_SseTwoLights);
BENCHMARK(BM_AddTriangle);

} // namespace
