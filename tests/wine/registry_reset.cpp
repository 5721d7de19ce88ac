/*
 * Puts the plug-in's registry key and database file into a known state. FirstRunKey supplies the
 * values: from a cache file when its stamp matches the DLL, otherwise by deleting the key, loading
 * a copy of the DLL and reading back what that wrote. WritePluginKey then replaces the live key
 * with them. The capture changes the live key itself, while a cache hit leaves the registry alone,
 * so callers needing the key in place go through ResetPluginKey.
 */
#include "registry_reset.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process_runner.h"

namespace {

constexpr const char* kPluginFile = "VantVideoDX9.dll";
constexpr const char* kCacheFile = "vant-first-run-key.txt";
constexpr const char* kDatabaseFile = "VantVideo6.1.0.ini";

// Deletes depth first, because RegDeleteKeyA refuses a key that still has subkeys. A missing key
// counts as success, so callers need not check for it.
LONG DeleteKeyTree(HKEY parent, const char* path) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &key);
    if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS) return result;
    for (;;) {
        char name[256];
        DWORD length = sizeof name;
        // The index stays 0: each pass deletes the subkey it found, and the next one moves into
        // its place. A failed enumeration also ends the loop, and RegDeleteKeyA then decides the
        // result.
        if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        result = DeleteKeyTree(key, name);
        if (result != ERROR_SUCCESS) {
            RegCloseKey(key);
            return result;
        }
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, path);
}

// Size and last write of the DLL: the cached key belongs to one build of it.
bool PluginStamp(const std::string& path, std::string& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    char text[64];
    // Three numbers of at most 10 digits, two spaces and the terminator take 33 of the 64
    // characters. A DLL rewritten at the same size still differs by its write time.
    std::snprintf(text, sizeof text, "%lu %lu %lu", data.nFileSizeLow,
                  data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime);
    stamp = text;
    return true;
}

std::string CachePath() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    return std::string(base) + kCacheFile;
}

std::string ToHex(const std::vector<BYTE>& data) {
    std::string text;
    // Two digits and the terminator.
    char pair[3];
    for (BYTE b : data) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Reverses ToHex: "09000000" becomes the four bytes 9, 0, 0, 0. Empty text is valid and gives
// empty data, as for a value without any.
bool FromHex(const std::string& text, std::vector<BYTE>& data) {
    if (text.size() % 2 != 0) return false;
    data.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) return false;
        data.push_back(BYTE(value));
    }
    return true;
}

// Cache: the DLL's stamp on the first line, then one "name<TAB>type<TAB>hex" line a value.
bool LoadCache(const std::string& stamp, std::vector<RegistryValue>& values) {
    std::ifstream in(CachePath(), std::ios::binary);
    std::string line;
    // A missing file and a stamp from another build are treated alike: the caller captures anew.
    if (!std::getline(in, line) || line != stamp) return false;
    values.clear();
    while (std::getline(in, line)) {
        const size_t first = line.find('\t');
        // For "RenderEngine<TAB>4<TAB>01000000" `first` is 12 and `second` 14, so the type is the
        // one character between them. A missing first tab passes its npos on to `second`, and one
        // test covers both.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) return false;
        RegistryValue value;
        value.name = line.substr(0, first);
        value.type =
            DWORD(std::strtoul(line.substr(first + 1, second - first - 1).c_str(), nullptr, 10));
        if (!FromHex(line.substr(second + 1), value.data)) return false;
        values.push_back(value);
    }
    // A stamp with no values after it is no usable cache. On false `values` may hold some lines
    // already; CaptureFirstRun assigns over them.
    return !values.empty();
}

void SaveCache(const std::string& stamp, const std::vector<RegistryValue>& values) {
    const std::string path = CachePath();
    // Written under another name and then moved, so that a reader does not meet a half-written
    // cache. The inner block closes the stream before the move.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << stamp << "\n";
        for (const RegistryValue& value : values)
            out << value.name << "\t" << value.type << "\t" << ToHex(value.data) << "\n";
        if (!out) return;
    }
    MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Loads a copy of the DLL from a folder of its own, with an empty database beside it
// (a missing one would stop on a message box), so that its attach finds no key.
bool CaptureFirstRun(const std::string& plugin, std::vector<RegistryValue>& values,
                     std::string& error) {
    // Must come before the load, or values from earlier use would be read back as first-run
    // values.
    const LONG deleted = DeleteKeyTree(HKEY_CURRENT_USER, kPluginKeyPath);
    if (deleted != ERROR_SUCCESS) {
        error = "cannot delete HKCU\\" + std::string(kPluginKeyPath) + ", error " +
                std::to_string(deleted);
        return false;
    }
    // Declared before the load and destroyed after FreeLibrary, since Windows does not delete a
    // DLL that is still loaded.
    const TemporaryFolder folder("vant-first-run");
    const std::string copy = folder / kPluginFile;
    if (!CopyFileA(plugin.c_str(), copy.c_str(), FALSE)) {
        error = "cannot copy " + plugin + ", error " + std::to_string(GetLastError());
        return false;
    }
    std::ofstream(folder / kDatabaseFile, std::ios::binary).close();
    HMODULE module = LoadLibraryA(copy.c_str());
    if (module == nullptr) {
        error = "cannot load " + copy + ", error " + std::to_string(GetLastError());
        return false;
    }
    FreeLibrary(module);
    // Read after the unload, so values written while the DLL detaches are included.
    values = ReadPluginKey();
    if (values.empty()) {
        error = "a first run of " + plugin + " left no values under HKCU\\" + kPluginKeyPath;
        return false;
    }
    return true;
}

} // namespace

std::vector<RegistryValue> ReadPluginKey() {
    std::vector<RegistryValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPluginKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // Both lengths are set anew for each value, because the call replaces the buffer sizes
        // with the lengths it found. The name's length leaves out the terminator.
        DWORD nameLength = sizeof name;
        BYTE data[1024];
        DWORD dataLength = sizeof data;
        RegistryValue value;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &value.type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        value.name.assign(name, nameLength);
        value.data.assign(data, data + dataLength);
        values.push_back(value);
    }
    RegCloseKey(key);
    return values;
}

std::string PluginPath() {
    return ExecutableFolder() + kPluginFile;
}

bool FirstRunKey(std::vector<RegistryValue>& out, std::string& error, const std::string& plugin) {
    std::string stamp;
    if (!PluginStamp(plugin, stamp)) {
        error = "the plug-in is missing: " + plugin;
        return false;
    }
    if (LoadCache(stamp, out)) return true;
    if (!CaptureFirstRun(plugin, out, error)) return false;
    // Reached only after a successful capture, so a failed one is never cached. A failed save is
    // not reported; it costs another capture next time.
    SaveCache(stamp, out);
    return true;
}

bool WritePluginKey(const std::vector<RegistryValue>& values, std::string& error) {
    // Deleting first removes values and subkeys that `values` does not name; setting values alone
    // would leave them.
    LONG result = DeleteKeyTree(HKEY_CURRENT_USER, kPluginKeyPath);
    HKEY key = nullptr;
    if (result == ERROR_SUCCESS)
        result = RegCreateKeyExA(HKEY_CURRENT_USER, kPluginKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        error = "cannot make HKCU\\" + std::string(kPluginKeyPath) + " anew, error " +
                std::to_string(result);
        return false;
    }
    for (const RegistryValue& value : values) {
        result = RegSetValueExA(key, value.name.c_str(), 0, value.type, value.data.data(),
                                DWORD(value.data.size()));
        if (result != ERROR_SUCCESS) {
            error = "cannot write " + value.name + ", error " + std::to_string(result);
            // The first failure stops the writing, and `result` carries it past the closing of the
            // key to the return.
            break;
        }
    }
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool ResetPluginKey(std::string& error) {
    std::vector<RegistryValue> values;
    // When no first-run values can be had, nothing is written and `error` keeps the reason from
    // FirstRunKey.
    return FirstRunKey(values, error) && WritePluginKey(values, error);
}

bool ResetGameDatabaseFile(std::string& error) {
    const std::string path = ExecutableFolder() + kDatabaseFile;
    DeleteFileA((path + ".tmp").c_str());
    // A read-only file could not be opened for writing. This call and the delete above may find no
    // file, so their results are ignored; opening the file decides.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot make " + path + " empty";
        return false;
    }
    return true;
}

bool ReadPluginDword(const char* name, DWORD& value) {
    DWORD size = sizeof value;
    // The type flag makes the call fail for a value of another type.
    return RegGetValueA(HKEY_CURRENT_USER, kPluginKeyPath, name, RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS;
}
