// Colour-image records, displayed addresses and the decisions at a colour-image change.
#include "frame_buffer_fixture.h"

namespace {

using ColorImageTest = FrameBufferTest;

// An 8-bit image, or one 190 pixels wide, is off-screen even at an address shown recently. The
// list count stays above 20 throughout, because up to there an unshown image can pass as main.
TEST_F(ColorImageTest, ImageShownFiveFramesAgoIsMainNarrowOrEightBitIsNot) {
    g_runtimeState.displayListCount = 30;
    emulator_.MoveColorImageToFront(Image(0x100000, 320));
    // The count goes back to 25 only to stamp the address with that frame; at 30 it is then five
    // frames old.
    g_runtimeState.displayListCount = 25;
    emulator_.NoteDisplayedAddress(0x100000);
    g_runtimeState.displayListCount = 30;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 0);
    EXPECT_EQ(g_colorImage.address, 0x100000u);
    emulator_.OnColorImageChange(Image(0x100000, 320, 1));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
    EXPECT_EQ(g_runtimeState.previousColorImageOffscreen, 1);
    emulator_.OnColorImageChange(Image(0x100000, 190));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
    // Shown 20 frames before: no longer recent.
    g_runtimeState.displayListCount = 45;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
}

// At list 100 an image 512 wide is main although its address was never displayed, while one 320
// wide is not. The early allowance includes list 20 and ends at 21. Each call uses a new address,
// so no earlier record can decide the result.
TEST_F(ColorImageTest, WideImageIsMainAndEarlyFramesTakeAnyLikelyImage) {
    g_runtimeState.displayListCount = 100;
    emulator_.OnColorImageChange(Image(0x200000, 512));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 0);
    emulator_.OnColorImageChange(Image(0x300000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
    g_runtimeState.displayListCount = 20;
    emulator_.OnColorImageChange(Image(0x340000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 0);
    g_runtimeState.displayListCount = 21;
    emulator_.OnColorImageChange(Image(0x380000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
}

TEST_F(ColorImageTest, ImageAFewRowsAboveADisplayedAddressIsRecent) {
    g_runtimeState.displayListCount = 50;
    // The displayed address lies 960 above the image, which is three widths of 320. The distance
    // is counted in widths, not in bytes per row: from 0x100000 - 640 it is 1600, five widths and
    // too far, and from 0x100002 it is 958, which 320 does not divide.
    emulator_.NoteDisplayedAddress(0x100000 + 3 * 320);
    EXPECT_TRUE(emulator_.IsAddressShownRecently(0x100000, 320));
    EXPECT_FALSE(emulator_.IsAddressShownRecently(0x100000 - 2 * 320, 320)); // 5 widths away
    EXPECT_FALSE(emulator_.IsAddressShownRecently(0x100002, 320));           // not a multiple
    EXPECT_FALSE(emulator_.IsAddressShownRecently(0x100000, 0));             // no width to count in
}

// At list 50 the early allowance is over and nothing was displayed, so only the match with the
// depth address can make this image main. The upcoming commands then decide whether it is being
// cleared or drawn to.
TEST_F(ColorImageTest, DepthImageClearKeepsTheImageMainOtherDrawingMakesItOffscreen) {
    g_runtimeState.displayListCount = 50;
    g_depthImage.address = 0x200000;
    // The rectangle's lower right corner is in quarter pixels: 320 becomes 0x500 and 240 becomes
    // 0x3C0, which gives 0xF65003C0.
    const uint32_t depthFill = 0xFFFCFFFC,
                   fullFill0 = 0xF6000000u | ((320u << 2) << 12) | (240u << 2);
    UpcomingList({{0xF7000000, depthFill}, {fullFill0, 0}});
    emulator_.OnColorImageChange(Image(0x200000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 0);
    // Makes the next call come from a different address again; otherwise the depth image would
    // still be the current one.
    g_colorImage.address = 0;
    UpcomingList({{0xF7000000, 0x07C107C1}, {fullFill0, 0}});
    emulator_.OnColorImageChange(Image(0x200000, 320));
    EXPECT_EQ(g_runtimeState.colorImageOffscreen, 1);
    EXPECT_EQ(g_runtimeState.previousColorImageOffscreen, 1);
}

// The fixture leaves the list count at 1, so images 320 wide count as main without having been
// displayed. Each change to a main image other than the last one presents the image that is being
// left: A on the way to B, then B on the way back to A.
TEST_F(ColorImageTest, ScreenUpdateAtColorImageChangePresentsOnABA) {
    g_effectiveGameOptions.screenUpdate = 3;
    g_runtimeState.lastColorImageAddress = 0x100000;
    emulator_.OnColorImageChange(Image(0x180000, 320)); // B
    emulator_.OnColorImageChange(Image(0x100000, 320)); // A
    EXPECT_EQ(Presents(), 2);
    // The origin is that of the image just finished, B, while lastColorImageAddress already names
    // the new one.
    EXPECT_EQ(g_runtimeState.viOriginBase, 0x180000u);
    EXPECT_EQ(g_runtimeState.lastColorImageAddress, 0x100000u);
    g_runtimeState.displayListCount = 100; // off-screen now: nothing presented, nothing noted
    emulator_.OnColorImageChange(Image(0x300000, 64));
    EXPECT_EQ(Presents(), 2);
    EXPECT_EQ(g_runtimeState.lastColorImageAddress, 0x100000u);
}

// There is no earlier main image whose picture could be presented, so the change only stores the
// address for the next one.
TEST_F(ColorImageTest, FirstMainImageOnlyNotesItsAddress) {
    g_effectiveGameOptions.screenUpdate = 3;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(Presents(), 0);
    EXPECT_EQ(g_runtimeState.lastColorImageAddress, 0x100000u);
}

// With an interval of 1, a list count divisible by 2 writes back: 7 does not, 8 does.
TEST_F(ColorImageTest, PeriodicWriteBackRunsOnEveryIntervalPlusOneList) {
    g_effectiveGameOptions.writeBackEveryFrame = 1;
    g_effectiveGameOptions.writeBackInterval = 1;
    g_runtimeState.lastColorImageAddress = 0x100000;
    g_runtimeState.displayListCount = 7;
    emulator_.OnColorImageChange(Image(0x180000, 320));
    EXPECT_TRUE(emulator_.writeBacks.empty());
    // The address moves on even when nothing is written, so the write at list 8 takes the image
    // left then, 0x180000, and not the older 0x100000.
    EXPECT_EQ(g_runtimeState.lastColorImageAddress, 0x180000u);
    g_runtimeState.displayListCount = 8;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    // A reference into the vector, to be read before another change can add an element and move
    // the storage.
    const RdramWriteBack& w = emulator_.writeBacks[0];
    EXPECT_EQ(w.address, 0x180000u);
    EXPECT_EQ(w.width, 320u);
    EXPECT_EQ(w.height, 240u);
    // The source is the 640 x 480 back buffer, scaled down by 2 to the 320 x 240 of the image in
    // RDRAM.
    EXPECT_EQ(w.sourceWidth, 640u);
    EXPECT_EQ(w.sourceHeight, 480u);
    EXPECT_EQ(w.startAddress, kWholeImage);
    EXPECT_EQ(w.byteCount, kWholeImage);
    EXPECT_EQ(w.pitch, 0u);
    EXPECT_EQ(w.surfaceFormat, kSurfaceFormatArgb);
    EXPECT_EQ(g_runtimeState.lastColorImageAddress, 0x100000u);
    // The same address again: nothing to write.
    g_runtimeState.displayListCount = 10;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(emulator_.writeBacks.size(), 1u);
}

// The list holds pointers, and a move reorders the pointers without copying records. That is why
// the test compares addresses of records: a known image keeps its record, and a new one takes over
// the record at the end.
TEST_F(ColorImageTest, RecentImagesMoveToTheFrontAndTheOldestIsRecycled) {
    g_runtimeState.commandsRun = 77;
    for (uint32_t i = 0; i < 5; i++)
        emulator_.MoveColorImageToFront(Image(0x100000 + i * 0x40000, 320));
    // The five addresses run from 0x100000 to 0x200000 in steps of 0x40000, the latest in front.
    // Entry 2 is therefore 0x180000, the image moved next.
    EXPECT_EQ(g_recentColorImages[0]->address, 0x200000u);
    EXPECT_EQ(g_recentColorImages[4]->address, 0x100000u);
    g_recentColorImages[2]->copiedBack = 1;
    ColorImageRecord* third = g_recentColorImages[2];
    emulator_.MoveColorImageToFront(Image(0x180000, 320, 2));
    EXPECT_EQ(g_recentColorImages[0], third);
    // Coming to the front again clears the mark, as the image is about to be drawn over.
    EXPECT_EQ(third->copiedBack, 0);
    EXPECT_EQ(g_recentColorImages[1]->address, 0x200000u);
    ColorImageRecord* oldest = g_recentColorImages[4];
    // A marker: the recycled record gets new values in its other checked fields but keeps this
    // checksum.
    oldest->checksum = 1234;
    emulator_.MoveColorImageToFront(Image(0x380000, 64, 1, 2));
    ColorImageRecord& r = *g_recentColorImages[0];
    EXPECT_EQ(&r, oldest);
    EXPECT_EQ(r.address, 0x380000u);
    EXPECT_EQ(r.format, 2u);
    EXPECT_EQ(r.sizeCode, 1u);
    EXPECT_EQ(r.width, 64u);
    EXPECT_EQ(r.height, 240u);
    // Size code 1 is one byte a pixel, so the image takes 64 x 240 = 15360 bytes. The lookup below
    // finds its last byte and misses the one after it.
    EXPECT_EQ(r.memorySize, 64u * 240);
    EXPECT_EQ(r.screenWidth, 320u);
    EXPECT_EQ(r.screenHeight, 240u);
    EXPECT_EQ(r.frameSet, 1u);
    EXPECT_EQ(r.commandStamp, 77u);
    EXPECT_EQ(r.checksum, 1234u);
    EXPECT_EQ(emulator_.FindColorImageContaining(0x380000 + 64 * 240 - 1), 0);
    EXPECT_EQ(emulator_.FindColorImageContaining(0x380000 + 64 * 240), -1);
    // The front image again: nothing changes, not even its stamps.
    g_runtimeState.commandsRun = 99;
    emulator_.MoveColorImageToFront(Image(0x380000, 64, 1, 2));
    EXPECT_EQ(r.commandStamp, 77u);
}

// The loop fills entries 0 to 4 with frames 10 to 14. Renewing 0x101000 lifts entry 1 to frame 20,
// so the next two new addresses replace entry 0 (frame 10) and then entry 2 (frame 12), passing
// over entry 1.
TEST_F(ColorImageTest, DisplayedAddressesReplaceTheOldest) {
    for (uint32_t i = 0; i < 5; i++) {
        g_runtimeState.displayListCount = 10 + i;
        emulator_.NoteDisplayedAddress(0x100000 + i * 0x1000);
    }
    g_runtimeState.displayListCount = 20;
    emulator_.NoteDisplayedAddress(0x101000); // known: its frame is renewed
    g_runtimeState.displayListCount = 21;
    emulator_.NoteDisplayedAddress(
        0xB00000); // 0x300000 in 4 MB: new, in place of the oldest (frame 10)
    EXPECT_EQ(g_displayedAddresses[0].address, 0x300000u);
    EXPECT_EQ(g_displayedAddresses[0].frame, 21u);
    emulator_.NoteDisplayedAddress(0x120000);
    EXPECT_EQ(g_displayedAddresses[2].address, 0x120000u); // the smallest frame (12) was in entry 2
    EXPECT_EQ(g_displayedAddresses[1].frame, 20u);
}

// The origin need not equal the start of an image. Here it lies 640 bytes in, one row of 320
// 16-bit pixels, and still marks the record behind the front one; the front image at 0x200000
// stays unmarked.
TEST_F(ColorImageTest, DisplayedOriginMarksTheRecordsShowingIt) {
    emulator_.MoveColorImageToFront(Image(0x100000, 320));
    emulator_.MoveColorImageToFront(Image(0x200000, 320));
    g_runtimeState.displayListCount = 9;
    emulator_.NoteDisplayedAddress(0x100000 + 640); // one VI line into the first image
    EXPECT_EQ(g_recentColorImages[1]->frameDisplayed, 9u);
    EXPECT_EQ(g_recentColorImages[0]->frameDisplayed, 0u);
}

TEST_F(ColorImageTest, RenderTextureLevelZeroNeverPreparesOneLevelOneDoes) {
    // Past the early lists, so that an image 64 wide is off-screen and a candidate for a render
    // texture.
    g_runtimeState.displayListCount = 100;
    emulator_.OnColorImageChange(Image(0x300000, 64));
    EXPECT_EQ(g_runtimeState.renderTextureActive, 0);
    g_effectiveGameOptions.renderToTextureLevel = 1;
    emulator_.OnColorImageChange(Image(0x340000, 64));
    EXPECT_EQ(g_runtimeState.renderTextureActive, 1);
    EXPECT_EQ(g_pendingRenderTexture.image.address, 0x340000u);
    EXPECT_EQ(g_pendingRenderTexture.imageWidth, 64u);
    // Game 1 keeps the image off the render textures.
    g_gameHackId = 1;
    // Zero stays here only if the next change prepares nothing.
    g_pendingRenderTexture.image.address = 0;
    emulator_.OnColorImageChange(Image(0x380000, 64));
    EXPECT_EQ(g_runtimeState.renderTextureActive, 1);
    EXPECT_EQ(g_pendingRenderTexture.image.address, 0u);
}

// Without render textures the change itself puts the image in front. At level 2 the front stays at
// the old image until ActivateRenderTexture, which is called for drawing, records the new one.
TEST_F(ColorImageTest, MainImagesAreRecordedAtTheChangeOnlyWithoutRenderTextures) {
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(g_recentColorImages[0]->address, 0x100000u);
    g_effectiveGameOptions.renderToTextureLevel = 2;
    emulator_.OnColorImageChange(Image(0x180000, 320));
    EXPECT_EQ(g_recentColorImages[0]->address, 0x100000u);
    // Drawing records it.
    emulator_.ActivateRenderTexture();
    EXPECT_EQ(g_recentColorImages[0]->address, 0x180000u);
    EXPECT_EQ(g_runtimeState.drawnSinceColorImageChange, 1);
}

TEST_F(ColorImageTest, MainImageIsRecordedNoTallerThanTheScreenThenWithTheScissorItIsDrawnWith) {
    // A game's first list: the renderer's scissor of 640 x 640 is in force at the change.
    g_rdpScissor.right = g_rdpScissor.bottom = 640;
    // The limit for the height at the change: the scissor's 640 rows are cut to 240. A record of
    // 640 rows would claim memory far beyond the picture, and FindColorImageContaining would match
    // addresses that do not belong to it.
    g_displayState.n64HeightPixels = 240;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    // Stays valid through the drawing below, since the image is already in front and its record is
    // updated in place.
    const ColorImageRecord& front = *g_recentColorImages[0];
    ASSERT_EQ(front.address, 0x100000u);
    EXPECT_EQ(front.height, 240u);
    EXPECT_EQ(front.memorySize, 320u * 240u * 2u);
    EXPECT_EQ(emulator_.FindColorImageContaining(0x100000 + 320 * 240 * 2 - 2), 0);
    EXPECT_EQ(emulator_.FindColorImageContaining(0x100000 + 320 * 240 * 2), -1);
    // The list's own scissor, then the first drawing: the record takes it, taller than the
    // screen or shorter.
    for (const int32_t bottom : {480, 200}) {
        g_rdpScissor.right = 320;
        g_rdpScissor.bottom = bottom;
        // Makes the next activation the first drawing since the change, when the height is taken
        // from the scissor. The sizes follow: 480 rows give 307200 bytes and 200 rows give 128000.
        g_runtimeState.drawnSinceColorImageChange = 0;
        emulator_.ActivateRenderTexture();
        EXPECT_EQ(front.height, uint32_t(bottom));
        EXPECT_EQ(front.memorySize, 320u * uint32_t(bottom) * 2u);
    }
}

// The current image sits at the depth address and has been drawn to, so it holds a picture rather
// than depth values. The change must save it before the new image becomes current.
TEST_F(ColorImageTest, LeavingTheDepthImageAfterDrawingWritesItsPictureBack) {
    g_effectiveGameOptions.frameBufferWriteBack = 1;
    g_depthImage.address = 0x200000;
    g_colorImage = Image(0x200000, 320);
    g_rdpScissor.bottom = 240;
    g_runtimeState.drawnSinceColorImageChange = 1;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    ASSERT_EQ(emulator_.writeBacks.size(), 1u);
    EXPECT_EQ(emulator_.writeBacks[0].address, 0x200000u);
    EXPECT_EQ(emulator_.writeBacks[0].width, 320u);
    EXPECT_EQ(emulator_.writeBacks[0].height, 240u);
    // Recorded before the new main image took the front.
    EXPECT_EQ(g_recentColorImages[1]->address, 0x200000u);
    EXPECT_EQ(g_recentColorImages[1]->copiedBack, 1);
    EXPECT_EQ(g_recentColorImages[0]->address, 0x100000u);
    // The flag and the saved fill rectangle belong to the image being left and start afresh for
    // the new one.
    EXPECT_EQ(g_runtimeState.drawnSinceColorImageChange, 0);
    for (int32_t v : g_runtimeState.savedFillRect)
        EXPECT_EQ(v, -1);
    // Game 14 keeps nothing.
    g_gameHackId = 14;
    g_colorImage = Image(0x200000, 320);
    g_runtimeState.drawnSinceColorImageChange = 1;
    g_recentColorImages[0]->copiedBack = 0;
    emulator_.OnColorImageChange(Image(0x100000, 320));
    EXPECT_EQ(emulator_.writeBacks.size(), 1u);
}

// RDRAM is 0x400000 bytes here and a command takes 8. At 0x3FFFF8 exactly one fits, and at
// 0x3FFFFC only half of one, which is not read.
TEST_F(ColorImageTest, LookAheadStopsAtTheEndOfRdram) {
    // The list starts 8 bytes before the end: one command can be read.
    Put(0x3FFFF8, 0xF7000000, 0xFFFCFFFC);
    gDlistStackPointer = 0;
    g_displayListStack[0] = {0x3FFFF8, kLevelCountdown};
    UpcomingCommand commands[kLookAheadCommands];
    EXPECT_EQ(ReadUpcomingCommands(commands, kLookAheadCommands), 1u);
    EXPECT_EQ(commands[0].w1, 0xFFFCFFFCu);
    g_displayListStack[0].pc = 0x3FFFFC;
    EXPECT_EQ(ReadUpcomingCommands(commands, kLookAheadCommands), 0u);
    // Adding 8 to this address wraps to 0 in 32 bits, so a bound check on the sum alone would let
    // it through.
    g_displayListStack[0].pc = 0xFFFFFFF8;
    EXPECT_EQ(ReadUpcomingCommands(commands, kLookAheadCommands), 0u);
    // No display list is running, so there is no entry to read a position from.
    gDlistStackPointer = -1;
    EXPECT_EQ(ReadUpcomingCommands(commands, kLookAheadCommands), 0u);
}

} // namespace
