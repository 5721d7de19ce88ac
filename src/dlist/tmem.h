// The TMEM model: load records, the loaded-word bitmap, the TMEM image and the palette copy.
#pragma once

#include <cstdint>

struct TmemLoadRecord {
    int32_t format, size;
    int32_t loadKind; // 2 block, 3 tile
    int32_t address;
    int32_t length; // quarter TMEM words
    int32_t dxt;
    int32_t swapped;
    int32_t imageWidth;
    int32_t line;
    int32_t sl, sh, tl, th;
    int32_t tmem;
};

constexpr int kTmemWords = 512;
constexpr int kTmemBytes = 4096;

extern TmemLoadRecord g_tmemLoads[kTmemWords];
extern uint32_t g_tmemLoadedBits[kTmemWords / 32];
// TMEM in the console's byte order; written only with full TMEM emulation.
extern uint8_t g_tmemImage[kTmemBytes];
// 256 palette entries stored like RDRAM halves: entry i at index i ^ 1.
extern uint16_t g_tlutCopy[256];
extern int32_t g_lastLoadKind;
