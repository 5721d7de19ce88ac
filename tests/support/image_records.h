// Console-order records for the image-drawing tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "dlist/s2dex_records.h"

inline void PutHalf(uint8_t* b, uint32_t o, uint32_t v) {
    b[o] = uint8_t(v >> 8);
    b[o + 1] = uint8_t(v);
}
inline void PutWord(uint8_t* b, uint32_t o, uint32_t v) {
    PutHalf(b, o, v >> 16);
    PutHalf(b, o + 2, v & 0xFFFF);
}

// The fields of an object texture and sprite record, in their units.
struct ObjectFields {
    uint32_t type = kObjectTextureTile;
    uint32_t image = 0x00120000;
    uint16_t widthField = 0, heightField = 0; // offsets 10 and 12
    int16_t objX = 0, objY = 0;               // 10.2
    uint16_t scaleW = 1024, scaleH = 1024;    // 5.10
    uint16_t imageW = 0, imageH = 0;          // 10.5
    uint16_t tmem = 0;
    uint8_t format = 0, size = 2, palette = 0, flags = 0;
};

inline ObjectDrawRecord MakeObject(const ObjectFields& f) {
    ObjectDrawRecord r{};
    PutWord(r.bytes, 0, f.type);
    PutWord(r.bytes, 4, f.image);
    PutHalf(r.bytes, 10, f.widthField);
    PutHalf(r.bytes, 12, f.heightField);
    PutHalf(r.bytes, 24, uint16_t(f.objX));
    PutHalf(r.bytes, 26, f.scaleW);
    PutHalf(r.bytes, 28, f.imageW);
    PutHalf(r.bytes, 32, uint16_t(f.objY));
    PutHalf(r.bytes, 34, f.scaleH);
    PutHalf(r.bytes, 36, f.imageH);
    PutHalf(r.bytes, 42, f.tmem);
    r.bytes[44] = f.format;
    r.bytes[45] = f.size;
    r.bytes[46] = f.palette;
    r.bytes[47] = f.flags;
    return r;
}

// A background of `width` x `height` texels drawn into a frame of the same size at (0, 0).
inline BackgroundRecord MakeBackground(uint32_t width, uint32_t height, uint32_t image = 0x100000,
                                       uint8_t format = 0, uint8_t size = 2) {
    BackgroundRecord b{};
    b.imageW = uint16_t(width * 4);
    b.imageH = uint16_t(height * 4);
    b.frameW = uint16_t(width * 4);
    b.frameH = uint16_t(height * 4);
    b.imageAddress = image;
    b.format = format;
    b.size = size;
    b.scaleW = b.scaleH = 1024;
    return b;
}
