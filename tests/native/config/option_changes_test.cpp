/*
 * Tests that option changes and display lists exclude each other through g_pluginLock.
 * ApplyOptionChange takes the lock, calls the installed wait function while another thread holds
 * it, and releases it even when the change throws.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "config/general_page.h"
#include "config/option_changes.h"
#include "config_fixture.h"
#include "shell/plugin_lock.h"

namespace {

// Atomic because the dialog thread counts here while the test thread polls.
std::atomic<int> g_waits{0};
void CountingWait() {
    g_waits++;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class OptionChanges : public ConfigPageTest {
  protected:
    void SetUp() override {
        ConfigPageTest::SetUp();
        g_waits = 0;
        SetOptionChangeWait(CountingWait);
    }
    void TearDown() override {
        // Removes the hook so that later tests do not count waits here.
        SetOptionChangeWait(nullptr);
        ConfigPageTest::TearDown();
    }
};

TEST_F(OptionChanges, AChangeWaitsForTheListRunningOnAnotherThread) {
    // The whole change appears after the list: both halves at once.
    ListRunningElsewhere list([] {
        EXPECT_EQ(g_displayState.renderWidth, 0);
        EXPECT_EQ(g_displayState.renderHeight, 0);
    });

    std::atomic<bool> stored{false};
    std::thread dialog([&] {
        GeneralPageControls c{};
        c.refreshRate = c.renderEngine = c.colorQuality = c.fullScreenSize = std::nullopt;
        c.windowSize = 5;
        StoreGeneralPage(c);
        stored = true;
    });
    // Twenty waits prove that the dialog thread is blocked at the lock, so stored must still be
    // false.
    while (g_waits < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(stored);
    list.Finish();
    dialog.join();
    EXPECT_TRUE(stored);
    EXPECT_EQ(g_displayState.renderWidth, 800);
    EXPECT_EQ(g_displayState.renderHeight, 600);
}

TEST_F(OptionChanges, TheSameThreadMayChangeWhileItHoldsTheLock) {
    g_pluginLock.Acquire();
    bool ran = false;
    ApplyOptionChange([&] { ran = true; });
    g_pluginLock.Release();
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_waits, 0);
}

TEST_F(OptionChanges, TheLockIsReleasedWhenAChangeThrows) {
    EXPECT_THROW(ApplyOptionChange([] { throw 1; }), int);
    // Needs a second thread, because the owner can take the lock again and would not notice a
    // missing release.
    std::thread other([] {
        ASSERT_TRUE(g_pluginLock.TryAcquire());
        g_pluginLock.Release();
    });
    other.join();
}

} // namespace
