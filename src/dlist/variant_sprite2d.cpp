#include "dlist/variant_sprite2d.h"

#include "dlist/display_list.h"
#include "dlist/s2dex_records.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

Sprite2DState g_spriteState = {0, 0, 1.0f, 1.0f, 0, 0, nullptr};

void SetSpriteBase(const uint32_t* command) {
    g_spriteState.record = RdramHostSpan(SegmentedToPhysical(command[1]) & (g_rdramSize - 1), 1);
}

void Gbi0SpriteBase(const uint32_t* command) {
    SetSpriteBase(command);
}

void SetSpriteScaleFlip(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_spriteState.scaleX = (w1 >> 16) / 1024.0f;
    g_spriteState.scaleY = (w1 & 0xFFFF) < 256 ? g_spriteState.scaleX : (w1 & 0xFFFF) / 1024.0f;
    g_spriteState.flipX = uint8_t(w0 >> 8);
    g_spriteState.flipY = uint8_t(w0);
}

void DrawSprite(const uint32_t* command) {
    const uint32_t w1 = command[1];
    g_spriteState.x = int16_t((int32_t(w1) >> 16) / 4);
    g_spriteState.y = int16_t(int16_t(w1 & 0xFFFF) / 4);
    if (g_pRender != nullptr) g_pRender->DrawSprite2DScaled(g_spriteState, 0);
}
