#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Registry values persist between test processes: every test starts from the
// default device choice (Direct3D 9, the best-fit combiner, no vertex shader) unless it
// sets another.
class DeviceChoiceReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vessiko\\Vant's Video Plugin\\Stable", 0,
                          KEY_SET_VALUE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return; // no key yet: the next first run writes the defaults
        const struct {
            const char* name;
            DWORD value;
        } defaults[] = {{"RenderEngine", 9},
                        {"DirectXCombiner", 1},
                        {"OpenGLRenderSetting", 0},
                        {"EnableVertexShader", 0}};
        for (const auto& d : defaults) {
            // Only values a first run has already written are put back.
            if (RegQueryValueExA(key, d.name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                RegSetValueExA(key, d.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d.value),
                               sizeof d.value);
        }
        RegCloseKey(key);
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new DeviceChoiceReset);
    return RUN_ALL_TESTS();
}
