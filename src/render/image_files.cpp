/*
 * Turns pixel buffers and cached palette textures into picture files. The RGB writer goes by the
 * path's ending: BMP is put together here row by row, and everything else is handed to the PNG
 * kit, as RGBA pictures are. For a palette texture the device texels are matched against the
 * converted palette to win back their indexes, which are then stored as a 4-bit or 8-bit BMP.
 * Dimensions are checked before any buffer size is computed from them. Both BMP paths write
 * headers, then the palette if there is one, then the pixels, and finish through CloseWritten,
 * which settles whether the file stays.
 */
#include "render/image_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dlist/rdp_state.h"
#include "render/bmg_image.h"
#include "shell/host_records.h"
#include "shell/platform.h"
#include "texture/device_texture.h"
#include "texture/texel_conversions.h"
#include "texture/texture_cache.h"

namespace {

// Larger sides occur in no texture or screen; the limit keeps sizes from wrapping
// on the 32-bit target.
constexpr int32_t kMaxImageSide = 0x4000;

// At the limit, 0x4000 by 0x4000 pixels of 4 bytes make 0x40000000 bytes, which still fits in 32
// bits.
bool UsableSize(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// Writes the low byte first, as BMP wants, whatever the byte order of the host: 0x4D42 becomes 42
// 4D, the letters "BM".
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and information header of an uncompressed BMP.
std::vector<uint8_t> BmpHeaders(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                uint32_t paletteEntries, uint32_t dataSize) {
    std::vector<uint8_t> h;
    h.reserve(54);
    // The pixels start after 14 bytes of file header, 40 of information header and 4 per palette
    // entry: 54 without a palette, 1078 with 256 entries.
    const uint32_t offset = paletteEntries * 4 + 54;
    Put16(h, 0x4D42);
    Put32(h, dataSize + offset);
    Put16(h, 0);
    Put16(h, 0);
    Put32(h, offset);
    Put32(h, 40);
    Put32(h, width);
    // A positive height tells readers that the rows run from bottom to top, so callers must supply
    // them in that order.
    Put32(h, height);
    Put16(h, 1);
    Put16(h, bitsPerPixel);
    Put32(h, 0);
    Put32(h, dataSize);
    // The last two of these zeros are the colour counts. Zero colours used means a full palette
    // for the bit depth, so paletteEntries must be 16 at 4 bits and 256 at 8.
    for (int i = 0; i < 4; i++)
        Put32(h, 0);
    return h;
}

bool WriteWhole(std::FILE* f, const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// Closes the file; one whose writing failed (a full disk) is removed, so that no later
// look takes it for a written image.
bool CloseWritten(std::FILE* f, const std::string& path, bool ok) {
    // fclose stands first so that the file is closed even after a failed write. It also flushes
    // buffered data, so a full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool WritePngThroughKit(std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                        int32_t rowLength, uint8_t bits) {
    if (pixels == nullptr || !UsableSize(width, height)) return false;
    const size_t bytesPerPixel = bits / 8;
    // A negative rowLength means rows without padding.
    const size_t row = rowLength < 0 ? size_t(width) * bytesPerPixel : size_t(rowLength);
    // A row shorter than its pixels would make rows overlap and the last one run past the buffer.
    // The upper bound is there because scanWidth takes 32 bits.
    if (row < size_t(width) * bytesPerPixel || row > UINT32_MAX) return false;
    // The path is extended only after the arguments have passed, but it keeps the extension if the
    // write then fails.
    if (!PathEndsWith(path, ".png")) path += ".png";
    BMGImageStruct image;
    InitBMGImage(&image);
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.bitsPerPixel = bits;
    image.bits = const_cast<uint8_t*>(pixels);
    image.scanWidth = uint32_t(row);
    return WritePNG(path.c_str(), image) == BMG_OK;
}

// A locked texel as a 32-bit colour (16-bit texels widened nibble by nibble).
uint32_t TexelAt(const TextureLockInfo& info, bool is16Bit, uint32_t x, uint32_t y) {
    if (info.pixels == nullptr || x >= info.surfaceWidth || y >= info.surfaceHeight) return 0;
    // Rows are pitch bytes apart, which may be more than the texels occupy, so the offset can't be
    // derived from the width.
    const uint8_t* row = static_cast<const uint8_t*>(info.pixels) + intptr_t(y) * info.pitch;
    if (!is16Bit) {
        uint32_t v;
        std::memcpy(&v, row + size_t(x) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    uint32_t out = 0;
    // Nibble n becomes byte n, and times 17 repeats it, so 0xF reaches 255. 0xF80A becomes
    // 0xFF8800AA.
    for (int n = 0; n < 4; n++)
        out |= uint32_t(((v >> (4 * n)) & 0xF) * 17) << (8 * n);
    return out;
}

} // namespace

bool PathEndsWith(const std::string& path, const char* ending) {
    const size_t n = std::strlen(ending);
    // Without this check the index below would wrap for a path shorter than the ending.
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(uint8_t(path[path.size() - n + i])) != std::tolower(uint8_t(ending[i])))
            return false;
    return true;
}

// The whole 32-bit colour must match. Among duplicate entries the lowest index wins, and a colour
// not in the palette gives 0, which callers can't tell from a match on entry 0.
uint32_t FindPaletteIndex(const uint32_t* palette, uint32_t count, uint32_t color) {
    for (uint32_t i = 0; i < count; i++)
        if (palette[i] == color) return i;
    return 0;
}

bool WriteRgbImageFile(std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t rowLength) {
    // The ending is tested without a dot and a BMP path is left as it is, while "shot" goes the
    // other way and becomes "shot.png".
    if (!PathEndsWith(path, "bmp"))
        return WritePngThroughKit(path, pixels, width, height, rowLength, 24);
    if (pixels == nullptr || !UsableSize(width, height)) return false;
    const size_t source = rowLength < 0 ? size_t(width) * 3 : size_t(rowLength);
    const size_t used = size_t(width) * 3;
    if (source < used) return false;
    // BMP rows fill whole groups of 4 bytes: a width of 5 uses 15 bytes and is padded to 16.
    const size_t padded = (used + 3) & ~size_t(3);
    const size_t dataSize = padded * size_t(height);
    if (dataSize > UINT32_MAX - 54) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const std::vector<uint8_t> headers = BmpHeaders(width, height, 24, 0, uint32_t(dataSize));
    bool ok = WriteWhole(f, headers.data(), headers.size());
    std::vector<uint8_t> row(padded, 0);
    for (int32_t y = 0; ok && y < height; y++) {
        // Only the used bytes are copied, so the padding keeps the zeros it was created with, even
        // when the source rows are longer.
        std::memcpy(row.data(), pixels + source * size_t(y), used);
        ok = WriteWhole(f, row.data(), padded);
    }
    return CloseWritten(f, path, ok);
}

bool WriteRgbaPngFile(std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t rowLength) {
    return WritePngThroughKit(path, pixels, width, height, rowLength, 32);
}

bool SaveCITextureAsBmp(CachedTexture* entry, std::string& path, bool open, bool whole) {
    if (entry == nullptr) return false;
    const TextureSourceDesc& key = entry->key;
    // A palette is in use (TLUT on) or the texels are colour indexes by format.
    const bool tlutOn = ((g_rdp.otherModeHigh >> 14) & 3) >= 2;
    if (!tlutOn && key.format != 2 && key.format != 0) return false;
    // Size 0 holds 4-bit and size 1 holds 8-bit indexes; anything larger has no place in a palette
    // of at most 256 entries.
    if (key.size > 1) return false;
    if (key.tlutType != 0x8000 && key.tlutType != 0xC000) return false;
    DeviceTexture* texture = entry->deviceTexture;
    if (texture == nullptr || key.palette == nullptr) return false;

    if (!PathEndsWith(path, ".bmp")) path += ".bmp";
    // An existing file is never overwritten; the call returns false, with the path already
    // extended.
    if (GetPlatform().FileExists(path)) return false;

    const uint32_t count = key.size == 0 ? 16 : 256;
    uint32_t palette[256];
    for (uint32_t i = 0; i < count; i++) {
        // The two 16-bit words of each 32-bit group are stored swapped, so entries 0, 1, 2, 3 come
        // from words 1, 0, 3, 2.
        const uint16_t word = key.palette[i ^ 1];
        palette[i] = key.tlutType == 0x8000 ? ConvertRgba5551To8888(word) : ConvertIa88To8888(word);
    }
    const uint32_t width = whole ? texture->surfaceWidth : key.convertWidth;
    const uint32_t height = whole ? texture->surfaceHeight : key.convertHeight;
    if (width == 0 || height == 0 || width > 0x10000 || height > 0x10000) return false;
    // Shifting by the size gives the row length in nibbles, rounded up to bytes and then to 4. A
    // width of 5 takes 3 bytes padded to 4 at size 0, and 5 padded to 8 at size 1.
    const size_t rowSize = (((size_t(width) << key.size) + 1) / 2 + 3) & ~size_t(3);
    const size_t dataSize = rowSize * height;
    // Zero-filled, so a failed lock writes index 0 everywhere.
    std::vector<uint8_t> data(dataSize, 0);

    TextureLockInfo info{};
    if (texture->Lock(info)) {
        const bool is16Bit = texture->is16Bit != 0;
        size_t position = 0;
        for (uint32_t r = 0; r < height; r++) {
            // The last texture row is written first, to match the bottom-up order of the file.
            const uint32_t y = height - 1 - r;
            uint8_t* out = data.data() + position;
            for (uint32_t x = 0; x < width; x++) {
                const uint32_t index =
                    FindPaletteIndex(palette, count, TexelAt(info, is16Bit, x, y));
                if (key.size == 1) {
                    out[x] = uint8_t(index);
                } else if ((x & 1) == 0) {
                    // The first texel of a pair takes the high nibble, also when unpaired.
                    out[x / 2] = uint8_t(index << 4);
                } else {
                    // The even texel before it has already set the byte, so this one is merged in:
                    // indexes 3 and 10 give 0x3A.
                    out[x / 2] = uint8_t(out[x / 2] | index);
                }
            }
            position += rowSize;
        }
        texture->Unlock(info);
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const std::vector<uint8_t> headers =
        BmpHeaders(width, height, key.size == 0 ? 4 : 8, count, uint32_t(dataSize));
    bool ok = WriteWhole(f, headers.data(), headers.size());
    // The palette must sit between the headers and the pixels, as the pixel offset in the header
    // counts it. Each entry goes out lowest byte first, which is the blue, green, red order of
    // BMP.
    for (uint32_t i = 0; ok && i < count; i++) {
        const uint8_t bgra[4] = {uint8_t(palette[i]), uint8_t(palette[i] >> 8),
                                 uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 24)};
        ok = WriteWhole(f, bgra, 4);
    }
    ok = ok && WriteWhole(f, data.data(), data.size());
    ok = CloseWritten(f, path, ok);
    if (ok && open) GetPlatform().OpenInShell(g_hostInfo.mainWindow, path);
    return ok;
}
