// Feeds arbitrary bytes to the game database as its file: the load must neither crash nor
// hang and must see every section the file holds, and a save after it must keep every
// section it read and, byte for byte and in its section, every line it does not rewrite.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "shell/game_database.h"

namespace {

std::string FilePath() {
    return FakePlatform::ProcessDirectory() + kGameDatabaseFileName;
}

void WriteFile(const uint8_t* data, size_t size) {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string ReadFile() {
    std::ifstream in(FilePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a line of a section starts with (in any case) when it sets the name or a value.
constexpr const char* kValueKeys[] = {
    "Name",
    "AccurateTextureMapping",
    "FastTextureCRC",
    "NormalAlphaBlender",
    "NormalColorCombiner",
    "DisableTextureCRC",
    "DisableCulling",
    "PrimaryDepthHack",
    "Texture1Hack",
    "FastLoadTile",
    "UseSmallerTexture",
    "IncTexRectEdge",
    "ZHack",
    "TexRectScaleHack",
    "VIWidth",
    "VIHeight",
    "UseCIWidthAndRatio",
    "FullTMEM",
    "AlternativeTxtSizeMethod",
    "EnableTxtLOD",
    "DisableObjBG",
    "ForceScreenClear",
    "EmulateClear",
    "DisableAlphaBlender",
    "ForceDepthBuffer",
    "FrameBufferEmulation",
    "RenderToTexture",
    "ScreenUpdateSetting",
};

bool StartsWithAnyCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A file as the format reads it. A byte-order mark at the start is no part of the first line;
// a line ends at a line feed, a carriage return and line feed, or a carriage return alone;
// its text has no NUL bytes, at most 99 characters and no trailing blanks. A line opens a
// section when its text starts with '{'; inside a section, a line that starts with a key sets
// a value; every other line (comments, lines before the first section, lines of no key, but
// not empty ones) is kept by a save as it is.
struct FileModel {
    bool byteOrderMark = false;
    // Each section's key and the name its last name line gives.
    std::vector<std::pair<std::string, std::string>> sections;
    // Each kept line with its line end (one added to a last line without), and the number
    // of sections before it.
    std::vector<std::pair<size_t, std::string>> keptLines;
};

FileModel ModelOf(const std::string& file) {
    FileModel model;
    model.byteOrderMark = file.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t i = model.byteOrderMark ? 3 : 0;
    while (i < file.size()) {
        std::string raw, text;
        while (i < file.size()) {
            const char c = file[i++];
            raw += c;
            if (c == '\n') break;
            if (c == '\r') {
                if (i < file.size() && file[i] == '\n') raw += file[i++];
                break;
            }
            if (c != 0 && text.size() < 99) text += c;
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();

        if (text.empty()) continue;
        if (text[0] == '{') {
            std::string key = text.substr(1);
            if (!key.empty() && key.back() == '}') key.pop_back();
            model.sections.emplace_back(key.substr(0, 49), "");
            continue;
        }
        if (text[0] != '/' && !model.sections.empty() &&
            std::any_of(std::begin(kValueKeys), std::end(kValueKeys),
                        [&](const char* key) { return StartsWithAnyCase(text, key); })) {
            if (StartsWithAnyCase(text, "Name"))
                model.sections.back().second = text.substr(std::min<size_t>(5, text.size()), 49);
            continue;
        }
        if (raw.back() != '\n' && raw.back() != '\r') raw += '\n';
        model.keptLines.emplace_back(model.sections.size(), raw);
    }
    return model;
}

// A size as a rewrite and a new read leave it: 0 or less is not written (the new-entry
// value -1); a written one is read back from the last 3 characters of its line.
int32_t SizeAfterRewrite(int32_t size) {
    if (size <= 0) return -1;
    return size < 100 ? 0 : size % 1000;
}

// An entry's key, name and 27 values.
using EntryImage = std::tuple<std::string, std::string, std::vector<int32_t>>;

// The entries in memory, sorted; `rewritten`: as a rewrite and a new read will leave them.
std::vector<EntryImage> Entries(bool rewritten) {
    std::vector<EntryImage> images;
    for (const GameDatabaseEntry& entry : g_gameDatabase) {
        GameDatabaseEntry e = entry;
        if (rewritten) {
            // A name cut at the line limit may end in blanks, which a read trims.
            TrimLineEnd(e.name);
            e.VIWidth = SizeAfterRewrite(e.VIWidth);
            e.VIHeight = SizeAfterRewrite(e.VIHeight);
        }
        std::vector<int32_t> values(27);
        std::memcpy(values.data(), &e.NormalColorCombiner, values.size() * sizeof(int32_t));
        images.emplace_back(e.key, e.name, values);
    }
    std::sort(images.begin(), images.end());
    return images;
}

static_assert(offsetof(GameDatabaseEntry, EnableTxtLOD) -
                      offsetof(GameDatabaseEntry, NormalColorCombiner) ==
                  26 * sizeof(int32_t),
              "the 27 per-game values lie side by side");

void Dump(const char* what, const std::vector<EntryImage>& entries) {
    std::fprintf(stderr, "%s:\n", what);
    for (const EntryImage& e : entries) {
        std::fprintf(stderr, "  {%s} name \"%s\":", std::get<0>(e).c_str(), std::get<1>(e).c_str());
        for (int32_t v : std::get<2>(e))
            std::fprintf(stderr, " %d", v);
        std::fprintf(stderr, "\n");
    }
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "game database fuzzer: %s\n", what);
    std::abort();
}

std::vector<std::string> Keys(const FileModel& model) {
    std::vector<std::string> keys;
    for (const auto& section : model.sections)
        keys.push_back(section.first);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakePlatform platform;
    SetGameDatabaseFileName(kGameDatabaseFileName);
    ClearGameDatabase();
    WriteFile(data, size);
    Require(LoadGameDatabase(), "a readable file did not load");
    const FileModel before = ModelOf(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::pair<std::string, std::string>> read;
    for (const GameDatabaseEntry& entry : g_gameDatabase)
        read.emplace_back(entry.key, entry.name);
    Require(read == before.sections, "the load did not see the file's sections and names");
    const std::vector<EntryImage> loaded = Entries(true);

    Require(SaveGameDatabase(), "the save failed");
    Require(!IsGameDatabaseDirty(), "a successful save left the database dirty");
    const FileModel after = ModelOf(ReadFile());
    Require(after.byteOrderMark == before.byteOrderMark, "the save moved the byte-order mark");
    Require(Keys(after) == Keys(before), "the save lost, added or moved a section");
    Require(after.keptLines == before.keptLines,
            "the save lost, changed or moved a line it does not rewrite");

    ClearGameDatabase();
    Require(LoadGameDatabase(), "the saved file did not load");
    const std::vector<EntryImage> reread = Entries(false);
    if (reread != loaded) {
        Dump("read", loaded);
        Dump("read again after the save", reread);
        Require(false, "the saved file does not hold the sections that were read");
    }
    ClearGameDatabase();
    return 0;
}
