// The enhancement dispatch over fake device textures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "backend/graphics_context.h"
#include "fake_devices.h"
#include "filters/filters.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/texture_enhancement.h"

namespace {

// A texture in plain memory, with a surface padded on the right.
class MemoryTexture : public DeviceTexture {
  public:
    // The padding makes the pitch differ from the width, so code that steps by width goes wrong
    // visibly. The 0xCD fill marks bytes nobody has written. The depth is set before
    // GetBytesPerTexel is used to size the buffer.
    MemoryTexture(uint32_t w, uint32_t h, bool is16, uint32_t padTexels = 3)
        : DeviceTexture(w, h, 0), pitchTexels(w + padTexels) {
        is16Bit = is16;
        apiObject = this;
        bytes.assign(size_t(pitchTexels) * h * GetBytesPerTexel(), 0xCD);
    }
    bool Lock(TextureLockInfo& info) override {
        // Counted before the failure check, so a refused attempt shows up as well. Only a lock
        // that succeeded should be followed by an unlock.
        ++locks;
        if (failLock) return false;
        info = {uint16_t(width),
                uint16_t(height),
                uint16_t(surfaceWidth),
                uint16_t(surfaceHeight),
                int32_t(pitchTexels * GetBytesPerTexel()),
                bytes.data()};
        return true;
    }
    void Unlock(TextureLockInfo&) override { ++unlocks; }

    // Steps by the pitch, so x values from width up to pitchTexels - 1 read the padding on
    // purpose. There is no bounds check. The accessors copy bytes because the buffer is a byte
    // vector.
    uint32_t Get32(uint32_t x, uint32_t y) const {
        uint32_t v;
        std::memcpy(&v, &bytes[(size_t(y) * pitchTexels + x) * 4], 4);
        return v;
    }
    void Set32(uint32_t x, uint32_t y, uint32_t v) {
        std::memcpy(&bytes[(size_t(y) * pitchTexels + x) * 4], &v, 4);
    }
    uint16_t Get16(uint32_t x, uint32_t y) const {
        uint16_t v;
        std::memcpy(&v, &bytes[(size_t(y) * pitchTexels + x) * 2], 2);
        return v;
    }
    void Set16(uint32_t x, uint32_t y, uint16_t v) {
        std::memcpy(&bytes[(size_t(y) * pitchTexels + x) * 2], &v, 2);
    }
    // The top-left width x height texels of type T, rows packed without the pitch.
    template <typename T>
    std::vector<T> Packed(uint32_t width, uint32_t height) const {
        // Gives a filter's input or output in the plain layout that the tests pass to the filter
        // directly, so the two results compare as whole vectors.
        std::vector<T> packed(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(&packed[size_t(y) * width + x],
                            &bytes[(size_t(y) * pitchTexels + x) * sizeof(T)], sizeof(T));
            }
        }
        return packed;
    }

    // In texels, while Lock reports the same pitch in bytes.
    uint32_t pitchTexels;
    std::vector<uint8_t> bytes;
    bool failLock = false;
    int locks = 0, unlocks = 0;
};

// Depth of the textures the maker hands out, chosen apart from that of the source so that a test
// can make them disagree. g_makeNone makes creation fail.
bool g_make16 = false;
bool g_makeNone = false;
// Records what was made but owns nothing: the entry's textures are deleted elsewhere, so an older
// pointer may only be compared, not read.
std::vector<MemoryTexture*> g_made;

// Installed as the fake devices' texture maker, so the enhancement code gets padded textures it
// can be checked on.
DeviceTexture* MakeMemoryTexture(uint32_t w, uint32_t h, int32_t) {
    if (g_makeNone) return nullptr;
    auto* t = new MemoryTexture(w, h, g_make16);
    g_made.push_back(t);
    return t;
}

class Enhancement : public ::testing::Test {
  protected:
    void SetUp() override {
        UseFakeDevices(true);
        g_fakeTextureMaker = &MakeMemoryTexture;
        g_make16 = false;
        g_makeNone = false;
        g_made.clear();
        // Options and the last primitive kind are globals that steer the dispatch, so they go back
        // to their defaults before each test.
        g_pluginOptions = PluginOptions{};
        g_runtimeState.lastPrimitiveKind = 0;
    }
    void TearDown() override {
        // The entry is a plain record that does not free its textures, so the fixture does.
        // Deleting null is harmless.
        delete entry.deviceTexture;
        delete entry.enhancedTexture;
        g_fakeTextureMaker = nullptr;
        DestroyGraphicsFactory();
    }
    // Fills a source whose texels depend on their position, (x << 8) | y at 32 bits, so shifted
    // rows or columns are noticed, with alpha at its maximum in both depths. The entry holds the
    // texture from here on; a test that calls this in a loop has to delete the previous one first.
    MemoryTexture* Source(uint32_t w, uint32_t h, bool is16 = false) {
        auto* t = new MemoryTexture(w, h, is16);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                is16 ? t->Set16(x, y, uint16_t(0xF000 | (x * 3 + y)))
                     : t->Set32(x, y, 0xFF000000u | (x << 8) | y);
        entry.deviceTexture = t;
        return t;
    }
    CachedTexture entry{};
};

struct DispatchCase {
    uint32_t option;
    uint32_t w, h;
    uint32_t texRectOnly, smallOnly;
    int32_t primitive;
    int32_t state;      // expected enhancementState
    uint32_t enhancedW; // 0: no enhanced texture
    uint32_t enhancedH;
    // 0 means the request was turned down before the source was touched.
    int sourceLocks;
};

TEST_F(Enhancement, OptionsSizesAndPrimitiveKinds) {
    // "Sides" is width plus height. Doubling takes 256 + 256 = 512 but not 300 + 213 = 513, and
    // SmallTextureOnly takes 128 + 128 = 256 but not 128 + 256 = 384. The fourfold filter refuses
    // 256 x 256 and takes 128 x 128.
    const DispatchCase table[] = {
        {3, 256, 256, 0, 0, 0, 3, 512, 512, 1}, // HQ2x up to 512 sides
        {7, 256, 256, 0, 0, 0, 7, 0, 0, 0},     // HQ4x refused before locking, remembered
        {7, 128, 128, 0, 0, 0, 7, 512, 512, 1},
        {3, 128, 128, 0, 1, 0, 3, 256, 256, 1}, // SmallTextureOnly: 256 sides still enlarged
        {3, 128, 256, 0, 1, 0, 3, 0, 0, 0},     // ... 384 not
        {2, 300, 213, 0, 0, 0, 2, 0, 0, 0},     // 513 sides
        {2, 300, 212, 0, 0, 0, 2, 600, 424, 1},
        {1, 8, 4, 0, 0, 0, 1, 16, 8, 1},
        {8, 8, 4, 0, 0, 0, 8, 16, 8, 1}, // unknown value: the 2x average
        {4, 8, 4, 1, 0, 1, 0, 0, 0, 0},  // TexRectOnly and a triangle
        {4, 8, 4, 1, 0, 5, 4, 16, 8, 1}, // TexRectOnly and a texture rectangle
        {5, 8, 1, 0, 0, 0, 5, 16, 2, 1},
        {6, 1, 8, 0, 0, 0, 6, 2, 16, 1},
        {9, 8, 8, 0, 0, 0, 9, 0, 0, 1}, // sharpen in place
        {10, 8, 8, 1, 0, 5, 10, 0, 0, 1},
        {0, 8, 8, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const DispatchCase& c : table) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " " << c.w << "x" << c.h);
        // Both textures go before the record is cleared, as clearing it would lose the only
        // pointers for freeing them.
        delete entry.deviceTexture;
        delete entry.enhancedTexture;
        entry = CachedTexture{};
        MemoryTexture* src = Source(c.w, c.h);
        g_pluginOptions.TextureEnhancement = c.option;
        g_pluginOptions.TexRectOnly = c.texRectOnly;
        g_pluginOptions.SmallTextureOnly = c.smallOnly;
        g_runtimeState.lastPrimitiveKind = c.primitive;
        ApplyTextureEnhancement(&entry);
        // The state holds the option even when the size was refused, so the test is not repeated
        // on each draw. A refusal for the primitive kind leaves 0, since the next primitive may be
        // a texture rectangle.
        EXPECT_EQ(entry.enhancementState, c.state);
        EXPECT_EQ(src->locks, c.sourceLocks);
        // Each path has to unlock what it locked, including the ones that make no new texture.
        EXPECT_EQ(src->unlocks, src->locks);
        if (c.enhancedW == 0) {
            EXPECT_EQ(entry.enhancedTexture, nullptr);
        } else {
            ASSERT_NE(entry.enhancedTexture, nullptr);
            EXPECT_EQ(entry.enhancedTexture->width, c.enhancedW);
            EXPECT_EQ(entry.enhancedTexture->height, c.enhancedH);
            EXPECT_EQ(entry.enhancedTexture->enhanced, 1);
            EXPECT_EQ(entry.enhancedTexture->edgeFilledS, 1);
        }
        // A second call with the same options does nothing.
        const int locks = src->locks;
        ApplyTextureEnhancement(&entry);
        // Where the state differs from the option, as for a triangle under TexRectOnly, the second
        // call decides afresh, so the lock count is not checked.
        if (c.state == int32_t(c.option)) {
            EXPECT_EQ(src->locks, locks);
        }
    }
}

TEST_F(Enhancement, SwitchingFiltersReplacesTheTexture) {
    Source(8, 8);
    g_pluginOptions.TextureEnhancement = 2;
    ApplyTextureEnhancement(&entry);
    ASSERT_EQ(g_made.size(), 1u);
    g_pluginOptions.TextureEnhancement = 3;
    ApplyTextureEnhancement(&entry);
    ASSERT_EQ(g_made.size(), 2u);
    // The entry must hold the second texture. g_made[0] is not read, because the entry no longer
    // refers to it.
    EXPECT_EQ(entry.enhancedTexture, g_made[1]);
    EXPECT_EQ(entry.enhancementState, 3);
}

TEST_F(Enhancement, HonoursLockPitchesAndRunsTheChosenFilter) {
    // A width of 5 gives a source pitch of 8 texels, and the 10-wide target a pitch of 13, so
    // neither equals its width.
    MemoryTexture* src = Source(5, 3);
    g_pluginOptions.TextureEnhancement = 3;
    ApplyTextureEnhancement(&entry);
    ASSERT_NE(entry.enhancedTexture, nullptr);
    auto* out = static_cast<MemoryTexture*>(entry.enhancedTexture);
    // Same as the filter over packed copies.
    const std::vector<uint32_t> packed = src->Packed<uint32_t>(5, 3);
    // 10 x 6 texels. Without padding the pitches are 5 * 4 = 20 and 10 * 4 = 40 bytes.
    std::vector<uint32_t> expect(60);
    ScaleHq2x8888(packed.data(), 20, expect.data(), 40, 5, 3);
    EXPECT_EQ(out->Packed<uint32_t>(10, 6), expect);
    // Columns 10 to 12 are the target's padding and must keep their fill; a row written too long
    // would overwrite it.
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 10; x < out->pitchTexels; ++x)
            EXPECT_EQ(out->Get32(x, y), 0xCDCDCDCDu);
    EXPECT_EQ(g_filterBitDepth, 32);
}

TEST_F(Enhancement, SixteenBitTexturesUseSixteenBitFilters) {
    MemoryTexture* src = Source(4, 4, true);
    // Source and target have to agree in depth, so the maker is switched to 16 bits as well.
    g_make16 = true;
    g_pluginOptions.TextureEnhancement = 7;
    ApplyTextureEnhancement(&entry);
    ASSERT_NE(entry.enhancedTexture, nullptr);
    auto* out = static_cast<MemoryTexture*>(entry.enhancedTexture);
    const std::vector<uint16_t> packed = src->Packed<uint16_t>(4, 4);
    std::vector<uint16_t> expect(256);
    // The target is 16 texels of 2 bytes wide, hence 32: that pitch is in bytes, while the source
    // pitch of 4 is in texels.
    ScaleHq4x4444(packed.data(), expect.data(), 4, 4, 4, 32);
    EXPECT_EQ(out->Packed<uint16_t>(16, 16), expect);
    EXPECT_EQ(g_hq4xYuvTableBuilt, 1);
}

TEST_F(Enhancement, MismatchedTargetDepthIsLeftUnwritten) {
    Source(4, 4, true);
    g_make16 = false; // a 32-bit target for a 16-bit source
    g_pluginOptions.TextureEnhancement = 3;
    ApplyTextureEnhancement(&entry);
    // The new texture is still attached, so only its contents show that no filter ran. Every byte
    // is compared, padding included.
    ASSERT_NE(entry.enhancedTexture, nullptr);
    auto* out = static_cast<MemoryTexture*>(entry.enhancedTexture);
    for (uint8_t b : out->bytes)
        ASSERT_EQ(b, 0xCD);
}

TEST_F(Enhancement, FailedLockIsRetriedAndFailedCreationIsNot) {
    MemoryTexture* src = Source(8, 8);
    // A lock may succeed later, so the state stays 0 and the next call starts again.
    src->failLock = true;
    g_pluginOptions.TextureEnhancement = 3;
    ApplyTextureEnhancement(&entry);
    EXPECT_EQ(entry.enhancedTexture, nullptr);
    EXPECT_EQ(entry.enhancementState, 0); // tried again next time
    src->failLock = false;
    g_makeNone = true;
    // The source can be locked again, so this call gets as far as creating the target and fails
    // there. The option is remembered all the same.
    ApplyTextureEnhancement(&entry);
    EXPECT_EQ(entry.enhancedTexture, nullptr);
    EXPECT_EQ(entry.enhancementState, 3); // not tried again
    const int locks = src->locks;
    // Lock counts even its failures, so an unchanged number proves that the remembered state ended
    // this call early.
    ApplyTextureEnhancement(&entry);
    EXPECT_EQ(src->locks, locks);
}

TEST_F(Enhancement, SmoothingAfterScaling) {
    // A flat texture stays flat under every control.
    for (uint32_t control = 1; control <= 4; ++control) {
        delete entry.deviceTexture;
        delete entry.enhancedTexture;
        entry = CachedTexture{};
        MemoryTexture* src = Source(4, 4);
        // With equal texels, every weighted average must return the value itself. A control whose
        // weights did not add up to its divisor would turn 0x10 into something else.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                src->Set32(x, y, 0x80402010u);
        // A doubling filter runs first, so the 4 x 4 source becomes 8 x 8 before the smoothing
        // works on it.
        g_pluginOptions.TextureEnhancement = 1;
        g_pluginOptions.TextureEnhancementControl = control;
        ApplyTextureEnhancement(&entry);
        auto* out = static_cast<MemoryTexture*>(entry.enhancedTexture);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                ASSERT_EQ(out->Get32(x, y), 0x80402010u) << control;
    }
}

TEST(EnhancementFilters, BilinearTwoTimes) {
    // 2x2 source: a b / c d.
    uint32_t src[2 * 3] = {0x00000000, 0x04080C10, 0, 0x08000000, 0x00FF0004, 0};
    uint32_t dst[4 * 5] = {};
    TextureLockInfo s{2, 2, 2, 2, 12, src}, t{4, 4, 4, 4, 20, dst};
    ScaleBilinear2x8888(s, t);
    auto at = [&](int x, int y) { return dst[y * 5 + x]; };
    EXPECT_EQ(at(0, 0), 0x00000000u);
    EXPECT_EQ(at(1, 0), 0x02040608u); // (a + b) / 2
    EXPECT_EQ(at(2, 0), 0x04080C10u);
    EXPECT_EQ(at(3, 0), 0x04080C10u); // last column: the texel
    EXPECT_EQ(at(0, 1), 0x04000000u); // (a + c) / 2
    // Red is (0 + 8 + 0 + 255) / 4 = 65, or 0x41. The sum, 263, does not fit in 8 bits, so the
    // channels must be added without carrying into their neighbours.
    EXPECT_EQ(at(1, 1), 0x03410305u); // (a + b + c + d) / 4 per channel
    EXPECT_EQ(at(3, 1), at(2, 1));    // last column: value of (2x, 2y + 1)
    EXPECT_EQ(at(2, 1), 0x0283060Au); // (b + d) / 2
    EXPECT_EQ(at(0, 2), 0x08000000u); // last row: the texel
    EXPECT_EQ(at(1, 3), at(1, 2));    // last row: value of (2x + 1, 2y)
    EXPECT_EQ(at(4, 0), 0u);          // padding untouched

    uint16_t s16[2] = {0x0F00, 0x00F1};
    uint16_t d16[8] = {};
    TextureLockInfo a{2, 1, 2, 1, 4, s16}, b{4, 2, 4, 2, 8, d16};
    ScaleBilinear2x4444(a, b);
    // Halved one nibble at a time and rounded down: 15 / 2 = 7 for red and green, 1 / 2 = 0 for
    // blue.
    EXPECT_EQ(d16[1], 0x0770);
    // The source has a single row, which is also its last, so the second output row repeats it.
    EXPECT_EQ(d16[4], 0x0F00);
}

TEST(EnhancementFilters, SharpenKeepsBordersAndFlatAreas) {
    std::vector<uint32_t> px(5 * 5, 0x40404040u);
    // One bright texel on a flat ground is the only place with contrast, so it is the only one
    // that should change.
    px[2 * 5 + 2] = 0x80808080u;
    std::vector<uint32_t> before = px;
    SharpenTexels8888(px.data(), 5, 5, 5, 9);
    // Centre: c = 0x80, n = 8 * 0x40 = 0x200 < 0x400: (16c - n) >> 3 = (2048 - 512) / 8 = 192.
    EXPECT_EQ(px[2 * 5 + 2], 0xC0C0C0C0u);
    // Its neighbours: c = 0x40, n = 7 * 0x40 + 0x80 = 576 > 512: unchanged.
    EXPECT_EQ(px[1 * 5 + 2], 0x40404040u);
    // The outermost rows and columns lack some of the eight neighbours the filter sums, so they
    // keep their values.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(px[i], before[i]);
        EXPECT_EQ(px[20 + i], before[20 + i]);
        EXPECT_EQ(px[i * 5], before[i * 5]);
        EXPECT_EQ(px[i * 5 + 4], before[i * 5 + 4]);
    }
    // Starts from the saved copy, since the filter works in place and px is already sharpened.
    std::vector<uint32_t> more = before;
    SharpenTexels8888(more.data(), 5, 5, 5, 10);
    // (12c - n) >> 2 = (1536 - 512) / 4 = 256: limited to 255.
    EXPECT_EQ(more[2 * 5 + 2], 0xFFFFFFFFu);
    // The smallest picture that has an inner texel; the same formula runs on 4-bit channels.
    std::vector<uint16_t> p16(9, 0x4444);
    p16[4] = 0x8888;
    SharpenTexels4444(p16.data(), 3, 3, 3, 9);
    // c = 8, n = 32: (128 - 32) >> 3 = 12.
    EXPECT_EQ(p16[4], 0xCCCC);
}

TEST(EnhancementFilters, SmoothControls) {
    // One bright texel at (1, 1) of a 3x3 picture with pitch 4.
    auto run = [](int control) {
        std::vector<uint32_t> px(4 * 3, 0);
        // Indices use the pitch of 4, so px[3] lies just past the end of row 0 and must survive.
        px[1 * 4 + 1] = 0x00000080u;
        px[3] = 0xDEADBEEFu; // padding
        SmoothTexels8888(px.data(), 3, 3, 4, control);
        EXPECT_EQ(px[3], 0xDEADBEEFu);
        return px;
    };
    auto p1 = run(1);
    EXPECT_EQ(p1[1 * 4 + 1], 0x20u); // 0x80 * 4 >> 4
    EXPECT_EQ(p1[0 * 4 + 1], 0x10u); // side 0x80 * 2 >> 4
    // The bright texel is a diagonal neighbour of this one, so smoothing column 0 would have left
    // a value above 0.
    EXPECT_EQ(p1[0], 0u);            // column 0 not smoothed
    auto p2 = run(2);
    EXPECT_EQ(p2[1 * 4 + 1], 0x40u); // 0x80 * 8 >> 4
    // A texel next to the bright one gets weight 1 of 16 here: 0x80 >> 4 = 8, half of what control
    // 1 gives.
    EXPECT_EQ(p2[2 * 4 + 1], 0x08u);
    auto p3 = run(3);
    EXPECT_EQ(p3[1 * 4 + 1], 0x40u); // 0x80 * 2 >> 2
    // Control 3 smooths odd rows only, so row 0 stays 0 although the bright texel is directly
    // below.
    EXPECT_EQ(p3[0 * 4 + 1], 0u);    // even rows untouched
    auto p4 = run(4);
    EXPECT_EQ(p4[1 * 4 + 1], 0x60u); // 0x80 * 6 >> 3
    std::vector<uint16_t> s16(9, 0);
    // Control 4 again, on a 4-bit channel: 8 * 6 >> 3 = 6.
    s16[4] = 0x0008;
    SmoothTexels4444(s16.data(), 3, 3, 3, 4);
    EXPECT_EQ(s16[4], 0x0006);
}

// Stands in for a full tile; these two fields are all that BuildMirroredTexture needs from one.
struct MirrorTile {
    uint8_t mirrorS, mirrorT;
};

TEST_F(Enhancement, MirroredCopyOfBothDepths) {
    for (bool is16 : {false, true}) {
        delete entry.deviceTexture;
        delete entry.enhancedTexture;
        entry = CachedTexture{};
        // The target follows the depth of the source, as the copy moves whole texels.
        g_make16 = is16;
        MemoryTexture* src = Source(3, 2, is16);
        BuildMirroredTexture(MirrorTile{1, 1}, &entry);
        ASSERT_NE(entry.enhancedTexture, nullptr);
        EXPECT_EQ(entry.enhancementState, 12);
        auto* out = static_cast<MemoryTexture*>(entry.enhancedTexture);
        EXPECT_EQ(out->width, 6u);
        EXPECT_EQ(out->height, 4u);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 6; ++x) {
                // Each half mirrors the other and the edge texel appears twice: x 0 to 5 reads
                // source 0 1 2 2 1 0, and y 0 to 3 reads 0 1 1 0.
                const uint32_t sx = x < 3 ? x : 5 - x, sy = y < 2 ? y : 3 - y;
                if (is16)
                    EXPECT_EQ(out->Get16(x, y), src->Get16(sx, sy)) << x << "," << y;
                else
                    EXPECT_EQ(out->Get32(x, y), src->Get32(sx, sy)) << x << "," << y;
            }
        // The 6-wide target has a pitch of 9, so columns 6 to 8 are padding and must keep the
        // fill.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 6; x < out->pitchTexels; ++x)
                EXPECT_EQ(is16 ? out->Get16(x, y) : out->Get32(x, y), is16 ? 0xCDCDu : 0xCDCDCDCDu);
    }
}

TEST_F(Enhancement, MirroredCopyOnlyWhenNeeded) {
    Source(3, 2);
    // With no mirroring asked for, nothing is built and the state stays 0.
    BuildMirroredTexture(MirrorTile{0, 0}, &entry);
    EXPECT_EQ(entry.enhancedTexture, nullptr);
    EXPECT_EQ(entry.enhancementState, 0);
    // Mirroring in S alone doubles the width only: 3 x 2 becomes 6 x 2.
    BuildMirroredTexture(MirrorTile{1, 0}, &entry);
    ASSERT_NE(entry.enhancedTexture, nullptr);
    EXPECT_EQ(entry.enhancedTexture->width, 6u);
    EXPECT_EQ(entry.enhancedTexture->height, 2u);
    DeviceTexture* first = entry.enhancedTexture;
    // An entry that already has an enhanced texture keeps it, even when the new tile asks for
    // mirroring in T as well.
    BuildMirroredTexture(MirrorTile{1, 1}, &entry); // already has one
    EXPECT_EQ(entry.enhancedTexture, first);
}

} // namespace
