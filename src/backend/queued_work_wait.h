// How drawing into the host window waits for the device's queued work.
#pragma once

#include <cstdint>

// A wait polls the device, sleeping a millisecond between polls, for at most a second.
// A device whose work never reports done would cost that second at every message, so
// once a wait has run out, later waits return at once until the device is reset or made
// again (Rearm).
class QueuedWorkWait {
  public:
    // What a wait needs of the device and the clock.
    class Source {
      public:
        virtual ~Source() = default;
        virtual bool WorkDone() = 0;
        virtual uint32_t NowMilliseconds() = 0; // wraps at 2^32
        virtual void SleepMilliseconds(uint32_t ms) = 0;
    };

    static constexpr uint32_t kLimitMilliseconds = 1000;
    static constexpr uint32_t kPollMilliseconds = 1;

    // True once the work is done; false when the wait ran out or was skipped.
    bool Wait(Source& source);
    void Rearm() { gaveUp_ = false; }
    bool GaveUp() const { return gaveUp_; }

  private:
    bool gaveUp_ = false;
};
