// The image kit: a small PNG reader and writer on libpng, with the kit's image
// record. Pixels are bottom-up rows of blue, green, red (and alpha) bytes.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct BMGImageStruct {
    uint32_t width;
    uint32_t height;
    uint8_t bitsPerPixel; // 24 or 32
    uint8_t* bits;
    uint16_t paletteSize;
    uint8_t bytesPerPaletteEntry;
    uint8_t* palette;
    uint32_t scanWidth; // bytes from one row to the next
    uint32_t flag;
    int16_t transparencyIndex;
};
#pragma pack(pop)

// Kit result codes.
enum BMGError : int32_t {
    BMG_OK = 0,
    BMG_ERR_OPEN_FILE = 1,
    BMG_ERR_INVALID_ARGUMENT = 2,
    BMG_ERR_OUT_OF_MEMORY = 3,
    BMG_ERR_PNG = 4,
    BMG_ERR_UNSUPPORTED = 5,
};

extern "C" {
// Clears the record: no pointers, transparency index -1.
void InitBMGImage(BMGImageStruct* image);
// Frees the pixels (and palette) that ReadPNG allocated and clears the record.
void FreeBMGImage(BMGImageStruct* image);
// Writes the 24- or 32-bit image as a PNG file, top row first.
int32_t WritePNG(const char* path, BMGImageStruct image);
// Reads a PNG file into 24-bit (no alpha) or 32-bit pixels.
int32_t ReadPNG(const char* path, BMGImageStruct* image);
}
