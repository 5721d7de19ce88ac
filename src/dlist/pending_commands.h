// Operations of the microcode-variant commands that the geometry commands call; each
// only leaves a debug trace.
#pragma once

#include <cstdint>

#include "dlist/rdp_commands.h"
#include "dlist/s2dex_commands.h"

extern uint32_t g_vertexNormalBase;
void DrawBackgroundRectangle(const uint32_t* command);
