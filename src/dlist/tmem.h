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

// Bit of g_tmemLoadedBits for `word` (false beyond word 511).
bool IsTmemWordLoaded(uint32_t word);
// Clears the bits of words word .. word + count - 1, then sets the bit of `word`.
void RecordTmemLoadStart(uint32_t word, uint32_t count);
// Start of the load that covers `word`: always 0.
uint32_t FindTmemLoadStartStub(uint32_t word);
// Copies `bytes` RDRAM bytes from N64 address `rdramAddress` to TMEM byte offset
// `tmemOffset` in console order; false, with nothing copied, when either span leaves
// its memory.
bool CopyRdramToTmemSwapped(uint32_t rdramAddress, uint32_t tmemOffset, uint32_t bytes);
// Exchanges the two 32-bit halves of each of `count` 64-bit words at TMEM byte `offset`.
void SwapOddLineWords32(uint32_t offset, uint32_t count);
// Exchanges the two 64-bit words of each of count / 2 pairs at TMEM byte `offset`.
void SwapOddLineWords64(uint32_t offset, uint32_t count);
// Empties the TMEM model (game start).
void ResetTmemModel();
