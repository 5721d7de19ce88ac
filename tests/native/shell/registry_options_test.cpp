/*
 * Runs the option loading and saving code against an in-memory registry store and a platform that
 * records its messages, then loads the options together with the game database from a temporary
 * folder. The code under test works on globals such as g_pluginOptions, g_displayState and the
 * selected device kind, so the fixture resets these before a test. A test seeds the store, calls
 * the reading or writing function, and compares the globals, the recorded writes and the messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "backend/graphics_factory.h"
#include "fake_platform.h"
#include "first_run_registry.h"
#include "memory_registry_store.h"
#include "plugin/settings_loading.h"
#include "render/render.h"
#include "render/vertex_buffer.h"
#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

class RegistryOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The selected kind is global and loading can change it, so it is set to 9 both before and
        // after a test.
        SelectDeviceKind(9);
        // Zeroed options and sizes make sure that a value found later was put there by the code
        // under test.
        std::memset(&g_pluginOptions, 0, sizeof g_pluginOptions);
        g_displayState.windowedWidth = g_displayState.windowedHeight = 0;
        g_displayState.fullScreenWidth = g_displayState.fullScreenHeight = 0;
        g_displayState.renderWidth = g_displayState.renderHeight = 0;
    }
    void TearDown() override { SelectDeviceKind(9); }

    // Matches part of a message, so a test need not repeat the full wording.
    bool HasMessage(const std::string& text) const {
        for (const std::string& m : platform.messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    FakePlatform platform;
    MemoryRegistryStore store;
};

using Writes = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(RegistryOptionsTest, FirstRunWritesEveryDefaultInOrder) {
    for (int32_t kind : {9, 3}) {
        // Without this the second pass would find the key made by the first one and take the path
        // that only reads.
        store.keys.clear();
        store.writes.clear();
        // The expected writes depend on the kind, so it has to be selected before the defaults are
        // written.
        SelectDeviceKind(kind);
        ReadRegistryOptions();
        // Compares the whole list, so a missing, extra or reordered write fails as well as a wrong
        // value.
        EXPECT_EQ(store.writes, FirstRunRegistryWrites(uint32_t(kind))) << "kind " << kind;
        EXPECT_EQ(GetDeviceKind(), kind);
        ASSERT_EQ(store.keys.count(kRegistryKeyPath), 1u);
    }
    EXPECT_EQ(g_pluginOptions.FPSColor, 0xFFFFFFFFu);
    EXPECT_EQ(g_pluginOptions.HideAdvancedOptions, 1u);
    EXPECT_EQ(g_displayState.windowedWidth, 640);
    EXPECT_EQ(g_displayState.fullScreenHeight, 480);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(RegistryOptionsTest, ExistingKeyIsReadAndMissingValuesReadZero) {
    // A stored width of 0 is treated like a missing one and becomes 640; the missing full-screen
    // height likewise becomes 480.
    store.SetDwordValue("WinModeWidth", 0);
    store.SetDwordValue("WinModeHeight", 600);
    store.SetDwordValue("FulScreenWidth", 1024);
    store.SetDwordValue("FullScreenFrequency", 75);
    store.SetDwordValue("EnableFog", 1);
    store.SetDwordValue("DirectXCombiner", 4);
    ReadRegistryOptions();
    // Once the key exists, loading adds nothing to it, even though most values are absent.
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(g_displayState.windowedWidth, 640);
    EXPECT_EQ(g_displayState.windowedHeight, 600);
    EXPECT_EQ(g_displayState.fullScreenWidth, 1024);
    EXPECT_EQ(g_displayState.fullScreenHeight, 480);
    // The render size follows the windowed size, 640 x 600, and not the full-screen size.
    EXPECT_EQ(g_displayState.renderWidth, 640);
    EXPECT_EQ(g_displayState.renderHeight, 600);
    EXPECT_EQ(g_displayState.fullScreenFrequency, 75u);
    EXPECT_EQ(g_pluginOptions.EnableFog, 1u);
    EXPECT_EQ(g_pluginOptions.DirectXCombiner, 4u);
    // On a first run this is 0xFFFFFFFF. The defaults belong to the creation of the key and are
    // not filled in for single missing values.
    EXPECT_EQ(g_pluginOptions.FPSColor, 0u);
    EXPECT_EQ(g_pluginOptions.HideAdvancedOptions, 0u);
    EXPECT_EQ(g_pluginOptions.AccurateTextureMapping, 0u);
}

TEST_F(RegistryOptionsTest, ValuesThatAreNotFourByteDwordsReadAsMissing) {
    store.SetDwordValue("EnableFog", 1);
    // The three numbers are type, size and data. Each of these entries breaks the rule of type 4
    // with size 4 in one way, and the intact EnableFog shows that the other values are still read.
    store.Options()["FPSColor"] = {1, 4, 0x12345678}; // REG_SZ
    store.Options()["DirectXMaxFSAA"] = {4, 2, 8};    // short data
    store.Options()["WinModeWidth"] = {3, 4, 800};    // REG_BINARY
    ReadRegistryOptions();
    EXPECT_EQ(g_pluginOptions.FPSColor, 0u);
    EXPECT_EQ(g_pluginOptions.DirectXMaxFSAA, 0u);
    // A rejected size goes through the same fallback as a missing one, so it ends at 640 and not
    // at 0.
    EXPECT_EQ(g_displayState.windowedWidth, 640);
    EXPECT_EQ(g_pluginOptions.EnableFog, 1u);
}

TEST_F(RegistryOptionsTest, SomeValuesAreFixedAtEveryLoad) {
    // The stored values differ from the fixed ones on purpose, so the checks below fail if the
    // registry wins.
    store.SetDwordValue("EnableHacks", 0);
    store.SetDwordValue("ScreenUpdateSetting", 5);
    store.SetDwordValue("DumpTexturesToFiles", 1);
    store.SetDwordValue("WinModeWidth", 0x10320); // read as 16 bits
    ReadRegistryOptions();
    EXPECT_EQ(g_pluginOptions.EnableHacks, 1u);
    EXPECT_EQ(g_pluginOptions.ScreenUpdateSetting, 2u);
    EXPECT_EQ(g_pluginOptions.DumpTexturesToFiles, 0u);
    // Only the low 16 bits of 0x10320 are kept, which gives 0x320, or 800.
    EXPECT_EQ(g_displayState.windowedWidth, 0x320);
    // The option is switched off in memory only; the stored 1 is left as it was.
    EXPECT_EQ(store.Options()["DumpTexturesToFiles"].data, 1u);
}

// In these cases engine 9 gives kind 9 whatever the OpenGL setting is, and engine 1 gives kind 0.
// Engines 0 and 10 take the kind from OpenGLRenderSetting, where 20 and 0xFFFFFFFF fall back to 0.
// Kinds 9 and 12 belong to family 9, the others here to family 0.
TEST_F(RegistryOptionsTest, DeviceKindComesFromRenderEngine) {
    struct Case {
        uint32_t renderEngine;
        uint32_t openGLSetting;
        int32_t kind;
        int32_t family;
    } cases[] = {{9, 4, 9, 9},    {10, 2, 2, 0},  {0, 7, 7, 0},         {1, 0, 0, 0},
                 {10, 12, 12, 9}, {10, 20, 0, 0}, {0, 0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        // Starts each case from the same kind, so that a result left by the previous case cannot
        // pass.
        SelectDeviceKind(9);
        store.SetDwordValue("RenderEngine", c.renderEngine);
        store.SetDwordValue("OpenGLRenderSetting", c.openGLSetting);
        ReadRegistryOptions();
        EXPECT_EQ(GetDeviceKind(), c.kind) << "RenderEngine " << c.renderEngine;
        EXPECT_EQ(GetApiFamily(), c.family) << "RenderEngine " << c.renderEngine;
        // The option keeps the raw stored number even where the kind fell back to 0.
        EXPECT_EQ(g_pluginOptions.OpenGLRenderSetting, c.openGLSetting);
    }
}

TEST_F(RegistryOptionsTest, SseAndVertexShaderUseFollowTheOptions) {
    store.SetDwordValue("EnableSSE", 0);
    store.SetDwordValue("EnableVertexShader", 1);
    ReadRegistryOptions();
    EXPECT_EQ(g_runtimeState.sseUsed, 0);
    EXPECT_EQ(g_vertexTransformRoutine, &ProcessVertexDataGeneric);
    EXPECT_EQ(g_runtimeState.vertexShaderPossible, 1);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 1);
    EXPECT_EQ(g_runtimeState.hardwareTnlUsed, 0);

    // Both values are flipped in the same store, so the second load must also undo what the first
    // one chose.
    store.SetDwordValue("EnableSSE", 1);
    store.SetDwordValue("EnableVertexShader", 0);
    ReadRegistryOptions();
    // The option only permits SSE; the processor decides, so the expected values follow cpuHasSse.
    EXPECT_EQ(g_runtimeState.sseUsed, g_runtimeState.cpuHasSse);
    EXPECT_EQ(g_vertexTransformRoutine,
              g_runtimeState.cpuHasSse ? &ProcessVertexDataSse : &ProcessVertexDataGeneric);
    EXPECT_EQ(g_runtimeState.vertexShaderUsed, 0);
#if defined(__x86_64__)
    EXPECT_TRUE(CpuHasSse()); // every x86-64 processor has SSE and MMX
    EXPECT_TRUE(CpuHasMmx());
#endif
}

TEST_F(RegistryOptionsTest, ConnectFailureIsReported) {
    store.failConnect = true;
    // A value that is in memory only: the query below must give 0 and not this number.
    g_pluginOptions.FPSColor = 0x1234;
    WriteRegistryOptions();
    EXPECT_TRUE(HasMessage("Error to write registry"));
    // The check for the key tries to connect as well, and reports its own message when that fails.
    EXPECT_FALSE(RegistryKeyExists());
    EXPECT_TRUE(HasMessage("Error to read Windows registry database"));
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(QueryRegistryNumber(kRegistryKeyPath, "FPSColor"), 0u);
}

TEST_F(RegistryOptionsTest, KeyThatCannotBeCreatedWritesNothing) {
    store.failCreate = true;
    WriteRegistryOptions();
    EXPECT_TRUE(HasMessage("Error to create MAIN_KEY in the registry"));
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(RegistryOptionsTest, NewKeyStartsWithTheDefaultSizesAndWritesTheOptions) {
    // Sizes other than the defaults show which source is used: the new key gets 640, while
    // FPSColor is taken from memory.
    g_displayState.windowedWidth = 800;
    g_displayState.fullScreenWidth = 1024;
    g_pluginOptions.FPSColor = 0x80FF00FF;
    WriteRegistryOptions();
    EXPECT_EQ(store.Options()["WinModeWidth"].data, 640u);
    EXPECT_EQ(store.Options()["FulScreenWidth"].data, 640u);
    EXPECT_EQ(store.Options()["FPSColor"].data, 0x80FF00FFu);
    // An existing key keeps the sizes from memory.
    g_displayState.windowedWidth = 800;
    // The key exists after the first write, so this call takes the other path and stores 800.
    WriteRegistryOptions();
    EXPECT_EQ(store.Options()["WinModeWidth"].data, 800u);
    EXPECT_EQ(QueryRegistryNumber(kRegistryKeyPath, "WinModeWidth"), 800u);
    // An unknown value and an unknown key both read as 0, which a caller cannot tell from a stored
    // 0.
    EXPECT_EQ(QueryRegistryNumber(kRegistryKeyPath, "NoSuchValue"), 0u);
    EXPECT_EQ(QueryRegistryNumber("Software\\Nothing", "WinModeWidth"), 0u);
}

// Adds a real folder for the game database file, as that file is read from disk while the registry
// stays in memory.
class LoadAllSettingsTest : public RegistryOptionsTest {
  protected:
    void SetUp() override {
        RegistryOptionsTest::SetUp();
        // The test name keeps the folders of different tests apart.
        directory =
            std::filesystem::temp_directory_path() /
            ("vant_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, since an old database file would
        // change the result.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        platform.moduleDirectory = directory.string() + "/";
    }
    void TearDown() override {
        // The database is a global list, so its entries would otherwise still be there in the next
        // test.
        ClearGameDatabase();
        std::filesystem::remove_all(directory);
        RegistryOptionsTest::TearDown();
    }
    std::filesystem::path directory;
};

TEST_F(LoadAllSettingsTest, MissingDatabaseIsReportedCreatedAndTheRegistryStillRead) {
    std::filesystem::path file = directory / "VantVideo6.1.0.ini";
    // The result is false although the file gets created, because nothing could be read this time.
    // The second call finds the file and returns true.
    EXPECT_FALSE(LoadAllSettings());
    EXPECT_TRUE(HasMessage("Unable to read ini file from disk"));
    EXPECT_TRUE(std::filesystem::exists(file));
    // The key did not exist: the first run writes the defaults, so the options in
    // memory are never left at zero.
    EXPECT_EQ(store.writes, FirstRunRegistryWrites(9));
    EXPECT_EQ(g_displayState.windowedWidth, 640);

    platform.messages.clear();
    EXPECT_TRUE(LoadAllSettings());
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(store.writes, FirstRunRegistryWrites(9)); // the key exists now: nothing more written
}

TEST_F(LoadAllSettingsTest, UnreadableDatabaseKeepsTheStoredOptions) {
    // A user's options survive a database that cannot be read.
    LoadAllSettings(); // first run: the defaults go into the registry
    std::filesystem::remove(directory / "VantVideo6.1.0.ini");
    // Changed in memory only. Getting 1 back shows that the registry was read even though the call
    // returned false.
    g_pluginOptions.EnableFog = 0;
    g_pluginOptions.ForceSoftwareTnL = 0;
    EXPECT_FALSE(LoadAllSettings());
    EXPECT_EQ(g_pluginOptions.EnableFog, 1u);
    EXPECT_EQ(g_pluginOptions.ForceSoftwareTnL, 1u);
}

TEST_F(LoadAllSettingsTest, LoadingEmptiesTheListAndClearsTheDirtyFlag) {
    {
        std::FILE* f = std::fopen((directory / "VantVideo6.1.0.ini").string().c_str(), "wb");
        std::fputs("{0123456789abcdef-45}\nName=ONE\n", f);
        std::fclose(f);
    }
    CurrentGameOptions options{};
    // This entry exists only in memory and marks the list as changed. After loading, the size is 1
    // and not 2, so the list was replaced and not extended.
    FindOrCreateGameEntry(1, 2, 3, options);
    EXPECT_TRUE(IsGameDatabaseDirty());
    EXPECT_TRUE(LoadAllSettings());
    EXPECT_FALSE(IsGameDatabaseDirty());
    ASSERT_EQ(g_gameDatabase.size(), 1u);
    EXPECT_STREQ(g_gameDatabase[0].name, "ONE");
}

} // namespace
