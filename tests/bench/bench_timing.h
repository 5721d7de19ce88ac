// Time per item of a benchmark's loop as a plain counter, so that a counter named in
// nanoseconds shows nanoseconds (a rate counter inverted would show seconds).
#pragma once

#include <chrono>

class LoopClock {
  public:
    LoopClock() : start_(std::chrono::steady_clock::now()) {}
    // Nanoseconds per item over the `items` the loop has handled since the clock started.
    double NanosecondsPer(double items) const {
        const std::chrono::duration<double, std::nano> spent =
            std::chrono::steady_clock::now() - start_;
        return items > 0 ? spent.count() / items : 0.0;
    }

  private:
    std::chrono::steady_clock::time_point start_;
};
