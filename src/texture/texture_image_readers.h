// Reading hi-res texture images: the header of a PNG or BMP file, PNG pixels
// through the image kit and palettised BMP pixels through the texture's palette.
// Pixel buffers are bottom-up rows (the first row is the picture's bottom row).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextureSourceDesc;

// Larger images are refused: no device texture of this system is wider or higher.
constexpr uint32_t kMaxHiResImageSide = 4096;

enum class ImageFileFormat {
    Unknown,
    Paletted, // 4- or 8-bit uncompressed BMP
    Rgb,      // PNG read as blue, green, red
    Rgba,     // PNG read as blue, green, red, alpha
};

struct ImageFileInfo {
    uint32_t width = 0, height = 0;
    ImageFileFormat format = ImageFileFormat::Unknown;
};

// Size and pixel format from the file's headers; false for files that are no
// readable PNG or BMP, or whose sides are 0 or above kMaxHiResImageSide.
bool ReadImageFileInfo(const std::string& path, ImageFileInfo& info);

// Bottom-up rows of `bitsPerPixel` / 8 bytes a pixel (24: blue, green, red; 32: and
// alpha), tightly packed. False when the file is missing or unreadable, too large,
// or not of that depth.
bool ReadPngPixels(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width,
                   int32_t& height, int32_t bitsPerPixel);

// A 4- or 8-bit uncompressed BMP whose indexes select entries of the texture's own
// N64 palette: 32-bit A8R8G8B8 texels, rows in file order. Indexes beyond the
// texture's palette (16 or 256 entries) take the file's own palette entry as it is
// stored (0 when the file has no such entry).
bool ReadPalettedBmpPixels(const std::string& path, const TextureSourceDesc& key,
                           std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// The same over a BMP file held in memory.
bool DecodePalettedBmp(const std::vector<uint8_t>& file, const TextureSourceDesc& key,
                       std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
