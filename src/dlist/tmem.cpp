/*
 * Holds the TMEM model's storage; the load kind starts at its reset value.
 */
#include "dlist/tmem.h"

TmemLoadRecord g_tmemLoads[kTmemWords];
uint32_t g_tmemLoadedBits[kTmemWords / 32];
uint8_t g_tmemImage[kTmemBytes];
uint16_t g_tlutCopy[256];
int32_t g_lastLoadKind = 6;
