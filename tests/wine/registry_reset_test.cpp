// Every Wine test starts from the plug-in's whole key as a first run of the DLL leaves it.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "process_runner.h"
#include "registry_reset.h"

namespace {

// Every value a first run writes, with its first-run value, in the order it is written.
const struct {
    const char* name;
    DWORD value;
} kFirstRunValues[] = {
    {"WinModeWidth", 640},
    {"WinModeHeight", 480},
    {"FulScreenWidth", 640},
    {"FulScreenHeight", 480},
    {"EnableHacks", 1},
    {"FrameBufferSetting", 0},
    {"FrameBufferWriteBackControl", 0},
    {"RenderToTexture", 0},
    {"ScreenUpdateSetting", 2},
    {"DirectXDepthBufferSetting", 0},
    {"DirectXAntiAliasingValue", 0},
    {"DirectXMaxFSAA", 16},
    {"FPSColor", 0xFFFFFFFF},
    {"DirectXMaxAnisotropy", 16},
    {"DirectXAnisotropyValue", 0},
    {"OpenGLDepthBufferSetting", 16},
    {"ColorQuality", 0},
    {"OpenGLRenderSetting", 0},
    {"NormalAlphaBlender", 0},
    {"EnableFog", 1},
    {"WinFrameMode", 0},
    {"FullTMEMEmulation", 0},
    {"ForceSoftwareTnL", 1},
    {"ForceSoftwareClipper", 1},
    {"OpenGLVertexClipper", 0},
    {"EnableSSE", 1},
    {"EnableVertexShader", 0},
    {"SkipFrame", 0},
    {"DisplayTooltip", 0},
    {"HideAdvancedOptions", 1},
    {"DisplayOnscreenFPS", 0},
    {"FrameBufferType", 1},
    {"FastTextureLoading", 0},
    {"RenderEngine", 9}, // the device kind at load: Direct3D
    {"DirectXCombiner", 1},
    {"DirectXDevice", 0},
    {"ForceTextureFilter", 0},
    {"TextureQuality", 0},
    {"TexRectOnly", 0},
    {"SmallTextureOnly", 0},
    {"LoadHiResTextures", 0},
    {"DumpTexturesToFiles", 0},
    {"TextureEnhancement", 0},
    {"TextureEnhancementControl", 0},
    {"FullScreenFrequency", 0},
    {"AccurateTextureMapping", 1},
    {"InN64Resolution", 0},
    {"SaveVRAM", 0},
    {"OverlapAutoWriteBack", 0},
    {"DoubleSizeForSmallTxtrBuf", 0},
};

void ExpectFirstRunKey() {
    const std::vector<RegistryValue> key = ReadPluginKey();
    std::map<std::string, const RegistryValue*> byName;
    for (const RegistryValue& value : key)
        byName[value.name] = &value;
    EXPECT_EQ(key.size(), std::size(kFirstRunValues));
    for (const auto& want : kFirstRunValues) {
        SCOPED_TRACE(want.name);
        const auto found = byName.find(want.name);
        ASSERT_NE(found, byName.end());
        const RegistryValue& got = *found->second;
        EXPECT_EQ(got.type, DWORD(REG_DWORD));
        ASSERT_EQ(got.data.size(), 4u);
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(got.data.data()), want.value);
    }
}

void SetValue(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPluginKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(FirstRunKey, EveryTestStartsWithTheWholeKeyAFirstRunWrites) {
    ExpectFirstRunKey();
}

TEST(FirstRunKey, ResetRemovesChangedAndForeignValuesAndSubkeys) {
    SetValue("DirectXCombiner", 3);
    SetValue("RenderEngine", 0);
    SetValue("LeftByAnotherTest", 7);
    HKEY sub = nullptr;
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
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kPluginKeyPath), ERROR_SUCCESS);
    std::string error;
    ASSERT_TRUE(ResetPluginKey(error)) << error;
    ExpectFirstRunKey();
}

TEST(FirstRunKey, AMissingPluginFailsNamingIt) {
    const std::string missing = "C:\\no-such-folder\\VantVideoDX9.dll";
    std::vector<RegistryValue> values;
    std::string error;
    EXPECT_FALSE(FirstRunKey(values, error, missing));
    EXPECT_EQ(error, "the plug-in is missing: " + missing);
}

TEST(FirstRunKey, AMissingHelperProgramFailsNamingIt) {
    const std::string missing = ExecutableFolder() + "no-such-helper.exe";
    const ProcessResult run = RunProcess(missing, {}, 10000);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.failure, "the program is missing: " + missing);
}

} // namespace
