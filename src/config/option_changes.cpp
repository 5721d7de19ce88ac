/*
 * Runs option changes while holding the plug-in lock, retrying with a replaceable wait routine
 * until the lock is free.
 */
#include "config/option_changes.h"

#include <chrono>
#include <thread>

#include "shell/plugin_lock.h"

namespace {

void SleepBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OptionChangeWait g_wait = SleepBriefly;

// The destructor releases the lock, so it is also freed when the change throws.
class HeldLock {
  public:
    HeldLock() {
        while (!g_pluginLock.TryAcquire())
            g_wait();
    }
    ~HeldLock() { g_pluginLock.Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

} // namespace

void ApplyOptionChange(const std::function<void()>& change) {
    HeldLock lock;
    change();
}

void SetOptionChangeWait(OptionChangeWait wait) {
    g_wait = wait ? wait : SleepBriefly;
}
