// The vertex, triangle, light and word commands of the microcodes with other vertex
// layouts or index packings (types 4, 9, 10, 16 and 17).
#include "variant_fixture.h"

#include "dlist/display_list.h"
#include "render/lighting.h"
#include "render/special_vertex_loaders.h"

namespace {

// Runs single commands and short lists through the interpreter and checks which vertices reach
// which slots, which triangles are drawn and what light and segment state results. The fixture
// puts RecordLoad in place of the 16-byte transform routine, so loads of types 4 and 16 appear as
// LoadCall entries instead of being carried out. Types 9, 10 and 17 are checked through the slots
// they fill, with PutNumbered's values telling the source vertices apart. Both records are global
// and are emptied in SetUp and again between cases.
struct LoadCall {
    uint32_t address, first, count;
    bool operator==(const LoadCall& o) const {
        return address == o.address && first == o.first && count == o.count;
    }
};
std::vector<LoadCall> g_loads;
void RecordLoad(uint32_t address, uint32_t first, uint32_t count) {
    g_loads.push_back({address, first, count});
}

class VertexCommandTest : public VariantTest {
  protected:
    void SetUp() override {
        VariantTest::SetUp();
        g_loads.clear();
        // Saved before it is replaced and put back in TearDown; otherwise RecordLoad would stay
        // installed for later tests in the same program.
        saved_ = g_vertexTransformRoutine;
        g_vertexTransformRoutine = RecordLoad;
        g_rdp.geometryMode = kGeometryShade;
        g_rsp.lightingOn = g_rsp.texGenOn = 0;
        ClearPositions();
    }
    void TearDown() override {
        g_vertexTransformRoutine = saved_;
        VariantTest::TearDown();
    }
    // Vertex k gets 100 + k in its first halfword, so a wrong stride or start address shows up as
    // a wrong source number.
    static void PutNumbered(uint32_t address, uint32_t stride, uint32_t count) {
        for (uint32_t k = 0; k < count; k++)
            WriteRdramHalf(address + stride * k, uint16_t(100 + k));
    }
    VertexTransformRoutine saved_ = nullptr;
};

TEST_F(VertexCommandTest, StandardLoadsOfTypes4And16) {
    // Type 4 takes first from bits 16..23 divided by 5 and count from (low half + 1) / 528:
    // 0x040A041F gives first 2 and count 1056 / 528 = 2. For 0x04FFFFFF, 255 / 5 = 51 is cut to
    // 31, which leaves room for one of the 32 slots. A count of zero still reaches the routine.
    struct Case {
        const char* name;
        int32_t type;
        uint32_t w0;
        bool loads;
        LoadCall call;
    } cases[] = {
        {"type 4: first 10 / 5, count 1056 / 528", 4, 0x040A0000 | 1055, true, {0x50000, 2, 2}},
        {"type 4: first at most 31, count cut", 4, 0x04FFFFFF, true, {0x50000, 31, 1}},
        {"type 4: count 527 / 528", 4, 0x0404020E, true, {0x50000, 0, 0}},
        {"type 16: 1056 / 528 + 1", 16, 0x04000420, true, {0x50000, 0, 3}},
        {"type 16: at most 32", 16, 0x0400FFFF, true, {0x50000, 0, 32}},
    };
    for (const Case& c : cases) {
        UseType(c.type);
        g_loads.clear();
        g_runtimeState.verticesInList = 0;
        RunAt(0x10000, c.w0, 0x00050000);
        ASSERT_EQ(g_loads.size(), 1u) << c.name;
        EXPECT_EQ(g_loads[0], c.call) << c.name;
        EXPECT_EQ(g_runtimeState.verticesInList, int32_t(c.call.count)) << c.name;
    }
    // Vertices leaving RDRAM are not loaded.
    g_loads.clear();
    const uint32_t end = uint32_t(host_->rdram.size());
    UseType(16);
    // 528 / 528 + 1 gives two vertices, 32 bytes, but only 16 remain. The load is dropped whole,
    // not shortened.
    RunAt(0x10000, 0x04000000 | 528, end - 16); // two vertices
    UseType(4);
    RunAt(0x10000, 0x04000000 | 1055, 0x00FFFFF0);
    EXPECT_TRUE(g_loads.empty());
}

TEST_F(VertexCommandTest, TwelveByteLoadAndItsColourTable) {
    UseType(9);
    g_segmentTable[3] = 0x60000;
    RunAt(0x10000, 0x07000000, 0x03000100);
    EXPECT_EQ(g_vertexColorBase, 0x60100u);
    PutNumbered(0x50000, 12, 4);
    g_runtimeState.rspCycles = 0;
    // The high digit of 0x35 is the count less one, 3 + 1 = 4, and the low digit the first slot,
    // 5.
    RunAt(0x10000, 0x04350000, 0x00050000); // four vertices into slots 5..8
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{5, 0}, {6, 1}, {7, 2}, {8, 3}};
    EXPECT_EQ(LoadedSlots(), want);
    EXPECT_EQ(g_runtimeState.verticesInList, 4);
    EXPECT_EQ(g_runtimeState.rspCycles, 40);
    EXPECT_TRUE(g_loads.empty()) << "not the 16-byte routine";
}

TEST_F(VertexCommandTest, Tri4OfType9KeepsTheVertexOffset) {
    // The digits already hold slots 1 to 12: the second word gives 1 and 3, 4 and 6, 7 and 9, 10
    // and 12, and the first word the middle ones 2, 5, 8 and 11. They are drawn unchanged, so the
    // offset of 1 is not added. Type 0 clears the offset when it runs the same list.
    const CommandList list = {{0xB100B852, 0xAC794613}, {0xB8000000, 0}};
    g_rsp.variantVertexOffset = 1;
    RunList(9, list);
    EXPECT_EQ(DrawnSlots(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(g_rsp.variantVertexOffset, 1u);
    RunList(0, list);
    EXPECT_EQ(g_rsp.variantVertexOffset, 0u);
}

TEST_F(VertexCommandTest, PackedLightLoadFirstFromTheEndIndex) {
    UseType(10);
    PutNumbered(0x50000, 16, 80);
    // The command holds the slot after the last one, doubled, in its low byte, and the count from
    // bit 12. 0x01003010 gives end 0x10 / 2 = 8 and count 3, so first is 8 - 3 = 5. A count above
    // end would make first negative, and 0xA2 / 2 = 81 passes the 80 slots; both load nothing.
    struct Case {
        const char* name;
        uint32_t w0;
        uint32_t first, count;
    } cases[] = {
        {"end 8, count 3", 0x01003010, 5, 3},
        {"end 80, count 80", 0x010500A0, 0, 80},
        {"count above end", 0x01005008, 0, 0},
        {"past slot 79", 0x010020A2, 0, 0},
    };
    for (const Case& c : cases) {
        ClearPositions();
        g_runtimeState.verticesInList = 0;
        RunAt(0x10000, c.w0, 0x00050000);
        const auto slots = LoadedSlots();
        ASSERT_EQ(slots.size(), c.count) << c.name;
        for (uint32_t k = 0; k < c.count; k++)
            EXPECT_EQ(slots[k], std::make_pair(c.first + k, k));
        EXPECT_EQ(g_runtimeState.verticesInList, int32_t(c.count)) << c.name;
    }
    const uint32_t end = uint32_t(host_->rdram.size());
    ClearPositions();
    RunAt(0x10000, 0x01003010, end - 32); // three vertices need 48 bytes
    EXPECT_TRUE(LoadedSlots().empty());
}

// Indices (1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 11, c) where c's top four bits are the
// opcode's low four.
uint32_t Tri4Word1(uint32_t base) {
    // Index base + 10 is split: its low two bits go here and the upper three into bits 15..17 of
    // the other word. Base may be at most 20, or base + 11 no longer fits five bits.
    return (base + 1) | (base + 2) << 5 | (base + 3) << 10 | (base + 4) << 15 | (base + 5) << 20 |
           (base + 6) << 25 | ((base + 10) & 3) << 30;
}
uint32_t Tri4Word0(uint32_t opcode, uint32_t bit23, uint32_t base) {
    return opcode << 24 | bit23 << 23 | (base + 11) << 18 | ((base + 10) >> 2) << 15 |
           (base + 9) << 10 | (base + 8) << 5 | (base + 7);
}

TEST_F(VertexCommandTest, FiveBitTri4DecodesFourTrianglesAndBatchesTheOpcodeRange) {
    g_rdp.geometryMode = 0;
    RunList(10, {{Tri4Word0(0x16, 0, 0), Tri4Word1(0)},
                 {Tri4Word0(0x1C, 1, 0), Tri4Word1(0)},
                 {0xB7000000, 0x40},
                 {0xDF000000, 0}});
    // 0x16: c = 6 << 1 = 12; 0x1C with bit 23: c = 12 << 1 | 1 = 25.
    EXPECT_EQ(DrawnSlots(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 25}));
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(g_rdp.geometryMode, 0x40u) << "the batch ends before the next kind of command";
    // The list has four commands; the two triangle commands drawn in one batch count once.
    EXPECT_EQ(g_runtimeState.commandsRun, 3u);
    EXPECT_EQ(g_runtimeState.lastPrimitiveKind, 1);

    render_->ops.clear();
    g_pluginOptions.EnableHacks = 1; // the unknown 0x20 does not end the list
    g_runtimeState.commandsRun = 0;
    RunList(10, {{Tri4Word0(0x13, 0, 0), Tri4Word1(0)}, {0x20000000, 0}, {0xDF000000, 0}});
    EXPECT_EQ(render_->drawnVertexCount, 12u);
    EXPECT_EQ(render_->Count("DrawTriangleBatch"), 1);
    EXPECT_EQ(g_runtimeState.commandsRun, 3u);
}

TEST_F(VertexCommandTest, PackedLightMemoryAndWordCommands) {
    UseType(10);
    // Cleared so that the zero expected of light 0 below shows that offset 24 wrote nothing.
    for (LightRecord& l : g_lights)
        l = LightRecord{};
    g_rsp.numLights = 5;
    g_segmentTable[2] = 0x70000;
    RunAt(0x10000, 0xDC00000E, 0x02000040);
    EXPECT_EQ(g_vertexNormalBase, 0x70040u);
    WriteRdramWord(0x71000, 0x336699FF);
    WriteRdramWord(0x71004, 0x336699FF);
    // The offset is bits 8..15 times 8, and the light is offset / 48 - 1: 0x0C * 8 = 96 gives
    // light 1, 0x06 * 8 = 48 light 0, and 0x03 * 8 = 24 falls before the first light.
    RunAt(0x10000, 0xDC000C0A, 0x02001000); // o = 96: light 1
    EXPECT_EQ(g_lights[1].colorBytes[0], 0x33);
    EXPECT_EQ(g_lights[1].colorBytes[2], 0x99);
    WriteRdramWord(0x71000, 0x11111100);
    RunAt(0x10000, 0xDC00030A, 0x02001000); // o = 24: nothing
    EXPECT_EQ(g_lights[0].colorBytes[0], 0);
    RunAt(0x10000, 0xDC00060A, 0x02001000); // o = 48: light 0
    EXPECT_EQ(g_lights[0].colorBytes[0], 0x11);

    // 96 / 48 = 2 lights; numLights holds one more.
    RunAt(0x10000, 0xDB020000, 96);
    EXPECT_EQ(g_rsp.numLights, 3u);
    EXPECT_EQ(g_lightCount, 2u);
    RunAt(0x10000, 0xDB060008, 0x00ABCDEF); // segment 2 through the standard command
    EXPECT_EQ(g_segmentTable[2], 0xABCDEFu);
}

TEST_F(VertexCommandTest, SeparateColourCommandsOfType17) {
    UseType(17);
    PutNumbered(0x50000, 8, 9);
    for (uint32_t k = 0; k < 9; k++)
        WriteRdramWord(0x58000 + 4 * k, 0x01020300 | k);
    // The count is the low half >> 10: 0x2000 gives 8. The ninth vertex in memory would reveal a
    // load that runs too far.
    RunAt(0x10000, 0x04002000, 0x00050000); // positions: 8 vertices
    EXPECT_TRUE(LoadedSlots().empty()) << "positions alone load nothing";
    RunAt(0x10000, 0x02000000, 0x00058000); // colours
    const auto slots = LoadedSlots();
    ASSERT_EQ(slots.size(), 8u);
    for (uint32_t k = 0; k < 8; k++) {
        EXPECT_EQ(slots[k], std::make_pair(k, k));
        // Alpha moves from the low byte to the top: colour 5 is read as 0x01020305 and kept as
        // 0x05010203.
        EXPECT_EQ(g_vertexColors[k], (k << 24) | 0x010203u);
    }
    EXPECT_EQ(g_runtimeState.verticesInList, 8);
    // Addresses beyond RDRAM are masked into it.
    ClearPositions();
    RunAt(0x10000, 0x04000800, 0x00450000);
    RunAt(0x10000, 0x02000000, 0x00458000);
    EXPECT_EQ(LoadedSlots().size(), 2u);
}

} // namespace
