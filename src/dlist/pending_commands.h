// Operations of the microcode-variant, TMEM and object commands that the geometry
// commands call; each still only leaves a debug trace.
#pragma once

#include <cstdint>

#include "dlist/rdp_commands.h"

void DrawBackgroundRectangle(const uint32_t* command);
void SPObjLoadTxtr(const uint32_t* command);
void SPObjLoadTxSprite(const uint32_t* command);
void S2dexObjLdTxRect(const uint32_t* command);
void S2dexObjLdTxRectR(const uint32_t* command);
void S2dexObjMoveMem(const uint32_t* command);
