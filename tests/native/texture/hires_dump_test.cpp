/*
 * Checks the dumping of converted textures to image files. Looking up a texture in the cache
 * converts it and, with the option on, writes its files into subfolders chosen by the kind of
 * texture. A global list remembers what has been dumped; it is filled by a scan of the dump folder
 * and by the dumps themselves, and it prevents a second write. The tests delete files and look the
 * texture up again, so a new write would show.
 */
#include "full_disk.h"
#include "hires_fixture.h"
#include "png_reading.h"
#include "shell/rdram_access.h"
#include "texture/texel_conversions.h"

namespace {

constexpr uint32_t kRgba = 0, kCi = 2, kI = 4;

// Each test starts with dumping switched on, an empty dump folder already scanned, and a cache of
// its own.
class DumpTest : public HiResTest {
  protected:
    void SetUp() override {
        HiResTest::SetUp();
        g_runtimeState.displayListCount = 1;
        g_runtimeState.listStartTime = 1000;
        g_pluginOptions.DumpTexturesToFiles = 1;
        // Runs after the base set-up, which sets the game name that the dump folder is named
        // after.
        ScanDumpedTextureFolder();
        cache = std::make_unique<TextureCache>();
    }
    void TearDown() override {
        // The cache goes first, while the renderer and the graphics factory of the base class
        // still exist.
        cache.reset();
        HiResTest::TearDown();
    }
    // Moves to a new display list 16 time units later, so that the next lookup does not count as
    // part of the list that used the texture before.
    void NextList() {
        g_runtimeState.displayListCount++;
        g_runtimeState.listStartTime += 16;
    }
    // Uses the shared name function, so the tests look for names built from the checksum, format
    // and size of the entry itself.
    std::string Stem(const CachedTexture* e) {
        return FormatTextureFileStem("GAMENAME", e->crc, e->key.format, e->key.size);
    }
    // Where the dump of `e` with `ending` lands in `subfolder`.
    std::string Dumped(const char* subfolder, const CachedTexture* e, const std::string& ending) {
        return DumpFolder() + subfolder + "/" + Stem(e) + ending;
    }
    // A 4 x 2 RGBA16 texture at 0x1000; texel 5 has alpha 0 unless `opaque`.
    void PutRgba16(bool opaque, uint16_t first = 0xF801) {
        const uint16_t texels[8] = {first,  0x07C1, 0x003F,
                                    0xFFFF, 0x8421, uint16_t(opaque ? 0x4211 : 0x4210),
                                    0x0001, 0xF83F};
        for (uint32_t i = 0; i < 8; i++)
            WriteRdramHalf(0x1000 + 2 * i, texels[i]);
    }
    std::unique_ptr<TextureCache> cache;
};

TEST_F(DumpTest, ConvertedTextureLandsInItsFoldersOnce) {
    PutRgba16(false);
    // Format, size, width, height and bytes per row: four 16-bit texels make the 8 bytes.
    const TextureSourceDesc d = Desc(kRgba, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    const std::string all = Dumped("png_all", e, "_all.png");
    const std::string rgb = Dumped("png_by_rgb_a", e, "_rgb.png");
    const std::string alpha = Dumped("png_by_rgb_a", e, "_a.png");
    ASSERT_TRUE(Exists(all));
    EXPECT_TRUE(Exists(rgb));
    EXPECT_TRUE(Exists(alpha));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> pixels = ReadPngRgba(all, w, h);
    ASSERT_EQ(w, 4u);
    ASSERT_EQ(h, 2u);
    // Texel 0 red, texel 5 with alpha 0.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
    // Texel 5 is 0x4210, whose lowest bit, the alpha bit, is 0. Four bytes per pixel put its alpha
    // at index 23.
    EXPECT_EQ(pixels[5 * 4 + 3], 0);
    const std::vector<uint8_t> alphaPixels = ReadPngRgba(alpha, w, h);
    // The alpha file holds alpha as a colour value, so the first channel is read here: 0 for texel
    // 5, and 255 for texel 4, whose alpha bit is set.
    EXPECT_EQ(alphaPixels[5 * 4], 0);
    EXPECT_EQ(alphaPixels[4 * 4], 255);

    // The same texels again (a new entry, converted anew): no second write.
    std::filesystem::remove(all);
    cache->ForgetAll();
    NextList();
    CachedTexture* again = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->crc, e->crc);
    EXPECT_FALSE(Exists(all));
    // Other texels: other files.
    PutRgba16(false, 0x07C1);
    NextList();
    CachedTexture* changed = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(changed->crc, e->crc);
    EXPECT_TRUE(Exists(Dumped("png_all", changed, "_all.png")));
    // One list entry for each set of texels; the repeated texture added none.
    EXPECT_EQ(g_dumpList.GetCount(), 2);
}

TEST_F(DumpTest, AlphaFileOnlyWhenSomeAlphaIsBelowFullAndNeverForIntensity) {
    // Texel 5 is now 0x4211, so the alpha bit is set in all eight texels and an alpha file would
    // hold nothing but 255.
    PutRgba16(true);
    CachedTexture* opaque = cache->LookUpEntry(Desc(kRgba, 2, 4, 2, 8), true, true, true);
    ASSERT_NE(opaque, nullptr);
    EXPECT_TRUE(Exists(Dumped("png_by_rgb_a", opaque, "_rgb.png")));
    EXPECT_FALSE(Exists(Dumped("png_by_rgb_a", opaque, "_a.png")));

    // I8 texels 0x00 have alpha 0 and still no alpha file.
    for (uint32_t i = 0; i < 8; i++)
        WriteRdramByte(0x2000 + i, uint8_t(i * 0x20));
    // Eight 8-bit texels in one row, at an address of their own, so the first texture is not
    // touched.
    CachedTexture* intensity = cache->LookUpEntry(Desc(kI, 1, 8, 1, 8, 0x2000), true, true, true);
    ASSERT_NE(intensity, nullptr);
    EXPECT_TRUE(Exists(Dumped("png_all", intensity, "_all.png")));
    EXPECT_FALSE(Exists(Dumped("png_by_rgb_a", intensity, "_a.png")));
}

TEST_F(DumpTest, SixteenBitTexturesAreDumpedWithTheirAlphaNibbles) {
    // Makes the fake device hand out 16-bit textures, which have only four alpha bits per texel.
    g_deviceLog.sixteenBitTextures = true;
    PutRgba16(false);
    CachedTexture* e = cache->LookUpEntry(Desc(kRgba, 2, 4, 2, 8), true, true, true);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->deviceTexture->is16Bit, 1);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> alpha = ReadPngRgba(Dumped("png_by_rgb_a", e, "_a.png"), w, h);
    ASSERT_EQ(alpha.size(), 4u * 2 * 4);
    EXPECT_EQ(alpha[5 * 4], 0);
    // A full nibble 0xF must be widened to 255, not left at 15 or 240.
    EXPECT_EQ(alpha[0], 255);
}

TEST_F(DumpTest, PalettisedTextureGetsItsBmpsAndPalettePng) {
    // The same value goes into d.tlutType below, so the palette mode of the renderer state and of
    // the texture agree.
    g_rdp.otherModeHigh = 0x8000;
    // Entry i has red i and its alpha bit set, so all 16 colours differ.
    for (uint32_t i = 0; i < 16; i++)
        SetPalette(i, uint16_t((i << 11) | 1));
    // Two bytes hold four 4-bit indices, 0, 1, 2 and 3, one for each texel.
    WriteRdramByte(0x1000, 0x01);
    WriteRdramByte(0x1001, 0x23);
    TextureSourceDesc d = Desc(kCi, 0, 4, 1, 8);
    d.tlutType = 0x8000;
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    const std::string palette = FormatPaletteCrcPart(e->paletteCrc);
    // This name has no palette checksum, so the same texels under different palettes share one
    // file.
    const std::string plainBmp = Dumped("ci_bmp", e, "_ci.bmp");
    ASSERT_TRUE(Exists(plainBmp));
    EXPECT_TRUE(Exists(Dumped("ci_bmp_with_pal_crc", e, palette + "_ci.bmp")));
    EXPECT_TRUE(Exists(Dumped("ci_by_png", e, palette + "_ciByRGBA.png")));
    EXPECT_FALSE(Exists(Dumped("png_all", e, "_all.png")));
    // Contents and checksums are copied now, so the comparisons below do not depend on what the
    // next lookup does to the entry.
    const std::vector<uint8_t> firstBmp = ReadBytes(plainBmp);
    const uint32_t firstCrc = e->crc, firstPaletteCrc = e->paletteCrc;

    // Another palette: its own files; the BMP without palette checksum stays the first one.
    SetPalette(1, 0x07C1);
    NextList();
    CachedTexture* other = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(other->paletteCrc, firstPaletteCrc);
    // The texel checksum does not cover the palette, which is why the two dumps compete for the
    // plain BMP.
    EXPECT_EQ(other->crc, firstCrc);
    const std::string otherPalette = FormatPaletteCrcPart(other->paletteCrc);
    EXPECT_TRUE(Exists(Dumped("ci_by_png", other, otherPalette + "_ciByRGBA.png")));
    EXPECT_EQ(ReadBytes(plainBmp), firstBmp);
    // The list tells palettes apart: the same texels with two palettes count twice.
    EXPECT_EQ(g_dumpList.GetCount(), 2);
}

// A dump that the disk had no room for leaves no empty file behind, so the next game
// that sees the texture writes it.
TEST_F(DumpTest, DumpOnAFullDiskLeavesNoFileAndIsWrittenByALaterGame) {
    g_rdp.otherModeHigh = 0x8000;
    for (uint32_t i = 0; i < 16; i++)
        SetPalette(i, uint16_t((i << 11) | 1));
    WriteRdramByte(0x1000, 0x01);
    TextureSourceDesc d = Desc(kCi, 0, 4, 1, 8);
    d.tlutType = 0x8000;
    CachedTexture* e = nullptr;
    bool limited = false;
    {
        // The limit holds only inside this block. The result of Active is kept so that the checks
        // can run once the disk has room again.
        FullDisk disk;
        limited = disk.Active();
        e = cache->LookUpEntry(d, true, true, true);
    }
    // Without a limit in force the missing files below would prove nothing.
    ASSERT_TRUE(limited);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(g_dumpWriteFailed);
    const std::string palette = FormatPaletteCrcPart(e->paletteCrc);
    const std::string files[] = {Dumped("ci_bmp", e, "_ci.bmp"),
                                 Dumped("ci_bmp_with_pal_crc", e, palette + "_ci.bmp"),
                                 Dumped("ci_by_png", e, palette + "_ciByRGBA.png")};
    for (const std::string& file : files)
        EXPECT_FALSE(Exists(file)) << file;

    // A later game with room on the disk.
    ClearDumpList();
    ScanDumpedTextureFolder();
    cache->ForgetAll();
    NextList();
    ASSERT_NE(cache->LookUpEntry(d, true, true, true), nullptr);
    for (const std::string& file : files)
        EXPECT_FALSE(ReadBytes(file).empty()) << file;
    // ClearDumpList has reset the note, so this shows that the second attempt had no failure of
    // its own.
    EXPECT_FALSE(g_dumpWriteFailed);
}

TEST_F(DumpTest, TexturesAlreadyInTheDumpFolderAreNotWrittenAgain) {
    PutRgba16(false);
    const TextureSourceDesc d = Desc(kRgba, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    const std::string all = Dumped("png_all", e, "_all.png");
    const std::string rgb = Dumped("png_by_rgb_a", e, "_rgb.png");
    // A later game: the folder is scanned and the texture seen again.
    ClearDumpList();
    // Only the RGB file is removed. The _all file is still found by the scan, and that is enough
    // to list the texture as dumped.
    std::filesystem::remove(rgb);
    ScanDumpedTextureFolder();
    EXPECT_EQ(g_dumpList.GetCount(), 1);
    cache->ForgetAll();
    NextList();
    ASSERT_NE(cache->LookUpEntry(d, true, true, true), nullptr);
    // A listed texture is skipped as a whole; a single missing file is not written again.
    EXPECT_FALSE(Exists(rgb));
    EXPECT_TRUE(Exists(all));
}

TEST_F(DumpTest, NothingIsDumpedWhenOffOrWhenTheTextureIsThreeTimesItsConvertSize) {
    PutRgba16(false);
    TextureSourceDesc d = Desc(kRgba, 2, 4, 2, 8);
    d.width = 12; // three times the converted width
    // The lookup must still return an entry: leaving out the dump does not affect the texture
    // itself.
    ASSERT_NE(cache->LookUpEntry(d, true, true, false), nullptr);
    // The next texture has its normal width and would be dumped, so only the option holds it back.
    g_pluginOptions.DumpTexturesToFiles = 0;
    ASSERT_NE(cache->LookUpEntry(Desc(kRgba, 2, 4, 2, 8), true, true, true), nullptr);
    EXPECT_EQ(g_dumpList.GetCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(DumpFolder() + "png_all"));
}

TEST_F(DumpTest, AFolderThatCannotBeWrittenIsNotedOnceAndTheGameGoesOn) {
    // A file where the folder should be: nothing can be written into it.
    std::filesystem::remove_all(DumpFolder() + "png_all");
    // A path below a plain file cannot be opened, whatever rights the user running the test has.
    WriteBytes(DumpFolder() + "png_all", {0});
    PutRgba16(false);
    const TextureSourceDesc d = Desc(kRgba, 2, 4, 2, 8);
    CachedTexture* e = cache->LookUpEntry(d, true, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(g_dumpWriteFailed);
    // What could be written is there.
    EXPECT_TRUE(Exists(Dumped("png_by_rgb_a", e, "_rgb.png")));
    // The texture is listed although one file failed. This keeps the game from trying again at
    // each conversion.
    EXPECT_EQ(g_dumpList.GetCount(), 1);
    // Converted again: listed already, so no new attempt.
    std::filesystem::remove(Dumped("png_by_rgb_a", e, "_rgb.png"));
    cache->ForgetAll();
    NextList();
    EXPECT_NE(cache->LookUpEntry(d, true, true, true), nullptr);
    EXPECT_FALSE(Exists(Dumped("png_by_rgb_a", e, "_rgb.png")));
    // The note is made again only after the list is cleared.
    ClearDumpList();
    EXPECT_FALSE(g_dumpWriteFailed);
}

} // namespace
