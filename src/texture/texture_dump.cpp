// Dumping converted textures into the game's dump folders.
#include <string>

#include "render/image_files.h"
#include "render/render.h"
#include "shell/messages.h"
#include "shell/platform.h"
#include "texture/device_texture.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"
#include "texture/texture_file_names.h"

namespace {

constexpr uint32_t kFormatI = 4;
constexpr int32_t kColourChannels = 0, kAlphaChannel = 1, kAllChannels = 2;

// True when every texel of the convert rectangle has full alpha (or the texture
// cannot be read).
bool AlphaIsOpaque(DeviceTexture* texture, uint32_t width, uint32_t height) {
    TextureLockInfo info{};
    if (!texture->Lock(info)) return true;
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    // ANDing keeps a cleared bit cleared, so one texel below 255 is enough to make the result
    // differ from 255. In 16-bit texels, the 4-bit alpha times 17 turns 15 into 255 and 14 into
    // 238.
    uint32_t alpha = 255;
    for (uint32_t y = 0; y < height && y < view.height; y++) {
        for (uint32_t x = 0; x < width && x < view.width; x++) {
            if (const uint32_t* row = view.Row32(y))
                alpha &= row[x] >> 24;
            else if (const uint16_t* row16 = view.Row16(y))
                alpha &= ((row16[x] >> 12) & 15) * 17;
        }
    }
    texture->Unlock(info);
    return alpha == 255;
}

// Writes the images of one entry and remembers any failure. A failed file does not stop the later
// ones, and ok_ never returns to true.
class DumpWriter {
  public:
    DumpWriter(CachedTexture* entry, const std::string& base) : entry_(entry), base_(base) {}

    void Png(const char* subfolder, const std::string& name, int32_t channel) {
        std::string path = Folder(subfolder) + name;
        Render* render = g_pRender;
        // A missing renderer counts as a failed write. The converted size is passed rather than
        // the surface size, which can include edge fills.
        const bool written = render != nullptr && render->WriteTextureImageFile(
                                                      entry_->deviceTexture, path, channel, false,
                                                      false, int32_t(entry_->key.convertWidth),
                                                      int32_t(entry_->key.convertHeight));
        if (!written) ok_ = false;
    }

    void Bmp(const char* subfolder, const std::string& name) {
        std::string path = Folder(subfolder) + name;
        // False also when the file is there already, which is no failure.
        const bool written =
            SaveCITextureAsBmp(entry_, path, false, false) || GetPlatform().FileExists(path);
        if (!written) ok_ = false;
    }

    bool Succeeded() const { return ok_; }

  private:
    // Makes the directory before each write. A failure is noted but the path is still returned, so
    // the write is tried anyway.
    std::string Folder(const char* subfolder) {
        std::string folder = base_ + subfolder + kFolderSeparator;
        if (!EnsureDirectoryExists(folder)) ok_ = false;
        return folder;
    }

    CachedTexture* entry_;
    // A reference, so the string given to the constructor must outlive the writer, as base does in
    // DumpEntry.
    const std::string& base_;
    bool ok_ = true;
};

// Reports once; further failures stay silent while g_dumpWriteFailed is set.
void ReportDumpFailure(const char* folder) {
    if (g_dumpWriteFailed) return;
    g_dumpWriteFailed = true;
    EmitDebugTrace("Can not write texture dump files in %s", folder);
}

// Returns at once if the dump list already holds the texture. Otherwise it writes the images,
// chosen by whether the texels are palette indices, and then adds a record so that the next call
// finds it.
void DumpEntry(CachedTexture* entry) {
    int32_t indexWithoutPalette = -1;
    if (FindTextureFileRecord(g_dumpList, entry, indexWithoutPalette, true) >= 0) return;
    const std::string module = TextureModuleDirectory();
    if (module.empty()) return;
    const std::string game = CurrentTextureGameName();
    const std::string base = module + "texture_dump" + kFolderSeparator + game + kFolderSeparator;
    const TextureSourceDesc& key = entry->key;
    const std::string stem = FormatTextureFileStem(game, entry->crc, key.format, key.size);
    const bool palettised = IsPalettisedTexture(key);

    DumpWriter write(entry, base);
    if (palettised) {
        const std::string palette = FormatPaletteCrcPart(entry->paletteCrc);
        // This name carries no palette checksum, so one file serves the same texels under several
        // palettes; it is skipped when the search has set indexWithoutPalette.
        if (indexWithoutPalette < 0) write.Bmp("ci_bmp", stem + "_ci");
        write.Bmp("ci_bmp_with_pal_crc", stem + palette + "_ci");
        write.Png("ci_by_png", stem + palette + "_ciByRGBA", kAllChannels);
    } else {
        write.Png("png_by_rgb_a", stem + "_rgb", kColourChannels);
        write.Png("png_all", stem + "_all", kAllChannels);
        // The separate alpha image is left out for intensity textures and for those whose alpha is
        // 255 throughout.
        if (key.format != kFormatI &&
            !AlphaIsOpaque(entry->deviceTexture, key.convertWidth, key.convertHeight))
            write.Png("png_by_rgb_a", stem + "_a", kAlphaChannel);
    }
    if (!write.Succeeded()) ReportDumpFailure(base.c_str());

    // Listed even when a file failed, so the game is not slowed by repeated attempts.
    TextureFileRecord record{};
    record.imageWidth = int32_t(key.convertWidth);
    record.imageHeight = int32_t(key.convertHeight);
    record.format = int32_t(key.format);
    record.size = int32_t(key.size);
    record.crc = entry->crc;
    // The list key below is built from this same value, so record and key agree for textures
    // without a palette too.
    record.paletteCrc = palettised ? entry->paletteCrc : kNoPaletteCrc;
    record.fileType = kTextureFileDumpRecord;
    PutTextureFileRecord(g_dumpList,
                         MakeTextureFileKey(record.crc, record.paletteCrc, key.format, key.size),
                         record);
}

} // namespace

// LookUpEntry calls this inside its own try block. An exception let out of DumpEntry would make it
// treat the conversion as failed and remove a good entry, so a failed dump has to end here.
void DumpTextureToFiles(CachedTexture* entry) {
    if (entry == nullptr || entry->deviceTexture == nullptr ||
        entry->deviceTexture->GetTexelFormat() == 2)
        return;
    if (!IsWithinTextureFileLimits(entry->key)) return;
    try {
        DumpEntry(entry);
    } catch (...) {
        // Out of memory while naming or writing: the game goes on without this dump.
        ReportDumpFailure("texture_dump");
    }
}
