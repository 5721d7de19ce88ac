// Feeds arbitrary bytes to the game database as its file, then starts games as the plug-in
// does when one opens, under names of any 20 bytes. The load must neither crash nor hang and
// must see every section the file holds; a save after it must keep every section it read and,
// byte for byte and in its section, every line it does not rewrite, and append the new games;
// what it wrote must read back as the same entries, and a second save must change nothing.
//
// The input is the file's bytes; after the first kGameStarts in it, each 29 bytes start a
// game: its two CRCs (little-endian), its country code and the 20 bytes of its name.
#include <string.h>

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
#include "shell/options.h"
#include "shell/settings.h"

namespace {

constexpr char kGameStarts[] = "\0game starts\0";
constexpr size_t kGameStartsSize = sizeof kGameStarts - 1;
constexpr size_t kGameStartSize = 29;
constexpr size_t kMostGameStarts = 8;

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

bool EqualAnyCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithAnyCase(a, b.c_str());
}

void TrimBlanks(std::string& text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// A file as the format reads it. A byte-order mark at the start is no part of the first line;
// a line ends at a line feed, a carriage return and line feed, or a carriage return alone;
// its text has no NUL bytes, at most 99 characters and no trailing blanks. A line opens a
// section when its text starts with '{'; inside a section, a line that starts with a key sets
// a value; every other line (comments, lines before the first section, lines of no key, but
// not empty ones) is kept by a save as it is.
struct FileModel {
    bool byteOrderMark = false;
    // Each section's key and the name its last name line gives (at most 49 characters,
    // without trailing blanks).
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
        TrimBlanks(text);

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
            if (StartsWithAnyCase(text, "Name")) {
                std::string name = text.substr(std::min<size_t>(5, text.size()), 49);
                TrimBlanks(name);
                model.sections.back().second = name;
            }
            continue;
        }
        if (raw.back() != '\n' && raw.back() != '\r') raw += '\n';
        model.keptLines.emplace_back(model.sections.size(), raw);
    }
    return model;
}

struct GameStart {
    uint32_t crc1, crc2;
    uint8_t country;
    uint8_t name[20];
};

// The games the input starts; `fileSize` receives the size of the file that comes first.
std::vector<GameStart> GameStartsOf(const uint8_t* data, size_t size, size_t& fileSize) {
    std::vector<GameStart> starts;
    const void* found = memmem(data, size, kGameStarts, kGameStartsSize);
    fileSize = found ? size_t(static_cast<const uint8_t*>(found) - data) : size;
    if (!found) return starts;
    for (size_t at = fileSize + kGameStartsSize;
         at + kGameStartSize <= size && starts.size() < kMostGameStarts; at += kGameStartSize) {
        GameStart start{};
        for (int b = 0; b < 4; b++) {
            start.crc1 |= uint32_t(data[at + b]) << (8 * b);
            start.crc2 |= uint32_t(data[at + 4 + b]) << (8 * b);
        }
        start.country = data[at + 8];
        std::memcpy(start.name, data + at + 9, sizeof start.name);
        starts.push_back(start);
    }
    return starts;
}

// The key of a game's section: its CRCs and country code in lower-case hexadecimal.
std::string KeyOf(const GameStart& start) {
    char key[32];
    std::snprintf(key, sizeof key, "%08x%08x-%02x", start.crc1, start.crc2,
                  unsigned(start.country));
    return key;
}

// The name a started game's section holds, as its line reads back: the name bytes up to the
// first NUL, without trailing blanks, each carriage return and line feed as '-'.
std::string NameOf(const GameStart& start) {
    std::string name(reinterpret_cast<const char*>(start.name),
                     strnlen(reinterpret_cast<const char*>(start.name), sizeof start.name));
    TrimBlanks(name);
    std::replace(name.begin(), name.end(), '\r', '-');
    std::replace(name.begin(), name.end(), '\n', '-');
    return name;
}

// Opens the game as the plug-in does: the name from the header, then the game's entry.
void StartGame(const GameStart& start) {
    uint8_t header[64] = {};
    std::memcpy(header + 32, start.name, sizeof start.name);
    CurrentGameOptions options{};
    ExtractRomName(options.name, header);
    options.crc1 = start.crc1;
    options.crc2 = start.crc2;
    options.country = start.country;
    CopyGameEntryToCurrentOptions(options);
}

// A size as a save and a new read leave it: one of 1 to 999 is read back, any other is
// not written, which the read takes as the new-entry value -1.
int32_t SizeAfterRewrite(int32_t size) {
    return size > 0 && size <= 999 ? size : -1;
}

// An entry's key, name and 27 values.
using EntryImage = std::tuple<std::string, std::string, std::vector<int32_t>>;

// The entries in memory, in list order; `rewritten`: as a save and a new read leave them.
std::vector<EntryImage> Entries(bool rewritten) {
    std::vector<EntryImage> images;
    for (const GameDatabaseEntry& entry : g_gameDatabase) {
        GameDatabaseEntry e = entry;
        if (rewritten) {
            e.VIWidth = SizeAfterRewrite(e.VIWidth);
            e.VIHeight = SizeAfterRewrite(e.VIHeight);
        }
        std::vector<int32_t> values(27);
        std::memcpy(values.data(), &e.NormalColorCombiner, values.size() * sizeof(int32_t));
        images.emplace_back(e.key, e.name, values);
    }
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

std::vector<std::pair<std::string, std::string>> SectionsInMemory() {
    std::vector<std::pair<std::string, std::string>> sections;
    for (const GameDatabaseEntry& entry : g_gameDatabase)
        sections.emplace_back(entry.key, entry.name);
    return sections;
}

std::vector<std::string> Keys(const std::vector<std::pair<std::string, std::string>>& sections) {
    std::vector<std::string> keys;
    for (const auto& section : sections)
        keys.push_back(section.first);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakePlatform platform;
    SetGameDatabaseFileName(kGameDatabaseFileName);
    ClearGameDatabase();
    size_t fileSize = 0;
    const std::vector<GameStart> starts = GameStartsOf(data, size, fileSize);
    WriteFile(data, fileSize);
    Require(LoadGameDatabase(), "a readable file did not load");
    const FileModel before = ModelOf(std::string(reinterpret_cast<const char*>(data), fileSize));
    Require(SectionsInMemory() == before.sections,
            "the load did not see the file's sections and names");

    // A game whose key no section has yet (in any case) gets a new one at the end.
    std::vector<std::pair<std::string, std::string>> sections = before.sections;
    for (const GameStart& start : starts) {
        StartGame(start);
        const std::string key = KeyOf(start);
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const auto& section) { return EqualAnyCase(section.first, key); }))
            sections.emplace_back(key, NameOf(start));
    }
    Require(SectionsInMemory() == sections, "the games started did not get their sections");
    const std::vector<EntryImage> expected = Entries(true);

    Require(SaveGameDatabase(), "the save failed");
    Require(!IsGameDatabaseDirty(), "a successful save left the database dirty");
    const std::string saved = ReadFile();
    const FileModel after = ModelOf(saved);
    Require(after.byteOrderMark == before.byteOrderMark, "the save moved the byte-order mark");
    Require(Keys(after.sections) == Keys(sections), "the save lost, added or moved a section");
    Require(after.sections == sections, "the saved file does not hold the names");
    Require(after.keptLines == before.keptLines,
            "the save lost, changed or moved a line it does not rewrite");

    ClearGameDatabase();
    Require(LoadGameDatabase(), "the saved file did not load");
    const std::vector<EntryImage> reread = Entries(false);
    if (reread != expected) {
        Dump("saved", expected);
        Dump("read again after the save", reread);
        Require(false, "the saved file does not hold the entries that were saved");
    }
    Require(SaveGameDatabase(), "the second save failed");
    Require(ReadFile() == saved, "a save of the file just saved changed it");
    ClearGameDatabase();
    return 0;
}
