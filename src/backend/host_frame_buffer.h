// What the host CPU wrote into frame buffers since the written areas were last drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/frame_buffer_rules.h"

// RDRAM addresses of CPU writes, in arrival order; at most kMaxCpuWriteAddresses are kept
// (a 640 x 480 16-bit image written word by word fits).
constexpr size_t kMaxCpuWriteAddresses = size_t(1) << 18;
extern std::vector<uint32_t> g_cpuWriteAddresses;
// The written areas of the colour image, collected from the addresses: which blocks hold
// a written pixel, and the rectangle of the written pixels in each.
extern CpuWriteBlockTable::Flags g_dirtyBlockFlags;
extern CpuWriteBlockTable::Rects g_dirtyBlockRects;
inline CpuWriteBlockTable DirtyBlocks() {
    return {g_dirtyBlockFlags, g_dirtyBlockRects};
}
