/*
 * Checks the texture cache against device textures held in plain memory. A test writes texels into
 * the emulated RDRAM, looks a texture up, then reads the converted texels and the texture's lock
 * count, which tells a conversion from a hit. Settings, RDP state and the list counter are
 * globals, so the fixtures set them up and later fixtures build on the first one by adding a
 * render texture, a screen image or palettes loaded by commands. A change to RDRAM is normally
 * seen only after the list counter moves on, so most tests step to the next list between a write
 * and a look-up.
 */
#include <algorithm>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_factory.h"
#include "backend/render_texture_records.h"
#include "dlist/rdp_commands.h"
#include "fake_devices.h"
#include "memory_back_buffer.h"
#include "render/rsp_state.h"
#include "texture/texel_conversions.h"
#include "texture_fixture.h"

namespace {

class CacheTest : public TextureTest {
  protected:
    void SetUp() override {
        // The fakes must be in place before the cache exists, and the log is cleared so that each
        // test counts from zero. Family 9 lets released entries go to the reuse pool;
        // OpenGlDestroysInsteadOfPooling sets 0 to get the other behaviour.
        TextureTest::SetUp();
        UseFakeDevices(true);
        g_deviceLog = {};
        g_apiFamily = 9;
        g_runtimeState.displayListCount = 1;
        g_runtimeState.listStartTime = 1000;
        cache = std::make_unique<TextureCache>();
    }
    void TearDown() override {
        // The cache goes first, while the factory behind its textures still exists.
        cache.reset();
        DestroyGraphicsFactory();
    }
    // The downcast holds only for textures made by the fake factory or by the test itself. It
    // reads through the entry, so tests rule out null before using it on a look-up that may fail.
    static MemoryDeviceTexture* Tex(CachedTexture* e) {
        return static_cast<MemoryDeviceTexture*>(e->deviceTexture);
    }
    // Moves both the counter and the clock, as a real list would. The counter is what makes the
    // cache look at RDRAM again.
    void NextList() {
        g_runtimeState.displayListCount++;
        g_runtimeState.listStartTime += 16;
    }
    std::unique_ptr<TextureCache> cache;
};

TEST_F(CacheTest, BucketsAndPrime) {
    EXPECT_EQ(FindPrimeAtLeast(800), 809u);
    EXPECT_EQ(cache->bucketCount, 809u);
    // Addresses 4 * 809 bytes apart are 809 words apart, so with 809 buckets they fall into the
    // same one, while the next word, 0x404, lands elsewhere.
    EXPECT_EQ(cache->BucketOf(0x400), cache->BucketOf(0x400 + 4 * 809));
    EXPECT_NE(cache->BucketOf(0x400), cache->BucketOf(0x404));
}

TEST_F(CacheTest, HitAndMissTable) {
    WriteRdramHalf(0x1000, 0xF801);
    // Format 0 with size 2 is RGBA 16: 4 x 2 texels, 8 bytes to a row, at the default address,
    // which is the 0x1000 written above.
    const TextureSourceDesc d = Desc(0, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFFFF0000u);
    // A conversion has to lock the texture to write it, so an unchanged count from here on proves
    // a hit.
    const int locks = Tex(e)->lockCount;

    // Same list, texels rewritten: not seen until the next list.
    WriteRdramHalf(0x1000, 0x07C1);
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_EQ(Tex(e)->lockCount, locks);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFFFF0000u);
    // Next list: the change is found and converted.
    NextList();
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_GT(Tex(e)->lockCount, locks);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFF00FF00u);
    // Next list, unchanged: a hit.
    NextList();
    const int locks2 = Tex(e)->lockCount;
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_EQ(Tex(e)->lockCount, locks2);
    // The millisecond clock does not decide "same list".
    NextList();
    // The counter has moved on but the clock reads the same as at the entry's last use. A check by
    // time would take this for the same list and leave the old green texel in place.
    g_runtimeState.listStartTime = e->lastUseTime;
    WriteRdramHalf(0x1000, 0xF801);
    cache->LookUpEntry(d, true, true, true);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFFFF0000u);
    // DisableTextureCRC: every lookup converts.
    g_currentGameOptions.DisableTextureCRC = 1;
    const int locks3 = Tex(e)->lockCount;
    // Both calls fall in one list and the texels have not changed, so neither reason for a hit may
    // apply here. Each call adds one lock.
    cache->LookUpEntry(d, true, true, true);
    cache->LookUpEntry(d, true, true, true);
    EXPECT_EQ(Tex(e)->lockCount, locks3 + 2);
    // Every conversion above refilled the same device texture; none made a new one.
    EXPECT_EQ(g_deviceLog.texturesMade, 1);
}

TEST_F(CacheTest, PaletteChangeSeenOnlyWhenTheIndexIsUsed) {
    g_rdp.otherModeHigh = 0x8000;
    // Eight different colours, from 0x0801 for entry 0 to 0x4008 for entry 7, so that a wrong
    // index gives a wrong texel.
    for (uint32_t i = 0; i < 8; ++i)
        SetPalette(i, static_cast<uint16_t>(0x0801 * (i + 1)));
    WriteRdramByte(0x1000, 0);
    WriteRdramByte(0x1001, 1);
    WriteRdramByte(0x1002, 1);
    WriteRdramByte(0x1003, 1);
    // Format 2 with size 1 is an 8-bit colour-index texture, here 4 x 1 with the indices 0, 1, 1,
    // 1.
    TextureSourceDesc d = Desc(2, 1, 4, 1, 8);
    d.tlutType = 0x8000;
    CachedTexture* e = cache->LookUpEntry(d, true, true, false);
    ASSERT_NE(e, nullptr);
    // The highest index in the texels bounds the part of the palette that matters to this entry.
    // It is 1 here, so a change to entry 3 must not cause a conversion.
    EXPECT_EQ(e->maxColorIndex, 1);
    const int locks = Tex(e)->lockCount;
    SetPalette(3, 0xFFFF);
    NextList();
    cache->LookUpEntry(d, true, true, false);
    EXPECT_EQ(Tex(e)->lockCount, locks); // index 3 unused
    // Now the texels themselves change and bring index 3 into use, which also raises the part of
    // the palette being watched.
    WriteRdramByte(0x1003, 3);
    NextList();
    cache->LookUpEntry(d, true, true, false);
    EXPECT_EQ(Tex(e)->TexelAt(3, 0), 0xFFFFFFFFu);
    const int locks2 = Tex(e)->lockCount;
    // This time the index bytes stay as they were, so only the palette can reveal the change.
    SetPalette(3, 0xF801);
    NextList();
    cache->LookUpEntry(d, true, true, false);
    EXPECT_GT(Tex(e)->lockCount, locks2);
    EXPECT_EQ(Tex(e)->TexelAt(3, 0), 0xFFFF0000u);
}

TEST_F(CacheTest, AgeingAndPool) {
    const TextureSourceDesc d = Desc(0, 2, 4, 2, 8);
    // The entry's last use is list 10; the ages below count from there.
    g_runtimeState.displayListCount = 10;
    CachedTexture* e = cache->LookUpEntry(d, true, true, false);
    ASSERT_NE(e, nullptr);
    g_runtimeState.displayListCount = 160; // 150 behind
    cache->ExpireIdle();
    // FindEntry does not count as a use. If it did, the entry would be only one list old at 161
    // and would not expire there.
    EXPECT_EQ(cache->FindEntry(d), e);
    // 151 lists behind is one too many: the entry leaves the buckets and waits in the pool with
    // its texture.
    g_runtimeState.displayListCount = 161;
    cache->ExpireIdle();
    EXPECT_EQ(cache->FindEntry(d), nullptr);
    EXPECT_EQ(cache->reusePool, e);
    // 900 lists after the last use the pooled entry is still kept; at 911, which is 901 after, it
    // leaves the pool. From then on e must not be dereferenced.
    g_runtimeState.displayListCount = 910;
    cache->ExpireIdle();
    EXPECT_EQ(cache->reusePool, e);
    g_runtimeState.displayListCount = 911;
    cache->ExpireIdle();
    EXPECT_EQ(cache->reusePool, nullptr);
}

TEST_F(CacheTest, OpenGlDestroysInsteadOfPooling) {
    // Set before the look-up, so that the entry is made and released under the same family.
    g_apiFamily = 0;
    cache->LookUpEntry(Desc(0, 2, 4, 2, 8), true, true, false);
    cache->ReturnAllToPool();
    EXPECT_EQ(cache->reusePool, nullptr);
}

TEST_F(CacheTest, PooledEntriesAreReusedBySize) {
    CachedTexture* e = cache->LookUpEntry(Desc(0, 2, 4, 2, 8), true, true, false);
    cache->ReturnAllToPool();
    EXPECT_EQ(cache->reusePool, e);
    // The pool holds a 4 x 2 entry, which cannot serve an 8 x 2 texture. A second device texture
    // is made and the pooled entry stays where it is.
    EXPECT_EQ(cache->LookUpEntry(Desc(0, 2, 8, 2, 16, 0x3000), true, true, false) == e, false);
    EXPECT_EQ(g_deviceLog.texturesMade, 2);
    // The same size at another address takes the pooled entry. The address plays no part in the
    // match, and the key is rewritten for the new texture.
    CachedTexture* again = cache->LookUpEntry(Desc(0, 2, 4, 2, 8, 0x2000), true, true, false);
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->key.address, 0x2000u);
    EXPECT_EQ(g_deviceLog.texturesMade, 2);
}

TEST_F(CacheTest, NarrowSurfaceConvertsOnlyItsWidth) {
    // A pooled entry keyed 16 x 1 whose texture is only 8 texels wide.
    auto* entry = new CachedTexture();
    entry->key.width = 16;
    entry->key.height = 1;
    entry->deviceTexture = new MemoryDeviceTexture(8, 1, 0);
    cache->AddToReusePool(entry);
    // All 16 source texels are red, so the last column that fits, 7, must be red as well.
    for (int i = 0; i < 16; ++i)
        WriteRdramHalf(0x1000 + 2 * i, 0xF801);
    // The pool matches on the key's 16 x 1, not on the real texture. Converting all 16 texels
    // would run past the 8 the texture has, so the width has to be cut for the conversion.
    CachedTexture* e = cache->LookUpEntry(Desc(0, 2, 16, 1, 32), true, true, false);
    ASSERT_EQ(e, entry);
    EXPECT_EQ(Tex(e)->TexelAt(7, 0), 0xFFFF0000u);
    EXPECT_EQ(e->key.convertWidth, 16u); // restored after the conversion
}

// Notes its own deletion.
class TrackedTexture : public MemoryDeviceTexture {
  public:
    explicit TrackedTexture(int& deletions) : MemoryDeviceTexture(8, 4, 0), deletions_(deletions) {}
    ~TrackedTexture() override { ++deletions_; }

  private:
    // Refers to a local of the test, so each instance has to be deleted before the test body ends;
    // TearDown frees the cache only after that local is gone.
    int& deletions_;
};

TEST_F(CacheTest, ConversionDropsTheEnhancedTexture) {
    int deletions = 0;
    WriteRdramHalf(0x1000, 0xF801);
    const TextureSourceDesc d = Desc(0, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->enhancedTexture, nullptr);
    EXPECT_EQ(e->enhancementState, 0);
    // The entry owns this texture from here on, and the cache deletes it when the texels are
    // converted again. State 3 stands for an enhancement already made from the old texels.
    e->enhancedTexture = new TrackedTexture(deletions);
    e->enhancementState = 3;
    // Hits in this list and the next keep it.
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    NextList();
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_NE(e->enhancedTexture, nullptr);
    EXPECT_EQ(e->enhancementState, 3);
    EXPECT_EQ(deletions, 0);
    // Changed texels: converted again, the enhanced texture deleted and the state reset.
    WriteRdramHalf(0x1000, 0x07C1);
    NextList();
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFF00FF00u);
    EXPECT_EQ(e->enhancedTexture, nullptr);
    EXPECT_EQ(e->enhancementState, 0);
    EXPECT_EQ(deletions, 1);
    // The same for a hi-res image (state 11) when CRC checks are off for the game.
    e->enhancedTexture = new TrackedTexture(deletions);
    e->enhancementState = 11;
    g_currentGameOptions.DisableTextureCRC = 1;
    // Texels and list are both unchanged, so only the switched-off check makes this call convert.
    // An image that no longer belongs to fresh texels would otherwise stay in use.
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
    EXPECT_EQ(e->enhancedTexture, nullptr);
    EXPECT_EQ(e->enhancementState, 0);
    EXPECT_EQ(deletions, 2);
}

TEST_F(CacheTest, FailedConversionDoesNotStayValid) {
    CachedTexture* e = cache->LookUpEntry(Desc(0, 2, 4, 2, 8), true, true, false);
    // The first look-up made the texture, so the failure hits a conversion of an existing entry.
    // The new texel and the next list below make sure that a conversion is tried.
    Tex(e)->failLock = true;
    WriteRdramHalf(0x1000, 0x1234);
    NextList();
    EXPECT_EQ(cache->LookUpEntry(Desc(0, 2, 4, 2, 8), true, true, false), nullptr);
    // The entry must also leave the buckets. If it stayed, a later look-up could hit it and show
    // texels that were never converted.
    EXPECT_EQ(cache->FindEntry(Desc(0, 2, 4, 2, 8)), nullptr);
    // No device texture at all: the entry is returned without one.
    g_deviceLog.failTextures = true;
    // The different size keeps a texture left from the first half from being reused, so the cache
    // has to ask the factory, which now fails.
    CachedTexture* bare = cache->LookUpEntry(Desc(0, 2, 2, 2, 8, 0x5000), true, true, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->deviceTexture, nullptr);
}

TEST_F(CacheTest, ForgetAllUnlinksAndReleasesLater) {
    const TextureSourceDesc d = Desc(0, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, false);
    // Set by hand to see that ForgetAll clears it, so that the entry would be checked for a hi-res
    // image again.
    e->hiResChecked = 1;
    cache->ForgetAll();
    EXPECT_EQ(cache->FindEntry(d), nullptr);
    // Reading e is still valid: ForgetAll only unlinks. The entry is in neither the buckets nor
    // the pool until ReleaseForgottenEntries, so pointers held in between stay good.
    EXPECT_EQ(e->hiResChecked, 0);
    EXPECT_EQ(cache->reusePool, nullptr);
    cache->ReleaseForgottenEntries();
    EXPECT_EQ(cache->reusePool, e);
}

TEST_F(CacheTest, ConstantTexturesRefillOnlyOnChange) {
    g_rdp.primitiveColor = 0x80112233;
    // Input 5 gives the primitive colour, 14 the LOD fraction, 3 the primitive LOD fraction and 7
    // the environment colour, each as a small texture filled with one value.
    CachedTexture* prim = cache->ConstantEntryForInput(5);
    ASSERT_NE(prim->deviceTexture, nullptr);
    EXPECT_EQ(prim->key.width, 4u);
    EXPECT_EQ(Tex(prim)->TexelAt(3, 3), 0x80112233u);
    // Cleared so that the counter shows only what the next two calls do: nothing for an unchanged
    // colour, one more change for a new one.
    g_texturesChanged = 0;
    cache->ConstantEntryForInput(5);
    EXPECT_EQ(Tex(prim)->lockCount, 1);
    EXPECT_EQ(g_texturesChanged, 0);
    g_rdp.primitiveColor = 0xFF000000;
    cache->ConstantEntryForInput(5);
    EXPECT_EQ(Tex(prim)->lockCount, 2);
    EXPECT_EQ(g_texturesChanged, 1);
    EXPECT_EQ(Tex(prim)->TexelAt(0, 0), 0xFF000000u);
    // Only the low byte counts: 0x1C0 gives 0xC0 in all four channels.
    g_rdp.lodFraction = 0x1C0;
    EXPECT_EQ(Tex(cache->ConstantEntryForInput(14))->TexelAt(1, 1), 0xC0C0C0C0u);
    g_rdp.primitiveLodFraction = 0x22;
    EXPECT_EQ(Tex(cache->ConstantEntryForInput(3))->TexelAt(2, 1), 0x22222222u);
    g_rdp.environmentColor = 0x12345678;
    EXPECT_EQ(Tex(cache->ConstantEntryForInput(7))->TexelAt(0, 2), 0x12345678u);
    EXPECT_EQ(Tex(cache->BlankEntry())->TexelAt(0, 0), 0u);
    // Drops the 32-bit textures, so that the entries have to make new ones after the switch to 16
    // bits.
    cache->FreeAll();
    EXPECT_EQ(cache->primEntry.deviceTexture, nullptr);
    // 16-bit constant textures take the top nibble of each channel.
    g_deviceLog.sixteenBitTextures = true;
    // The same colour as before, but the texture is new, so it has to be filled even though the
    // value has not changed. 0x12345678 keeps the nibbles 1, 3, 5 and 7.
    g_rdp.environmentColor = 0x12345678;
    EXPECT_EQ(Tex(cache->ConstantEntryForInput(7))->TexelAt(0, 0), 0x1357u);
}

// One row of the fill table. Here size is the number of columns converted, required the width the
// tile asks for, surface the columns the texture really has, and mask the power of two after which
// the tile repeats.
struct EdgeCase {
    const char* name;
    uint32_t size, required, surface, mask, mirror, clamp;
    std::vector<uint32_t> expectedSource; // for every column of the surface
};

TEST_F(CacheTest, EdgeFillTable) {
    auto seq = [](std::initializer_list<uint32_t> v) { return std::vector<uint32_t>(v); };
    // Period 16: columns 0 to 7 read forwards and 8 to 15 backwards, so column 8 takes source 7,
    // column 15 source 0, and column 16 starts again at 0.
    std::vector<uint32_t> mirror32;
    for (uint32_t j = 0; j < 32; ++j)
        mirror32.push_back((j & 15) > 7 ? 15 - (j & 15) : (j & 7));
    // In "wrap then clamp" a mask of 2 repeats after 4 columns, so columns 4 and 5 take 0 and 1;
    // past the required 6, columns 6 and 7 repeat column 5, which holds source 1. In "mask larger
    // than required" the period of 8 is never reached within 4 columns, so the last converted
    // column is repeated instead.
    const EdgeCase cases[] = {
        {"mirror 8 in 32", 8, 32, 32, 3, 1, 0, mirror32},
        {"no mask clamps", 3, 3, 8, 0, 0, 0, seq({0, 1, 2, 2, 2, 2, 2, 2})},
        {"wrap 4 in 8", 4, 8, 8, 2, 0, 0, seq({0, 1, 2, 3, 0, 1, 2, 3})},
        {"wrap then clamp", 4, 6, 8, 2, 0, 1, seq({0, 1, 2, 3, 0, 1, 1, 1})},
        {"mask larger than required", 3, 4, 8, 3, 0, 0, seq({0, 1, 2, 2, 2, 2, 2, 2})},
        {"already as wide", 8, 8, 8, 3, 0, 0, seq({0, 1, 2, 3, 4, 5, 6, 7})},
    };
    for (const EdgeCase& c : cases) {
        for (bool sixteen : {false, true}) {
            CachedTexture entry{};
            auto* t = new MemoryDeviceTexture(c.size, 2, 0, sixteen, c.surface, 2, 4);
            entry.deviceTexture = t;
            entry.key.convertWidth = c.size;
            entry.key.convertHeight = 2;
            entry.key.width = c.required;
            entry.key.maskS = c.mask;
            entry.key.mirrorS = c.mirror;
            entry.key.clampS = c.clamp;
            // Each converted texel names its own row and column, for example 0x102 for row 1,
            // column 2. The rest hold 0xEEEE, so a column left unfilled or copied from the wrong
            // row shows up.
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < c.surface; ++x)
                    t->SetTexel(x, y, x < c.size ? 0x100 * y + x : 0xEEEE);
            cache->ExtendEdgesInS(&entry);
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < c.surface; ++x)
                    EXPECT_EQ(t->TexelAt(x, y), 0x100 * y + c.expectedSource[x])
                        << c.name << " x " << x;
            // Rows: clamp the last converted row downwards.
            delete t;
        }
    }
    // Rows direction: a 2-row texture in a 4-row surface without a mask.
    CachedTexture entry{};
    auto* t = new MemoryDeviceTexture(2, 2, 0, false, 2, 4);
    entry.deviceTexture = t;
    entry.key.convertWidth = entry.key.width = 2;
    entry.key.convertHeight = entry.key.height = 2;
    // Only row 1 needs known values, since rows 2 and 3 must both repeat it: 7 in column 0 and 8
    // in column 1.
    t->SetTexel(0, 1, 7);
    t->SetTexel(1, 1, 8);
    cache->ExtendEdgesInT(&entry);
    EXPECT_EQ(t->TexelAt(0, 3), 7u);
    EXPECT_EQ(t->TexelAt(1, 2), 8u);
    delete t;
}

TEST_F(CacheTest, GreyConversion) {
    CachedTexture entry{};
    auto* t = new MemoryDeviceTexture(1, 1, 0);
    entry.deviceTexture = t;
    t->SetTexel(0, 0, 0x80306090); // (0x30 + 0x60 + 0x90) / 3 = 0x60
    MakeCachedTextureGrey(&entry, true);
    EXPECT_EQ(t->TexelAt(0, 0), 0x80606060u);
    // Without the flag the grey also replaces alpha. The texel is grey already, so its average
    // stays 0x60 and alpha goes from 0x80 to 0x60.
    MakeCachedTextureGrey(&entry, false);
    EXPECT_EQ(t->TexelAt(0, 0), 0x60606060u);
    delete t;
}

// A render texture at 0x2000 (16-bit RGBA, 16 x 8) with a fake surface.
class RenderTextureCacheTest : public CacheTest {
  protected:
    void SetUp() override {
        // The base set-up installs the fakes that MakeRenderTextureSurface relies on, so it has to
        // run first.
        CacheTest::SetUp();
        g_frameBufferEmulator = &emulator;
        g_effectiveGameOptions.checkRenderTextures = 1;
        RenderTextureRecord& r = g_renderTextures[3];
        // Same layout as a texture descriptor: RGBA 16, 16 wide, at 0x2000 with 32 bytes to a row.
        r.image = ImageDescriptor{0, 2, 16, 0x2000, 32};
        r.imageWidth = r.bufferWidth = 16;
        r.imageHeight = r.bufferHeight = 8;
        r.bufferScaleX = r.bufferScaleY = 1.0f;
        r.heightSource = 0xED;
        r.inUse = 1;
        // Dated with the running list, so that the record counts as current for the look-ups.
        r.checksumFrame = g_runtimeState.displayListCount;
        r.surface = GetGraphicsFactory()->MakeRenderTextureSurface(16, 8, &r, 1);
        // The record's own cache entry shares the surface's texture, so serving a look-up from it
        // needs no copy.
        r.cachedTexture.deviceTexture = r.surface->deviceTexture;
        // One more than the slot, 3, which leaves 0 free for entries that do not belong to a
        // render texture.
        r.cachedTexture.renderTextureIndex = 4;
    }
    void TearDown() override {
        // The records are reset while the emulator and the factory are still there; the base
        // TearDown destroys the factory.
        emulator.ResetTracking();
        g_frameBufferEmulator = nullptr;
        CacheTest::TearDown();
    }
    FrameBufferEmulator emulator;
};

TEST_F(RenderTextureCacheTest, TextureInsideARenderTextureIsServedFromIt) {
    // Starts two rows into the image, 2 * 32 bytes, and covers rows 2 to 5 of its 8, so it lies
    // wholly inside.
    const TextureSourceDesc d = Desc(0, 2, 8, 4, 32, 0x2000 + 2 * 32);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    EXPECT_EQ(e, &g_renderTextures[3].cachedTexture);
    // The record's entry takes on the key of the requested texture, so its address and size
    // describe the part asked for, not the whole image.
    EXPECT_EQ(e->key.address, d.address);
    EXPECT_EQ(e->key.convertWidth, 8u);
    // Another format there: a cache entry of its own, filled from the render texture.
    g_deviceLog.calls.clear();
    // Format 3 over an image of format 0: its surface cannot be used as it stands, so the picture
    // is copied into an ordinary entry. The log is cleared just before, so that only this copy is
    // counted.
    const TextureSourceDesc ia = Desc(3, 2, 8, 4, 32, 0x2000);
    CachedTexture* own = cache->LookUpEntry(ia, true, true, true);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &g_renderTextures[3].cachedTexture);
    EXPECT_EQ(
        std::count(g_deviceLog.calls.begin(), g_deviceLog.calls.end(), "CopyIntoCachedTexture"), 1);
}

TEST_F(RenderTextureCacheTest, WriteBackOrNoLookUpsReadRdramInstead) {
    WriteRdramHalf(0x2000, 0xF801);
    const TextureSourceDesc d = Desc(0, 2, 8, 4, 32, 0x2000);
    // With write-back on, RDRAM holds the drawn picture, so the look-up reads the red texel there
    // and returns an ordinary entry, whose index is 0.
    g_effectiveGameOptions.frameBufferWriteBack = 1;
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->renderTextureIndex, 0);
    EXPECT_EQ(Tex(e)->TexelAt(0, 0), 0xFFFF0000u);
    g_effectiveGameOptions.frameBufferWriteBack = 0;
    g_effectiveGameOptions.checkRenderTextures = 0;
    // With both options off the render texture is still passed over. A new list forces a fresh
    // check, and the same ordinary entry comes back.
    NextList();
    EXPECT_EQ(cache->LookUpEntry(d, true, true, true), e);
}

// The screen image at 0x10000, 32 x 8 RGBA16, drawn in the list running; the back buffer red.
class FrameBufferTextureTest : public CacheTest {
  protected:
    void SetUp() override {
        CacheTest::SetUp();
        g_frameBufferEmulator = &emulator;
        emulator.ResetTracking();
        // Each slot gets a cleared record of its own, so that images left from an earlier test
        // cannot match an address here.
        for (int i = 0; i < kRecentColorImageCount; i++) {
            g_colorImageRecords[i] = ColorImageRecord{};
            g_recentColorImages[i] = &g_colorImageRecords[i];
        }
        // The render size equals the image size, so one back-buffer pixel becomes one texel
        // without scaling.
        g_displayState.renderWidth = 32;
        g_displayState.renderHeight = 8;
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = 32;
        g_rdpScissor.bottom = 8;
        // Needs the recent-image slots filled above, as it moves the image to slot 0, which the
        // test then edits.
        emulator.MoveColorImageToFront(ImageDescriptor{0, 2, 32, 0x10000, 64});
        emulator.SetBackBuffer(32, 8, 0xFFFF0000);
    }
    void TearDown() override {
        emulator.ResetTracking();
        g_frameBufferEmulator = nullptr;
        CacheTest::TearDown();
    }
    MemoryBackBufferEmulator emulator;
};

// Reading a texture from the screen image writes the back buffer into it first, with
// write-back as without; only the look-ups of frame-buffer textures ask for it.
TEST_F(FrameBufferTextureTest, TextureInARecentColourImageIsWrittenBackBeforeItIsRead) {
    struct Case {
        uint8_t checkFrameBufferTextures, frameBufferWriteBack;
        bool flushed;
    };
    // The last case has write-back on but the check off: the option alone must not write the back
    // buffer when a texture is looked up.
    for (const Case& c : {Case{1, 0, true}, Case{1, 1, true}, Case{0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "check " << int(c.checkFrameBufferTextures)
                                        << " write-back " << int(c.frameBufferWriteBack));
        g_effectiveGameOptions.checkFrameBufferTextures = c.checkFrameBufferTextures;
        g_effectiveGameOptions.frameBufferWriteBack = c.frameBufferWriteBack;
        // Otherwise the second case would find the image marked as copied by the first and skip
        // the write.
        g_recentColorImages[0]->copiedBack = 0;
        emulator.writeBacks.clear();
        // Repainted for every case, so that a red texel can only have come from the back buffer.
        for (uint32_t i = 0; i < 32 * 8; i++)
            WriteRdramHalf(0x10000 + 2 * i, 0x07C1); // green
        NextList();
        // Has to follow NextList, so that the image counts as drawn in the list now running.
        g_recentColorImages[0]->frameSet = g_runtimeState.displayListCount;
        // Rows 2 to 5 of the image, as a 32 x 4 texture.
        CachedTexture* e =
            cache->LookUpEntry(Desc(0, 2, 32, 4, 64, 0x10000 + 2 * 64), false, true, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(emulator.writeBacks.size(), c.flushed ? 1u : 0u);
        // The first and last texels together show that the write covered the whole part being
        // read.
        EXPECT_EQ(Tex(e)->TexelAt(0, 0), c.flushed ? 0xFFFF0000u : 0xFF00FF00u);
        EXPECT_EQ(Tex(e)->TexelAt(31, 3), c.flushed ? 0xFFFF0000u : 0xFF00FF00u);
    }
}

// A colour-index texture and its palette loaded by display-list commands, drawn through
// the cache with full TMEM emulation off and on. The palette entries as the console holds
// them in RDRAM: 0xF801 red (R 31, alpha bit set) gives 0xFFFF0000; 0x07C1 green gives
// 0xFF00FF00; 0x003F blue gives 0xFF0000FF; 0xF800 red with the alpha bit clear gives
// 0x00FF0000. Read the wrong way round, 0xF801 would be 0x01F8 (G 7, B 28, no alpha):
// 0x0039E7.
class LoadedPaletteTest : public CacheTest, public ::testing::WithParamInterface<int> {
  protected:
    // Hands a handler its two command words directly, without a display list around them.
    static void Command(void (*handler)(const uint32_t*), uint32_t w0, uint32_t w1) {
        const uint32_t command[2] = {w0, w1};
        handler(command);
    }
    // LoadTLUT of `count` RGBA 16 entries at RDRAM `address` into TMEM word `tmem`.
    static void LoadPalette(uint32_t address, uint32_t tmem, uint32_t count) {
        // The order is that of a real list: image address, then tile 7 for the load, then the load
        // through that tile. The last entry goes in as a coordinate with two fraction bits, so 4
        // entries give 3 << 2 = 12, or 0x0700C000 with the tile.
        Command(RdpSetTextureImage, 0xFD100000, address);
        Command(RdpSetTile, 0xF5100000 | tmem, 0x07000000);
        Command(RdpLoadTlut, 0xF0000000, 0x07000000 | (((count - 1) << 2) << 12));
    }
    // LoadBlock of `texels` colour indices of `size` at RDRAM `address` into TMEM word 0,
    // then tile 0 over them (one 64-bit word per line, palette `palette`).
    static void LoadIndices(uint32_t size, uint32_t address, uint32_t texels, uint32_t palette) {
        Command(RdpSetTextureImage, 0xFD400000 | (size << 19) | (texels - 1), address);
        Command(RdpSetTile, 0xF5400000 | (size << 19), 0x07000000);
        // The step 0x800 is 1.0 in 1.11 fixed point, so the line counter moves on after every
        // 64-bit word.
        Command(RdpLoadBlock, 0xF3000000, 0x07000000 | ((texels - 1) << 12) | 0x800);
        // Loading used tile 7; drawing uses tile 0, which adds the line length and the palette
        // number. For 8 texels the size command holds 7 << 2 = 28 as its right edge and 0 as its
        // bottom, which is a single row.
        Command(RdpSetTile, 0xF5400000 | (size << 19) | (1 << 9), palette << 20);
        Command(RdpSetTileSize, 0xF2000000, ((texels - 1) << 2) << 12);
    }
    void SetUp() override {
        CacheTest::SetUp();
        ResetTmemModel();
        // BuildTextureInfo takes its cache from this global, so it is pointed at the test's own
        // and set back in TearDown before that cache is destroyed.
        g_drawTextureCache = cache.get();
        g_rsp.currentTile = 0;
        g_rdp.otherModeHigh = 0x8000; // TLUT on, RGBA 5551 palette
        g_runtimeState.useTmemDecoders = 1;
        g_pluginOptions.fullTmemEffective = GetParam();
        const uint16_t entries[4] = {0xF801, 0x07C1, 0x003F, 0xF800};
        for (uint32_t i = 0; i < 4; i++)
            WriteRdramHalf(0x2000 + 2 * i, entries[i]);
    }
    void TearDown() override {
        g_drawTextureCache = &g_textureCache;
        CacheTest::TearDown();
    }
};

TEST_P(LoadedPaletteTest, EightBitIndicesReadTheEntriesAsLoaded) {
    // Word 256 is where the upper half of TMEM, the palette half, begins.
    LoadPalette(0x2000, 256, 4);
    // Runs up and then down, so that bytes swapped within a 32-bit word would give 3 2 1 0 0 1 2 3
    // and fail.
    const uint8_t indices[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (uint32_t i = 0; i < 8; i++)
        WriteRdramByte(0x1000 + i, indices[i]);
    LoadIndices(1, 0x1000, 8, 0);
    CachedTexture* e = BuildTextureInfo(0);
    ASSERT_NE(e, nullptr);
    const uint32_t expected[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FF0000u,
                                  0x00FF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (uint32_t x = 0; x < 8; x++)
        EXPECT_EQ(Tex(e)->TexelAt(x, 0), expected[x]) << x;
}

TEST_P(LoadedPaletteTest, FourBitIndicesReadTheirPaletteAsLoaded) {
    // A 4-bit palette has 16 entries and each entry takes one TMEM word, so palette 3 starts at
    // 256 + 48 = 304.
    LoadPalette(0x2000, 256 + 16 * 3, 4); // palette 3
    for (uint32_t i = 0; i < 8; i++)
        WriteRdramByte(0x1000 + i, uint8_t(i & 1 ? 0x23 : 0x01)); // indices 0 1 2 3, repeated
    // Tile 0 names palette 3. If that number were ignored, the indices would read palette 0, which
    // was not loaded here.
    LoadIndices(0, 0x1000, 16, 3);
    CachedTexture* e = BuildTextureInfo(0);
    ASSERT_NE(e, nullptr);
    const uint32_t expected[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FF0000u};
    for (uint32_t x = 0; x < 16; x++)
        EXPECT_EQ(Tex(e)->TexelAt(x, 0), expected[x & 3]) << x;
}

INSTANTIATE_TEST_SUITE_P(FullTmemOffAndOn, LoadedPaletteTest, ::testing::Values(0, 1));

} // namespace
