/*
 * Hashes a rectangle of image memory, and finds the largest colour index in one, after checking
 * that the bytes to be read lie inside a given region. HashRdramBlock supplies RDRAM as the region
 * and leaves the work to HashMemoryBlock, which reads either whole rows or a sparse grid of words,
 * depending on the options and the block's size. Both scans mix positions into the sum, so moved
 * data changes it. The result is also left in g_lastRdramChecksum, shared state that the next hash
 * overwrites.
 */
#include "backend/rdram_checksum.h"

#include <cstring>

#include "shell/host_records.h"
#include "shell/options.h"

uint32_t g_lastRdramChecksum = 0;

namespace {

inline uint32_t RotateLeft4(uint32_t v) { return (v << 4) | (v >> 28); }

// True when every byte of [first, last) lies in the region.
bool SpanInRegion(const uint8_t* regionStart, size_t regionBytes, const uint8_t* base, int64_t first, int64_t last) {
    if (regionStart == nullptr || base == nullptr) return false;
    const uintptr_t start = reinterpret_cast<uintptr_t>(regionStart);
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    // The distance is taken on integers because base may lie outside the region, where subtracting
    // pointers is undefined. With base 40 bytes into a 100-byte region, first may go down to -40
    // and last, which is exclusive, up to 60.
    const int64_t baseOffset = static_cast<int64_t>(at) - static_cast<int64_t>(start);
    return baseOffset + first >= 0 && baseOffset + last <= static_cast<int64_t>(regionBytes) && first <= last;
}

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    // Row offsets need not be multiples of four, so the word is copied instead of read through a
    // cast pointer.
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

uint32_t HashMemoryBlock(const uint8_t* regionStart, size_t regionBytes, const uint8_t* base, int32_t left,
                         int32_t top, uint32_t width, uint32_t height, uint32_t sizeCode, int32_t pitch) {
    g_lastRdramChecksum = 0;
    sizeCode &= 3;
    // Size code 0 is half a byte per pixel and each step doubles it; adding 1 rounds an odd half
    // byte up. Width 5 at code 0 gives 3 bytes, width 32 at code 2 gives 64.
    const int64_t rowBytes = ((static_cast<int64_t>(width) << sizeCode) + 1) >> 1;
    // Small blocks, under 32 rows and under 64 bytes a row, are read in full even when the fast
    // checksum is on, as are all blocks while hi-res textures are loaded.
    const bool full = g_effectiveGameOptions.fastTextureCrc == 0 || g_pluginOptions.LoadHiResTextures != 0 ||
                      (height < 32 && rowBytes / 4 < 16);
    uint32_t crc = 0;
    if (full) {
        const int64_t first = (((static_cast<int64_t>(left) << sizeCode) + 1) >> 1) + static_cast<int64_t>(top) * pitch;
        if (height != 0) {
            // Rows are read backwards from their last word, so this is the lowest offset loaded:
            // 10 bytes load offsets 6 and 2. Rows shorter than a word still load once, at a
            // negative offset (3 bytes give -1), and the span check must cover that.
            const int64_t lowest = rowBytes >= 4 ? (rowBytes - 4) % 4 : rowBytes - 4;
            const int64_t lastRow = first + static_cast<int64_t>(height - 1) * pitch;
            // A negative pitch puts the last row below the first, so the two are sorted before the
            // check.
            const int64_t lowRow = first < lastRow ? first : lastRow;
            const int64_t highRow = first < lastRow ? lastRow : first;
            if (!SpanInRegion(regionStart, regionBytes, base, lowRow + lowest, highRow + rowBytes)) {
                return 0;
            }
        }
        const uint8_t* p = base + first;
        for (int64_t c = static_cast<int64_t>(height) - 1; c >= 0; --c) {
            uint32_t v = 0;
            int64_t o = rowBytes - 4;
            do {
                v = LoadWord(p + o) ^ static_cast<uint32_t>(o);
                // The rotation makes the order of words count, and the offset mixed into v makes
                // their place in the row count.
                crc = RotateLeft4(crc) + v;
                o -= 4;
            } while (o >= 0);
            // v still holds the row's last loaded word; combining it with the countdown c ties the
            // sum to the row.
            crc += v ^ static_cast<uint32_t>(c);
            p += pitch;
        }
    } else {
        const int64_t words = rowBytes >> 2;
        // About 13 words a row are sampled, with the step held to 2..7: 80 words give step 6. Rows
        // follow the same scheme with 11 samples and 2..3. Widths or heights below 2 bring the
        // step to 1, so the loops always advance.
        int64_t xStep = words / 13;
        if (xStep < 2) xStep = width <= 2 ? width : 2;
        if (xStep > 7) xStep = 7;
        if (xStep < 1) xStep = 1;
        int64_t yStep = height / 11;
        if (yStep < 2) yStep = height <= 2 ? height : 2;
        if (yStep > 3) yStep = 3;
        if (yStep < 1) yStep = 1;
        const int64_t quarterPitch = pitch >> 2;
        // The start is rounded down to a whole word: left 5 at size code 1 gives (11 >> 3) * 4 =
        // 4.
        const int64_t first = (static_cast<int64_t>(top) * quarterPitch + (((static_cast<int64_t>(left) << sizeCode) + 1) >> 3)) * 4;
        // Rows visited, rounded up: height 100 with step 3 visits 34.
        const int64_t visited = (static_cast<int64_t>(height) + yStep - 1) / yStep;
        if (visited > 0 && words > 0) {
            const int64_t lastRow = first + (visited - 1) * quarterPitch;
            const int64_t lowRow = first < lastRow ? first : lastRow;
            const int64_t highRow = first < lastRow ? lastRow : first;
            // The last word sampled, not the last in the row: 80 words with step 6 end at 78.
            const int64_t lastX = ((words - 1) / xStep) * xStep;
            if (!SpanInRegion(regionStart, regionBytes, base, lowRow, highRow + 4 * lastX + 4)) return 0;
        }
        const uint8_t* p = base + first;
        for (int64_t y = 0; y < static_cast<int64_t>(height); y += yStep) {
            for (int64_t x = 0;; x += xStep) {
                // The addition precedes the test, so the x that ends the row counts too, 84 for 80
                // words at step 6.
                crc += static_cast<uint32_t>(x);
                if (x >= words) break;
                crc = RotateLeft4(crc) + LoadWord(p + 4 * x);
            }
            crc ^= static_cast<uint32_t>(y);
            p += quarterPitch;
        }
    }
    g_lastRdramChecksum = crc;
    return crc;
}

uint32_t HashRdramBlock(const uint8_t* base, int32_t left, int32_t top, uint32_t width, uint32_t height,
                        uint32_t sizeCode, int32_t pitch) {
    return HashMemoryBlock(g_rdram.bytes, g_rdram.bytes != nullptr ? g_rdramSize : 0, base, left, top, width, height,
                           sizeCode, pitch);
}

uint8_t FindMaxColorIndex(const uint8_t* base, int32_t left, int32_t top, uint32_t width, uint32_t height,
                          uint32_t sizeCode, int32_t pitch) {
    const bool eightBit = (sizeCode & 3) == 1;
    const int64_t bytesPerRow = eightBit ? width : width / 2;
    const int64_t start = (eightBit ? left : left / 2) + static_cast<int64_t>(pitch) * top;
    // This must come before height - 1 below, which would wrap for a height of 0.
    if (height == 0 || bytesPerRow == 0) return 0;
    const int64_t lastRow = start + static_cast<int64_t>(pitch) * (height - 1);
    const int64_t low = start < lastRow ? start : lastRow;
    const int64_t high = (start < lastRow ? lastRow : start) + bytesPerRow;
    if (!SpanInRegion(g_rdram.bytes, g_rdram.bytes != nullptr ? g_rdramSize : 0, base, low, high)) return 0;
    uint8_t best = 0;
    for (uint32_t i = 0; i < height; ++i) {
        const uint8_t* row = base + start + static_cast<int64_t>(pitch) * i;
        for (int64_t j = 0; j < bytesPerRow; ++j) {
            const uint8_t b = row[j];
            if (eightBit) {
                // No larger index exists, so the scan can end here; 15 plays the same part for
                // 4-bit pixels, which sit two to a byte.
                if (b == 255) return 255;
                if (b > best) best = b;
            } else {
                const uint8_t hi = b >> 4, lo = b & 0xF;
                if (hi == 15 || lo == 15) return 15;
                if (hi > best) best = hi;
                if (lo > best) best = lo;
            }
        }
    }
    return best;
}
