/*
 * Checks that DrawWindowMessage lets the current graphics context finish its queued work before
 * the host draws text. The fake window services and the fake context both append to g_calls, so
 * one list shows the order across the two; with no context set, just the draw is recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/graphics_context.h"
#include "backend/host_window.h"

namespace {

std::vector<std::string> g_calls;

class DrawingWindows : public HostWindowServices {
  public:
    DrawingWindows() { SetHostWindowServices(this); }
    ~DrawingWindows() override { SetHostWindowServices(nullptr); }
    void DrawWindowMessage(HostHandle, const char* text, HostRect, uint32_t) override {
        g_calls.push_back(std::string("draw ") + text);
    }
};

// A device whose queued work (a present on a thread of its own) ends when it is finished.
class QueueingContext : public GraphicsContext {
  public:
    void ClearTargets(uint32_t, uint32_t, float) override {}
    void PresentFrame(int) override {}
    int SwitchScreenMode() override { return 0; }
    void FinishQueuedWork() override { g_calls.push_back("finish"); }
};

class WindowMessageTest : public ::testing::Test {
  protected:
    void SetUp() override { g_calls.clear(); }
    // The global points at the context member, so it is cleared before the fixture is destroyed.
    void TearDown() override { g_currentGraphicsContext = nullptr; }
    DrawingWindows windows;
    QueueingContext context;
};

TEST_F(WindowMessageTest, TheDeviceFinishesItsPresentBeforeTheMessageIsDrawnOverIt) {
    g_currentGraphicsContext = &context;
    DrawWindowMessage("one", {0, 100, 640, 200}, 0);
    DrawWindowMessage("two", {0, 150, 640, 250}, 0);
    // Each message waits anew: the wait for the first does not serve the second.
    const std::vector<std::string> expected = {"finish", "draw one", "finish", "draw two"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(WindowMessageTest, WithoutADeviceTheMessageIsDrawnAtOnce) {
    g_currentGraphicsContext = nullptr;
    DrawWindowMessage("alone", {0, 100, 640, 200}, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"draw alone"});
}

} // namespace
