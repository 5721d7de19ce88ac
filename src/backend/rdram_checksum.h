// Checksum and largest colour index of a rectangle of an RDRAM image.
#pragma once

#include <cstddef>
#include <cstdint>

// The result of the last HashRdramBlock (0 while a scan runs or when it was abandoned).
extern uint32_t g_lastRdramChecksum;

// Full or sampled checksum of a block inside RDRAM; 0 when the block leaves RDRAM.
uint32_t HashRdramBlock(const uint8_t* base, int32_t left, int32_t top, uint32_t width, uint32_t height,
                        uint32_t sizeCode, int32_t pitch);
// The same over a block that must lie inside [regionStart, regionStart + regionBytes).
uint32_t HashMemoryBlock(const uint8_t* regionStart, size_t regionBytes, const uint8_t* base, int32_t left,
                         int32_t top, uint32_t width, uint32_t height, uint32_t sizeCode, int32_t pitch);
// Largest 8-bit (size code 1) or 4-bit index of a block inside RDRAM; 0 when it leaves RDRAM.
uint8_t FindMaxColorIndex(const uint8_t* base, int32_t left, int32_t top, uint32_t width, uint32_t height,
                          uint32_t sizeCode, int32_t pitch);
