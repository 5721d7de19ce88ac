// The Sprite2D commands of the sprite microcode variants.
#pragma once

#include <cstdint>

// The sprite record of g_spriteState: RDRAM at segaddr(w1).
void SetSpriteBase(const uint32_t* command);
void Gbi0SpriteBase(const uint32_t* command);
void SetSpriteScaleFlip(const uint32_t* command);
void DrawSprite(const uint32_t* command);
// Type 8: the 32-byte record at segaddr(w1) gives position and scale, and is drawn at once.
void Type8SetSpriteBase(const uint32_t* command);
// F3DEX 1.x 0x09: patches the working map with the sprite commands, then SetSpriteBase.
void Gbi1SpriteBase(const uint32_t* command);
// The patched 0xBD: draws, then puts the working map's three slots back.
void DrawSpriteAndRestore(const uint32_t* command);
