// Write-back of pictures into RDRAM, zeroing a colour image and the texture-rectangle copies.
#include "backend/frame_buffer_writeback.h"

#include <cstring>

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

uint8_t g_reversePalette[65536];
uint8_t g_reversePaletteDirty = 1;

namespace {

uint32_t Nearest(uint32_t v, float factor, uint32_t limit) {
    const uint32_t n = uint32_t(float(v) * factor + 0.5f);
    return n < limit ? n : limit - 1;
}

const uint8_t* PixelAt(const PixelSource& source, uint32_t row, uint32_t offset) {
    return source.bits + intptr_t(row) * source.pitch + offset;
}

// A row of 16-bit pixels; whole words where the row is aligned, each pixel checked otherwise.
void WriteRow16(uint64_t address, const uint16_t* pixels, uint32_t count) {
    if (address < g_rdramSize && (address & 3) == 0 && count >= 2) {
        if (uint32_t* words = RdramWordSpanForWrite(uint32_t(address), count / 2)) {
            for (uint32_t i = 0; i + 1 < count; i += 2)
                words[i / 2] = (uint32_t(pixels[i]) << 16) | pixels[i + 1];
            if (count & 1)
                WriteRdramHalf(uint32_t(address + 2ull * (count - 1)), pixels[count - 1]);
            return;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t at = address + 2ull * i;
        if (at + 2 > g_rdramSize) return;
        WriteRdramHalf(uint32_t(at), pixels[i]);
    }
}

void WriteByte64(uint64_t address, uint8_t value) {
    if (address < g_rdramSize) WriteRdramByte(uint32_t(address), value);
}

} // namespace

void RebuildReversePaletteTable() {
    if (!g_reversePaletteDirty) return;
    std::memset(g_reversePalette, 0, sizeof g_reversePalette);
    for (uint32_t i = 0; i < 256; i++)
        g_reversePalette[g_tlutCopy[i ^ 1]] = uint8_t(i);
    g_reversePaletteDirty = 0;
}

void FrameBufferEmulator::ConvertPixelsToRdram(const RdramWriteBack& t, bool skip,
                                               const PixelSource& source) {
    const uint32_t s = t.sizeCode;
    const bool sixteen = s == 2, indexed = s == 1 && t.format == 2,
               intensity = s == 1 && t.format == 4;
    if (skip || !(sixteen || indexed || intensity)) return;
    const uint32_t w = t.width < 4096 ? t.width : 4096, h = t.height;
    if (w == 0 || h == 0 || source.bits == nullptr || source.width == 0 || source.height == 0)
        return;
    const uint32_t sw = t.sourceWidth ? t.sourceWidth : source.width;
    const uint32_t sh = t.sourceHeight ? t.sourceHeight : source.height;
    const uint32_t bpp = sixteen ? 2 : 1;
    const uint32_t pitch = t.pitch ? t.pitch : t.width;
    const uint64_t a = t.address;
    const uint64_t start = t.startAddress == kWholeImage ? a : t.startAddress;
    if (start < a) return;
    uint64_t first = (start - a) / bpp / pitch;
    if (first > h) first = h;
    uint64_t last = h;
    if (t.byteCount != kWholeImage) {
        const uint64_t n = (start + t.byteCount - a) / bpp;
        const uint64_t rows = (n + pitch - 1) / pitch;
        if (rows < last) last = rows;
    }
    const float factorX = float(sw) / float(w), factorY = float(sh) / float(h);
    for (uint32_t x = 0; x < w; x++)
        columnOffsets_[x] = 4 * Nearest(x, factorX, source.width);

    if (sixteen) {
        uint16_t row[4096];
        for (uint64_t y = first; y < last; y++) {
            const uint8_t* line = PixelAt(source, Nearest(uint32_t(y), factorY, source.height), 0);
            for (uint32_t x = 0; x < w; x++) {
                const uint8_t* p = line + columnOffsets_[x];
                row[x] = PackRgba5551(p[2], p[1], p[0], p[3]);
            }
            WriteRow16(a + y * pitch * 2, row, w);
        }
        return;
    }
    if (indexed) {
        RebuildReversePaletteTable();
        for (uint64_t y = first; y < last; y++) {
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
            WriteByte64(a + y * t.width + x, uint8_t((uint32_t(p[0]) + p[1] + p[2]) / 3));
        }
    }
}

void FrameBufferEmulator::ZeroColorImage(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const ColorImageRecord& c = *g_recentColorImages[0];
    if (c.address >= g_rdramSize) return;
    if (width == 0 || height == 0) {
        uint64_t bytes = ImageByteCount(c.width, c.height, c.sizeCode);
        if (bytes > g_rdramSize - c.address) bytes = g_rdramSize - c.address;
        FillRdram(c.address, 0, uint32_t(bytes));
        return;
    }
    for (uint32_t j = 0; j < height; j++) {
        const uint64_t row = uint64_t(c.address) + (uint64_t(y + j) * c.width + x) * 2;
        if (row >= g_rdramSize) return;
        uint64_t bytes = uint64_t(width) * 2;
        if (bytes > g_rdramSize - row) bytes = (g_rdramSize - row) & ~1ull;
        // Half-words: the row may start at any even address.
        for (uint64_t i = 0; i < bytes; i += 2)
            WriteRdramHalf(uint32_t(row + i), 0);
    }
}

void FrameBufferEmulator::WriteBackForCpuRead(uint32_t address) {
    const int32_t k = FindColorImageContaining(address);
    if (k < 0) return;
    const ColorImageRecord& c = *g_recentColorImages[k];
    RdramWriteBack target =
        WholeImageWriteBack(c.address, c.format, c.sizeCode, c.width, c.height,
                            g_displayState.renderWidth, g_displayState.renderHeight);
    target.startAddress = address;
    target.byteCount = 4096 - (address % 4096);
    WriteBackBufferToRdram(target);
}

void TexRectToN64FrameBuffer_16b(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                 uint32_t tile) {
    DeviceTexture* texture = g_tileTextures[tile & 7].textureObject;
    TextureLockInfo info{};
    if (texture == nullptr || !texture->Lock(info)) {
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
            if (row32 != nullptr) {
                v = row32[c];
            } else if (row16 != nullptr) {
                const uint32_t t = row16[c];
                v = ((t >> 12) * 0x11u) << 24 | (((t >> 8) & 0xF) * 0x11u) << 16 |
                    (((t >> 4) & 0xF) * 0x11u) << 8 | (t & 0xF) * 0x11u;
            }
            const uint64_t at = base + ((uint64_t(y) + r) * line + x + c) * 2;
            if (at + 2 <= g_rdramSize) WriteRdramHalf(uint32_t(at), PackArgbWordTo5551(v));
        }
    }
    texture->Unlock(info);
}

void CopyTexRectToRenderTextureMemory(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, float s0,
                                      float t0, float s1, float t1, uint32_t tile) {
    const RenderTextureRecord* r = g_currentRenderTexture;
    if (r == nullptr || x1 <= x0 || y1 <= y0) return;
    const TileDescriptor& t = g_tiles[tile & 7];
    if (t.tmem >= uint32_t(kTmemWords)) return;
    const uint32_t w = x1 - x0, h = y1 - y0;
    const float ds = (s1 - s0) / float(w), dt = (t1 - t0) / float(h);
    const uint64_t source = uint32_t(g_tmemLoads[t.tmem].address);
    const uint64_t target = r->image.address;
    const uint64_t rowLength = r->image.width;
    if (y0 >= r->imageHeight || x0 >= r->imageWidth) return;
    const uint32_t rows = h < r->imageHeight - y0 ? h : r->imageHeight - y0;
    const uint32_t columns = w < r->imageWidth - x0 ? w : r->imageWidth - x0;
    const uint64_t limit = uint64_t(r->imageWidth) * r->imageHeight;
    for (uint32_t i = 0; i < rows; i++) {
        const float rowStart = (float(i) * dt + float(t.tl2)) * float(t.pitch) + float(t.sl2);
        for (uint32_t j = 0; j < columns; j++) {
            const uint64_t index = (uint64_t(y0) + i) * rowLength + x0 + j;
            const float from = rowStart + float(j) * ds;
            if (index >= limit || !(from >= 0.0f) || from >= float(g_rdramSize)) continue;
            const uint64_t at = source + uint64_t(from);
            if (at >= g_rdramSize) continue;
            WriteByte64(target + index, ReadRdramByte(uint32_t(at)));
        }
    }
}
