// Write-back of pictures into RDRAM, zeroing a colour image and the texture-rectangle copies.
#include "backend/frame_buffer_writeback.h"

#include <cstring>
#include <emmintrin.h>

#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_rules.h"
#include "backend/render_texture_records.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/rdram_access.h"
#include "texture/device_texture.h"

// Maps a 16-bit 5551 colour to its palette index; its size covers all 65536 colours.
uint8_t g_reversePalette[65536];
// Starts set so that the first use builds the table. A changed g_tlutCopy is picked up only once
// this is nonzero again.
uint8_t g_reversePaletteDirty = 1;

namespace {

uint32_t Nearest(uint32_t v, float factor, uint32_t limit) {
    // Rounds to the nearest source position and clamps to the last one: v = 1 with factor 1.5
    // gives 2. The limit must not be 0, or limit - 1 wraps.
    const uint32_t n = uint32_t(float(v) * factor + 0.5f);
    return n < limit ? n : limit - 1;
}

const uint8_t* PixelAt(const PixelSource& source, uint32_t row, uint32_t offset) {
    // The row is made signed before multiplying, so a negative pitch steps backwards through a
    // bottom-up picture.
    return source.bits + intptr_t(row) * source.pitch + offset;
}

// A row of 16-bit pixels; whole words where the row is aligned, each pixel checked otherwise.
void WriteRow16(uint64_t address, const uint16_t* pixels, uint32_t count) {
    // The size check comes before the address is cut to 32 bits, so a large 64-bit address cannot
    // wrap into RDRAM.
    if (address < g_rdramSize && (address & 3) == 0 && count >= 2) {
        if (uint32_t* words = RdramWordSpanForWrite(uint32_t(address), count / 2)) {
            for (uint32_t i = 0; i + 1 < count; i += 2)
                words[i / 2] = (uint32_t(pixels[i]) << 16) | pixels[i + 1];
            // An odd count leaves one pixel outside the words; it is written alone so that the
            // neighbouring half-word keeps its value.
            if (count & 1)
                WriteRdramHalf(uint32_t(address + 2ull * (count - 1)), pixels[count - 1]);
            return;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t at = address + 2ull * i;
        // Addresses only rise along the row, so the first pixel past the end of RDRAM ends it.
        if (at + 2 > g_rdramSize) return;
        WriteRdramHalf(uint32_t(at), pixels[i]);
    }
}

// PackRgba5551 of the B, G, R, A bytes of a little-endian pixel word.
inline uint32_t PackPixelWord5551(uint32_t w) {
    // Each channel keeps its top five bits and alpha becomes one bit, set from 32 upwards:
    // 0xFF804020 gives 0x8000 | 0x0200 | 0x0008 | 1 = 0x8209.
    return ((w >> 8) & 0xF800) | ((w >> 5) & 0x07C0) | ((w >> 2) & 0x003E) |
           (w >= 0x20000000u ? 1u : 0u);
}

// PackPixelWord5551 in four lanes: the results in the low halves.
inline __m128i PackPixelWords5551(__m128i w) {
    const __m128i red = _mm_and_si128(_mm_srli_epi32(w, 8), _mm_set1_epi32(0xF800));
    const __m128i green = _mm_and_si128(_mm_srli_epi32(w, 5), _mm_set1_epi32(0x07C0));
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(w, 2), _mm_set1_epi32(0x003E));
    // Alpha of 32 or more: a top three bits not all clear.
    const __m128i alpha =
        _mm_srli_epi32(_mm_cmpgt_epi32(_mm_srli_epi32(w, 29), _mm_setzero_si128()), 31);
    // Alpha was shifted down before its compare because that compare is signed and would take an
    // alpha of 128 or more as negative. Its all-ones result, shifted right by 31, leaves the
    // single bit 1.
    return _mm_or_si128(_mm_or_si128(red, green), _mm_or_si128(blue, alpha));
}

inline uint32_t PixelWordAt(const uint8_t* p) {
    uint32_t w;
    // Copying the bytes avoids any demand on the alignment or type of the source memory.
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Eight packed pixels as four RDRAM words: unsigned 16-bit results through the signed
// pack, then each pair's halves swapped so that the first pixel is the high half.
inline void StoreEightPixels(uint32_t* words, __m128i a, __m128i b) {
    // The signed pack saturates above 0x7FFF, so values are moved down by 0x8000 first and the
    // exclusive-or moves them back: 0xFFFF becomes 0x7FFF, survives the pack and returns as
    // 0xFFFF.
    const __m128i bias = _mm_set1_epi32(0x8000);
    __m128i packed = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(PackPixelWords5551(a), bias),
                                                   _mm_sub_epi32(PackPixelWords5551(b), bias)),
                                   _mm_set1_epi16(int16_t(0x8000)));
    packed = _mm_shufflehi_epi16(_mm_shufflelo_epi16(packed, _MM_SHUFFLE(2, 3, 0, 1)),
                                 _MM_SHUFFLE(2, 3, 0, 1));
    // The unaligned store is needed because the caller checks only for a 4-byte boundary.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), packed);
}

inline __m128i LoadFourPixels(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Every other pixel of the eight from p.
inline __m128i LoadFourEvenPixels(const uint8_t* p) {
    // Takes lanes 0 and 2 of both loads, pixels 0, 2, 4 and 6. The casts change only the type, not
    // the bits.
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(LoadFourPixels(p)),
                                           _mm_castsi128_ps(LoadFourPixels(p + 16)),
                                           _MM_SHUFFLE(2, 0, 2, 0)));
}

// The step between the offsets when they are evenly spaced from the first, else 0.
uint32_t EvenOffsetStep(const uint32_t* offsets, uint32_t count) {
    // 0 also stands for a single column and for equal offsets; the caller then uses the path that
    // looks up each offset.
    if (count < 2) return 0;
    const uint32_t step = offsets[1] - offsets[0];
    for (uint32_t x = 2; x < count; x++)
        if (offsets[x] - offsets[x - 1] != step) return 0;
    return step;
}

// A row of `count` 16-bit pixels into aligned RDRAM words, two pixels a word with the
// first in the high half; the pixels are the words at `line` + offsets[x], the offsets
// `step` apart when `step` is not 0, in a row of `rowBytes`.
void ConvertRow16(uint32_t* words, const uint8_t* line, const uint32_t* offsets, uint32_t count,
                  uint32_t step, uint32_t rowBytes) {
    // x carries on through the loops below: each takes up where the one before stopped, and x
    // stays even so that x / 2 names a whole word.
    uint32_t x = 0;
    if (step == 4) {
        // A step of 4 bytes means neighbouring source pixels, so eight columns are 32 bytes in a
        // row and need no lookups.
        const uint8_t* p = line + offsets[0];
        for (; x + 8 <= count; x += 8, p += 32)
            StoreEightPixels(words + x / 2, LoadFourPixels(p), LoadFourPixels(p + 16));
    } else if (step == 8) {
        // With a 640-pixel source and 320 columns the last block starts at x = 312, where
        // offsets[319] + 8 = 2560 is just the row's 4 * 640 bytes, so the whole row goes this way.
        const uint8_t* p = line + offsets[0];
        // Each load also reads the pixel after an even one: only inside the row.
        for (; x + 8 <= count && offsets[x + 7] + 8 <= rowBytes; x += 8, p += 64)
            StoreEightPixels(words + x / 2, LoadFourEvenPixels(p), LoadFourEvenPixels(p + 32));
    }
    // Handles uneven steps, and what the loop above left near the end of the row, by fetching each
    // pixel through its own offset.
    for (; x + 8 <= count; x += 8) {
        const __m128i a = _mm_setr_epi32(
            int(PixelWordAt(line + offsets[x])), int(PixelWordAt(line + offsets[x + 1])),
            int(PixelWordAt(line + offsets[x + 2])), int(PixelWordAt(line + offsets[x + 3])));
        const __m128i b = _mm_setr_epi32(
            int(PixelWordAt(line + offsets[x + 4])), int(PixelWordAt(line + offsets[x + 5])),
            int(PixelWordAt(line + offsets[x + 6])), int(PixelWordAt(line + offsets[x + 7])));
        StoreEightPixels(words + x / 2, a, b);
    }
    // Writes the remaining pairs. The last pixel of an odd count is left to the caller, since a
    // whole word would overwrite the half after it.
    for (; x + 1 < count; x += 2)
        words[x / 2] = PackPixelWord5551(PixelWordAt(line + offsets[x])) << 16 |
                       PackPixelWord5551(PixelWordAt(line + offsets[x + 1]));
}

void WriteByte64(uint64_t address, uint8_t value) {
    // A byte outside RDRAM is dropped; the test uses the full 64 bits before the address is
    // narrowed.
    if (address < g_rdramSize) WriteRdramByte(uint32_t(address), value);
}

} // namespace

void RebuildReversePaletteTable() {
    if (!g_reversePaletteDirty) return;
    // Colours that are not in the palette map to index 0.
    std::memset(g_reversePalette, 0, sizeof g_reversePalette);
    for (uint32_t i = 0; i < 256; i++)
        g_reversePalette[g_tlutCopy[i ^ 1]] = uint8_t(i);
    g_reversePaletteDirty = 0;
}

// Scales a 32-bit picture to the target's size by picking one source pixel for each target pixel,
// then stores it as 16-bit colour, palette indices or intensity. The requested byte range is
// widened to whole rows, and writes are kept inside RDRAM row by row or byte by byte.
void FrameBufferEmulator::ConvertPixelsToRdram(const RdramWriteBack& t, bool skip,
                                               const PixelSource& source) {
    const uint32_t s = t.sizeCode;
    const bool sixteen = s == 2, indexed = s == 1 && t.format == 2,
               intensity = s == 1 && t.format == 4;
    if (skip || !(sixteen || indexed || intensity)) return;
    // 4096 is the length of both columnOffsets_ and the row buffer below; wider pictures lose
    // their right part.
    const uint32_t w = t.width < 4096 ? t.width : 4096, h = t.height;
    if (w == 0 || h == 0 || source.bits == nullptr || source.width == 0 || source.height == 0)
        return;
    // The scale comes from the stated source size, but positions are later clamped to the real
    // one, so a source smaller than stated is not read past its edge.
    const uint32_t sw = t.sourceWidth ? t.sourceWidth : source.width;
    const uint32_t sh = t.sourceHeight ? t.sourceHeight : source.height;
    const uint32_t bpp = sixteen ? 2 : 1;
    const uint32_t pitch = t.pitch ? t.pitch : t.width;
    const uint64_t a = t.address;
    const uint64_t start = t.startAddress == kWholeImage ? a : t.startAddress;
    // A start below the image would wrap in the unsigned subtraction that follows.
    if (start < a) return;
    // For 320 16-bit pixels a row, a start 4096 bytes in gives 2048 / 320 = row 6.
    uint64_t first = (start - a) / bpp / pitch;
    if (first > h) first = h;
    uint64_t last = h;
    if (t.byteCount != kWholeImage) {
        const uint64_t n = (start + t.byteCount - a) / bpp;
        // Rounds up so that a partly covered row is written too. With the same start and 4096
        // bytes, n is 4096 and (4096 + 319) / 320 = 13, so rows 6 to 12 are written.
        const uint64_t rows = (n + pitch - 1) / pitch;
        if (rows < last) last = rows;
    }
    const float factorX = float(sw) / float(w), factorY = float(sh) / float(h);
    // The columns are the same in each row, so their byte offsets, four a pixel, are worked out
    // once.
    for (uint32_t x = 0; x < w; x++)
        columnOffsets_[x] = 4 * Nearest(x, factorX, source.width);

    if (sixteen) {
        // Lets ConvertRow16 use its quicker loads when the columns are evenly spaced.
        const uint32_t step = EvenOffsetStep(columnOffsets_, w);
        uint16_t row[4096];
        for (uint64_t y = first; y < last; y++) {
            const uint8_t* line = PixelAt(source, Nearest(uint32_t(y), factorY, source.height), 0);
            const uint64_t address = a + y * pitch * 2;
            // Null sends the row to the slower path below: when the address is out of range or
            // unaligned, the row has a single pixel, or no span is given for it.
            uint32_t* words = address < g_rdramSize && (address & 3) == 0 && w >= 2
                                  ? RdramWordSpanForWrite(uint32_t(address), w / 2)
                                  : nullptr;
            if (words != nullptr) {
                // Whole words straight into RDRAM, as WriteRow16 writes them.
                ConvertRow16(words, line, columnOffsets_, w, step, 4 * source.width);
                // ConvertRow16 writes pairs, so the last pixel of an odd width is stored here as a
                // half-word.
                if (w & 1) {
                    const uint8_t* p = line + columnOffsets_[w - 1];
                    WriteRdramHalf(uint32_t(address + 2ull * (w - 1)),
                                   PackRgba5551(p[2], p[1], p[0], p[3]));
                }
                continue;
            }
            for (uint32_t x = 0; x < w; x++) {
                const uint8_t* p = line + columnOffsets_[x];
                // Source bytes run blue, green, red, alpha, hence the reversed indices.
                row[x] = PackRgba5551(p[2], p[1], p[0], p[3]);
            }
            WriteRow16(a + y * pitch * 2, row, w);
        }
        return;
    }
    if (indexed) {
        // Must run before the lookups below, as the palette may have changed since the table was
        // built.
        RebuildReversePaletteTable();
        for (uint64_t y = first; y < last; y++) {
            // Positions are cut down here, not rounded as in Nearest: for 480 source columns onto
            // 320, x = 1 reads column 1, where Nearest would give 2.
            uint32_t sy = uint32_t(y * sh / h);
            if (sy >= source.height) sy = source.height - 1;
            for (uint32_t x = 0; x < w; x++) {
                uint32_t sx = uint32_t(uint64_t(x) * sw / w);
                if (sx >= source.width) sx = source.width - 1;
                const uint8_t* p = PixelAt(source, sy, 4 * sx);
                WriteByte64(a + y * t.width + x,
                            g_reversePalette[PackRgba5551(p[2], p[1], p[0], p[3])]);
            }
        }
        return;
    }
    for (uint64_t y = first; y < last; y++) {
        const uint8_t* line = PixelAt(source, Nearest(uint32_t(y), factorY, source.height), 0);
        for (uint32_t x = 0; x < w; x++) {
            const uint8_t* p = line + columnOffsets_[x];
            // Intensity is the plain mean of the three colours, summed in 32 bits so that it
            // cannot overflow; alpha is not used.
            WriteByte64(a + y * t.width + x, uint8_t((uint32_t(p[0]) + p[1] + p[2]) / 3));
        }
    }
}

void FrameBufferEmulator::ZeroColorImage(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const ColorImageRecord& c = *g_recentColorImages[0];
    // Keeps the subtractions from g_rdramSize below from wrapping.
    if (c.address >= g_rdramSize) return;
    if (width == 0 || height == 0) {
        uint64_t bytes = ImageByteCount(c.width, c.height, c.sizeCode);
        // An image reaching past the end of RDRAM is cleared only up to that end.
        if (bytes > g_rdramSize - c.address) bytes = g_rdramSize - c.address;
        FillRdram(c.address, 0, uint32_t(bytes));
        return;
    }
    for (uint32_t j = 0; j < height; j++) {
        // The rectangle is addressed at two bytes a pixel, whatever the record's sizeCode;
        // clearing the whole image does use it.
        const uint64_t row = uint64_t(c.address) + (uint64_t(y + j) * c.width + x) * 2;
        // Rows only go upwards, so once one starts outside RDRAM the rest do too.
        if (row >= g_rdramSize) return;
        uint64_t bytes = uint64_t(width) * 2;
        // A row cut at the end of RDRAM is rounded down to an even length, so the half-word loop
        // does not pass that end.
        if (bytes > g_rdramSize - row) bytes = (g_rdramSize - row) & ~1ull;
        // Half-words: the row may start at any even address.
        for (uint64_t i = 0; i < bytes; i += 2)
            WriteRdramHalf(uint32_t(row + i), 0);
    }
}

// Restricts a whole-image write-back to the part the CPU is about to read. An address outside the
// recent colour images does nothing.
void FrameBufferEmulator::WriteBackForCpuRead(uint32_t address) {
    const int32_t k = FindColorImageContaining(address);
    if (k < 0) return;
    const ColorImageRecord& c = *g_recentColorImages[k];
    RdramWriteBack target =
        WholeImageWriteBack(c.address, c.format, c.sizeCode, c.width, c.height,
                            g_displayState.renderWidth, g_displayState.renderHeight);
    target.startAddress = address;
    // Runs to the end of the 4096-byte page holding the address: 2560 bytes into a page, 4096 -
    // 2560 = 1536 bytes are asked for.
    target.byteCount = 4096 - (address % 4096);
    WriteBackBufferToRdram(target);
}

// Copies the tile's decoded texture one to one into the current colour image as 16-bit pixels,
// starting at x, y. The copy is not scaled: it stops at the smaller of the given size and the
// texture's.
void TexRectToN64FrameBuffer_16b(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 uint32_t tile) {
    DeviceTexture* texture = g_tileTextures[tile & 7].textureObject;
    TextureLockInfo info{};
    if (texture == nullptr || !texture->Lock(info)) {
        // Nothing was locked on this path, so it returns without the Unlock at the end.
        EmitDebugTrace("Fail to lock texture:TexRectToN64FrameBuffer_16b");
        return;
    }
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    const uint64_t base = g_colorImage.address & (g_rdramSize - 1);
    const uint64_t line = g_colorImage.width;
    for (uint32_t r = 0; r < height && r < view.height; r++) {
        const uint32_t* row32 = view.Row32(r);
        const uint16_t* row16 = view.Row16(r);
        for (uint32_t c = 0; c < width && c < view.width; c++) {
            uint32_t v = 0;
            // A row is read through whichever view is not null; if neither is available, v stays
            // 0.
            if (row32 != nullptr) {
                v = row32[c];
            } else if (row16 != nullptr) {
                const uint32_t t = row16[c];
                // Widens 4-bit channels to 8 bits by multiplying by 0x11, so 0xF becomes 0xFF and
                // 0x8 becomes 0x88, in the order alpha, red, green, blue.
                v = ((t >> 12) * 0x11u) << 24 | (((t >> 8) & 0xF) * 0x11u) << 16 |
                    (((t >> 4) & 0xF) * 0x11u) << 8 | (t & 0xF) * 0x11u;
            }
            const uint64_t at = base + ((uint64_t(y) + r) * line + x + c) * 2;
            // Each pixel is checked by itself, since x, y and the size are not limited to the
            // image.
            if (at + 2 <= g_rdramSize) WriteRdramHalf(uint32_t(at), PackArgbWordTo5551(v));
        }
    }
    texture->Unlock(info);
}

// Fills the current render texture's RDRAM one byte a pixel. The bytes come from the RDRAM address
// that the tile's TMEM was loaded from, not from TMEM itself.
void CopyTexRectToRenderTextureMemory(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, float s0,
                                      float t0, float s1, float t1, uint32_t tile) {
    const RenderTextureRecord* r = g_currentRenderTexture;
    // Empty or reversed rectangles stop here; the width and height below would otherwise be 0 or
    // wrap, and both are divisors.
    if (r == nullptr || x1 <= x0 || y1 <= y0) return;
    const TileDescriptor& t = g_tiles[tile & 7];
    // tmem indexes g_tmemLoads, so it is checked before that lookup.
    if (t.tmem >= uint32_t(kTmemWords)) return;
    const uint32_t w = x1 - x0, h = y1 - y0;
    // Source steps for one target pixel: an s range of 64 over 32 pixels gives 2.
    const float ds = (s1 - s0) / float(w), dt = (t1 - t0) / float(h);
    const uint64_t source = uint32_t(g_tmemLoads[t.tmem].address);
    const uint64_t target = r->image.address;
    const uint64_t rowLength = r->image.width;
    // Has to come before the subtractions that clip the rectangle to the image, which would wrap
    // for a start outside it.
    if (y0 >= r->imageHeight || x0 >= r->imageWidth) return;
    const uint32_t rows = h < r->imageHeight - y0 ? h : r->imageHeight - y0;
    const uint32_t columns = w < r->imageWidth - x0 ? w : r->imageWidth - x0;
    // Index steps by the image's row length while the limit comes from imageWidth, so index is
    // still checked for each pixel.
    const uint64_t limit = uint64_t(r->imageWidth) * r->imageHeight;
    for (uint32_t i = 0; i < rows; i++) {
        const float rowStart = (float(i) * dt + float(t.tl2)) * float(t.pitch) + float(t.sl2);
        for (uint32_t j = 0; j < columns; j++) {
            const uint64_t index = (uint64_t(y0) + i) * rowLength + x0 + j;
            const float from = rowStart + float(j) * ds;
            // Written as a negated comparison so that a NaN is skipped along with negative values;
            // neither can be converted to an unsigned offset.
            if (index >= limit || !(from >= 0.0f) || from >= float(g_rdramSize)) continue;
            const uint64_t at = source + uint64_t(from);
            // The offset alone was below the RDRAM size, but added to the load address it can
            // still pass the end. WriteByte64 makes the same check for the target.
            if (at >= g_rdramSize) continue;
            WriteByte64(target + index, ReadRdramByte(uint32_t(at)));
        }
    }
}
