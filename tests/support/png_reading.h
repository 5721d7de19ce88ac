// Reading PNG files in tests through libpng's own reader, apart from the image kit.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Top-down RGBA bytes of a PNG file; empty when it cannot be read.
inline std::vector<uint8_t> ReadPngRgba(const std::string& path, uint32_t& w, uint32_t& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    w = image.width;
    h = image.height;
    return out;
}
