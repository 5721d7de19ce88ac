/*
 * Feeds raw command words to the RDP state handlers and checks the decoded globals, the calls made
 * on the recording renderer and the images passed to the frame-buffer emulation. Several handlers
 * compare a command with the stored state and do nothing on a repeat, so tests often send one
 * command, clear the log and send another. Later tests cover how long a replaced depth image is
 * remembered and where the handlers sit in the command maps.
 */
#include "dlist/convert_coefficients.h"
#include "rdp_fixture.h"

namespace {

TEST_F(RdpTest, OtherModeRepeatChangesNoDeviceState) {
    Run(RdpSetOtherMode, 0xEF002000, 0x00000030);
    // The first command changes the state and may call the device. Clearing the log here leaves
    // just the calls of the identical repeat, of which there must be none.
    render_->ops.clear();
    Run(RdpSetOtherMode, 0xEF002000, 0x00000030);
    EXPECT_TRUE(render_->ops.empty());
    EXPECT_EQ(g_rdp.otherModeHigh, 0xEF002000u);
    // The remembered high word drops its top four bits, while otherModeHigh keeps the command word
    // whole.
    EXPECT_EQ(g_rdp.lastOtherModeHigh, 0x0F002000u);
}

TEST_F(RdpTest, OtherModeDepthSourceTurnsDepthBiasOn) {
    // The bits 0x30 are depth compare and depth update. Adding 0xC00 in the next command changes
    // nothing but the field that controls the bias, yet the compare and write switches are sent
    // too.
    Run(RdpSetOtherMode, 0xEF000000, 0x00000030);
    render_->ops.clear();
    Run(RdpSetOtherMode, 0xEF000000, 0x00000C30);
    EXPECT_TRUE(render_->Has("SetDepthBias 1"));
    EXPECT_TRUE(render_->Has("EnableDepthTest 1"));
    EXPECT_TRUE(render_->Has("EnableDepthWrite 1"));
    EXPECT_TRUE(render_->Has("EnableAlphaTest 0"));
    render_->ops.clear();
    Run(RdpSetOtherMode, 0xEF000000, 0x00000001); // depth source back to 0, alpha compare on
    EXPECT_TRUE(render_->Has("SetDepthBias 0"));
    EXPECT_TRUE(render_->Has("EnableDepthTest 0"));
    EXPECT_TRUE(render_->Has("EnableAlphaTest 1"));
}

TEST_F(RdpTest, OtherModeHighWordSetsTheFilter) {
    render_->bilinearFilter[0] = render_->bilinearFilter[1] = 0;
    Run(RdpSetOtherMode, 0xEF002000, 0);
    EXPECT_EQ(render_->bilinearFilter[0], 1u);
    // The three parts combine to 0xEF000000, the earlier word without its filter bits, so the
    // change comes from the filter field.
    Run(RdpSetOtherMode, 0xE0000000 | 0x0F000000 | 0x0000, 0); // filter bits 0: point
    EXPECT_EQ(render_->bilinearFilter[0], 0u);
}

struct BlenderCase {
    uint32_t low;
    uint8_t flag;
};
class BlenderFlagTable : public RdpTest, public ::testing::WithParamInterface<BlenderCase> {};
TEST_P(BlenderFlagTable, FromTheMuxFields) {
    Run(RdpSetOtherMode, 0xEF000000, GetParam().low);
    EXPECT_EQ(g_rdp.blenderFlag, GetParam().flag);
}
// The flag is set when one of four two-bit fields, at bits 30, 28, 22 and 20, holds 3. A 2 in the
// top field does not set it, nor does a 3 at bit 26, which is not among the four; 0x55500000 puts
// 1 in each field and leaves it clear.
INSTANTIATE_TEST_SUITE_P(Cases, BlenderFlagTable,
                         ::testing::Values(BlenderCase{0xC0000000, 1}, BlenderCase{0x30000000, 1},
                                           BlenderCase{0x00C00000, 1}, BlenderCase{0x00300000, 1},
                                           BlenderCase{0x80000000, 0}, BlenderCase{0x0C000000, 0},
                                           BlenderCase{0x55500000, 0}));

// The coefficients are 9-bit two's complement, so raw values from 0x100 up are negative: 0x180 is
// 384 - 512 = -128. K2 is split, with its upper four bits at the bottom of w0 and its lower five
// at the top of w1.
struct ConvertCase {
    uint32_t w0, w1;
    int32_t k[6];
};
class ConvertTable : public RdpTest, public ::testing::WithParamInterface<ConvertCase> {};
TEST_P(ConvertTable, NineBitSignedFields) {
    const ConvertCase& c = GetParam();
    Run(RdpSetConvert, c.w0, c.w1);
    const ConvertCoefficients& k = g_convertCoefficients;
    EXPECT_EQ(k.k0, c.k[0]);
    EXPECT_EQ(k.k1, c.k[1]);
    EXPECT_EQ(k.k2, c.k[2]);
    EXPECT_EQ(k.k3, c.k[3]);
    EXPECT_EQ(k.k4, c.k[4]);
    EXPECT_EQ(k.k5, c.k[5]);
    // K5 is a gain on top of 1: 171 gives about 1.67 and -1 gives 254/255. The scaled coefficients
    // already include it.
    const float scale = c.k[5] / 255.0f + 1;
    EXPECT_FLOAT_EQ(k.scale, scale);
    EXPECT_FLOAT_EQ(k.k0Scaled, c.k[0] / 255.0f * scale);
    EXPECT_FLOAT_EQ(k.k3Scaled, c.k[3] / 255.0f * scale);
}
INSTANTIATE_TEST_SUITE_P(Cases, ConvertTable,
                         ::testing::Values(
                             // K0 0x1FF, K1 0x100, K2 0x0FF (low w0 nibble 7, top w1 bits 0x1F), K3
                             // 1, K4 0x180, K5 0xAB.
                             ConvertCase{0xEC3FF007, 0xF80700AB, {-1, -256, 255, 1, -128, 171}},
                             // K2 with only its sign bit (w0 bit 3): 0x100.
                             ConvertCase{0xEC000008, 0x00000000, {0, 0, -256, 0, 0, 0}},
                             ConvertCase{0xEC000000, 0x000001FF, {0, 0, 0, 0, 0, -1}}));

TEST_F(RdpTest, KeyAndColours) {
    Run(RdpSetKeyGB, 0xEA000000, 0x60003000);
    Run(RdpSetKeyR, 0xEB000000, 0x00009000);
    // Green comes from the top byte of its word and blue from bits 8 to 15, as does red in the
    // other command. The average is (96 + 48 + 144) / 3 = 96.
    EXPECT_EQ(g_rdp.keyG, 0x60);
    EXPECT_EQ(g_rdp.keyB, 0x30);
    EXPECT_EQ(g_rdp.keyR, 0x90);
    EXPECT_EQ(g_rdp.keyAverage, (0x60 + 0x30 + 0x90) / 3);
    EXPECT_FLOAT_EQ(g_rdp.keyAverageFloat, g_rdp.keyAverage / 255.0f);

    // Commands carry colours as RGBA and the state keeps ARGB, so alpha 0x44 moves to the front.
    // The low half of the first word holds the minimum level, 5, and the fraction, 0x40.
    Run(RdpSetPrimColor, 0xFA000540, 0x11223344);
    EXPECT_EQ(g_rdp.primitiveColor, 0x44112233u);
    EXPECT_EQ(g_rdp.primitiveMinLodLevel, 5u);
    EXPECT_EQ(g_rdp.primitiveLodFraction, 0x40u);
    EXPECT_EQ(GetPrimitiveColor(), 0x44112233u);

    g_primEnvColorChanged = 0;
    Run(RdpSetEnvColor, 0xFB000000, 0xFF000080);
    EXPECT_EQ(g_rdp.environmentColor, 0x80FF0000u);
    // The float array keeps the order red, green, blue, alpha, unlike the packed colour.
    EXPECT_FLOAT_EQ(g_rdp.environmentColorFloat[0], 1.0f);
    EXPECT_FLOAT_EQ(g_rdp.environmentColorFloat[3], 128 / 255.0f);
    EXPECT_EQ(g_primEnvColorChanged, 1);

    Run(RdpSetFillColor, 0xF7000000, 0xABCDF801); // 5551: red 31, alpha 1
    EXPECT_EQ(g_rdp.fillColorRaw, 0xABCDF801u);
    EXPECT_EQ(g_rdp.fillColorConverted, 0xFFFF0000u);

    Run(RdpSetFogColor, 0xF8000000, 0x10203040);
    EXPECT_EQ(g_rdp.fogColor, 0x40102030u);
    Run(RdpSetBlendColor, 0xF9000000, 0x000000A0);
    EXPECT_TRUE(render_->Has("SetAlphaThreshold 160"));
    Run(RdpSetPrimDepth, 0xEE000000, 0xFFFF0000);
    EXPECT_EQ(g_rdp.primitiveDepth, 0x7FFF);
}

TEST_F(RdpTest, FullSyncRaisesTheDisplayProcessorInterrupt) {
    // A static member that keeps bits raised by earlier tests, so it is cleared first. Bit 0x20 is
    // the display processor's interrupt.
    FakeHost::interruptsSeen = 0;
    Run(RdpFullSync, 0xE9000000, 0);
    EXPECT_TRUE(FakeHost::interruptsSeen & 0x20);
    EXPECT_EQ(g_runtimeState.rdpCycles, 80);
    Run(RdpPipeSync, 0xE7000000, 0);
    EXPECT_EQ(g_runtimeState.rdpCycles, 90);
}

TEST_F(RdpTest, ScissorStoresPixelsAndAdjustsForTheViWidth) {
    // The fields carry two fraction bits: 0x010 is 4, 0x4FC is 319 and 0x3BC is 239. The mode sits
    // in bits 24 and 25 of the second word.
    Run(RdpSetScissor, 0xED010020, 0x024FC3BC);
    EXPECT_EQ(g_rdpScissor.left, 4);
    EXPECT_EQ(g_rdpScissor.top, 8);
    EXPECT_EQ(g_rdpScissor.right, 319);
    EXPECT_EQ(g_rdpScissor.bottom, 239);
    EXPECT_EQ(g_rdpScissor.mode, 2u);

    g_pluginOptions.EnableHacks = 1;
    g_colorImage.width = 512;
    host_->vi[0] = 0; // every VI register 0
    for (uint32_t& v : host_->vi)
        v = 0;
    Run(RdpSetScissor, 0xED000000, 0x008003C0); // right 512, bottom 240
    EXPECT_EQ(g_rdpScissor.right, 512);         // VI width 0: left alone
    EXPECT_EQ(g_rdpScissor.bottom, 240);
    *g_hostInfo.viWidth = 640;
    Run(RdpSetScissor, 0xED000000, 0x008003C0);
    EXPECT_EQ(g_rdpScissor.right, 640);
    // When the VI width differs from the colour image's, the scissor takes the VI width and keeps
    // its pixel count: 512 x 240 = 640 x 192.
    EXPECT_EQ(g_rdpScissor.bottom, 512 * 240 / 640);
}

TEST_F(RdpTest, ColorImageUnchangedDoesNothing) {
    FakeContext context;
    g_graphicsContext = &context;
    g_effectiveGameOptions.frameBufferEmulationOn = 1;
    g_effectiveGameOptions.screenUpdate = 4;
    // The width field holds one less than the width, so 0x13F is 320; at size 2, two bytes per
    // pixel, a row takes 640 bytes.
    Run(RdpSetColorImage, 0xFF10013F, 0x00100000);
    ASSERT_EQ(emulator_.images.size(), 1u);
    EXPECT_EQ(emulator_.images[0].width, 320u);
    EXPECT_EQ(emulator_.images[0].size, 2u);
    EXPECT_EQ(emulator_.images[0].address, 0x100000u);
    EXPECT_EQ(emulator_.images[0].bytesPerRow, 640u);
    g_runtimeState.screenUpdateRequested = 1;
    g_deviceLog.Clear();
    // A game may set the same image repeatedly within a frame. The repeat must neither present nor
    // use up the pending request, which waits for the real change below.
    Run(RdpSetColorImage, 0xFF10013F, 0x00100000);
    EXPECT_EQ(emulator_.images.size(), 1u);
    EXPECT_EQ(g_deviceLog.presents, 0);
    EXPECT_EQ(g_runtimeState.screenUpdateRequested, 1);
    Run(RdpSetColorImage, 0xFF10013F, 0x00200000);
    EXPECT_EQ(emulator_.images.size(), 2u);
    EXPECT_EQ(g_deviceLog.presents, 1);
    EXPECT_EQ(g_runtimeState.screenUpdateRequested, 0);
    g_graphicsContext = nullptr;
}

TEST_F(RdpTest, ColorImageWithoutEmulationIsStoredDirectly) {
    g_runtimeState.drawnSinceColorImageChange = 1;
    g_runtimeState.colorImageOffscreen = 1;
    Run(RdpSetColorImage, 0xFF1803FF, 0x00300000); // 32-bit, 1024 wide
    EXPECT_TRUE(emulator_.calls.empty());
    EXPECT_EQ(g_colorImage.width, 1024u);
    EXPECT_EQ(g_colorImage.bytesPerRow, 4096u);
    EXPECT_EQ(g_colorImage.address, 0x300000u);
    EXPECT_EQ(g_runtimeState.drawnSinceColorImageChange, 0);
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 0);
}

TEST_F(RdpTest, PreviousDepthImageCountsForNineLists) {
    // Address 0x100000 is set at list 5 and replaced at list 10. It still counts as a depth image
    // up to list 19 and is dropped at 20, ten lists after the replacement.
    g_runtimeState.displayListCount = 5;
    Run(RdpSetDepthImage, 0xFE000000, 0x00100000);
    g_runtimeState.displayListCount = 10;
    Run(RdpSetDepthImage, 0xFE000000, 0x00200000);
    EXPECT_EQ(g_depthImage.address, 0x200000u);
    EXPECT_TRUE(IsDepthImageAddress(0x200000));
    for (uint32_t n = 11; n <= 19; n++) {
        g_runtimeState.displayListCount = n;
        EXPECT_TRUE(IsDepthImageAddress(0x100000)) << n;
    }
    g_runtimeState.displayListCount = 20;
    EXPECT_FALSE(IsDepthImageAddress(0x100000));
    EXPECT_TRUE(IsDepthImageAddress(0x200000));
    EXPECT_FALSE(IsDepthImageAddress(0));
    // The same address again keeps the records.
    Run(RdpSetDepthImage, 0xFE000000, 0x00200000);
    // If a repeat shifted the records, 0x200000 would fill both and the older address would be
    // lost.
    EXPECT_EQ(g_depthImageRecords[1].image.address, 0x100000u);
}

TEST_F(RdpTest, HandlersSitInEveryMap) {
    const CommandHandler* maps[] = {g_f3dCommandMap, g_f3dex1CommandMap, g_f3dex2CommandMap,
                                    g_s2dex2CommandMap};
    // Each map is filled by building it for a microcode type, so all the builds run before the
    // comparisons. The RDP commands keep the same index in each map compared.
    for (int type : {0, 1, 5, 3, 7})
        BuildCommandMap(type);
    for (const CommandHandler* map : maps) {
        EXPECT_EQ(map[0xF5], &RdpSetTile);
        EXPECT_EQ(map[0xF3], &RdpLoadBlock);
        EXPECT_EQ(map[0xEF], &RdpSetOtherMode);
        EXPECT_EQ(map[0xFF], &RdpSetColorImage);
        EXPECT_EQ(map[0xE4], &RdpTexRect);
        EXPECT_EQ(map[0xF6], &RdpFillRect);
    }
    EXPECT_EQ(g_s2dex1CommandMap[0xF0], &RdpLoadTlut);
}

} // namespace
