// The plug-in lock: one recursive critical section.
#pragma once

#include <mutex>

class PluginLock {
  public:
    void Acquire() { mutex_.lock(); }
    void Release() { mutex_.unlock(); }
    bool TryAcquire() { return mutex_.try_lock(); }

  private:
    std::recursive_mutex mutex_;
};

extern PluginLock g_pluginLock;

// Holds the plug-in lock for its scope.
class LockScope {
  public:
    LockScope() { g_pluginLock.Acquire(); }
    ~LockScope() { g_pluginLock.Release(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
};
