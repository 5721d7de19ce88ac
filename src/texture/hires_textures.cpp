/*
 * Holds the two tables of texture files, replacements and dumps, and finds the record that fits a
 * cached texture. RescanTextureFolders empties both tables and then runs the folder scans whose
 * options are on; FindTextureFileRecord later looks up keys, and MatchHiResScale accepts a record
 * by its image size. Records own a heap copy of their folder name that the table itself does not
 * manage, so entries must be replaced through PutTextureFileRecord and dropped through the Clear
 * functions. Scans and clears run under the plug-in lock; the lookups do not take it.
 */
#include "texture/hires_textures.h"

#include "backend/host_window.h"
#include "dlist/rdp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/plugin_lock.h"
#include "texture/texture_cache.h"
#include "texture/texture_file_names.h"

TextureFileList g_hiResList(1000);
TextureFileList g_dumpList(1000);
bool g_dumpWriteFailed = false;

namespace {

constexpr uint32_t kFormatRgba = 0, kFormatCi = 2;

// Clear only sets the count to 0 and leaves the values in their slots, so the folder copies are
// freed first, while GetCount still covers them.
void ReleaseFolders(TextureFileList& list) {
    for (int32_t i = 0; i < list.GetCount(); i++) {
        TextureFileRecord* record = list.GetValueAt(i);
        delete[] record->folder;
        record->folder = nullptr;
    }
    list.Clear();
}

// Constructed after the lists, so it goes first and frees their folder copies.
struct FolderReleaser {
    ~FolderReleaser() {
        ReleaseFolders(g_hiResList);
        ReleaseFolders(g_dumpList);
    }
} g_folderReleaser;

class PluginLockScope {
  public:
    // Held to the end of the scope, so the early return in RunFolderScan releases the lock too.
    PluginLockScope() { g_pluginLock.Acquire(); }
    ~PluginLockScope() { g_pluginLock.Release(); }
    PluginLockScope(const PluginLockScope&) = delete;
    PluginLockScope& operator=(const PluginLockScope&) = delete;
};

} // namespace

void PutTextureFileRecord(TextureFileList& list, uint64_t key, const TextureFileRecord& record) {
    const int32_t existing = list.FindIndex(key);
    if (existing >= 0) {
        TextureFileRecord* old = list.GetValueAt(existing);
        // A caller may put back a record that still carries the stored pointer; freeing it then
        // would leave the new entry with a dangling folder.
        if (old->folder != record.folder) delete[] old->folder;
        old->folder = nullptr;
    }
    list.InsertOrReplace(key, record);
}

void ClearHiResList() {
    PluginLockScope lock;
    ReleaseFolders(g_hiResList);
}

void ClearDumpList() {
    PluginLockScope lock;
    ReleaseFolders(g_dumpList);
    g_dumpWriteFailed = false;
}

void ClearTextureLists() {
    ClearHiResList();
    ClearDumpList();
}

namespace {

// A folder scan behind its option, with its progress texts.
struct FolderScan {
    uint32_t PluginOptions::*option;
    const char* enabledText;
    const char* findingText;
    const char* statusText;
    void (*scan)();
};

void RunFolderScan(const FolderScan& scan) {
    PluginLockScope lock;
    // With the option off the list stays as it is, which is why RescanTextureFolders clears both
    // lists before it scans.
    if (!(g_pluginOptions.*scan.option)) return;
    DrawTextureFolderMessage(scan.enabledText, 100, 200);
    DrawTextureFolderMessage(scan.findingText, 150, 250);
    ShowStatusBarText(scan.statusText);
    scan.scan();
}

} // namespace

void ScanHiResTextureFolder() {
    RunFolderScan({&PluginOptions::LoadHiResTextures, "Texture loading option is enabled",
                   "Finding all hires textures", "Finding all hires textures", &ScanHiResFolder});
}

void ScanDumpedTextureFolder() {
    RunFolderScan({&PluginOptions::DumpTexturesToFiles, "Texture dump option is enabled",
                   "Finding all dumpped textures", "Finding all dumped textures", &ScanDumpFolder});
}

void RescanTextureFolders() {
    ClearTextureLists();
    ScanHiResTextureFolder();
    ScanDumpedTextureFolder();
}

bool IsPalettisedTexture(const TextureSourceDesc& key) {
    if (key.size > 1) return false;
    const bool tlutOn = ((g_rdp.otherModeHigh >> 14) & 3) >= 2;
    return key.format == kFormatCi || key.format == kFormatRgba || tlutOn;
}

bool IsWithinTextureFileLimits(const TextureSourceDesc& key) {
    // The divisions drop the remainder: with a convert width of 16, a width of 47 gives 2 and
    // passes, while 48 gives 3 and fails. The tests for 0 come first to keep the divisors valid.
    return key.convertWidth != 0 && key.convertHeight != 0 && key.width / key.convertWidth < 3 &&
           key.height / key.convertHeight < 3;
}

int32_t MatchHiResScale(TextureFileRecord& record, const CachedTexture* entry) {
    record.scaleShift = -1;
    for (int32_t s = 0; s <= 4; s++) {
        // A 32x64 convert size and a 128x256 image match at s = 2; a 128x128 image matches at no
        // s, as both sides need the same shift.
        if (int64_t(record.imageWidth) == int64_t(entry->key.convertWidth) << s &&
            int64_t(record.imageHeight) == int64_t(entry->key.convertHeight) << s) {
            record.scaleShift = s;
            break;
        }
    }
    return record.scaleShift;
}

int32_t FindTextureFileRecord(TextureFileList& list, const CachedTexture* entry,
                              int32_t& indexWithoutPalette, bool dumping) {
    indexWithoutPalette = -1;
    if (entry == nullptr || !IsWithinTextureFileLimits(entry->key)) return -1;
    const TextureSourceDesc& key = entry->key;
    auto find = [&list](uint64_t fileKey) {
        const int32_t index = list.FindIndex(fileKey);
        return index >= 0 && index < list.GetCount() ? index : -1;
    };
    // Looked up before the palette decides anything, as the caller gets this index even when the
    // palette record wins or -1 is returned.
    indexWithoutPalette = find(MakeTextureFileKey(entry->crc, kNoPaletteCrc, key.format, key.size));
    const bool palettised = IsPalettisedTexture(key);
    const int32_t indexWithPalette =
        palettised ? find(MakeTextureFileKey(entry->crc, entry->paletteCrc, key.format, key.size))
                   : -1;
    if (indexWithPalette >= 0 && MatchHiResScale(*list.GetValueAt(indexWithPalette), entry) >= 0)
        return indexWithPalette;
    // While dumping, a record without palette must not stand in for a palette that has no record
    // of its own yet.
    if (dumping && palettised && indexWithPalette == -1) return -1;
    if (indexWithoutPalette >= 0 &&
        MatchHiResScale(*list.GetValueAt(indexWithoutPalette), entry) >= 0)
        return indexWithoutPalette;
    return -1;
}
