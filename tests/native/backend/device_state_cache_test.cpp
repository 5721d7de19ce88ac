/*
 * Checks the cache that sits between the renderer's state changes and the device. Each test
 * attaches a cache to a sink that logs the calls it receives as short strings, then compares the
 * log, the return values and the cache's own records. Without a sink the cache must record nothing
 * and return 0. With one, it must record a state and pass it on, apart from the special rules for
 * argument selects and viewports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/device_state_cache.h"

namespace {

// Stands in for the device. Calls are logged in order as text, so a test can compare a whole
// sequence with one list of strings.
class RecordingSink : public DeviceStateSink {
  public:
    int32_t SetRenderState(uint32_t s, uint32_t v) override { return Note("RS " + N(s) + "=" + N(v)); }
    int32_t SetTextureStageState(uint32_t st, uint32_t t, uint32_t v) override {
        return Note("TSS " + N(st) + " " + N(t) + "=" + N(v));
    }
    int32_t SetPixelShader(void* p) override { return Note(p ? "PS set" : "PS off"); }
    int32_t SetPixelShaderConstantF(uint32_t r, const float* f, uint32_t n) override {
        // Logs the register, the first float cut to an integer and the register count: register 29
        // with 5, 6, 7, 8 gives "PSC 29 5 n1".
        return Note("PSC " + N(r) + " " + N(uint32_t(f[0])) + " n" + N(n));
    }
    int32_t SetViewport(const DeviceViewport& v) override {
        // Thrown before the call is noted, so a failing viewport leaves no entry in the log.
        if (throwOnViewport) throw 7;
        return Note("VP " + N(v.X) + "," + N(v.Y) + " " + N(v.Width) + "x" + N(v.Height));
    }
    int32_t SetTexture(uint32_t st, void* t) override { return Note("TEX " + N(st) + (t ? " set" : " off")); }
    int32_t SetFVF(uint32_t f) override { return Note("FVF " + N(f)); }

    std::vector<std::string> calls;
    // Differs from the 0 that the cache returns by itself, so a test can tell a forwarded call
    // from a dropped one.
    int32_t result = 0x1234;
    bool throwOnViewport = false;

  private:
    static std::string N(uint32_t v) { return std::to_string(v); }
    int32_t Note(const std::string& s) {
        calls.push_back(s);
        return result;
    }
};

TEST(DeviceStateCache, DetachedCallsDoNothingAndReturnZero) {
    DeviceStateCache cache;
    // Puts the records in their unknown state first, so the checks below can show that the calls
    // left them alone.
    cache.Invalidate();
    float c[4] = {1, 2, 3, 4};
    DeviceViewport vp{1, 2, 0, 0, 0, 1};
    EXPECT_EQ(cache.CacheRenderState(27, 1), 0);
    EXPECT_EQ(cache.CacheTextureStageState(0, 1, 4), 0);
    EXPECT_EQ(cache.CachePixelShader(&vp), 0);
    EXPECT_EQ(cache.CachePixelShaderConstant(0, c), 0);
    EXPECT_EQ(cache.CacheViewport(vp), 0);
    EXPECT_EQ(cache.CacheTexture(0, &vp), 0);
    EXPECT_EQ(cache.CacheVertexFormat(0x144), 0);
    // 0xEEEEEEEE marks a state whose device value is not known; for the vertex format the mark is
    // 0xFFFFFFFF.
    EXPECT_EQ(cache.renderStates[27], 0xEEEEEEEEu);
    EXPECT_EQ(cache.stageStates[0][1], 0xEEEEEEEEu);
    EXPECT_EQ(cache.pixelShader, nullptr);
    EXPECT_EQ(cache.vertexFormat, 0xFFFFFFFFu);
    EXPECT_EQ(vp.Width, 0u); // untouched without a device
}

TEST(DeviceStateCache, AttachInvalidatesEveryRecord) {
    DeviceStateCache cache;
    RecordingSink sink;
    cache.AttachDevice(&sink);
    cache.CacheRenderState(7, 1);
    cache.CacheVertexFormat(0x144);
    // Attaching the same sink again must also forget the two states recorded above, since a device
    // may have lost its states in between.
    cache.AttachDevice(&sink);
    for (uint32_t r : cache.renderStates) ASSERT_EQ(r, 0xEEEEEEEEu);
    EXPECT_EQ(cache.vertexFormat, 0xFFFFFFFFu);
    EXPECT_EQ(cache.pixelShader, nullptr);
    for (int s = 0; s < kCachedStageCount; s++) {
        // Stage state 11, the texture coordinate index, has a mark of its own, 0xFFFFFFFF, unlike
        // its neighbours.
        EXPECT_EQ(cache.stageStates[s][11], 0xFFFFFFFFu);
        EXPECT_EQ(cache.stageStates[s][1], 0xEEEEEEEEu);
    }
    EXPECT_EQ(cache.viewport.Width, 0xEEEEEEEEu);
    EXPECT_TRUE(sink.calls.size() == 2); // attaching sends nothing
}

TEST(DeviceStateCache, EveryCallIsRecordedAndForwarded) {
    DeviceStateCache cache;
    RecordingSink sink;
    cache.AttachDevice(&sink);
    // Only its address is used, as a shader or texture pointer that is not null.
    int dummy;
    float c[4] = {5, 6, 7, 8};
    EXPECT_EQ(cache.CacheRenderState(209, 3), 0x1234);
    EXPECT_EQ(cache.CacheTextureStageState(7, 32, 9), 0x1234);
    EXPECT_EQ(cache.CachePixelShader(&dummy), 0x1234);
    EXPECT_EQ(cache.CachePixelShader(nullptr), 0x1234);
    EXPECT_EQ(cache.CachePixelShaderConstant(29, c), 0x1234);
    EXPECT_EQ(cache.CacheTexture(3, &dummy), 0x1234);
    EXPECT_EQ(cache.CacheTexture(3, nullptr), 0x1234);
    EXPECT_EQ(cache.CacheVertexFormat(0x144), 0x1234);
    // The log shows numbers in decimal, so the vertex format 0x144 appears as 324.
    const std::vector<std::string> expected = {"RS 209=3", "TSS 7 32=9", "PS set", "PS off",
                                               "PSC 29 5 n1", "TEX 3 set", "TEX 3 off", "FVF 324"};
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(cache.renderStates[209], 3u);
    EXPECT_EQ(cache.stageStates[7][32], 9u);
    EXPECT_EQ(cache.pixelShaderConstants[29][3], 8.0f);
    // The last call for stage 3 passed null, and the record follows it.
    EXPECT_EQ(cache.stageTextures[3], nullptr);
    EXPECT_EQ(cache.vertexFormat, 0x144u);
}

TEST(DeviceStateCache, NoArgumentIsDroppedOnlyForArgumentSelects) {
    DeviceStateCache cache;
    RecordingSink sink;
    cache.AttachDevice(&sink);
    // These are the color and alpha argument selects. For them 0xFFFFFFFF means "no argument": the
    // call returns 0, is not sent and leaves the record as it was.
    for (uint32_t type : {2u, 3u, 5u, 6u, 26u, 27u})
        EXPECT_EQ(cache.CacheTextureStageState(1, type, 0xFFFFFFFF), 0);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(cache.stageStates[1][2], 0xEEEEEEEEu);
    EXPECT_EQ(cache.CacheTextureStageState(1, 1, 0xFFFFFFFF), 0x1234); // COLOROP
    EXPECT_EQ(cache.CacheTextureStageState(1, 2, 0), 0x1234);          // a real argument
    EXPECT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(cache.stageStates[1][1], 0xFFFFFFFFu);
}

TEST(DeviceStateCache, ViewportIsAtLeastOnePixelAndThrowsNothing) {
    DeviceStateCache cache;
    RecordingSink sink;
    cache.AttachDevice(&sink);
    DeviceViewport vp{0, 20, 0, 0, 0.0f, 1.0f};
    EXPECT_EQ(cache.CacheViewport(vp), 0x1234);
    // The cache raises the caller's own structure from 0 to 1, not just the copy it sends.
    EXPECT_EQ(vp.Width, 1u);
    EXPECT_EQ(vp.Height, 1u);
    ASSERT_EQ(sink.calls.back(), "VP 0,20 1x1");
    EXPECT_EQ(cache.viewport.Height, 1u);
    sink.throwOnViewport = true;
    DeviceViewport big{0, 0, 640, 480, 0.0f, 1.0f};
    // The sink's exception is caught inside the cache and becomes a return value of 0.
    EXPECT_EQ(cache.CacheViewport(big), 0);
}

TEST(DeviceStateCache, DetachingStopsForwarding) {
    DeviceStateCache cache;
    RecordingSink sink;
    cache.AttachDevice(&sink);
    // A null device detaches the cache, so the next call acts as if none had ever been attached.
    cache.AttachDevice(nullptr);
    EXPECT_EQ(cache.CacheRenderState(27, 1), 0);
    EXPECT_TRUE(sink.calls.empty());
}

} // namespace
