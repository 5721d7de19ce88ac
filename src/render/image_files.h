// Pictures to files: 24-bit BMP or PNG, 32-bit PNG, palettised BMP of a
// colour-index texture. Pixel buffers are bottom-up rows of blue, green, red
// (and alpha) bytes. Paths are extended in place with the extension they get.
#pragma once

#include <cstdint>
#include <string>

struct CachedTexture;

bool WriteRgbImageFile(std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t rowLength);
bool WriteRgbaPngFile(std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t rowLength);
bool SaveCITextureAsBmp(CachedTexture* entry, std::string& path, bool open, bool whole);
uint32_t FindPaletteIndex(const uint32_t* palette, uint32_t count, uint32_t color);

// True when the last characters of `path` are `ending`, in any letter case.
bool PathEndsWith(const std::string& path, const char* ending);
