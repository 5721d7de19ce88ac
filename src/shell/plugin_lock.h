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
