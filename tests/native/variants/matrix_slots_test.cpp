// The microcodes with four matrix slots, 10-byte vertices and DMA triangle lists.
#include "variant_fixture.h"

#include "render/lighting.h"

namespace {

// Runs single commands of microcode types 6 and 11, and some whole lists, then checks the matrix
// slots, vertex slots, counters and drawn batches they leave behind. Matrix and vertex commands
// carry offsets, so a test calls SetAddresses first to store the two bases that those offsets are
// added to. Vertex tests recognise a loaded record by its x, and triangle tests recognise a drawn
// slot by its diffuse colour. DmaTriangleTest builds on the same setup with a small texture and
// three ready-made triangle records.
class MatrixSlotTest : public VariantTest {
  protected:
    void SetUp() override {
        VariantTest::SetUp();
        UseType(6);
    }
    // Matrices from 0x20000 on, vertices from 0x30000 on.
    void SetAddresses() { RunAt(0x10000, 0xBF020000, 0x00030000); }
    // Ten-byte vertices whose x names their index in the array.
    static void PutNumberedVertices(uint32_t address, uint32_t count) {
        // LoadedSlots subtracts the 100 again to recover the index. Any loaded x is thus at least
        // 100 and cannot be confused with the -1 that ClearPositions leaves.
        for (uint32_t k = 0; k < count; k++) {
            WriteRdramHalf(address + 10 * k, uint16_t(100 + k));
            WriteRdramHalf(address + 10 * k + 2, 0);
            WriteRdramHalf(address + 10 * k + 4, 0);
        }
    }
};

Matrix4 Translated(float x, float y, float z) {
    Matrix4 m = IdentityMatrix();
    // Points are row vectors, so the translation sits in row 3 and the left factor of a product
    // acts first.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

void ExpectMatrix(const Matrix4& got, const Matrix4& want, const char* name) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4) << name;
}

TEST_F(MatrixSlotTest, MatrixParameterSelectsTheSlotAndTheProduct) {
    const Matrix4 loaded = Translated(1, 2, 3);
    const Matrix4 slot0 = ScaledMatrix(2);
    // The order shows in the result: translating by (1, 2, 3) and then scaling by 2 leaves (2, 4,
    // 6) in row 3, while the reverse order would leave (1, 2, 3).
    const Matrix4 product = MultiplyMatrices(loaded, slot0); // loaded first, then slot 0
    // Values 1 to 3 name a slot directly, and 64, 128 and 192 name the same slots in their top two
    // bits. 129 to 131 store the product with slot 0 without changing the slot in use. 7 and 255
    // load slot 0, also without selecting it.
    struct Case {
        uint32_t parameter, slot;
        bool multiplied, selects;
    } cases[] = {
        {0, 0, false, true},    {32, 0, false, true},  {1, 1, false, true},   {64, 1, false, true},
        {2, 2, false, true},    {128, 2, false, true}, {3, 3, false, true},   {192, 3, false, true},
        {129, 1, true, false},  {130, 2, true, false}, {131, 3, true, false}, {7, 0, false, false},
        {255, 0, false, false},
    };
    SetAddresses();
    PutMatrix(0x20040, loaded);
    for (const Case& c : cases) {
        // Each case overwrites a slot, so all four are set again. Slot 0 is a scale rather than
        // the identity, because a product with the identity would look like a plain load.
        for (int s = 0; s < 4; s++)
            g_rsp.variantMatrices[s] = s == 0 ? slot0 : IdentityMatrix();
        g_rsp.variantMatrixSlot = 3 - c.slot; // never the slot the case names
        const uint32_t before = g_rsp.variantMatrixSlot;
        RunAt(0x10000, 0x01000000 | (c.parameter << 16), 0x40);
        ExpectMatrix(g_rsp.variantMatrices[c.slot], c.multiplied ? product : loaded,
                     std::to_string(c.parameter).c_str());
        EXPECT_EQ(g_rsp.variantMatrixSlot, c.selects ? c.slot : before) << c.parameter;
        for (int s = 0; s < 4; s++)
            if (uint32_t(s) != c.slot)
                ExpectMatrix(g_rsp.variantMatrices[s], s == 0 ? slot0 : IdentityMatrix(),
                             "other slots unchanged");
    }
}

TEST_F(MatrixSlotTest, ProductParameterAfterSlotZeroLoad) {
    SetAddresses();
    // Slot 0 has to be loaded before the product command, which multiplies by whatever slot 0
    // holds at that moment.
    PutMatrix(0x20000, ScaledMatrix(3));
    PutMatrix(0x20040, Translated(5, 0, 0));
    RunAt(0x10000, 0x01000000, 0x00); // slot 0 = scale 3
    RunAt(0x10000, 0x01810000, 0x40); // slot 1 = translation x slot 0
    EXPECT_EQ(g_rsp.variantMatrixSlot, 0u);
    const Vector4 p = TransformPoint(1, 1, 1, g_rsp.variantMatrices[1]);
    EXPECT_FLOAT_EQ(p.x, 18); // (1 + 5) x 3
    EXPECT_FLOAT_EQ(p.y, 3);
}

TEST_F(MatrixSlotTest, MatrixAddressIsCheckedWithoutWrapping) {
    SetAddresses();
    // A sum that wrapped would find this translation at 0x10, and slot 0 would no longer be the
    // identity.
    PutMatrix(0x10, Translated(9, 9, 9));
    const uint32_t end = uint32_t(host_->rdram.size());
    // 0x20000 + 0xFFFE0010 wraps to 0x10 in 32 bits; 0x20000 + (end - 0x20020) is 32
    // bytes short of the end.
    for (uint32_t w1 : {0xFFFE0010u, end - 0x20020, 0xFFFFFFFFu}) {
        RunAt(0x10000, 0x01000000, w1);
        ExpectMatrix(g_rsp.variantMatrices[0], IdentityMatrix(), "unchanged");
    }
}

// For type 6 the field at bit 19 holds the count minus one, and the offset grows by the vertices
// really loaded. With billboard on, bit 16 and offset 0, first 4 becomes 5 and two vertices leave
// the offset at 1 + 2 = 3. A request for 32 from slot 20 is cut to 12, and the offset ends at 12
// too. Type 11 takes the field as the count itself and keeps first at 4 in its bit 16 case, though
// the offset still goes from 1 to 3.
TEST_F(MatrixSlotTest, VertexFirstIndexAndCountWithTheRunningOffset) {
    struct Case {
        const char* name;
        int32_t type;
        uint8_t billboard;
        uint32_t offsetBefore;
        uint32_t w0;
        uint32_t first, count, offsetAfter;
    } cases[] = {
        {"bit 16 clear resets the offset", 6, 1, 1, 0x04000000 | (2 << 19) | (4 << 9), 4, 3, 3},
        {"bit 16 with billboard: first + 1", 6, 1, 0, 0x04010000 | (1 << 19) | (4 << 9), 5, 2, 3},
        {"bit 16 without billboard keeps it", 6, 0, 1, 0x04010000 | (0 << 19) | (4 << 9), 5, 1, 2},
        {"first at most 31", 6, 0, 0, 0x04000000 | (3 << 19) | (31 << 9), 31, 1, 1},
        {"offset pushes first past 31", 6, 1, 0, 0x04010000 | (31 << 9), 31, 1, 2},
        {"count cut to 32 - first", 6, 0, 0, 0x04000000 | (31 << 19) | (20 << 9), 20, 12, 12},
        {"type 11 loads one fewer", 11, 1, 1, 0x04010000 | (2 << 19) | (4 << 9), 4, 2, 3},
        {"type 11 count 0", 11, 0, 0, 0x04000000 | (4 << 9), 4, 0, 0},
    };
    PutNumberedVertices(0x30000, 32);
    for (const Case& c : cases) {
        UseType(c.type);
        SetAddresses();
        g_rsp.variantBillboard = c.billboard;
        g_rsp.variantVertexOffset = c.offsetBefore;
        g_runtimeState.verticesInList = 0;
        ClearPositions();
        RunAt(0x10000, c.w0, 0);
        const auto slots = LoadedSlots();
        // This has to stop the test on a mismatch, since the loop below indexes slots up to
        // c.count.
        ASSERT_EQ(slots.size(), c.count) << c.name;
        for (uint32_t k = 0; k < c.count; k++) {
            EXPECT_EQ(slots[k].first, c.first + k) << c.name;
            // The source always starts at record 0: moving or clamping the first slot does not
            // skip any records.
            EXPECT_EQ(slots[k].second, k) << c.name;
        }
        EXPECT_EQ(g_runtimeState.verticesInList, int32_t(c.count)) << c.name;
        EXPECT_EQ(g_rsp.variantVertexOffset, c.offsetAfter) << c.name;
    }
}

TEST_F(MatrixSlotTest, VerticesLeavingRdramAreNotLoaded) {
    const uint32_t end = uint32_t(host_->rdram.size());
    SetAddresses();
    ClearPositions();
    RunAt(0x10000, 0x04000000 | (1 << 19), end - 0x30000 - 16); // two need 32 bytes
    RunAt(0x10000, 0x04000000, 0xFFFD0000);                     // wraps to 0
    EXPECT_TRUE(LoadedSlots().empty());
    // LoadedSlots reports only x of 100 or more and no numbered vertices are stored here, so this
    // count is what would reveal a load of other data.
    EXPECT_EQ(g_runtimeState.verticesInList, 0);
}

TEST_F(MatrixSlotTest, MoveWordLightsBillboardAndBoundedSlot) {
    RunAt(0x10000, 0xBC000002, 0xF3); // 3 lights: billboard on
    EXPECT_EQ(g_rsp.numLights, 3u);
    EXPECT_EQ(g_lightCount, 3u);
    EXPECT_EQ(g_rsp.variantBillboard, 1);
    // The light count fits the low three bits of the word: 0xF3 gives 3 and 0x08 gives 0.
    RunAt(0x10000, 0xBC000002, 0x08);
    EXPECT_EQ(g_rsp.numLights, 0u);
    EXPECT_EQ(g_rsp.variantBillboard, 0);
    // The word is a byte offset into 64-byte matrices, so 2 << 6 = 128 means slot 2.
    RunAt(0x10000, 0xBC00000A, 2 << 6);
    EXPECT_EQ(g_rsp.variantMatrixSlot, 2u);
    RunAt(0x10000, 0xBC00000A, 6 << 6); // no slot 6: the slot in use stays
    EXPECT_EQ(g_rsp.variantMatrixSlot, 2u);
    RunAt(0x10000, 0xBC000806, 0x00123456); // segment 2 through the standard command
    EXPECT_EQ(g_segmentTable[2], 0x123456u);
}

// Three triangles facing away (the batch commands would cull them all).
class DmaTriangleTest : public MatrixSlotTest {
  protected:
    void SetUp() override {
        MatrixSlotTest::SetUp();
        LoadSmallTile();
        for (uint32_t t = 0; t < 3; t++) {
            // The triangles use slots 1-3, 4-6 and 7-9, so no slot is shared and the drawn order
            // can be read back exactly.
            const uint32_t a = 3 * t + 1;
            g_projectedPositions[a] = {0, 0, 0, 1};
            g_projectedPositions[a + 1] = {0, 1, 0, 1};
            g_projectedPositions[a + 2] = {1, 0, 0, 1};
            // Index bytes keep only their low 5 bits.
            WriteRdramWord(0x40000 + 16 * t,
                           0x40000000 | ((a | 0x20) << 16) | ((a + 1) << 8) | (a + 2));
            // The three words after the index word hold s in the high half and t in the low half.
            // Negative t checks sign extension, and the uint16_t cast keeps its sign bits out of
            // s.
            for (uint32_t c = 0; c < 3; c++)
                WriteRdramWord(0x40000 + 16 * t + 4 + 4 * c,
                               ((32 * (a + c)) << 16) | uint16_t(-int16_t(a + c)));
        }
        g_rsp.cullBack = 1;
    }
};

TEST_F(DmaTriangleTest, ListBindsOnceAndDrawsOneBatchWithoutCulling) {
    // Without this precondition, nine drawn slots would not prove that the list ignores culling.
    ASSERT_FALSE(TriangleSurvivesCulling(1, 2, 3));
    // A nonzero offset shows both that the list's indices are not shifted by it and that the list
    // resets it to 0.
    g_rsp.variantVertexOffset = 1;
    RunAt(0x10000, 0x05010030, 0x00040000); // cull back, 3 triangles
    EXPECT_EQ(cache_.requests.size(), 1u);
    EXPECT_EQ(g_fakeCombiner->applyCount, 1);
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(DrawnSlots(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (uint32_t i = 1; i <= 9; i++) {
        EXPECT_FLOAT_EQ(g_vertexTexCoords[i].s, 32.0f * i) << i;
        EXPECT_FLOAT_EQ(g_vertexTexCoords[i].t, -float(i)) << i;
    }
    EXPECT_EQ(g_rsp.cullFront, 0);
    EXPECT_EQ(g_rsp.cullBack, 1);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 3);
    EXPECT_EQ(g_rsp.variantVertexOffset, 0u);
}

TEST_F(DmaTriangleTest, VertexShaderPathLeavesTheListToTheFixedPath) {
    // The shader reads vertices that the 10-byte loads never write.
    g_runtimeState.vertexShaderUsed = 1;
    RunAt(0x10000, 0x05000030, 0x00040000);
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(DrawnSlots(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(DmaTriangleTest, LongListIsDrawnInBatchesThatFit) {
    for (uint32_t t = 0; t < 400; t++)
        WriteRdramWord(0x50000 + 16 * t, 0x00010203);
    RunAt(0x10000, 0x05000000 | (400 << 4), 0x00050000);
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 2);
    // The render double keeps the vertex count of the last batch: 333 triangles go first, and the
    // other 67 give 201 vertices.
    EXPECT_EQ(render_->drawnVertexCount, 3u * (400 - 333));
    EXPECT_EQ(g_fakeCombiner->applyCount, 1);
    EXPECT_EQ(cache_.requests.size(), 1u);
}

TEST_F(DmaTriangleTest, EmptyOrOutOfRangeListsDrawNothing) {
    const uint32_t end = uint32_t(host_->rdram.size());
    RunAt(0x10000, 0x05000000, 0x00040000); // no triangles
    // Three 16-byte records from here end exactly at the end of RDRAM, and even that list is
    // refused.
    RunAt(0x10000, 0x05000030, end - 48);   // reaches the end of RDRAM
    RunAt(0x10000, 0x05000030, 0x00FFFFF0); // beyond it
    // Address 0x0FFFFFF0 picks segment 15 with offset 0xFFFFF0, so the sum is 0x01FFFFEF.
    g_segmentTable[0xF] = 0x00FFFFFF;
    RunAt(0x10000, 0x05000030, 0x0FFFFFF0); // segment sum beyond it
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 0);
    // No texture request and no combiner call means the list is rejected before anything is bound.
    EXPECT_EQ(cache_.requests.size(), 0u);
    EXPECT_EQ(g_fakeCombiner->applyCount, 0);
}

TEST_F(MatrixSlotTest, CountedCallRunsExactlyItsCountAndReturns) {
    // Each command writes its own number into the segment of that number, so the table shows which
    // ones ran.
    PutList(0x20000, {{0xBC000006 | (1 << 10), 1},
                      {0xBC000006 | (2 << 10), 2},
                      {0xBC000006 | (3 << 10), 3},
                      {0xBC000006 | (4 << 10), 4},
                      {0xB8000000, 0}});
    // The 3 in bits 16 and up is the count: the call returns after three commands, before the
    // fourth and before the called list's own end command, and the caller goes on with segment 5.
    RunList(6, {{0x07030000, 0x00020000}, {0xBC000006 | (5 << 10), 5}, {0xB8000000, 0}});
    EXPECT_EQ(g_segmentTable[1], 1u);
    EXPECT_EQ(g_segmentTable[3], 3u);
    EXPECT_EQ(g_segmentTable[4], 0u);
    EXPECT_EQ(g_segmentTable[5], 5u);
    EXPECT_EQ(interrupts(), (std::vector<uint32_t>{kMiSp}));
}

} // namespace
