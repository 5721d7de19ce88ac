// YUV pixels converted to RGBA 5551 and YUV lines decoded into the colour image.
#include "dlist/variant_background.h"

#include "dlist/rdp_images.h"
#include "plugin_fixture.h"

namespace {

struct YuvCase {
    int32_t y, u, v;
    uint16_t rgba;
};

// Worked out from R = (Y + 1.370705 (V - 128)) / 8, G = (Y - 0.698001 (V - 128)
// - 0.337633 (U - 128)) / 8, B = (Y + 1.732446 (U - 128)) / 8, each cut to 0..31.
const YuvCase kYuvCases[] = {
    {255, 128, 255, 0xFD3F}, // R 53.6 -> 31, G 20.8 -> 20, B 31.9 -> 31
    {128, 128, 128, 0x8421}, // 16, 16, 16
    {0, 128, 128, 0x0001},   // black, alpha set
    {0, 255, 0, 0x0177},     // R -21.9 -> 0, G 5.8 -> 5, B 27.5 -> 27
    {100, 60, 200, 0xC241},  // R 24.8 -> 24, G 9.1 -> 9, B -2.2 -> 0
    {128, 128, 255, 0xF921}, // R 37.8 -> 31, G 4.9 -> 4, B 16
};

TEST(YuvConversion, WorkedOutPixels) {
    for (const YuvCase& c : kYuvCases)
        EXPECT_EQ(ConvertYuvToRgba16(c.y, c.u, c.v), c.rgba) << c.y << " " << c.u << " " << c.v;
}

class YuvBlockTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        g_textureImage = {1, 2, 4, 0x20000, 8}; // YUV, 4 texels a line: 8 bytes
        g_colorImage = {0, 2, 320, 0x100000, 640};
        WriteRdramWord(0x20000, 0x80808000); // U 128, Y0 128, V 128, Y1 0
        WriteRdramWord(0x20004, 0x80FFFF80); // U 128, Y0 255, V 255, Y1 128
        WriteRdramWord(0x20008, 0xFF000000); // U 255, Y0 0, V 0, Y1 0
        WriteRdramWord(0x2000C, 0x3C64C864); // U 60, Y0 100, V 200, Y1 100
    }
    static uint16_t PixelAt(uint32_t x, uint32_t y) {
        return ReadRdramHalf(0x100000 + (y * 320 + x) * 2);
    }
};

TEST_F(YuvBlockTest, TwoLinesOfFourPixelsLandAtTheirPlace) {
    WriteRdramHalf(0x100000 + (5 * 320 + 9) * 2, 0x1234);
    WriteRdramHalf(0x100000 + (5 * 320 + 14) * 2, 0x5678);
    DecodeYuvBlock(10, 5, 4, 2);
    const uint16_t row5[] = {0x8421, 0x0001, 0xFD3F, 0xF921};
    const uint16_t row6[] = {0x0177, 0x0177, 0xC241, 0xC241};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(PixelAt(10 + i, 5), row5[i]) << i;
        EXPECT_EQ(PixelAt(10 + i, 6), row6[i]) << i;
    }
    EXPECT_EQ(PixelAt(9, 5), 0x1234);
    EXPECT_EQ(PixelAt(14, 5), 0x5678);
    EXPECT_EQ(PixelAt(10, 7), 0);
}

TEST_F(YuvBlockTest, OddPixelCountLeavesTheLastPairsSecondHalf) {
    DecodeYuvBlock(0, 0, 3, 1);
    EXPECT_EQ(PixelAt(2, 0), 0xFD3F);
    EXPECT_EQ(PixelAt(3, 0), 0);
}

TEST_F(YuvBlockTest, PixelsOutsideRdramAreNotWritten) {
    const uint32_t end = uint32_t(host_->rdram.size());
    g_colorImage.address = end - 4; // room for the first two pixels only
    DecodeYuvBlock(0, 0, 4, 1);
    EXPECT_EQ(ReadRdramHalf(end - 4), 0x8421);
    EXPECT_EQ(ReadRdramHalf(end - 2), 0x0001);
    g_colorImage.address = 0x100000;
    DecodeYuvBlock(-2, 0, 4, 1); // the first pair lands just before the image
    EXPECT_EQ(PixelAt(0, 0), 0xFD3F);
    EXPECT_EQ(PixelAt(1, 0), 0xF921);
    g_colorImage.address = 0;
    DecodeYuvBlock(-2, 0, 2, 1); // before the start of RDRAM
    EXPECT_EQ(ReadRdramHalf(0), 0);
    g_textureImage.address = end - 4; // the second source word lies beyond RDRAM
    g_colorImage.address = 0x100000;
    WriteRdramWord(end - 4, 0x80808000);
    DecodeYuvBlock(100, 0, 4, 1);
    EXPECT_EQ(PixelAt(100, 0), 0x8421);
    EXPECT_EQ(PixelAt(102, 0), 0);
}

} // namespace
