// TMEM helpers and the load commands: LoadBlock, LoadTile and LoadTLUT.
#include <cstring>

#include "backend/frame_buffer_writeback.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

namespace {

// Notes a block (kind 2) or tile (kind 3) load of the texture image at the tile's TMEM word.
void RecordLoad(const TileDescriptor& tile, int32_t kind, uint32_t length, uint32_t dxt,
                int32_t swapped, uint32_t sl, uint32_t sh, uint32_t tl, uint32_t th) {
    // The table has one record per TMEM word, and tmem is a full 32-bit field, so a larger index
    // has no record to write.
    if (tile.tmem >= uint32_t(kTmemWords)) return;
    TmemLoadRecord& rec = g_tmemLoads[tile.tmem];
    rec.format = int32_t(g_textureImage.format);
    rec.size = int32_t(g_textureImage.size);
    rec.imageWidth = int32_t(g_textureImage.width);
    rec.loadKind = kind;
    rec.address = int32_t(g_textureImage.address);
    rec.length = int32_t(length);
    rec.dxt = int32_t(dxt);
    rec.swapped = swapped;
    rec.line = int32_t(tile.line);
    rec.sl = int32_t(sl);
    rec.sh = int32_t(sh);
    rec.tl = int32_t(tl);
    rec.th = int32_t(th);
    rec.tmem = int32_t(tile.tmem);
}

} // namespace

// A set bit marks the word where a load began. The other words that load covers had their bits
// cleared, so they read as false.
bool IsTmemWordLoaded(uint32_t word) {
    if (word >= uint32_t(kTmemWords)) return false;
    return (g_tmemLoadedBits[word / 32] >> (word % 32)) & 1;
}

void RecordTmemLoadStart(uint32_t word, uint32_t count) {
    if (word >= uint32_t(kTmemWords)) return;
    // The 64-bit end cannot wrap, and the loop stops at word 511: word 510 with count 8 clears
    // bits 510 and 511, then sets 510.
    const uint64_t end = uint64_t(word) + count;
    for (uint64_t i = word; i < end && i < uint64_t(kTmemWords); i++)
        g_tmemLoadedBits[i / 32] &= ~(1u << (i % 32));
    // Must follow the loop, which clears this same bit whenever count is not zero.
    g_tmemLoadedBits[word / 32] |= 1u << (word % 32);
}

uint32_t FindTmemLoadStartStub(uint32_t) {
    return 0;
}

bool CopyRdramToTmemSwapped(uint32_t rdramAddress, uint32_t tmemOffset, uint32_t bytes) {
    if (!RdramSpanInRange(rdramAddress, bytes)) return false;
    // The first test keeps the subtraction from going below zero; comparing this way avoids an
    // offset + bytes sum that could wrap.
    if (tmemOffset > uint32_t(kTmemBytes) || bytes > uint32_t(kTmemBytes) - tmemOffset)
        return false;
    const uint8_t* rdram = g_rdram.bytes;
    // RDRAM is held with the bytes of each 32-bit word reversed, so address 0 is found at host
    // byte 3. Applying the XOR per byte lets the source start at an unaligned address.
    for (uint32_t i = 0; i < bytes; i++)
        g_tmemImage[tmemOffset + i] = rdram[(rdramAddress + i) ^ 3];
    return true;
}

void SwapOddLineWords32(uint32_t offset, uint32_t count) {
    for (uint32_t k = 0; k < count; k++) {
        const uint64_t at = uint64_t(offset) + uint64_t(k) * 8;
        // Stops at the first word that would pass the end of TMEM; the exchanges already made
        // stay.
        if (at + 8 > uint64_t(kTmemBytes)) return;
        uint8_t half[4];
        std::memcpy(half, &g_tmemImage[at], 4);
        std::memcpy(&g_tmemImage[at], &g_tmemImage[at + 4], 4);
        std::memcpy(&g_tmemImage[at + 4], half, 4);
    }
}

void SwapOddLineWords64(uint32_t offset, uint32_t count) {
    // An odd count leaves the last word in place: 5 words give two exchanged pairs.
    for (uint32_t k = 0; k < count / 2; k++) {
        const uint64_t at = uint64_t(offset) + uint64_t(k) * 16;
        if (at + 16 > uint64_t(kTmemBytes)) return;
        uint8_t word[8];
        std::memcpy(word, &g_tmemImage[at], 8);
        std::memcpy(&g_tmemImage[at], &g_tmemImage[at + 8], 8);
        std::memcpy(&g_tmemImage[at + 8], word, 8);
    }
}

void ResetTmemModel() {
    std::memset(g_tmemLoads, 0, sizeof g_tmemLoads);
    std::memset(g_tmemLoadedBits, 0, sizeof g_tmemLoadedBits);
    std::memset(g_tmemImage, 0, sizeof g_tmemImage);
    std::memset(g_tlutCopy, 0, sizeof g_tlutCopy);
    g_lastLoadKind = 6;
}

namespace {

void ClearForcedFlags(TileDescriptor& t) {
    t.forcedWrapS = t.forcedWrapT = t.forcedClampS = t.forcedClampT = 0;
}

// Several tiles can point at one TMEM word, so a block or tile load marks each of them, not just
// the tile the command names.
void MarkSharedTiles(uint32_t tmem, int32_t kind) {
    for (auto& t : g_tiles)
        if (t.tmem == tmem) t.lastCommand = kind;
}

// N64 address of texel (uls, ult) of the texture image, or a value beyond RDRAM.
uint64_t TexelAddress(uint32_t uls, uint32_t ult) {
    // The shifts turn texels into bytes for sizes 0 to 3 (4 to 32 bits): texel 10 at size 2 is (10
    // << 2) >> 1 = 20 bytes. The 64-bit sum keeps an oversized address visible to SpanInRdram
    // instead of wrapping it.
    return uint64_t(g_textureImage.address) + uint64_t(ult) * g_textureImage.bytesPerRow +
           ((uint64_t(uls) << g_textureImage.size) >> 1);
}

bool SpanInRdram(uint64_t address, uint64_t bytes) {
    return address <= g_rdramSize && bytes <= g_rdramSize - address && g_rdram.bytes != nullptr;
}

void FillBlockImage(const TileDescriptor& tile, uint32_t uls, uint32_t ult, uint32_t lrs,
                    uint32_t dxt) {
    // For lrs 1023 at size 2 this is (1024 << 2) >> 1 = 2048 bytes. A single 4-bit texel rounds
    // down to 0, and nothing is copied.
    const uint32_t bytes = ((lrs + 1) << tile.size) >> 1;
    const uint64_t source = TexelAddress(uls, ult);
    const uint32_t tmemOffset = tile.tmem * 8;
    if (bytes == 0 || !SpanInRdram(source, bytes) ||
        uint64_t(tmemOffset) + bytes > uint64_t(kTmemBytes))
        return;
    // With dxt 0 there are no line boundaries to count, so the block goes in as one run and no
    // words are exchanged.
    if (dxt == 0) {
        CopyRdramToTmemSwapped(uint32_t(source), tmemOffset, bytes);
        return;
    }
    // dxt is the part of a line, in 1/2048 units, that one 64-bit word advances. The division
    // rounds up: 256 gives 2303 / 256 = 8 words, and 300 gives 2347 / 300 = 7.
    const uint32_t lineWords = (dxt + 2047) / dxt;
    const uint32_t lineBytes = lineWords * 8;
    const uint32_t lines = bytes / lineBytes;
    for (uint32_t i = 0; i < lines; i++) {
        const uint32_t at = tmemOffset + i * lineBytes;
        CopyRdramToTmemSwapped(uint32_t(source) + i * lineBytes, at, lineBytes);
        // TMEM keeps odd lines with their words exchanged. Size 3 exchanges whole 64-bit words,
        // the other sizes the 32-bit halves.
        if (i & 1) {
            if (tile.size == 3)
                SwapOddLineWords64(at, lineWords);
            else
                SwapOddLineWords32(at, lineWords);
        }
    }
}

} // namespace

// The tile, the load bits and the record are updated on each call; the TMEM image is filled last
// and only under full emulation, so a fill that gives up still leaves the load recorded.
void RdpLoadBlock(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    const uint32_t tileNo = (w1 >> 24) & 7;
    const uint32_t uls = (w0 >> 12) & 0xFFF, ult = w0 & 0xFFF;
    const uint32_t lrs = (w1 >> 12) & 0xFFF, dxt = w1 & 0xFFF;
    TileDescriptor& tile = g_tiles[tileNo];
    ClearForcedFlags(tile);
    // Counted in 16-bit units, four to a TMEM word. A 32-bit texel takes two: lrs 255 at size 3
    // gives 512 units, or 128 words.
    uint32_t n = lrs + 1;
    if (tile.size == 3) n *= 2;
    RecordTmemLoadStart(tile.tmem, n / 4);
    tile.sl = tile.sl2 = int32_t(uls);
    tile.sh = tile.sh2 = int32_t(lrs);
    tile.tl = int32_t(ult);
    // th carries dxt here rather than a bottom edge, so the bounds do not describe a rectangle and
    // sizeValid is cleared below.
    tile.th = int32_t(dxt);
    tile.sizeValid = 0;
    MarkSharedTiles(tile.tmem, 2);

    RecordLoad(tile, 2, n, dxt, dxt == 0 ? 1 : 0, uls, lrs, ult, dxt);
    g_lastLoadKind = 2;
    if (g_pluginOptions.fullTmemEffective) FillBlockImage(tile, uls, ult, lrs, dxt);
}

void RdpLoadTile(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    const uint32_t tileNo = (w1 >> 24) & 7;
    // The coordinates have two fraction bits, which the extra shift by 2 drops: a field of 124 is
    // texel 31.
    const uint32_t uls = (w0 >> 14) & 0x3FF;
    uint32_t ult = (w0 >> 2) & 0x3FF;
    const uint32_t lrs = (w1 >> 14) & 0x3FF;
    uint32_t lrt = (w1 >> 2) & 0x3FF;
    // Ordered rows keep the row counts below positive.
    if (lrt < ult) {
        const uint32_t t = lrt;
        lrt = ult;
        ult = t;
    }
    TileDescriptor& tile = g_tiles[tileNo];
    ClearForcedFlags(tile);
    tile.sl = tile.sl2 = int32_t(uls);
    tile.tl = tile.tl2 = int32_t(ult);
    tile.sh = tile.sh2 = int32_t(lrs);
    tile.th = tile.th2 = int32_t(lrt);
    tile.sizeValid = 1;

    if (g_pluginOptions.fullTmemEffective) {
        // This writes the shared texture image state, so later loads also see 1024 until the value
        // is set again.
        if (g_gameHackId == 24 && g_textureImage.bytesPerRow == 0)
            g_textureImage.bytesPerRow = 1024;
        const uint64_t source = TexelAddress(uls, ult);
        if (tile.sh < tile.sl) {
            const int32_t t = tile.sh;
            tile.sh = tile.sl;
            tile.sl = t;
        }
        const uint32_t rowBytes = (uint32_t(tile.sh - tile.sl + 1) << tile.size) >> 1;
        const uint32_t rows = uint32_t(tile.th - tile.tl + 1);
        const uint32_t stride = tile.line * 8 * (tile.size == 3 ? 2 : 1);
        // The last row counts only its own bytes, so an image that ends right at the end of RDRAM
        // still passes.
        const uint64_t sourceBytes = uint64_t(rows - 1) * g_textureImage.bytesPerRow + rowBytes;
        // The last row reaches the end of its copy or, when odd, of its swapped words.
        uint64_t tmemEnd = uint64_t(tile.tmem) * 8;
        // With two 10-byte rows and a stride of 64, row 1 is odd and grows to 64 bytes, so the end
        // lies 128 bytes past the tile's start, not 74.
        for (uint32_t r = rows >= 2 ? rows - 2 : 0; r < rows; r++) {
            uint64_t extent = rowBytes;
            if ((r & 1) && stride > extent) extent = stride;
            const uint64_t end = uint64_t(tile.tmem) * 8 + uint64_t(r) * stride + extent;
            if (end > tmemEnd) tmemEnd = end;
        }
        // A line of 0 would put all rows at one offset. Returning here leaves the load bits, the
        // record and the load kind as they were, though the tile's bounds have changed.
        if (tile.line == 0 || !SpanInRdram(source, sourceBytes) || tmemEnd > uint64_t(kTmemBytes))
            return;
        uint32_t at = tile.tmem * 8;
        uint64_t from = source;
        for (uint32_t r = 0; r < rows; r++) {
            CopyRdramToTmemSwapped(uint32_t(from), at, rowBytes);
            // The exchange covers the full line, even past rowBytes, which is why the range check
            // above widens odd rows to the stride.
            if (r & 1) {
                if (tile.size == 3)
                    SwapOddLineWords64(at, 2 * tile.line);
                else
                    SwapOddLineWords32(at, tile.line);
            }
            at += stride;
            from += g_textureImage.bytesPerRow;
        }
    }

    MarkSharedTiles(tile.tmem, 3);
    uint32_t words = tile.line * (lrt - ult + 1);
    if (tile.size == 3) words *= 2;
    RecordTmemLoadStart(tile.tmem, words);
    RecordLoad(tile, 3, 4 * words, 0, 0, uls, lrs, ult, lrt);
    g_lastLoadKind = 3;
}

void RdpLoadTlut(const uint32_t* command) {
    const uint32_t w0 = command[0], w1 = command[1];
    g_textureStateChanged = 1;
    const uint32_t tileNo = (w1 >> 24) & 7;
    const uint32_t uls = ((w0 >> 12) & 0xFFF) >> 2, ult = (w0 & 0xFFF) >> 2;
    const uint32_t lrs = ((w1 >> 12) & 0xFFF) >> 2, lrt = (w1 & 0xFFF) >> 2;
    TileDescriptor& tile = g_tiles[tileNo];
    ClearForcedFlags(tile);
    tile.sl2 = tile.sl = int32_t(uls);
    tile.tl2 = tile.tl = int32_t(ult);
    tile.sh = int32_t(lrs);
    tile.th = int32_t(lrt);
    tile.sizeValid = 1;
    tile.lastCommand = 4;
    // Signed, so an lrs below uls gives zero or less and the loop does not run.
    const int32_t count = int32_t(lrs) - int32_t(uls) + 1;
    // The mask wraps the address into RDRAM, which relies on g_rdramSize being a power of two.
    const uint32_t source =
        uint32_t(g_textureImage.address + (g_textureImage.width * ult + uls) * 2) &
        (g_rdramSize - 1);
    for (int32_t i = 0; i < count && i < 256; i++) {
        const uint64_t from = uint64_t(source) + uint64_t(i) * 2;
        if (!SpanInRdram(from, 2)) continue;
        const uint16_t value = ReadRdramHalf(uint32_t(from));
        // The palette half of TMEM starts at word 256: tmem 272 makes the first colour entry 16,
        // stored at index 17. Entries that fall outside the 256 are dropped.
        const int32_t dest = int32_t(tile.tmem) - 256 + i;
        if (dest >= 0 && dest < 256) g_tlutCopy[dest ^ 1] = value;
        // In the image each entry occupies its own 8-byte word, with the high byte first.
        if (g_pluginOptions.fullTmemEffective && tile.tmem + uint32_t(i) < uint32_t(kTmemWords)) {
            const uint32_t at = (tile.tmem + uint32_t(i)) * 8;
            g_tmemImage[at] = uint8_t(value >> 8);
            g_tmemImage[at + 1] = uint8_t(value);
        }
    }
    g_reversePaletteDirty = 1;
    g_lastLoadKind = 4;
}
