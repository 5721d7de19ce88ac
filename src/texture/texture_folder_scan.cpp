// Scans of the hi-res and dump folders into their lists.
#include <algorithm>
#include <cstring>
#include <vector>

#include "backend/host_window.h"
#include "shell/host_records.h"
#include "shell/platform.h"
#include "texture/hires_textures.h"
#include "texture/texture_file_names.h"
#include "texture/texture_image_readers.h"

namespace {

// DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr uint32_t kCentredText = 0x25;
// Deeper folders are not entered (a folder link could otherwise loop).
constexpr int kMaxFolderDepth = 16;

const char* const kDumpSubfolders[] = {"png_all", "png_by_rgb_a", "ci_bmp", "ci_bmp_with_pal_crc",
                                       "ci_by_png"};

// The content must agree with what the name promises: AddTextureFile skips a file whose format
// differs. Types other than the palette bitmap and the RGB file need Rgba.
ImageFileFormat RequiredFormat(int32_t type) {
    switch (type) {
    case kTextureFilePalettedBmp:
        return ImageFileFormat::Paletted;
    case kTextureFileRgbPng:
        return ImageFileFormat::Rgb;
    default:
        return ImageFileFormat::Rgba;
    }
}

char* CopyOf(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Longer text is cut to N - 1 characters, so the result always ends in a zero.
template <size_t N> void CopyInto(char (&target)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

unsigned char AsCapital(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Comparing as capitals decides where '_' goes: 'B' (66) comes before '_' (95), so "ab" lists
// before "a_". After an equal prefix the shorter name comes first, and names that differ only in
// case fall back to a plain comparison, so no two different names tie in std::sort.
bool ListsBefore(const DirectoryEntry& a, const DirectoryEntry& b) {
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; i++) {
        const unsigned char ca = AsCapital(a.name[i]), cb = AsCapital(b.name[i]);
        if (ca != cb) return ca < cb;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Adds the record of one file when it is a usable texture image of the game.
void AddTextureFile(const std::string& folder, const std::string& name, const std::string& game,
                    TextureFileList& list, bool checkSizes) {
    ParsedTextureFileName parsed;
    if (!ParseTextureFileName(name, game, parsed)) return;
    // The file is opened only once its name has matched. folder has to end with a separator, as
    // the name is appended directly.
    ImageFileInfo info;
    if (!ReadImageFileInfo(folder + name, info) || info.format != RequiredFormat(parsed.type))
        return;

    TextureFileRecord record{};
    record.imageWidth = int32_t(info.width);
    record.imageHeight = int32_t(info.height);
    record.format = parsed.format;
    record.size = parsed.size;
    record.crc = parsed.crc;
    record.paletteCrc = parsed.paletteCrc;
    record.fileType = parsed.type;
    record.scaleShift = -1;
    CopyInto(record.fileSuffix, parsed.suffix);
    if (parsed.type == kTextureFileRgbPng) {
        // "_rgb.png" has 8 characters, so "X_rgb.png" leads to "X_a.png".
        const std::string alphaPath = folder + name.substr(0, name.size() - 8) + "_a.png";
        if (GetPlatform().FileExists(alphaPath)) {
            ImageFileInfo alpha;
            // An alpha file that exists but can't be read, or that differs in size while
            // checkSizes is set, drops the colour file too. One in a format other than Rgb only
            // leaves hasAlphaFile at 0.
            if (!ReadImageFileInfo(alphaPath, alpha)) return;
            if (checkSizes && (alpha.width != info.width || alpha.height != info.height)) return;
            if (alpha.format == ImageFileFormat::Rgb) record.hasAlphaFile = 1;
        }
        CopyInto(record.alphaSuffix, "_a.png");
    }

    const uint64_t key = MakeTextureFileKey(parsed.crc, parsed.paletteCrc, uint32_t(parsed.format),
                                            uint32_t(parsed.size));
    const int32_t existing = list.FindIndex(key);
    // For the same key and type the first file found stays. Since entries are sorted, the choice
    // does not depend on the order in which the system lists them.
    if (existing >= 0 && list.GetValueAt(existing)->fileType == parsed.type) return;
    // Allocated with new[] after the last early return, so a skipped file leaves nothing to free.
    // The pointer goes on with the record to PutTextureFileRecord.
    record.folder = CopyOf(folder);
    PutTextureFileRecord(list, key, record);
}

// Walks one folder and, when recursive is set, enters each subfolder at its place in the name
// order. Files and folders share one sort, so a subfolder can be read before a file beside it,
// which matters when two files have the same key.
void ScanFolder(const std::string& folder, TextureFileList& list, bool checkSizes, bool recursive,
                const std::string& game, int depth) {
    PlatformServices& platform = GetPlatform();
    if (!platform.DirectoryExists(folder)) return;
    DrawTextureFolderMessage(("Processing folder: " + folder).c_str(), 200, 300);
    std::vector<DirectoryEntry> entries = platform.ListDirectory(folder);
    // Name order, so that every system lists a pack the same way: letters compared
    // as capitals, as Windows lists an NTFS folder.
    std::sort(entries.begin(), entries.end(), ListsBefore);
    int count = 0;
    for (const DirectoryEntry& entry : entries) {
        // Pack files start with the game's name, which may start with a dot.
        if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
        count++;
        const std::string checking = "Checking " + std::to_string(count) + ": " + entry.name;
        ShowStatusBarText(checking.c_str());
        DrawTextureFolderMessage(checking.c_str(), 300, 320);
        // The first call has depth 0, so folders down to 16 levels below it are entered. A
        // directory is never tried as a file, even if its name would parse.
        if (entry.isDirectory) {
            if (recursive && depth < kMaxFolderDepth)
                ScanFolder(folder + entry.name + kFolderSeparator, list, checkSizes, recursive,
                           game, depth + 1);
            continue;
        }
        AddTextureFile(folder, entry.name, game, list, checkSizes);
    }
}

// "<module>/<top>/<game>/", with the top folder made when missing; empty without a
// module folder.
std::string GameFolderUnder(const char* top) {
    const std::string root = TextureModuleDirectory();
    if (root.empty()) return root;
    const std::string topFolder = root + top + kFolderSeparator;
    EnsureDirectoryExists(topFolder);
    return topFolder + CurrentTextureGameName() + kFolderSeparator;
}

} // namespace

void DrawTextureFolderMessage(const char* text, int32_t top, int32_t bottom) {
    DrawWindowMessage(text, {0, top, int32_t(g_displayState.renderWidth), bottom}, kCentredText);
}

std::string TextureModuleDirectory() {
    std::string folder = GetPlatform().ModuleDirectory();
    if (folder.empty()) return folder;
    if (folder.back() != '\\' && folder.back() != '/') folder += kFolderSeparator;
    return folder;
}

// Success is judged by looking again, not by MakeDirectory, so a folder that something else made
// in the meantime also counts.
bool EnsureDirectoryExists(const std::string& path) {
    PlatformServices& platform = GetPlatform();
    if (platform.DirectoryExists(path)) return true;
    platform.MakeDirectory(path);
    return platform.DirectoryExists(path);
}

void ScanTextureFolder(const std::string& folder, TextureFileList& list, bool checkSizes,
                       bool recursive) {
    ScanFolder(folder, list, checkSizes, recursive, CurrentTextureGameName(), 0);
}

// The list is cleared before any early return, so a missing module or game folder does not leave
// the records of an earlier scan.
void ScanHiResFolder() {
    ClearHiResList();
    const std::string folder = GameFolderUnder("hires_texture");
    if (folder.empty()) return;
    if (GetPlatform().DirectoryExists(folder)) ScanTextureFolder(folder, g_hiResList, true, true);
}

// Works like ScanHiResFolder but with checkSizes off, so an alpha file of another size is
// accepted. The folders are made after the scan, the game folder before the subfolders inside it.
void ScanDumpFolder() {
    ClearDumpList();
    const std::string folder = GameFolderUnder("texture_dump");
    if (folder.empty()) return;
    if (GetPlatform().DirectoryExists(folder)) ScanTextureFolder(folder, g_dumpList, false, true);
    EnsureDirectoryExists(folder);
    for (const char* subfolder : kDumpSubfolders)
        EnsureDirectoryExists(folder + subfolder + kFolderSeparator);
}
