/*
 * Feeds N64 display-list commands to the microcode handlers and checks the global state they
 * leave: matrices, lights, modes, vertex loads and the batches handed to the fake renderer. Tests
 * of a single command pick a microcode type with UseType and execute it with RunAt, while RunList
 * sends a whole list through RunDisplayList, which look-ahead, calls and branches need. The type
 * has to be set before the command, because the types decode the same kind of field differently.
 * Vertex loading is replaced by a recorder, so slots keep the numbers seeded in SetUp and drawn
 * triangles read back as slot lists.
 */
#include "dlist_fixture.h"

#include <cmath>

#include "backend/graphics_factory.h"
#include "render/lighting.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"

namespace {

struct LoadCall {
    uint32_t address, first, count;
};
// Load requests that passed the handlers' checks, in call order. SetUp empties it, so index 0 is
// the first accepted load of the current test.
std::vector<LoadCall> g_loads;
// Keeps the arguments and touches no vertex slot, so the seeded colours survive a load command.
void RecordLoad(uint32_t address, uint32_t first, uint32_t count) {
    g_loads.push_back({address, first, count});
}

} // namespace

class RspTest : public DlistTest {
  protected:
    void SetUp() override {
        // The base set-up goes first, so nothing it initialises can replace the seeding and the
        // routine swap below.
        DlistTest::SetUp();
        g_apiFamily = 9;
        for (uint32_t i = 0; i < kVertexSlotCount; i++) {
            g_vertexColors[i] = i; // a render vertex's diffuse names its slot
            g_vertexClipFlags[i] = 0;
            g_projectedPositions[i] = {0, 0, 0, 1};
        }
        // With culling off, winding does not matter: indices that decode as 3, 2, 1 are kept just
        // like 1, 2, 3.
        g_rsp.cullFront = g_rsp.cullBack = 0;
        g_loads.clear();
        // The routine pointer is global and outlives the test, so it has to be saved before the
        // swap and put back in TearDown.
        savedRoutine_ = g_vertexTransformRoutine;
        g_vertexTransformRoutine = RecordLoad;
    }
    void TearDown() override {
        g_vertexTransformRoutine = savedRoutine_;
        DlistTest::TearDown();
    }
    // The slots of the triangles of the last drawn batch.
    std::vector<uint32_t> DrawnSlots() {
        std::vector<uint32_t> slots;
        // Works only while diffuse still equals the slot number. The count is that of the latest
        // draw, so an earlier batch of the same list is not seen here.
        for (uint32_t k = 0; k < render_->drawnVertexCount; k++) slots.push_back(g_renderVertices[k].diffuse);
        return slots;
    }
    // Runs a list of commands at 0x10000 through the loop.
    void RunList(int32_t type, const std::vector<std::pair<uint32_t, uint32_t>>& commands) {
        UseType(type);
        g_currentMicrocode.microcodeAddress = 0x1000;
        SetTask(0x1000, 0x2000, 0x10000);
        PutList(0x10000, commands);
        // The list and the task stay in memory afterwards, so a test can change a word or some
        // state and call RunDisplayList(Task()) again.
        RunDisplayList(Task());
    }
    // A 64-byte s15.16 matrix at `address`.
    void PutMatrix(uint32_t address, const float (&m)[4][4]) {
        // The 16 integer halves fill the first 32 bytes and the 16 fraction halves the next 32,
        // both row by row. Element [3][2] therefore has its halves at offsets 28 and 60.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                // Splitting the two's complement value keeps the fraction positive: -1.25 becomes
                // 0xFFFEC000, which is integer half -2 and fraction half 0.75.
                const int32_t fixed = int32_t(std::lround(m[r][c] * 65536));
                WriteRdramHalf(address + 8 * r + 2 * c, uint16_t(uint32_t(fixed) >> 16));
                WriteRdramHalf(address + 32 + 8 * r + 2 * c, uint16_t(fixed & 0xFFFF));
            }
    }
    VertexTransformRoutine savedRoutine_ = nullptr;
};

// Index bytes are divided by 2, 10 or 5 depending on the type: 0x0A, 0x14, 0x1E over 10 gives 1,
// 2, 3. The f3dex2 forms are read from the low byte up, second word first, so 0x00060402 gives 1,
// 2, 3 before the first word's 4, 5, 6. Tri4 packs undivided nibbles: triangle n takes nibble 2n+1
// of w1, nibble n of w0 and nibble 2n of w1. In the last case w1 names slot 127, so just that
// triangle is lost and the one in w0 is still drawn.
TEST_F(RspTest, TriangleIndexDecodingPerCommandAndDivisor) {
    struct Case {
        const char* name;
        int32_t type;
        uint32_t w0, w1;
        std::vector<uint32_t> slots;
    } cases[] = {
        {"tri1 div 2", 1, 0xBF000000, 0x00020406, {1, 2, 3}},
        {"tri1 div 10", 0, 0xBF000000, 0x000A141E, {1, 2, 3}},
        {"tri1 div 5", 4, 0xBF000000, 0x00050A0F, {1, 2, 3}},
        {"f3dex1 tri2", 1, 0xB1080A0C, 0x00020406, {1, 2, 3, 4, 5, 6}},
        {"tri4", 0, 0xB100B852, 0xAC794613, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"quad", 1, 0xB5000000, 0x08020406, {1, 2, 3, 3, 4, 1}},
        {"f3dex2 tri1", 5, 0x05060402, 0, {1, 2, 3}},
        {"f3dex2 tri2", 5, 0x060C0A08, 0x00060402, {1, 2, 3, 4, 5, 6}},
        {"f3dex2 quad", 5, 0x070C0A08, 0x00060402, {1, 2, 3, 4, 5, 6}},
        {"slot past the end dropped", 5, 0x060C0A08, (2u << 17) | (1u << 9) | (127u << 1), {4, 5, 6}},
    };
    for (const Case& c : cases) {
        UseType(c.type);
        // Without the reset, a command that draws nothing would be compared with the previous
        // case's slots.
        render_->drawnVertexCount = 0;
        RunAt(0x10000, c.w0, c.w1);
        EXPECT_EQ(DrawnSlots(), c.slots) << c.name;
    }
    // Left by the last case, a two-triangle command; a batch of single triangles leaves 0, as the
    // next test shows.
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 1);
}

// The first tri1 handler looks ahead and takes the four that follow, so the loop counts one
// command for all five and the combiner is applied once. The segment write proves that the loop
// resumes at the command right after the batch, neither repeating nor skipping one.
TEST_F(RspTest, FiveTri1CommandsAreOneBatchAndTheListGoesOn) {
    RunList(1, {{0xBF000000, 0x00020406}, {0xBF000000, 0x00020406}, {0xBF000000, 0x00020406},
                {0xBF000000, 0x00020406}, {0xBF000000, 0x00020406}, {0xBC000406, 0x77},
                {0xB8000000, 0}});
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(render_->drawnVertexCount, 15u);
    EXPECT_EQ(g_fakeCombiner->applyCount, 1);
    EXPECT_EQ(g_segmentTable[1], 0x77u);
    EXPECT_EQ(g_runtimeState.commandsRun, 3u); // tri1, segment, end
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 0);
}

// All three vertices carry the same clip flag, so each triangle is rejected. The empty batch then
// reaches neither the renderer nor the combiner.
TEST_F(RspTest, BatchWhoseTrianglesAreAllClippedDrawsNothing) {
    g_vertexClipFlags[1] = g_vertexClipFlags[2] = g_vertexClipFlags[3] = 1;
    RunList(1, {{0xBF000000, 0x00020406}, {0xBF000000, 0x00020406}, {0xB8000000, 0}});
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 0);
    EXPECT_EQ(g_fakeCombiner->applyCount, 0);
}

// The second quad has 0x00020406 in w1, read from the low byte up as 3, 2, 1, and zero indices in
// w0. The resulting triangle 0, 0, 0 is kept although it has no area.
TEST_F(RspTest, Gbi2QuadFollowedByQuadIsOneBatch) {
    RunList(5, {{0x070C0A08, 0x00060402}, {0x07000000, 0x00020406}, {0xDF000000, 0}});
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(DrawnSlots(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 3, 2, 1, 0, 0, 0}));
}

// Both commands have the same first word, so the second word alone tells a quad from a line. The
// look-ahead must check it and stop, or the line would be drawn as two more triangles. The vertex
// count stays at the quad's 6 because the line does not go through the triangle batch.
TEST_F(RspTest, LineCommandEndsAQuadBatch) {
    RunList(1, {{0xB5000000, 0x08020406}, {0xB5000000, 0x00020401}, {0xB8000000, 0}});
    EXPECT_EQ(render_->drawnVertexCount, 6u);
    EXPECT_EQ(g_runtimeState.primitivesInList, 2 + 1); // two triangles and the line
    EXPECT_EQ(g_runtimeState.rdpCycles, 80);
}

// The call allows 2 commands of a list that holds 4 triangles. Look-ahead has to use up the same
// allowance as the loop; otherwise the batch would take all 4 and draw 12 vertices. The segment
// write then shows that control came back to the caller.
TEST_F(RspTest, LookAheadCountsAgainstACountedCall) {
    PutList(0x20000, {{0x05060402, 0}, {0x05060402, 0}, {0x05060402, 0}, {0x05060402, 0},
                      {0xDF000000, 0}});
    RunList(5, {{0xD5000002, 0x00020000}, {0xDB060004, 0x55}, {0xDF000000, 0}});
    EXPECT_EQ(render_->drawnVertexCount, 6u); // two commands' triangles
    EXPECT_EQ(g_segmentTable[1], 0x55u);
}

// The first batch is flushed after 333 triangles, or 999 vertices, and the remaining 67 form a
// second one. The recorded count is that of the second batch, 201.
TEST_F(RspTest, LongBatchFlushesWhenTheBufferIsFull) {
    std::vector<std::pair<uint32_t, uint32_t>> list(400, {0x05060402, 0});
    list.push_back({0xDF000000, 0});
    RunList(5, list);
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 2);
    EXPECT_EQ(render_->drawnVertexCount, 3u * (400 - 333));
}

// Type 1 keeps the flags in bits 16-23 of w0: 1 selects projection, 2 loads instead of
// multiplying, and 4 pushes first. So 0x03 replaces the projection top in place, while 0x06 moves
// to model-view entry 1 and leaves entry 0 for the pop. Address 0x04000000 is offset 0 in segment
// 4, which the test points at the matrix.
TEST_F(RspTest, LoadMatrixThroughTheStacks) {
    const float m[4][4] = {{2.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1.25f, 1}};
    PutMatrix(0x30000, m);
    g_segmentTable[4] = 0x30000;
    UseType(1);
    RunAt(0x10000, 0x01030000, 0x04000000); // projection, load, no push
    EXPECT_FLOAT_EQ(g_rsp.projectionStack[g_rsp.projectionTop].m[0][0], 2.5f);
    // A negative element with a fraction checks that both halves are joined before the sign is
    // applied.
    EXPECT_FLOAT_EQ(g_rsp.projectionStack[g_rsp.projectionTop].m[3][2], -1.25f);
    RunAt(0x10000, 0x01060000, 0x04000000); // model-view, load, push
    EXPECT_EQ(g_rsp.modelViewTop, 1u);
    EXPECT_FLOAT_EQ(g_rsp.modelViewStack[1].m[0][0], 2.5f);
    RunAt(0x10000, 0xBD000000, 0); // pop model-view
    EXPECT_EQ(g_rsp.modelViewTop, 0u);
    EXPECT_EQ(g_runtimeState.rspCycles, 240);
    // A matrix leaving RDRAM is ignored.
    const float before = g_rsp.modelViewStack[0].m[0][0];
    // From 0x3FFFF0 only 16 bytes remain below 0x400000, and a matrix needs 64.
    RunAt(0x10000, 0x01020000, 0x003FFFF0);
    EXPECT_FLOAT_EQ(g_rsp.modelViewStack[0].m[0][0], before);
}

// Here the flags sit in the low byte of w0, with 4 for projection and the push bit inverted: 0x02
// pushes and 0x07 does not. The model-view pop gives its amount in bytes, so 0x40 is one 64-byte
// matrix. The older pop command selects its stack through w1, where 1 means projection.
TEST_F(RspTest, ZeldaMatrixBitsAndProjectionPop) {
    const float m[4][4] = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
    PutMatrix(0x30000, m);
    UseType(5);
    RunAt(0x10000, 0xDA380002, 0x00030000); // model-view, load, push (bit 0 clear)
    EXPECT_EQ(g_rsp.modelViewTop, 1u);
    EXPECT_EQ(g_listModelViewLoads, 1);
    RunAt(0x10000, 0xDA380007, 0x00030000); // projection, load, no push
    EXPECT_FLOAT_EQ(g_rsp.projectionStack[g_rsp.projectionTop].m[1][1], 3.0f);
    RunAt(0x10000, 0xD8380002, 0x40);
    EXPECT_EQ(g_rsp.modelViewTop, 0u);
    g_rsp.projectionTop = 2;
    UseType(1);
    RunAt(0x10000, 0xBD000000, 1);
    EXPECT_EQ(g_rsp.projectionTop, 1u);
}

// A word write covers two neighbouring 16-bit halves. Offset 0x24 is 4 bytes into the fraction
// block, hence elements 2 and 3, and 0x8000 / 65536 gives 0.5. Offset 4 then hits the integer
// halves of the same elements, and the fractions must survive: 3 + 0.5 and -2 + 0.25.
TEST_F(RspTest, MoveWordMatrixWritesFractionAndIntegerHalves) {
    UseType(0);
    RunAt(0x10000, 0xBC002400, 0x80004000); // fraction halves of elements 2 and 3
    const float* e = &g_combinedMatrix.m[0][0];
    EXPECT_FLOAT_EQ(e[2], 0.5f);
    EXPECT_FLOAT_EQ(e[3], 0.25f);
    RunAt(0x10000, 0xBC000400, 0x0003FFFE); // integer halves of the same two
    EXPECT_FLOAT_EQ(e[2], 3.5f);
    EXPECT_FLOAT_EQ(e[3], -2.0f + 0.25f);
    EXPECT_EQ(g_rsp.combinedDirty, 0);
    EXPECT_EQ(g_rsp.combinedPending, 1);
    UseType(5);
    RunAt(0x10000, 0xDB00001E, 0x00070000); // last element: no neighbour written
    // The expected value borrows the fraction that e[15] already holds, so the check pins just the
    // integer half to 7.
    EXPECT_FLOAT_EQ(e[15], 7.0f + std::fabs(e[15] - std::trunc(e[15])));
}

// The older types give the light count as records of 32 bytes including the ambient one: 0x60 / 32
// - 1 = 2. Type 5 counts lights alone at 24 bytes each. In both, a colour write whose light index
// equals numLights goes to the ambient colour, so the count has to be set before the colours.
TEST_F(RspTest, MoveWordDispatch) {
    UseType(0);
    RunAt(0x10000, 0xBC000806, 0x12345678); // segment 2
    EXPECT_EQ(g_segmentTable[2], 0x345678u);
    RunAt(0x10000, 0xBC000002, 0x80000060); // three records: two lights
    EXPECT_EQ(g_rsp.numLights, 2u);
    EXPECT_EQ(g_lightCount, 2u);
    RunAt(0x10000, 0xBC00400A, 0x11223300); // light 2 = numLights: ambient
    EXPECT_EQ(g_rsp.ambientColorWord, 0x112233u);
    // Components stay on the 0 to 255 scale: 0x11 is 17.
    EXPECT_FLOAT_EQ(g_rsp.ambientColor[0], 17.0f);
    RunAt(0x10000, 0xBC00200A, 0x44556600); // light 1
    // OR-ing the three bytes leaves their order in the record open.
    EXPECT_EQ(g_lights[1].colorBytes[0] | g_lights[1].colorBytes[1] | g_lights[1].colorBytes[2], 0x44 | 0x55 | 0x66);
    RunAt(0x10000, 0xBC000002, 0x80000000); // a count past the 16 records is held at 16
    EXPECT_EQ(g_lightCount, 16u);
    UseType(5);
    RunAt(0x10000, 0xDB060010, 0xAB000100); // segment 4
    EXPECT_EQ(g_segmentTable[4], 0x000100u);
    RunAt(0x10000, 0xDB060040, 0x999); // segment 16: ignored
    // An index of 16 wrapped to the table's size would land in segment 0, so that entry is
    // watched.
    EXPECT_EQ(g_segmentTable[0], 0u);
    RunAt(0x10000, 0xDB020000, 24 * 3);
    EXPECT_EQ(g_rsp.numLights, 3u);
    RunAt(0x10000, 0xDB0A0048, 0xCCDDEE00); // light 72 / 24 = 3 = numLights: ambient
    EXPECT_EQ(g_rsp.ambientColorWord, 0xCCDDEEu);
    // Nine commands at 20 cycles each; the ignored segment write is charged too.
    EXPECT_EQ(g_runtimeState.rspCycles, 20 * 9);
}

// The high half of w1 is a signed multiplier and the low half an offset. The expected values fit r
// = 128000 / multiplier, minimum = 500 - offset * r / 256 and maximum = minimum + r. With 0x0080
// and 0x0100, r is 1000 and the range is -500 to 500. A multiplier of zero or less, or a maximum
// below zero, gives 996 to 1000 instead.
TEST_F(RspTest, FogTable) {
    struct Case {
        uint32_t w1;
        const char* range;
    } cases[] = {
        {0x00000000, "SetFogRange 996 1000"},             // multiplier 0
        {0xFFFB0000, "SetFogRange 996 1000"},             // negative multiplier
        {0x01000000, "SetFogRange 500 1000"},             // r = 500
        {0x00800100, "SetFogRange -500 500"},             // r = 1000, offset 256
        {0x00017FFF, "SetFogRange 996 1000"},             // max below 0
    };
    UseType(5);
    for (const Case& c : cases) {
        // Several cases expect the same range, so an operation left from the previous one would
        // hide a missing call.
        render_->ops.clear();
        RunAt(0x10000, 0xDB080000, c.w1);
        EXPECT_TRUE(render_->Has(c.range)) << std::hex << c.w1 << " " << (render_->ops.empty() ? "" : render_->ops.back());
    }
}

// Scales and centres are in quarter pixels. A scale of 640 is a half-width of 160 around the
// centre 640 / 4 = 160, giving 0 to 320; vertically 120 around 120 gives 0 to 240. A negative
// scale must not swap the edges.
TEST_F(RspTest, ViewportWithNegativeScalesGivesTheSameRectangle) {
    for (int16_t sign : {1, -1}) {
        // A value that no correct result has, so a viewport that was not written shows up.
        g_rsp.viewportUlx = g_rsp.viewportLrx = -7;
        const int16_t words[8] = {int16_t(640 * sign), int16_t(480 * sign), 511, 0, 640, 480, 511, 0};
        for (int i = 0; i < 8; i++) WriteRdramHalf(0x30000 + 2 * i, uint16_t(words[i]));
        UseType(1);
        RunAt(0x10000, 0x03800010, 0x00030000);
        EXPECT_EQ(g_rsp.viewportUlx, 0) << sign;
        EXPECT_EQ(g_rsp.viewportUly, 0) << sign;
        EXPECT_EQ(g_rsp.viewportLrx, 320) << sign;
        EXPECT_EQ(g_rsp.viewportLry, 240) << sign;
    }
}

// In type 1 the light index is (byte - 0x86) / 2. Type 5 encodes a byte offset of 48 + 24 * index,
// shifted left by 5.
TEST_F(RspTest, LightRecordsAmbientAndRejectedIndex) {
    // Light record: colour 0x102030, direction (1, -2, 3).
    WriteRdramWord(0x30000, 0x10203000);
    WriteRdramWord(0x30004, 0x10203000);
    WriteRdramWord(0x30008, 0x01FE0300);
    g_rsp.numLights = 1;
    UseType(1);
    RunAt(0x10000, 0x03860010, 0x00030000); // light 0
    // Comparing a ratio leaves the length of the stored direction open.
    EXPECT_FLOAT_EQ(g_lights[0].direction[0] / g_lights[0].direction[2],  1.0f / 3);
    EXPECT_EQ(g_rawLights[0][0], 0x10203000u);
    RunAt(0x10000, 0x03880010, 0x00030000); // light 1 = numLights: ambient
    // A full light record sets the top byte to 0xFF, unlike the colour move-word, which leaves it
    // 0.
    EXPECT_EQ(g_rsp.ambientColorWord, 0xFF102030u);
    UseType(5);
    LightRecord before = g_lights[15];
    // Cleared so that the later load of light 15 can be told from old contents.
    g_rawLights[15][0] = 0;
    RunAt(0x10000, 0xDC00000A | ((48 + 24 * 16) << 5), 0x00030000); // light 16: rejected
    EXPECT_EQ(std::memcmp(&before, &g_lights[15], sizeof before), 0);
    RunAt(0x10000, 0xDC00000A | ((48 + 24 * 15) << 5), 0x00030000); // light 15
    EXPECT_EQ(g_rawLights[15][0], 0x10203000u);
}

// The vertex field 0x0A is twice the index, so it means vertex 5, whose depth is z / w = 0.25 /
// 0.5. The target address comes from the second word of the command just before the branch, so the
// two must stay adjacent.
TEST_F(RspTest, BranchOnZUsesTheHalfVertexIndexAndThePrecedingWord) {
    g_projectedPositions[5] = {0, 0, 0.25f, 0.5f}; // z = 0.5
    PutList(0x20000, {{0xDB060004, 0x99}, {0xDF000000, 0}});
    RunList(5, {{0xE1000000, 0x00020000}, {0x0400000A, 0}, {0xDB060008, 0x11}, {0xDF000000, 0}});
    EXPECT_EQ(g_segmentTable[2], 0x11u); // 0 < 0.5: no branch
    EXPECT_EQ(g_segmentTable[1], 0u);
    Put(0x10008, 0x0400000A, 1); // 1 >= 0.5: branch
    RunDisplayList(Task());
    EXPECT_EQ(g_segmentTable[1], 0x99u);
    g_projectedPositions[5] = {0, 0, NAN, 1};
    g_segmentTable[1] = 0;
    RunDisplayList(Task());
    EXPECT_EQ(g_segmentTable[1], 0u); // unordered: no branch
}

// The command holds a count and an end slot, and the first slot is their difference: 8 - 8 = 0.
// Count 9 with end 7 would start at slot -2. At 0x3FFFC0 only 64 bytes remain below 0x400000,
// while 8 vertices of 16 bytes need 128. A refused command must not reach the transform routine at
// all.
TEST_F(RspTest, ProcessVertexDataLimits) {
    UseType(5);
    RunAt(0x10000, 0x01008082, 0x00030000); // end 65
    EXPECT_TRUE(g_loads.empty());
    RunAt(0x10000, 0x01008010, 0x00030000); // count 8, end 8
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].first, 0u);
    EXPECT_EQ(g_loads[0].count, 8u);
    EXPECT_EQ(g_loads[0].address, 0x30000u);
    EXPECT_EQ(g_runtimeState.verticesInList, 8);
    RunAt(0x10000, 0x0100900E, 0x00030000); // count 9 > end 7
    RunAt(0x10000, 0x01008010, 0x003FFFC0); // leaves RDRAM
    EXPECT_EQ(g_loads.size(), 1u);
}

// Type 0 stores count - 1 and the first slot in one byte, so 0xF3 is 16 vertices from slot 3. Type
// 1 stores twice the first slot, 0x14 for 10, and the count from bit 10 up. The last command would
// end at 79 + 63 = 142.
TEST_F(RspTest, OlderVertexLoadersDecodeTheirFields) {
    UseType(0);
    RunAt(0x10000, 0x04F30000, 0x00030000); // 16 vertices from slot 3
    UseType(1);
    RunAt(0x10000, 0x04140400, 0x00030000); // first 10, count 1
    RunAt(0x10000, 0x049EFC00, 0x00030000); // first 79, count 63: past the buffer
    ASSERT_EQ(g_loads.size(), 2u);
    EXPECT_EQ(g_loads[0].first, 3u);
    EXPECT_EQ(g_loads[0].count, 16u);
    EXPECT_EQ(g_loads[1].first, 10u);
    EXPECT_EQ(g_loads[1].count, 1u);
}

// Type 1 gives shift and length directly. Type 5 stores length - 1 and a shift counted from the
// top: for 0x1E01 the length is 2 and the shift 32 - 30 - 2 = 0. Bits of w1 outside the field must
// not leak in, so 0xFFFFFFFC clears bits 0-1 and changes nothing else.
TEST_F(RspTest, OtherModeFieldsAreReplaced) {
    g_rdp.otherModeLow = 0xFFFFFFFF;
    g_rdp.otherModeHigh = 0xEF000000;
    UseType(1);
    RunAt(0x10000, 0xB9000302, 0x00000008); // bits 3-4 of the low word
    EXPECT_EQ(g_rdp.otherModeLow, 0xFFFFFFEFu);
    RunAt(0x10000, 0xBA001402, 0x00200000); // bits 20-21 of the high word
    EXPECT_EQ(g_rdp.otherModeHigh, 0xEF200000u);
    RunAt(0x10000, 0xB9002828, 0x1);         // shift and length past the word: no field
    EXPECT_EQ(g_rdp.otherModeLow, 0xFFFFFFEFu);
    UseType(5);
    RunAt(0x10000, 0xE2001E01, 0xFFFFFFFC); // length 2, shift 0: w1 masked
    EXPECT_EQ(g_rdp.otherModeLow, 0xFFFFFFECu);
    RunAt(0x10000, 0xE3000A01, 0x00100000); // length 2, shift 20
    EXPECT_EQ(g_rdp.otherModeHigh, 0xEF100000u);
}

// With both cull bits set, only back culling stays on; clearing 0x2000 leaves 0x1000, which turns
// front culling on.
TEST_F(RspTest, GeometryModeCullingShadingAndFlags) {
    UseType(1);
    RunAt(0x10000, 0xB7000000, 0x3000 | 0x4 | 0x200 | 0x20000 | 0x1);
    EXPECT_EQ(g_rsp.cullFront, 0);
    EXPECT_EQ(g_rsp.cullBack, 1);
    EXPECT_TRUE(render_->Has("SelectShadingMode 2"));
    EXPECT_EQ(g_rsp.lightingOn, 1);
    EXPECT_TRUE(render_->Has("EnableDepthBuffer 1"));
    RunAt(0x10000, 0xB6000000, 0x2000 | 0x200);
    EXPECT_EQ(g_rsp.cullFront, 1);
    EXPECT_TRUE(render_->Has("SelectShadingMode 1"));
    UseType(5);
    // The low 24 bits of the 0xD9 command's first word are a keep mask. Starting from all ones
    // shows that the zero mask drops every old bit before w1 is added.
    g_rdp.geometryMode = 0xFFFFFFFF;
    g_pluginOptions.EnableFog = 1;
    RunAt(0x10000, 0xD9000000, 0x400 | 0x80000 | 0x40000 | 0x10000);
    EXPECT_EQ(g_rdp.geometryMode, 0x400u | 0x80000 | 0x40000 | 0x10000);
    EXPECT_EQ(g_rsp.fogOn, 1);
    EXPECT_EQ(g_rsp.cullFront, 1);
    EXPECT_EQ(g_rsp.cullBack, 0);
    EXPECT_EQ(g_rsp.texGenOn, 1);
    EXPECT_EQ(g_rsp.lightingOn, 0);
    EXPECT_TRUE(render_->Has("EnableDepthBuffer 0"));
}

// A scale is the 16-bit field / 65536 / 32, so 0x8000 gives 1/64. The field 0xFFFF counts as a
// full 1.0 and gives exactly 1/32.
TEST_F(RspTest, TextureScales) {
    UseType(1);
    RunAt(0x10000, 0xBB000301, 0xFFFF8000);
    EXPECT_EQ(g_rsp.currentTile, 3u);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleS, 1.0f / 32);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleT, 1.0f / 64);
    RunAt(0x10000, 0xBB000001, 0x40000000 | 0x2000);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleS, float(0x4000) / 2097152);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleT, float(0x2000) / 2097152);
    UseType(5);
    RunAt(0x10000, 0xD7000502, 0xFFFFFFFF);
    EXPECT_EQ(g_rsp.currentTile, 5u);
    EXPECT_FLOAT_EQ(g_rsp.textureScaleT, 1.0f / 32);
}

// The command tests vertices 0 to 3, the last index being stored times 10 in type 0. While all
// four share an outside bit, the called list ends before its segment write. One vertex with code 0
// is enough to let it run.
TEST_F(RspTest, CullDisplayListEndsTheLevelWhenEveryVertexIsOut) {
    g_cullDisplayListEnabled = 1;
    for (int i = 0; i < 4; i++) g_vertexCullCodes[i] = 1;
    PutList(0x20000, {{0xBE000000, 3 * 10}, {0xBC000406, 0x5}, {0xB8000000, 0}});
    RunList(0, {{0x06000000, 0x00020000}, {0xB8000000, 0}});
    EXPECT_EQ(g_segmentTable[1], 0u);
    EXPECT_EQ(g_runtimeState.culledListsInList, 1);
    g_vertexCullCodes[2] = 0;
    RunDisplayList(Task());
    EXPECT_EQ(g_segmentTable[1], 5u);
    // SetUp resets the clip flags but not these codes, so they are cleared here for later tests.
    for (int i = 0; i < 4; i++) g_vertexCullCodes[i] = 0;
}

// Both runs find a zero command waiting at 0x10008. The RDP no-op ignores it, while the RSP no-op
// looks at it and pops the level, leaving the stack pointer at -1.
TEST_F(RspTest, NoOpEndsTheLevelBeforeAnotherNoOpForLateTypes) {
    UseType(19);
    Put(0x10008, 0x00000000, 0);
    RunAt(0x10000, 0xC0000000, 0);
    EXPECT_EQ(gDlistStackPointer, 0); // RdpNoOp: nothing
    g_activeCommandMap[0x00] = RspNoOp;
    RunAt(0x10000, 0x00000000, 0);
    EXPECT_EQ(gDlistStackPointer, -1);
}

// Each case expects one effect and also the absence of the other two, so a command sent to the
// wrong handler fails as well. The viewport is recognised by its left edge: 800 / 4 - 400 / 4 =
// 100.
TEST_F(RspTest, MoveMemoryDispatch) {
    const float m[4][4] = {{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
    PutMatrix(0x30000, m);
    const int16_t viewport[8] = {400, 200, 511, 0, 800, 600, 511, 0};
    for (int i = 0; i < 8; i++) WriteRdramHalf(0x30100 + 2 * i, uint16_t(viewport[i]));
    WriteRdramWord(0x30200, 0x0A0B0C00);
    // Keeps light 3 different from numLights; otherwise its record would go to the ambient colour.
    g_rsp.numLights = 7;
    struct Case {
        int32_t type;
        uint32_t w0, w1;
        const char* effect; // "viewport", "light", "matrix" or "none"
    } cases[] = {
        {1, 0x03800010, 0x00030100, "viewport"},
        {1, 0x038C0010, 0x00030200, "light"},  // light 3
        {1, 0x039E0040, 0x00030000, "matrix"},
        {1, 0x03870010, 0x00030200, "none"},   // odd light index
        {5, 0xDC080008, 0x00030100, "viewport"},
        {5, 0xDC00000A | (120 << 5), 0x00030200, "light"}, // (120 - 48) / 24 = 3
        {5, 0xDC00000A | (24 << 5), 0x00030200, "none"},
        {5, 0xDC00000E, 0x00030000, "matrix"},
        {5, 0xDC00000C, 0x00030000, "none"},
        {5, 0xDC000030, 0x00030000, "none"},
        {5, 0xDC170000, 0x80000000, "none"},   // object move-memory
        {5, 0xDC000000, 0x00030000, "none"},
    };
    for (const Case& c : cases) {
        // The three marks are reset for each case, because an effect of an earlier one would count
        // again.
        g_rsp.viewportUlx = -1;
        g_rawLights[3][0] = 0;
        g_combinedMatrix = IdentityMatrix();
        UseType(c.type);
        RunAt(0x10000, c.w0, c.w1);
        const std::string effect = c.effect;
        EXPECT_EQ(g_rsp.viewportUlx == 100, effect == "viewport") << std::hex << c.w0;
        EXPECT_EQ(g_rawLights[3][0] == 0x0A0B0C00u, effect == "light") << std::hex << c.w0;
        EXPECT_EQ(g_combinedMatrix.m[0][0] == 4.0f, effect == "matrix") << std::hex << c.w0;
    }
}

// The second word decides between the two readings. The object forms here lie between 0x80000000
// and 0x80FFFFFF, and the triangle checks at the end use 0x7FFFFFFF, one below that range.
TEST_F(RspTest, ObjectFormsOfF3dex2TriangleCommandsDrawNoTriangles) {
    const std::pair<uint32_t, uint32_t> forms[] = {
        {0x05000017, 0x80000010}, {0x0600002F, 0x80FFFFFF}, {0x0700002F, 0x80000000},
        {0x0800002F, 0x80001000}};
    UseType(5);
    for (const auto& [w0, w1] : forms) {
        render_->ops.clear();
        RunAt(0x10000, w0, w1);
        EXPECT_FALSE(render_->Has("DrawTriangleBatch")) << std::hex << w0;
        EXPECT_EQ(g_rsp.renderVertexCount, 0u) << std::hex << w0;
    }
    // The same opcodes outside the object range are triangles (0x05, 0x06, 0x07) or an
    // unknown command (0x08, which ends the list with hacks off).
    RunAt(0x10000, 0x05000017, 0x7FFFFFFF);
    EXPECT_TRUE(render_->Has("DrawTriangleBatch"));
    RunAt(0x10000, 0x0800002F, 0x7FFFFFFF);
    EXPECT_EQ(gDlistStackPointer, -1);
}

// The low half of w0 is twice the vertex index, so 0x0A is vertex 5 and 0x50 is vertex 40. The
// colour check asks only for a change from 0, which leaves the stored byte order open.
TEST_F(RspTest, ModifyVertexChecksSlotAndField) {
    UseType(1);
    g_vertexColors[5] = 0;
    RunAt(0x10000, 0xB210000A, 0x11223344); // colour of vertex 5
    EXPECT_NE(g_vertexColors[5], 0u);
    const uint32_t before = g_vertexColors[40];
    RunAt(0x10000, 0xB2120050, 0x11223344); // field 0x12: not a field
    RunAt(0x10000, 0xB21000A0, 0x11223344); // vertex 80: past the buffer
    EXPECT_EQ(g_vertexColors[40], before);
    EXPECT_EQ(g_runtimeState.rspCycles, 120);
}

TEST_F(RspTest, SwitchToS2dexSelectsTypeOneWithTheTaskAddresses) {
    SetTask(0x4000, 0x5000, 0x10000);
    // The handler is called directly, without RunDisplayList, so the current task it takes the
    // addresses from has to be set by hand.
    g_currentTask = Task();
    UseType(5);
    Put(0x20000, 0xC1000000, 0);
    Gbi1SwitchToS2dex(RdramWordSpan(0x20000, 2));
    EXPECT_EQ(g_microcodeType, 1u);
    EXPECT_EQ(g_activeCommandMap, g_f3dex1CommandMap);
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x4000u);
    EXPECT_EQ(g_currentMicrocode.dataAddress, 0x5000u);
    EXPECT_EQ(g_runtimeState.rspCycles, 80);
}
