// The host CPU's frame-buffer reads and writes.
#include "frame_buffer_fixture.h"

#include <memory>

#include "render/rsp_state.h"

namespace {

// Records the RDRAM frame-buffer draws it is asked for.
class FrameDrawRecorder : public RecordingRender {
  public:
    // Fields stand in the order of DrawRdramFrameBuffer's parameters, because the recorder fills
    // them by position.
    struct Draw {
        int useViOrigin;
        unsigned x, y, width, height;
    };
    void DrawRdramFrameBuffer(int useViOrigin, unsigned x, unsigned y, unsigned width,
                              unsigned height) override {
        draws.push_back({useViOrigin, x, y, width, height});
    }
    std::vector<Draw> draws;
};

// Each test starts with one 16-bit image, 320 pixels wide at 0x100000, recorded at display list
// 50, and a back buffer of one colour. Draws from RDRAM go to the recorder, so a test can compare
// rectangles instead of pixels.
class HostFrameBufferTest : public FrameBufferTest {
  protected:
    void SetUp() override {
        FrameBufferTest::SetUp();
        drawer_ = std::make_unique<FrameDrawRecorder>();
        g_pRender = drawer_.get();
        // Set before the image is recorded, since the read tests count its age from here: 52 is 2
        // lists later, 55 is 5.
        g_runtimeState.displayListCount = 50;
        g_rdpScissor.right = 320; // the renderer starts with a scissor of its own
        g_rdpScissor.bottom = 240;
        emulator_.MoveColorImageToFront(Image(0x100000, 320));
        // Opaque red as ARGB. Written back to a 16-bit image it becomes 0xF801: red 31 << 11, plus
        // the alpha bit.
        emulator_.SetBackBuffer(640, 480, 0xFFFF0000);
    }
    void TearDown() override {
        // The global has to leave the recorder before the recorder is destroyed, or it would
        // dangle during the base tear-down.
        g_pRender = render_;
        drawer_.reset();
        FrameBufferTest::TearDown();
    }
    // Two bytes a pixel, 320 pixels a row: (10, 5) is 1610 pixels in, so 0x100000 + 3220 =
    // 0x100C94.
    static uint32_t PixelAddress(uint32_t x, uint32_t y) { return 0x100000 + (y * 320 + x) * 2; }

    std::unique_ptr<FrameDrawRecorder> drawer_;
};

// The pixels are noted in the order (10, 5), (40, 5), (12, 30) but drawn by block, so (12, 30)
// comes before (40, 5).
TEST_F(HostFrameBufferTest, WrittenPixelsAreDrawnBlockByBlockThenZeroed) {
    g_effectiveGameOptions.trackHostWrites = 1;
    const uint32_t pixels[3][2] = {{10, 5}, {40, 5}, {12, 30}};
    for (const auto& p : pixels) {
        WriteRdramHalf(PixelAddress(p[0], p[1]), 0x1234);
        // The segment bits have to be stripped before the address is stored: 0x80100C94 is
        // expected in the list as 0x100C94.
        emulator_.NoteCpuWrite(PixelAddress(p[0], p[1]) | 0x80000000u, 2); // a KSEG address
    }
    // Changed in RDRAM but never noted. It lies just outside the 1 x 1 rectangle of (10, 5), so it
    // shows that zeroing stops at the drawn rectangle.
    WriteRdramHalf(PixelAddress(11, 5), 0x5678);
    EXPECT_EQ(g_runtimeState.cpuWroteFrameBuffer, 1);
    ASSERT_EQ(g_cpuWriteAddresses.size(), 3u);
    EXPECT_EQ(g_cpuWriteAddresses[0], PixelAddress(10, 5));
    emulator_.DrawCpuWrittenAreas();
    ASSERT_EQ(drawer_->draws.size(), 3u);
    // Column block 0 first (rows 0 and 1), then column block 1.
    const unsigned expected[3][4] = {{10, 5, 1, 1}, {12, 30, 1, 1}, {40, 5, 1, 1}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(drawer_->draws[i].useViOrigin, 0);
        EXPECT_EQ(drawer_->draws[i].x, expected[i][0]);
        EXPECT_EQ(drawer_->draws[i].y, expected[i][1]);
        EXPECT_EQ(drawer_->draws[i].width, expected[i][2]);
        EXPECT_EQ(drawer_->draws[i].height, expected[i][3]);
    }
    for (const auto& p : pixels)
        EXPECT_EQ(ReadRdramHalf(PixelAddress(p[0], p[1])), 0);
    EXPECT_EQ(ReadRdramHalf(PixelAddress(11, 5)), 0x5678);
    // The flag, the address list and the dirty blocks are all reset by the draw; anything left
    // over would be drawn again by the next call.
    EXPECT_EQ(g_runtimeState.cpuWroteFrameBuffer, 0);
    EXPECT_TRUE(g_cpuWriteAddresses.empty());
    EXPECT_FALSE(DirtyBlocks().Any());
    // Nothing new: nothing drawn.
    emulator_.DrawCpuWrittenAreas();
    EXPECT_EQ(drawer_->draws.size(), 3u);
}

// Six writes at x = 2, 5, 8, 11, 14, 17 and y = 3 to 8 fall into one block, so they give one
// rectangle spanning their extremes.
TEST_F(HostFrameBufferTest, WritesIntoBlocksGrowTheirRectangles) {
    g_effectiveGameOptions.trackHostWrites = 1;
    for (uint32_t x = 2; x < 20; x += 3)
        emulator_.NoteCpuWrite(PixelAddress(x, 3 + x / 3), 4);
    emulator_.DrawCpuWrittenAreas();
    ASSERT_EQ(drawer_->draws.size(), 1u);
    EXPECT_EQ(drawer_->draws[0].x, 2u);
    EXPECT_EQ(drawer_->draws[0].y, 3u);
    // Only the start of a write counts: the last one is 4 bytes long and reaches pixel 18, yet the
    // rectangle ends at 17.
    EXPECT_EQ(drawer_->draws[0].width, 17u - 2u + 1u); // x from 2 to 17
    EXPECT_EQ(drawer_->draws[0].height, 8u - 3u + 1u); // y from 3 to 8
}

TEST_F(HostFrameBufferTest, OnlyWritesIntoTheImageOfTheFirstAddressCount) {
    g_effectiveGameOptions.trackHostWrites = 1;
    // This image is now in front, with the one at 0x100000 behind it. The first address noted
    // picks the image, so (50, 50) of the other one is left out.
    emulator_.MoveColorImageToFront(Image(0x200000, 320));
    emulator_.NoteCpuWrite(0x200000 + 2 * (320 + 1), 2); // (1, 1) of the second image
    emulator_.NoteCpuWrite(PixelAddress(50, 50), 2);
    emulator_.NoteCpuWrite(0x200000 + 2 * 7, 2); // (7, 0)
    emulator_.DrawCpuWrittenAreas();
    ASSERT_EQ(drawer_->draws.size(), 1u);
    EXPECT_EQ(drawer_->draws[0].x, 1u);
    // From x = 1 to x = 7, taken from the first and third writes.
    EXPECT_EQ(drawer_->draws[0].width, 7u);
    EXPECT_TRUE(g_cpuWriteAddresses.empty());
    // A first address in no recent image: the whole list is dropped.
    emulator_.NoteCpuWrite(0x380000, 2);
    // This address does lie in a known image, but the list is matched by its first entry,
    // 0x380000, so it is lost too.
    emulator_.NoteCpuWrite(PixelAddress(50, 50), 2);
    emulator_.DrawCpuWrittenAreas();
    EXPECT_EQ(drawer_->draws.size(), 1u);
    EXPECT_TRUE(g_cpuWriteAddresses.empty());
    EXPECT_EQ(g_runtimeState.cpuWroteFrameBuffer, 0);
}

TEST_F(HostFrameBufferTest, WritesAreIgnoredWithoutTrackingAndTheListIsCapped) {
    emulator_.NoteCpuWrite(PixelAddress(1, 1), 2);
    EXPECT_TRUE(g_cpuWriteAddresses.empty());
    EXPECT_EQ(g_runtimeState.cpuWroteFrameBuffer, 0);
    g_effectiveGameOptions.trackHostWrites = 1;
    // Goes ten past the cap. The remainder keeps every address inside the image, at most 3996
    // bytes from its start.
    for (size_t i = 0; i < kMaxCpuWriteAddresses + 10; i++)
        emulator_.NoteCpuWrite(0x100000 + uint32_t(i % 1000) * 4, 4);
    EXPECT_EQ(g_cpuWriteAddresses.size(), kMaxCpuWriteAddresses);
}

// The first read copies the image into RDRAM and sets copiedBack; that mark keeps the second read
// from copying again.
TEST_F(HostFrameBufferTest, ReadOfARecentImageWritesItBackOnce) {
    g_effectiveGameOptions.serveHostReads = 1;
    g_runtimeState.displayListCount = 52; // the image was made 2 lists ago
    emulator_.NoteCpuRead(PixelAddress(0, 10) | 0xA0000000u);
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    EXPECT_EQ(emulator_.writeBacks[0].address, 0x100000u);
    EXPECT_EQ(emulator_.writeBacks[0].startAddress, kWholeImage);
    // The read was in row 10, but the last pixel of the last row is checked, which proves that the
    // whole image was copied.
    EXPECT_EQ(ReadRdramHalf(PixelAddress(319, 239)), 0xF801);
    EXPECT_EQ(g_recentColorImages[0]->copiedBack, 1);
    emulator_.NoteCpuRead(PixelAddress(0, 10));
    EXPECT_EQ(emulator_.writeBacks.size(), 1u);
}

// Each of the three reads has just one reason to be refused: serving is off, the image is too old,
// or the address is in no image.
TEST_F(HostFrameBufferTest, ReadOfAnOldImageOrWithoutServingWritesNothing) {
    g_runtimeState.displayListCount = 52;
    emulator_.NoteCpuRead(PixelAddress(0, 10));
    EXPECT_TRUE(emulator_.writeBacks.empty());
    g_effectiveGameOptions.serveHostReads = 1;
    g_runtimeState.displayListCount = 55; // made 5 lists ago
    emulator_.NoteCpuRead(PixelAddress(0, 10));
    EXPECT_TRUE(emulator_.writeBacks.empty());
    // Back to an age that is served, so that only the address can stop the next read.
    g_runtimeState.displayListCount = 52;
    emulator_.NoteCpuRead(0x300000); // in no recent image
    EXPECT_TRUE(emulator_.writeBacks.empty());
}

// The flush returns -1 when nothing is written back, and 0 here when the image at index 0 is.
TEST_F(HostFrameBufferTest, NewerRenderTextureHoldingTheAddressStopsTheFlush) {
    RenderTextureRecord& r = g_renderTextures[2];
    // The texture covers 64 * 48 * 2 = 6144 bytes from 0x100000. Offset 100 is inside it and
    // offset 6144 is the first byte past it.
    r.image = ImageDescriptor{0, 2, 64, 0x100000, 128};
    r.imageWidth = 64;
    r.imageHeight = 48;
    r.heightSource = 0xED;
    r.commandStamp = g_recentColorImages[0]->commandStamp + 1;
    EXPECT_EQ(emulator_.FlushColorImageBeforeRead(0x100000 + 100), -1);
    EXPECT_TRUE(emulator_.writeBacks.empty());
    // Outside its area, or older than the image: the image is flushed.
    EXPECT_EQ(emulator_.FlushColorImageBeforeRead(0x100000 + 64 * 48 * 2), 0);
    EXPECT_EQ(emulator_.writeBacks.size(), 1u);
    // Makes the image count as not yet copied, so the next result depends on the stamps alone.
    g_recentColorImages[0]->copiedBack = 0;
    r.commandStamp = 0;
    EXPECT_EQ(emulator_.FlushColorImageBeforeRead(0x100000 + 100), 0);
    EXPECT_EQ(emulator_.writeBacks.size(), 2u);
    EXPECT_EQ(emulator_.FlushColorImageBeforeRead(0x380000), -1);
}

TEST_F(HostFrameBufferTest, ReloadDrawsTheWholeImageWhenItsRdramChanged) {
    g_effectiveGameOptions.frameBufferReload = 1;
    // Deliberately not passed to NoteCpuWrite: reload has to notice the change by the image's
    // checksum.
    WriteRdramHalf(PixelAddress(3, 3), 0x4321);
    emulator_.DrawCpuWrittenAreas();
    ASSERT_EQ(drawer_->draws.size(), 1u);
    EXPECT_EQ(drawer_->draws[0].x, 0u);
    EXPECT_EQ(drawer_->draws[0].width, 320u);
    EXPECT_EQ(drawer_->draws[0].height, 240u);
    EXPECT_EQ(ReadRdramHalf(PixelAddress(3, 3)), 0);
    // The checksum was of the image before zeroing: zeroed now, it differs once more.
    emulator_.DrawCpuWrittenAreas();
    EXPECT_EQ(drawer_->draws.size(), 2u);
    emulator_.DrawCpuWrittenAreas();
    // The second draw zeroed memory that was already zero, so the checksum now matches and the
    // third call draws nothing.
    EXPECT_EQ(drawer_->draws.size(), 2u);
}

} // namespace
