// Walking an F3DEX2 display list with a renderer whose device operations do nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "backend/graphics_factory.h"
#include "bench_timing.h"
#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

namespace {
// Allocations made while `g_countAllocations` is set: the display lists' own, not the
// benchmark library's bookkeeping around them.
std::atomic<long> g_allocations{0};
std::atomic<bool> g_countAllocations{false};
} // namespace

// Replaces the program's global allocator, so allocations inside the display-list code are counted
// too, as long as the flag is set. A request for 0 bytes becomes 1, because malloc(0) may return
// null and that would be taken for a failure.
void* operator new(std::size_t size) {
    if (g_countAllocations) g_allocations++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free.
// The sized form is the one a compiler may call when it knows the object's size.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Empty overrides remove the device work from the measurement, while base-class code that isn't
// overridden still runs and is timed.
class NullCombiner : public ColorCombiner {
  public:
    using ColorCombiner::ColorCombiner;
    void ApplyForCycleType() override {}
    bool InitializeDevice() override { return true; }
    void SelectMux(uint32_t, uint32_t) override {}
    void PrepareTextureDraw(uint32_t) override {}
    void ApplyNormalCombiner() override {}
    void ApplyCopyCycle() override {}
    void ApplyFillCycle() override {}
    void ApplyMuxCombiner() override {}
};

class NullBlender : public AlphaBlender {
  public:
    using AlphaBlender::AlphaBlender;
    void ApplyBlendMode() override {}
    void EnableNormalBlend() override {}
    void EnableOpaqueBlend() override {}
    void SetBlendFactors(uint32_t, uint32_t) override {}
    void EnableBlending() override {}
    void DisableBlending() override {}
};

class NullRender : public Render {
  public:
    void SetFogRange(float, float) override {}
    void SwitchFog(bool) override {}
    void ClearColorAndDepth(uint32_t, float) override {}
    void ClearDepth(float) override {}
    void EnableDepthBuffer(bool) override {}
    void EnableDepthTest(bool) override {}
    void EnableDepthWrite(bool) override {}
    void SetDepthBias(bool) override {}
    void EnableAlphaTest(bool) override {}
    void SelectShadingMode(uint32_t) override {}
    void SetAlphaThreshold(uint32_t) override {}
    void SetAlphaThresholdUncached(uint32_t) override {}
    uint32_t AdjustDiffuseColor(uint32_t c) override { return c; }
    uint32_t AdjustSpecularColor() override { return 0; }
    // Adds up the triangles that reach the device stage, three vertices each, which lets the
    // benchmark report how many were really submitted.
    bool DrawTriangleBatch() override {
        triangles += g_rsp.renderVertexCount / 3;
        return true;
    }
    void SetAddressModeU(uint32_t, uint32_t) override {}
    void SetAddressModeV(uint32_t, uint32_t) override {}
    void BindTileTexture(uint32_t, DeviceTexture*, uint32_t, uint32_t, CachedTexture*) override {}
    void BindTileTextureFromCache(uint32_t, CachedTexture*) override {}
    void RestoreDeviceState() override {}
    void DropDeviceObjects() override {}
    void SetPolygonMode(uint32_t) override {}
    bool DrawTexturedRect(float, float, float, float, float, float, float, float, uint32_t,
                          uint32_t, float, float) override {
        return true;
    }
    bool DrawFilledRect(uint32_t, float) override { return true; }
    bool DrawWideLine() override { return true; }
    bool DrawPreparedTexRect() override { return true; }
    long triangles = 0;
};

// Supplies only the combiner and the blender. Renderer, context and textures are null here;
// RunF3dex2List creates its own NullRender and installs it in g_pRender.
class NullFactory : public GraphicsFactory {
  public:
    GraphicsContext* MakeContext() override { return nullptr; }
    Render* MakeRenderer() override { return nullptr; }
    ColorCombiner* MakeCombiner(Render* r) override { return new NullCombiner(r); }
    AlphaBlender* MakeBlender(Render* r) override { return new NullBlender(r); }
    void DestroyRenderer() override {}
    void DestroyContext() override {}
    DeviceTexture* MakeTexture(uint32_t, uint32_t, int32_t) override { return nullptr; }
};

GraphicsFactory* MakeNullFactory() {
    return new NullFactory;
}

// One mebibyte of zeroed memory standing in for the console's. The matrices, vertices and list are
// placed at fixed addresses in it, and vertex fields that BuildList doesn't write stay 0.
std::vector<uint8_t> g_benchRdram(0x100000);
uint8_t g_task[0x40];

// Appends one 8-byte command and moves `at` to the next free place, so consecutive calls build the
// list in order.
void Put(uint32_t& at, uint32_t w0, uint32_t w1) {
    WriteRdramWord(at, w0);
    WriteRdramWord(at + 4, w1);
    at += 8;
}

void PutMatrix(uint32_t address, float scale) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            const float v = r == c ? (r == 3 ? 1.0f : scale) : 0.0f;
            const int32_t fixed = int32_t(v * 65536);
            WriteRdramHalf(address + 8 * r + 2 * c, uint16_t(uint32_t(fixed) >> 16));
            WriteRdramHalf(address + 32 + 8 * r + 2 * c, uint16_t(fixed & 0xFFFF));
        }
}

// 2000 commands: per block of 10 a matrix, a 32-vertex load, six two-triangle
// commands, a geometry mode and an other mode; the list ends with its last command.
uint32_t BuildList(uint32_t listAddress) {
    PutMatrix(0x2000, 0.004f);
    PutMatrix(0x2040, 1.0f);
    // Positions run from -100 to 117 in x, -80 to 75 in y and 0 to 93 in z. Scaled by 0.004 they
    // stay between -0.4 and 0.468.
    for (uint32_t i = 0; i < 32; i++) {
        const uint32_t a = 0x3000 + 16 * i;
        WriteRdramHalf(a, uint16_t(int16_t(i * 7 - 100)));
        WriteRdramHalf(a + 2, uint16_t(int16_t(i * 5 - 80)));
        WriteRdramHalf(a + 4, uint16_t(int16_t(i * 3)));
        WriteRdramWord(a + 12, 0x8040C0FF);
    }
    uint32_t at = listAddress;
    Put(at, 0xDA380007, 0x2000); // projection
    uint32_t commands = 1, triangles = 0;
    // Counting from 1 for the projection matrix, 199 blocks fit and bring the count to 1991. They
    // hold 199 * 12 = 2388 triangles, the value returned.
    while (commands + 10 <= 1999) {
        Put(at, 0xDA380003, 0x2040); // model-view load
        Put(at, 0x01020040, 0x3000); // 32 vertices
        for (int t = 0; t < 6; t++) {
            const uint32_t v = uint32_t(t * 4);
            // Vertex indexes are stored doubled. For t = 0 the words are 0x06000204 and
            // 0x00020406: triangles 0, 1, 2 and 1, 2, 3. The last command uses vertices 20 to 23,
            // within the 32 loaded.
            Put(at, 0x06000000 | ((v * 2) << 16) | ((v + 1) * 2 << 8) | ((v + 2) * 2),
                ((v + 1) * 2 << 16) | ((v + 2) * 2 << 8) | ((v + 3) * 2));
            triangles += 2;
        }
        Put(at, 0xD9000000, 0x00000000); // no culling, no lighting
        Put(at, 0xE3001001, 0x00000000); // an other-mode field
        commands += 10;
    }
    // Eight filler commands raise the count from 1991 to 1999, so that the end command is number
    // 2000. The per-command figure divides by exactly that number.
    while (commands < 1999) {
        Put(at, 0xE7000000, 0);
        commands++;
    }
    Put(at, 0xDF000000, 0);
    return triangles;
}

// `sse` selects the SSE vertex loader, the plug-in's choice on a CPU with SSE.
void RunF3dex2List(benchmark::State& state, bool sse) {
    // Three views of the same block, by bytes, 16-bit halves and 32-bit words. The benchmark
    // library may call this function several times while it settles the iteration count, so all
    // state is set up afresh here and taken down at the end.
    g_rdram.bytes = g_benchRdram.data();
    g_rdram.halves = reinterpret_cast<uint16_t*>(g_benchRdram.data());
    g_rdram.words = reinterpret_cast<uint32_t*>(g_benchRdram.data());
    g_rdramSize = uint32_t(g_benchRdram.size());
    g_displayState.n64WidthPixels = 320;
    g_displayState.n64HeightPixels = 240;
    SetGraphicsFactoryCreator(&MakeNullFactory);
    NullRender* render = new NullRender;
    g_pRender = render;
    ResetDisplayListState();
    // The flag has to be set before the routine is selected. The same pair of steps at the end
    // goes back to the loader without SSE, so the next benchmark doesn't inherit this choice.
    g_runtimeState.sseUsed = sse ? 1 : 0;
    SelectVertexTransformRoutine();
    const uint32_t trianglesPerList = BuildList(0x10000);
    std::memset(g_task, 0, sizeof g_task);
    const uint32_t code = 0x1000, list = 0x10000;
    // The task record is a plain byte array, so the addresses are copied in as host-order words
    // without casting its pointer.
    std::memcpy(g_task + kTaskMicrocodeAddress, &code, 4);
    std::memcpy(g_task + kTaskDisplayListAddress, &list, 4);
    SelectMicrocode(5, code, 0x1800, 0x800);

    RunDisplayList(g_task); // first run: the texture purge and other one-off work
    // Cleared after the warm-up run, so that its triangles and allocations don't enter the
    // averages.
    render->triangles = 0;
    g_allocations = 0;
    const LoopClock clock;
    for (auto _ : state) {
        // Counting is on only around the call, which keeps the library's own allocations between
        // iterations out of the total.
        g_countAllocations = true;
        RunDisplayList(g_task);
        g_countAllocations = false;
    }
    const double lists = double(state.iterations());
    state.counters["ns_per_command"] = clock.NanosecondsPer(lists * 2000);
    // Divides by the triangles in the list, not by those drawn. The next counter shows the drawn
    // number, so a difference between the two reveals triangles dropped on the way.
    state.counters["ns_per_triangle"] = clock.NanosecondsPer(lists * trianglesPerList);
    state.counters["drawn_triangles_per_list"] = double(render->triangles) / lists;
    state.counters["allocations_per_list"] = double(g_allocations.load()) / lists;
    // The global pointer is cleared before the object goes, so it never refers to a deleted
    // renderer.
    g_pRender = nullptr;
    delete render;
    DestroyGraphicsFactory();
    SetGraphicsFactoryCreator(nullptr);
    g_runtimeState.sseUsed = 0;
    SelectVertexTransformRoutine();
}

void BM_F3dex2List(benchmark::State& state) {
    RunF3dex2List(state, false);
}
void BM_F3dex2ListSse(benchmark::State& state) {
    RunF3dex2List(state, true);
}

BENCHMARK(BM_F3dex2List);
BENCHMARK(BM_F3dex2ListSse);

} // namespace
