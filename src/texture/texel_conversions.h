// Single-texel conversions of N64 texels into A8R8G8B8 and A4R4G4B4 texels.
#pragma once

#include <cstdint>

// Bit-replication tables.
inline constexpr uint8_t kOneBitTo8[2] = {0, 255};
inline constexpr uint8_t kOneBitTo4[2] = {0, 15};
// The three bits are repeated to fill eight: 5 is 101, which becomes 10110110, or 182. So 0 stays
// 0 and 7 reaches 255.
inline constexpr uint8_t kThreeBitTo8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
// The top bit is repeated below the three: 4 is 100, which becomes 1001, or 9.
inline constexpr uint8_t kThreeBitTo4[8] = {0, 2, 4, 6, 9, 11, 13, 15};
inline constexpr uint8_t kFourBitTo8[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                            136, 153, 170, 187, 204, 221, 238, 255};
inline constexpr uint16_t kFourBitToGrey16[16] = {0x0000, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555,
                                                  0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA, 0xBBBB,
                                                  0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF};
// The top three bits are repeated below the five: 16 is 10000, which becomes 10000100, or 132.
inline constexpr uint8_t kFiveBitTo8[32] = {0,   8,   16,  24,  33,  41,  49,  57,  66,  74,  82,
                                            90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                            181, 189, 198, 206, 214, 222, 231, 239, 247, 255};

// Components must already fit in 8 bits; a larger one would spill into its neighbour.
constexpr uint32_t PackArgb8888(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr uint16_t PackArgb4444(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((a << 12) | (r << 8) | (g << 4) | b);
}

// Red is in bits 15-11, green in 10-6, blue in 5-1 and alpha in bit 0: 0xF801 becomes 0xFFFF0000.
constexpr uint32_t ConvertRgba5551To8888(uint16_t v) {
    return PackArgb8888(kOneBitTo8[v & 1], kFiveBitTo8[(v >> 11) & 0x1F],
                        kFiveBitTo8[(v >> 6) & 0x1F], kFiveBitTo8[(v >> 1) & 0x1F]);
}
// Shifts one bit further than the 32-bit version to keep the upper four of each five bits: 0xF801
// becomes 0xFF00.
constexpr uint16_t ConvertRgba5551To4444(uint16_t v) {
    return PackArgb4444(kOneBitTo4[v & 1], (v >> 12) & 0xF, (v >> 7) & 0xF, (v >> 2) & 0xF);
}
// Intensity is the high byte and alpha the low one: 0x80FF becomes 0xFF808080.
constexpr uint32_t ConvertIa88To8888(uint16_t v) {
    const uint32_t i = v >> 8;
    return PackArgb8888(v & 0xFF, i, i, i);
}
constexpr uint16_t ConvertIa88To4444(uint16_t v) {
    const uint32_t i = (v >> 12) & 0xF;
    return PackArgb4444((v >> 4) & 0xF, i, i, i);
}
// Low nibble iiia.
constexpr uint32_t ConvertIa31To8888(uint8_t nibble) {
    // For nibble 1011 the intensity bits are 101, giving 182, and the alpha bit is 1: the texel is
    // 0xFFB6B6B6.
    const uint32_t i = kThreeBitTo8[(nibble >> 1) & 7];
    return PackArgb8888(kOneBitTo8[nibble & 1], i, i, i);
}
constexpr uint16_t ConvertIa31To4444(uint8_t nibble) {
    const uint32_t i = kThreeBitTo4[(nibble >> 1) & 7];
    return PackArgb4444(kOneBitTo4[nibble & 1], i, i, i);
}
constexpr uint32_t ConvertI4To8888(uint8_t nibble) {
    // The multiplication copies the byte into all four channels, alpha included: 0xA becomes
    // 0xAAAAAAAA.
    return kFourBitTo8[nibble & 0xF] * 0x01010101u;
}
constexpr uint16_t ConvertI4To4444(uint8_t nibble) {
    return kFourBitToGrey16[nibble & 0xF];
}

uint32_t ConvertYuvTo8888(int32_t y, int32_t u, int32_t v);
uint16_t ConvertYuvTo4444(int32_t y, int32_t u, int32_t v);
