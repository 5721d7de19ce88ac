/*
 * Checks the BMP and PNG writers, the PNG reader and the palette lookup by calling them on small
 * hand-made images and comparing the resulting files with bytes worked out by hand. Source pixels
 * are bottom-up BGR or BGRA, while textures are top-down 32-bit words, so the expected data shows
 * where rows are turned over and channels exchanged. The fixtures build on one another: the base
 * gives a test its folder and a fresh g_rdp, and the derived ones add a cached palette texture or
 * a renderer on fake devices. Writers take the path by reference and may extend it, so tests read
 * the file back through the changed path.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dlist/rdp_state.h"
#include "fake_devices.h"
#include "fake_platform.h"
#include "full_disk.h"
#include "png_reading.h"
#include "recording_render.h"
#include "render/bmg_image.h"
#include "render/image_files.h"
#include "texture/device_texture.h"
#include "texture/texture_cache.h"

namespace {

// A 32-bit texture in memory.
class MemoryTexture : public DeviceTexture {
  public:
    // The texels are given row by row from the top, surfaceWidth words to a row, since Lock
    // derives its pitch from that width.
    MemoryTexture(uint32_t w, uint32_t h, std::vector<uint32_t> texels)
        : DeviceTexture(w, h, 0), texels_(std::move(texels)) {
        apiObject = this;
    }
    // Hands out a pointer into texels_ itself, not a copy, with the pitch in bytes: 4 for each
    // texel of the surface width. A refused lock returns before info is filled and before the
    // counter moves, so locks counts successful calls only and can be compared with unlocks.
    bool Lock(TextureLockInfo& info) override {
        if (failLock) return false;
        info.width = uint16_t(width);
        info.height = uint16_t(height);
        info.surfaceWidth = uint16_t(surfaceWidth);
        info.surfaceHeight = uint16_t(surfaceHeight);
        info.pitch = int32_t(surfaceWidth * 4);
        info.pixels = texels_.data();
        locks++;
        return true;
    }
    void Unlock(TextureLockInfo&) override { unlocks++; }
    bool failLock = false;
    int locks = 0, unlocks = 0;

  private:
    std::vector<uint32_t> texels_;
};

// Reads the whole file as raw bytes. A file that can't be opened gives an empty vector and no
// error, which the tests use as proof that nothing was written; a missing file and an empty one
// look the same here.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ImageFilesTest : public ::testing::Test {
  protected:
    // A folder of the test's own inside the process's folder, removed afterwards.
    void SetUp() override {
        // The test's name goes into the folder name, so tests in one process don't meet each
        // other's files. moduleDirectory has to end in a separator, because the parts are simply
        // joined.
        dir_ = platform.moduleDirectory + "images_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::create_directories(dir_);
        // g_rdp is global and outlives a test, so it is put back to its defaults before each one.
        g_rdp = RdpState{};
    }
    void TearDown() override {
        // With an error code remove_all reports trouble through ec and doesn't throw, so a file
        // still held open can't turn a finished test into a failure.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const char* name) { return dir_ + name; }
    FakePlatform platform;
    std::string dir_;
};

// Appends the low 16 bits, low byte first, whatever the byte order of the host: 0x1234 becomes 34
// 12. Higher bits of x are dropped.
void Le16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
// The low half goes first, which together with Le16 gives the full little-endian order: 0x12345678
// becomes 78 56 34 12.
void Le32(std::vector<uint8_t>& v, uint32_t x) {
    Le16(v, x & 0xFFFF);
    Le16(v, x >> 16);
}
// Builds the 14-byte BMP file header and the 40-byte info header, 54 bytes together. The height is
// written as a positive number, which in a BMP means that the bottom row is stored first. Offset
// is where the pixel data begins: 54 without a palette, more when a colour table lies between.
std::vector<uint8_t> Headers(uint32_t fileSize, uint32_t offset, uint32_t w, uint32_t h,
                             uint32_t bpp, uint32_t dataSize) {
    std::vector<uint8_t> v = {'B', 'M'};
    Le32(v, fileSize);
    Le32(v, 0);
    Le32(v, offset);
    Le32(v, 40);
    Le32(v, w);
    Le32(v, h);
    Le16(v, 1);
    Le16(v, bpp);
    Le32(v, 0);
    Le32(v, dataSize);
    // Both resolutions and both colour counts are zero. A count of zero colours used stands for
    // the full table of the bit depth, 16 entries at 4 bits.
    for (int i = 0; i < 4; i++)
        Le32(v, 0);
    return v;
}

// A row of 5 pixels takes 15 bytes and is padded to 16, as BMP rows fill whole groups of 4 bytes.
// Two rows make 32 bytes of data and a file of 54 + 32 = 86. The row length of -1 means tightly
// packed source rows, so the second begins at byte 15.
TEST_F(ImageFilesTest, TwentyFourBitBmpOfWidthFiveHasSixteenByteRows) {
    std::vector<uint8_t> pixels(30);
    for (int i = 0; i < 30; i++)
        pixels[i] = uint8_t(i + 1);
    std::string path = Path("rgb.Bmp");
    ASSERT_TRUE(WriteRgbImageFile(path, pixels.data(), 5, 2, -1));
    // An extension in mixed case is recognised, so the path must come back unchanged.
    EXPECT_EQ(path, Path("rgb.Bmp"));
    std::vector<uint8_t> expected = Headers(86, 54, 5, 2, 24, 32);
    for (int i = 1; i <= 15; i++)
        expected.push_back(uint8_t(i));
    expected.push_back(0);
    for (int i = 16; i <= 30; i++)
        expected.push_back(uint8_t(i));
    expected.push_back(0);
    EXPECT_EQ(ReadFile(path), expected);
}

// The 99s are padding of the source and must not reach the file. Each row has 6 bytes of pixels,
// and the writer fills it to 8 with zeros of its own, giving 54 + 16 bytes.
TEST_F(ImageFilesTest, RowLengthPicksTheSourceRows) {
    // Two rows 8 bytes apart, 2 pixels each.
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    std::string path = Path("pitch.bmp");
    ASSERT_TRUE(WriteRgbImageFile(path, pixels, 2, 2, 8));
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 16u);
    const std::vector<uint8_t> rows(file.begin() + 54, file.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
}

// The extension is added when the path doesn't end in .png in some mix of cases. An unknown
// extension such as .tga is kept and .png follows it. The single pixel is blue 10, green 20, red
// 30, so it reads back as 30, 20, 10 with an opaque alpha.
TEST_F(ImageFilesTest, PngPathsGetTheirExtensionOnce) {
    const uint8_t pixels[3] = {10, 20, 30};
    struct Case {
        const char* given;
        const char* written;
    } cases[] = {{"shot", "shot.png"}, {"shot.PNG", "shot.PNG"}, {"a.tga", "a.tga.png"}};
    for (const Case& c : cases) {
        std::string path = Path(c.given);
        ASSERT_TRUE(WriteRgbImageFile(path, pixels, 1, 1, -1)) << c.given;
        EXPECT_EQ(path, Path(c.written));
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba = ReadPngRgba(path, w, h);
        ASSERT_EQ(rgba.size(), 4u) << c.given;
        EXPECT_EQ(rgba, (std::vector<uint8_t>{30, 20, 10, 255}));
    }
}

TEST_F(ImageFilesTest, RgbaPngIsWrittenTheRightWayUpAndReadsBackBottomUp) {
    // Bottom-up BGRA: bottom row red, green; top row blue, half-transparent white.
    const uint8_t pixels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128};
    std::string path = Path("rgba");
    ASSERT_TRUE(WriteRgbaPngFile(path, pixels, 2, 2, -1));
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba = ReadPngRgba(path, w, h);
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 2u);
    // The second source row comes first here, and red and blue have changed places: the
    // half-transparent white 255, 255, 255, 128 moves from last to second. ReadPNG undoes both
    // steps, so its bits must equal the source bytes exactly.
    const std::vector<uint8_t> topDown = {0,   0, 255, 255, 255, 255, 255, 128,
                                          255, 0, 0,   255, 0,   255, 0,   255};
    EXPECT_EQ(rgba, topDown);

    BMGImageStruct image;
    InitBMGImage(&image);
    // The comparison macros bind their arguments to references, which a member of a packed record
    // may be too badly aligned for; a local copy avoids that.
    const int16_t transparency = image.transparencyIndex;
    EXPECT_EQ(transparency, -1);
    ASSERT_EQ(ReadPNG(path.c_str(), &image), BMG_OK);
    // The record is packed: fields are copied out before comparing.
    const uint32_t width = image.width;
    const uint8_t bits = image.bitsPerPixel;
    const uint8_t* data = image.bits;
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(bits, 32);
    // Stops the test here on a null pointer, because memcmp below would read through it.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, pixels, 16), 0);
    // Freeing must also clear the pointer, so that the record no longer refers to released memory.
    FreeBMGImage(&image);
    data = image.bits;
    EXPECT_EQ(data, nullptr);
}

// Covers a folder that doesn't exist for both formats, a width of zero, a size beyond 32 bits and
// a missing input file.
TEST_F(ImageFilesTest, FailuresAreReportedAsFalse) {
    const uint8_t pixels[4] = {};
    std::string bmp = dir_ + "missing_folder/x.bmp";
    std::string png = dir_ + "missing_folder/x.png";
    EXPECT_FALSE(WriteRgbImageFile(bmp, pixels, 1, 1, -1));
    EXPECT_FALSE(WriteRgbImageFile(png, pixels, 1, 1, -1));
    EXPECT_FALSE(WriteRgbaPngFile(png, pixels, 1, 1, -1));
    std::string fine = Path("zero.png");
    EXPECT_FALSE(WriteRgbaPngFile(fine, pixels, 0, 1, -1));
    std::string huge = Path("huge.bmp");
    // The row would need 0x7FFFFFFF x 3 = 6442450941 bytes. The call has to refuse before it reads
    // the source, which holds only 4 bytes, and before it creates the file.
    EXPECT_FALSE(WriteRgbImageFile(huge, pixels, 0x7FFFFFFF, 1, -1)); // size would wrap
    EXPECT_TRUE(ReadFile(huge).empty());
    BMGImageStruct image;
    EXPECT_NE(ReadPNG(png.c_str(), &image), BMG_OK);
}

// libpng's errors and warnings go to the plug-in's trace, never to the host's standard
// error: a cut file fails quietly, a damaged side chunk is passed over quietly.
TEST_F(ImageFilesTest, LibpngMessagesStayOffTheStandardError) {
    const uint8_t pixels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 128};
    std::string path = Path("whole.png");
    ASSERT_TRUE(WriteRgbaPngFile(path, pixels, 2, 2, -1));
    const std::vector<uint8_t> whole = ReadFile(path);
    // The first 33 bytes are the 8-byte signature and the header chunk: length 4, type 4, data 13
    // and checksum 4. Another 12 is the size of an empty chunk, so both edits below stay inside
    // the file.
    ASSERT_GT(whole.size(), 33u + 12u);

    // Cut after the header chunk: reading the image data meets the end of the file.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 33 + 4);
    // A text chunk with a wrong checksum after the header chunk.
    std::vector<uint8_t> damaged = whole;
    // The fields are a big-endian length of 3, the type tEXt, the keyword "a" with its closing
    // zero, the text "b", and 4 checksum bytes that don't match. The chunk is optional, so the
    // image can still be decoded without it.
    const uint8_t text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0xDE, 0xAD, 0xBE, 0xEF};
    damaged.insert(damaged.begin() + 33, std::begin(text), std::end(text));

    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        int32_t result;
    } cases[] = {{"cut.png", cut, BMG_ERR_PNG}, {"damaged.png", damaged, BMG_OK}};
    for (const Case& c : cases) {
        const std::string file = Path(c.name);
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before ReadPNG opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        BMGImageStruct image;
        InitBMGImage(&image);
        ::testing::internal::CaptureStderr();
        // Nothing else runs while the capture is on, so printed text can only come from reading
        // this file.
        const int32_t result = ReadPNG(file.c_str(), &image);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(printed, "") << c.name;
        // Runs after the failed read as well; InitBMGImage has put the record into a defined state
        // before either outcome.
        FreeBMGImage(&image);
    }
}

// The value 9 stands at 1 and 2, and the lower index wins. A result of 0 means either entry 0 or
// no match, so callers can't tell them apart. With a count of 3 the value 11 at index 3 is out of
// reach and gives 0.
TEST_F(ImageFilesTest, FindPaletteIndexTakesTheFirstMatchElseZero) {
    const uint32_t palette[4] = {7, 9, 9, 11};
    EXPECT_EQ(FindPaletteIndex(palette, 4, 9), 1u);
    EXPECT_EQ(FindPaletteIndex(palette, 4, 11), 3u);
    EXPECT_EQ(FindPaletteIndex(palette, 4, 12), 0u);
    EXPECT_EQ(FindPaletteIndex(palette, 3, 11), 0u);
}

// Sets up a cached 5 x 2 texture, 4 bits a texel, whose colours come from a six-entry palette.
// Tests change a copy of the entry, or the entry itself, to reach the other cases.
class CiBmpTest : public ImageFilesTest {
  protected:
    void SetUp() override {
        ImageFilesTest::SetUp();
        g_rdp.otherModeHigh = 2u << 14; // RGBA TLUT
        // Word i sits at halfword i ^ 1.
        const uint16_t words[6] = {0x0000, 0xF801, 0x07C1, 0x003F, 0xFFFF, 0x0001};
        // Entries are 5-5-5-1 colours placed in swapped pairs: word 1 (0xF801, opaque red) goes to
        // halfword 0 and word 0 to halfword 1. The colours in order are transparent black, red,
        // green, blue, white and opaque black, so the texels below map to indices 1 to 5.
        // 0x12345678 is in no entry and falls back to index 0.
        for (int i = 0; i < 6; i++)
            palette_[i ^ 1] = words[i];
        const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF,
                       black = 0xFF000000;
        texture_ = new MemoryTexture(5, 2,
                                     {red, green, blue, white, black, // top row
                                      0x12345678, black, white, blue, green});
        entry_ = CachedTexture{};
        entry_.key.format = 2;
        entry_.key.size = 0;
        entry_.key.tlutType = 0x8000;
        entry_.key.palette = palette_;
        entry_.key.convertWidth = 5;
        entry_.key.convertHeight = 2;
        entry_.deviceTexture = texture_;
    }
    void TearDown() override { delete texture_; }
    uint16_t palette_[256] = {};
    // Owned by the fixture; entry_ and its copies only borrow the pointer, as they do palette_.
    MemoryTexture* texture_ = nullptr;
    CachedTexture entry_;
};

// The data starts after 54 header bytes and 16 table entries of 4 bytes, at 118. Five nibbles take
// 3 bytes, padded to 4, so two rows add 8 and the file has 126 bytes. The first flag asks for the
// finished file to be shown.
TEST_F(CiBmpTest, FourBitBmpHasPackedNibblesAndThePalette) {
    std::string path = Path("ci4");
    ASSERT_TRUE(SaveCITextureAsBmp(&entry_, path, true, false));
    EXPECT_EQ(path, Path("ci4.bmp"));
    std::vector<uint8_t> expected = Headers(126, 118, 5, 2, 4, 8);
    // The ten entries not listed are zero, as palette_ is zeroed beyond the six words.
    const uint32_t colours[16] = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000};
    for (uint32_t c : colours)
        Le32(expected, c); // blue, green, red, alpha bytes
    // Bottom row first: 0, 5, 4, 3, 2; then 1, 2, 3, 4, 5 (the fifth in a high nibble).
    for (uint8_t b : {0x05, 0x43, 0x20, 0x00, 0x12, 0x34, 0x50, 0x00})
        expected.push_back(b);
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(texture_->locks, 1);
    EXPECT_EQ(texture_->unlocks, 1);
    ASSERT_EQ(platform.shownFiles.size(), 1u);
    EXPECT_EQ(platform.shownFiles[0], path);
}

// The table now has 256 entries, 1024 bytes, and rows of 5 bytes are padded to 8.
TEST_F(CiBmpTest, EightBitBmpHasOneByteATexel) {
    entry_.key.size = 1;
    std::string path = Path("ci8.bmp");
    ASSERT_TRUE(SaveCITextureAsBmp(&entry_, path, false, false));
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 1024u + 16u);
    // Byte 28 is the low byte of the bit depth: 14 bytes of file header and 14 into the info
    // header.
    EXPECT_EQ(file[28], 8);
    const std::vector<uint8_t> data(file.begin() + 54 + 1024, file.end());
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 5, 4, 3, 2, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_TRUE(platform.shownFiles.empty());
}

TEST_F(CiBmpTest, UnsuitableTexturesAndExistingFilesGiveFalse) {
    struct Case {
        const char* what;
        void (*change)(CachedTexture&);
    } cases[] = {
        {"tlut off and IA format",
         [](CachedTexture& e) {
             g_rdp.otherModeHigh = 0;
             e.key.format = 3;
         }},
        {"16-bit", [](CachedTexture& e) { e.key.size = 2; }},
        {"no tlut type", [](CachedTexture& e) { e.key.tlutType = 0; }},
        {"no texture", [](CachedTexture& e) { e.deviceTexture = nullptr; }},
    };
    for (const Case& c : cases) {
        CachedTexture e = entry_;
        // Set again for each case, because the first one switches the palette off in the global
        // state and the others must fail for their own reason.
        g_rdp.otherModeHigh = 2u << 14;
        c.change(e);
        std::string path = Path("unsuitable");
        EXPECT_FALSE(SaveCITextureAsBmp(&e, path, false, false)) << c.what;
        EXPECT_TRUE(ReadFile(Path("unsuitable.bmp")).empty()) << c.what;
    }
    g_rdp.otherModeHigh = 2u << 14;
    std::string path = Path("exists.bmp");
    { std::ofstream(path) << "keep"; }
    // The fake platform keeps its own list of files, so the file is entered there as well as
    // written to disk.
    platform.files.insert(path);
    EXPECT_FALSE(SaveCITextureAsBmp(&entry_, path, false, false));
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// Either a palette in use or a colour-index format is enough.
TEST_F(CiBmpTest, TlutOnOrAnIndexFormatIsEnough) {
    struct Case {
        const char* what;
        uint32_t otherModeHigh, format;
    } cases[] = {
        {"tlut on, CI", 2u << 14, 2}, {"tlut off, CI", 0, 2},      {"tlut off, RGBA", 0, 0},
        {"tlut on, IA", 2u << 14, 3}, {"tlut on, I", 3u << 14, 4},
    };
    for (const Case& c : cases) {
        CachedTexture e = entry_;
        g_rdp.otherModeHigh = c.otherModeHigh;
        e.key.format = c.format;
        std::string path = Path((std::string("suitable-") + c.what).c_str());
        EXPECT_TRUE(SaveCITextureAsBmp(&e, path, false, false)) << c.what;
        // The same 126 bytes as a 4-bit file of this size; only acceptance and length are checked,
        // not the colours.
        EXPECT_EQ(ReadFile(path).size(), 126u) << c.what;
    }
}

// A refused lock isn't an error for this writer: headers and palette are written as usual and the
// 8 data bytes from 118 on stay zero.
TEST_F(CiBmpTest, FailedLockWritesIndexZero) {
    texture_->failLock = true;
    std::string path = Path("nolock.bmp");
    ASSERT_TRUE(SaveCITextureAsBmp(&entry_, path, false, false));
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 126u);
    for (size_t i = 118; i < 126; i++)
        EXPECT_EQ(file[i], 0) << i;
}

// On a full disk every writer fails, and none leaves a file that a later look would take
// for a written image.
TEST_F(CiBmpTest, WritesThatFailOnAFullDiskLeaveNoFile) {
    // 16 bytes serve both layouts: 2 x 2 pixels need 12 bytes as RGB and 16 with alpha.
    const uint8_t pixels[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* name;
        // One signature for all the writers lets lambdas without captures be stored as plain
        // function pointers; each ignores the arguments it has no use for.
        bool (*write)(std::string&, CachedTexture*, const uint8_t*);
    };
    const Case cases[] = {
        {"full.bmp", [](std::string& p, CachedTexture*,
                        const uint8_t* px) { return WriteRgbImageFile(p, px, 2, 2, -1); }},
        {"full_rgb.png", [](std::string& p, CachedTexture*,
                            const uint8_t* px) { return WriteRgbImageFile(p, px, 2, 2, -1); }},
        {"full_all.png", [](std::string& p, CachedTexture*,
                            const uint8_t* px) { return WriteRgbaPngFile(p, px, 2, 2, -1); }},
        {"full_ci.bmp", [](std::string& p, CachedTexture* e,
                           const uint8_t*) { return SaveCITextureAsBmp(e, p, false, false); }},
    };
    for (const Case& c : cases) {
        std::string path = Path(c.name);
        bool written = true, limited = false;
        {
            // The limit lasts until the end of this block, so the checks below run with room on
            // the disk.
            FullDisk disk;
            limited = disk.Active();
            written = c.write(path, &entry_, pixels);
        }
        // If the limit never took hold, the results below would say nothing about a full disk.
        ASSERT_TRUE(limited);
        EXPECT_FALSE(written) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        // With room again the same call writes the file.
        EXPECT_TRUE(c.write(path, &entry_, pixels)) << c.name;
        EXPECT_FALSE(ReadFile(path).empty()) << c.name;
    }
}

class TextureFileTest : public ImageFilesTest {
  protected:
    void SetUp() override {
        ImageFilesTest::SetUp();
        // The fake devices are in place before the renderer is created, and TearDown goes the
        // other way: renderer first, then the factory, then its creator.
        UseFakeDevices();
        render_ = new RecordingRender;
    }
    void TearDown() override {
        delete render_;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
    }
    RecordingRender* render_ = nullptr;
};

// Channel 0 writes the colour with alpha 255, channel 1 the alpha as an opaque grey, and channel 2
// both. The texel 0x80FF0000 thus gives 255, 0, 0, 255, then 128, 128, 128, 255, then 255, 0, 0,
// 128. The texture is top-down like the PNG, so the order of rows stays.
TEST_F(TextureFileTest, ChannelsGiveColourAlphaOrBoth) {
    // Top row: 0x80FF0000, 0x4000FF00; bottom row: 0xFF0000FF, 0x00FFFFFF.
    MemoryTexture texture(2, 2, {0x80FF0000, 0x4000FF00, 0xFF0000FF, 0x00FFFFFF});
    struct Case {
        int channel;
        std::vector<uint8_t> topDownRgba;
    } cases[] = {
        {0, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        {1, {128, 128, 128, 255, 64, 64, 64, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {2, {255, 0, 0, 128, 0, 255, 0, 64, 0, 0, 255, 255, 255, 255, 255, 0}},
    };
    for (const Case& c : cases) {
        std::string path = Path(("tex" + std::to_string(c.channel)).c_str());
        render_->WriteTextureImageFile(&texture, path, c.channel, false, true, -1, -1);
        EXPECT_TRUE(PathEndsWith(path, ".png"));
        uint32_t w = 0, h = 0;
        EXPECT_EQ(ReadPngRgba(path, w, h), c.topDownRgba) << c.channel;
    }
    // One lock for each of the three files, each given back.
    EXPECT_EQ(texture.locks, 3);
    EXPECT_EQ(texture.unlocks, 3);
}

// Showing the file is asked for here, so the empty list proves that a file that was never written
// isn't shown either.
TEST_F(TextureFileTest, FailedLockWritesNothing) {
    MemoryTexture texture(2, 2, {0, 0, 0, 0});
    texture.failLock = true;
    std::string path = Path("nothing");
    render_->WriteTextureImageFile(&texture, path, 0, true, true, -1, -1);
    EXPECT_TRUE(ReadFile(Path("nothing.png")).empty());
    EXPECT_TRUE(platform.shownFiles.empty());
}

} // namespace
