/*
 * Turns 2D drawing records held in RDRAM into host structures. The read functions fetch raw bytes
 * through CopyFromRdram and return false before touching the output if that fails; the decode
 * functions then pick fields at fixed offsets through Half and Word, which assemble big-endian
 * values whatever the host's byte order. Coordinates that may be negative are cast to int16_t so
 * that their sign survives.
 */
#include "dlist/s2dex_records.h"

#include "shell/rdram_access.h"

namespace {

uint16_t Half(const uint8_t* b, uint32_t o) {
    return uint16_t(b[o] << 8 | b[o + 1]);
}
uint32_t Word(const uint8_t* b, uint32_t o) {
    return uint32_t(Half(b, o)) << 16 | Half(b, o + 2);
}

} // namespace

bool ReadObjectRecordPart(ObjectDrawRecord& record, uint32_t into, uint32_t address,
                          uint32_t length) {
    // Comparing length with the room left avoids a sum that could wrap: into 40 with length
    // 0xFFFFFFF8 would add up to 32 and seem to fit.
    if (into > sizeof record.bytes || length > sizeof record.bytes - into) return false;
    return CopyFromRdram(address, record.bytes + into, length);
}

BackgroundRecord DecodeBackgroundRecord(const uint8_t* b, bool scaled) {
    BackgroundRecord r{};
    r.imageX = Half(b, 0);
    r.imageW = Half(b, 2);
    r.frameX = int16_t(Half(b, 4));
    r.frameW = Half(b, 6);
    r.imageY = Half(b, 8);
    r.imageH = Half(b, 10);
    r.frameY = int16_t(Half(b, 12));
    r.frameH = Half(b, 14);
    r.imageAddress = Word(b, 16);
    r.format = b[22];
    r.size = b[23];
    r.paletteNumber = Half(b, 24);
    if (scaled) {
        r.scaleW = Half(b, 28);
        r.scaleH = Half(b, 30);
    }
    return r;
}

bool ReadBackgroundRecord(uint32_t address, bool scaled, BackgroundRecord& out) {
    // Sized for the longer form; the copy form fills the first 26 bytes, and decoding with scaled
    // false reads no further.
    uint8_t bytes[kBackgroundScaledSize] = {};
    if (!CopyFromRdram(address, bytes, scaled ? kBackgroundScaledSize : kBackgroundCopySize))
        return false;
    out = DecodeBackgroundRecord(bytes, scaled);
    return true;
}

Sprite2DRecord DecodeSprite2DRecord(const uint8_t* b) {
    Sprite2DRecord r{};
    r.imageAddress = Word(b, 0);
    r.paletteAddress = Word(b, 4);
    r.stride = int16_t(Half(b, 8));
    r.width = int16_t(Half(b, 10));
    r.height = int16_t(Half(b, 12));
    r.format = b[14];
    r.size = b[15];
    r.firstS = int16_t(Half(b, 16));
    r.firstT = int16_t(Half(b, 18));
    return r;
}

bool ReadSprite2DRecord(const Sprite2DState& state, Sprite2DRecord& out) {
    if (state.record == nullptr) return false;
    uint8_t bytes[kSprite2DRecordSize];
    uint32_t address = 0;
    if (RdramOffsetOf(state.record, address)) {
        if (!CopyFromRdram(address, bytes, kSprite2DRecordSize)) return false;
    } else {
        // A copy in RDRAM's word layout.
        for (uint32_t i = 0; i < kSprite2DRecordSize; i++)
            bytes[i] = state.record[i ^ 3];
    }
    out = DecodeSprite2DRecord(bytes);
    return true;
}
