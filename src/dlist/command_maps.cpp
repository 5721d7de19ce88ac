// The five base command maps, the per-type tables and the patched working map.
#include <cstring>

#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_commands.h"
#include "dlist/variant_background.h"
#include "dlist/variant_commands.h"
#include "dlist/variant_sprite2d.h"
#include "shell/host_records.h"

// Each map has one handler for every value of the opcode byte. The first five are base maps that
// FillBaseMaps fills once; g_patchedCommandMap is a work area that BuildCommandMap overwrites for
// types needing changes.
CommandHandler g_f3dex1CommandMap[256];
CommandHandler g_f3dCommandMap[256];
CommandHandler g_f3dex2CommandMap[256];
CommandHandler g_s2dex1CommandMap[256];
CommandHandler g_s2dex2CommandMap[256];
CommandHandler g_patchedCommandMap[256];
// BuildCommandMap does not move this pointer. It only prepares the patched map and sets
// commandMapPatched, so choosing the map to run is left to its caller.
CommandHandler* g_activeCommandMap = g_f3dex1CommandMap;

// A type with an entry uses that base map unchanged. The six such types, 0, 1, 3, 5, 7 and 20, are
// the ones for which BuildCommandMap returns early, so the two places must be changed together. A
// null entry means that the type runs from the patched map.
CommandHandler* const g_commandMapForType[kMicrocodeTypeCount] = {
    g_f3dCommandMap,    // 0
    g_f3dex1CommandMap, // 1
    nullptr,            // 2
    g_s2dex2CommandMap, // 3
    nullptr,            // 4
    g_f3dex2CommandMap, // 5
    nullptr,            // 6
    g_s2dex1CommandMap, // 7
    nullptr,            // 8
    nullptr,            // 9
    nullptr,            // 10
    nullptr,            // 11
    nullptr,            // 12
    nullptr,            // 13
    nullptr,            // 14
    nullptr,            // 15
    nullptr,            // 16
    nullptr,            // 17
    nullptr,            // 18
    nullptr,            // 19
    g_f3dex1CommandMap, // 20
};

// Indexed by microcode type like the table above. Types 4 and 16 have 5; the other types based on
// g_f3dCommandMap have 10, and all remaining types have 2.
const uint32_t g_vertexIndexDivisorForType[kMicrocodeTypeCount] = {
    10, 2, 10, 2, 5, 2, 10, 2, 10, 10, 2, 10, 2, 2, 2, 10, 5, 2, 2, 2, 2,
};

namespace {

// One handler to place at one opcode. Used both for ranges shared by several base maps and for the
// changes of a single type.
struct MapSlot {
    uint8_t opcode;
    CommandHandler handler;
};

// RSP range, one column per base map.
struct RspRow {
    uint8_t opcode;
    // The columns follow the maps array in FillBaseMaps: F3DEX1, F3D, F3DEX2, S2DEX1, S2DEX2. They
    // are not microcode type numbers; type 0, for example, uses column 1.
    CommandHandler map[5]; // null = RspUnknownCommand
};

// Opcodes without a row, such as 0x0C, stay RspUnknownCommand in all five maps unless a later
// table sets them. The same opcode can mean different things: 0x06 calls a display list in columns
// 0, 1 and 3, but goes to RSP_GBI2_Tri2 in column 2 and SPObjLoadTxSprite in column 4.
const RspRow kRspRows[] = {
    {0x00, {RspNoOp, RspNoOp, RdpNoOp, RspNoOp, RdpNoOp}},
    {0x01, {RspLoadMatrix, RspLoadMatrix, ProcessVertexData, S2dex1MatrixOrBg1Cycle, S2dexObjRectangle}},
    {0x02, {RspReservedCommand, RspReservedCommand, RspModifyVertex, S2dexBgCopy, S2dexObjSprite}},
    {0x03, {RspMoveMemory, RspMoveMemory, Gbi2CullDisplayList, S2dexObjRectangle, Gbi2CullDisplayList}},
    {0x04, {Gbi1LoadVertices, Gbi0LoadVertices, RspBranchOnZ, S2dexObjSprite, S2dexSelectDisplayList}},
    {0x05, {RspReservedCommand, RspReservedCommand, Gbi2DrawTriangles1, S2dexObjMoveMem, SPObjLoadTxtr}},
    {0x06, {RspCallDisplayList, RspCallDisplayList, RSP_GBI2_Tri2, RspCallDisplayList, SPObjLoadTxSprite}},
    {0x07, {RspReservedCommand, RspReservedCommand, Gbi2DrawQuads, RspReservedCommand, S2dexObjLdTxRect}},
    {0x08, {RspReservedCommand, RspReservedCommand, Gbi2DrawLine, RspReservedCommand, S2dexObjLdTxRectR}},
    {0x09, {Gbi1SpriteBase, Gbi0SpriteBase, S2dexBg1Cycle, nullptr, S2dexBg1Cycle}},
    {0x0A, {nullptr, nullptr, S2dexBgCopy, nullptr, S2dexBgCopy}},
    {0x0B, {nullptr, nullptr, S2dexObjRenderMode, nullptr, S2dexObjRenderMode}},
    {0xAF, {RspLoadMicrocode, nullptr, RspLoadMicrocode, RspLoadMicrocode, RspLoadMicrocode}},
    {0xB0, {RspBranchOnZ, nullptr, RspBranchOnZ, S2dexSelectDisplayList, RspBranchOnZ}},
    {0xB1, {Gbi1DrawTriangles2, RspDrawTriangles4, RspDrawTriangles4, S2dex1Tri2OrRenderMode, RspDrawTriangles4}},
    {0xB2, {RspModifyVertex, RspHalfContinue, RspModifyVertex, S2dexObjRectangleR, RspModifyVertex}},
    {0xB3, {RspHalf2, RspHalf2, RspHalf2, RspHalf2, RspHalf2}},
    {0xB4, {RspHalf1, RspHalf1, RspHalf1, RspHalf1, RspHalf1}},
    {0xB5, {RspDrawLineOrQuads, RspDrawLineOrQuads, RspDrawLineOrQuads, RspDrawLineOrQuads, RspDrawLineOrQuads}},
    {0xB6, {RspClearGeometryMode, RspClearGeometryMode, RspClearGeometryMode, RspClearGeometryMode, RspClearGeometryMode}},
    {0xB7, {RspSetGeometryMode, RspSetGeometryMode, RspSetGeometryMode, RspSetGeometryMode, RspSetGeometryMode}},
    {0xB8, {RspEndDisplayList, RspEndDisplayList, RspEndDisplayList, RspEndDisplayList, RspEndDisplayList}},
    {0xB9, {RspSetOtherModeLow, RspSetOtherModeLow, RspSetOtherModeLow, RspSetOtherModeLow, RspSetOtherModeLow}},
    {0xBA, {RspSetOtherModeHigh, RspSetOtherModeHigh, RspSetOtherModeHigh, RspSetOtherModeHigh, RspSetOtherModeHigh}},
    {0xBB, {RspSetTexture, RspSetTexture, RspSetTexture, RspSetTexture, RspSetTexture}},
    {0xBC, {RspMoveWord, RspMoveWord, RspMoveWord, RspMoveWord, RspMoveWord}},
    {0xBD, {RspPopMatrix, RspPopMatrix, RspPopMatrix, RspPopMatrix, RspPopMatrix}},
    {0xBE, {RspCullDisplayList, RspCullDisplayList, RspCullDisplayList, RspCullDisplayList, RspCullDisplayList}},
    {0xBF, {RspDrawTriangles1, RspDrawTriangles1, RspDrawTriangles1, RspDrawTriangles1, RspDrawTriangles1}},
    {0xC0, {RdpNoOp, RdpNoOp, nullptr, RdpNoOp, nullptr}},
    {0xC1, {Gbi1SwitchToS2dex, nullptr, nullptr, SPObjLoadTxtr, nullptr}},
    {0xC2, {nullptr, nullptr, nullptr, SPObjLoadTxSprite, nullptr}},
    {0xC3, {nullptr, nullptr, nullptr, S2dexObjLdTxRect, nullptr}},
    {0xC4, {nullptr, nullptr, nullptr, S2dexObjLdTxRectR, nullptr}},
};

// F3DEX2 range 0xD5..0xE3, shared by maps 2 and 4.
const MapSlot kGbi2Slots[] = {
    {0xD5, Gbi2CallDisplayListCounted}, {0xD6, Gbi2NoOp},
    {0xD7, Gbi2SetTexture},             {0xD8, Gbi2PopMatrix},
    {0xD9, Gbi2GeometryMode},           {0xDA, ZeldaMtx},
    {0xDB, Gbi2MoveWord},               {0xDC, Gbi2MoveMemory},
    {0xDD, RspLoadMicrocode},           {0xDE, Gbi2CallDisplayList},
    {0xDF, Gbi2EndDisplayList},         {0xE0, RspNoOp},
    {0xE1, RspHalf1},                   {0xE2, Gbi2SetOtherModeLow},
    {0xE3, Gbi2SetOtherModeHigh},
};

// RDP range, the same in every map (0xE4 of map 3 excepted).
const MapSlot kRdpSlots[] = {
    {0xC8, RdpTriFill},        {0xC9, RdpTriFillZ},        {0xCA, RdpTriTexture},
    {0xCB, RdpTriTextureZ},    {0xCC, RdpTriShade},        {0xCD, RdpTriShadeZ},
    {0xCE, RdpTriShadeTexture}, {0xCF, RdpTriShadeTextureZ}, {0xE4, RdpTexRect},
    {0xE5, RdpTexRectFlip},    {0xE6, RdpLoadSync},        {0xE7, RdpPipeSync},
    {0xE8, RdpTileSync},       {0xE9, RdpFullSync},        {0xEA, RdpSetKeyGB},
    {0xEB, RdpSetKeyR},        {0xEC, RdpSetConvert},      {0xED, RdpSetScissor},
    {0xEE, RdpSetPrimDepth},   {0xEF, RdpSetOtherMode},    {0xF0, RdpLoadTlut},
    {0xF1, RspUnknownCommand}, {0xF2, RdpSetTileSize},     {0xF3, RdpLoadBlock},
    {0xF4, RdpLoadTile},       {0xF5, RdpSetTile},         {0xF6, RdpFillRect},
    {0xF7, RdpSetFillColor},   {0xF8, RdpSetFogColor},     {0xF9, RdpSetBlendColor},
    {0xFA, RdpSetPrimColor},   {0xFB, RdpSetEnvColor},     {0xFC, RdpSetCombine},
    {0xFD, RdpSetTextureImage}, {0xFE, RdpSetDepthImage},   {0xFF, RdpSetColorImage},
};

// Builds the base maps in layers: a default everywhere, the RSP rows, the F3DEX2 range, the RDP
// range and one exception. A later layer replaces an earlier one, so the order matters where they
// meet.
void FillBaseMaps() {
    CommandHandler* maps[5] = {g_f3dex1CommandMap, g_f3dCommandMap, g_f3dex2CommandMap,
                               g_s2dex1CommandMap, g_s2dex2CommandMap};
    // Filling all 256 entries first means that no opcode leads to a null pointer; one that nothing
    // else sets, such as 0xD0, reaches RspUnknownCommand.
    for (CommandHandler* map : maps)
        for (int i = 0; i < 256; i++) map[i] = RspUnknownCommand;
    // Null columns are turned into RspUnknownCommand. For 0x0A, the F3DEX2 and S2DEX2 maps get
    // S2dexBgCopy and the other three get the unknown handler.
    for (const RspRow& row : kRspRows)
        for (int m = 0; m < 5; m++)
            maps[m][row.opcode] = row.map[m] ? row.map[m] : RspUnknownCommand;
    // Only the two second-generation maps get this range. In the other three, 0xD5 to 0xE3 keep
    // the default.
    for (const MapSlot& slot : kGbi2Slots) {
        g_f3dex2CommandMap[slot.opcode] = slot.handler;
        g_s2dex2CommandMap[slot.opcode] = slot.handler;
    }
    for (CommandHandler* map : maps)
        for (const MapSlot& slot : kRdpSlots) map[slot.opcode] = slot.handler;
    // Must follow the RDP loop, which has just put RdpTexRect into this slot of every map.
    g_s2dex1CommandMap[0xE4] = S2dex1TexRect;
    // Gives the patched map valid handlers before the first call of BuildCommandMap. It has to
    // come last, since it copies a finished base map.
    std::memcpy(g_patchedCommandMap, g_f3dex1CommandMap, sizeof g_patchedCommandMap);
}

// The maps are complete before any other code of the module runs.
const bool g_baseMapsFilled = (FillBaseMaps(), true);

// Describes a type as a whole base map plus the opcodes that differ from it.
struct TypePatch {
    int32_t type;
    CommandHandler* base;
    // Room for 20 changes, which type 17 uses completely. Raise this size before adding another
    // slot there.
    MapSlot slots[20];
    // Must equal the number of slots written out. Unused slots are zero, so too large a count
    // would put a null handler at opcode 0x00, and too small a count would drop changes.
    int slotCount;
};

// Has one entry for each type that is null in g_commandMapForType. Type 12 lists no changes and so
// gets a plain copy of the F3DEX1 map. Types 6 and 11 differ only in their handler for 0x04. Some
// slots take a base change back: type 13 sets 0xE4 to RdpTexRect again, where the S2DEX1 map has
// S2dex1TexRect, and type 17 makes 0x08 to 0x0B unknown.
const TypePatch kTypePatches[] = {
    {2, g_f3dCommandMap, {{0xB4, DrawSkyRectangle}}, 1},
    {4, g_f3dCommandMap, {{0x04, Type4LoadVertices}, {0xB1, Gbi1DrawTriangles2}}, 2},
    {6,
     g_f3dCommandMap,
     {{0x01, DkrLoadMatrix},
      {0x04, DkrLoadVertices},
      {0x05, DkrDrawDmaTriangles},
      {0x07, DkrCallDisplayListCounted},
      {0xBC, DkrMoveWord},
      {0xBF, DkrSetAddresses}},
     6},
    {8, g_f3dCommandMap, {{0x09, Type8SetSpriteBase}, {0xBD, DrawSprite}, {0xBE, SetSpriteScaleFlip}}, 3},
    {9,
     g_f3dCommandMap,
     {{0x04, Type9LoadVertices},
      {0x07, Type9SetVertexColorBase},
      {0xB1, Type9DrawTriangles4},
      {0xB4, DrawSkyRectangle}},
     4},
    {10,
     g_f3dex2CommandMap,
     {{0x01, Type10LoadVertices}, {0xDB, Type10MoveWord}, {0xDC, Type10MoveMemory}},
     3},
    {11,
     g_f3dCommandMap,
     {{0x01, DkrLoadMatrix},
      {0x04, DkrLoadVerticesNoOffset},
      {0x05, DkrDrawDmaTriangles},
      {0x07, DkrCallDisplayListCounted},
      {0xBC, DkrMoveWord},
      {0xBF, DkrSetAddresses}},
     6},
    {12, g_f3dex1CommandMap, {}, 0},
    {13,
     g_s2dex1CommandMap,
     {{0x03, RspMoveMemory}, {0x04, Gbi1LoadVertices}, {0xE4, RdpTexRect}},
     3},
    {14, g_f3dex2CommandMap, {{0xDA, Type14DrawBackground}, {0xDC, S2dexObjMoveMem}}, 2},
    {15, g_f3dCommandMap, {{0x09, SetSpriteBase}, {0xBD, DrawSprite}, {0xBE, SetSpriteScaleFlip}}, 3},
    {16, g_f3dCommandMap, {{0x04, Type16LoadVertices}}, 1},
    {17,
     g_f3dex1CommandMap,
     {{0x00, Type17CallDisplayListAt},
      {0x02, Type17LoadVertices},
      {0x03, Type17MoveMemory},
      {0x04, Type17SetVertexBase},
      {0x05, Type17SkipIfSet},
      {0x06, Type17CallDisplayList},
      {0x07, Type17BranchDisplayList},
      {0x08, RspUnknownCommand},
      {0x09, RspUnknownCommand},
      {0x0A, RspUnknownCommand},
      {0x0B, RspUnknownCommand},
      {0x80, Type17NoOp},
      {0xB4, Type17HalfOne},
      {0xB5, Type17EndAfterNext},
      {0xB8, Type17EndDisplayList},
      {0xBC, Type17MoveWord},
      {0xBD, Type17SkipPairIfSet},
      {0xBE, Type17SkipNext},
      {0xBF, Type17SkipByKind},
      {0xE4, DrawTexRectVariant}},
     20},
    {18,
     g_f3dex1CommandMap,
     {{0x02, Type18EndDisplayList},
      {0x06, RspUnknownCommand},
      {0x0E, Type18CallDisplayList},
      {0xDF, Type18EndDisplayList}},
     4},
    {19,
     g_f3dex1CommandMap,
     {{0x00, Type19DisplayListCommand}, {0x80, Type19SkipPair}, {0xE4, DrawTexRectVariant}},
     3},
};

} // namespace

// Prepares the patched map for a microcode type by copying its base map and then writing its
// changes over the copy. commandMapPatched tells the caller whether the patched map was built for
// this type, 1, or the type has a fixed base map, 0.
void BuildCommandMap(int32_t type) {
    (void)g_baseMapsFilled;
    // Cleared before the early return, so a type with a fixed map does not keep the flag of the
    // type before it. The patched map itself then still holds the earlier contents.
    g_runtimeState.commandMapPatched = 0;
    if (type == 0 || type == 1 || type == 3 || type == 5 || type == 7 || type == 20) return;
    const TypePatch* patch = nullptr;
    // Each type occurs once in the table, so going on after a match changes nothing. The pointer
    // stays null for a type without an entry.
    for (const TypePatch& p : kTypePatches)
        if (p.type == type) patch = &p;
    // Copying all 256 entries also removes the changes made for the previous type. A type outside
    // the table, such as 21 or -1, gets a plain copy of the F3DEX2 map and is still flagged as
    // patched below.
    std::memcpy(g_patchedCommandMap, patch ? patch->base : g_f3dex2CommandMap,
                sizeof g_patchedCommandMap);
    if (patch) {
        for (int i = 0; i < patch->slotCount; i++)
            g_patchedCommandMap[patch->slots[i].opcode] = patch->slots[i].handler;
        // All sixteen opcodes from 0x10 to 0x1F go to one handler for this type. The F3DEX2 base
        // has RspUnknownCommand in that range, and the slots in the table cover only the other
        // three changes.
        if (type == 10)
            for (int op = 0x10; op <= 0x1F; op++) g_patchedCommandMap[op] = Type10DrawTriangles4;
    }
    // Set only after the copy and all changes are done, so the flag stands for a complete map.
    g_runtimeState.commandMapPatched = 1;
}
