// The registry store against the real (Wine) registry, and the database file on Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "backend/graphics_factory.h"
#include "plugin/settings_loading.h"
#include "process_runner.h"
#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/registry_store.h"
#include "shell/settings.h"
#include "shell/win/registry_store_win.h"

namespace {

struct RawValue {
    LONG result;
    DWORD type;
    DWORD size;
    DWORD data;
};

RawValue QueryRaw(const char* name) {
    RawValue v{};
    HKEY key = nullptr;
    v.result = RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKeyPath, 0, KEY_READ, &key);
    if (v.result != ERROR_SUCCESS) return v;
    // The size goes in as the room in data and comes back as the bytes stored. A DWORD gives 4,
    // and a longer value gives ERROR_MORE_DATA instead of writing past data.
    v.size = sizeof v.data;
    v.result =
        RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(&v.data), &v.size);
    RegCloseKey(key);
    return v;
}

// Plants a value of any type and size directly in the registry, bypassing the store. The key must
// already exist, since opening does not create it. A failed ASSERT here leaves only this helper,
// so the calling test carries on with its next line.
void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKeyPath, 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Runs each test on the real key of the current user, starting from no key at all. The store is a
// member, so it lives through the whole test body and is still there when TearDown unhooks it.
class WindowsRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The result is ignored because on a fresh registry there is no key to delete.
        RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKeyPath);
        SetRegistryStore(&store);
        // The tests expect this 9 back, both as the stored RenderEngine and from GetDeviceKind.
        SelectDeviceKind(9);
    }
    void TearDown() override {
        SetRegistryStore(nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKeyPath);
    }
    WindowsRegistryStore store;
};

// Reading with no key must create it with the defaults. The second half plants one good and two
// malformed values and reads again, to show how each is taken.
TEST_F(WindowsRegistryTest, FirstRunWritesDwordsUnderTheKeyAndTheyReadBack) {
    ASSERT_FALSE(RegistryKeyExists());
    ReadRegistryOptions();
    ASSERT_TRUE(RegistryKeyExists());

    const struct {
        const char* name;
        DWORD value;
    } expected[] = {
        {"WinModeWidth", 640},           {"FulScreenHeight", 480}, {"FPSColor", 0xFFFFFFFF},
        {"HideAdvancedOptions", 1},      {"RenderEngine", 9},      {"DoubleSizeForSmallTxtrBuf", 0},
        {"OpenGLDepthBufferSetting", 16}};
    for (const auto& e : expected) {
        RawValue v = QueryRaw(e.name);
        ASSERT_EQ(v.result, ERROR_SUCCESS) << e.name;
        EXPECT_EQ(v.type, DWORD(REG_DWORD)) << e.name;
        EXPECT_EQ(v.size, 4u) << e.name;
        EXPECT_EQ(v.data, e.value) << e.name;
        // The same value read through the store, so its reader is checked against the raw bytes
        // and not only against its own writer.
        EXPECT_EQ(QueryRegistryNumber(kRegistryKeyPath, e.name), e.value) << e.name;
    }

    DWORD width = 800;
    SetRaw("WinModeWidth", REG_DWORD, &width, 4);
    // The 6 bytes are five digits and the terminating zero. The text is not parsed: FPSColor must
    // come back as 0, neither 12345 nor the first-run 0xFFFFFFFF.
    SetRaw("FPSColor", REG_SZ, "12345", 6);
    // Two bytes where a DWORD has four. They would spell 8 in little-endian order, but the option
    // must read as 0, so a short value is not taken in part.
    const BYTE shortData[2] = {8, 0};
    SetRaw("DirectXMaxFSAA", REG_BINARY, shortData, 2);
    ReadRegistryOptions();
    EXPECT_EQ(g_displayState.windowedWidth, 800);
    // One stored width feeds both the window and the render size.
    EXPECT_EQ(g_displayState.renderWidth, 800);
    EXPECT_EQ(g_pluginOptions.FPSColor, 0u);
    EXPECT_EQ(g_pluginOptions.DirectXMaxFSAA, 0u);
    // Not touched since the first read, so it shows that the bad values beside it do not disturb
    // the others.
    EXPECT_EQ(g_pluginOptions.HideAdvancedOptions, 1u);
    EXPECT_EQ(GetDeviceKind(), 9);
}

TEST_F(WindowsRegistryTest, WriteStoresTheOptionsInMemory) {
    // Creates the key and fills the globals with defaults, so the two changes below are the only
    // differences to be written.
    ReadRegistryOptions();
    g_pluginOptions.TextureEnhancement = 6;
    g_displayState.fullScreenFrequency = 75;
    WriteRegistryOptions();
    EXPECT_EQ(QueryRaw("TextureEnhancement").data, 6u);
    EXPECT_EQ(QueryRaw("FullScreenFrequency").data, 75u);
    // A missing value reads as 0, which a caller cannot tell from a stored 0.
    EXPECT_EQ(QueryRegistryNumber(kRegistryKeyPath, "NoSuchValue"), 0u);
}

class TempDirectoryPlatform : public PortablePlatformServices {
  public:
    std::string ModuleDirectory() override { return directory; }
    std::string directory;
};

TEST(WindowsDatabaseTest, SaveReplacesTheExistingFile) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    TempDirectoryPlatform platform;
    // GetTempPathA returns a path that ends in a backslash, so the folder name is appended
    // directly.
    platform.directory = std::string(temp) + "vant_db_test\\";
    CreateDirectoryA(platform.directory.c_str(), nullptr);
    std::string file = platform.directory + "VantVideo6.1.0.ini";
    // Binary mode keeps the CRLF pairs as given. The unnamed stream closes at the end of the
    // statement, so the text is on disk before the load.
    std::ofstream(file, std::ios::binary) << "// kept\r\n{0000000100000002-03}\r\nName=OLD\r\n";
    SetPlatform(&platform);

    ClearGameDatabase();
    SetGameDatabaseFileName(kGameDatabaseFileName);
    ASSERT_TRUE(LoadGameDatabase());
    CurrentGameOptions options{};
    std::strcpy(options.name, "NEW");
    // The three numbers form the entry's header in the file: 3 and 4 as eight hex digits each and
    // 5 as two, giving {0000000300000004-05}.
    FindOrCreateGameEntry(3, 4, 5, options);
    EXPECT_TRUE(SaveGameDatabase());
    EXPECT_FALSE(IsGameDatabaseDirty());
    EXPECT_TRUE(SaveGameDatabase()); // replaces it again

    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The comment line keeps its CRLF, while entries are written anew with bare line feeds and a
    // blank line after each, including the old one that was loaded.
    EXPECT_EQ(text.str(), "// kept\r\n{0000000100000002-03}\nName=OLD\n\n"
                          "{0000000300000004-05}\nName=NEW\n\n");
    // No temporary file may be left beside the database.
    EXPECT_EQ(GetFileAttributesA((file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // The platform is a local object, so it must be unhooked before it goes out of scope.
    SetPlatform(nullptr);
    ClearGameDatabase();
    // Windows does not delete a file that this stream still holds open, and RemoveDirectoryA needs
    // an empty folder.
    in.close();
    DeleteFileA(file.c_str());
    RemoveDirectoryA(platform.directory.c_str());
}

TEST(WindowsDatabaseTest, ReadOnlyFileIsNotReplaced) {
    TempDirectoryPlatform platform;
    const TemporaryFolder folder("vant_db_readonly");
    platform.directory = folder.Path();
    const std::string file = folder / "VantVideo6.1.0.ini";
    const std::string old = "// kept\r\n{0000000100000002-03}\r\nName=OLD\r\n";
    std::ofstream(file, std::ios::binary) << old;
    SetPlatform(&platform);
    ClearGameDatabase();
    SetGameDatabaseFileName(kGameDatabaseFileName);
    ASSERT_TRUE(LoadGameDatabase());
    CurrentGameOptions options{};
    // Gives the database an unsaved entry, so there is a change to lose if the save goes wrong.
    FindOrCreateGameEntry(3, 4, 5, options);
    // Set only after the load and the new entry, so the save is the one step that meets the
    // read-only file.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_FALSE(SaveGameDatabase());
    // The failed save must leave the change marked as unsaved.
    EXPECT_TRUE(IsGameDatabaseDirty());
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    EXPECT_EQ(text.str(), old);
    EXPECT_NE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(GetFileAttributesA((file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // Windows refuses to delete a read-only file, so the attribute is cleared before the folder is
    // cleaned up.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetPlatform(nullptr);
    ClearGameDatabase();
}

// Keeps the trailing separator, so a file name can be appended directly. With no separator, or
// when the call fails, the result is empty: find_last_of gives npos, and npos + 1 wraps to 0.
std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, n);
    return full.substr(0, full.find_last_of("\\/") + 1);
}

// The module itself: attaching it reads the database beside it and writes the first-run key.
TEST_F(WindowsRegistryTest, AttachingTheModuleWritesTheFirstRunKey) {
    std::string built = ExecutableDirectory() + "VantVideoDX9.dll";
    ASSERT_NE(GetFileAttributesA(built.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the plug-in is missing: " << built;
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    std::string directory = std::string(temp) + "vant_module_test\\";
    CreateDirectoryA(directory.c_str(), nullptr);
    std::string copy = directory + "VantVideoDX9.dll";
    // The copy sits in a folder of its own, next to the database written below. FALSE lets it
    // overwrite a copy left by an earlier run.
    ASSERT_TRUE(CopyFileA(built.c_str(), copy.c_str(), FALSE));
    std::string database = directory + "VantVideo6.1.0.ini";
    std::ofstream(database, std::ios::binary) << "// empty\n";

    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr);
    // Read straight from the registry, so the options this test program holds in memory play no
    // part.
    RawValue v = QueryRaw("WinModeWidth");
    EXPECT_EQ(v.result, ERROR_SUCCESS);
    EXPECT_EQ(v.type, DWORD(REG_DWORD));
    EXPECT_EQ(v.data, 640u);
    EXPECT_EQ(QueryRaw("EnableFog").data, 1u);
    // A loaded module's file cannot be deleted, so it is released before the clean-up.
    FreeLibrary(module);

    DeleteFileA(copy.c_str());
    DeleteFileA(database.c_str());
    RemoveDirectoryA(directory.c_str());
}

} // namespace
