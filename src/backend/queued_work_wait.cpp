/*
 * Waits for queued device work by bounded polling; running out sets gaveUp_, which makes later
 * calls return false until Rearm.
 */
#include "backend/queued_work_wait.h"

bool QueuedWorkWait::Wait(Source& source) {
    if (gaveUp_) return false;
    const uint32_t start = source.NowMilliseconds();
    for (;;) {
        if (source.WorkDone()) return true;
        // Unsigned subtraction survives the clock's wrap: start 0xFFFFFF00 and now 0x2E8 give
        // 1000.
        if (source.NowMilliseconds() - start >= kLimitMilliseconds) {
            gaveUp_ = true;
            return false;
        }
        source.SleepMilliseconds(kPollMilliseconds);
    }
}
