/*
 * Implements a device texture whose surface is a byte vector: the constructor lays out and zeroes
 * the rows, Lock hands out a pointer into them, and TexelAt, SetTexel and FillBytes reach the same
 * bytes without locking.
 */
#include "texture/memory_device_texture.h"

#include <cstring>

MemoryDeviceTexture::MemoryDeviceTexture(uint32_t w, uint32_t h, int32_t use, bool sixteenBit,
                                         uint32_t sw, uint32_t sh, uint32_t rowPadding)
    : DeviceTexture(w, h, use) {
    surfaceWidth = sw != 0 ? sw : w;
    surfaceHeight = sh != 0 ? sh : h;
    is16Bit = sixteenBit ? 1 : 0;
    // A 20-texel width on a 32-texel surface gives a scale of 1.6; a width of 0 falls back to 1.
    scaleS = w != 0 ? static_cast<float>(surfaceWidth) / w : 1.0f;
    scaleT = h != 0 ? static_cast<float>(surfaceHeight) / h : 1.0f;
    rowPitch = static_cast<int32_t>(surfaceWidth * GetBytesPerTexel() + rowPadding);
    memory.assign(static_cast<size_t>(rowPitch) * surfaceHeight, 0);
    // Points into the vector, so the vector must not be resized afterwards. An empty surface
    // leaves it null, which makes Lock fail.
    apiObject = memory.empty() ? nullptr : memory.data();
}

bool MemoryDeviceTexture::Lock(TextureLockInfo& info) {
    if (failLock || apiObject == nullptr) return false;
    // Failed locks are not counted, so balanced use leaves lockCount equal to unlockCount.
    ++lockCount;
    info.width = static_cast<uint16_t>(width);
    info.height = static_cast<uint16_t>(height);
    info.surfaceWidth = static_cast<uint16_t>(surfaceWidth);
    info.surfaceHeight = static_cast<uint16_t>(surfaceHeight);
    info.pitch = rowPitch;
    info.pixels = memory.data();
    return true;
}

void MemoryDeviceTexture::Unlock(TextureLockInfo&) { ++unlockCount; }

uint32_t MemoryDeviceTexture::TexelAt(uint32_t x, uint32_t y) const {
    const size_t at = static_cast<size_t>(y) * rowPitch + x * GetBytesPerTexel();
    if (is16Bit) {
        uint16_t v;
        // Copied bytewise because a row padding of odd size can leave texels unaligned.
        std::memcpy(&v, &memory[at], 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, &memory[at], 4);
    return v;
}

void MemoryDeviceTexture::SetTexel(uint32_t x, uint32_t y, uint32_t value) {
    const size_t at = static_cast<size_t>(y) * rowPitch + x * GetBytesPerTexel();
    if (is16Bit) {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(&memory[at], &v, 2);
    } else {
        std::memcpy(&memory[at], &value, 4);
    }
}

void MemoryDeviceTexture::FillBytes(uint8_t value) { std::memset(memory.data(), value, memory.size()); }
