#include <gtest/gtest.h>

#include <string>

#include "registry_reset.h"

namespace {

// Registry values persist between test processes: every test starts from the plug-in's
// whole key as a first run leaves it; a test that needs another value sets it itself.
class FirstRunKeyReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::string error;
        if (!ResetPluginKey(error)) ADD_FAILURE() << "registry reset: " << error;
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FirstRunKeyReset);
    return RUN_ALL_TESTS();
}
