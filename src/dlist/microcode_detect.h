// Identification of the graphics microcode of a task.
#pragma once

#include <cstdint>

struct MicrocodeCacheEntry {
    uint8_t used;
    uint32_t crc;
    int32_t type;
    char text[200];
    uint32_t microcodeAddress;
    uint32_t microcodeSize;
    uint32_t dataAddress;
    uint32_t dataSize;
};

struct KnownMicrocode {
    int32_t type;
    uint32_t crc;
    const char* label;
    uint8_t noNearClip;
    uint8_t reject;
};

constexpr int kMicrocodeCacheSize = 16;
constexpr int kKnownMicrocodeCount = 109;

extern MicrocodeCacheEntry g_microcodeCache[kMicrocodeCacheSize];
extern MicrocodeCacheEntry g_currentMicrocode;
extern const KnownMicrocode g_knownMicrocodes[kKnownMicrocodeCount];
extern char g_microcodeName[200];
// Views of the RspState flags.
extern uint8_t& g_nearClipEnabled;
extern uint8_t& g_cullDisplayListEnabled;

int32_t DetectMicrocode(uint32_t microcodeAddress, uint32_t dataAddress, uint32_t microcodeSize,
                        uint32_t dataSize);
int32_t FindKnownMicrocode(uint32_t crc);
int32_t ClassifyMicrocodeText(const char* text);

// The random source that picks the entry a full cache gives up (rand() by default);
// nullptr restores the default.
void SetMicrocodeCacheRandomSource(int (*source)());
