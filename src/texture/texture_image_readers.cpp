/*
 * Loads replacement pictures in two stages: a cheap look at the headers, which gives size and
 * pixel format, and a full read that produces the texels. The first two bytes choose between the
 * BMP and the PNG path. PNG pixels come from the image kit and are accepted only if they agree
 * with the header read before. BMP pixels are decoded here, with each index looked up in a table
 * merged from the file's palette and the texture's. The callers' size and pixel arguments are
 * written only once a read has succeeded.
 */
#include "texture/texture_image_readers.h"

#include <cstdio>
#include <cstring>

#include "render/bmg_image.h"
#include "shell/platform.h"
#include "texture/texel_conversions.h"
#include "texture/texture_cache.h"

namespace {

// A palettised BMP of the largest side at 8 bits, with headers and palette.
constexpr size_t kMaxBmpFileBytes = size_t(kMaxHiResImageSide) * kMaxHiResImageSide + 4096;

// Closes the file on every way out of a function, so the readers can return early at any failed
// check. A failed open leaves a null pointer, which the destructor skips.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// PNG stores its numbers with the high byte first and BMP with the low byte first. Assembling them
// byte by byte works at odd addresses and on hosts of either byte order.
uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Little16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Accepts 1 to 4096. Later size calculations rely on this bound: the largest picture at 4 bytes a
// pixel takes 4096 * 4096 * 4 bytes, or 64 MiB.
bool UsableSide(uint32_t side) {
    return side > 0 && side <= kMaxHiResImageSide;
}

struct BmpHeader {
    uint32_t dataOffset;
    uint32_t headerSize; // of the information header
    uint32_t width, height;
    bool topDown;
    uint32_t bitsPerPixel;
    uint32_t compression;
};

// The two headers of a BMP file (54 bytes at least).
bool ParseBmpHeader(const uint8_t* bytes, size_t size, BmpHeader& h) {
    // The 54 bytes are a 14-byte file header and the 40-byte information header, so all the fixed
    // offsets read below lie inside the buffer.
    if (size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    h.dataOffset = Little32(bytes + 10);
    h.headerSize = Little32(bytes + 14);
    if (h.headerSize < 40) return false;
    const int32_t width = int32_t(Little32(bytes + 18));
    const int32_t height = int32_t(Little32(bytes + 22));
    // A negative height marks a file stored from the top row down. INT32_MIN is refused because
    // negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    h.width = uint32_t(width);
    h.topDown = height < 0;
    h.height = uint32_t(height < 0 ? -height : height);
    h.bitsPerPixel = Little16(bytes + 28);
    h.compression = Little32(bytes + 30);
    return UsableSide(h.width) && UsableSide(h.height);
}

bool ReadPngInfo(std::FILE* f, ImageFileInfo& info) {
    uint8_t head[33];
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: length, type, 13 data bytes
    // and checksum. Width is therefore at 16, height at 20 and the colour type at 25.
    if (std::fread(head, 1, sizeof head, f) != sizeof head) return false;
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t width = Big32(head + 16), height = Big32(head + 20);
    const uint8_t colorType = head[25];
    if (!UsableSide(width) || !UsableSide(height)) return false;
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6)
        return false;
    // Bit 2 of the colour type means an alpha channel: types 4 and 6 have it, while 0, 2 and 3 get
    // alpha only through the chunk searched for below.
    bool alpha = (colorType & 4) != 0;
    // A transparency chunk before the image data gives the pixels alpha as well.
    if (std::fseek(f, 8 + 8 + long(Big32(head + 8)) + 4, SEEK_SET) != 0) return false;
    // Each step reads a chunk's length and type, then skips its data and 4-byte checksum. The
    // search ends at the image data, and the count limits the work on a file with endless tiny
    // chunks. A file that breaks off here still counts as readable, without alpha.
    for (int chunks = 0; chunks < 10000 && !alpha; chunks++) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) break;
        const uint32_t length = Big32(chunk);
        if (std::memcmp(chunk + 4, "tRNS", 4) == 0) alpha = true;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        // The length limit keeps the sum with 4 within a 32-bit long.
        if (length > 0x7FFFFFF0u || std::fseek(f, long(length) + 4, SEEK_CUR) != 0) break;
    }
    info.width = width;
    info.height = height;
    info.format = alpha ? ImageFileFormat::Rgba : ImageFileFormat::Rgb;
    return true;
}

bool ReadBmpInfo(std::FILE* f, ImageFileInfo& info) {
    uint8_t head[54];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) return false;
    BmpHeader h;
    if (!ParseBmpHeader(head, sizeof head, h)) return false;
    info.width = h.width;
    info.height = h.height;
    // A BMP of another depth or with compression still reports its size and returns true; its
    // Unknown format is what tells the caller that it can't be decoded here.
    const bool paletted = (h.bitsPerPixel == 4 || h.bitsPerPixel == 8) && h.compression == 0;
    info.format = paletted ? ImageFileFormat::Paletted : ImageFileFormat::Unknown;
    return true;
}

bool ReadWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
    FileCloser in{std::fopen(path.c_str(), "rb")};
    if (in.file == nullptr || std::fseek(in.file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(in.file);
    // This one test covers a failed ftell (-1), an empty file and one above the limit, all before
    // memory is allocated.
    if (size <= 0 || size_t(size) > limit || std::fseek(in.file, 0, SEEK_SET) != 0) return false;
    bytes.resize(size_t(size));
    return std::fread(bytes.data(), 1, bytes.size(), in.file) == bytes.size();
}

} // namespace

bool ReadImageFileInfo(const std::string& path, ImageFileInfo& info) {
    FileCloser in{std::fopen(path.c_str(), "rb")};
    if (in.file == nullptr) return false;
    uint8_t first[2];
    if (std::fread(first, 1, 2, in.file) != 2 || std::fseek(in.file, 0, SEEK_SET) != 0)
        return false;
    ImageFileInfo read;
    const bool ok = first[0] == 'B' && first[1] == 'M' ? ReadBmpInfo(in.file, read)
                                                       : ReadPngInfo(in.file, read);
    if (ok) info = read;
    return ok;
}

bool ReadPngPixels(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                   int32_t& height, int32_t bitsPerPixel) {
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    if (!GetPlatform().FileExists(path)) return false;
    ImageFileInfo info;
    // The header first: an oversized picture is refused before it is decoded.
    if (!ReadImageFileInfo(path, info) || info.format == ImageFileFormat::Paletted ||
        info.format == ImageFileFormat::Unknown)
        return false;
    BMGImageStruct image;
    InitBMGImage(&image);
    if (ReadPNG(path.c_str(), &image) != BMG_OK) return false;
    const size_t rowBytes = size_t(image.width) * size_t(bitsPerPixel / 8);
    // The decoded picture must have the requested depth and the sides already checked in the
    // header. The scan width may include padding, but a value below rowBytes would make the row
    // copies read past their rows.
    const bool usable = image.bits != nullptr && image.bitsPerPixel == bitsPerPixel &&
                        image.width == info.width && image.height == info.height &&
                        image.scanWidth >= rowBytes;
    if (usable) {
        pixels.resize(rowBytes * image.height);
        for (uint32_t y = 0; y < image.height; y++)
            std::memcpy(pixels.data() + rowBytes * y, image.bits + size_t(image.scanWidth) * y,
                        rowBytes);
        width = int32_t(image.width);
        height = int32_t(image.height);
    }
    FreeBMGImage(&image);
    return usable;
}

bool DecodePalettedBmp(const std::vector<uint8_t>& file, const TextureSourceDesc& key,
                       std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    BmpHeader h;
    if (!ParseBmpHeader(file.data(), file.size(), h)) return false;
    if ((h.bitsPerPixel != 4 && h.bitsPerPixel != 8) || h.compression != 0) return false;
    if (key.palette == nullptr) return false;
    // Rows are padded to whole 32-bit units: 5 pixels at 4 bits are 20 bits, and (20 + 31) / 32 *
    // 4 gives 4 bytes.
    const size_t stride = (size_t(h.width) * h.bitsPerPixel + 31) / 32 * 4;
    const size_t dataBytes = stride * h.height;
    // The offset is compared with the file size before the subtraction, which would otherwise wrap
    // around. Passing this test keeps every row read below inside the file.
    if (h.dataOffset < 54 || h.dataOffset > file.size() || file.size() - h.dataOffset < dataBytes)
        return false;

    // The file's own palette lies between the headers and the pixel data; the
    // texture's palette replaces its first 16 or 256 entries.
    uint32_t palette[256] = {};
    const uint32_t fileEntries = h.bitsPerPixel == 8 ? 256 : 16;
    // Computed in 64 bits so that a huge header size can't wrap. With the usual 40 bytes the
    // palette starts at 54, and 16 entries end at 118.
    const uint64_t paletteOffset = 14 + uint64_t(h.headerSize);
    for (uint32_t j = 0; j < fileEntries && paletteOffset + 4 * (j + 1) <= h.dataOffset; j++)
        palette[j] = Little32(file.data() + paletteOffset + 4 * j);
    // A texture of size 0 brings 16 colours, any other 256, and the palette pointer must cover
    // that many words. The table has 256 slots, so a 4-bit file with a 256-colour texture fits
    // too.
    const uint32_t count = key.size == 0 ? 16 : 256;
    for (uint32_t j = 0; j < count; j++) {
        // Neighbouring palette words are taken in swapped order: entry 0 reads word 1 and entry 1
        // reads word 0.
        const uint16_t word = key.palette[j ^ 1];
        palette[j] = key.tlutType == 0x8000 ? ConvertRgba5551To8888(word) : ConvertIa88To8888(word);
    }
    std::vector<uint32_t> out(size_t(h.width) * h.height);
    const uint8_t* data = file.data() + h.dataOffset;
    for (uint32_t r = 0; r < h.height; r++) {
        const uint8_t* row = data + stride * r;
        // Rows in file order; a top-down file is turned so the result is bottom-up too.
        uint32_t* target = out.data() + size_t(h.topDown ? h.height - 1 - r : r) * h.width;
        for (uint32_t x = 0; x < h.width; x++) {
            // In a 4-bit row the high half of a byte is the left pixel, so 0x3A gives index 3,
            // then 10.
            const uint32_t index = h.bitsPerPixel == 8 ? row[x]
                                   : (x & 1) == 0      ? uint32_t(row[x / 2] >> 4)
                                                       : uint32_t(row[x / 2] & 15);
            target[x] = palette[index];
        }
    }
    pixels.swap(out);
    width = int32_t(h.width);
    height = int32_t(h.height);
    return true;
}

bool ReadPalettedBmpPixels(const std::string& path, const TextureSourceDesc& key,
                           std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, kMaxBmpFileBytes, file)) return false;
    return DecodePalettedBmp(file, key, pixels, width, height);
}
