/*
 * Turns captures into pictures by running replay-host.exe as a child process, and builds or stores
 * the settings that choose how it draws. PlayScene and PlayScenes write capture files into a
 * temporary folder, pass their paths to PlayCaptures and read the resulting frames while the
 * folder object is still alive. Settings reach a run as --set arguments, whereas WriteSettings and
 * SettingsGuard work on the registry directly. A guard has to be constructed before the values it
 * protects are changed.
 */
#include "scene_player.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "process_runner.h"

namespace {
constexpr const char* kPluginKey = "Software\\Vessiko\\Vant's Video Plugin\\Stable";
}

ScenePlay PlayCaptures(const std::vector<std::string>& captures, const std::string& out,
                       const std::vector<std::string>& settings,
                       const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments;
    for (const std::string& setting : settings) {
        arguments.push_back("--set");
        arguments.push_back(setting);
    }
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.push_back("--out");
    arguments.push_back(out);
    arguments.insert(arguments.end(), captures.begin(), captures.end());
    // Makes only the last folder of the path, so its parent must exist. The result is ignored,
    // which lets a folder that is already there be used again.
    CreateDirectoryA(out.c_str(), nullptr);
    const ProcessResult run = RunProcess(ExecutableFolder() + "replay-host.exe", arguments, 120000);
    ScenePlay play;
    if (!run.started) {
        play.log = "not started: " + run.failure;
        return play;
    }
    play.log = run.out + run.err;
    // Filled in even when the run fails, so a caller must look at ok as well as at the frames.
    play.frames = FrameFiles(run.out);
    play.ok = !run.timedOut && run.exitCode == 0;
    return play;
}

Picture PlayScene(const CaptureFile& capture, const std::string& name,
                  const std::vector<std::string>& settings) {
    const TemporaryFolder folder(name);
    const std::string path = folder / (name + ".n64cap");
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a Picture.
    EXPECT_TRUE(WriteCaptureFile(path, capture, false, error)) << error;
    const ScenePlay play = PlayCaptures({path}, folder / "frames", settings);
    EXPECT_TRUE(play.ok) << play.log;
    Picture picture;
    EXPECT_FALSE(play.frames.empty()) << play.log;
    if (!play.frames.empty()) {
        EXPECT_TRUE(ReadPicture(play.frames[0], picture)) << play.frames[0] << "\n" << play.log;
    }
    return picture;
}

std::vector<Picture> PlayScenes(const std::vector<CaptureFile>& captures, const std::string& name,
                                const std::vector<std::string>& settings,
                                const std::vector<std::string>& extraArguments) {
    const TemporaryFolder folder(name);
    std::vector<std::string> paths;
    for (size_t i = 0; i < captures.size(); ++i) {
        // The index keeps the files apart and in order: name "a" gives a0.n64cap, then a1.n64cap.
        paths.push_back(folder / (name + std::to_string(i) + ".n64cap"));
        std::string error;
        EXPECT_TRUE(WriteCaptureFile(paths.back(), captures[i], false, error)) << error;
    }
    const ScenePlay play = PlayCaptures(paths, folder / "frames", settings, extraArguments);
    EXPECT_TRUE(play.ok) << play.log;
    EXPECT_EQ(play.frames.size(), captures.size()) << play.log;
    std::vector<Picture> pictures;
    for (const std::string& frame : play.frames) {
        Picture picture;
        EXPECT_TRUE(ReadPicture(frame, picture)) << frame << "\n" << play.log;
        // Added even if reading failed, so that later pictures keep the position of their frame.
        pictures.push_back(picture);
    }
    return pictures;
}

SettingsGuard::SettingsGuard(std::vector<std::string> names) {
    for (std::string& name : names) {
        // RegGetValueA takes size as the buffer's capacity and overwrites it with the length read,
        // so it is set afresh for each name.
        DWORD value = 0, size = sizeof(value);
        const bool present =
            RegGetValueA(HKEY_CURRENT_USER, kPluginKey, name.c_str(), RRF_RT_REG_DWORD, nullptr,
                         &value, &size) == ERROR_SUCCESS;
        // The name is moved only here, after the query above has used its text.
        m_saved.push_back({std::move(name), present, value});
    }
}

SettingsGuard::~SettingsGuard() {
    HKEY key = nullptr;
    // Opens the key or creates it if missing. KEY_SET_VALUE covers both writing and deleting
    // values.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPluginKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (const Saved& saved : m_saved) {
        const DWORD value = saved.value;
        if (saved.present)
            RegSetValueExA(key, saved.name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof(value));
        else
            RegDeleteValueA(key, saved.name.c_str());
    }
    RegCloseKey(key);
}

// Returns true only if every setting was written; a bad entry doesn't stop the ones after it.
bool WriteSettings(const std::vector<std::string>& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPluginKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const std::string& setting : settings) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos) {
            ok = false;
            continue;
        }
        // Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16. The text must
        // start with a number, as stoul throws otherwise.
        const DWORD value = DWORD(std::stoul(setting.substr(equals + 1), nullptr, 0));
        // The write stands left of && so that it still runs once ok is false.
        ok =
            RegSetValueExA(key, setting.substr(0, equals).c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS &&
            ok;
    }
    RegCloseKey(key);
    return ok;
}

std::vector<std::string> Direct3DSettings() {
    return {"RenderEngine=9"};
}

std::vector<std::string> OpenGLSettings(unsigned long combinerSetting) {
    return {"RenderEngine=0", "OpenGLRenderSetting=" + std::to_string(combinerSetting)};
}

std::vector<std::string> Direct3DCombinerSettings(unsigned long combiner) {
    return {"RenderEngine=9", "DirectXCombiner=" + std::to_string(combiner)};
}

std::vector<SceneApi> Direct3DShaderApis() {
    return {
        {"Direct3DPixelShader", Direct3DCombinerSettings(8)},
        {"Direct3DSemiPixelShader", Direct3DCombinerSettings(9)},
        {"Direct3DVertexShader", {"RenderEngine=9", "DirectXCombiner=8", "EnableVertexShader=1"}}};
}

std::vector<SceneApi> SceneApis() {
    // The empty list adds no --set, so this entry depends on the device choice already in place;
    // the others name RenderEngine themselves.
    std::vector<SceneApi> apis = {{"Direct3D", {}},
                                  {"Direct3DStages", Direct3DCombinerSettings(3)},
                                  {"Direct3DTwoUnit", Direct3DCombinerSettings(4)}};
    for (const SceneApi& api : Direct3DShaderApis())
        apis.push_back(api);
    for (unsigned long setting = 0; setting <= 8; ++setting) {
        // Setting 3, for example, becomes "OpenGL3" with textureEnvironment true, while 0 and 8
        // leave it false.
        const bool program = setting == 0 || setting == 8;
        apis.push_back(
            {"OpenGL" + std::to_string(setting), OpenGLSettings(setting), true, !program});
    }
    return apis;
}
