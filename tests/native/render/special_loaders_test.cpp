// The vertex loaders of the microcodes with 10-byte, 12-byte, packed-light and
// separate-colour vertices, each on a small RDRAM fixture.
#include "render/special_vertex_loaders.h"

#include "render_fixture.h"

namespace {

class SpecialLoaderTest : public RenderTest {
  protected:
    // Runs after the base set-up and puts the state these loaders read back to a known start. It
    // lives in globals, so without this a matrix slot or light set by one test would still act in
    // the next.
    void SetUp() override {
        RenderTest::SetUp();
        for (Matrix4& m : g_rsp.variantMatrices)
            m = IdentityMatrix();
        g_rsp.variantMatrixSlot = 0;
        g_rsp.variantVertexOffset = 0;
        g_rsp.variantBillboard = 0;
        g_rsp.lightingOn = g_rsp.texGenOn = 0;
        // With type 6 here and the shade bit set on the next line, neither condition for
        // substituting the primitive colour holds; the twelve-byte colour test changes both.
        g_rsp.microcodeType = 6;
        g_rdp.geometryMode = kGeometryShade;
        g_runtimeState.sseUsed = 0;
        g_lightCount = 0;
        for (LightRecord& l : g_lights)
            l = LightRecord{};
        // The matrix and its transpose are separate globals and must describe the same transform.
        // Writing them directly is simple here because the identity is its own transpose.
        g_modelViewMatrix = g_modelViewTransposed = IdentityMatrix();
        StoreAmbientWord(0);
    }
    // Keeps the packed word and the three floats in step, so it does not matter which of them a
    // loader reads. 0xFFFF0000 gives 255, 0, 0; the top byte stays in the word alone.
    static void StoreAmbientWord(uint32_t argb) {
        g_rsp.ambientColorWord = argb;
        g_rsp.ambientColor[0] = float((argb >> 16) & 0xFF);
        g_rsp.ambientColor[1] = float((argb >> 8) & 0xFF);
        g_rsp.ambientColor[2] = float(argb & 0xFF);
    }
    // There is no room for texture coordinates: six bytes of position, then red, green, blue and
    // alpha. Consecutive vertices lie 10 bytes apart, as in 0x2000, 0x200A, 0x2014.
    static void PutTenByte(uint32_t address, int16_t x, int16_t y, int16_t z, uint8_t r, uint8_t g,
                           uint8_t b, uint8_t a) {
        WriteRdramHalf(address, uint16_t(x));
        WriteRdramHalf(address + 2, uint16_t(y));
        WriteRdramHalf(address + 4, uint16_t(z));
        WriteRdramByte(address + 6, r);
        WriteRdramByte(address + 7, g);
        WriteRdramByte(address + 8, b);
        WriteRdramByte(address + 9, a);
    }
    // `index` is a byte offset from g_vertexColorBase, not an entry number: 8 with the base 0x3000
    // selects the word at 0x3008.
    static void PutTwelveByte(uint32_t address, int16_t x, int16_t y, int16_t z, uint8_t index,
                              int16_t s, int16_t t) {
        WriteRdramHalf(address, uint16_t(x));
        WriteRdramHalf(address + 2, uint16_t(y));
        WriteRdramHalf(address + 4, uint16_t(z));
        // A filler that is not zero, so a loader taking the offset from this byte instead of the
        // next would pick another colour and fail.
        WriteRdramByte(address + 6, 0xEE);
        WriteRdramByte(address + 7, index);
        WriteRdramHalf(address + 8, uint16_t(s));
        WriteRdramHalf(address + 10, uint16_t(t));
    }
    // Also checks that the projected w holds the reciprocal of the clip w, so `w` must not be 0.
    // The slot is streamed into each message to tell the calls apart.
    static void ExpectClip(uint32_t slot, float x, float y, float z, float w) {
        EXPECT_FLOAT_EQ(g_clipPositions[slot].x, x) << slot;
        EXPECT_FLOAT_EQ(g_clipPositions[slot].y, y) << slot;
        EXPECT_FLOAT_EQ(g_clipPositions[slot].z, z) << slot;
        EXPECT_FLOAT_EQ(g_clipPositions[slot].w, w) << slot;
        EXPECT_FLOAT_EQ(g_projectedPositions[slot].w, 1.0f / w) << slot;
    }
};

// w = x / 100 + 2: the origin (100, 200, 300) has w 3, the other vertices about 2.
Matrix4 BillboardSlotMatrix() {
    Matrix4 m = IdentityMatrix();
    // In row-vector form this element feeds x into w: x = 100 gives 100 * 0.01 + 2 = 3, and x = 1
    // gives 2.01.
    m.m[0][3] = 0.01f;
    m.m[3][3] = 2.0f;
    return m;
}

TEST_F(SpecialLoaderTest, TenByteBillboardKeepsTheOriginAndMovesTheRestByIt) {
    g_rsp.variantMatrices[2] = BillboardSlotMatrix();
    g_rsp.variantMatrixSlot = 2;
    g_rsp.variantBillboard = 1;
    PutTenByte(0x1000, 100, 200, 300, 1, 2, 3, 4);
    // A load of exactly one vertex records its transformed position as the origin, which the
    // three-vertex load below is then moved by.
    ProcessVertexData10Byte(0x1000, 0, 1);
    ExpectClip(0, 100, 200, 300, 3);
    EXPECT_FLOAT_EQ(g_projectedPositions[0].x, 100.0f / 3);
    // The offset stands one past the last slot loaded: 1 here, and 4 once slots 1 to 3 are filled.
    EXPECT_EQ(g_rsp.variantVertexOffset, 1u);

    PutTenByte(0x2000, 1, 2, 3, 0, 0, 0, 0);
    PutTenByte(0x200A, 4, 5, 6, 0, 0, 0, 0);
    PutTenByte(0x2014, -7, 8, 9, 0, 0, 0, 0);
    ProcessVertexData10Byte(0x2000, 1, 3);
    // The vertex (1, 2, 3) is added to the origin (100, 200, 300). Its own w would be 2.01; the
    // expected 3 shows that w is taken from the origin unchanged.
    ExpectClip(1, 101, 202, 303, 3);
    ExpectClip(2, 104, 205, 306, 3);
    ExpectClip(3, 93, 208, 309, 3);
    EXPECT_EQ(g_rsp.variantVertexOffset, 4u);
}

TEST_F(SpecialLoaderTest, TenByteSingleVertexIsTheOriginEvenWithoutBillboard) {
    g_rsp.variantMatrices[1] = Translation(10, 20, 30);
    g_rsp.variantMatrixSlot = 1;
    PutTenByte(0x1000, 1, 2, 3, 0, 0, 0, 0);
    // The count of one is what makes this vertex the origin: billboard is still 0 from SetUp and
    // the destination is slot 5, not 0.
    ProcessVertexData10Byte(0x1000, 5, 1);
    EXPECT_FLOAT_EQ(g_rsp.billboardOrigin[0], 11);
    EXPECT_FLOAT_EQ(g_rsp.billboardOrigin[1], 22);
    EXPECT_FLOAT_EQ(g_rsp.billboardOrigin[2], 33);
    EXPECT_FLOAT_EQ(g_rsp.billboardOrigin[3], 1);
    // Without billboard (slot 1) a later load is not moved by it.
    PutTenByte(0x2000, 1, 1, 1, 0, 0, 0, 0);
    PutTenByte(0x200A, 2, 2, 2, 0, 0, 0, 0);
    ProcessVertexData10Byte(0x2000, 6, 2);
    // Only the slot's matrix acts: 1 + 10 = 11. Adding the stored origin as well would give 22.
    ExpectClip(6, 11, 21, 31, 1);
    ExpectClip(7, 12, 22, 32, 1);
}

TEST_F(SpecialLoaderTest, TenByteColoursAndCoordinates) {
    PutTenByte(0x1000, 0, 0, 0, 0x11, 0x22, 0x33, 0x44);
    // Starts from values other than the expected 1, which proves that the loader writes the
    // coordinates itself.
    g_vertexTexCoords[0] = {7, 9};
    ProcessVertexData10Byte(0x1000, 0, 1);
    // The bytes are stored as red, green, blue, alpha, while the vertex colour keeps alpha on top,
    // so 0x44 moves to the front.
    EXPECT_EQ(g_vertexColors[0], 0x44112233u);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].s, 1.0f);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].t, 1.0f);
    // No primitive-colour rule in this loader.
    g_rdp.geometryMode = 0;
    g_rsp.microcodeType = 0;
    g_rdp.primitiveColor = 0xFF0000FF;
    ProcessVertexData10Byte(0x1000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0x44112233u);
}

// The normal turns with the slot's matrix: a turn of x onto y lights a normal along x by
// a light along y; the modelview (identity) would leave it dark.
TEST_F(SpecialLoaderTest, TenByteNormalsTurnWithTheSlotMatrixInBothForms) {
    // Row 0 is the image of the x axis, (0, 1, 0), and row 1 that of the y axis, (-1, 0, 0).
    Matrix4 turn{};
    turn.m[0][1] = 1;
    turn.m[1][0] = -1;
    turn.m[2][2] = 1;
    turn.m[3][3] = 1;
    g_rsp.variantMatrices[3] = turn;
    g_rsp.variantMatrixSlot = 3;
    g_rsp.lightingOn = 1;
    g_lightCount = 1;
    // Light colours have red in the top byte: this is red 0xC0, green 0x80, blue 0x40, and the
    // lowest byte does not reach the expected result.
    StoreLightColor(0, 0xC0804000);
    StoreLightDirection(0, 0, 1, 0, 0);
    // With lighting on, the three colour bytes are a signed normal, here (127, 0, 0).
    PutTenByte(0x1000, 0, 0, 0, 127, 0, 0, 0x10);
    for (uint8_t sse : {0, 1}) {
        g_runtimeState.sseUsed = sse;
        ProcessVertexData10Byte(0x1000, 0, 1);
        // The turned normal meets the light head on and the ambient is 0, so the light's own
        // colour comes out. Alpha is 0xFF, not the vertex's 0x10, unlike in the twelve-byte
        // loader.
        EXPECT_EQ(g_vertexColors[0], 0xFFC08040u) << int(sse);
    }
    PutTenByte(0x1000, 0, 0, 0, 0, 127, 0, 0x10); // along y: turned onto -x
    // sseUsed is still 1 from the loop. The normal along -x is at a right angle to the light, so
    // the product is 0 and only the black ambient remains.
    ProcessVertexData10Byte(0x1000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0xFF000000u);
}

TEST_F(SpecialLoaderTest, TenByteSlotNumberIsBoundedToTheFourSlots) {
    g_rsp.variantMatrices[1] = Translation(5, 0, 0);
    g_rsp.variantMatrixSlot = 5; // read as slot 1
    PutTenByte(0x1000, 1, 0, 0, 0, 0, 0, 0);
    ProcessVertexData10Byte(0x1000, 0, 1);
    // 1 + 5 = 6 shows that 5 wraps to 1. Limiting it to the last slot would select slot 3, an
    // identity, and give 1.
    EXPECT_FLOAT_EQ(g_clipPositions[0].x, 6);
}

TEST_F(SpecialLoaderTest, TwelveByteColourFromTheTableAndCoordinatesFromTheVertex) {
    render_->LoadProjectionMatrix(DiagonalMatrix(0.01f, 0.01f, 0.01f, 1), false, true);
    g_vertexColorBase = 0x3000;
    // A decoy at offset 0, which would show up if the vertex's offset byte were ignored.
    WriteRdramWord(0x3000, 0xDEADBEEF);
    WriteRdramWord(0x3008, 0x11223344); // red, green, blue, alpha
    PutTwelveByte(0x1000, 50, -100, 20, 8, 320, -64);
    ProcessVertexData12Byte(0x1000, 4, 1);
    EXPECT_EQ(g_vertexColors[4], 0x44112233u);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[4].s, 320);
    // The coordinates are the signed halves as stored, with no scaling at this stage.
    EXPECT_FLOAT_EQ(g_vertexTexCoords[4].t, -64);
    EXPECT_FLOAT_EQ(g_projectedPositions[4].x, 0.5f);
    EXPECT_FLOAT_EQ(g_projectedPositions[4].y, -1.0f);
    // The model position is kept from before the transform: 20, not the 0.2 that the projection
    // makes of it.
    EXPECT_FLOAT_EQ(g_modelPositions[4].z, 20);

    // Shading off on an early microcode: the primitive colour.
    g_rdp.geometryMode = 0;
    g_rsp.microcodeType = 2;
    g_rdp.primitiveColor = 0xFF00FF00;
    ProcessVertexData12Byte(0x1000, 4, 1);
    EXPECT_EQ(g_vertexColors[4], 0xFF00FF00u);
    // The shade bit is still clear, so the change of microcode type alone brings the table's
    // colour back.
    g_rsp.microcodeType = 9;
    ProcessVertexData12Byte(0x1000, 4, 1);
    EXPECT_EQ(g_vertexColors[4], 0x44112233u);
}

// An entry at an address that is not a multiple of 4 is read byte by byte in N64 order.
TEST_F(SpecialLoaderTest, TwelveByteEntryOffTheWordGridReadsN64ByteOrder) {
    g_vertexColorBase = 0x3000;
    const uint8_t bytes[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
    for (uint32_t i = 0; i < sizeof bytes; i++)
        WriteRdramByte(0x3000 + i, bytes[i]);
    // Offset 5 covers the bytes 0x3005 to 0x3008, that is A5, A6, A7 as red, green, blue and A8 as
    // alpha.
    PutTwelveByte(0x1000, 0, 0, 0, 5, 0, 0);
    ProcessVertexData12Byte(0x1000, 0, 1);
    EXPECT_EQ(g_vertexColors[0], 0xA8A5A6A7u);
}

TEST_F(SpecialLoaderTest, TwelveByteLightsTheEntryAsANormalAndKeepsItsAlpha) {
    g_vertexColorBase = 0x3000;
    WriteRdramWord(0x3004, 0x007F0020); // normal (0, 127, 0), alpha 0x20
    g_rsp.lightingOn = 1;
    g_lightCount = 1;
    StoreLightColor(0, 0x40404000);
    StoreLightDirection(0, 0, 1, 0, 0);
    PutTwelveByte(0x1000, 0, 0, 0, 4, 0, 0);
    ProcessVertexData12Byte(0x1000, 0, 1);
    // The normal lies along the light and the ambient is 0, which leaves the light's 0x40 in each
    // channel; the 0x20 on top comes from the table entry.
    EXPECT_EQ(g_vertexColors[0], 0x20404040u);
}

TEST_F(SpecialLoaderTest, PackedLightsAddLightColoursAndScaleByTheVertex) {
    g_rsp.lightingOn = 1;
    StoreAmbientWord(0xFFFF0000);
    g_lightCount = 1;
    StoreLightColor(0, 0x0000FF00); // light 0 is not visited
    StoreLightColor(1, 0x64000000); // red 100
    PutVertex(0x1000, 0, 0, 0, 0, 0, 128, 200, 50, 0x33);
    ProcessVertexDataPackedLights(0x1000, 2, 1);
    // Red sums to 255 + 100 = 355 and is limited to 255 before the scaling; unlimited, it would
    // give 355 x 128 >> 8 = 177. Green and blue sum to 0, so the vertex's 200 and 50 have nothing
    // to scale.
    EXPECT_EQ(g_vertexColors[2], 0x337F0000u); // 255 x 128 >> 8 = 127
}

TEST_F(SpecialLoaderTest, PackedLightsVisitAtMostTheFifteenLightsAfterTheFirst) {
    g_rsp.lightingOn = 1;
    for (uint32_t j = 0; j < kLightCount; j++)
        StoreLightColor(j, 0x0A010100);
    // A count of 1 visits light 1, as the test above shows, so a full count taken literally would
    // step one past the end of the table.
    g_lightCount = kLightCount;
    PutVertex(0x1000, 0, 0, 0, 0, 0, 255, 255, 255, 0xFF);
    ProcessVertexDataPackedLights(0x1000, 0, 1);
    // Lights 1..15: red 150, green and blue 15, each x 255 >> 8.
    EXPECT_EQ(g_vertexColors[0], 0xFF950E0Eu);
}

TEST_F(SpecialLoaderTest, PackedLightsUnlitAndTexGenNormalsFromTheNormalArray) {
    PutVertex(0x1000, 0, 0, 0, 96, -32, 1, 2, 3, 4);
    PutVertex(0x1010, 0, 0, 0, 0, 0, 1, 2, 3, 4);
    ProcessVertexDataPackedLights(0x1000, 0, 2);
    EXPECT_EQ(g_vertexColors[0], 0x04010203u);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].s, 96);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[0].t, -32);

    // Slot 1's normal lies at base + 2: (127, 0, 0) gives s = 1, t = 0.5.
    g_rsp.lightingOn = g_rsp.texGenOn = 1;
    // The normal comes from this array. The vertex's own bytes, 1, 2, 3, would point elsewhere and
    // give other coordinates.
    g_vertexNormalBase = 0x4000;
    WriteRdramByte(0x4002, 127);
    WriteRdramByte(0x4003, 0);
    WriteRdramByte(0x4004, 0);
    ProcessVertexDataPackedLights(0x1000, 0, 2);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[1].s, 1.0f);
    EXPECT_FLOAT_EQ(g_vertexTexCoords[1].t, 0.5f);
}

TEST_F(SpecialLoaderTest, SeparateColourLoadsEightVerticesIntoTheFirstSlots) {
    // Lays out nine vertices although eight are to be loaded, so a loader going one too far would
    // find valid data and overwrite slot 8 visibly.
    for (uint32_t k = 0; k < 9; k++) {
        WriteRdramHalf(0x1000 + 8 * k, uint16_t(10 * k));
        WriteRdramHalf(0x1000 + 8 * k + 2, uint16_t(-int16_t(k)));
        WriteRdramHalf(0x1000 + 8 * k + 4, 7);
        WriteRdramWord(0x2000 + 4 * k, 0x10203000 | k);
        g_vertexTexCoords[k] = {float(k), 5};
    }
    // The guard value for the slot just after the run.
    g_vertexColors[8] = 0x12345678;
    for (uint8_t sse : {0, 1}) {
        g_runtimeState.sseUsed = sse;
        ProcessVertexDataSeparateColor(0x1000, 0x2000, 0x00002000);
        for (uint32_t k = 0; k < 8; k++) {
            EXPECT_FLOAT_EQ(g_clipPositions[k].x, 10.0f * k) << k;
            EXPECT_FLOAT_EQ(g_clipPositions[k].y, -float(k)) << k;
            // The source word is 0x1020300k with alpha lowest, so k moves to the top byte.
            EXPECT_EQ(g_vertexColors[k], (k << 24) | 0x102030u) << k;
            EXPECT_FLOAT_EQ(g_vertexTexCoords[k].s, float(k)) << "coordinates untouched";
        }
        EXPECT_EQ(g_vertexColors[8], 0x12345678u);
    }
}

TEST_F(SpecialLoaderTest, LoadsLeavingRdramChangeNothing) {
    g_vertexColors[0] = 0x01020304;
    const uint32_t end = uint32_t(host_->rdram.size());
    // Two vertices need 20 bytes and 15 remain. The first would fit by itself, yet slot 0 must
    // stay as it was: the run is accepted or refused as a whole.
    ProcessVertexData10Byte(end - 15, 0, 2);
    // The same with 12-byte vertices: the first ends exactly at the end of RDRAM and the second
    // lies outside.
    ProcessVertexData12Byte(end - 12, 0, 2);
    ProcessVertexDataPackedLights(end - 8, 0, 1);
    ProcessVertexDataSeparateColor(end - 8, 0x2000, 0x00000800);
    // Here the positions are readable and the colour array is what runs out, so both ranges must
    // be checked before anything is stored.
    ProcessVertexDataSeparateColor(0x1000, end - 4, 0x00000800);
    EXPECT_EQ(g_vertexColors[0], 0x01020304u);
}

} // namespace
