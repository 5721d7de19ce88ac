/*
 * Checks the tables that send a display list opcode to its handler: five base maps, and a working
 * copy built from one of them with some slots replaced. The expected tables are spelled out here,
 * so a handler moved in a map has to be moved here as well. The first two tests pin the RSP and
 * RDP ranges of the base maps, the third checks which map and divisor a microcode type selects,
 * and the last compares the built copy with its base, slot by slot. Selecting or building a type
 * rewrites global state, so results are read right after each call.
 */
#include "dlist_fixture.h"

#include "dlist/rdp_commands.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_commands.h"
#include "dlist/variant_background.h"
#include "dlist/variant_commands.h"
#include "dlist/variant_sprite2d.h"

namespace {

// The order matters: the columns of Row follow it, and the RDP test below relies on index 0 being
// the reference map and index 3 being S2DEX 1.
CommandHandler* const kMaps[5] = {g_f3dex1CommandMap, g_f3dCommandMap, g_f3dex2CommandMap,
                                  g_s2dex1CommandMap, g_s2dex2CommandMap};

// An opcode without a command holds this handler rather than null, so empty slots can be compared,
// and called, like the others.
constexpr CommandHandler U = RspUnknownCommand;

struct Row {
    uint8_t opcode;
    // Indexed like kMaps. A reordered or added base map needs the same change in every row.
    CommandHandler map[5];
};

// The RSP range of the five base maps.
const Row kExpectedRsp[] = {
    {0x00, {RspNoOp, RspNoOp, RdpNoOp, RspNoOp, RdpNoOp}},
    {0x01, {RspLoadMatrix, RspLoadMatrix, ProcessVertexData, S2dex1MatrixOrBg1Cycle, S2dexObjRectangle}},
    {0x02, {RspReservedCommand, RspReservedCommand, RspModifyVertex, S2dexBgCopy, S2dexObjSprite}},
    {0x03, {RspMoveMemory, RspMoveMemory, Gbi2CullDisplayList, S2dexObjRectangle, Gbi2CullDisplayList}},
    {0x04, {Gbi1LoadVertices, Gbi0LoadVertices, RspBranchOnZ, S2dexObjSprite, S2dexSelectDisplayList}},
    {0x05, {RspReservedCommand, RspReservedCommand, Gbi2DrawTriangles1, S2dexObjMoveMem, SPObjLoadTxtr}},
    {0x06, {RspCallDisplayList, RspCallDisplayList, RSP_GBI2_Tri2, RspCallDisplayList, SPObjLoadTxSprite}},
    {0x07, {RspReservedCommand, RspReservedCommand, Gbi2DrawQuads, RspReservedCommand, S2dexObjLdTxRect}},
    {0x08, {RspReservedCommand, RspReservedCommand, Gbi2DrawLine, RspReservedCommand, S2dexObjLdTxRectR}},
    {0x09, {Gbi1SpriteBase, Gbi0SpriteBase, S2dexBg1Cycle, U, S2dexBg1Cycle}},
    {0x0A, {U, U, S2dexBgCopy, U, S2dexBgCopy}},
    {0x0B, {U, U, S2dexObjRenderMode, U, S2dexObjRenderMode}},
    {0x0C, {U, U, U, U, U}},
    {0xAF, {RspLoadMicrocode, U, RspLoadMicrocode, RspLoadMicrocode, RspLoadMicrocode}},
    {0xB0, {RspBranchOnZ, U, RspBranchOnZ, S2dexSelectDisplayList, RspBranchOnZ}},
    {0xB1, {Gbi1DrawTriangles2, RspDrawTriangles4, RspDrawTriangles4, S2dex1Tri2OrRenderMode, RspDrawTriangles4}},
    {0xB2, {RspModifyVertex, RspHalfContinue, RspModifyVertex, S2dexObjRectangleR, RspModifyVertex}},
    {0xC0, {RdpNoOp, RdpNoOp, U, RdpNoOp, U}},
    {0xC1, {Gbi1SwitchToS2dex, U, U, SPObjLoadTxtr, U}},
    {0xC2, {U, U, U, SPObjLoadTxSprite, U}},
    {0xC3, {U, U, U, S2dexObjLdTxRect, U}},
    {0xC4, {U, U, U, S2dexObjLdTxRectR, U}},
    {0xC5, {U, U, U, U, U}},
    {0xD5, {U, U, Gbi2CallDisplayListCounted, U, Gbi2CallDisplayListCounted}},
    {0xD6, {U, U, Gbi2NoOp, U, Gbi2NoOp}},
    {0xD7, {U, U, Gbi2SetTexture, U, Gbi2SetTexture}},
    {0xD8, {U, U, Gbi2PopMatrix, U, Gbi2PopMatrix}},
    {0xD9, {U, U, Gbi2GeometryMode, U, Gbi2GeometryMode}},
    {0xDA, {U, U, ZeldaMtx, U, ZeldaMtx}},
    {0xDB, {U, U, Gbi2MoveWord, U, Gbi2MoveWord}},
    {0xDC, {U, U, Gbi2MoveMemory, U, Gbi2MoveMemory}},
    {0xDD, {U, U, RspLoadMicrocode, U, RspLoadMicrocode}},
    {0xDE, {U, U, Gbi2CallDisplayList, U, Gbi2CallDisplayList}},
    {0xDF, {U, U, Gbi2EndDisplayList, U, Gbi2EndDisplayList}},
    {0xE0, {U, U, RspNoOp, U, RspNoOp}},
    {0xE1, {U, U, RspHalf1, U, RspHalf1}},
    {0xE2, {U, U, Gbi2SetOtherModeLow, U, Gbi2SetOtherModeLow}},
    {0xE3, {U, U, Gbi2SetOtherModeHigh, U, Gbi2SetOtherModeHigh}},
};

// 0xB3..0xBF are the same in every map.
const std::pair<uint8_t, CommandHandler> kShared[] = {
    {0xB3, RspHalf2},           {0xB4, RspHalf1},
    {0xB5, RspDrawLineOrQuads}, {0xB6, RspClearGeometryMode},
    {0xB7, RspSetGeometryMode}, {0xB8, RspEndDisplayList},
    {0xB9, RspSetOtherModeLow}, {0xBA, RspSetOtherModeHigh},
    {0xBB, RspSetTexture},      {0xBC, RspMoveWord},
    {0xBD, RspPopMatrix},       {0xBE, RspCullDisplayList},
    {0xBF, RspDrawTriangles1},
};

} // namespace

// Handlers are compared by function address, so two opcodes may share one handler, as 0x00 and
// 0xE0 do in the F3DEX 2 map, but a wrapper that behaves the same would fail.
TEST_F(DlistTest, BaseMapsHoldTheirRspHandlers) {
    for (const Row& row : kExpectedRsp)
        for (int m = 0; m < 5; m++)
            EXPECT_EQ(kMaps[m][row.opcode], row.map[m]) << "map " << m << " opcode " << int(row.opcode);
    for (const auto& [opcode, handler] : kShared)
        for (int m = 0; m < 5; m++) EXPECT_EQ(kMaps[m][opcode], handler) << m << " " << int(opcode);
    for (int m = 0; m < 5; m++) {
        // No base map has a command from 0x0C to 0xAE. The patch test leans on this: slots such as
        // 0x10 to 0x1F or 0x80 get a handler only in a built copy.
        for (int op = 0x0C; op < 0xAF; op++) EXPECT_EQ(kMaps[m][op], U) << m << " " << op;
        EXPECT_EQ(kMaps[m][0xF1], U) << m;
    }
}

// Maps 1 to 4 are compared with map 0 rather than with a written list, so a change made to all
// five maps alike passes here.
TEST_F(DlistTest, RdpRangeIsTheSameInEveryMapExceptTexRectOfS2dex1) {
    for (int op = 0xC8; op <= 0xFF; op++) {
        // 0xD0 to 0xE3 is left out because the GBI2 maps place RSP commands there, for example
        // 0xD5 and 0xDE. The RSP table above covers 0xD5 to 0xE3.
        if (op >= 0xD0 && op <= 0xE3) continue;
        for (int m = 1; m < 5; m++) {
            // S2DEX 1 has its own texture rectangle handler, checked by name after the loop.
            if (m == 3 && op == 0xE4) continue;
            EXPECT_EQ(kMaps[m][op], g_f3dex1CommandMap[op]) << m << " " << op;
        }
    }
    EXPECT_EQ(g_s2dex1CommandMap[0xE4], S2dex1TexRect);
    // The loop shows just that the maps agree, which they would also do if 0xE4 were unknown in
    // all of them. This rules that out.
    EXPECT_NE(g_f3dex1CommandMap[0xE4], U);
}

// A null map in a row means the type has no ready map: selecting it must build the working copy
// and set commandMapPatched. Types with a ready map must point at that map itself and leave the
// flag at 0.
TEST_F(DlistTest, TypeTableGivesMapAndDivisor) {
    struct Case {
        int32_t type;
        CommandHandler* map; // null: the built working copy
        uint32_t divisor;
    } cases[] = {
        {0, g_f3dCommandMap, 10},     {1, g_f3dex1CommandMap, 2}, {2, nullptr, 10},
        {3, g_s2dex2CommandMap, 2},   {4, nullptr, 5},            {5, g_f3dex2CommandMap, 2},
        {6, nullptr, 10},             {7, g_s2dex1CommandMap, 2}, {8, nullptr, 10},
        {9, nullptr, 10},             {10, nullptr, 2},           {11, nullptr, 10},
        {12, nullptr, 2},             {13, nullptr, 2},           {14, nullptr, 2},
        {15, nullptr, 10},            {16, nullptr, 5},           {17, nullptr, 2},
        {18, nullptr, 2},             {19, nullptr, 2},           {20, g_f3dex1CommandMap, 2},
    };
    for (const Case& c : cases) {
        // UseType clears the selection latch first. Without that, selecting a type could be
        // ignored and the checks would read the state of the row before.
        UseType(c.type);
        EXPECT_EQ(g_commandMapForType[c.type], c.map) << c.type;
        EXPECT_EQ(g_activeCommandMap, c.map ? c.map : g_patchedCommandMap) << c.type;
        EXPECT_EQ(g_runtimeState.commandMapPatched, c.map ? 0 : 1) << c.type;
        EXPECT_EQ(g_vertexIndexDivisor, c.divisor) << c.type;
        EXPECT_EQ(g_microcodeType, uint32_t(c.type));
    }
}

// Each case names the base map and the slots that differ from it. An empty slot list, as for types
// 12 and 25, means the copy must equal its base in all 256 slots.
TEST_F(DlistTest, PatchTableReplacesExactlyItsSlots) {
    struct Case {
        int32_t type;
        CommandHandler* base;
        std::vector<std::pair<int, CommandHandler>> slots;
    };
    std::vector<std::pair<int, CommandHandler>> tri4;
    // Sixteen opcodes, 0x10 to 0x1F, share one handler; with the three added below, type 10
    // differs from F3DEX 2 in 19 slots.
    for (int op = 0x10; op <= 0x1F; op++) tri4.push_back({op, Type10DrawTriangles4});
    tri4.insert(tri4.end(),
                {{0x01, Type10LoadVertices}, {0xDB, Type10MoveWord}, {0xDC, Type10MoveMemory}});
    const std::vector<std::pair<int, CommandHandler>> matrixSlots = {
        {0x01, DkrLoadMatrix},   {0x04, DkrLoadVertices},           {0x05, DkrDrawDmaTriangles},
        {0x07, DkrCallDisplayListCounted}, {0xBC, DkrMoveWord},     {0xBF, DkrSetAddresses}};
    std::vector<std::pair<int, CommandHandler>> matrixSlotsNoOffset = matrixSlots;
    // Index 1 is the 0x04 entry of matrixSlots, so reordering that list would change the wrong
    // slot. Type 11 is type 6 with another vertex loader.
    matrixSlotsNoOffset[1].second = DkrLoadVerticesNoOffset;
    const Case cases[] = {
        {2, g_f3dCommandMap, {{0xB4, DrawSkyRectangle}}},
        {4, g_f3dCommandMap, {{0x04, Type4LoadVertices}, {0xB1, Gbi1DrawTriangles2}}},
        {6, g_f3dCommandMap, matrixSlots},
        {8,
         g_f3dCommandMap,
         {{0x09, Type8SetSpriteBase}, {0xBD, DrawSprite}, {0xBE, SetSpriteScaleFlip}}},
        {9,
         g_f3dCommandMap,
         {{0x04, Type9LoadVertices},
          {0x07, Type9SetVertexColorBase},
          {0xB1, Type9DrawTriangles4},
          {0xB4, DrawSkyRectangle}}},
        {10, g_f3dex2CommandMap, tri4},
        {11, g_f3dCommandMap, matrixSlotsNoOffset},
        {12, g_f3dex1CommandMap, {}},
        {13,
         g_s2dex1CommandMap,
         {{0x03, RspMoveMemory}, {0x04, Gbi1LoadVertices}, {0xE4, RdpTexRect}}},
        {14,
         g_f3dex2CommandMap,
         {{0xDA, Type14DrawBackground}, {0xDC, S2dexObjMoveMem}}},
        {15,
         g_f3dCommandMap,
         {{0x09, SetSpriteBase}, {0xBD, DrawSprite}, {0xBE, SetSpriteScaleFlip}}},
        {16, g_f3dCommandMap, {{0x04, Type16LoadVertices}}},
        {17,
         g_f3dex1CommandMap,
         {{0x00, Type17CallDisplayListAt}, {0x02, Type17LoadVertices},
          {0x03, Type17MoveMemory},        {0x04, Type17SetVertexBase},
          {0x05, Type17SkipIfSet},         {0x06, Type17CallDisplayList},
          {0x07, Type17BranchDisplayList}, {0x08, U},
          {0x09, U},                       {0x0A, U},
          {0x0B, U},                       {0x80, Type17NoOp},
          {0xB4, Type17HalfOne},           {0xB5, Type17EndAfterNext},
          {0xB8, Type17EndDisplayList},    {0xBC, Type17MoveWord},
          {0xBD, Type17SkipPairIfSet},     {0xBE, Type17SkipNext},
          {0xBF, Type17SkipByKind},        {0xE4, DrawTexRectVariant}}},
        {18,
         g_f3dex1CommandMap,
         {{0x02, Type18EndDisplayList},
          {0x06, U},
          {0x0E, Type18CallDisplayList},
          {0xDF, Type18EndDisplayList}}},
        {19,
         g_f3dex1CommandMap,
         {{0x00, Type19DisplayListCommand}, {0x80, Type19SkipPair}, {0xE4, DrawTexRectVariant}}},
        {25, g_f3dex2CommandMap, {}},
    };
    for (const Case& c : cases) {
        // Called directly rather than through UseType, so type 25, which lies beyond the type
        // table's rows, can be built too.
        BuildCommandMap(c.type);
        EXPECT_EQ(g_runtimeState.commandMapPatched, 1) << c.type;
        // All 256 slots are checked because each build writes the same array. Type 11 follows type
        // 10, so a 0x10 handler left over from type 10 would show up here, where the F3D base has
        // the unknown handler.
        for (int op = 0; op < 256; op++) {
            CommandHandler expected = c.base[op];
            for (const auto& [slot, handler] : c.slots)
                if (slot == op) expected = handler;
            EXPECT_EQ(g_patchedCommandMap[op], expected) << "type " << c.type << " op " << op;
        }
    }
    for (int32_t type : {0, 1, 3, 5, 7, 20}) {
        // Set to 1 beforehand, so that the 0 below proves the call cleared the flag for a type
        // that uses a ready map.
        g_runtimeState.commandMapPatched = 1;
        BuildCommandMap(type);
        EXPECT_EQ(g_runtimeState.commandMapPatched, 0) << type;
    }
}
