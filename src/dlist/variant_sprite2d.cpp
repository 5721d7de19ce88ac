/*
 * Handles sprite commands by filling one shared state, g_spriteState, and passing it to the
 * renderer. A base command sets the record pointer, a scale command the scales and flips, and a
 * draw command the position just before drawing, so base and scale must come first. The type-8
 * handler does all of this from a single record. The F3DEX 1.x pair also swaps three slots of the
 * working command map and later restores them.
 */
#include "dlist/variant_sprite2d.h"

#include <cstring>

#include "dlist/display_list.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_records.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

Sprite2DState g_spriteState = {0, 0, 1.0f, 1.0f, 0, 0, nullptr};

namespace {

// The type-8 record's first 24 bytes in RDRAM's word layout, as g_spriteState points at it.
uint8_t g_type8SpriteCopy[kSprite2DRecordSize];
constexpr uint32_t kType8RecordSize = 32;

void PlaceSprite(uint32_t w1) {
    // Signed quarter units, x in the high half and y in the low; the division truncates toward
    // zero, so 0xFFFA (-6) gives -1.
    g_spriteState.x = int16_t((int32_t(w1) >> 16) / 4);
    g_spriteState.y = int16_t(int16_t(w1 & 0xFFFF) / 4);
}

} // namespace

void SetSpriteBase(const uint32_t* command) {
    g_spriteState.record = RdramHostSpan(SegmentedToPhysical(command[1]) & (g_rdramSize - 1), 1);
}

void Gbi0SpriteBase(const uint32_t* command) {
    SetSpriteBase(command);
}

void SetSpriteScaleFlip(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_spriteState.scaleX = (w1 >> 16) / 1024.0f;
    // A vertical scale below 256 (0.25) falls back to the horizontal one: w1 = 0x08000000 gives
    // 2.0 for both.
    g_spriteState.scaleY = (w1 & 0xFFFF) < 256 ? g_spriteState.scaleX : (w1 & 0xFFFF) / 1024.0f;
    g_spriteState.flipX = uint8_t(w0 >> 8);
    g_spriteState.flipY = uint8_t(w0);
}

void DrawSprite(const uint32_t* command) {
    PlaceSprite(command[1]);
    if (g_pRender != nullptr) g_pRender->DrawSprite2DScaled(g_spriteState, 0);
}

void Type8SetSpriteBase(const uint32_t* command) {
    const uint32_t address = SegmentedToPhysical(command[1]) & (g_rdramSize - 1);
    // The whole 32-byte record must lie inside RDRAM.
    if (!RdramSpanInRange(address, kType8RecordSize)) return;
    auto half = [&](uint32_t o) { return int16_t(ReadRdramHalf(address + o)); };
    g_spriteState.flipX = g_spriteState.flipY = 0;
    // The shift rounds down, unlike the division in PlaceSprite: -6 gives -2 here.
    g_spriteState.x = int16_t(half(26) >> 2);
    g_spriteState.y = int16_t(half(28) >> 2);
    g_spriteState.scaleX = half(16) / 1024.0f;
    g_spriteState.scaleY = half(18) / 1024.0f;
    for (uint32_t i = 0; i < kSprite2DRecordSize; i++) {
        // The halves at 16 and 18 take the values at 22 and 24.
        const uint32_t from = i >= 16 && i < 20 ? i + 6 : i;
        // The index i ^ 3 reverses the bytes within each word: byte 22 is read for i = 16 and
        // lands at index 19.
        g_type8SpriteCopy[i ^ 3] = ReadRdramByte(address + from);
    }
    g_spriteState.record = g_type8SpriteCopy;
    if (g_pRender != nullptr) g_pRender->DrawSprite2DScaled(g_spriteState, 1);
}

void Gbi1SpriteBase(const uint32_t* command) {
    if (!g_runtimeState.commandMapPatched) {
        std::memcpy(g_patchedCommandMap, g_f3dex1CommandMap, sizeof g_patchedCommandMap);
        g_runtimeState.commandMapPatched = 1;
    }
    g_patchedCommandMap[0x09] = SetSpriteBase;
    g_patchedCommandMap[0xBE] = SetSpriteScaleFlip;
    g_patchedCommandMap[0xBD] = DrawSpriteAndRestore;
    SetSpriteBase(command);
}

void DrawSpriteAndRestore(const uint32_t* command) {
    PlaceSprite(command[1]);
    if (g_pRender != nullptr) g_pRender->DrawSprite2DScaled(g_spriteState, 1);
    // Only these slots were redirected, so the next 0x09 enters Gbi1SpriteBase and patches them
    // again.
    g_patchedCommandMap[0xBE] = RspCullDisplayList;
    g_patchedCommandMap[0xBD] = RspPopMatrix;
    g_patchedCommandMap[0x09] = Gbi1SpriteBase;
}
