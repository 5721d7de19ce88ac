#include "shell/game_database.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "shell/messages.h"
#include "shell/platform.h"
#include "shell/plugin_lock.h"

std::vector<GameDatabaseEntry> g_gameDatabase;

namespace {

using E = GameDatabaseEntry;
using C = CurrentGameOptions;

enum class Kind { Digit, Flag, Number, NumberAfterKey };

struct DatabaseKey {
    const char* key;
    Kind kind;
    int32_t E::*field;
};

// In the order WriteGameEntry writes them, after "Name".
constexpr DatabaseKey kDatabaseKeys[] = {
    {"AccurateTextureMapping", Kind::Digit, &E::AccurateTextureMapping},
    {"FastTextureCRC", Kind::Digit, &E::FastTextureCRC},
    {"NormalAlphaBlender", Kind::Digit, &E::NormalAlphaBlender},
    {"NormalColorCombiner", Kind::Digit, &E::NormalColorCombiner},
    {"DisableTextureCRC", Kind::Flag, &E::DisableTextureCRC},
    {"DisableCulling", Kind::Flag, &E::DisableCulling},
    {"PrimaryDepthHack", Kind::Flag, &E::PrimaryDepthHack},
    {"Texture1Hack", Kind::Flag, &E::Texture1Hack},
    {"FastLoadTile", Kind::Flag, &E::FastLoadTile},
    {"UseSmallerTexture", Kind::Flag, &E::UseSmallerTexture},
    {"IncTexRectEdge", Kind::Flag, &E::IncTexRectEdge},
    {"ZHack", Kind::Flag, &E::ZHack},
    {"TexRectScaleHack", Kind::Flag, &E::TexRectScaleHack},
    {"VIWidth", Kind::Number, &E::VIWidth},
    {"VIHeight", Kind::Number, &E::VIHeight},
    {"UseCIWidthAndRatio", Kind::Digit, &E::UseCIWidthAndRatio},
    {"FullTMEM", Kind::Digit, &E::FullTMEM},
    {"AlternativeTxtSizeMethod", Kind::Digit, &E::AlternativeTxtSizeMethod},
    {"EnableTxtLOD", Kind::Digit, &E::EnableTxtLOD},
    {"DisableObjBG", Kind::Digit, &E::DisableObjBG},
    {"ForceScreenClear", Kind::Digit, &E::ForceScreenClear},
    {"EmulateClear", Kind::Digit, &E::EmulateClear},
    {"DisableAlphaBlender", Kind::Digit, &E::DisableAlphaBlender},
    {"ForceDepthBuffer", Kind::Digit, &E::ForceDepthBuffer},
    {"FrameBufferEmulation", Kind::NumberAfterKey, &E::FrameBufferEmulation},
    {"RenderToTexture", Kind::Digit, &E::RenderToTexture},
    {"ScreenUpdateSetting", Kind::Digit, &E::ScreenUpdateSetting},
};

// The 27 per-game values by name; the two records hold them in different orders.
struct ValuePair {
    int32_t E::*entry;
    int32_t C::*current;
};

constexpr ValuePair kPerGameValues[] = {
    {&E::NormalColorCombiner, &C::NormalColorCombiner},
    {&E::NormalAlphaBlender, &C::NormalAlphaBlender},
    {&E::FastTextureCRC, &C::FastTextureCRC},
    {&E::AccurateTextureMapping, &C::AccurateTextureMapping},
    {&E::FrameBufferEmulation, &C::FrameBufferEmulation},
    {&E::RenderToTexture, &C::RenderToTexture},
    {&E::ScreenUpdateSetting, &C::ScreenUpdateSetting},
    {&E::DisableAlphaBlender, &C::DisableAlphaBlender},
    {&E::ForceScreenClear, &C::ForceScreenClear},
    {&E::EmulateClear, &C::EmulateClear},
    {&E::ForceDepthBuffer, &C::ForceDepthBuffer},
    {&E::DisableObjBG, &C::DisableObjBG},
    {&E::DisableTextureCRC, &C::DisableTextureCRC},
    {&E::IncTexRectEdge, &C::IncTexRectEdge},
    {&E::ZHack, &C::ZHack},
    {&E::TexRectScaleHack, &C::TexRectScaleHack},
    {&E::FastLoadTile, &C::FastLoadTile},
    {&E::UseSmallerTexture, &C::UseSmallerTexture},
    {&E::PrimaryDepthHack, &C::PrimaryDepthHack},
    {&E::Texture1Hack, &C::Texture1Hack},
    {&E::DisableCulling, &C::DisableCulling},
    {&E::VIWidth, &C::VIWidth},
    {&E::VIHeight, &C::VIHeight},
    {&E::UseCIWidthAndRatio, &C::UseCIWidthAndRatio},
    {&E::FullTMEM, &C::FullTMEM},
    {&E::AlternativeTxtSizeMethod, &C::AlternativeTxtSizeMethod},
    {&E::EnableTxtLOD, &C::EnableTxtLOD},
};
static_assert(sizeof kPerGameValues / sizeof kPerGameValues[0] == 27);

constexpr size_t kLineLimit = 99;
constexpr int32_t kLargestSize = 999;

// What an editor puts in front of a file it saves as UTF-8.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

bool g_databaseDirty = false;
std::string g_databaseFileName = kGameDatabaseFileName;
// Set when a failed save has told the player; cleared by a save that succeeds.
bool g_saveFailureReported = false;

int LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

bool EqualsAnyCase(const char* a, const char* b) {
    for (;; a++, b++) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        if (*a == 0) return true;
    }
}

bool StartsWithAnyCase(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++)
        if (LowerAscii(*text) != LowerAscii(*prefix)) return false;
    return true;
}

// Signed decimal prefix: blanks, an optional sign, digits; saturates at the int32 range.
int32_t ParseDecimal(const char* text) {
    while (*text == ' ' || *text == '\t')
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        if (value > INT_MAX) value = INT_MAX + 1LL;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return int32_t(value);
}

void CopyBounded(char* out, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

GameDatabaseEntry NewEntry(const char* key) {
    GameDatabaseEntry entry{};
    CopyBounded(entry.key, sizeof entry.key, key);
    entry.VIWidth = -1;
    entry.VIHeight = -1;
    return entry;
}

// The key of a section line: without '{', trailing blanks and its closing '}'. A line
// that lacks the bracket keeps its last character: it belongs to the key.
void SectionKey(const char* line, char* out, size_t size) {
    char text[1024];
    CopyBounded(text, sizeof text, line + 1);
    TrimLineEnd(text);
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '}') text[n - 1] = 0;
    CopyBounded(out, size, text);
}

// A file without any write permission is left alone by a save, even where the system
// would let the rename replace it.
bool IsReadOnly(const std::string& path) {
    std::error_code ec;
    const auto permissions = std::filesystem::status(path, ec).permissions();
    if (ec) return false;
    using std::filesystem::perms;
    return (permissions & (perms::owner_write | perms::group_write | perms::others_write)) ==
           perms::none;
}

// Whether a line inside a section sets the name or a value.
bool IsValueLine(const char* line) {
    if (StartsWithAnyCase(line, "Name")) return true;
    for (const DatabaseKey& k : kDatabaseKeys)
        if (StartsWithAnyCase(line, k.key)) return true;
    return false;
}

enum class LineKind { Empty, Comment, Section, Value, Other };

// What the load makes of a line as ReadDatabaseLine and TrimLineEnd leave it. Lines before
// the first section set nothing.
LineKind ClassifyLine(const char* line, bool inSection) {
    if (line[0] == 0) return LineKind::Empty;
    if (line[0] == '/') return LineKind::Comment;
    if (line[0] == '{') return LineKind::Section;
    return inSection && IsValueLine(line) ? LineKind::Value : LineKind::Other;
}

void ApplyValueLine(GameDatabaseEntry& entry, const char* line) {
    if (StartsWithAnyCase(line, "Name")) {
        CopyBounded(entry.name, sizeof entry.name,
                    line + (std::strlen(line) >= 5 ? 5 : std::strlen(line)));
        // A name cut short may end in blanks, which the next load would not read back.
        TrimLineEnd(entry.name);
    }
    size_t length = std::strlen(line);
    for (const DatabaseKey& k : kDatabaseKeys) {
        if (!StartsWithAnyCase(line, k.key)) continue;
        int32_t& value = entry.*k.field;
        switch (k.kind) {
        case Kind::Flag:
            value = 1;
            break;
        case Kind::Digit:
            value = ParseDecimal(TakeRight(line, 1));
            break;
        case Kind::Number:
            value = ParseDecimal(TakeRight(line, 3));
            break;
        case Kind::NumberAfterKey: {
            size_t start = std::strlen(k.key) + 1;
            value = length > start ? ParseDecimal(line + start) : 0;
            break;
        }
        }
    }
}

std::string DatabasePath() {
    return GetPlatform().ModuleDirectory() + g_databaseFileName;
}

// Reads one line as the load sees it into `outLine` (see ReadDatabaseLine); `raw`, when
// given, receives all its bytes with its line end. False at the end of the file.
bool ReadLine(std::FILE* stream, char* outLine, std::string* raw) {
    if (raw) raw->clear();
    size_t n = 0;
    int c = std::fgetc(stream);
    const bool any = c != EOF;
    for (; c != EOF; c = std::fgetc(stream)) {
        if (raw) raw->push_back(char(c));
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(stream);
            if (next == '\n') {
                if (raw) raw->push_back('\n');
            } else if (next != EOF) {
                std::ungetc(next, stream);
            }
            break;
        }
        if (c != 0 && n < kLineLimit) outLine[n++] = char(c);
    }
    outLine[n] = 0;
    return any;
}

bool StartsWithByteOrderMark(const std::string& text) {
    return text.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0;
}

// A game's name comes from its header's bytes: a carriage return or line feed in it becomes
// '-', so that its "Name=" line stays one line.
void ReplaceLineEnds(char* text) {
    for (; *text; text++)
        if (*text == '\r' || *text == '\n') *text = '-';
}

// Skips a byte-order mark at the start of the file; true when there was one.
bool SkipByteOrderMark(std::FILE* file) {
    char start[kByteOrderMarkSize];
    if (std::fread(start, 1, sizeof start, file) == sizeof start &&
        std::memcmp(start, kByteOrderMark, sizeof start) == 0)
        return true;
    std::rewind(file);
    return false;
}

bool WriteAll(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

std::string TemporaryPath(const std::string& path) {
    return path + ".tmp";
}

// Removes the temporary file of a save, read-only or not; a folder of that name is not the
// save's. True when nothing of that name is left.
bool RemoveTemporaryFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (ec || fs::is_directory(status)) return false;
    if (fs::remove(path, ec)) return true;
    // Windows removes no read-only file.
    if (!fs::is_regular_file(status)) return false;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec && fs::remove(path, ec);
}

std::string LowerKey(const char* key) {
    std::string lower(key);
    for (char& c : lower)
        c = char(LowerAscii(static_cast<unsigned char>(c)));
    return lower;
}

// The entries of each key (in any letter case), in list order, and how many of them the
// file's sections have taken so far.
class EntriesByKey {
  public:
    EntriesByKey() {
        entries_.reserve(g_gameDatabase.size());
        for (size_t i = 0; i < g_gameDatabase.size(); i++)
            entries_[LowerKey(g_gameDatabase[i].key)].indexes.push_back(i);
    }
    // The first entry of the key that no section has taken, or false.
    bool TakeNext(const char* key, size_t& index) {
        auto found = entries_.find(LowerKey(key));
        if (found == entries_.end() || found->second.taken == found->second.indexes.size())
            return false;
        index = found->second.indexes[found->second.taken++];
        return true;
    }

  private:
    struct Entries {
        std::vector<size_t> indexes;
        size_t taken = 0;
    };
    std::unordered_map<std::string, Entries> entries_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Removes the temporary file when the save ends in any way but its rename.
class TemporaryFileGuard {
  public:
    explicit TemporaryFileGuard(const std::string& path) : path_(path) {}
    ~TemporaryFileGuard() {
        if (!kept_) RemoveTemporaryFile(path_);
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    void Keep() { kept_ = true; }

  private:
    const std::string& path_;
    bool kept_ = false;
};

// Copies a line of the old file unchanged, with a line end when the file's last line lacks one.
bool CopyLine(std::FILE* out, const std::string& raw) {
    const char last = raw.back();
    return WriteAll(out, raw) && (last == '\n' || last == '\r' || WriteAll(out, "\n"));
}

// Steps of a save once both files are open; false when anything failed. Sections are
// written from memory where they stood; the name and value lines are theirs, and every
// other line but an empty one is copied where it stood.
bool RewriteDatabase(std::FILE* old, FilePointer& out) {
    for (GameDatabaseEntry& entry : g_gameDatabase)
        entry.written = 0;
    EntriesByKey byKey;
    const bool marked = SkipByteOrderMark(old);
    bool ok = !marked || WriteAll(out.get(), kByteOrderMark);
    // Until something is written, a copied line that starts with the mark's bytes would become
    // a mark at the next load (the empty lines before it are dropped): an empty line goes first.
    bool atStart = !marked;
    bool inSection = false;
    char line[kLineLimit + 1];
    std::string raw;
    while (ok && ReadLine(old, line, &raw)) {
        TrimLineEnd(line);
        switch (ClassifyLine(line, inSection)) {
        case LineKind::Empty:
        case LineKind::Value:
            break;
        case LineKind::Comment:
        case LineKind::Other:
            if (atStart && StartsWithByteOrderMark(raw)) ok = WriteAll(out.get(), "\n");
            ok = ok && CopyLine(out.get(), raw);
            atStart = false;
            break;
        case LineKind::Section: {
            inSection = true;
            char key[sizeof GameDatabaseEntry::key];
            SectionKey(line, key, sizeof key);
            size_t index = 0;
            if (byKey.TakeNext(key, index)) {
                ok = WriteGameEntry(index, out.get());
                g_gameDatabase[index].written = 1;
                atStart = false;
            }
            break;
        }
        }
    }
    for (size_t i = 0; ok && i < g_gameDatabase.size(); i++) {
        if (g_gameDatabase[i].written) continue;
        ok = WriteGameEntry(i, out.get());
        g_gameDatabase[i].written = 1;
    }
    ok = ok && std::ferror(old) == 0 && std::fflush(out.get()) == 0 && std::ferror(out.get()) == 0;
    return (std::fclose(out.release()) == 0) && ok;
}

// Writes the database to the temporary file and puts that in its place. False when it did
// not; `failed` then names the file that could not be written, or stays empty when only a
// missing database was created empty.
bool ReplaceDatabase(const std::string& path, const std::string& temporary, std::string& failed) {
    auto fail = [&failed](const std::string& file) {
        failed = file;
        return false;
    };
    // Declared before the files, so that they are closed before it removes its file.
    TemporaryFileGuard guard(temporary);
    try {
        FilePointer old(std::fopen(path.c_str(), "rb"));
        if (old == nullptr) {
            FilePointer created(std::fopen(path.c_str(), "wb"));
            return created == nullptr ? fail(path) : false;
        }
        if (IsReadOnly(path)) return fail(path);
        // A file left from earlier is made afresh, so that the database never takes its mode.
        if (!RemoveTemporaryFile(temporary)) return fail(temporary);
        FilePointer out(std::fopen(temporary.c_str(), "wb"));
        if (out == nullptr || !RewriteDatabase(old.get(), out)) return fail(temporary);
        old.reset();

        std::error_code ec;
        std::filesystem::rename(temporary, path, ec);
        if (ec) return fail(path);
        guard.Keep();
    } catch (...) {
        // Out of memory on a huge file: the old file stays, and so does the dirty flag.
        return fail(path);
    }
    return true;
}

} // namespace

void ClearGameDatabase() {
    LockScope lock;
    g_gameDatabase.clear();
    g_databaseDirty = false;
}

void SetGameDatabaseFileName(const char* name) {
    g_databaseFileName = name;
}

bool IsGameDatabaseDirty() {
    return g_databaseDirty;
}

namespace {

// Copies up to n characters of one end of the text into the buffer (each caller has its own).
const char* TakeEnd(char (&buffer)[1024], const char* text, size_t n, bool right) {
    size_t length = std::strlen(text);
    if (n > length) n = length;
    if (n > sizeof buffer - 1) n = sizeof buffer - 1;
    std::memcpy(buffer, right ? text + length - n : text, n);
    buffer[n] = 0;
    return buffer;
}

} // namespace

const char* TakeLeft(const char* text, size_t n) {
    static char buffer[1024];
    return TakeEnd(buffer, text, n, false);
}

const char* TakeRight(const char* text, size_t n) {
    static char buffer[1024];
    return TakeEnd(buffer, text, n, true);
}

void TrimLineEnd(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r'))
        n--;
    text[n] = 0;
}

bool ReadDatabaseLine(std::FILE* stream, char* outLine) {
    return ReadLine(stream, outLine, nullptr);
}

bool LoadGameDatabase() {
    LockScope lock;
    // A save that the process did not live to finish left its temporary file.
    RemoveTemporaryFile(TemporaryPath(DatabasePath()));
    FilePointer file(std::fopen(DatabasePath().c_str(), "rb"));
    if (file == nullptr) return false;
    SkipByteOrderMark(file.get());
    char line[kLineLimit + 1];
    while (ReadDatabaseLine(file.get(), line)) {
        TrimLineEnd(line);
        switch (ClassifyLine(line, !g_gameDatabase.empty())) {
        case LineKind::Section: {
            char key[sizeof GameDatabaseEntry::key];
            SectionKey(line, key, sizeof key);
            g_gameDatabase.push_back(NewEntry(key));
            break;
        }
        case LineKind::Value:
            ApplyValueLine(g_gameDatabase.back(), line);
            break;
        default:
            break;
        }
    }
    return true;
}

bool WriteGameEntry(size_t index, std::FILE* file) {
    if (index >= g_gameDatabase.size()) return false;
    const GameDatabaseEntry& entry = g_gameDatabase[index];
    char key[sizeof entry.key], name[sizeof entry.name];
    CopyBounded(key, sizeof key, entry.key);
    CopyBounded(name, sizeof name, entry.name);
    ReplaceLineEnds(key);
    ReplaceLineEnds(name);
    bool ok = std::fprintf(file, "{%s}\n", key) >= 0;
    ok = ok && std::fprintf(file, "Name=%s\n", name) >= 0;
    for (const DatabaseKey& k : kDatabaseKeys) {
        int32_t value = entry.*k.field;
        // A size is read from the last three characters of its line: one of 1 to 99 is
        // written with leading zeros, and none above 999 is written.
        bool write = k.kind == Kind::Number ? value > 0 && value <= kLargestSize : value != 0;
        if (!write || !ok) continue;
        if (k.kind == Kind::Flag)
            ok = std::fprintf(file, "%s\n", k.key) >= 0;
        else if (k.kind == Kind::Number)
            ok = std::fprintf(file, "%s=%03d\n", k.key, value) >= 0;
        else
            ok = std::fprintf(file, "%s=%d\n", k.key, value) >= 0;
    }
    return ok && std::fprintf(file, "\n") >= 0;
}

bool SaveGameDatabase() {
    LockScope lock;
    const std::string path = DatabasePath();
    std::string failed;
    if (!ReplaceDatabase(path, TemporaryPath(path), failed)) {
        // Told once, not at every game that closes meanwhile.
        if (!failed.empty() && !g_saveFailureReported) {
            g_saveFailureReported = true;
            ReportError("Unable to write ini file to disk: %s", failed.c_str());
        }
        return false;
    }
    g_databaseDirty = false;
    g_saveFailureReported = false;
    return true;
}

size_t FindOrCreateGameEntry(uint32_t crc1, uint32_t crc2, uint8_t country,
                             const CurrentGameOptions& options) {
    LockScope lock;
    char key[sizeof GameDatabaseEntry::key];
    std::snprintf(key, sizeof key, "%08x%08x-%02x", crc1, crc2, unsigned(country));
    for (size_t i = 0; i < g_gameDatabase.size(); i++)
        if (EqualsAnyCase(g_gameDatabase[i].key, key)) return i;
    GameDatabaseEntry entry = NewEntry(key);
    size_t n = strnlen(options.name, sizeof options.name);
    if (n > sizeof entry.name - 1) n = sizeof entry.name - 1;
    std::memcpy(entry.name, options.name, n);
    entry.name[n] = 0;
    // The name as the next load reads it back from its line.
    ReplaceLineEnds(entry.name);
    TrimLineEnd(entry.name);
    g_gameDatabase.push_back(entry);
    g_databaseDirty = true;
    return g_gameDatabase.size() - 1;
}

void CopyGameEntryToCurrentOptions(CurrentGameOptions& options) {
    LockScope lock;
    size_t index = FindOrCreateGameEntry(options.crc1, options.crc2, options.country, options);
    const GameDatabaseEntry& entry = g_gameDatabase[index];
    for (const ValuePair& v : kPerGameValues)
        options.*v.current = entry.*v.entry;
}

void CopyCurrentOptionsToGameEntry(CurrentGameOptions& options) {
    LockScope lock;
    size_t index = FindOrCreateGameEntry(options.crc1, options.crc2, options.country, options);
    GameDatabaseEntry& entry = g_gameDatabase[index];
    for (const ValuePair& v : kPerGameValues) {
        if (entry.*v.entry == options.*v.current) continue;
        entry.*v.entry = options.*v.current;
        g_databaseDirty = true;
    }
    if (g_databaseDirty) SaveGameDatabase();
}
