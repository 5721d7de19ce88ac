// How the configuration pages change what the emulation thread reads: every store into
// the option and state records is made under the plug-in lock, so a display list never
// sees half of a change.
#pragma once

#include <functional>

// Runs `change` under the plug-in lock. While another thread holds the lock, the wait
// routine runs between attempts: on Windows it serves the messages other threads send to
// the interface thread's windows, so an emulation thread that waits on one of them
// while it holds the lock cannot lock the two threads against each other.
void ApplyOptionChange(const std::function<void()>& change);

using OptionChangeWait = void (*)();
// nullptr restores the default wait (a short sleep).
void SetOptionChangeWait(OptionChangeWait wait);
