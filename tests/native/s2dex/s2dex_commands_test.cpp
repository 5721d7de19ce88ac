// The S2DEX object commands: palettes, object loads, rectangles and sprites, the object
// matrix, backgrounds and the dual-purpose slots of the 1.x map; the Sprite2D commands.
#include "dlist/s2dex_commands.h"
#include "dlist/variant_sprite2d.h"
#include "s2dex_fixture.h"

namespace {

// One past the last byte of the 4 MB RDRAM.
constexpr uint32_t kRdramEnd = 0x400000;

class S2dexCommandTest : public S2dexTest {
  protected:
    // A tile-type object texture of 32 x 16 RGBA16 texels at 0x120000.
    static ObjectFields TileObject() {
        // The fields encode sizes less one: ((31 + 1) >> 2) << 2 = 32 texels of 16 bits, and (63 +
        // 1) >> 2 = 16 lines. The position is in quarter pixels, the image size in 1/32 texels.
        ObjectFields f;
        f.widthField = 31;
        f.heightField = 63;
        f.objX = 40 * 4;
        f.objY = 20 * 4;
        f.imageW = 32 * 32;
        f.imageH = 16 * 32;
        return f;
    }
    // A palette record: first entry + 256 at offset 8, entries - 1 at 10.
    void PutPalette(uint32_t address, uint32_t image, uint16_t first, uint16_t count) {
        // Built as an ordinary object record because the two kinds share their layout; the half at
        // 8 is then overwritten with the first entry. Note that `count` is one less than the
        // number of entries.
        ObjectFields f;
        f.type = kObjectTexturePalette;
        f.image = image;
        f.widthField = count;
        ObjectDrawRecord r = MakeObject(f);
        PutHalf(r.bytes, 8, first);
        // The first 24 bytes are the texture part; the sprite part that follows them is left
        // unwritten.
        PutObject(address, r, 0, 24);
    }
    // The halves 0x1000 + i from `address` on.
    void PutEntries(uint32_t address, uint32_t count) {
        // Each half has its own value, so a palette entry shows which source half it came from.
        for (uint32_t i = 0; i < count; i++)
            WriteRdramHalf(address + 2 * i, uint16_t(0x1000 + i));
    }
    // The palette copy keeps halves swapped within each 32-bit word, so entry 0xF0 is found at
    // index 0xF1.
    static uint16_t Entry(uint32_t i) { return g_tlutCopy[i ^ 1]; }
    static void ExpectMatrix(const ObjectMatrix& want) {
        const ObjectMatrix& o = g_objectMatrix;
        const float got[8] = {o.A, o.B, o.C, o.D, o.X, o.Y, o.baseScaleX, o.baseScaleY};
        const float wanted[8] = {want.A, want.B, want.C,          want.D,
                                 want.X, want.Y, want.baseScaleX, want.baseScaleY};
        for (int i = 0; i < 8; i++)
            EXPECT_FLOAT_EQ(got[i], wanted[i]) << "field " << i;
    }
};

TEST_F(S2dexCommandTest, PaletteLoadStopsAtEntry255) {
    PutEntries(0x20000, 32);
    // 0x1F0 - 256 = 0xF0, and 31 means 32 entries: they would run to 0x10F, so the first 16 are
    // stored and the rest dropped, without wrapping round to entry 0.
    PutPalette(0x10000, 0x20000, 0x1F0, 31);
    g_lastLoadKind = 2;
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    for (uint32_t k = 0; k < 16; k++)
        EXPECT_EQ(Entry(0xF0 + k), 0x1000 + k) << k;
    EXPECT_EQ(Entry(0xEF), 0);
    // A palette load leaves the kind of the last texture load alone, though it does record its own
    // address.
    EXPECT_EQ(g_lastLoadKind, 2);
    EXPECT_EQ(g_lastObjectTexture, 0x10000u);
}

TEST_F(S2dexCommandTest, PaletteEntriesBelow0AreSkipped) {
    PutEntries(0x20000, 16);
    // 250 - 256 = -6, and 8 means nine entries. Skipped entries still use up their source halves,
    // so entry 0 receives the seventh, 0x1006.
    PutPalette(0x10000, 0x20000, 250, 8); // entries -6 .. 2
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(Entry(i), 0x1006 + i) << i;
    EXPECT_EQ(Entry(3), 0);
}

TEST_F(S2dexCommandTest, PaletteHalvesPastRdramAreSkipped) {
    // A pattern other than 0, so an entry left alone can be told from one overwritten with a zero.
    std::memset(g_tlutCopy, 0xAB, sizeof g_tlutCopy);
    PutEntries(kRdramEnd - 4, 2);
    // Four entries are asked for, but RDRAM ends after two halves. The others must keep their old
    // contents.
    PutPalette(0x10000, kRdramEnd - 4, 256, 3);
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    EXPECT_EQ(Entry(0), 0x1000);
    EXPECT_EQ(Entry(1), 0x1001);
    EXPECT_EQ(Entry(2), 0xABAB);
    EXPECT_EQ(Entry(3), 0xABAB);
}

TEST_F(S2dexCommandTest, ObjectTextureLoadIsKind6AndAPaletteLoadKeepsIt) {
    PutObject(0x10000, MakeObject(TileObject()), 0, 24);
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    EXPECT_EQ(g_lastLoadKind, 6);
    // The count of 0 loads a single entry. The recorded address moves on to the palette while the
    // kind stays 6, so the two need not describe the same load.
    PutPalette(0x10100, 0x20000, 256, 0);
    Run(SPObjLoadTxtr, 0x05000000, 0x10100);
    EXPECT_EQ(g_lastLoadKind, 6);
    EXPECT_EQ(g_lastObjectTexture, 0x10100u);
}

TEST_F(S2dexCommandTest, ObjectLoadAddressIsMaskedToRdram) {
    PutObject(0x10000, MakeObject(TileObject()), 0, 24);
    // 0x00410000 lies past the 4 MB; keeping the low 22 bits gives 0x10000.
    Run(SPObjLoadTxtr, 0x05000000, 0x00410000);
    EXPECT_EQ(g_lastObjectTexture, 0x10000u);
}

TEST_F(S2dexCommandTest, RectangleAfterATileLoadAndAPaletteTakesTheRdpTiles) {
    // Kind 3 stands for a load through the RDP tiles. The palette load that follows records an
    // object address, and the rectangle must choose by the kind, not by that address.
    g_lastLoadKind = 3;
    PutPalette(0x10000, 0x20000, 256, 0);
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    // Copies only the sprite part, bytes 24 to 47 of the record, to the address itself: the plain
    // rectangle and sprite commands take no texture part.
    PutObject(0x11000, MakeObject(TileObject()), 24, 24);
    g_fakeCombiner->UseTextures(true, false);
    g_textureStateChanged = 1;
    Run(S2dexObjRectangle, 0x03000000, 0x11000);
    // The tiles' binding ran (tile 0 holds no load, so it got the blank texture); no
    // object texture was asked for.
    EXPECT_EQ(cache_.blankRequests, 1);
    EXPECT_TRUE(cache_.requests.empty());
    ASSERT_EQ(image_->rects.size(), 1u);
}

TEST_F(S2dexCommandTest, RectangleAfterAnObjectLoadUsesItsTexture) {
    PutObject(0x10000, MakeObject(TileObject()), 0, 24);
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    PutObject(0x11000, MakeObject(TileObject()), 24, 24);
    ServeTexture(32, 16);
    Run(S2dexObjRectangle, 0x03000000, 0x11000);
    ASSERT_EQ(cache_.requests.size(), 1u);
    // Tile -1 marks a request made for an object texture, not for one of the RDP tiles.
    EXPECT_EQ(cache_.requests[0].tile, -1);
    EXPECT_EQ(cache_.requests[0].address, 0x120000u);
    EXPECT_EQ(cache_.requests[0].width, 32u);
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].x0, 40);
    // 40 + 32 - 1: rectangles end one pixel short.
    EXPECT_FLOAT_EQ(image_->rects[0].x1, 71);
}

TEST_F(S2dexCommandTest, RectangleWhoseObjectTextureMissesDrawsNothing) {
    PutObject(0x10000, MakeObject(TileObject()), 0, 24);
    Run(SPObjLoadTxtr, 0x05000000, 0x10000);
    PutObject(0x11000, MakeObject(TileObject()), 24, 24);
    cache_.serve = false;
    Run(S2dexObjRectangle, 0x03000000, 0x11000);
    EXPECT_EQ(cache_.requests.size(), 1u);
    EXPECT_TRUE(image_->rects.empty());
}

TEST_F(S2dexCommandTest, RecordsPastTheEndOfRdramAreIgnored) {
    // A value none of the addresses below would produce, so any load that got through would show.
    g_lastObjectTexture = 0x100;
    ServeTexture(32, 16);
    // 16 bytes are left for a 24-byte texture record. The combined commands next need 24 + 24 and
    // find 40.
    Run(SPObjLoadTxtr, 0x05000000, kRdramEnd - 16);
    Run(SPObjLoadTxSprite, 0x06000000, kRdramEnd - 40);
    Run(S2dexObjLdTxRect, 0x07000000, kRdramEnd - 40);
    Run(S2dexObjLdTxRectR, 0x08000000, kRdramEnd - 40);
    Run(S2dexObjRectangle, 0x01000000, kRdramEnd - 16);
    Run(S2dexObjSprite, 0x02000000, kRdramEnd - 16);
    Run(S2dexBgCopy, 0x0A000000, kRdramEnd - 24);
    Run(S2dexBg1Cycle, 0x09000000, kRdramEnd - 30);
    // Unmasked addresses past the end.
    Run(S2dexObjRectangle, 0x01000000, 0x00F00000);
    Run(S2dexBgCopy, 0x0A000000, 0x00F00000);
    EXPECT_EQ(g_lastObjectTexture, 0x100u);
    EXPECT_TRUE(cache_.requests.empty());
    EXPECT_TRUE(image_->rects.empty());
    EXPECT_TRUE(image_->quads.empty());
    // No cycles are counted either, so the checks come before any accounting.
    EXPECT_EQ(g_runtimeState.rspCycles, 0);
}

TEST_F(S2dexCommandTest, ObjectSpriteDrawsFromTheNotedTile) {
    ServeTexture(32, 16);
    // The texture is bound to tile 1 alone, so the drawing depends on the sprite taking its tile
    // from g_rsp.currentTile.
    render_->BindTileTexture(1, texture_.get(), 32, 16, nullptr);
    g_rsp.currentTile = 1;
    g_objectMatrix = {1, 0, 0, 1, 0, 0, 1, 1};
    PutObject(0x11000, MakeObject(TileObject()), 24, 24);
    Run(S2dexObjSprite, 0x02000000, 0x11000);
    EXPECT_EQ(g_runtimeState.useTmemDecoders, 1);
    ASSERT_EQ(image_->quads.size(), 1u);
    const std::vector<RenderVertex>& q = image_->quads[0];
    EXPECT_FLOAT_EQ(q[0].x, 40);
    // 40 + 32 = 72 and 20 + 16 = 36: a sprite's quad covers its full size, where the rectangle of
    // the same object stops at 71.
    EXPECT_FLOAT_EQ(q[2].x, 72);
    EXPECT_FLOAT_EQ(q[2].y, 36);
    EXPECT_FLOAT_EQ(q[2].u0, 1); // 32 of 32 texels of tile 1
    EXPECT_FLOAT_EQ(q[2].v0, 1);
}

TEST_F(S2dexCommandTest, TextureAndSpriteLoadDrawsThroughTheMatrix) {
    g_objectMatrix = {2, 0, 0, 2, 10, 5, 1, 1};
    // Without a range both parts are written, as the combined load-and-draw commands expect.
    PutObject(0x10000, MakeObject(TileObject()));
    ServeTexture(32, 16, 64, 16);
    Run(SPObjLoadTxSprite, 0x06000000, 0x10000);
    EXPECT_EQ(g_lastObjectTexture, 0x10000u);
    ASSERT_EQ(cache_.requests.size(), 1u);
    ASSERT_EQ(image_->quads.size(), 1u);
    const std::vector<RenderVertex>& q = image_->quads[0];
    // (40, 20)-(72, 36) through x' = 10 + 2x, y' = 5 + 2y; 32 of 64 surface columns.
    EXPECT_FLOAT_EQ(q[0].x, 90);
    EXPECT_FLOAT_EQ(q[0].y, 45);
    EXPECT_FLOAT_EQ(q[2].x, 154);
    EXPECT_FLOAT_EQ(q[2].y, 77);
    EXPECT_FLOAT_EQ(q[2].u0, 0.5f);
    EXPECT_FLOAT_EQ(q[2].v0, 1);
}

TEST_F(S2dexCommandTest, LoadAndRectangleCommandsDrawBothForms) {
    // Base scales of 2 and an offset of (10, 5) make the two rectangle forms land in different
    // places: the plain form ignores them.
    g_objectMatrix = {1, 0, 0, 1, 10, 5, 2, 2};
    PutObject(0x10000, MakeObject(TileObject()));
    ServeTexture(32, 16);
    // Starts at another kind, so the 6 has to come from the command.
    g_lastLoadKind = 3;
    Run(S2dexObjLdTxRect, 0x07000000, 0x10000);
    EXPECT_EQ(g_lastLoadKind, 6); // an object texture load, as the later rectangles see it
    EXPECT_EQ(g_lastObjectTexture, 0x10000u);
    Run(S2dexObjLdTxRectR, 0x08000000, 0x10000);
    ASSERT_EQ(image_->rects.size(), 2u);
    EXPECT_FLOAT_EQ(image_->rects[0].x0, 40);
    EXPECT_FLOAT_EQ(image_->rects[0].y1, 35);
    // R form: x = 10 + x / 2, y = 5 + y / 2.
    EXPECT_FLOAT_EQ(image_->rects[1].x0, 30);
    // The missing pixel is taken off after scaling: 10 + 72 / 2 - 1 = 45, and likewise 5 + 36 / 2
    // - 1 = 22. Scaling the shortened edge would give 45.5.
    EXPECT_FLOAT_EQ(image_->rects[1].x1, 45);
    EXPECT_FLOAT_EQ(image_->rects[1].y0, 15);
    EXPECT_FLOAT_EQ(image_->rects[1].y1, 22);
}

TEST_F(S2dexCommandTest, MatrixAndSubMatrix) {
    uint8_t m[24] = {};
    // A to D are signed 16.16 fixed point, so 0x8000 is 0.5. The base scales have 10 fraction
    // bits: 2048 / 1024 = 2.
    PutWord(m, 0, 0x00020000);         // A 2
    PutWord(m, 4, 0x00008000);         // B 0.5
    PutWord(m, 8, uint32_t(-0x10000)); // C -1
    PutWord(m, 12, 0x00010000);        // D 1
    // The shift rounds down; a division would cut -41 / 4 to -10.
    PutHalf(m, 16, uint16_t(-41));     // X -41 >> 2 = -11
    PutHalf(m, 18, 23);                // Y 5
    PutHalf(m, 20, 2048);              // base scales 2 and 0.5
    PutHalf(m, 22, 512);
    PutBytes(0x10000, m, 24);
    Run(S2dexObjMoveMem, 0x05170000, 0x10000);
    const ObjectMatrix& o = g_objectMatrix;
    ExpectMatrix({2, 0.5f, -1, 1, -11, 5, 2, 0.5f});

    uint8_t sub[8] = {};
    PutHalf(sub, 0, 8);
    PutHalf(sub, 2, uint16_t(-1));
    PutHalf(sub, 4, 1024);
    PutHalf(sub, 6, 3072);
    PutBytes(0x10100, sub, 8);
    // The low half of the command word picks the target: 0 the whole matrix, 2 only the offset and
    // base scales. The byte above it is the record's size less one, 0x17 for 24 bytes and 0x07 for
    // 8.
    Run(S2dexObjMoveMem, 0x05070002, 0x10100);
    // The offset 8 >> 2 is 2, and -1 >> 2 stays -1; 3072 / 1024 gives 3.
    ExpectMatrix({2, 0.5f, -1, 1, 2, -1, 1, 3}); // A to D kept

    // Has to be a copy, since `o` refers to the global matrix that the next commands might change.
    const ObjectMatrix before = o;
    // Index 1 names neither target, and the command after it has 4 of its 8 bytes in RDRAM; both
    // must leave the matrix as it was.
    Run(S2dexObjMoveMem, 0x05170001, 0x10000);
    Run(S2dexObjMoveMem, 0x05070002, kRdramEnd - 4);
    EXPECT_EQ(std::memcmp(&before, &o, sizeof o), 0);
}

TEST_F(S2dexCommandTest, CopyBackgroundIsLoadedAndDrawn) {
    BackgroundRecord b = MakeBackground(320, 240);
    PutBackground(0x10000, b);
    ServeTexture(320, 240);
    Run(S2dexBgCopy, 0x0A000000, 0x10000);
    EXPECT_EQ(g_runtimeState.rspCycles, 160);
    EXPECT_EQ(g_runtimeState.rdpCycles, 160);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].width, 320u);
    ASSERT_EQ(image_->rects.size(), 1u);
    // The same command with a missing texture adds no rectangle, so the count stays at 1.
    cache_.serve = false;
    Run(S2dexBgCopy, 0x0A000000, 0x10000);
    EXPECT_EQ(image_->rects.size(), 1u);
}

TEST_F(S2dexCommandTest, DrawingABackgroundLeavesItsRecordAlone) {
    // With these settings the 512 x 240 background is drawn as 640 x 192, the same number of
    // pixels in another shape. The change has to be made on a copy, or a game that reuses its
    // record would find it altered.
    g_pluginOptions.EnableHacks = 1;
    g_colorImage = {0, 2, 512, 0x200000, 1024};
    host_->vi[2] = 640;
    PutBackground(0x10000, MakeBackground(512, 240));
    uint8_t before[32], after[32];
    CopyFromRdram(0x10000, before, 32);
    ServeTexture(640, 192);
    Run(S2dexBgCopy, 0x0A000000, 0x10000);
    CopyFromRdram(0x10000, after, 32);
    EXPECT_EQ(std::memcmp(before, after, 32), 0);
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].x1, 640);
    EXPECT_FLOAT_EQ(image_->rects[0].y1, 192);
}

TEST_F(S2dexCommandTest, OneCycleBackgroundIsLoadedClampedAndDrawn) {
    BackgroundRecord b = MakeBackground(320, 240);
    // 512 / 1024 is half a texel for each pixel, so 320 pixels use 160 texels of the 320 and u
    // ends at 0.5.
    b.scaleW = b.scaleH = 512;
    PutBackground(0x10000, b);
    ServeTexture(320, 240);
    Run(S2dexBg1Cycle, 0x09000000, 0x10000);
    ASSERT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(cache_.requests[0].clampS, 1u);
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].u1, 160.0f / 320);
}

// The S2DEX 1.x slots that serve two commands.
TEST_F(S2dexCommandTest, Slot01IsAMatrixUnlessItsLowBitsAreClear) {
    UseS2dex1();
    PutBackground(0x10000, MakeBackground(320, 240));
    ServeTexture(320, 240);
    RunInMap(0x01000000, 0x10000);
    // The cycle count tells which handler ran: 160 for a background, 80 for a matrix.
    EXPECT_EQ(g_runtimeState.rspCycles, 160);
    EXPECT_EQ(image_->rects.size(), 1u);
    g_runtimeState.rspCycles = 0;
    // The low half, 0x0040, is not 0, so this is a matrix. It points at the same data as before,
    // which shows that the command word decides and not the record.
    RunInMap(0x01030040, 0x10000);
    EXPECT_EQ(g_runtimeState.rspCycles, 80);
    EXPECT_EQ(image_->rects.size(), 1u);
}

TEST_F(S2dexCommandTest, SlotB1IsATriangleCommandOnlyWithItsFields) {
    UseS2dex1();
    // A 5 in the second word is not enough to make a triangle; either 0x100 there or the 2 in the
    // first word is.
    RunInMap(0xB1000000, 5);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 0);
    RunInMap(0xB1000000, 0x100);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 1);
    // Reset so that the last check cannot pass on the triangle before it.
    g_runtimeState.lastPrimitiveKind = 0;
    RunInMap(0xB1000002, 0);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 1);
}

TEST_F(S2dexCommandTest, TextureRectangleSlotNeedsAHalfCommandAfterIt) {
    UseS2dex1();
    // The command after the rectangle is 0xB3 where 0xB4 has to come first, so nothing is drawn.
    Put(0x30008, 0xB3000000, 0);
    RunInMap(0xE4028028, 0x00014014, 0x30000);
    // Only the 8 bytes of the command itself are passed over, leaving the next one to run in its
    // own right.
    EXPECT_EQ(g_displayListStack[0].pc, 0x30008u);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 0);
    Put(0x30008, 0xB4000000, 0);
    Put(0x30010, 0xB3000000, 0x04000400);
    RunInMap(0xE4028028, 0x00014014, 0x30000);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 5);
}

// The Sprite2D commands of the sprite microcodes.
TEST_F(S2dexCommandTest, SpriteCommandsSetTheStateAndDraw) {
    g_spriteState = {0, 0, 1, 1, 0, 0, nullptr};
    // The second word holds both scales with 10 fraction bits: 0x0800 is 2. The Y half, 0x0080, is
    // 128. In the first word, bits 8 and up flip X and the lowest flips Y.
    Run(SetSpriteScaleFlip, 0xBE000100, 0x08000080);
    EXPECT_FLOAT_EQ(g_spriteState.scaleX, 2);
    EXPECT_FLOAT_EQ(g_spriteState.scaleY, 2); // below 256: as scaleX
    EXPECT_EQ(g_spriteState.flipX, 1);
    EXPECT_EQ(g_spriteState.flipY, 0);
    Run(SetSpriteScaleFlip, 0xBE000001, 0x04000200);
    EXPECT_FLOAT_EQ(g_spriteState.scaleX, 1);
    EXPECT_FLOAT_EQ(g_spriteState.scaleY, 0.5f);
    EXPECT_EQ(g_spriteState.flipY, 1);
    // Back to scale 1 without flips for the drawing below.
    Run(SetSpriteScaleFlip, 0xBE000000, 0x04000400);

    uint8_t record[24] = {};
    PutWord(record, 0, 0x120000);
    PutHalf(record, 8, 16);
    PutHalf(record, 10, 16);
    PutHalf(record, 12, 8);
    record[15] = 2;
    PutBytes(0x10000, record, 24);
    Run(Gbi0SpriteBase, 0x09000000, 0x00410000); // masked to RDRAM
    // The state keeps a host pointer into RDRAM, not a copy, so the record is read when the sprite
    // is drawn.
    EXPECT_EQ(g_spriteState.record, RdramHostSpan(0x10000, 1));
    ServeTexture(16, 8);
    // x = -10 / 4 and y = 21 / 4, toward zero.
    Run(DrawSprite, 0xBD000000, 0xFFF60015);
    // 0xFFF6 is -10 as a signed half. Dividing gives -2 where a shift would give -3, unlike the
    // matrix offsets above.
    EXPECT_EQ(g_spriteState.x, -2);
    EXPECT_EQ(g_spriteState.y, 5);
    ASSERT_EQ(image_->rects.size(), 1u);
    EXPECT_FLOAT_EQ(image_->rects[0].x0, -2);
    // -2 + 16 = 14 and 5 + 8 = 13: Sprite2D rectangles cover their full size, without the object
    // rectangles' missing pixel.
    EXPECT_FLOAT_EQ(image_->rects[0].x1, 14);
    EXPECT_FLOAT_EQ(image_->rects[0].y1, 13);
}

} // namespace
