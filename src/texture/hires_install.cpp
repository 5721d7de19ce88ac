// Installing a hi-res image as a cached texture's enhanced texture.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "backend/graphics_factory.h"
#include "texture/device_texture.h"
#include "texture/hires_textures.h"
#include "texture/texel_conversions.h"
#include "texture/texture_cache.h"
#include "texture/texture_file_names.h"
#include "texture/texture_image_readers.h"

namespace {

constexpr uint32_t kFormatI = 4;
// Upper limit for a mask after the scale shift is added; beyond it the mirror step is skipped.
constexpr uint32_t kLargestMask = 15;

// Bottom-up rows of A8R8G8B8 texels.
struct LoadedImage {
    // Packed without padding: row r starts at texel r * width, and row 0 is the bottom of the
    // picture.
    std::vector<uint32_t> texels;
    int32_t width = 0, height = 0;
};

// Builds texels from a 24-bit colour picture and an optional alpha picture of exactly the same
// size. The image is written only after the reads and the size check succeed, so a failure leaves
// it empty.
bool LoadRgbWithAlpha(const TextureFileRecord& record, const CachedTexture* entry,
                      const std::string& name, const std::string& alphaName, LoadedImage& image) {
    std::vector<uint8_t> colour, alpha;
    int32_t width = 0, height = 0;
    if (!ReadPngPixels(name, colour, width, height, 24)) return false;
    if (record.hasAlphaFile) {
        int32_t alphaWidth = 0, alphaHeight = 0;
        if (!ReadPngPixels(alphaName, alpha, alphaWidth, alphaHeight, 24)) return false;
        if (alphaWidth != width || alphaHeight != height) return false;
    }
    const bool intensity = entry->key.format == kFormatI;
    image.texels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < image.texels.size(); i++) {
        const uint8_t* p = &colour[3 * i];
        // Alpha comes from the first byte of the alpha picture's pixel if there is one. Otherwise
        // intensity textures reuse the colour byte passed as red, and the rest become opaque.
        const uint32_t a = record.hasAlphaFile ? alpha[3 * i] : intensity ? p[2] : 255;
        image.texels[i] = PackArgb8888(a, p[2], p[1], p[0]);
    }
    image.width = width;
    image.height = height;
    return true;
}

// Picks the reader by file type; types other than the RGB PNG and the paletted BMP are read as
// 32-bit PNG pixels and copied over unchanged.
bool LoadRecordImage(const TextureFileRecord& record, const CachedTexture* entry,
                     const std::string& name, const std::string& alphaName, LoadedImage& image) {
    bool loaded = false;
    if (record.fileType == kTextureFileRgbPng) {
        loaded = LoadRgbWithAlpha(record, entry, name, alphaName, image);
    } else if (record.fileType == kTextureFilePalettedBmp) {
        loaded = ReadPalettedBmpPixels(name, entry->key, image.texels, image.width, image.height);
    } else {
        std::vector<uint8_t> bytes;
        loaded = ReadPngPixels(name, bytes, image.width, image.height, 32);
        if (loaded) {
            image.texels.resize(bytes.size() / 4);
            std::memcpy(image.texels.data(), bytes.data(), image.texels.size() * 4);
        }
    }
    // The picture must still be the one the scan measured.
    return loaded && image.width == record.imageWidth && image.height == record.imageHeight;
}

// Keeps the top four bits of each channel: 0x80FF4020 yields 8, 15, 4 and 2.
uint16_t To4444(uint32_t c) {
    return PackArgb4444(c >> 28, (c >> 20) & 15, (c >> 12) & 15, (c >> 4) & 15);
}

// Copies the picture upright into the texture and fills the rest of the surface.
bool FillReplacement(DeviceTexture* texture, const LoadedImage& image, const TextureSourceDesc& key,
                     uint32_t shift) {
    TextureLockInfo info{};
    if (!texture->Lock(info)) return false;
    const uint32_t bpt = texture->GetBytesPerTexel();
    const TexelSurface view = TexelSurface::FromLock(info, bpt);
    const uint32_t width = uint32_t(image.width), height = uint32_t(image.height);
    // Checked before the first write, since the row loop relies on the whole picture fitting and
    // does not clip it.
    if (!view.IsUsable() || view.width < width || view.height < height) {
        texture->Unlock(info);
        return false;
    }
    for (uint32_t r = 0; r < height; r++) {
        const uint32_t* source = image.texels.data() + size_t(r) * width;
        const uint32_t y = height - 1 - r; // the picture's bottom row is the last texture row
        if (uint32_t* row = view.Row32(y)) {
            std::memcpy(row, source, size_t(width) * 4);
        } else if (uint16_t* row16 = view.Row16(y)) {
            for (uint32_t x = 0; x < width; x++)
                row16[x] = To4444(source[x]);
        }
    }
    // The extension helpers take raw pixels and a stride in texels, not the checked view, so the
    // limits have to be tested here.
    const uint32_t stride = uint32_t(view.pitch) / bpt;
    uint32_t filledWidth = width, filledHeight = height;
    // Mirrors when the key is twice as wide as its converted part. With key.width 64, convertWidth
    // 32, maskS 5 and shift 1, a 64-texel picture is mirrored to 128 texels using mask 6, provided
    // the surface is that wide.
    if (key.width / key.convertWidth == 2 && key.maskS + shift <= kLargestMask &&
        2 * width <= view.width) {
        TextureCache::ExtendByMirror(view.pixels, width, key.maskS + shift, 2 * width, stride,
                                     height, 0, bpt);
        filledWidth = 2 * width;
    }
    if (key.height / key.convertHeight == 2 && key.maskT + shift <= kLargestMask &&
        2 * height <= view.height) {
        TextureCache::ExtendByMirror(view.pixels, height, key.maskT + shift, 2 * height, stride, 0,
                                     1, bpt);
        filledHeight = 2 * height;
    }
    // Clamp what is left of every filled row, then the rows below.
    if (filledWidth < view.width)
        TextureCache::ExtendByClamp(view.pixels, filledWidth, view.width, stride, filledHeight, 0,
                                    bpt);
    if (filledHeight < view.height)
        TextureCache::ExtendByClamp(view.pixels, filledHeight, view.height, stride, 0, 1, bpt);
    texture->Unlock(info);
    return true;
}

// Turns an exception from the factory into null, so the caller has one failure to test for.
DeviceTexture* MakeReplacementTexture(uint32_t width, uint32_t height) {
    try {
        return GetGraphicsFactory()->MakeTexture(width, height, 0);
    } catch (...) {
        return nullptr;
    }
}

// Pictures that depend on a palette are accepted only for palettised textures, and plain RGB or
// RGBA ones only for the others.
bool FitsPalettisedTexture(int32_t type, bool palettised) {
    if (palettised)
        return type == kTextureFilePalettedBmp || type == kTextureFilePaletteRgbaPng ||
               type == kTextureFileAllPalettesPng;
    return type == kTextureFileRgbPng || type == kTextureFileRgbaPng;
}

} // namespace

// Looks up the picture for a cached texture, loads it and attaches it as the enhanced texture. An
// early return after the lookup leaves the entry without an enhanced texture, never with a
// half-filled one.
void InstallHiResReplacement(CachedTexture* entry) {
    if (entry == nullptr || entry->hiResChecked) return;
    // The entry owns its enhanced texture, so the old one is destroyed before a replacement is
    // sought; deleting null does nothing.
    delete entry->enhancedTexture;
    entry->enhancedTexture = nullptr;
    entry->enhancementState = 0;
    // Whatever happens below, this entry is looked up once until it is converted again.
    entry->hiResChecked = 1;

    int32_t indexWithoutPalette = -1;
    const int32_t index = FindTextureFileRecord(g_hiResList, entry, indexWithoutPalette, false);
    if (index < 0) return;
    TextureFileRecord& record = *g_hiResList.GetValueAt(index);
    const TextureSourceDesc& key = entry->key;
    // A negative scaleShift has to be refused before it is converted to unsigned and used as a
    // shift count.
    if (record.loadFailed || record.folder == nullptr || record.scaleShift < 0 ||
        !FitsPalettisedTexture(record.fileType, IsPalettisedTexture(key)))
        return;

    const uint32_t shift = uint32_t(record.scaleShift);
    LoadedImage image;
    try {
        const std::string stem =
            record.folder +
            FormatTextureFileStem(CurrentTextureGameName(), entry->crc, key.format, key.size);
        if (!LoadRecordImage(record, entry, stem + record.fileSuffix, stem + record.alphaSuffix,
                             image)) {
            // Marked on the shared record, so other entries that match the same file do not try to
            // read it again.
            record.loadFailed = 1;
            return;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so the record is not marked and
        // another entry may still load it.
        return;
    }

    // The texture covers the whole key size at the picture's scale: a 32x32 key with shift 2 makes
    // 128x128.
    DeviceTexture* texture = MakeReplacementTexture(key.width << shift, key.height << shift);
    if (texture == nullptr) return;
    if (!FillReplacement(texture, image, key, shift)) {
        delete texture;
        return;
    }
    texture->UpdateFillFlags();
    texture->enhanced = 1;
    // Attached only once it is completely filled; from here on the entry owns it.
    entry->enhancedTexture = texture;
    entry->enhancementState = 11;
}
