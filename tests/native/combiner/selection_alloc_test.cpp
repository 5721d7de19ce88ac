// Selecting an already prepared combine mode is on the per-frame path: no allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "combiner/color_combiner.h"
#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {
// Counts calls to the two operator new forms replaced below. They serve the whole test program, so
// the test compares differences, not totals.
std::atomic<long> g_newCalls{0};
} // namespace

// A size of 0 asks malloc for 1 byte, since malloc(0) may return null and operator new must not.
void* operator new(std::size_t size) {
    g_newCalls++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    g_newCalls++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so all four delete forms must hand it to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// The device hooks do nothing, so the count measures the selection in the base class.
class PlainCombiner : public ColorCombiner {
  public:
    PlainCombiner() : ColorCombiner(nullptr) { mux = &own; }
    bool InitializeDevice() override { return true; }
    void PrepareTextureDraw(uint32_t) override {}
    void ApplyNormalCombiner() override {}
    void ApplyCopyCycle() override {}
    void ApplyFillCycle() override {}
    void ApplyMuxCombiner() override {}
    CombinerMux own;
};

class SelectionAllocTest : public CombinerGlobalsTest {};

TEST_F(SelectionAllocTest, CachedModesSelectWithoutAllocating) {
    PlainCombiner c;
    c.stageCount = 2;
    std::vector<std::pair<uint32_t, uint32_t>> modes;
    for (uint32_t k = 0; k < 16; ++k) {
        // The third field runs from 0 to 15 and keeps the modes distinct even where k % 15 wraps
        // to 0 at k = 15.
        CombineFields f{k % 15, 15, k, 3, 7, 7, 7, 1, k % 15, 15, k, 3, 7, 7, 7, 1};
        uint32_t m0, m1;
        EncodeCombine(f, m0, m1);
        modes.push_back({m0, m1});
        c.SelectMux(m0, m1);
    }
    const int prepared = c.muxCache.GetCount();
    // Read after the first pass, so filling the cache and growing the vector stay outside the
    // count.
    const long before = g_newCalls.load();
    for (int round = 0; round < 100; ++round) {
        for (const auto& [m0, m1] : modes)
            c.SelectMux(m0, m1);
    }
    EXPECT_EQ(g_newCalls.load() - before, 0);
    EXPECT_EQ(c.muxCache.GetCount(), prepared);
}

} // namespace
