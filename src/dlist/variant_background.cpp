// Backgrounds drawn from the geometry commands' background forms, and the YUV pictures
// one game decodes straight into its colour image.
#include "dlist/variant_background.h"

#include "backend/frame_buffer_writeback.h"
#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/s2dex_records.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"

namespace {

constexpr uint32_t kFormatYuv = 1;
constexpr int32_t kYuvGameHack = 25;

uint32_t Channel5(float value) {
    // Written as a negated comparison so that NaN also gives 0; converting NaN or a negative float
    // to unsigned is undefined.
    if (!(value > 0)) return 0;
    return value >= 31 ? 31 : uint32_t(value);
}

// The RDRAM address of byte `offset` past `base`, when the span of `length` bytes lies
// inside RDRAM.
bool AddressInRdram(int64_t base, int64_t offset, uint32_t length, uint32_t& address) {
    // Signed 64-bit arithmetic makes a negative position show up as below zero instead of wrapping
    // to a large address.
    const int64_t at = base + offset;
    if (at < 0 || at + length > int64_t(g_rdramSize)) return false;
    address = uint32_t(at);
    return true;
}

} // namespace

void DrawBackgroundRectangle(const uint32_t* command) {
    // Both conditions are needed: the same game with another format in tile 7 takes the sprite
    // path below.
    if (g_gameHackId == kYuvGameHack && g_tiles[7].format == kFormatYuv) {
        DecodeYuvBlock(int32_t(g_objectMatrix.X), int32_t(g_objectMatrix.Y), 16, 16);
        return;
    }
    ObjectDrawRecord record{};
    if (!ReadObjectRecordPart(record, kObjectSpriteOffset, SegmentedToPhysical(command[1]),
                              kObjectRecordSize))
        return;
    const uint32_t tile = g_rsp.currentTile;
    BindDrawTextures();
    // The image sizes have five fraction bits, so 512 becomes 16 texels.
    g_pRender->DrawObjectSpriteWithMatrix(record, 0, tile, 0, 0, float(record.ImageW() >> 5),
                                          float(record.ImageH() >> 5));
}

void Type14DrawBackground(const uint32_t*) {
    BindDrawTextures();
    const TileTextureInfo& tile0 = g_tileTextures[0];
    // Going through int32_t keeps the bits of a negative position; converting a negative float
    // straight to unsigned is undefined.
    TexRectToN64FrameBuffer_16b(uint32_t(int32_t(g_objectMatrix.X)),
                                uint32_t(int32_t(g_objectMatrix.Y)), tile0.width, tile0.height,
                                g_rsp.currentTile);
}

uint16_t ConvertYuvToRgba16(int32_t y, int32_t u, int32_t v) {
    // Dividing by 8 brings 0..255 down to the 5-bit range. With y 128 and u and v 128 each channel
    // is 16, which packs to 0x8421; y 255 gives 31.875, cut to 31.
    const float r = (y + 1.370705f * (v - 128)) / 8;
    const float g = (y - 0.698001f * (v - 128) - 0.337633f * (u - 128)) / 8;
    const float b = (y + 1.732446f * (u - 128)) / 8;
    return uint16_t(Channel5(r) << 11 | Channel5(g) << 6 | Channel5(b) << 1 | 1);
}

void DecodeYuvBlock(int32_t x, int32_t y, uint32_t pixels, uint32_t rows) {
    // Two pixels share four bytes, so a width of 16 takes 32 bytes per line.
    const int64_t lineBytes = int64_t(g_textureImage.width >> 1) * 4;
    const int64_t imageWidth = g_colorImage.width;
    for (uint32_t r = 0; r < rows; r++) {
        const int64_t source = int64_t(g_textureImage.address) + r * lineBytes;
        // Counted in pixels from the start of the colour image: x 10, y 2 in a 320-wide image is
        // pixel 650, byte 1300.
        const int64_t firstPixel = (int64_t(y) + r) * imageWidth + x;
        for (uint32_t i = 0; i < pixels; i += 2) {
            uint32_t from;
            // A pair that cannot be read leaves its two destination pixels unchanged.
            if (!AddressInRdram(source, int64_t(i / 2) * 4, 4, from)) continue;
            const uint32_t word = ReadRdramWord(from); // U, Y0, V, Y1
            const int32_t u = int32_t(word >> 24), y0 = int32_t((word >> 16) & 0xFF),
                          v = int32_t((word >> 8) & 0xFF), y1 = int32_t(word & 0xFF);
            const int32_t luma[2] = {y0, y1};
            // Both pixels use the pair's single u and v. The second test matters for an odd pixel
            // count, where the last word supplies only y0.
            for (uint32_t k = 0; k < 2 && i + k < pixels; k++) {
                uint32_t to;
                if (!AddressInRdram(int64_t(g_colorImage.address), (firstPixel + i + k) * 2, 2, to))
                    continue;
                WriteRdramHalf(to, ConvertYuvToRgba16(luma[k], u, v));
            }
        }
    }
}
