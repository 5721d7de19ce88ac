/*
 * Tests the readers that turn BMP and PNG files into texels. BMP files are built in memory byte by
 * byte, then decoded with a texture description whose palette, taken from g_tlutCopy, supplies the
 * colours; the file's own grey palette is only a fallback. PNG files are written to disk, read
 * back at 24 or 32 bits and compared, or damaged and expected to fail. Both readers deliver the
 * bottom row first. The palette tests fill g_tlutCopy before they decode, since the description
 * only points at it.
 */
#include <png.h>

#include "hires_fixture.h"
#include "texture/texel_conversions.h"
#include "texture/texture_image_readers.h"

namespace {

// Bytes are appended low byte first, the order in which BMP stores its header fields, whatever the
// host's byte order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A BMP of `bits` per pixel with `rows` as stored (first stored row first), each
// padded to four bytes; the file's own palette is a grey ramp, entry i
// 0xFF000000 | i * 0x010101, of `entries` entries (all of them by default).
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint32_t bits,
                         const std::vector<std::vector<uint8_t>>& rows, uint32_t compression = 0,
                         uint32_t entries = 0) {
    // 16 entries for 4 bits and 256 for 8.
    if (entries == 0) entries = 1u << bits;
    // Rounds a row up to whole 32-bit words: 5 pixels of 4 bits give (20 + 31) / 32 * 4 = 4 bytes,
    // and 5 pixels of 8 bits give 8.
    const uint32_t stride = (uint32_t(width) * bits + 31) / 32 * 4;
    // Counts the rows handed in, not the height, which is negative for a top-down image.
    const uint32_t dataSize = stride * uint32_t(rows.size());
    std::vector<uint8_t> f;
    Put16(f, 0x4D42);
    Put32(f, 54 + entries * 4 + dataSize);
    Put32(f, 0);
    // The pixel data starts after 14 + 40 header bytes and 4 bytes for each palette entry. With 20
    // entries that is 134.
    Put32(f, 54 + entries * 4);
    Put32(f, 40);
    Put32(f, uint32_t(width));
    Put32(f, uint32_t(height));
    Put16(f, 1);
    Put16(f, bits);
    Put32(f, compression);
    Put32(f, dataSize);
    // The last of the header's words are zero, among them the count of colours used. A shortened
    // palette therefore shows only in the data offset and the file size.
    for (int i = 0; i < 4; i++)
        Put32(f, 0);
    for (uint32_t i = 0; i < entries; i++)
        Put32(f, 0xFF000000u | i * 0x010101u);
    for (const auto& row : rows) {
        std::vector<uint8_t> padded = row;
        padded.resize(stride, 0xEE); // padding that would show if read as texels
        f.insert(f.end(), padded.begin(), padded.end());
    }
    return f;
}

class ImageReaderTest : public HiResTest {
  protected:
    // Palette entry j of the texture, as the TLUT copy holds it.
    void SetEntry(uint32_t j, uint16_t value) { g_tlutCopy[j ^ 1] = value; }
    // The description stays 5 x 2 although the files differ in size, so a decoder has to take the
    // dimensions from the file. Size 0 limits the texture palette to 16 entries and size 1 allows
    // 256. The default tlutType reads entries as RGBA 5551; 0xC000 reads them as intensity and
    // alpha.
    TextureSourceDesc Key(uint32_t size, uint32_t tlutType = 0x8000) {
        TextureSourceDesc key = Desc(2, size, 5, 2, 8);
        key.tlutType = tlutType;
        key.palette = g_tlutCopy;
        return key;
    }
};

// Five pixels take two and a half bytes, so the low nibble of the third byte (0x50, 0xE0) must be
// skipped. The second row starts at byte 4, and a reader that ignored the padding would meet the
// 0xEE filler there.
TEST_F(ImageReaderTest, FourBitBmpRowsArePaddedAndHighNibbleFirst) {
    for (uint32_t j = 0; j < 16; j++)
        SetEntry(j, uint16_t((j << 11) | 1)); // red = j, opaque
    // Width 5: three bytes of indexes and one pad byte a row.
    const std::vector<uint8_t> file = Bmp(5, 2, 4, {{0x12, 0x34, 0x50}, {0xAB, 0xCD, 0xE0}});
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(DecodePalettedBmp(file, Key(0), texels, w, h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    const uint32_t indexes[10] = {1, 2, 3, 4, 5, 0xA, 0xB, 0xC, 0xD, 0xE};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(texels[i], ConvertRgba5551To8888(uint16_t((indexes[i] << 11) | 1))) << i;
}

// Index 10 looks up 0x0AF5, intensity 10 and alpha 245. The first stored row stays first in the
// output, because a positive height already means bottom row first.
TEST_F(ImageReaderTest, EightBitBmpReadsTheTexturePaletteInFileRowOrder) {
    for (uint32_t j = 0; j < 256; j++)
        SetEntry(j, uint16_t((j << 8) | (255 - j))); // IA: intensity j, alpha 255 - j
    const std::vector<uint8_t> file =
        Bmp(5, 3, 8, {{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, {255, 254, 128, 7, 9}});
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(DecodePalettedBmp(file, Key(1, 0xC000), texels, w, h));
    ASSERT_EQ(texels.size(), 15u);
    const uint8_t indexes[15] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 255, 254, 128, 7, 9};
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(texels[i], ConvertIa88To8888(uint16_t((indexes[i] << 8) | (255 - indexes[i]))))
            << i;
}

// A height of -2 says that the top row is stored first. The output must begin with the second
// stored row, so index 3 comes first and index 1 moves to texel 2, and the height is reported as a
// positive 2.
TEST_F(ImageReaderTest, TopDownBmpIsTurnedBottomUp) {
    for (uint32_t j = 0; j < 256; j++)
        SetEntry(j, uint16_t((j << 1) | 1));
    const std::vector<uint8_t> file = Bmp(2, -2, 8, {{1, 2}, {3, 4}});
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(DecodePalettedBmp(file, Key(1), texels, w, h));
    EXPECT_EQ(h, 2);
    EXPECT_EQ(texels[0], ConvertRgba5551To8888(uint16_t((3 << 1) | 1)));
    EXPECT_EQ(texels[2], ConvertRgba5551To8888(uint16_t((1 << 1) | 1)));
}

TEST_F(ImageReaderTest, IndexesBeyondAFourBitTexturePaletteTakeTheFilesOwnEntries) {
    // All 256 entries are made white, so that looking up index 16 or 200 here by mistake would
    // give white instead of the file's grey.
    for (uint32_t j = 0; j < 256; j++)
        SetEntry(j, 0xFFFF);
    // Index 15 is the texture's last entry; 16 and 200 are the file's grey entries.
    const std::vector<uint8_t> file = Bmp(3, 1, 8, {{15, 16, 200}});
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(DecodePalettedBmp(file, Key(0), texels, w, h));
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[1], 0xFF101010u);
    EXPECT_EQ(texels[2], 0xFFC8C8C8u);

    // A file palette of 20 entries: index 200 has no entry and gives 0.
    const std::vector<uint8_t> shortPalette = Bmp(3, 1, 8, {{15, 19, 200}}, 0, 20);
    // Index 19 is the last entry of the short palette and gives 0x13 in each colour; index 200
    // must not run on into the pixel data.
    ASSERT_TRUE(DecodePalettedBmp(shortPalette, Key(0), texels, w, h));
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[1], 0xFF131313u);
    EXPECT_EQ(texels[2], 0u);

    // An information header that claims to run past the pixel data leaves no file palette.
    std::vector<uint8_t> hugeHeader = file;
    // Overwrites the header size at offset 14. The sum 14 + 0xFFFFFFF0 + 16 * 4 would wrap to 62
    // in 32 bits, back inside the file, so the bounds check has to hold for sums of that size.
    for (int i = 0; i < 4; i++)
        hugeHeader[14 + i] = uint8_t(0xFFFFFFF0u >> (8 * i));
    ASSERT_TRUE(DecodePalettedBmp(hugeHeader, Key(0), texels, w, h));
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[1], 0u);
}

// Each case changes one thing in a BMP that decodes, and each must be refused without touching the
// outputs. The good file has 1078 bytes before its pixels and 16 bytes of pixels, 1094 in all.
TEST_F(ImageReaderTest, HostileBmpHeadersAreRefused) {
    const std::vector<uint8_t> good =
        Bmp(4, 4, 8, {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}});
    // Returns a copy of the good file with a little-endian value written over a header field: 10
    // is the data offset, 14 the information header's size, 18 the width, 22 the height, 28 the
    // bits per pixel and 30 the compression.
    auto with = [&](size_t at, uint32_t value, int bytes = 4) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < bytes; i++)
            f[at + i] = uint8_t(value >> (8 * i));
        return f;
    };
    std::vector<uint8_t> truncated = good;
    truncated.resize(good.size() - 1);
    // Some values probe arithmetic as well as range: 0x80000000 has no positive counterpart in 32
    // signed bits, and a width of 64 needs 256 bytes where 16 are stored.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"headers only in part", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"pixel data cut short", truncated},
        {"not BM", with(0, 0x4D41, 2)},
        {"data offset beyond the file", with(10, 0x7FFFFFF0)},
        {"data offset inside the headers", with(10, 20)},
        {"small information header", with(14, 12)},
        {"width 0", with(18, 0)},
        {"negative width", with(18, 0xFFFFFFFC)},
        {"huge width", with(18, 100000)},
        {"huge height", with(22, 0x7FFFFFFF)},
        {"most negative height", with(22, 0x80000000)},
        {"height 0", with(22, 0)},
        {"wider than its data", with(18, 64)},
        {"24 bits", with(28, 24, 2)},
        {"1 bit", with(28, 1, 2)},
        {"RLE", with(30, 1)},
    };
    for (const auto& c : cases) {
        // One odd element and sizes of -1 act as markers, since a refused file must leave them as
        // they are.
        std::vector<uint32_t> texels = {7};
        int32_t w = -1, h = -1;
        EXPECT_FALSE(DecodePalettedBmp(c.file, Key(1), texels, w, h)) << c.what;
        EXPECT_EQ(w, -1) << c.what;
        EXPECT_EQ(texels.size(), 1u) << c.what;
    }
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    // The unchanged file must decode, which ties the refusals above to the changed fields.
    EXPECT_TRUE(DecodePalettedBmp(good, Key(1), texels, w, h));
    TextureSourceDesc noPalette = Key(1);
    // Without a texture palette the file is refused, even though it carries a full palette of its
    // own.
    noPalette.palette = nullptr;
    EXPECT_FALSE(DecodePalettedBmp(good, noPalette, texels, w, h));
}

TEST_F(ImageReaderTest, BmpFilesAreReadAndDescribed) {
    const std::string path = Module() + "x_ci.bmp";
    WriteBytes(path, Bmp(6, 3, 4, {{0x01, 0x23, 0x45}, {0x67, 0x89, 0xAB}, {0xCD, 0xEF, 0x01}}));
    ImageFileInfo info;
    ASSERT_TRUE(ReadImageFileInfo(path, info));
    EXPECT_EQ(info.width, 6u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.format, ImageFileFormat::Paletted);
    std::vector<uint32_t> texels;
    int32_t w = 0, h = 0;
    // The palette is not filled here, so just the texel count, 6 x 3 = 18, is checked and not the
    // colours.
    EXPECT_TRUE(ReadPalettedBmpPixels(path, Key(0), texels, w, h));
    EXPECT_EQ(texels.size(), 18u);
    EXPECT_FALSE(ReadPalettedBmpPixels(Module() + "missing.bmp", Key(0), texels, w, h));
}

TEST_F(ImageReaderTest, PngPixelsComeBottomUpAtTheAskedDepth) {
    const std::string rgba = Module() + "rgba.png";
    // Texels are given top row first as alpha, red, green, blue. The last one is white with alpha
    // 0, which shows that the colour of a transparent texel survives.
    WritePng(rgba, 2, 2, {0x80FF0000, 0x4000FF00, 0xFF0000FF, 0x00FFFFFF}, true);
    ImageFileInfo info;
    ASSERT_TRUE(ReadImageFileInfo(rgba, info));
    EXPECT_EQ(info.format, ImageFileFormat::Rgba);
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    // Each texel comes out as blue, green, red, alpha in memory, so 0x80FF0000 reads as 0, 0,
    // 0xFF, 0x80.
    ASSERT_TRUE(ReadPngPixels(rgba, pixels, w, h, 32));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Bottom row first: 0xFF0000FF, 0x00FFFFFF, then 0x80FF0000, 0x4000FF00.
    const std::vector<uint8_t> want = {0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0,
                                       0,    0, 0xFF, 0x80, 0,    0xFF, 0,    0x40};
    EXPECT_EQ(pixels, want);
    // The depth asked for has to match the file: alpha is neither dropped here nor added for the
    // RGB file below.
    EXPECT_FALSE(ReadPngPixels(rgba, pixels, w, h, 24)) << "an RGBA file is no 24-bit file";

    const std::string rgb = Module() + "rgb.png";
    WritePng(rgb, 1, 2, {0xFF102030, 0xFF405060}, false);
    ASSERT_TRUE(ReadImageFileInfo(rgb, info));
    EXPECT_EQ(info.format, ImageFileFormat::Rgb);
    ASSERT_TRUE(ReadPngPixels(rgb, pixels, w, h, 24));
    // Each one-pixel row takes exactly three bytes, so rows follow each other without padding to
    // four.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0x60, 0x50, 0x40, 0x30, 0x20, 0x10}));
    EXPECT_FALSE(ReadPngPixels(rgb, pixels, w, h, 32));
    EXPECT_FALSE(ReadPngPixels(Module() + "missing.png", pixels, w, h, 24));
}

TEST_F(ImageReaderTest, TruncatedPngIsRefused) {
    const std::string whole = Module() + "whole.png";
    std::vector<uint32_t> texels(64 * 64);
    // The multiplier scatters the colours so that the data compresses poorly and the cut at half
    // the file falls within the image data.
    for (size_t i = 0; i < texels.size(); i++)
        texels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    WritePng(whole, 64, 64, texels, true);
    const std::vector<uint8_t> bytes = ReadBytes(whole);
    // 8 bytes hold just the PNG signature, and 40 end shortly after the 33 bytes of signature and
    // header chunk. Leaving out 13 removes the 12-byte end chunk and one byte of the chunk before
    // it.
    for (size_t keep : {size_t(8), size_t(40), bytes.size() / 2, bytes.size() - 13}) {
        const std::string cut = Module() + "cut" + std::to_string(keep) + ".png";
        WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep)));
        std::vector<uint8_t> pixels;
        int32_t w = -1, h = -1;
        EXPECT_FALSE(ReadPngPixels(cut, pixels, w, h, 32)) << keep;
        EXPECT_EQ(w, -1);
    }
}

TEST_F(ImageReaderTest, PngWiderThanADeviceTextureIsRefused) {
    const std::string wide = Module() + "wide.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 100000;
    image.height = 1;
    image.format = PNG_FORMAT_BGRA;
    // One packed row of 400000 bytes serves both files, as the smaller width below uses just its
    // beginning.
    const std::vector<uint8_t> row(size_t(image.width) * 4, 0x7F);
    ASSERT_TRUE(png_image_write_to_file(&image, wide.c_str(), 0, row.data(), 0, nullptr));
    ImageFileInfo info;
    EXPECT_FALSE(ReadImageFileInfo(wide, info));
    std::vector<uint8_t> pixels;
    int32_t w = -1, h = -1;
    EXPECT_FALSE(ReadPngPixels(wide, pixels, w, h, 32));
    EXPECT_TRUE(pixels.empty());
    // The largest side still taken.
    const std::string largest = Module() + "largest.png";
    // Exactly the limit must pass, so the comparison in the reader has to include it.
    image.width = kMaxHiResImageSide;
    ASSERT_TRUE(png_image_write_to_file(&image, largest.c_str(), 0, row.data(), 0, nullptr));
    EXPECT_TRUE(ReadPngPixels(largest, pixels, w, h, 32));
    EXPECT_EQ(w, int32_t(kMaxHiResImageSide));
}

// Whatever the PNG stores, the reader reports plain RGB, or RGBA when there is alpha, and the
// matching depth of 24 or 32 must then be accepted.
TEST_F(ImageReaderTest, PaletteAndGreyPngsReadAsTheKitDeliversThem) {
    const struct {
        const char* name;
        png_uint_32 format;
        ImageFileFormat want;
    } cases[] = {{"grey.png", PNG_FORMAT_GRAY, ImageFileFormat::Rgb},
                 {"greyalpha.png", PNG_FORMAT_GA, ImageFileFormat::Rgba},
                 {"palette.png", PNG_FORMAT_RGB_COLORMAP, ImageFileFormat::Rgb},
                 {"palettealpha.png", PNG_FORMAT_RGBA_COLORMAP, ImageFileFormat::Rgba}};
    for (const auto& c : cases) {
        const std::string path = Module() + c.name;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 2;
        image.format = c.format;
        const uint8_t pixels[4] = {0, 1, 0, 1};
        // The RGB case uses six of these bytes, as (10, 20, 30) and (128, 40, 50). The RGBA case
        // uses all eight, so its first entry has alpha 128 and the file really carries
        // transparency.
        const uint8_t colourMap[8] = {10, 20, 30, 128, 40, 50, 60, 255};
        image.colormap_entries = 2;
        const bool mapped = (c.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        std::vector<uint8_t> plain(16, 0x55);
        // For a colour-mapped format the pixel buffer holds indexes into the map; otherwise it
        // holds the samples themselves, at most 8 of the 16 bytes.
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, mapped ? pixels : plain.data(),
                                            0, mapped ? colourMap : nullptr));
        ImageFileInfo info;
        ASSERT_TRUE(ReadImageFileInfo(path, info)) << c.name;
        EXPECT_EQ(info.format, c.want) << c.name;
        std::vector<uint8_t> read;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(ReadPngPixels(path, read, w, h, c.want == ImageFileFormat::Rgba ? 32 : 24))
            << c.name;
    }
}

} // namespace
