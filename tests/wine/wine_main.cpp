#include <gtest/gtest.h>

#include <string>

#include "plugin/plugin_shell.h"
#include "registry_reset.h"

namespace {

// Registry values and the database file persist between test processes: every test starts
// from the plug-in's whole key and database as a first run leaves them; a test that needs
// another value sets it itself.
class FirstRunReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::string error;
        if (!ResetPluginKey(error)) ADD_FAILURE() << "registry reset: " << error;
        if (!ResetGameDatabaseFile(error)) ADD_FAILURE() << "database reset: " << error;
    }
};

} // namespace

int main(int argc, char** argv) {
    InstallShellHooks(); // as DllMain does in the plug-in's process
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FirstRunReset);
    return RUN_ALL_TESTS();
}
