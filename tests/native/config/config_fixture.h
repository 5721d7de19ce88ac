// Plug-in state reset for the configuration page tests, with a fake registry and a
// display-mode list of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "backend/display_modes.h"
#include "backend/graphics_factory.h"
#include "fake_devices.h"
#include "fake_platform.h"
#include "memory_registry_store.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/plugin_lock.h"

// A display list running on another thread: holds the plug-in lock from construction
// until Finish(), and runs `whileHeld` on that thread just before it lets go.
class ListRunningElsewhere {
  public:
    explicit ListRunningElsewhere(std::function<void()> whileHeld)
        : thread_([this, whileHeld] {
              g_pluginLock.Acquire();
              held_ = true;
              while (!release_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              whileHeld();
              g_pluginLock.Release();
          }) {
        while (!held_)
            std::this_thread::yield();
    }
    ~ListRunningElsewhere() { Finish(); }
    ListRunningElsewhere(const ListRunningElsewhere&) = delete;
    ListRunningElsewhere& operator=(const ListRunningElsewhere&) = delete;

    void Finish() {
        release_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::atomic<bool> held_{false}, release_{false};
    std::thread thread_;
};

class ConfigPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_pluginOptions = PluginOptions{};
        g_runtimeState = PluginRuntimeState{};
        g_displayState = DisplayState{};
        UseFakeDevices();
        SelectDeviceKind(9);
        BuildDisplayModeLists(nullptr, 0);
    }
    void TearDown() override {
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
        SelectDeviceKind(9);
        BuildDisplayModeLists(nullptr, 0);
    }

    struct Mode {
        uint32_t width, height, rate;
    };
    // Lists the desktop modes as ListDisplayModes would.
    static void ListModes(std::initializer_list<Mode> modes) {
        std::vector<DesktopDisplayMode> list;
        for (const Mode& m : modes)
            list.push_back({32, m.width, m.height, m.rate});
        BuildDisplayModeLists(list.data(), list.size());
    }

    FakePlatform platform;
    MemoryRegistryStore store;
};
