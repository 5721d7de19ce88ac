/*
 * Builds the texture cache's request for each kind of image held in RDRAM.
 * CurrentImageRequestContext gathers the machine state, and the builders then read only that
 * context and their record. Each starts from BaseRequest, derives size and line pitch from its
 * record's own encoding, and passes them to Complete for checking and filling. The caller's `out`
 * is assigned only after Complete succeeds, so a refused request leaves it unchanged.
 */
#include "render/image_requests.h"

#include <cmath>
#include <limits>

#include "backend/render_texture_records.h"
#include "dlist/tmem.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

constexpr uint32_t kRgbaPalette = 0x8000;

// Format and size are cut to 3 and 2 bits, which keeps the later shifts by `size` in range. The
// palette starts as the context's copy; some builders move or replace it.
TextureSourceDesc BaseRequest(const ImageRequestContext& c, uint32_t format, uint32_t size) {
    TextureSourceDesc d{};
    d.format = format & 7;
    d.size = size & 3;
    d.tlutType = kRgbaPalette;
    d.palette = c.palette;
    d.tile = -1;
    return d;
}

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Truncation of a float result to 32 bits; false when it does not fit.
bool TruncateToInt32(double v, int64_t& out) {
    // NaN and infinities have to go first: NaN would pass both range comparisons below, and
    // converting it to an integer is undefined.
    if (!std::isfinite(v)) return false;
    const double t = std::trunc(v);
    if (t < double(std::numeric_limits<int32_t>::min()) ||
        t > double(std::numeric_limits<int32_t>::max()))
        return false;
    out = int64_t(t);
    return true;
}

// Fills size, pitch and source; false for an empty image, or one whose lines
// (address + pitch x height) leave RDRAM.
bool Complete(const ImageRequestContext& c, uint64_t address, int64_t width, int64_t height,
              int64_t pitch, TextureSourceDesc& d, bool boundTest = true) {
    // The 32-bit limits come before the multiplication below, so pitch * height cannot overflow 64
    // bits.
    if (width <= 0 || height <= 0 || !FitsInt32(width) || !FitsInt32(height) || !FitsInt32(pitch))
        return false;
    if (address > 0xFFFFFFFFu) return false;
    // An image may end exactly at the end of RDRAM: with 0x400000 bytes, 240 lines of 640 bytes at
    // 0x3DA800 are accepted, and one more line is refused.
    if (boundTest && (address >= c.rdramSize || int64_t(address) + pitch * height > c.rdramSize))
        return false;
    d.address = uint32_t(address);
    d.width = d.convertWidth = uint32_t(width);
    d.height = d.convertHeight = uint32_t(height);
    d.pitch = int32_t(pitch);
    // Without the bound test the address may lie outside RDRAM; the request is still filled, but
    // with a null source.
    d.source = c.rdram != nullptr && address < c.rdramSize ? c.rdram + address : nullptr;
    return true;
}

// Bytes per line of `width` texels of size code `size`.
int64_t LineBytes(int64_t width, uint32_t size) {
    // Size code 0 packs two texels into a byte and needs its own case, as the shift would be by
    // -1. Codes 1, 2 and 3 take 1, 2 and 4 bytes, so 320 texels of code 2 make 640 bytes.
    return size == 0 ? width / 2 : width << (size - 1);
}

// 4-bit textures read the 16 entries of their palette number from the copy.
void SelectPaletteNumber(const ImageRequestContext& c, uint32_t number, TextureSourceDesc& d) {
    // The number is stored whole, but only its low 4 bits move the pointer: number 3 starts at
    // entry 48. With fullTmem the pointer stays at the start of the palette.
    d.paletteNumber = number;
    if (d.size == 0 && !c.fullTmem && d.palette != nullptr) d.palette += 16 * (number & 15);
}

// A 10.5 field of 0x8000 or more counts as 0x10000 - field.
uint32_t Magnitude(uint16_t field) {
    // For example 0xFFE0 becomes 0x20, which is one texel after the shift by 5.
    return field >= 0x8000 ? 0x10000u - field : field;
}

} // namespace

uint32_t ImageRequestContext::Segmented(uint32_t w) const {
    // Bits 24 to 27 choose the segment and the low 24 bits are the offset, so 0x06001000 gives
    // segments[6] + 0x1000. Without a table the base is 0.
    return (w & 0x00FFFFFF) + (segments != nullptr ? segments[(w >> 24) & 0xF] : 0);
}

ImageRequestContext CurrentImageRequestContext() {
    // Numbers are copied, but RDRAM, the segment table and the palette are held by pointer, so
    // later changes to them show through an existing context.
    ImageRequestContext c;
    c.rdram = g_rdram.bytes;
    c.rdramSize = g_rdramSize;
    c.segments = g_rsp.segmentTable;
    c.palette = g_tlutCopy;
    c.gameHackId = g_gameHackId;
    c.enableHacks = g_pluginOptions.EnableHacks != 0;
    c.fullTmem = g_pluginOptions.fullTmemEffective != 0;
    c.colorImage = g_colorImage;
    c.viOrigin = g_hostInfo.viOrigin != nullptr ? *g_hostInfo.viOrigin : 0;
    c.viWidth = g_hostInfo.viWidth != nullptr ? *g_hostInfo.viWidth : 0;
    c.n64Width = g_displayState.n64WidthPixels;
    c.n64Height = g_displayState.n64HeightPixels;
    return c;
}

bool MakeRdramFrameBufferRequest(const ImageRequestContext& c, bool useViOrigin, uint32_t left,
                                 uint32_t top, uint32_t width, uint32_t height,
                                 TextureSourceDesc& out) {
    // A VI line is taken as 2 bytes per pixel, matching size code 2 in the request below.
    const uint64_t viLine = 2 * uint64_t(c.viWidth);
    if (useViOrigin && viLine < c.viOrigin) {
        TextureSourceDesc d = BaseRequest(c, 0, 2);
        // The image starts one line before the VI origin: width 320 and origin 0x200280 give
        // 0x200000. The mask wraps the origin into RDRAM and assumes a power-of-two size. Wrapping
        // can leave less than one line in front, hence the test for a negative address.
        const int64_t address = int64_t(c.viOrigin & (c.rdramSize - 1)) - int64_t(viLine);
        if (address < 0 ||
            !Complete(c, uint64_t(address), c.n64Width, c.n64Height, int64_t(viLine), d))
            return false;
        out = d;
        return true;
    }
    const ImageDescriptor& image = c.colorImage;
    TextureSourceDesc d = BaseRequest(c, image.format, image.size);
    // Without a rectangle the whole colour image is asked for, its height taken as three quarters
    // of the width: 320 gives 240.
    int64_t w = image.width, h = (int64_t(image.width) * 3) >> 2;
    if (width != 0 && height != 0) {
        if (!FitsInt32(left) || !FitsInt32(top)) return false;
        d.left = int32_t(left);
        d.top = int32_t(top);
        w = width;
        h = height;
    }
    // The pitch follows the image's full width even for a narrower rectangle, since lines in
    // memory lie that far apart.
    if (!Complete(c, c.Segmented(image.address), w, h, LineBytes(image.width, d.size), d))
        return false;
    out = d;
    return true;
}

bool MakeRenderTextureRequest(const ImageRequestContext& c, const RenderTextureRecord& texture,
                              TextureSourceDesc& out) {
    TextureSourceDesc d = BaseRequest(c, texture.image.format, texture.image.size);
    const int64_t width = texture.imageWidth;
    // The bound test is off, so a render texture whose address lies outside RDRAM still gets a
    // request, with no source bytes.
    if (!Complete(c, c.Segmented(texture.image.address), width, texture.imageHeight,
                  LineBytes(width, d.size), d, false))
        return false;
    out = d;
    return true;
}

bool MakeSprite2DRequest(const ImageRequestContext& c, const Sprite2DRecord& sprite, float scaleX,
                         float scaleY, TextureSourceDesc& out) {
    TextureSourceDesc d = BaseRequest(c, sprite.format, sprite.size);
    // The palette is read from RDRAM in place; texels of 4 and 8 bits need all of it.
    const uint32_t paletteAddress = c.Segmented(sprite.paletteAddress);
    // 16 or 256 entries of 2 bytes. The 64-bit type also keeps the end address below from
    // wrapping.
    const uint64_t paletteBytes = d.size == 0 ? 32 : 512;
    const bool paletteInside = c.rdram != nullptr && (paletteAddress & 1) == 0 &&
                               paletteAddress + paletteBytes <= c.rdramSize;
    // Texels of 16 and 32 bits go on without a palette, with a null pointer.
    if (d.size <= 1 && !paletteInside) return false;
    d.palette =
        paletteInside ? reinterpret_cast<const uint16_t*>(c.rdram + paletteAddress) : nullptr;
    int64_t width = sprite.width, height = sprite.height;
    int64_t left = sprite.firstS, top = sprite.firstT;
    // The stride counts texels. Multiplying before halving handles 4-bit texels without fractions:
    // stride 64 gives 32 bytes at size 0 and 128 at size 2.
    int64_t pitch = (int64_t(sprite.stride) * (int64_t(1) << d.size)) >> 1;
    // Game 10 asks for an already reduced image. With scaleY 2, height 64 becomes 32 and pitch 128
    // becomes 256, so every second line is read over the same span of memory.
    if (c.gameHackId == 10) {
        if (!(scaleX != 0 && scaleY != 0)) return false;
        if (!TruncateToInt32(double(float(width) / scaleX), width) ||
            !TruncateToInt32(double(float(left) / scaleX), left) ||
            !TruncateToInt32(double(float(height) / scaleY), height) ||
            !TruncateToInt32(double(float(top) / scaleY), top) ||
            !TruncateToInt32(double(float(pitch) * scaleY), pitch))
            return false;
    }
    d.left = int32_t(left);
    d.top = int32_t(top);
    if (!Complete(c, c.Segmented(sprite.imageAddress), width, height, pitch, d)) return false;
    out = d;
    return true;
}

bool MakeBackgroundRequest(const ImageRequestContext& c, const BackgroundRecord& background,
                           bool scaled, TextureSourceDesc& out) {
    TextureSourceDesc d = BaseRequest(c, background.format, background.size);
    SelectPaletteNumber(c, background.paletteNumber, d);
    int64_t width = background.imageW >> 2, height = background.imageH / 4;
    const ImageDescriptor& image = c.colorImage;
    // The counterpart of the reshaping in PlaceUnscaledBackground, tested on the image's width
    // instead of the frame's. A 512 x 240 image at VI width 320 becomes 320 x 384.
    if (!scaled && c.enableHacks && image.width == 512 && background.format == image.format &&
        background.size == image.size && width == 512) {
        const int64_t vi = c.viWidth & 0xFFF;
        if (vi == 0) return false;
        width = vi;
        height = height * 512 / vi;
    }
    if (scaled) d.clampS = d.clampT = 1;
    // Lines are rounded down to whole 8-byte words: 300 texels of 8 bits give 296 bytes.
    const int64_t pitch = ((width << d.size) >> 1) & ~int64_t(7);
    if (!Complete(c, c.Segmented(background.imageAddress), width, height, pitch, d)) return false;
    out = d;
    return true;
}

bool MakeObjectTextureRequest(const ImageRequestContext& c, const ObjectDrawRecord& object,
                              TextureSourceDesc& out) {
    TextureSourceDesc d = BaseRequest(c, object.Format(), object.Size());
    SelectPaletteNumber(c, object.PaletteNumber(), d);
    // The TMEM field counts 8-byte words. The sum is 64 bits wide so that Complete sees an address
    // past 32 bits instead of a wrapped one.
    const uint64_t address = uint64_t(c.Segmented(object.ImageAddress())) + 8u * object.ImageTmem();
    int64_t width = 0, height = 0, pitch = 0;
    if (object.TextureType() == kObjectTextureBlock) {
        width = Magnitude(object.ImageW()) >> 5;
        height = Magnitude(object.ImageH()) >> 5;
        // A line field of 1 or less gives no pitch.
        const int64_t line = object.LineOrHeightField();
        if (line <= 1) return false;
        // The line field less 1 divides 2047 to give words per line: 257 gives 2047 / 256 = 7
        // words, or 56 bytes.
        pitch = (2047 / (line - 1)) * 8;
    } else if (object.TextureType() == kObjectTextureTile) {
        // The field plus 1, over 4, is a count of 8-byte words, each holding 16 texels at size 0
        // down to 2 at size 3. A field of 31 at size 1 gives 8 words, so 64 texels and a pitch of
        // 64 bytes.
        width = int64_t((object.TileWidthField() + 1) >> 2) << (4 - d.size);
        height = (object.LineOrHeightField() + 1) >> 2;
        pitch = LineBytes(width, d.size);
    } else {
        return false;
    }
    if (!Complete(c, address, width, height, pitch, d)) return false;
    out = d;
    return true;
}
