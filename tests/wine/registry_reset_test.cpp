// Every Wine test starts from the plug-in's whole key as a first run of the DLL leaves it.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "first_run_registry.h"
#include "process_runner.h"
#include "registry_reset.h"

namespace {

// The key holds every value a first run writes (the device kind at load is Direct3D, 9)
// as a REG_DWORD, and nothing else.
void ExpectFirstRunKey() {
    // Keyed by name, so if a first run writes a value twice, the last write is the one expected.
    std::map<std::string, uint32_t> want;
    for (const auto& [name, value] : FirstRunRegistryWrites(9))
        want[name] = value;
    const std::vector<RegistryValue> key = ReadPluginKey();
    // Value names are unique within a key, so equal counts together with each name being found
    // below mean that both sets are the same.
    EXPECT_EQ(key.size(), want.size());
    for (const RegistryValue& got : key) {
        SCOPED_TRACE(got.name);
        const auto found = want.find(got.name);
        // Stops before `found` is dereferenced below. ASSERT leaves only this helper; the calling
        // test goes on.
        ASSERT_NE(found, want.end());
        EXPECT_EQ(got.type, DWORD(REG_DWORD));
        // The size is checked before the bytes are read as a DWORD.
        ASSERT_EQ(got.data.size(), 4u);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(got.data.data()), found->second);
    }
}

void SetValue(const char* name, DWORD value) {
    HKEY key = nullptr;
    // Creates the key when it is missing, and opens it with its other values kept when it exists.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPluginKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(FirstRunKey, EveryTestStartsWithTheWholeKeyAFirstRunWrites) {
    // Nothing is reset here: the check relies on the key having been put back before the test
    // began.
    ExpectFirstRunKey();
}

TEST(FirstRunKey, ResetRemovesChangedAndForeignValuesAndSubkeys) {
    // Two names with changed values and one foreign name: the reset has to restore the first two
    // and drop the third.
    SetValue("DirectXCombiner", 3);
    SetValue("RenderEngine", 0);
    SetValue("LeftByAnotherTest", 7);
    HKEY sub = nullptr;
    // Creates both levels at once, so the deletion has to go down two subkeys before the plug-in's
    // key can go.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              (std::string(kPluginKeyPath) + "\\Leftover\\Deeper").c_str(), 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);

    std::string error;
    ASSERT_TRUE(ResetPluginKey(error)) << error;
    ExpectFirstRunKey();
    HKEY leftover = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kPluginKeyPath) + "\\Leftover").c_str(),
                            0, KEY_READ, &leftover),
              ERROR_SUCCESS);
}

TEST(FirstRunKey, ResetWorksWhenTheKeyIsGone) {
    // RegDeleteKeyA succeeds only for an existing key without subkeys, so this also checks the
    // state the test starts from.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kPluginKeyPath), ERROR_SUCCESS);
    std::string error;
    ASSERT_TRUE(ResetPluginKey(error)) << error;
    ExpectFirstRunKey();
}

TEST(FirstRunKey, EveryTestStartsWithAnEmptyDatabaseBesideThePlugin) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::string database = ExecutableFolder() + "VantVideo6.1.0.ini";
    ASSERT_TRUE(GetFileAttributesExA(database.c_str(), GetFileExInfoStandard, &data)) << database;
    EXPECT_EQ(data.nFileSizeLow, 0u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // The attributes call fails for a missing file, which shows that no temporary file is left.
    EXPECT_EQ(GetFileAttributesA((database + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FirstRunKey, AMissingPluginFailsNamingIt) {
    const std::string missing = "C:\\no-such-folder\\VantVideoDX9.dll";
    std::vector<RegistryValue> values;
    std::string error;
    // The stamp is taken first, so this fails before the cache or the registry key is touched.
    EXPECT_FALSE(FirstRunKey(values, error, missing));
    EXPECT_EQ(error, "the plug-in is missing: " + missing);
}

TEST(FirstRunKey, AMissingHelperProgramFailsNamingIt) {
    const std::string missing = ExecutableFolder() + "no-such-helper.exe";
    // The file check comes before any pipe or process is made, so the 10000 ms timeout plays no
    // part.
    const ProcessResult run = RunProcess(missing, {}, 10000);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.failure, "the program is missing: " + missing);
}

} // namespace
