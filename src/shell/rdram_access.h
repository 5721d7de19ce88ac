// Bounds-checked access to the emulated RDRAM.
// RDRAM holds 32-bit words in host order: the byte at N64 address a lives at a ^ 3,
// the 16-bit half at a ^ 2. Every access is checked against g_rdramSize; nothing
// outside the host's block is ever touched.
#pragma once

#include <cstdint>

#include "shell/host_records.h"

// True when [address, address + length) lies inside RDRAM (no wrap-around).
inline bool RdramSpanInRange(uint32_t address, uint32_t length) {
    if (g_rdram.bytes == nullptr) return false;
    if (address >= g_rdramSize) return length == 0 && address == g_rdramSize;
    return length <= g_rdramSize - address;
}

// Host pointer to `length` raw bytes of the host block from byte `offset`, for readers
// that apply the word swizzle themselves (the byte of N64 address a is at offset a ^ 3);
// nullptr when the span leaves RDRAM. One check serves a whole row or run.
inline const uint8_t* RdramHostSpan(uint32_t offset, uint32_t length) {
    return RdramSpanInRange(offset, length) ? g_rdram.bytes + offset : nullptr;
}
// The RDRAM byte offset of a host pointer into the block; false when it points elsewhere.
inline bool RdramOffsetOf(const uint8_t* host, uint32_t& offset) {
    if (g_rdram.bytes == nullptr || host == nullptr) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(g_rdram.bytes),
                    at = reinterpret_cast<uintptr_t>(host);
    if (at < start || at - start >= g_rdramSize) return false;
    offset = static_cast<uint32_t>(at - start);
    return true;
}

uint8_t ReadRdramByte(uint32_t address);   // 0 outside RDRAM
uint16_t ReadRdramHalf(uint32_t address);  // big-endian N64 half; 0 outside RDRAM
uint32_t ReadRdramWord(uint32_t address);  // big-endian N64 word; 0 outside RDRAM
bool WriteRdramByte(uint32_t address, uint8_t value);
bool WriteRdramHalf(uint32_t address, uint16_t value);
bool WriteRdramWord(uint32_t address, uint32_t value);

// Host pointer to `count` aligned 32-bit words starting at a word-aligned address,
// or nullptr when the span leaves RDRAM or the address is not aligned.
const uint32_t* RdramWordSpan(uint32_t address, uint32_t count);
uint32_t* RdramWordSpanForWrite(uint32_t address, uint32_t count);

// Copies `length` N64-order bytes out of RDRAM; false (and nothing copied) when the
// span leaves RDRAM.
bool CopyFromRdram(uint32_t address, uint8_t* out, uint32_t length);
bool CopyToRdram(uint32_t address, const uint8_t* in, uint32_t length);
// Sets `length` bytes from `address` on to `value`; false (and nothing written) when the
// span leaves RDRAM.
bool FillRdram(uint32_t address, uint8_t value, uint32_t length);
