// Feeds arbitrary bytes to the game database as its file: the load must neither crash nor
// hang, and a save after it must keep every comment line and every section it read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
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

// The lines that start with '/', as the rewrite sees them (split at line feeds).
std::vector<std::string> CommentLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty() && line[0] == '/') lines.push_back(line);
    return lines;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakePlatform platform;
    SetGameDatabaseFileName(kGameDatabaseFileName);
    ClearGameDatabase();
    WriteFile(data, size);
    Require(LoadGameDatabase(), "a readable file did not load");
    const std::vector<EntryImage> loaded = Entries(true);
    const std::string before(reinterpret_cast<const char*>(data), size);

    Require(SaveGameDatabase(), "the save failed");
    Require(!IsGameDatabaseDirty(), "a successful save left the database dirty");
    const std::string after = ReadFile();
    Require(CommentLines(after) == CommentLines(before), "the save lost or changed a comment");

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
