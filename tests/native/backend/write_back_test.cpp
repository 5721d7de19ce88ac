// Pictures into RDRAM: packing, scaling, colour indexes, clipping, zeroing and the copies.
#include "frame_buffer_fixture.h"

#include "backend/frame_buffer_writeback.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "render/rsp_state.h"
#include "texture/memory_device_texture.h"

namespace {

class WriteBackTest : public FrameBufferTest {
  protected:
    // The size and format defaults give a 16-bit image that Pixel16 can read back. Other tests
    // pass size 1 with format 2 for colour indexes or format 4 for intensity. The whole image is
    // the starting point; a test then narrows startAddress, byteCount or pitch in the returned
    // value.
    static RdramWriteBack Target(uint32_t address, uint32_t width, uint32_t height,
                                 uint32_t sourceWidth, uint32_t sourceHeight, uint32_t size = 2,
                                 uint32_t format = 0) {
        // Format comes before size here, the reverse of Target's own order.
        return WholeImageWriteBack(address, format, size, width, height, sourceWidth, sourceHeight);
    }
    // The back buffer's pixel (x, y) gets a colour that tells x and y apart: red x, green y.
    void FillCoordinates(uint32_t width, uint32_t height) {
        emulator_.SetBackBuffer(width, height, 0);
        // Just the low byte of a coordinate is kept, so columns 0, 256 and 512 look alike and
        // expected values are masked: 639 & 0xFF is 127.
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                emulator_.SetBackPixel(x, y, 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8));
    }
    // The width is the distance between rows in pixels, two bytes each: in a 320-wide image (5, 1)
    // lies at byte 650.
    static uint16_t Pixel16(uint32_t address, uint32_t width, uint32_t x, uint32_t y) {
        return ReadRdramHalf(address + (y * width + x) * 2);
    }
};

// Five bits stay of each colour, so 8, 16 and 24 become 1, 2 and 3. With separate channels the
// alpha bit is set from 32 up; the packed-word form below sets it for 0x80 and not for 0x7F.
TEST(PixelPacking, Rgba5551) {
    EXPECT_EQ(PackRgba5551(255, 255, 255, 31), 0xFFFE);
    EXPECT_EQ(PackRgba5551(255, 255, 255, 32), 0xFFFF);
    EXPECT_EQ(PackRgba5551(8, 16, 24, 0), (1 << 11) | (2 << 6) | (3 << 1));
    EXPECT_EQ(PackArgbWordTo5551(0x80FF0000), 0xF801);
    EXPECT_EQ(PackArgbWordTo5551(0x7F00FF00), 0x07C0);
    EXPECT_EQ(PackArgbWordTo5551(0xFF0000FF), 0x003F);
}

TEST_F(WriteBackTest, HalfSizeImageTakesTheNearestSourcePixelsInOrder) {
    FillCoordinates(640, 480);
    emulator_.WriteBackBufferToRdram(Target(0x100000, 320, 240, 640, 480));
    // Pixel (x, y) comes from (2x, 2y): red 2x, green 2y (low bytes), in five bits each.
    for (uint32_t x : {0u, 1u, 3u, 100u, 127u}) {
        // 2 * 127 = 254 still fits a byte, so no two sampled pixels share a masked coordinate.
        for (uint32_t y : {0u, 1u, 5u, 100u, 127u}) {
            const uint32_t r = (2 * x) & 0xFF, g = (2 * y) & 0xFF;
            EXPECT_EQ(Pixel16(0x100000, 320, x, y), PackRgba5551(r, g, 0, 255)) << x << "," << y;
        }
    }
    // Pixel 0 of a row sits in the high half of the row's first host word.
    emulator_.SetBackPixel(0, 2, 0xFFFF0000);
    emulator_.SetBackPixel(2, 2, 0xFF0000FF);
    emulator_.WriteBackBufferToRdram(Target(0x100000, 320, 240, 640, 480));
    const uint32_t word = g_rdram.words[(0x100000 + 320 * 2) / 4];
    EXPECT_EQ(word >> 16, 0xF801u);
    EXPECT_EQ(word & 0xFFFF, 0x003Fu);
    // In the raw half-word array the two halves of a host word are swapped, so pixel 0 is at index
    // + 1. ReadRdramHalf hides this.
    EXPECT_EQ(g_rdram.halves[(0x100000 + 320 * 2) / 2 + 1], 0xF801);
}

TEST_F(WriteBackTest, SizesRoundToTheNearestPixelAndStayInsideTheSource) {
    // 3 columns from a source of 2: factors 2/3 give columns 0, 1 (0.67 + 0.5), 1 (1.33 + 0.5).
    emulator_.SetBackBuffer(2, 1, 0);
    emulator_.SetBackPixel(0, 0, 0xFFFF0000);
    emulator_.SetBackPixel(1, 0, 0xFF0000FF);
    emulator_.WriteBackBufferToRdram(Target(0x1000, 3, 1, 2, 1));
    EXPECT_EQ(Pixel16(0x1000, 3, 0, 0), 0xF801);
    EXPECT_EQ(Pixel16(0x1000, 3, 1, 0), 0x003F);
    EXPECT_EQ(Pixel16(0x1000, 3, 2, 0), 0x003F);
    // A source narrower than the caller says: its last column is the last read.
    emulator_.WriteBackBufferToRdram(Target(0x2000, 4, 1, 100, 1));
    // 100 / 4 = 25 source columns a pixel, so pixel 3 asks for column 75 of a buffer two wide and
    // gets column 1, the blue one.
    EXPECT_EQ(Pixel16(0x2000, 4, 3, 0), 0x003F);
}

TEST_F(WriteBackTest, ImagesWiderThan600ColumnsAreConvertedWhole) {
    FillCoordinates(640, 2);
    emulator_.WriteBackBufferToRdram(Target(0x100000, 640, 2, 640, 2));
    EXPECT_EQ(Pixel16(0x100000, 640, 639, 1), PackRgba5551(639 & 0xFF, 1, 0, 255));
    EXPECT_EQ(Pixel16(0x100000, 640, 600, 0), PackRgba5551(600 & 0xFF, 0, 0, 255));
}

TEST_F(WriteBackTest, OneRowFromTheStartAddressConvertsOnlyThatRow) {
    FillCoordinates(320, 240);
    for (uint32_t i = 0; i < 320 * 4; i++)
        WriteRdramHalf(0x100000 + i * 2, 0x1111);
    RdramWriteBack t = Target(0x100000, 320, 240, 320, 240);
    t.startAddress = 0x100000 + 320 * 2;
    t.byteCount = 320 * 2;
    emulator_.WriteBackBufferToRdram(t);
    EXPECT_EQ(Pixel16(0x100000, 320, 5, 0), 0x1111);
    EXPECT_EQ(Pixel16(0x100000, 320, 5, 1), PackRgba5551(5, 1, 0, 255));
    EXPECT_EQ(Pixel16(0x100000, 320, 319, 1), PackRgba5551(319 & 0xFF, 1, 0, 255));
    EXPECT_EQ(Pixel16(0x100000, 320, 0, 2), 0x1111);
    // A pitch wider than the image: rows lie that far apart.
    t = Target(0x200000, 16, 2, 320, 240);
    t.pitch = 20;
    emulator_.WriteBackBufferToRdram(t);
    // The second row starts 20 pixels on and takes source row 240 / 2 = 120. Pixels 16 to 19
    // belong to neither row and stay 0.
    EXPECT_EQ(ReadRdramHalf(0x200000 + 20 * 2), PackRgba5551(0, 120, 0, 255));
    EXPECT_EQ(ReadRdramHalf(0x200000 + 16 * 2), 0);
}

TEST_F(WriteBackTest, WriteBackEndingTwoBytesBeforeTheEndWritesNothingPastIt) {
    emulator_.SetBackBuffer(8, 2, 0xFFFFFFFF);
    const uint32_t end = g_rdramSize - 2;
    // The last pixel lies at end - 2, in the same 32-bit word as the marker at end, so writing
    // whole words would overwrite the marker.
    const uint32_t address = end - 8 * 2 * 2;
    WriteRdramHalf(end, 0xABCD);
    emulator_.WriteBackBufferToRdram(Target(address, 8, 2, 8, 2));
    EXPECT_EQ(ReadRdramHalf(end - 2), 0xFFFF);
    EXPECT_EQ(ReadRdramHalf(address), 0xFFFF);
    EXPECT_EQ(ReadRdramHalf(end), 0xABCD);
    // An image that runs past the end is cut there (the host block ends with RDRAM).
    emulator_.WriteBackBufferToRdram(Target(g_rdramSize - 6, 8, 4, 8, 2));
    EXPECT_EQ(ReadRdramHalf(g_rdramSize - 2), 0xFFFF);
    // Unaligned image starts: half-words at their own addresses.
    emulator_.WriteBackBufferToRdram(Target(0x100002, 3, 1, 8, 2));
    EXPECT_EQ(ReadRdramHalf(0x100000), 0);
    // Pixels fill 0x100002 to 0x100007; the half-words on either side share their words and must
    // stay 0.
    EXPECT_EQ(ReadRdramHalf(0x100002), 0xFFFF);
    EXPECT_EQ(ReadRdramHalf(0x100006), 0xFFFF);
    EXPECT_EQ(ReadRdramHalf(0x100008), 0);
}

TEST_F(WriteBackTest, NothingForSkippedOtherFormatsOrEmptyImages) {
    emulator_.SetBackBuffer(8, 8, 0xFFFFFFFF);
    const PixelSource source{emulator_.backBuffer.data(), 32, 8, 8};
    // The flag asks for the image to be skipped, though this target is otherwise one that
    // converts. Each later call has the flag off and one thing unsuitable: the size, the size with
    // its format, or an empty side.
    emulator_.ConvertPixelsToRdram(Target(0x1000, 8, 8, 8, 8), true, source);
    emulator_.ConvertPixelsToRdram(Target(0x1000, 8, 8, 8, 8, 3), false, source);
    emulator_.ConvertPixelsToRdram(Target(0x1000, 8, 8, 8, 8, 1, 3), false, source); // 8-bit IA
    emulator_.ConvertPixelsToRdram(Target(0x1000, 8, 8, 8, 8, 0, 2), false, source); // 4-bit CI
    emulator_.ConvertPixelsToRdram(Target(0x1000, 0, 8, 8, 8), false, source);
    emulator_.ConvertPixelsToRdram(Target(0x1000, 8, 0, 8, 8), false, source);
    for (uint32_t i = 0; i < 256; i += 4)
        EXPECT_EQ(ReadRdramWord(0x1000 + i), 0u);
}

TEST_F(WriteBackTest, ColourIndexImageUsesTheReversePaletteRebuiltAfterALoad) {
    for (uint32_t i = 0; i < 256; i++)
        g_tlutCopy[i ^ 1] = 0x0001; // every entry: black, alpha
    // Index 5 is stored at 5 ^ 1 because the half-words of a host word are swapped.
    g_tlutCopy[5 ^ 1] = 0xF801;
    g_tlutCopy[9 ^ 1] = 0xF801; // the same colour again: the higher index wins
    g_tlutCopy[7 ^ 1] = 0x07C1;
    // The test writes the palette copy directly, so it must raise the flag that a palette load
    // would.
    g_reversePaletteDirty = 1;
    emulator_.SetBackBuffer(4, 1, 0xFFFF0000);
    emulator_.SetBackPixel(1, 0, 0xFF00FF00);
    emulator_.SetBackPixel(2, 0, 0xFF0000FF); // not in the palette
    emulator_.SetBackPixel(3, 0, 0xFF000000);
    emulator_.WriteBackBufferToRdram(Target(0x1000, 4, 1, 4, 1, 1, 2));
    EXPECT_EQ(ReadRdramByte(0x1000), 9);
    EXPECT_EQ(ReadRdramByte(0x1001), 7);
    // Blue has no entry and falls back to index 0. Black is in all entries but 5, 7 and 9, and the
    // highest, 255, wins.
    EXPECT_EQ(ReadRdramByte(0x1002), 0);
    EXPECT_EQ(ReadRdramByte(0x1003), 255);
    EXPECT_EQ(g_reversePaletteDirty, 0);
    // Not rebuilt until the next palette load.
    g_tlutCopy[7 ^ 1] = 0x0001;
    emulator_.WriteBackBufferToRdram(Target(0x1000, 4, 1, 4, 1, 1, 2));
    EXPECT_EQ(ReadRdramByte(0x1001), 7);
    g_reversePaletteDirty = 1;
    emulator_.WriteBackBufferToRdram(Target(0x1000, 4, 1, 4, 1, 1, 2));
    // Entry 7 is black by now, so green is in no entry any more.
    EXPECT_EQ(ReadRdramByte(0x1001), 0);
}

TEST_F(WriteBackTest, IntensityImageAveragesTheColourChannels) {
    emulator_.SetBackBuffer(2, 2, 0xFF102030);
    emulator_.SetBackPixel(1, 1, 0xFFFFFFFF);
    emulator_.WriteBackBufferToRdram(Target(0x1000, 2, 2, 2, 2, 1, 4));
    // (16 + 32 + 48) / 3 = 32. One byte a pixel and two a row puts pixel (1, 1) at offset 3.
    EXPECT_EQ(ReadRdramByte(0x1000), (0x10 + 0x20 + 0x30) / 3);
    EXPECT_EQ(ReadRdramByte(0x1003), 255);
}

TEST_F(WriteBackTest, ZeroingClearsTheWholeRecentImageOrAsManyPixels) {
    emulator_.MoveColorImageToFront(Image(0x100000, 320));
    FillRdram(0x100000 - 4, 0x77, 320 * 240 * 2 + 8);
    // All zeros mean the whole recent image, 320 * 240 * 2 = 153600 bytes. The fill reaches four
    // bytes beyond it on both sides to catch a write outside.
    emulator_.ZeroColorImage(0, 0, 0, 0);
    EXPECT_EQ(ReadRdramWord(0x100000), 0u);
    EXPECT_EQ(ReadRdramHalf(0x100000 + 320 * 240 * 2 - 2), 0);
    EXPECT_EQ(ReadRdramWord(0x100000 - 4), 0x77777777u);
    EXPECT_EQ(ReadRdramWord(0x100000 + 320 * 240 * 2), 0x77777777u);
    FillRdram(0x100000, 0x77, 320 * 240 * 2);
    // Left, top, width and height: columns 10 to 12 of rows 5 and 6 are cleared.
    emulator_.ZeroColorImage(10, 5, 3, 2);
    EXPECT_EQ(Pixel16(0x100000, 320, 10, 5), 0);
    EXPECT_EQ(Pixel16(0x100000, 320, 12, 6), 0);
    EXPECT_EQ(Pixel16(0x100000, 320, 9, 5), 0x7777);
    EXPECT_EQ(Pixel16(0x100000, 320, 13, 5), 0x7777);
    EXPECT_EQ(Pixel16(0x100000, 320, 10, 7), 0x7777);
}

TEST_F(WriteBackTest, ZeroingAnImageAtTheEndOfRdramStopsThere) {
    g_rdpScissor.bottom = 240;
    emulator_.MoveColorImageToFront(Image(g_rdramSize - 640, 320));
    FillRdram(g_rdramSize - 1280, 0x77, 1280);
    emulator_.ZeroColorImage(0, 0, 0, 0);
    EXPECT_EQ(ReadRdramWord(g_rdramSize - 4), 0u);
    EXPECT_EQ(ReadRdramWord(g_rdramSize - 644), 0x77777777u);
    emulator_.ZeroColorImage(0, 0, 320, 240);
    emulator_.ZeroColorImage(5, 1, 2, 2); // entirely beyond RDRAM
}

TEST_F(WriteBackTest, CpuReadWritesBackToTheEndOfItsPage) {
    FillCoordinates(640, 480);
    emulator_.MoveColorImageToFront(Image(0x100000, 320));
    emulator_.WriteBackForCpuRead(0x100F00);
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    // The page is 0x1000 bytes, so 0x100F00 leaves 0x100 up to 0x101000.
    EXPECT_EQ(emulator_.writeBacks[0].startAddress, 0x100F00u);
    EXPECT_EQ(emulator_.writeBacks[0].byteCount, 0x100u);
    // Rows 6 (0xF00 / 640 = 6) to 7 (0x1000 / 640 rounded up) only.
    EXPECT_EQ(Pixel16(0x100000, 320, 0, 5), 0);
    EXPECT_EQ(Pixel16(0x100000, 320, 0, 6), PackRgba5551(0, 12, 0, 255)); // from back-buffer row 12
    // Row 7 starts at 7 * 640 = 4480, past the page end at 4096.
    EXPECT_EQ(Pixel16(0x100000, 320, 0, 7), 0);
    emulator_.WriteBackForCpuRead(0x300000); // in no recent image
    EXPECT_EQ(emulator_.writeBacks.size(), 1u);
}

TEST_F(WriteBackTest, TileTextureIsCopiedIntoTheColourImage) {
    MemoryDeviceTexture texture(4, 2, 0);
    texture.SetTexel(0, 0, 0xFFFF0000);
    texture.SetTexel(3, 1, 0xFF0000FF);
    g_tileTextures[2].textureObject = &texture;
    g_colorImage = Image(0x100000, 320);
    TexRectToN64FrameBuffer_16b(10, 20, 8, 8, 2); // clipped to the texture's 4 x 2
    EXPECT_EQ(Pixel16(0x100000, 320, 10, 20), 0xF801);
    EXPECT_EQ(Pixel16(0x100000, 320, 13, 21), 0x003F);
    EXPECT_EQ(Pixel16(0x100000, 320, 14, 20), 0);
    EXPECT_EQ(Pixel16(0x100000, 320, 10, 22), 0);
    texture.failLock = true;
    FillRdram(0x100000, 0, 320 * 240 * 2);
    TexRectToN64FrameBuffer_16b(10, 20, 4, 2, 2);
    EXPECT_EQ(Pixel16(0x100000, 320, 10, 20), 0);
    // The tile must not keep a pointer to the local texture; the call after this must also cope
    // with having none.
    g_tileTextures[2].textureObject = nullptr;
    TexRectToN64FrameBuffer_16b(10, 20, 4, 2, 2);
}

TEST_F(WriteBackTest, IndexedTexRectIsCopiedIntoTheRenderTexturesImage) {
    // Texels 0, 1, 2, ... at 0x200000; tile 1 starts at texel (2, 1) of a 16-byte pitch.
    for (uint32_t i = 0; i < 256; i++)
        WriteRdramByte(0x200000 + i, uint8_t(i));
    // The tile's tmem of 0 leads to this load, whose address tells where the texels lie in RDRAM.
    g_tmemLoads[0].address = 0x200000;
    TileDescriptor& tile = g_tiles[1];
    tile = TileDescriptor{};
    tile.tmem = 0;
    tile.sl2 = 2;
    tile.tl2 = 1;
    tile.pitch = 16;
    RenderTextureRecord target{};
    target.image = ImageDescriptor{2, 1, 8, 0x300000, 8};
    target.imageWidth = 8;
    target.imageHeight = 4;
    g_currentRenderTexture = &target;
    // 4 x 3 pixels at (6, 2), one texel a pixel: cut at the image's right edge and bottom.
    CopyTexRectToRenderTextureMemory(6, 2, 10, 5, 0, 0, 4, 3, 1);
    // Each texel holds its own offset, so the value names its source: row 1 of 16 bytes plus
    // column 2 is 18. The next row adds 16, giving 34.
    EXPECT_EQ(ReadRdramByte(0x300000 + 2 * 8 + 6), 16 + 2);
    EXPECT_EQ(ReadRdramByte(0x300000 + 2 * 8 + 7), 16 + 3);
    EXPECT_EQ(ReadRdramByte(0x300000 + 3 * 8 + 6), 32 + 2);
    EXPECT_EQ(ReadRdramByte(0x300000 + 4 * 8 + 6), 0); // below the image
    EXPECT_EQ(ReadRdramByte(0x300000 + 3 * 8 + 8), 0); // right of it
    // Empty rectangles divide nothing.
    CopyTexRectToRenderTextureMemory(6, 2, 6, 5, 0, 0, 4, 3, 1);
    CopyTexRectToRenderTextureMemory(6, 2, 10, 2, 0, 0, 4, 3, 1);
    // With no render texture set the copy has no target and must return; clearing also drops the
    // pointer to the local record.
    g_currentRenderTexture = nullptr;
    CopyTexRectToRenderTextureMemory(6, 2, 10, 5, 0, 0, 4, 3, 1);
}

} // namespace
