// The frame-buffer emulation's decisions, as plain functions over plain values.
#pragma once

#include <cstddef>
#include <cstdint>

// A display-list command as the look-ahead scans see it.
struct UpcomingCommand {
    uint32_t w0, w1;
};

// Commands the look-ahead scans read after the colour-image command.
constexpr uint32_t kLookAheadCommands = 10;

// A 16-bit RGBA image at least 200 wide is a displayed one when it sits at the depth
// address, is 512 wide or was shown recently.
bool IsDisplayedColorImage(uint32_t format, uint32_t sizeCode, uint32_t width, bool atDepthAddress,
                           bool shownRecently);

// 0 when the commands clear the depth buffer at the depth address (fill colour 0xFFFC),
// 1 when they draw into it. `fillColorConverted` is the current fill colour in A8R8G8B8.
int32_t ScanFillCommands(const UpcomingCommand* commands, size_t count, uint32_t imageWidth,
                         uint32_t fillColorConverted);

// The RDP scissor as the height estimate sees it.
struct ScissorBox {
    int32_t left, top, right, bottom;
};

struct HeightEstimate {
    uint32_t height;
    uint32_t source; // 0xED scissor, 0xF6 fill rectangle, 0xEE current scissor, 0 estimated
};

// Height of a colour image `width` pixels wide from the commands that follow it, the
// current scissor, the TV system and what fits into RDRAM.
HeightEstimate EstimateHeightFromCommands(const UpcomingCommand* commands, size_t count,
                                          uint32_t width, uint32_t sizeCode, uint32_t address,
                                          const ScissorBox& scissor, bool ntsc, uint32_t rdramSize);

// Bytes a pixel of a size code takes, times two (4-bit pixels take half a byte).
inline uint32_t TwiceBytesPerPixel(uint32_t sizeCode) {
    return (1u << (sizeCode & 3));
}
// Bytes of `width` x `height` pixels of a size code (4-bit pixels: half a byte each).
inline uint64_t ImageByteCount(uint32_t width, uint32_t height, uint32_t sizeCode) {
    return (uint64_t(width) * height * TwiceBytesPerPixel(sizeCode)) >> 1;
}

// Whether two RDRAM ranges [a, aEnd) and [b, bEnd) overlap, with strict comparisons
// (ranges that only touch do not overlap).
bool RangesOverlap(uint64_t a, uint64_t aEnd, uint64_t b, uint64_t bEnd);

// What the slot choice knows of a render-texture record.
struct SlotState {
    bool inUse;
    bool bound; // drawn into right now: never recycled
    uint32_t frameStamp;
    uint32_t commandStamp;
};

// The first free record prepared before this frame, else the oldest prepared one;
// a bound record is never chosen. -1 when every record is bound.
int32_t ChooseRenderTextureSlot(const SlotState* slots, size_t count, uint32_t frameCounter);

// The surface of a render texture: the image size, doubled for small images when asked.
struct BufferSize {
    uint32_t width, height;
};
BufferSize RenderTextureBufferSize(uint32_t imageWidth, uint32_t imageHeight, bool inN64Resolution,
                                   bool doubleSmall);

// Source rectangle of a copy out of a render texture into a texture that starts at
// `textureAddress` (left, top added), in surface pixels, clipped to the surface.
struct SurfaceCopyRect {
    bool valid;
    uint32_t left, top, right, bottom; // surface pixels, right and bottom exclusive
};
SurfaceCopyRect RenderTextureCopyRect(uint32_t imageAddress, uint32_t rowBytes, uint32_t sizeCode,
                                      float scaleX, float scaleY, uint32_t surfaceWidth,
                                      uint32_t surfaceHeight, uint32_t textureAddress, int32_t left,
                                      int32_t top, uint32_t convertWidth, uint32_t convertHeight);

// Whether the periodic write-back runs on this display list.
inline bool IsWriteBackFrame(uint32_t frameCounter, int32_t interval) {
    const uint32_t every = interval < 0 ? 1u : uint32_t(interval) + 1;
    return frameCounter % every == 0;
}

// The areas the host CPU wrote into a colour image: a grid of 20 x 20 blocks of 32 x 24
// pixels, each with the rectangle of its written pixels. The table works on flag and
// rectangle arrays that its owner keeps, indexed by column block then row block.
class CpuWriteBlockTable {
  public:
    static constexpr uint32_t kColumns = 20, kRows = 20;
    static constexpr uint32_t kBlockWidth = 32, kBlockHeight = 24;

    struct Rect {
        int32_t left, top, right, bottom; // inclusive
    };
    using Flags = uint8_t[kColumns][kRows];
    using Rects = Rect[kColumns][kRows];

    CpuWriteBlockTable(Flags& flags, Rects& rects) : flags_(flags), rects_(rects) {}

    // A written pixel; pixels right of or below the grid widen its last column or row.
    void Note(uint32_t x, uint32_t y);
    bool IsFlagged(uint32_t column, uint32_t row) const { return flags_[column][row] != 0; }
    const Rect& RectOf(uint32_t column, uint32_t row) const { return rects_[column][row]; }
    void Clear(uint32_t column, uint32_t row) { flags_[column][row] = 0; }
    void ClearAll();
    bool Any() const;

  private:
    Flags& flags_;
    Rects& rects_;
};
