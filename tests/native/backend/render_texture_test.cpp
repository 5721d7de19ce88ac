// Render textures: preparation, activation, finishing, look-ups and back-buffer copies.
#include "frame_buffer_fixture.h"

#include "render/rsp_state.h"
#include "texture/memory_device_texture.h"

namespace {

// Follows off-screen images through their life as render textures. A change of colour image
// prepares a record, activation gives it a surface and binds it, and the next change of image
// finishes it: the texture is then kept with a checksum of its RDRAM, written back, or dropped.
// The helpers run these steps in that order and set the draw flags in between, since the flags
// decide what finishing does. Validating look-ups compare the checksum with RDRAM again and drop
// records that no longer match. The tests read the results from the global records and from the
// device log.
class RenderTextureTest : public FrameBufferTest {
  protected:
    void SetUp() override {
        FrameBufferTest::SetUp();
        g_effectiveGameOptions.renderToTextureLevel = 2;
        g_effectiveGameOptions.renderToTextureOn = 1;
        g_effectiveGameOptions.checkRenderTextures = 1;
        g_effectiveGameOptions.hideOffscreenDrawing = 0;
        g_runtimeState.displayListCount = 100; // past the start of the game
        // Source of the command stamps by which records are aged; a record prepared now is stamped
        // 1000.
        g_runtimeState.commandsRun = 1000;
        g_displayState.renderWidth = 960;
        g_displayState.renderHeight = 720;
        // A window of 320 x 240 N64 pixels at 3 window pixels each. Seeing 3 again after a render
        // texture shows that the window's scale was restored.
        g_displayState.scaleX = g_displayState.scaleY = 3.0f;
    }
    // Selects an off-screen 16-bit image `width` wide whose height the scissor gives.
    void SelectOffscreen(uint32_t address, uint32_t width, uint32_t height) {
        // The scissor has to be in place before the image changes, because the height is worked
        // out during that call.
        g_rdpScissor.right = int32_t(width);
        g_rdpScissor.bottom = int32_t(height);
        // With no display list on the stack there are no coming commands to look at, so the height
        // falls back to the current scissor, recorded as source 0xEE.
        gDlistStackPointer = -1;
        emulator_.OnColorImageChange(Image(address, width));
        // Gives each image a later stamp than the one before, so that the oldest record is well
        // defined.
        g_runtimeState.commandsRun += 10;
    }
    // Selects it and draws into it with a textured draw, as the drawing code does.
    RenderTextureRecord* DrawOffscreen(uint32_t address, uint32_t width, uint32_t height) {
        SelectOffscreen(address, width, height);
        emulator_.ActivateRenderTexture();
        // Both flags are needed: with only the first set, the texture counts as filled but not
        // textured and is dropped when it is finished.
        g_runtimeState.drewIntoRenderTexture = g_runtimeState.drewTexturedIntoRenderTexture = 1;
        return g_currentRenderTexture;
    }
    // Back to a main image (512 wide: always main); the render texture drawn is finished.
    void SelectMain(uint32_t address = 0x100000) {
        emulator_.OnColorImageChange(Image(address, 512));
    }
    int32_t InUse() const {
        int32_t n = 0;
        for (const RenderTextureRecord& r : g_renderTextures)
            n += r.inUse;
        return n;
    }
    // Compares the whole logged text, arguments included, so "ClearTargets 1" does not count
    // clears logged with another argument.
    int Calls(const std::string& call) const {
        int n = 0;
        for (const std::string& c : g_deviceLog.calls)
            n += c == call;
        return n;
    }
};

// With the option on, 64 x 48 is doubled to 128 x 96, and the buffer scale is the ratio of the two
// sizes.
TEST_F(RenderTextureTest, SmallImageGetsADoubleSizeSurfaceAndScales) {
    g_pluginOptions.DoubleSizeForSmallTxtrBuf = 1;
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->imageWidth, 64u);
    EXPECT_EQ(r->imageHeight, 48u);
    EXPECT_EQ(r->heightSource, 0xEEu);
    EXPECT_EQ(r->bufferWidth, 128u);
    EXPECT_EQ(r->bufferHeight, 96u);
    EXPECT_FLOAT_EQ(r->bufferScaleX, 2.0f);
    EXPECT_FLOAT_EQ(r->bufferScaleY, 2.0f);
    ASSERT_NE(r->surface, nullptr);
    EXPECT_EQ(r->surface->width, 128u);
    EXPECT_EQ(r->surface->height, 96u);
    EXPECT_TRUE(r->surface->IsBoundAsTarget());
    EXPECT_EQ(r->inUse, 1);
    EXPECT_EQ(r->cachedTexture.deviceTexture, r->surface->deviceTexture);
    // Stored one higher than the record's position, unlike currentRenderTextureIndex below, which
    // is the position itself.
    EXPECT_EQ(r->cachedTexture.renderTextureIndex, int32_t(r - g_renderTextures) + 1);
    EXPECT_EQ(emulator_.renderingToTexture, 1);
    EXPECT_EQ(emulator_.currentRenderTextureIndex, int32_t(r - g_renderTextures));
    // Drawing is scaled to the surface while it is bound.
    EXPECT_FLOAT_EQ(g_displayState.scaleX, 2.0f);
    EXPECT_EQ(g_displayState.windowViewportWidth, 128);
    EXPECT_EQ(g_runtimeState.drawnSinceColorImageChange, 1);
}

TEST_F(RenderTextureTest, HeightComesFromTheScissorCommandThatFollows) {
    // The low 12 bits of the second word are the bottom edge in quarter pixels: 0x3C0 = 960, and
    // 960 / 4 = 240.
    UpcomingList({{0xED000000, 0x004003C0}});
    // The current scissor differs on purpose: a height of 240 instead of 10 can only come from the
    // coming command.
    g_rdpScissor.right = 100;
    g_rdpScissor.bottom = 10;
    emulator_.OnColorImageChange(Image(0x300000, 320, 2, 2)); // CI: off-screen
    EXPECT_EQ(g_pendingRenderTexture.imageHeight, 240u);
    EXPECT_EQ(g_pendingRenderTexture.heightSource, 0xEDu);
    EXPECT_EQ(g_pendingRenderTexture.bufferWidth, 320u);
    EXPECT_EQ(g_pendingRenderTexture.frameStamp, 100u);
    EXPECT_EQ(g_pendingRenderTexture.commandStamp, 1000u);
}

TEST_F(RenderTextureTest, DepthImageSurfaceTakesTheScissorWidth) {
    // A colour image at the depth image's address gets a surface as wide as the scissor, 160,
    // rather than as wide as the image, 320.
    g_depthImage.address = 0x300000;
    UpcomingList({{0xED000000, 0x00280200}}); // scissor to 160 x 128
    g_rdpScissor.right = 160;
    emulator_.OnColorImageChange(Image(0x300000, 320, 1)); // 8-bit: off-screen
    ASSERT_EQ(g_runtimeState.renderTextureActive, 1);
    emulator_.ActivateRenderTexture();
    ASSERT_NE(g_currentRenderTexture, nullptr);
    ASSERT_NE(g_currentRenderTexture->surface, nullptr);
    EXPECT_EQ(g_currentRenderTexture->surface->width, 160u);
    EXPECT_EQ(g_currentRenderTexture->surface->height, 128u);
}

TEST_F(RenderTextureTest, FinishedRenderTextureIsKeptWithItsChecksumAndFoundByAddress) {
    WriteRdramWord(0x300000, 0x12345678);
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    EXPECT_EQ(emulator_.renderingToTexture, 0);
    EXPECT_EQ(Calls("Unbind"), 1);
    ASSERT_EQ(r->inUse, 1);
    EXPECT_EQ(r->checksum, emulator_.HashRenderTextureMemory(int32_t(r - g_renderTextures)));
    EXPECT_NE(r->checksum, 0u);
    EXPECT_EQ(r->checksumFrame, 100u);
    // Screen scale back to the window's.
    EXPECT_FLOAT_EQ(g_displayState.scaleX, 3.0f);
    // The image takes 64 * 48 * 2 = 6144 bytes: its last byte is found, the byte after it is not.
    EXPECT_EQ(emulator_.FindRenderTextureAt(0x300000 + 64 * 48 * 2 - 1, true),
              int32_t(r - g_renderTextures));
    EXPECT_EQ(emulator_.FindRenderTextureAt(0x300000 + 64 * 48 * 2, true), -1);
}

TEST_F(RenderTextureTest, ChangedRdramDropsARecordAndTheSearchGoesOn) {
    RenderTextureRecord* first = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    RenderTextureRecord* second =
        DrawOffscreen(0x300000 + 0x100, 64, 48); // overlaps: the first goes
    EXPECT_EQ(first->inUse, 0);
    SelectMain();
    // Two records holding the address: the older one, then a newer one behind it.
    RenderTextureRecord* later = DrawOffscreen(0x340000, 64, 48);
    SelectMain();
    ASSERT_EQ(second->inUse, 1);
    ASSERT_EQ(later->inUse, 1);
    *first = *second;
    // The copied pointer has to go, or dropping this record would delete the surface that the
    // second one still uses.
    first->surface = nullptr; // a copy without a surface of its own, looked at first
    first->image.address = 0x340000;
    // One flipped bit is enough to make the record fail its check without touching RDRAM.
    first->checksum ^= 1;
    // The records were checked at list 100, and a new list makes them due again. The search then
    // drops the copy and goes on to the later record, which still matches.
    g_runtimeState.displayListCount = 101;
    EXPECT_EQ(emulator_.FindRenderTextureAt(0x340010, true), int32_t(later - g_renderTextures));
    EXPECT_EQ(first->inUse, 0);
    // Without validation a record is taken as it is.
    WriteRdramWord(0x340000, 0xFFFFFFFF);
    EXPECT_EQ(emulator_.FindRenderTextureAt(0x340010, false), int32_t(later - g_renderTextures));
    g_runtimeState.displayListCount = 102; // checked once a list
    EXPECT_EQ(emulator_.FindRenderTextureAt(0x340010, true), -1);
    EXPECT_EQ(later->inUse, 0);
}

// Fills alone do not make a texture worth keeping: the record is freed and its surface deleted
// when the main image is selected.
TEST_F(RenderTextureTest, DrawingOnlyFillsDropsTheRenderTexture) {
    SelectOffscreen(0x300000, 64, 48);
    emulator_.ActivateRenderTexture();
    // Saved here because finishing ends the current render texture.
    const int32_t index = emulator_.currentRenderTextureIndex;
    g_runtimeState.drewIntoRenderTexture = 1; // a fill: not textured
    SelectMain();
    EXPECT_EQ(g_renderTextures[index].inUse, 0);
    EXPECT_EQ(g_renderTextures[index].surface, nullptr);
    EXPECT_EQ(g_deviceLog.surfacesDeleted, 1);
}

// Once the picture is in RDRAM the record is not kept, so its surface goes as well. Only
// previousRenderTextureIndex still tells which one it was.
TEST_F(RenderTextureTest, WriteBackPushesTheFinishedTextureIntoRdramAndFreesIt) {
    g_effectiveGameOptions.renderTextureWriteBack = 1;
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    const int32_t index = int32_t(r - g_renderTextures);
    SelectMain();
    EXPECT_EQ(Calls("WriteToRdram " + std::to_string(index)), 1);
    EXPECT_EQ(r->inUse, 0);
    EXPECT_EQ(r->surface, nullptr);
    EXPECT_EQ(emulator_.previousRenderTextureIndex, index);
}

TEST_F(RenderTextureTest, AnImageLeftUndrawnKeepsTheEarlierRenderTexture) {
    RenderTextureRecord* kept = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    ASSERT_EQ(kept->inUse, 1);
    // The new image only waits in the pending record until it is activated. Leaving it undrawn
    // must not finish or free the earlier texture in its place.
    SelectOffscreen(0x340000, 64, 48); // prepared, nothing drawn
    SelectMain();
    EXPECT_EQ(kept->inUse, 1);
    EXPECT_NE(kept->surface, nullptr);
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
}

// The same address and size overlap the old record completely, yet it must be reused and not
// dropped as overwritten. One surface made in total proves it.
TEST_F(RenderTextureTest, SameImageAgainReusesItsRecordAndSurface) {
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    RenderTextureSurface* surface = r->surface;
    SelectMain();
    RenderTextureRecord* again = DrawOffscreen(0x300000, 64, 48);
    EXPECT_EQ(again, r);
    EXPECT_EQ(again->surface, surface);
    EXPECT_EQ(g_deviceLog.surfacesMade, 1);
}

TEST_F(RenderTextureTest, DrawingIntoAMainImageDropsRenderTexturesItOverwrites) {
    RenderTextureRecord* r = DrawOffscreen(0x100100, 64, 48);
    SelectMain(0x100000); // 320 x 240 from 0x100000 covers it
    // Selecting the main image leaves the texture alone; it is dropped only when drawing starts,
    // which is why activation is also called for main images.
    ASSERT_EQ(r->inUse, 1);
    emulator_.ActivateRenderTexture();
    EXPECT_EQ(r->inUse, 0);
    EXPECT_EQ(g_recentColorImages[0]->address, 0x100000u);
}

TEST_F(RenderTextureTest, AllRecordsInUseRecycleTheOldestButNeverTheBoundOne) {
    for (uint32_t i = 0; i < uint32_t(kRenderTextureCount); i++) {
        // Images stand 0x2000 = 8192 bytes apart and take 6144 each, so none overlaps another and
        // drops it before all records are full.
        DrawOffscreen(0x200000 + i * 0x2000, 64, 48);
        SelectMain();
    }
    ASSERT_EQ(InUse(), kRenderTextureCount);
    // Records are handed out from the first one on, so record 0 holds the lowest stamp; the next
    // line makes sure of it.
    const int32_t oldest = 0;
    ASSERT_EQ(g_renderTextures[oldest].image.address, 0x200000u);
    RenderTextureRecord* r = DrawOffscreen(0x380000, 64, 48);
    EXPECT_EQ(r, &g_renderTextures[oldest]);
    EXPECT_EQ(InUse(), kRenderTextureCount);
    // While it is bound, no other choice takes it.
    for (RenderTextureRecord& other : g_renderTextures)
        other.commandStamp = 5000;
    // The bound record now looks by far the oldest, so only the rule that a bound one is skipped
    // can keep it from being picked.
    r->commandStamp = 1;
    EXPECT_NE(emulator_.PickRenderTextureSlot(), oldest);
    EXPECT_TRUE(r->surface->IsBoundAsTarget());
}

// Covers both ways to fail, making the surface and binding it. Either one must leave no record in
// use and the image drawn to the window.
TEST_F(RenderTextureTest, FailedSurfaceDrawsTheImageWithoutARenderTexture) {
    g_rsp.viewportUlx = g_rsp.viewportUly = 0;
    g_rsp.viewportWidth = 320;
    g_deviceLog.failSurfaces = true;
    SelectOffscreen(0x300000, 64, 48);
    emulator_.ActivateRenderTexture();
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    EXPECT_EQ(emulator_.renderingToTexture, 0);
    EXPECT_EQ(g_currentRenderTexture, nullptr);
    EXPECT_EQ(InUse(), 0);
    // The window's viewport again: 320 N64 pixels at 3 window pixels each.
    EXPECT_EQ(g_displayState.windowViewportWidth, 960);
    g_deviceLog.failSurfaces = false;
    // The surface is now made but cannot be bound, so it has to be deleted again. The first
    // failure made none, hence a count of 1 at the end.
    g_deviceLog.failBind = true;
    SelectOffscreen(0x340000, 64, 48);
    emulator_.ActivateRenderTexture();
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    EXPECT_EQ(InUse(), 0);
    EXPECT_EQ(g_deviceLog.surfacesDeleted, 1);
}

TEST_F(RenderTextureTest, RevalidationDropsRecordsWhoseRdramChanged) {
    g_pluginOptions.SaveVRAM = 1;
    RenderTextureRecord* a = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    RenderTextureRecord* b = DrawOffscreen(0x340000, 64, 48);
    SelectMain();
    // A new list makes both records due for a check. The first passes and is stamped 101, which
    // shows that it was looked at and not just skipped.
    g_runtimeState.displayListCount = 101;
    // Byte 200 is well within the second image's 6144 bytes; the first image's memory stays as it
    // was.
    WriteRdramWord(0x340000 + 200, 0xCAFEF00D);
    emulator_.RevalidateRenderTextures();
    EXPECT_EQ(a->inUse, 1);
    EXPECT_EQ(a->checksumFrame, 101u);
    EXPECT_EQ(b->inUse, 0);
}

TEST_F(RenderTextureTest, LoadingAsATileCopiesFromTheRecordHoldingTheAddress) {
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    CachedTexture entry{};
    entry.key.address = 0x300080;
    // With -1 the record is looked up by address: 0x300080 is 128 bytes in, the start of the
    // second row. The next call names the record directly.
    emulator_.LoadRenderTextureAsTile(&entry, -1);
    emulator_.LoadRenderTextureAsTile(&entry, int32_t(r - g_renderTextures));
    EXPECT_EQ(Calls("CopyIntoCachedTexture"), 2);
    entry.key.address = 0x380000;
    // No record holds this address, so nothing is copied and the count stays at 2.
    emulator_.LoadRenderTextureAsTile(&entry, 25);
    EXPECT_EQ(Calls("CopyIntoCachedTexture"), 2);
}

TEST_F(RenderTextureTest, DroppedRenderTextureIsForgottenByTheTilesBoundToIt) {
    RenderTextureRecord* r = DrawOffscreen(0x300000, 64, 48);
    SelectMain();
    // Binds tile 0 to the render texture by hand. The drop has to clear both pointers, since they
    // would otherwise refer to a deleted texture and a freed record.
    g_tileTextures[0].textureObject = r->cachedTexture.deviceTexture;
    g_tileTextures[0].cacheEntry = &r->cachedTexture;
    // Cleared first, so that the 1 checked below can only come from the drop.
    g_textureStateChanged = 0;
    emulator_.DropRenderTexture(int32_t(r - g_renderTextures));
    EXPECT_EQ(g_tileTextures[0].textureObject, nullptr);
    EXPECT_EQ(g_tileTextures[0].cacheEntry, nullptr);
    EXPECT_EQ(g_textureStateChanged, 1);
}

TEST_F(RenderTextureTest, NewRenderTextureIsClearedToTheFillColourWhenAsked) {
    g_gameHackId = 4;
    g_effectiveGameOptions.renderToTextureLevel = 2;
    DrawOffscreen(0x300000, 100, 48); // game 4, 64 < width < 300: cleared to 0
    EXPECT_EQ(Calls("ClearTargets 1"), 1);
    DrawOffscreen(0x300000, 64,
                  48); // the same address, another width: cleared with the fill colour
    EXPECT_EQ(g_effectiveGameOptions.clearNewRenderTexture, 1);
    EXPECT_EQ(Calls("ClearTargets 1"), 2);
    // Without the game setting, a new texture of the same width of 100 is not cleared, so the
    // count stays at 2.
    g_gameHackId = 0;
    SelectMain();
    DrawOffscreen(0x340000, 100, 48);
    EXPECT_EQ(Calls("ClearTargets 1"), 2);
}

TEST_F(RenderTextureTest, BackBufferIsCopiedIntoARenderTextureWithoutWriteBack) {
    emulator_.MoveColorImageToFront(Image(0x100000, 320));
    // Moves the first image to index 1, the index passed to PreserveBackBuffer.
    emulator_.MoveColorImageToFront(Image(0x180000, 320));
    emulator_.PreserveBackBuffer(1, nullptr, false);
    EXPECT_EQ(Presents(), 1);
    ASSERT_EQ(emulator_.grabs.size(), 1u);
    const RenderTextureRecord& r = g_renderTextures[emulator_.grabs[0]];
    EXPECT_EQ(r.image.address, 0x100000u);
    EXPECT_EQ(r.heightSource, 1u);
    EXPECT_EQ(r.imageWidth, 320u);
    EXPECT_EQ(r.imageHeight, 240u);
    // The copy keeps the window's resolution, 320 * 3 by 240 * 3, while the image size stays in
    // N64 pixels.
    EXPECT_EQ(r.bufferWidth, 960u);
    EXPECT_EQ(r.bufferHeight, 720u);
    ASSERT_NE(r.surface, nullptr);
    EXPECT_EQ(r.surface->usage, kSurfaceUsageBackBufferCopy);
    EXPECT_EQ(r.checksumFrame, 100u);
    // Marked as copied although RDRAM received nothing: the texture now holds the picture.
    EXPECT_EQ(g_recentColorImages[1]->copiedBack, 1);
    EXPECT_TRUE(emulator_.writeBacks.empty());
    // With write-back (or forced) the picture goes into RDRAM instead, presented around it.
    g_effectiveGameOptions.frameBufferWriteBack = 1;
    // The image is already marked as copied, but this call still writes it back. One present
    // before and one after bring the total from 1 to 3.
    emulator_.PreserveBackBuffer(1, nullptr, false);
    EXPECT_EQ(Presents(), 3);
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    EXPECT_EQ(emulator_.writeBacks[0].address, 0x100000u);
}

TEST_F(RenderTextureTest, VideoWidthImageIsWrittenBackAtTheScreenSize) {
    g_effectiveGameOptions.frameBufferWriteBack = 1;
    // Differs from the image's 320 x 240, so the size written back shows which of the two was
    // used.
    g_displayState.n64WidthPixels = 300;
    g_displayState.n64HeightPixels = 220;
    emulator_.MoveColorImageToFront(Image(0x100000, 320)); // 320 = the VI width
    emulator_.PreserveBackBuffer(0, nullptr, false);
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    EXPECT_EQ(emulator_.writeBacks[0].width, 300u);
    EXPECT_EQ(emulator_.writeBacks[0].height, 220u);
    // Index 0 is written back without a present, unlike index 1 in the test above.
    EXPECT_EQ(Presents(), 0);
}

} // namespace
