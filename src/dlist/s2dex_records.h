// Console records of 2D drawing: the S2DEX object and background records, the object
// matrix, and the Sprite2D state and record.
#pragma once

#include <cstdint>

// An object texture record (bytes 0-23) followed by an object sprite record (24-47),
// copied out of RDRAM in the console's byte order.
struct ObjectDrawRecord {
    uint8_t bytes[48];

    uint8_t Byte(uint32_t offset) const { return bytes[offset]; }
    uint16_t Half(uint32_t offset) const {
        return uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
    }
    uint32_t Word(uint32_t offset) const { return uint32_t(Half(offset)) << 16 | Half(offset + 2); }

    // Texture part.
    uint32_t TextureType() const { return Word(0); }
    uint32_t ImageAddress() const { return Word(4); }       // segmented
    uint16_t PaletteFirstField() const { return Half(8); }  // first entry + 256
    uint16_t PaletteCountField() const { return Half(10); } // entries - 1
    uint16_t TileWidthField() const { return Half(10); }
    uint16_t LineOrHeightField() const { return Half(12); } // block: line; tile: height
    // Sprite part.
    int16_t ObjX() const { return int16_t(Half(24)); } // 10.2
    uint16_t ScaleW() const { return Half(26); }       // 5.10
    uint16_t ImageW() const { return Half(28); }       // 10.5
    int16_t ObjY() const { return int16_t(Half(32)); } // 10.2
    uint16_t ScaleH() const { return Half(34); }       // 5.10
    uint16_t ImageH() const { return Half(36); }       // 10.5
    uint16_t ImageTmem() const { return Half(42); }    // 64-bit words
    uint8_t Format() const { return Byte(44); }
    uint8_t Size() const { return Byte(45); }
    uint8_t PaletteNumber() const { return Byte(46); }
    uint8_t Flags() const { return Byte(47); } // 0x01 flip s, 0x10 flip t
};

constexpr uint32_t kObjectTextureBlock = 0x00001033;
constexpr uint32_t kObjectTextureTile = 0x00FC1034;
constexpr uint32_t kObjectTexturePalette = 0x00000030;
constexpr uint32_t kObjectRecordSize = 24;
constexpr uint32_t kObjectSpriteOffset = 24;
constexpr uint8_t kObjectFlipS = 0x01, kObjectFlipT = 0x10;

// Copies `length` bytes of RDRAM at `address` into the record from byte `into` on;
// false, with nothing copied, when they do not lie wholly inside RDRAM or the record.
bool ReadObjectRecordPart(ObjectDrawRecord& record, uint32_t into, uint32_t address,
                          uint32_t length);

// A background record of the copy form, or of the one-cycle form with its scales.
struct BackgroundRecord {
    uint16_t imageX;       // 10.5
    uint16_t imageW;       // 10.2
    int16_t frameX;        // 10.2
    uint16_t frameW;       // 10.2
    uint16_t imageY;       // 10.5
    uint16_t imageH;       // 10.2
    int16_t frameY;        // 10.2
    uint16_t frameH;       // 10.2
    uint32_t imageAddress; // segmented
    uint8_t format, size;
    uint16_t paletteNumber;
    uint16_t scaleW, scaleH; // 5.10, one-cycle form only (0 in the copy form)
};

// Bytes of each form that are read.
constexpr uint32_t kBackgroundCopySize = 26;
constexpr uint32_t kBackgroundScaledSize = 32;

// Decodes console-order bytes (26 of the copy form, 32 of the one-cycle form).
BackgroundRecord DecodeBackgroundRecord(const uint8_t* bytes, bool scaled);
// The record at `address`; false when it does not lie wholly inside RDRAM.
bool ReadBackgroundRecord(uint32_t address, bool scaled, BackgroundRecord& out);

// The S2DEX 2D object matrix.
struct ObjectMatrix {
    float A, B, C, D;
    float X, Y;
    float baseScaleX, baseScaleY;
};
extern ObjectMatrix g_objectMatrix;
// RDRAM address of the object texture record of the last object load command.
extern uint32_t g_lastObjectTexture;

// The Sprite2D variant's state: screen position, scales, flips and the record.
struct Sprite2DState {
    int16_t x, y;
    float scaleX, scaleY;
    uint8_t flipX, flipY;
    // Host bytes of the 24-byte Sprite2D record in RDRAM's word layout (16-bit fields at
    // offset ^ 2, bytes at offset ^ 3): inside RDRAM, or a copy made by a command.
    const uint8_t* record;
};
extern Sprite2DState g_spriteState;

struct Sprite2DRecord {
    uint32_t imageAddress;   // segmented
    uint32_t paletteAddress; // segmented
    int16_t stride;          // texels per image row
    int16_t width, height;
    uint8_t format, size;
    int16_t firstS, firstT;
};
constexpr uint32_t kSprite2DRecordSize = 24;

// Decodes 24 console-order bytes.
Sprite2DRecord DecodeSprite2DRecord(const uint8_t* bytes);
// The state's record; false when there is none or it runs past the end of RDRAM.
bool ReadSprite2DRecord(const Sprite2DState& state, Sprite2DRecord& out);
