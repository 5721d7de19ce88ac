// Whole S2DEX display lists through the engine and the real texture cache: hostile
// records end the list normally, with the RDP and RSP interrupts; a background read with
// the frame-buffer emulation on leaves the RDRAM below the screen alone.
#include "dlist/microcode_detect.h"
#include "memory_back_buffer.h"
#include "s2dex_fixture.h"

namespace {

constexpr uint32_t kRdramEnd = 0x400000;
constexpr uint32_t kList = 0x10000;

class S2dexListTest : public S2dexTest {
  protected:
    void SetUp() override {
        S2dexTest::SetUp();
        g_drawTextureCache = &g_textureCache;
        g_colorImage = {0, 2, 320, 0x200000, 640};
        g_fakeCombiner->UseTextures(true, false);
    }
    void TearDown() override {
        g_textureCache.FreeAll();
        S2dexTest::TearDown();
    }
    // Runs `commands` as the list of microcode `type`; the interrupt bits the host saw.
    uint32_t RunList(int32_t type, const std::vector<std::pair<uint32_t, uint32_t>>& commands) {
        g_runtimeState.microcodeSelectedLatch = 0;
        SelectMicrocode(type, 0x1000, 0x2000, 0x800);
        g_currentMicrocode.microcodeAddress = 0x1000;
        uint8_t* task = host_->dmem + kTaskRecordDmemOffset;
        const uint32_t words[] = {0x1000, 0x1000, 0x2000, 0x800};
        std::memcpy(task + kTaskMicrocodeAddress, words, sizeof words);
        std::memcpy(task + kTaskDisplayListAddress, &kList, 4);
        uint32_t at = kList;
        for (const auto& c : commands) {
            Put(at, c.first, c.second);
            at += 8;
        }
        FakeHost::interruptsSeen = 0;
        RunDisplayList(task);
        return FakeHost::interruptsSeen;
    }

    // Hostile and sound records the lists point at.
    void PutRecords() {
        PutBackground(0x20000, MakeBackground(0, 0));
        BackgroundRecord huge = MakeBackground(0, 0);
        huge.imageW = huge.imageH = huge.frameW = huge.frameH = 0xFFFF;
        huge.scaleW = huge.scaleH = 0;
        PutBackground(0x20040, huge);
        BackgroundRecord noFrame = MakeBackground(64, 64, 0x100000);
        noFrame.frameW = 0;
        PutBackground(0x20080, noFrame);
        BackgroundRecord wrapping = MakeBackground(16, 16, 0x100000, 2, 0);
        wrapping.imageX = 8 * 32;
        wrapping.paletteNumber = 15;
        wrapping.frameW = wrapping.frameH = 0xFFF0; // wraps many times over
        PutBackground(0x200C0, wrapping);

        ObjectFields zeroScale;
        zeroScale.widthField = 31;
        zeroScale.heightField = 31;
        zeroScale.imageW = 8 * 32;
        zeroScale.imageH = 8 * 32;
        zeroScale.scaleW = 0;
        PutObject(0x21000, MakeObject(zeroScale));
        ObjectFields wide;
        wide.widthField = wide.heightField = 0xFFFF;
        wide.imageW = wide.imageH = 0xFFFF;
        wide.tmem = 0xFFFF;
        wide.image = 0xFFFFFFFF;
        PutObject(0x21040, MakeObject(wide));
        ObjectFields block;
        block.type = kObjectTextureBlock;
        block.imageW = block.imageH = 0x8000;
        block.heightField = 0;
        PutObject(0x21080, MakeObject(block));
        ObjectFields sound;
        sound.widthField = 31;
        sound.heightField = 31;
        sound.imageW = sound.imageH = 8 * 32;
        sound.format = 2;
        sound.size = 1;
        PutObject(0x210C0, MakeObject(sound));
        ObjectFields palette;
        palette.type = kObjectTexturePalette;
        palette.image = kRdramEnd - 2;
        palette.widthField = 0xFFFF;
        PutObject(0x21100, MakeObject(palette));
        // A matrix with base scales of 0.
        uint8_t matrix[24] = {};
        PutBytes(0x22000, matrix, 24);
    }
};

TEST_F(S2dexListTest, HostileS2dex2ListEndsWithBothInterrupts) {
    PutRecords();
    const uint32_t seen = RunList(3, {
                                         {0xDC170000, 0x80022000}, // matrix of base scales 0
                                         {0x0A000000, 0x20000},    // background 0 x 0
                                         {0x0A000000, 0x20040},    // background 16383 x 16383
                                         {0x09000000, 0x20040},    // and scaled by 0
                                         {0x0A000000, 0x20080},    // frame of width 0
                                         {0x0A000000, 0x200C0},    // wrapping CI4 background
                                         {0x0A000000, kRdramEnd - 8},
                                         {0x09000000, kRdramEnd - 8},
                                         {0x07000000, 0x21000}, // scale 0
                                         {0x08000000, 0x21000},
                                         {0x06000000, 0x21000},
                                         {0x07000000, 0x21040}, // everything at its widest
                                         {0x06000000, 0x21080}, // block of line 0
                                         {0x05000000, 0x21100}, // palette past the end
                                         {0x05000000, 0x210C0}, // sound CI8 texture
                                         {0x01000000, 0x21018}, // its rectangle
                                         {0x01000000, kRdramEnd - 8},
                                         {0x02000000, kRdramEnd - 8},
                                         {0x06000000, kRdramEnd - 40},
                                         {0x05000000, kRdramEnd - 8},
                                         {0xDC170000, 0x80FFFFF8},
                                         {0xE9000000, 0},
                                         {0xDF000000, 0},
                                     });
    EXPECT_EQ(seen, 0x21u);
    EXPECT_EQ(gDlistStackPointer, -1);
    EXPECT_FALSE(image_->rects.empty()); // the sound images were drawn
}

TEST_F(S2dexListTest, HostileS2dex1ListEndsWithBothInterrupts) {
    PutRecords();
    const uint32_t seen = RunList(7, {
                                         {0x05170000, 0x22000},
                                         {0x02000000, 0x20000},
                                         {0x02000000, 0x20040},
                                         {0x01000000, 0x20040},
                                         {0x02000000, 0x200C0},
                                         {0x02000000, kRdramEnd - 8},
                                         {0xC3000000, 0x21000},
                                         {0xC4000000, 0x21000},
                                         {0xC2000000, 0x21040},
                                         {0xC1000000, 0x210C0},
                                         {0x03000000, 0x21018},
                                         {0xB2000000, 0x21018}, // R form, base scales 0
                                         {0x04000000, 0x21000},
                                         {0xB1000000, 5},
                                         {0xE4000000, 0}, // no half command follows
                                         {0xB0000000, 0},
                                         {0xE9000000, 0},
                                         {0xB8000000, 0},
                                     });
    EXPECT_EQ(seen, 0x21u);
    EXPECT_EQ(gDlistStackPointer, -1);
    EXPECT_FALSE(image_->rects.empty());
}

// A game's first list at "Basic Framebuffer": the textures are looked for in the recent
// colour images. The screen image at 0x100000 is 320 x 240; the background's texels lie
// 0x40000 bytes on, below its last row but inside the 640 rows of the renderer's scissor
// before the list sets its own.
class S2dexFrameBufferListTest : public S2dexListTest {
  protected:
    static constexpr uint32_t kScreen = 0x100000;
    static constexpr uint32_t kTexels = 0x140000;
    static constexpr uint32_t kRecord = 0x150000;
    static constexpr uint16_t kGreen = 0x07C1;

    void SetUp() override {
        S2dexListTest::SetUp();
        g_frameBufferEmulator = &fb_;
        fb_.ResetTracking();
        fb_.SetBackBuffer(640, 480, 0xFF0000FF); // blue: any write-back shows
        EffectiveGameOptions& e = g_effectiveGameOptions;
        e.frameBufferLevel = 2;
        e.frameBufferEmulationOn = e.checkFrameBufferTextures = e.hideOffscreenDrawing = 1;
        e.screenUpdate = 1;
        g_displayState.renderWidth = 640;
        g_displayState.renderHeight = 480;
        g_colorImage = ImageDescriptor{};
        g_rdpScissor = RdpScissor{};
        g_rdpScissor.right = g_rdpScissor.bottom = 640;
        // The video interface shows a 320 x 240 picture.
        host_->vi[1] = kScreen + 640;
        host_->vi[2] = 320;
        host_->vi[9] = 0x006C02EC;
        host_->vi[10] = 0x002501FF;
        host_->vi[12] = 0x200;
        host_->vi[13] = 0x400;
        for (uint32_t i = 0; i < 64 * 32; i++)
            WriteRdramHalf(kTexels + 2 * i, kGreen);
        PutBackground(kRecord, MakeBackground(64, 32, kTexels));
    }
    void TearDown() override {
        fb_.ResetTracking();
        S2dexListTest::TearDown();
    }
    uint32_t GreenTexels() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < 64 * 32; i++)
            n += ReadRdramHalf(kTexels + 2 * i) == kGreen;
        return n;
    }

    MemoryBackBufferEmulator fb_;
};

TEST_F(S2dexFrameBufferListTest, BackgroundBelowTheScreenImageIsReadFromRdramUntouched) {
    const std::pair<uint32_t, uint32_t> fill[] = {
        {0xEF300000, 0},                               // fill cycle
        {0xF7000000, 0x003F003F},                      // blue
        {0xF6000000 | (319u << 14) | (239u << 2), 0}}; // the whole screen
    for (const bool fillFirst : {true, false}) {
        SCOPED_TRACE(fillFirst ? "a fill first" : "the background first");
        g_runtimeState.displayListCount = 0;
        for (int i = 0; i < kRecentColorImageCount; i++) {
            g_colorImageRecords[i] = ColorImageRecord{};
            g_recentColorImages[i] = &g_colorImageRecords[i];
        }
        g_colorImage = ImageDescriptor{};
        g_rdpScissor.right = g_rdpScissor.bottom = 640;
        g_textureCache.FreeAll();
        image_->rects.clear();
        std::vector<std::pair<uint32_t, uint32_t>> list = {
            {0xFF10013F, kScreen},                        // RGBA16, 320 wide
            {0xED000000, (320u * 4 << 12) | (240u * 4)}}; // scissor 320 x 240
        if (fillFirst) list.insert(list.end(), std::begin(fill), std::end(fill));
        list.push_back({0xEF200000, 0}); // copy cycle
        list.push_back({0x0A000000, kRecord});
        list.push_back({0xDF000000, 0});
        RunList(3, list);
        ASSERT_EQ(g_displayState.n64HeightPixels, 240u);
        EXPECT_EQ(g_recentColorImages[0]->address, kScreen);
        EXPECT_EQ(g_recentColorImages[0]->height, 240u);
        EXPECT_TRUE(fb_.writeBacks.empty());
        EXPECT_EQ(GreenTexels(), 64u * 32u);
        ASSERT_EQ(image_->rects.size(), 1u);
        EXPECT_EQ(image_->rects[0].x1, 64.0f);
    }
}

} // namespace
