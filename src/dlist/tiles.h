// The eight RDP tile descriptors.
#pragma once

#include <cstdint>

struct TileDescriptor {
    uint32_t format : 3;
    uint32_t size : 2;
    uint32_t line : 9;
    uint32_t palette : 4;
    // A 64-bit word index; the load commands multiply it by 8 for byte offsets.
    uint32_t tmem;
    uint32_t clampS : 1;
    uint32_t clampT : 1;
    uint32_t mirrorS : 1;
    uint32_t mirrorT : 1;
    uint32_t maskS : 4;
    uint32_t maskT : 4;
    uint32_t shiftS : 4;
    uint32_t shiftT : 4;
    int32_t sl, tl, sh, th;
    int32_t sl2, tl2, sh2, th2;
    float slF, tlF, shF, thF;
    float slF2, tlF2, shF2, thF2;
    int32_t pitch;
    int32_t width, height;
    float shiftScaleS, shiftScaleT;
    // The load commands store 2 for a block, 3 for a tile and 4 for a palette.
    int32_t lastCommand;
    // Cleared by LoadBlock, set by LoadTile and LoadTLUT.
    uint8_t sizeValid;
    uint8_t forcedWrapS, forcedWrapT, forcedClampS, forcedClampT;
};

extern TileDescriptor g_tiles[8];
// The tile named by the last SetTile command.
extern uint32_t g_lastSetTile;
