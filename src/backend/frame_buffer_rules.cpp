/*
 * Makes the frame-buffer emulation's choices from plain arguments, without touching global state.
 * The command scans read the few display-list commands after a colour-image command to tell a
 * depth clear from drawing and to estimate an image's height. Other functions compare RDRAM
 * ranges, pick a render-texture slot and turn a texture address into a clipped rectangle on a
 * surface. The block table gathers single CPU-written pixels into one rectangle per block, in
 * arrays its owner supplies.
 */
#include "backend/frame_buffer_rules.h"

namespace {

constexpr uint32_t kOpScissor = 0xED;
constexpr uint32_t kOpFillColor = 0xF7;
constexpr uint32_t kOpFillRect = 0xF6;
constexpr uint32_t kOpTexRect = 0xE4;
constexpr uint32_t kOpColorImage = 0xFF;
constexpr uint32_t kDepthClearColor = 0xFFFCFFFC;
constexpr uint32_t kDepthClearConverted = 0x00FFFFF7; // 0xFFFC in A8R8G8B8

bool FillStartsAtOrigin(uint32_t w1) {
    // Coordinates are 12-bit fields with two fraction bits, x above y; the shift drops the
    // fraction, so a start of up to three quarters of a pixel still counts as 0.
    return (((w1 >> 12) & 0xFFF) >> 2) == 0 && ((w1 & 0xFFF) >> 2) == 0;
}

uint32_t FillRight(uint32_t w0) {
    // For w0 = 0xF64FC3BC the field is 0x4FC = 1276, and 1276 >> 2 gives a right edge of 319.
    return ((w0 >> 12) & 0xFFF) >> 2;
}

} // namespace

bool IsDisplayedColorImage(uint32_t format, uint32_t sizeCode, uint32_t width, bool atDepthAddress,
                           bool shownRecently) {
    // These conditions come first: an image 199 pixels wide is refused even at the depth address.
    if (sizeCode != 2 || format != 0 || width < 200) return false;
    return atDepthAddress || width == 512 || shownRecently;
}

int32_t ScanFillCommands(const UpcomingCommand* commands, size_t count, uint32_t imageWidth,
                         uint32_t fillColorConverted) {
    bool fullFill = false, fillSeen = false, colorImageFollows = false;
    uint32_t fillValue = 0;
    for (size_t i = 0; i < count && i < kLookAheadCommands; i++) {
        const uint32_t op = commands[i].w0 >> 24;
        if (op == kOpTexRect) break;
        if (op == kOpColorImage) {
            colorImageFollows = true;
            break;
        }
        if (op == kOpFillColor) {
            fillSeen = true;
            fillValue = commands[i].w1;
        } else if (op == kOpFillRect && FillStartsAtOrigin(commands[i].w1)) {
            const uint32_t right = FillRight(commands[i].w0);
            // The right edge may be given as the last pixel or as the width: 319 and 320 both fill
            // a 320-pixel row.
            if (right == imageWidth || right + 1 == imageWidth) fullFill = true;
        }
    }
    if (fullFill) {
        // The last fill colour found in the scan decides, even if it was set after the rectangle;
        // without one, the colour already in force does.
        const bool clear =
            fillSeen ? fillValue == kDepthClearColor : fillColorConverted == kDepthClearConverted;
        return clear ? 0 : 1;
    }
    // Without a full-width fill, setting the clear colour counts as a clear only if another colour
    // image follows. An empty command list therefore gives 1.
    return (fillSeen && fillValue == kDepthClearColor && colorImageFollows) ? 0 : 1;
}

HeightEstimate EstimateHeightFromCommands(const UpcomingCommand* commands, size_t count,
                                          uint32_t width, uint32_t sizeCode, uint32_t address,
                                          const ScissorBox& scissor, bool ntsc,
                                          uint32_t rdramSize) {
    bool colorImageFollows = false;
    for (size_t i = 0; i < count && i < kLookAheadCommands; i++) {
        const uint32_t w0 = commands[i].w0, w1 = commands[i].w1, op = w0 >> 24;
        // Whichever usable command comes first wins. A scissor's lower edge of 0x3C0 quarter
        // pixels gives 240 rows.
        if (op == kOpScissor) return {(w1 & 0xFFF) >> 2, kOpScissor};
        if (op == kOpFillRect && FillStartsAtOrigin(w1)) {
            const uint32_t right = FillRight(w0), bottom = (w0 & 0xFFF) >> 2;
            // A right edge equal to the width means the bottom is exclusive too; one less means
            // both are inclusive, so 319 and 239 give 240 rows.
            if (right == width) return {bottom, kOpFillRect};
            if (right + 1 == width) return {bottom + 1, kOpFillRect};
        }
        if (op == kOpColorImage) {
            colorImageFollows = true;
            break;
        }
    }
    // The scissor in force is used only if it spans the image from the origin and no other colour
    // image came up in the scan.
    if (!colorImageFollows && scissor.left == 0 && scissor.top == 0 && scissor.right >= 0 &&
        uint32_t(scissor.right) == width)
        return {scissor.bottom > 0 ? uint32_t(scissor.bottom) : 0u, 0xEE};

    // Guess from the screen's shape: 320 pixels give 240 rows for NTSC and 2880 / 11 = 261
    // otherwise, cut to the scissor's bottom when that is smaller.
    uint32_t height = ntsc ? (width * 3) >> 2 : width * 9 / 11;
    if (scissor.bottom > 0 && uint32_t(scissor.bottom) < height) height = uint32_t(scissor.bottom);
    // Rows that fit between the address and the end of RDRAM.
    const uint64_t rowBytes = ImageByteCount(width, 1, sizeCode);
    // Guards the division and the subtraction below. rowBytes is also 0 for a single 4-bit pixel,
    // whose half byte rounds down.
    if (rowBytes == 0 || address >= rdramSize) return {0, 0};
    if (uint64_t(address) + rowBytes * height >= rdramSize)
        height = uint32_t((rdramSize - address) / rowBytes);
    return {height, 0};
}

bool RangesOverlap(uint64_t a, uint64_t aEnd, uint64_t b, uint64_t bEnd) {
    auto inside = [](uint64_t v, uint64_t from, uint64_t to) { return from < v && v < to; };
    // Both directions are tested because an outer range has neither of its ends inside the range
    // it encloses. [0, 100) and [100, 200) give false.
    return inside(b, a, aEnd) || inside(bEnd, a, aEnd) || inside(a, b, bEnd) ||
           inside(aEnd, b, bEnd);
}

int32_t ChooseRenderTextureSlot(const SlotState* slots, size_t count, uint32_t frameCounter) {
    // A free slot stamped in the current frame is passed over here, but the second pass may still
    // take it.
    for (size_t i = 0; i < count; i++)
        if (!slots[i].inUse && !slots[i].bound && slots[i].frameStamp < frameCounter)
            return int32_t(i);
    int32_t oldest = -1;
    for (size_t i = 0; i < count; i++) {
        if (slots[i].bound) continue;
        // inUse is ignored here, so the result can be a slot that still holds a picture. On equal
        // stamps the lower index stays.
        if (oldest < 0 || slots[i].commandStamp < slots[size_t(oldest)].commandStamp)
            oldest = int32_t(i);
    }
    return oldest;
}

BufferSize RenderTextureBufferSize(uint32_t imageWidth, uint32_t imageHeight, bool inN64Resolution,
                                   bool doubleSmall) {
    // Both sides must be 128 or less: 64 x 32 becomes 128 x 64, while 129 x 32 keeps its size.
    if (!inN64Resolution && doubleSmall && imageWidth <= 128 && imageHeight <= 128)
        return {imageWidth * 2, imageHeight * 2};
    return {imageWidth, imageHeight};
}

SurfaceCopyRect RenderTextureCopyRect(uint32_t imageAddress, uint32_t rowBytes, uint32_t sizeCode,
                                      float scaleX, float scaleY, uint32_t surfaceWidth,
                                      uint32_t surfaceHeight, uint32_t textureAddress, int32_t left,
                                      int32_t top, uint32_t convertWidth, uint32_t convertHeight) {
    SurfaceCopyRect r{};
    // A zero row length would divide by zero and an address below the image would wrap; both
    // return an invalid rectangle.
    if (rowBytes == 0 || textureAddress < imageAddress) return r;
    const uint32_t offset = textureAddress - imageAddress;
    // Bytes into the row, as pixels of the image's size.
    const int64_t x =
        int64_t((uint64_t(offset % rowBytes) * 2) / TwiceBytesPerPixel(sizeCode)) + left;
    // With 640-byte rows of 16-bit pixels, an offset of 1300 is row 2, byte 20, pixel 20 * 2 / 4 =
    // 10.
    const int64_t y = int64_t(offset / rowBytes) + top;
    if (x < 0 || y < 0) return r;
    auto scaled = [](int64_t v, float scale, uint32_t limit) {
        const double s = double(v) * double(scale);
        // The limit is applied before the cast, as a double too large for uint32_t has no defined
        // conversion.
        return s >= double(limit) ? limit : uint32_t(s);
    };
    r.left = scaled(x, scaleX, surfaceWidth);
    r.top = scaled(y, scaleY, surfaceHeight);
    r.right = scaled(x + int64_t(convertWidth), scaleX, surfaceWidth);
    r.bottom = scaled(y + int64_t(convertHeight), scaleY, surfaceHeight);
    // A start at or past the surface's edge is clamped to it, which leaves an empty rectangle and
    // so an invalid result.
    r.valid = r.left < r.right && r.top < r.bottom;
    return r;
}

void CpuWriteBlockTable::Note(uint32_t x, uint32_t y) {
    uint32_t column = x / kBlockWidth, row = y / kBlockHeight;
    // Only the block index is clamped, the rectangle keeps the true position: x = 700 falls into
    // column 19 and widens its rectangle beyond 640.
    if (column >= kColumns) column = kColumns - 1;
    if (row >= kRows) row = kRows - 1;
    Rect& r = rects_[column][row];
    const int32_t px = int32_t(x), py = int32_t(y);
    if (!flags_[column][row]) {
        // The first pixel replaces whatever the rectangle held, which is why clearing a block
        // needs to reset only its flag.
        r = {px, py, px, py};
        flags_[column][row] = 1;
        return;
    }
    if (px < r.left) r.left = px;
    if (py < r.top) r.top = py;
    if (px > r.right) r.right = px;
    if (py > r.bottom) r.bottom = py;
}

void CpuWriteBlockTable::ClearAll() {
    for (auto& column : flags_)
        for (uint8_t& flag : column)
            flag = 0;
}

bool CpuWriteBlockTable::Any() const {
    for (const auto& column : flags_)
        for (uint8_t flag : column)
            if (flag) return true;
    return false;
}
