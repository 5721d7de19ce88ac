/*
 * Translates N64 addresses into the host's word-swapped memory. Each accessor checks its whole
 * span first, so a failed read gives 0 and a failed write, copy or fill changes nothing. Aligned
 * halves and words move in one access, and other addresses are assembled byte by byte.
 */
#include "shell/rdram_access.h"

#include <cstring>

uint8_t ReadRdramByte(uint32_t address) {
    if (!RdramSpanInRange(address, 1)) return 0;
    return g_rdram.bytes[address ^ 3];
}

uint16_t ReadRdramHalf(uint32_t address) {
    if (!RdramSpanInRange(address, 2)) return 0;
    // An aligned half stays within one word, so only its position is swapped: address 4 reads host
    // offset 6.
    if ((address & 1) == 0) return *reinterpret_cast<const uint16_t*>(g_rdram.bytes + (address ^ 2));
    // An odd half can cross into the next word: address 3 takes host bytes 0 and 7, high byte
    // first.
    return uint16_t((g_rdram.bytes[address ^ 3] << 8) | g_rdram.bytes[(address + 1) ^ 3]);
}

uint32_t ReadRdramWord(uint32_t address) {
    if (!RdramSpanInRange(address, 4)) return 0;
    if ((address & 3) == 0) return *reinterpret_cast<const uint32_t*>(g_rdram.bytes + address);
    uint32_t value = 0;
    // Swaps each byte address separately: address 1 gathers host bytes 2, 1, 0 and 7, most
    // significant first.
    for (uint32_t i = 0; i < 4; i++) value = (value << 8) | g_rdram.bytes[(address + i) ^ 3];
    return value;
}

bool WriteRdramByte(uint32_t address, uint8_t value) {
    if (!RdramSpanInRange(address, 1)) return false;
    g_rdram.bytes[address ^ 3] = value;
    return true;
}

bool WriteRdramHalf(uint32_t address, uint16_t value) {
    if (!RdramSpanInRange(address, 2)) return false;
    if ((address & 1) == 0) {
        *reinterpret_cast<uint16_t*>(g_rdram.bytes + (address ^ 2)) = value;
    } else {
        g_rdram.bytes[address ^ 3] = uint8_t(value >> 8);
        g_rdram.bytes[(address + 1) ^ 3] = uint8_t(value);
    }
    return true;
}

bool WriteRdramWord(uint32_t address, uint32_t value) {
    if (!RdramSpanInRange(address, 4)) return false;
    if ((address & 3) == 0) {
        *reinterpret_cast<uint32_t*>(g_rdram.bytes + address) = value;
    } else {
        for (uint32_t i = 0; i < 4; i++) g_rdram.bytes[(address + i) ^ 3] = uint8_t(value >> (24 - 8 * i));
    }
    return true;
}

const uint32_t* RdramWordSpan(uint32_t address, uint32_t count) {
    // From 0x40000000 words on, count * 4 would wrap to a small length and pass the range check.
    if ((address & 3) != 0 || count >= 0x40000000u) return nullptr;
    if (!RdramSpanInRange(address, count * 4)) return nullptr;
    return reinterpret_cast<const uint32_t*>(g_rdram.bytes + address);
}

uint32_t* RdramWordSpanForWrite(uint32_t address, uint32_t count) {
    return const_cast<uint32_t*>(RdramWordSpan(address, count));
}

bool CopyFromRdram(uint32_t address, uint8_t* out, uint32_t length) {
    if (!RdramSpanInRange(address, length)) return false;
    // A plain memcpy would reverse the bytes within each word.
    for (uint32_t i = 0; i < length; i++) out[i] = g_rdram.bytes[(address + i) ^ 3];
    return true;
}

bool CopyToRdram(uint32_t address, const uint8_t* in, uint32_t length) {
    if (!RdramSpanInRange(address, length)) return false;
    for (uint32_t i = 0; i < length; i++) g_rdram.bytes[(address + i) ^ 3] = in[i];
    return true;
}

bool FillRdram(uint32_t address, uint8_t value, uint32_t length) {
    if (!RdramSpanInRange(address, length)) return false;
    uint32_t i = 0;
    // Fills single bytes up to a word boundary, then whole words, then the rest. Address 5 with
    // length 10 writes 5 to 7, the word 8 to 11, and 12 to 14.
    for (; i < length && ((address + i) & 3) != 0; i++)
        g_rdram.bytes[(address + i) ^ 3] = value;
    // Whole words hold the same byte in every lane, whatever their order.
    const uint32_t words = (length - i) / 4;
    std::memset(g_rdram.bytes + address + i, value, size_t(words) * 4);
    for (i += words * 4; i < length; i++)
        g_rdram.bytes[(address + i) ^ 3] = value;
    return true;
}
