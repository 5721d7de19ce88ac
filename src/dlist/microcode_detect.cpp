/*
 * Works out a task's microcode type, the number that indexes the command-map tables.
 * DetectMicrocode looks for the same addresses and size in a small cache, then matches a CRC-32 of
 * the code against the known table, and last falls back on the signature text in the data area.
 * The table look-up also sets the near-clip and cull flags in g_rsp, so detection changes render
 * state besides returning a type.
 */
#include "dlist/microcode_detect.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

MicrocodeCacheEntry g_microcodeCache[kMicrocodeCacheSize];
MicrocodeCacheEntry g_currentMicrocode;
char g_microcodeName[200];
uint8_t& g_nearClipEnabled = g_rsp.nearClipEnabled;
uint8_t& g_cullDisplayListEnabled = g_rsp.cullDisplayListEnabled;

namespace {

int DefaultRandom() { return std::rand(); }
int (*g_cacheRandomSource)() = DefaultRandom;

constexpr uint32_t kSignatureSearchLength = 4096;
constexpr uint32_t kCrcLength = 2048;

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text == 0) return false;
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(*text) != lower(*prefix)) return false;
    }
    return true;
}

// The signature text "RSP..." of the data area, read byte-wise as the RSP sees it.
void FindSignatureText(uint32_t data, char* text) {
    text[0] = 0;
    const uint32_t d = data & 0x1FFFFFFF;
    auto byteAt = [d](uint32_t k, uint8_t& out) {
        // RDRAM words are kept in host order, so k ^ 3 maps byte positions 0, 1, 2, 3 to 3, 2, 1,
        // 0 and restores the N64's byte order.
        uint64_t address = uint64_t(d) + (k ^ 3);
        if (address >= g_rdramSize || g_rdram.bytes == nullptr) return false;
        out = g_rdram.bytes[uint32_t(address)];
        return true;
    };
    for (uint32_t j = 0; j < kSignatureSearchLength; j++) {
        uint8_t r, s, p;
        if (!byteAt(j, r) || !byteAt(j + 1, s) || !byteAt(j + 2, p)) return;
        if (r != 'R' || s != 'S' || p != 'P') continue;
        int n = 0;
        uint8_t c;
        while (n < 199 && byteAt(j + n, c) && c >= 0x20 && c <= 0x7F) text[n++] = char(c);
        // n is at most 199 here, so the terminator fits a 200-byte buffer, the least a caller may
        // pass.
        text[n] = 0;
        return;
    }
}

void ClearKnownFlags() {
    g_runtimeState.knownMicrocodeFound = 0;
    g_nearClipEnabled = 0;
    g_cullDisplayListEnabled = 0;
}

} // namespace

void SetMicrocodeCacheRandomSource(int (*source)()) {
    g_cacheRandomSource = source ? source : DefaultRandom;
}

int32_t FindKnownMicrocode(uint32_t crc) {
    for (const KnownMicrocode& row : g_knownMicrocodes) {
        if (row.crc != crc) continue;
        g_runtimeState.knownMicrocodeFound = 1;
        // The column is the inverse of the flag: noNearClip 1 stores 0.
        g_nearClipEnabled = row.noNearClip ? 0 : 1;
        g_cullDisplayListEnabled = row.reject;
        return row.type;
    }
    ClearKnownFlags();
    return -1;
}

// "RSP Gfx ucode F3DEX 1.21" gives 1 and "RSP Gfx ucode S2DEX 2.05" gives 3; unrecognised text
// gives 5. The prefixes ignore case, but the search for S2DEX does not.
int32_t ClassifyMicrocodeText(const char* text) {
    if (StartsWithIgnoringCase(text, "RSP SW Version: 2.0")) return 0;
    if (!StartsWithIgnoringCase(text, "RSP Gfx ucode ")) return 5;
    if (std::strstr(text, "1.")) return std::strstr(text, "S2DEX") ? 7 : 1;
    if (std::strstr(text, "2.") && std::strstr(text, "S2DEX")) return 3;
    return 5;
}

int32_t DetectMicrocode(uint32_t microcodeAddress, uint32_t dataAddress, uint32_t microcodeSize,
                        uint32_t dataSize) {
    if (g_gameHackId == 28) return 17;

    int freeEntry = -1;
    for (int i = 0; i < kMicrocodeCacheSize; i++) {
        MicrocodeCacheEntry& entry = g_microcodeCache[i];
        // Slots fill from 0 upwards and are not freed singly, so no used entry lies beyond the
        // first unused one.
        if (!entry.used) {
            freeEntry = i;
            break;
        }
        if (entry.microcodeAddress == microcodeAddress && entry.microcodeSize == microcodeSize &&
            entry.dataAddress == dataAddress) {
            g_currentMicrocode.used = 1;
            g_currentMicrocode.microcodeAddress = microcodeAddress;
            g_currentMicrocode.microcodeSize = microcodeSize;
            g_currentMicrocode.dataAddress = dataAddress;
            // Called for its flags, which may still describe another microcode. The result is
            // ignored because the cached type may have come from the text.
            FindKnownMicrocode(entry.crc);
            return entry.type;
        }
    }

    char text[200];
    FindSignatureText(dataAddress, text);

    // A microcode whose first 2048 bytes leave RDRAM has no CRC and goes by its text.
    uint32_t crc = 0;
    int32_t type = -1;
    // Drops the top three address bits: 0x80123450 becomes offset 0x00123450.
    const uint32_t code = microcodeAddress & 0x1FFFFFFF;
    if (RdramSpanInRange(code, kCrcLength)) {
        crc = uint32_t(::crc32(0L, g_rdram.bytes + code, kCrcLength));
        type = FindKnownMicrocode(crc);
    } else {
        ClearKnownFlags();
    }
    if (type == -1) type = ClassifyMicrocodeText(text);
    std::memcpy(g_microcodeName, text, sizeof g_microcodeName);

    // The unsigned cast keeps the slot in range for a negative random value: -1 becomes
    // 4294967295, and % 16 gives 15.
    int slot = freeEntry >= 0 ? freeEntry : int(unsigned(g_cacheRandomSource()) % kMicrocodeCacheSize);
    MicrocodeCacheEntry& entry = g_microcodeCache[slot];
    entry.used = 1;
    entry.crc = crc;
    entry.type = type;
    std::memcpy(entry.text, text, sizeof entry.text);
    entry.microcodeAddress = microcodeAddress;
    entry.microcodeSize = microcodeSize;
    entry.dataAddress = dataAddress;
    entry.dataSize = dataSize;
    return type;
}
