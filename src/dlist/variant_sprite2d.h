// The Sprite2D commands of the sprite microcode variants.
#pragma once

#include <cstdint>

// The sprite record of g_spriteState: RDRAM at segaddr(w1).
void SetSpriteBase(const uint32_t* command);
void Gbi0SpriteBase(const uint32_t* command);
void SetSpriteScaleFlip(const uint32_t* command);
void DrawSprite(const uint32_t* command);
