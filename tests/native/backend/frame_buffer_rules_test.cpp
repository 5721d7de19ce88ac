// The frame-buffer decisions as plain functions.
#include <gtest/gtest.h>

#include <vector>

#include "backend/frame_buffer_rules.h"

namespace {

// One image description, the two facts known about its address, and the expected verdict.
struct DisplayedCase {
    uint32_t format, size, width;
    bool atDepth, shownRecently, displayed;
};

// The width of 320 is likely but proves nothing by itself; it needs the depth address or a recent
// display. Those in turn do not help an image that is narrower than 200, of another pixel size, or
// not RGBA.
TEST(FrameBufferRules, DisplayedColorImageTable) {
    const DisplayedCase cases[] = {
        {0, 2, 320, false, true, true},   // shown recently
        {0, 2, 320, true, false, true},   // at the depth address
        {0, 2, 512, false, false, true},  // 512 wide: always
        {0, 2, 320, false, false, false}, // nothing says it is shown
        {0, 1, 320, false, true, false},  // 8-bit
        {0, 3, 320, false, true, false},  // 32-bit
        {2, 2, 320, false, true, false},  // not RGBA
        {0, 2, 199, false, true, false},  // narrower than 200
        {0, 2, 200, false, true, true},   // exactly 200
        {0, 2, 190, true, false, false},  // narrow at the depth address
    };
    // The message carries the image's values, since the cases have no names.
    for (const DisplayedCase& c : cases)
        EXPECT_EQ(IsDisplayedColorImage(c.format, c.size, c.width, c.atDepth, c.shownRecently),
                  c.displayed)
            << "format " << c.format << " size " << c.size << " width " << c.width;
}

// Fill rectangle (0, 0)-(right, bottom) in the command's 10.2 form.
UpcomingCommand FillRect(uint32_t right, uint32_t bottom, uint32_t left = 0, uint32_t top = 0) {
    // The lower right corner goes into the first word and the upper left into the second, both in
    // quarter pixels. (320, 240) gives 0xF65003C0 and 0.
    return {0xF6000000u | ((right << 2) << 12) | (bottom << 2), ((left << 2) << 12) | (top << 2)};
}

// A result of 0 means that the commands clear a depth image, 1 that they draw something else.
// currentFill matters when the list sets no fill colour before the rectangle.
struct ScanCase {
    const char* name;
    std::vector<UpcomingCommand> commands;
    uint32_t currentFill;
    int32_t result;
};

// The last fill colour before the rectangle counts, so a depth colour followed by another gives 1.
// A rectangle is full when it starts at the origin and reaches the width or one pixel less. A
// colour-image command after the depth colour also counts as a clear, but the depth colour alone
// does not.
TEST(FrameBufferRules, DepthClearScanTable) {
    const UpcomingCommand depthFill{0xF7000000, 0xFFFCFFFC}, otherFill{0xF7000000, 0x00010001};
    const UpcomingCommand scissor{0xED000000, 0x005003C0}, colorImage{0xFF10013F, 0x00100000};
    const UpcomingCommand texRect{0xE4000000, 0};
    const ScanCase cases[] = {
        {"depth colour and full fill", {scissor, depthFill, FillRect(320, 240)}, 0, 0},
        {"full fill one short of the width", {depthFill, FillRect(319, 239)}, 0, 0},
        {"another fill colour", {depthFill, otherFill, FillRect(320, 240)}, 0, 1},
        {"no fill colour, current 0xFFFC", {FillRect(320, 240)}, 0x00FFFFF7, 0},
        {"no fill colour, another current", {FillRect(320, 240)}, 0xFF0000FF, 1},
        {"fill not at the origin", {depthFill, FillRect(320, 240, 1, 0)}, 0, 1},
        {"depth colour then a colour image", {depthFill, colorImage}, 0, 0},
        {"depth colour alone", {depthFill}, 0, 1},
        {"texture rectangle ends the scan", {depthFill, texRect, FillRect(320, 240)}, 0, 1},
        {"nothing", {}, 0, 1},
    };
    for (const ScanCase& c : cases)
        EXPECT_EQ(ScanFillCommands(c.commands.data(), c.commands.size(), 320, c.currentFill),
                  c.result)
            << c.name;
}

// The current colour 0x00FFFFF7 is 0xFFFC with eight bits a channel: red and green 31 become 255,
// blue 30 becomes 0xF7, and alpha is 0.
TEST(FrameBufferRules, ScanLooksAtTenCommandsOnly) {
    // With the current fill colour 0xFFFC, a full fill among the ten commands is a depth clear.
    std::vector<UpcomingCommand> list(10, UpcomingCommand{0xE7000000, 0});
    list.push_back(FillRect(320, 240)); // the 11th: not looked at
    EXPECT_EQ(ScanFillCommands(list.data(), list.size(), 320, 0x00FFFFF7), 1);
    // The list still has 11 entries; only the position of the rectangle decides.
    list[9] = FillRect(320, 240); // the 10th
    EXPECT_EQ(ScanFillCommands(list.data(), list.size(), 320, 0x00FFFFF7), 0);
}

// The expected source tells which rule gave the height: 0xED a scissor command, 0xF6 a fill
// rectangle, 0xEE the current scissor, and 0 the estimate or a scan that was cut short.
struct HeightCase {
    const char* name;
    std::vector<UpcomingCommand> commands;
    uint32_t width;
    ScissorBox scissor;
    bool ntsc;
    uint32_t address;
    HeightEstimate expected;
};

// Coordinates are in quarter pixels, so 0x3C0 is row 240. A fill to 319, 239 names the last pixel,
// so one row is added. A scissor 300 wide does not match the image's 320, which leads to the
// estimate by TV standard; a smaller scissor bottom limits that, but a bottom of 0 does not.
TEST(FrameBufferRules, HeightEstimateTable) {
    const std::vector<UpcomingCommand> tenOthers(10, UpcomingCommand{0xE7000000, 0});
    const HeightCase cases[] = {
        {"scissor command 0x3C0",
         {{0xED000000, 0x005003C0}},
         320,
         {0, 0, 320, 240},
         true,
         0x100000,
         {240, 0xED}},
        {"fill to the width",
         {FillRect(320, 200)},
         320,
         {0, 0, 320, 240},
         true,
         0x100000,
         {200, 0xF6}},
        {"fill to width - 1, bottom 0x3BC",
         {FillRect(319, 239)},
         320,
         {0, 0, 320, 240},
         true,
         0x100000,
         {240, 0xF6}},
        {"current scissor after ten commands",
         tenOthers,
         64,
         {0, 0, 64, 48},
         true,
         0x100000,
         {48, 0xEE}},
        {"PAL estimate", tenOthers, 320, {0, 0, 300, 0}, false, 0x100000, {261, 0}},
        {"NTSC estimate", tenOthers, 320, {0, 0, 300, 0}, true, 0x100000, {240, 0}},
        {"scissor bottom smaller", tenOthers, 320, {0, 0, 300, 100}, false, 0x100000, {100, 0}},
        {"colour image ends the scan",
         {{0xFF000000, 0}, {0xED000000, 0x00500100}},
         64,
         {0, 0, 64, 48},
         true,
         0x100000,
         {48, 0}},
        // 320 x 240 x 2 bytes do not fit 0x3FF000: (0x400000 - 0x3FF000) / 640 rows.
        {"end of RDRAM", tenOthers, 320, {0, 0, 300, 0}, true, 0x3FF000, {6, 0}},
        {"beyond RDRAM", tenOthers, 320, {0, 0, 300, 0}, true, 0x400000, {0, 0}},
        {"width 0", tenOthers, 0, {0, 0, 300, 0}, true, 0x100000, {0, 0}},
    };
    for (const HeightCase& c : cases) {
        // The bound of 0x400000 is the size of RDRAM. From 0x3FF000 there are 4096 bytes left, and
        // 4096 / 640 gives 6 whole rows.
        const HeightEstimate e =
            EstimateHeightFromCommands(c.commands.data(), c.commands.size(), c.width, 2, c.address,
                                       c.scissor, c.ntsc, 0x400000);
        EXPECT_EQ(e.height, c.expected.height) << c.name;
        EXPECT_EQ(e.source, c.expected.source) << c.name;
    }
}

// The ranges are half open: an end equal to the other's start shares no byte. Each relation is
// tried in both orders, since the answer must not depend on which range comes first.
TEST(FrameBufferRules, OverlapIsStrict) {
    EXPECT_TRUE(RangesOverlap(100, 200, 150, 250));
    EXPECT_TRUE(RangesOverlap(150, 250, 100, 200));
    EXPECT_TRUE(RangesOverlap(100, 200, 120, 180));  // inside
    EXPECT_TRUE(RangesOverlap(120, 180, 100, 200));  // around
    EXPECT_FALSE(RangesOverlap(100, 200, 200, 300)); // touching
    EXPECT_FALSE(RangesOverlap(200, 300, 100, 200));
    EXPECT_FALSE(RangesOverlap(100, 200, 300, 400));
}

// The values of a slot are in use, bound, the frame it was prepared in, and its command stamp. The
// steps build on one another, so a changed slot stays changed for the later choices.
TEST(FrameBufferRules, SlotChoiceTakesAFreeOldRecordThenTheOldestAndNeverTheBoundOne) {
    SlotState slots[4] = {
        {true, false, 1, 50}, {false, false, 5, 10}, {false, false, 3, 40}, {true, false, 2, 30}};
    // Record 1 was prepared this frame (5): record 2 is the first free older one.
    EXPECT_EQ(ChooseRenderTextureSlot(slots, 4, 5), 2);
    slots[2].inUse = true;
    // No free old record: the smallest command stamp, 10.
    EXPECT_EQ(ChooseRenderTextureSlot(slots, 4, 5), 1);
    slots[1].bound = true;
    // With record 1 bound, the next smallest stamp is the 30 of record 3.
    EXPECT_EQ(ChooseRenderTextureSlot(slots, 4, 5), 3);
    slots[3].commandStamp = 50; // a tie with record 0: the first
    // Record 1 is still bound, so the choice is between the stamps 50, 40 and 50, and record 2 has
    // the smallest.
    EXPECT_EQ(ChooseRenderTextureSlot(slots, 4, 5), 2);
    for (SlotState& s : slots)
        s.bound = true;
    // A bound record is not given up even when nothing else is left; the caller gets -1 instead of
    // an index.
    EXPECT_EQ(ChooseRenderTextureSlot(slots, 4, 5), -1);
}

// Both sides double together, and only if both are at most 128: a height of 129 keeps the width at
// 64 as well. The first flag prevents the doubling and the second allows it.
TEST(FrameBufferRules, SmallBuffersDoubleOnlyWhenAsked) {
    EXPECT_EQ(RenderTextureBufferSize(64, 48, false, true).width, 128u);
    EXPECT_EQ(RenderTextureBufferSize(64, 48, false, true).height, 96u);
    EXPECT_EQ(RenderTextureBufferSize(64, 48, true, true).width, 64u);
    EXPECT_EQ(RenderTextureBufferSize(64, 48, false, false).width, 64u);
    EXPECT_EQ(RenderTextureBufferSize(64, 129, false, true).width, 64u);
    EXPECT_EQ(RenderTextureBufferSize(128, 128, false, true).height, 256u);
}

TEST(FrameBufferRules, CopyRectCountsPixelsNotBytes) {
    // A 16-bit image 64 wide (128 bytes a row); a texture 32 pixels into row 2, scale 2.
    const SurfaceCopyRect r = RenderTextureCopyRect(0x1000, 128, 2, 2.0f, 2.0f, 128, 96,
                                                    0x1000 + 2 * 128 + 64, 0, 0, 16, 8);
    // The address is 320 bytes in: two rows of 128 and 64 more, which are 32 pixels. Scaled by 2,
    // the left edge is 64 and the top 4; the right edge is (32 + 16) x 2 = 96 and the bottom (2 +
    // 8) x 2 = 20.
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.left, 64u);
    EXPECT_EQ(r.top, 4u);
    EXPECT_EQ(r.right, 96u);
    EXPECT_EQ(r.bottom, 20u);
    // Clipped to the surface.
    const SurfaceCopyRect clipped =
        RenderTextureCopyRect(0x1000, 128, 2, 2.0f, 2.0f, 128, 96, 0x1000, 48, 40, 64, 64);
    // Unclipped, the edges would be (48 + 64) x 2 = 224 and (40 + 64) x 2 = 208.
    EXPECT_EQ(clipped.right, 128u);
    EXPECT_EQ(clipped.bottom, 96u);
    // Three ways to have nothing to copy: an address before the image, a pitch of 0 that rows
    // cannot be counted with, and a left edge of 64 on a surface 64 wide.
    EXPECT_FALSE(
        RenderTextureCopyRect(0x1000, 128, 2, 1.0f, 1.0f, 64, 48, 0x0FFF, 0, 0, 8, 8).valid);
    EXPECT_FALSE(RenderTextureCopyRect(0x1000, 0, 2, 1.0f, 1.0f, 64, 48, 0x1000, 0, 0, 8, 8).valid);
    EXPECT_FALSE(
        RenderTextureCopyRect(0x1000, 128, 2, 1.0f, 1.0f, 64, 48, 0x1000, 64, 0, 8, 8).valid);
}

// The frame number must be divisible by the interval plus one, so 0 takes each frame and 7 takes
// each eighth.
TEST(FrameBufferRules, WriteBackFrames) {
    EXPECT_TRUE(IsWriteBackFrame(7, 0));
    EXPECT_TRUE(IsWriteBackFrame(8, 1));
    EXPECT_FALSE(IsWriteBackFrame(9, 1));
    EXPECT_TRUE(IsWriteBackFrame(16, 7));
    EXPECT_FALSE(IsWriteBackFrame(15, 7));
}

// The table works on arrays that the caller owns, which the test reads directly. A block is 32
// pixels wide and 24 high, so x = 40 falls in column 1 and y = 30 in row 1.
TEST(FrameBufferRules, CpuWriteBlocksOfThreeWrites) {
    CpuWriteBlockTable::Flags flags = {};
    CpuWriteBlockTable::Rects rects = {};
    CpuWriteBlockTable table(flags, rects);
    table.Note(10, 5);
    table.Note(40, 5);
    table.Note(12, 30);
    int flagged = 0;
    for (uint32_t i = 0; i < CpuWriteBlockTable::kColumns; i++)
        for (uint32_t j = 0; j < CpuWriteBlockTable::kRows; j++)
            flagged += table.IsFlagged(i, j);
    EXPECT_EQ(flagged, 3);
    auto same = [](const CpuWriteBlockTable::Rect& r, int32_t l, int32_t t, int32_t rr, int32_t b) {
        return r.left == l && r.top == t && r.right == rr && r.bottom == b;
    };
    // The right and bottom edges are inclusive: a single write gives a rectangle with equal edges.
    EXPECT_TRUE(same(table.RectOf(0, 0), 10, 5, 10, 5));
    EXPECT_TRUE(same(table.RectOf(1, 0), 40, 5, 40, 5));
    EXPECT_TRUE(same(table.RectOf(0, 1), 12, 30, 12, 30));
    // The arrays are indexed by column block, then row block.
    EXPECT_EQ(flags[1][0], 1);
    EXPECT_EQ(flags[0][1], 1);
    EXPECT_EQ(rects[0][1].top, 30);
    // Later writes into a block widen its rectangle.
    table.Note(3, 20);
    table.Note(31, 0);
    // Both writes fall in block (0, 0). Together with (10, 5) they span x from 3 to 31 and y from
    // 0 to 20.
    EXPECT_TRUE(same(table.RectOf(0, 0), 3, 0, 31, 20));
    table.ClearAll();
    EXPECT_FALSE(table.Any());
}

// Column 700 / 32 = 21 and row 600 / 24 = 25 lie outside the grid, so index 19 is used instead.
// The rectangle keeps the real coordinates, so the write is not lost.
TEST(FrameBufferRules, CpuWritesBeyondTheGridWidenTheLastBlocks) {
    CpuWriteBlockTable::Flags flags = {};
    CpuWriteBlockTable::Rects rects = {};
    CpuWriteBlockTable table(flags, rects);
    table.Note(700, 10);  // right of 640: last column
    table.Note(5, 600);   // below 480: last row
    table.Note(900, 900); // both
    EXPECT_TRUE(table.IsFlagged(19, 0));
    EXPECT_EQ(table.RectOf(19, 0).right, 700);
    EXPECT_TRUE(table.IsFlagged(0, 19));
    EXPECT_EQ(table.RectOf(0, 19).bottom, 600);
    EXPECT_TRUE(table.IsFlagged(19, 19));
    EXPECT_EQ(table.RectOf(19, 19).left, 900);
    // Clearing the three blocks one by one leaves nothing flagged, which shows that the writes
    // touched no other block.
    table.Clear(19, 0);
    table.Clear(0, 19);
    table.Clear(19, 19);
    EXPECT_FALSE(table.Any());
}

} // namespace
