// Geometry state of the emulated signal processor.
#pragma once

#include <cstdint>

struct RspState {
    uint32_t currentTile; // tile 0..7 named by the TEXTURE command
    uint8_t adjustDiffuse;
    uint8_t adjustSpecular;
};

extern RspState g_rsp;
