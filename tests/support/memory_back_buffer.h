// The base frame-buffer emulation with a block of memory the test fills in place of the
// device's back buffer; it keeps the write-backs and grabs it was asked for.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "backend/frame_buffer_emulator.h"

class MemoryBackBufferEmulator : public FrameBufferEmulator {
  public:
    std::vector<RdramWriteBack> writeBacks;
    std::vector<int32_t> grabs;
    std::vector<uint8_t> backBuffer; // A8R8G8B8 pixels, bytes blue, green, red, alpha
    uint32_t backWidth = 0, backHeight = 0;

    void SetBackBuffer(uint32_t width, uint32_t height, uint32_t argb) {
        backWidth = width;
        backHeight = height;
        backBuffer.resize(size_t(width) * height * 4);
        for (size_t i = 0; i < size_t(width) * height; i++)
            std::memcpy(&backBuffer[i * 4], &argb, 4);
    }
    void SetBackPixel(uint32_t x, uint32_t y, uint32_t argb) {
        std::memcpy(&backBuffer[(size_t(y) * backWidth + x) * 4], &argb, 4);
    }
    void WriteBackBufferToRdram(const RdramWriteBack& target) override {
        writeBacks.push_back(target);
        if (backBuffer.empty()) return;
        const PixelSource source{backBuffer.data(), int32_t(backWidth * 4), backWidth, backHeight};
        ConvertPixelsToRdram(target, false, source);
    }
    void GrabBackBufferIntoRenderTexture(int32_t slot, const ColorImageRecord&,
                                         const int32_t*) override {
        grabs.push_back(slot);
    }
};
