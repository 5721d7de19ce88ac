// A full disk for the files this process writes while the object lives: files can still be
// made, but not one byte can be written into them (the file-size limit is 0 and its signal
// ignored, so a write fails as it would on a full disk). Pipes and terminals are not files:
// test output still goes out, but keep assertions outside its life all the same.
#pragma once

#include <csignal>

#include <sys/resource.h>

class FullDisk {
  public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when the limit could not be set (the test should fail, not pass unseen).
    bool Active() const { return active_; }

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};
