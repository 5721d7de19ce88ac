#include "backend/queued_work_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A device that reports its work done at a given poll (never, with 0), and a clock that
// moves only when the wait sleeps.
class ScriptedDevice : public QueuedWorkWait::Source {
  public:
    ScriptedDevice(uint32_t donePoll, uint32_t startMs) : donePoll_(donePoll), now_(startMs) {}
    bool WorkDone() override { return ++polls == donePoll_; }
    uint32_t NowMilliseconds() override { return now_; }
    void SleepMilliseconds(uint32_t ms) override {
        sleeps.push_back(ms);
        now_ += ms;
    }
    uint32_t polls = 0;
    std::vector<uint32_t> sleeps;

  private:
    uint32_t donePoll_;
    uint32_t now_;
};

uint32_t Total(const std::vector<uint32_t>& sleeps) {
    uint32_t sum = 0;
    for (uint32_t ms : sleeps)
        sum += ms;
    return sum;
}

TEST(QueuedWorkWaitTest, AnIdleDeviceIsPolledOnceAndNotSleptOn) {
    QueuedWorkWait wait;
    ScriptedDevice device(1, 5000);
    EXPECT_TRUE(wait.Wait(device));
    EXPECT_EQ(device.polls, 1u);
    EXPECT_TRUE(device.sleeps.empty());
    EXPECT_FALSE(wait.GaveUp());
}

TEST(QueuedWorkWaitTest, BusyDeviceIsWaitedForWithRealSleepsUntilItIsDone) {
    QueuedWorkWait wait;
    ScriptedDevice device(4, 5000);
    EXPECT_TRUE(wait.Wait(device));
    EXPECT_EQ(device.polls, 4u);
    // Three sleeps between four polls, none of them a mere yield.
    ASSERT_EQ(device.sleeps.size(), 3u);
    for (uint32_t ms : device.sleeps)
        EXPECT_GE(ms, 1u);
}

// The clock starts just below its wrap, so the second is measured across it.
TEST(QueuedWorkWaitTest, DeviceThatNeverFinishesCostsOneSecondOnceUntilRearmed) {
    QueuedWorkWait wait;
    ScriptedDevice never(0, 0xFFFFFF00u);
    EXPECT_FALSE(wait.Wait(never));
    EXPECT_EQ(Total(never.sleeps), QueuedWorkWait::kLimitMilliseconds);
    for (uint32_t ms : never.sleeps)
        EXPECT_GE(ms, 1u);
    EXPECT_TRUE(wait.GaveUp());

    // Every later message goes ahead at once: the device is not even polled.
    const uint32_t polls = never.polls;
    const size_t sleeps = never.sleeps.size();
    for (int message = 0; message < 100; message++)
        EXPECT_FALSE(wait.Wait(never));
    EXPECT_EQ(never.polls, polls);
    EXPECT_EQ(never.sleeps.size(), sleeps);

    // A reset or a new device is waited for again.
    wait.Rearm();
    ScriptedDevice fresh(2, 0);
    EXPECT_TRUE(wait.Wait(fresh));
    EXPECT_EQ(fresh.polls, 2u);
    EXPECT_FALSE(wait.GaveUp());
}

} // namespace
