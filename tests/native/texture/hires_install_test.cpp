/*
 * Exercises InstallHiResReplacement from picture file to device texels. A test writes files into
 * the game's hires folder, scans them into g_hiResList, makes a CachedTexture and installs, then
 * reads the result back through TexelAt. A file has to be on disk before the scan to be found, and
 * device behaviour (sixteenBitTextures, failTextures, g_fakeTextureMaker) has to be set before the
 * install. The tests share the fixture's single entry, so preparing another one overwrites the
 * pointer to the texture installed before.
 */
#include "hires_fixture.h"
#include "texture/memory_device_texture.h"
#include "texture/texel_conversions.h"

namespace {

constexpr uint32_t kRgba = 0, kCi = 2, kI = 4;

class InstallTest : public HiResTest {
  protected:
    void SetUp() override {
        HiResTest::SetUp();
        g_pluginOptions.LoadHiResTextures = 1;
        MakeFolder(HiResFolder());
    }
    void TearDown() override {
        // The fixture owns the texture left in the entry at the end of a test. A test that
        // installs several deletes the earlier ones itself, because Converted replaces the
        // pointer.
        if (entry_.enhancedTexture) delete entry_.enhancedTexture;
        HiResTest::TearDown();
    }
    // An entry of a w x h texture converted whole, with a device texture of its own.
    CachedTexture& Converted(uint32_t format, uint32_t size, uint32_t w, uint32_t h, uint32_t crc,
                             uint32_t paletteCrc = 0) {
        entry_ = Entry(format, size, w, h, crc, paletteCrc);
        return entry_;
    }
    MemoryDeviceTexture* Installed() {
        return static_cast<MemoryDeviceTexture*>(entry_.enhancedTexture);
    }
    std::string Name(uint32_t crc, uint32_t format, uint32_t size, const std::string& ending) {
        return HiResFolder() + FormatTextureFileStem("GAMENAME", crc, format, size) + ending;
    }
    void Scan() { ScanHiResTextureFolder(); }

    CachedTexture entry_{};
};

// 16 x 16 picture: texel (x, y) = 0xFF000000 | y << 8 | x, top row first.
std::vector<uint32_t> Gradient(uint32_t w, uint32_t h, uint32_t alpha = 0xFF) {
    // Row-major, so texel (x, y) lies at y * w + x. Coordinates must stay below 256 to keep to
    // their own bytes; (7, 1) with alpha 0x80 gives 0x80000107.
    std::vector<uint32_t> t;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            t.push_back(alpha << 24 | y << 8 | x);
    return t;
}

TEST_F(InstallTest, RgbaPngTwiceTheSizeIsInstalledUprightAsStateEleven) {
    WritePng(Name(0xC0DE, kRgba, 2, "_all.png"), 16, 16, Gradient(16, 16, 0x80), true);
    Scan();
    CachedTexture& e = Converted(kRgba, 2, 8, 8, 0xC0DE);
    InstallHiResReplacement(&e);
    ASSERT_NE(Installed(), nullptr);
    EXPECT_EQ(e.enhancementState, 11);
    EXPECT_EQ(Installed()->width, 16u);
    EXPECT_EQ(Installed()->height, 16u);
    EXPECT_EQ(Installed()->enhanced, 1);
    // Rows 0, 1 and 15 tell an upright picture from a flipped one: upside down, texel (0, 0) would
    // read 0x80000F00 instead of 0x80000000.
    for (uint32_t y : {0u, 1u, 15u})
        for (uint32_t x : {0u, 7u, 15u})
            EXPECT_EQ(Installed()->TexelAt(x, y), 0x80000000u | y << 8 | x) << x << ", " << y;
}

TEST_F(InstallTest, RgbPngTakesItsAlphaFileOrFullAlphaOrTheIntensity) {
    std::vector<uint32_t> alpha;
    // Grey levels in steps of 16, copied to the three colour bytes: i = 5 gives 0xFF505050, so
    // texel (1, 1) must end up with alpha 0x50.
    for (uint32_t i = 0; i < 16; i++)
        alpha.push_back(0xFF000000u | (i * 16) * 0x010101u);
    WritePng(Name(1, kRgba, 2, "_rgb.png"), 4, 4, Gradient(4, 4, 0x12), false);
    WritePng(Name(1, kRgba, 2, "_a.png"), 4, 4, alpha, false);
    WritePng(Name(2, kRgba, 2, "_rgb.png"), 4, 4, std::vector<uint32_t>(16, 0xFF204060), false);
    WritePng(Name(3, kI, 1, "_rgb.png"), 4, 4, std::vector<uint32_t>(16, 0xFF905030), false);
    Scan();
    CachedTexture& withAlpha = Converted(kRgba, 2, 4, 4, 1);
    InstallHiResReplacement(&withAlpha);
    ASSERT_NE(Installed(), nullptr);
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(Installed()->TexelAt(x, y), ((y * 4 + x) * 16) << 24 | y << 8 | x);
    delete entry_.enhancedTexture;

    CachedTexture& opaque = Converted(kRgba, 2, 4, 4, 2);
    InstallHiResReplacement(&opaque);
    ASSERT_NE(Installed(), nullptr);
    EXPECT_EQ(Installed()->TexelAt(3, 3), 0xFF204060u);
    delete entry_.enhancedTexture;

    CachedTexture& intensity = Converted(kI, 1, 4, 4, 3);
    InstallHiResReplacement(&intensity);
    ASSERT_NE(Installed(), nullptr);
    // With no alpha file, this format takes its alpha from the picture: 0x905030 comes back with
    // 0x90, where the RGBA texture above got 0xFF.
    EXPECT_EQ(Installed()->TexelAt(1, 2), 0x90905030u);
}

TEST_F(InstallTest, MirroredTextureFillsTheSecondHalfByMirror) {
    // An 8-texel texture mirrored to 16 (mask 3), replaced at 2x: 16 image columns
    // then 16 mirrored ones, in a texture 32 wide.
    WritePng(Name(5, kRgba, 2, "_all.png"), 16, 4, Gradient(16, 4), true);
    Scan();
    CachedTexture& e = Converted(kRgba, 2, 8, 2, 5);
    e.key.width = 16;
    e.key.maskS = 3;
    e.key.mirrorS = 1;
    InstallHiResReplacement(&e);
    ASSERT_NE(Installed(), nullptr);
    ASSERT_EQ(Installed()->surfaceWidth, 32u);
    for (uint32_t x = 0; x < 16; x++) {
        EXPECT_EQ(Installed()->TexelAt(x, 1) & 0xFF, x);
        EXPECT_EQ(Installed()->TexelAt(16 + x, 1) & 0xFF, 15 - x) << "mirrored column " << 16 + x;
    }
}

TEST_F(InstallTest, SurfaceBeyondTheTextureIsClampedEveryRow) {
    WritePng(Name(6, kRgba, 2, "_all.png"), 4, 4, Gradient(4, 4), true);
    Scan();
    g_fakeTextureMaker = [](uint32_t w, uint32_t h, int32_t usage) -> DeviceTexture* {
        return new MemoryDeviceTexture(w, h, usage, false, 8, 8, 12); // padded rows
    };
    CachedTexture& e = Converted(kRgba, 2, 4, 4, 6);
    InstallHiResReplacement(&e);
    // The maker is a global, so it is cleared before the assertions: a failing ASSERT leaves the
    // test at once and would skip a later reset.
    g_fakeTextureMaker = nullptr;
    ASSERT_NE(Installed(), nullptr);
    // Texels outside the 4 x 4 picture repeat the nearest edge: (6, 2) reads 0xFF000203 and (7, 7)
    // reads 0xFF000303.
    for (uint32_t y = 0; y < 8; y++)
        for (uint32_t x = 0; x < 8; x++)
            EXPECT_EQ(Installed()->TexelAt(x, y),
                      0xFF000000u | (y < 4 ? y : 3) << 8 | (x < 4 ? x : 3))
                << x << ", " << y;
}

TEST_F(InstallTest, SixteenBitTexturesGetSixteenBitTexels) {
    WritePng(Name(7, kRgba, 2, "_all.png"), 2, 2, {0x8812F0A0, 0xFFFFFFFF, 0x00000000, 0x4F3E2D1C},
             true);
    Scan();
    g_deviceLog.sixteenBitTextures = true;
    CachedTexture& e = Converted(kRgba, 2, 2, 2, 7);
    InstallHiResReplacement(&e);
    ASSERT_NE(Installed(), nullptr);
    ASSERT_EQ(Installed()->is16Bit, 1);
    // The high nibble of each byte is kept, without rounding: 88 12 F0 A0 becomes 81FA, and 4F 3E
    // 2D 1C becomes 4321.
    EXPECT_EQ(Installed()->TexelAt(0, 0), 0x81FAu);
    EXPECT_EQ(Installed()->TexelAt(1, 0), 0xFFFFu);
    EXPECT_EQ(Installed()->TexelAt(0, 1), 0x0000u);
    EXPECT_EQ(Installed()->TexelAt(1, 1), 0x4321u);
}

TEST_F(InstallTest, PalettisedTextureTakesItsBmpThroughItsPalette) {
    g_rdp.otherModeHigh = 0x8000;
    // Palette entries sit swapped in pairs, so colour j goes to slot j ^ 1. Colour 4 is 0x0101
    // (green 4, alpha bit set) and lies in slot 5; reading it without the swap would give colour
    // 5.
    for (uint32_t j = 0; j < 16; j++)
        g_tlutCopy[j ^ 1] = uint16_t((j << 6) | 1); // green = j
    // 4-bit BMP 2 x 2, bottom row (indexes 1, 2) first.
    std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 118, 0, 0, 0, 40,
                                0,   0,   0, 2, 0, 0, 0, 2, 0, 0, 0,   1, 0, 4, 0};
    // 14 + 40 header bytes and 16 palette entries of 4 bytes make 118, the pixel offset in the
    // header. The file's own palette stays black, so the right colours have to come from
    // g_tlutCopy.
    bmp.resize(118, 0);
    // Two indexes a byte, high nibble first, with rows padded to 4 bytes. 0x34 is the top row, so
    // texel (1, 0) has index 4.
    for (uint8_t b : {0x12, 0, 0, 0, 0x34, 0, 0, 0})
        bmp.push_back(b);
    WriteBytes(Name(8, kCi, 0, "_ci.bmp"), bmp);
    WriteFilledPng(Name(9, kRgba, 0, "_all.png"), 2, 2, 0xFFFFFFFF, true);
    Scan();
    CachedTexture& e = Converted(kCi, 0, 2, 2, 8, 0x1234);
    e.key.tlutType = 0x8000;
    InstallHiResReplacement(&e);
    ASSERT_NE(Installed(), nullptr);
    EXPECT_EQ(Installed()->TexelAt(0, 1), ConvertRgba5551To8888(uint16_t((1 << 6) | 1)));
    EXPECT_EQ(Installed()->TexelAt(1, 0), ConvertRgba5551To8888(uint16_t((4 << 6) | 1)));
    delete entry_.enhancedTexture;

    // A palettised texture is not replaced by a file for textures without palette.
    CachedTexture& rgba4 = Converted(kRgba, 0, 2, 2, 9);
    InstallHiResReplacement(&rgba4);
    EXPECT_EQ(Installed(), nullptr);
    EXPECT_EQ(rgba4.hiResChecked, 1);
}

TEST_F(InstallTest, FilesThatFailToLoadAreMarkedAndNotRetried) {
    WritePng(Name(10, kRgba, 2, "_all.png"), 8, 8, Gradient(8, 8), true);
    WritePng(Name(11, kRgba, 2, "_all.png"), 8, 8, Gradient(8, 8), true);
    Scan();
    ASSERT_EQ(g_hiResList.GetCount(), 2);
    // Replaced by a picture of another size after the scan, or removed.
    WritePng(Name(10, kRgba, 2, "_all.png"), 16, 8, Gradient(16, 8), true);
    std::filesystem::remove(Name(11, kRgba, 2, "_all.png"));
    // The list still holds both files as 8 x 8, since no scan follows the changes; the install has
    // to notice on loading.
    for (uint32_t crc : {10u, 11u}) {
        CachedTexture& e = Converted(kRgba, 2, 8, 8, crc);
        InstallHiResReplacement(&e);
        EXPECT_EQ(Installed(), nullptr);
        EXPECT_EQ(e.hiResChecked, 1);
        const TextureFileRecord* record = g_hiResList.GetValueAt(
            g_hiResList.FindIndex(MakeTextureFileKey(crc, kNoPaletteCrc, kRgba, 2)));
        EXPECT_EQ(record->loadFailed, 1);
        // A later entry of the same texture does not read the file again.
        WritePng(Name(crc, kRgba, 2, "_all.png"), 8, 8, Gradient(8, 8), true);
        // A fresh entry with a good file on disk: the record's loadFailed is what stops it from
        // being replaced.
        CachedTexture& again = Converted(kRgba, 2, 8, 8, crc);
        InstallHiResReplacement(&again);
        EXPECT_EQ(Installed(), nullptr);
    }
}

TEST_F(InstallTest, CheckedEntriesAreLeftAloneAndMissesAreMarked) {
    CachedTexture& e = Converted(kRgba, 2, 8, 8, 0x404);
    InstallHiResReplacement(&e);
    EXPECT_EQ(e.hiResChecked, 1);
    EXPECT_EQ(Installed(), nullptr);
    WritePng(Name(0x404, kRgba, 2, "_all.png"), 8, 8, Gradient(8, 8), true);
    Scan();
    // The list now has a match, so the mark left by the first miss is what holds the install back.
    InstallHiResReplacement(&e);
    EXPECT_EQ(Installed(), nullptr) << "checked already";
    e.hiResChecked = 0;
    InstallHiResReplacement(&e);
    EXPECT_NE(Installed(), nullptr);
}

TEST_F(InstallTest, NoDeviceTextureLeavesTheEntryAsItWas) {
    WritePng(Name(12, kRgba, 2, "_all.png"), 8, 8, Gradient(8, 8), true);
    Scan();
    g_deviceLog.failTextures = true;
    CachedTexture& e = Converted(kRgba, 2, 8, 8, 12);
    InstallHiResReplacement(&e);
    EXPECT_EQ(Installed(), nullptr);
    EXPECT_EQ(e.enhancementState, 0);
    g_fakeTextureMaker = [](uint32_t w, uint32_t h, int32_t usage) -> DeviceTexture* {
        auto* t = new MemoryDeviceTexture(w, h, usage);
        t->failLock = true;
        return t;
    };
    e.hiResChecked = 0;
    InstallHiResReplacement(&e);
    g_fakeTextureMaker = nullptr;
    EXPECT_EQ(Installed(), nullptr);
}

} // namespace
