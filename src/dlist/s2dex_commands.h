// The S2DEX object commands: object textures, rectangles and sprites, the object
// matrix, backgrounds, and the dual-purpose slots of the S2DEX 1.x map.
#pragma once

#include <cstdint>

void S2dex1MatrixOrBg1Cycle(const uint32_t* command);
void S2dexBgCopy(const uint32_t* command);
void S2dexBg1Cycle(const uint32_t* command);
void S2dexObjRectangle(const uint32_t* command);
void S2dexObjRectangleR(const uint32_t* command);
void S2dexObjSprite(const uint32_t* command);
void S2dexObjMoveMem(const uint32_t* command);
void S2dexSelectDisplayList(const uint32_t* command);
void S2dexObjRenderMode(const uint32_t* command);
void S2dex1Tri2OrRenderMode(const uint32_t* command);
void SPObjLoadTxtr(const uint32_t* command);
void SPObjLoadTxSprite(const uint32_t* command);
void S2dexObjLdTxRect(const uint32_t* command);
void S2dexObjLdTxRectR(const uint32_t* command);
void S2dex1TexRect(const uint32_t* command);
