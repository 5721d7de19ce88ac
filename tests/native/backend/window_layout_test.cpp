/*
 * Checks window layout and display-mode code against a host whose windows, styles and modes are
 * plain test data. The fixture's fake installs itself as the host window services, so calls such
 * as CaptureHostWindowLayout and ListDisplayModes read their input from its maps and lists and
 * leave results in globals. The fake also keeps the last values handed back to it, which the tests
 * compare. Toolbar and status bar heights are captured first where a window is then sized around
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "backend/display_modes.h"
#include "backend/graphics_context.h"
#include "backend/host_window.h"

namespace {

HostHandle H(uintptr_t v) { return reinterpret_cast<HostHandle>(v); }

class FakeWindows : public HostWindowServices {
  public:
    FakeWindows() { SetHostWindowServices(this); }
    ~FakeWindows() override { SetHostWindowServices(nullptr); }
    void ListChildWindows(HostHandle, std::vector<HostChildWindow>& out) override { out = children; }
    // A handle is a window once it has an entry in clientRects. count is used because operator[]
    // would add one; GetClientRect does add an empty rectangle for an unknown handle, which then
    // passes here.
    bool IsWindow(HostHandle w) override { return w != nullptr && clientRects.count(w) != 0; }
    HostHandle GetMenu(HostHandle) override { return H(77); }
    uint32_t GetStyle(HostHandle w) override { return styles[w]; }
    uint32_t GetExStyle(HostHandle) override { return 0x100; }
    void SetStyle(HostHandle w, uint32_t s) override { styles[w] = s; }
    HostRect GetClientRect(HostHandle w) override { return clientRects[w]; }
    // The rectangle follows the last ResizeWindow: after 648 x 566 it is {10, 20, 658, 586}.
    // Before a resize it is empty.
    HostRect GetWindowRect(HostHandle) override { return {10, 20, 10 + resizedW, 20 + resizedH}; }
    HostRect AdjustWindowRect(HostRect c, uint32_t style, bool menu, uint32_t) override {
        adjustedStyle = style;
        adjustedWithMenu = menu;
        return {c.left - 4, c.top - 30, c.right + 4, c.bottom + 4}; // frame and menu bar
    }
    void ResizeWindow(HostHandle, int32_t w, int32_t h) override {
        resizedW = w;
        resizedH = h;
    }
    void ListDisplayModes(std::vector<DesktopDisplayMode>& out) override { out = modes; }
    void ShowCursor(bool show) override { cursorShown = show; }
    void DrawWindowMessage(HostHandle, const char*, HostRect r, uint32_t) override { drawnRect = r; }

    std::vector<HostChildWindow> children;
    std::map<HostHandle, HostRect> clientRects;
    std::map<HostHandle, uint32_t> styles;
    std::vector<DesktopDisplayMode> modes;
    uint32_t adjustedStyle = 0;
    bool adjustedWithMenu = false;
    int32_t resizedW = 0, resizedH = 0;
    bool cursorShown = false;
    HostRect drawnRect{};
};

class PlainContext : public GraphicsContext {
  public:
    void ClearTargets(uint32_t, uint32_t, float) override {}
    void PresentFrame(int) override {}
    int SwitchScreenMode() override { return 0; }
};

class WindowLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These globals outlive a test, so they start from zero each time.
        std::memset(&g_displayState, 0, sizeof g_displayState);
        std::memset(&g_hostInfo, 0, sizeof g_hostInfo);
        g_hostInfo.mainWindow = H(1);
        g_hostInfo.statusBar = H(2);
        windows.clientRects[H(1)] = {0, 0, 800, 600};
        windows.clientRects[H(2)] = {0, 0, 800, 22};
        windows.styles[H(1)] = 0x10CF0000; // overlapped window, visible
        windows.styles[H(2)] = 0x50000100;
    }
    FakeWindows windows;
};

TEST_F(WindowLayoutTest, ToolbarPickTakesTheLastQualifyingChild) {
    windows.clientRects[H(3)] = {0, 0, 640, 28};
    windows.clientRects[H(4)] = {0, 0, 700, 30};
    windows.clientRects[H(5)] = {0, 0, 700, 26};
    // H(3) and H(4) both qualify and the later one wins. The rejected children stand after H(4),
    // so wrongly accepting one would replace it: H(5) would give a height of 26, not 30.
    windows.children = {
        {H(3), 101, true, {0, 0, 640, 28}},
        {H(4), 102, true, {0, 0, 700, 30}},
        {H(2), 103, true, {0, 0, 800, 22}},   // the status bar
        {H(5), 0, true, {0, 0, 700, 26}},     // no control id
        {H(6), 104, false, {0, 0, 700, 26}},  // not a window
        {H(7), 105, true, {0, 0, 700, 40}},   // too tall
        {H(8), 106, true, {0, 0, 320, 20}},   // too narrow
        {H(9), 107, true, {1, 0, 700, 20}},   // not at the origin
    };
    CaptureHostWindowLayout();
    EXPECT_EQ(g_hostToolbar, H(4));
    EXPECT_EQ(g_displayState.toolbarHeight, 30);
    EXPECT_EQ(g_displayState.statusBarHeight, 22);
    EXPECT_EQ(g_hostMenu, H(77));
    EXPECT_EQ(g_savedMainWindowStyle, 0x10CF0000u);
    EXPECT_EQ(g_savedMainWindowExStyle, 0x100u);
    EXPECT_EQ(g_savedStatusBarStyle, 0x50000100u);
}

TEST_F(WindowLayoutTest, NoStatusBarOrToolbarGivesZeroHeights) {
    g_hostInfo.statusBar = nullptr;
    CaptureHostWindowLayout();
    // SetUp leaves g_hostToolbar alone, so a handle from an earlier test is gone only if the
    // capture itself writes null.
    EXPECT_EQ(g_hostToolbar, nullptr);
    EXPECT_EQ(g_displayState.statusBarHeight, 0);
    EXPECT_EQ(g_displayState.toolbarHeight, 0);
}

TEST_F(WindowLayoutTest, ModeListsFilterSortAndLimit) {
    // Each entry is depth, width, height, rate. The ten modes hold five sizes, ordered by width
    // and then height, so 640 x 400 precedes 640 x 480.
    windows.modes = {
        {32, 1024, 768, 75}, {8, 640, 480, 60}, {16, 800, 600, 48}, {32, 640, 480, 0},
        {32, 1024, 768, 60}, {24, 800, 600, 1},  {16, 640, 400, 85}, {32, 800, 600, 50},
        {15, 640, 480, 60}, {32, 1280, 1024, 72},
    };
    ListDisplayModes();
    const DisplayResolution sorted[] = {{640, 400}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    ASSERT_EQ(g_displayResolutionCount, 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(g_displayModeList[i].width, sorted[i].width) << i;
        EXPECT_EQ(g_displayModeList[i].height, sorted[i].height) << i;
    }
    // Rates 48, 1 and 0 are dropped, repeats of 60 merge, and the entry after the last rate is 0.
    const uint32_t rates[] = {50, 60, 72, 75, 85, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(g_refreshRateList[i], rates[i]) << i;
    // Depths keep the order in which they are first met and are not sorted; 8 is left out.
    const uint32_t depths[] = {32, 16, 24, 15};
    for (int i = 0; i < 4; i++) EXPECT_EQ(g_colorDepths[i], depths[i]) << i;
}

TEST_F(WindowLayoutTest, ModeListsHoldAtMostFortyEntries) {
    // Widths run from 2000 down to 1951 and rates from 50 up to 99, all different, so merging
    // cannot hide the limit. Sorting before cutting would put 1951 first instead of 1961.
    for (uint32_t i = 0; i < 50; i++) windows.modes.push_back({32, 2000 - i, 1000, 50 + i});
    ListDisplayModes();
    EXPECT_EQ(g_displayResolutionCount, 40u);
    // The first forty met are kept, then sorted.
    EXPECT_EQ(g_displayResolutions[0].width, 1961u);
    EXPECT_EQ(g_displayResolutions[39].width, 2000u);
    EXPECT_EQ(g_refreshRates[0], 50u);
    EXPECT_EQ(g_refreshRates[39], 89u);
}

TEST_F(WindowLayoutTest, WindowedSizeFallback) {
    windows.modes = {{32, 1280, 1024, 60}, {32, 800, 600, 60}};
    ListDisplayModes();
    struct Case { uint16_t w, h, ew, eh; };
    // A size must be smaller than 1280 x 1024 in both directions to stay: 1280 x 720 fails on
    // width alone, 1000 x 1024 on height alone.
    const Case cases[] = {{1600, 1200, 640, 480}, {1280, 720, 640, 480}, {1000, 1024, 640, 480},
                          {1279, 1023, 1279, 1023}, {800, 600, 800, 600}};
    for (const Case& c : cases) {
        uint16_t w = c.w, h = c.h;
        FitWindowedSizeToDesktop(w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    windows.modes.clear();
    // Listing again must drop the old sizes, or 1600 x 1200 would still fall back.
    ListDisplayModes();
    uint16_t w = 1600, h = 1200;
    FitWindowedSizeToDesktop(w, h); // no list: left alone
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 1200);
    // An empty size gives an empty render area: 640 x 480, list or not.
    const Case empty[] = {{0, 0, 640, 480}, {0, 600, 640, 480}, {800, 0, 640, 480}};
    for (const Case& c : empty) {
        w = c.w;
        h = c.h;
        FitWindowedSizeToDesktop(w, h);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

TEST_F(WindowLayoutTest, OpenDisplaySizesTheWindowAroundTheRenderArea) {
    windows.modes = {{32, 1280, 1024, 60}};
    ListDisplayModes();
    windows.clientRects[H(3)] = {0, 0, 700, 30};
    windows.children = {{H(3), 101, true, {0, 0, 700, 30}}};
    CaptureHostWindowLayout();
    g_displayState.windowedWidth = 1600;
    g_displayState.windowedHeight = 1200;
    PlainContext context;
    EXPECT_EQ(g_contextWindowedFlag, &context.windowed);
    EXPECT_TRUE(context.OpenDisplay(H(1), H(2), 640, 480, true));
    EXPECT_EQ(g_displayState.windowedWidth, 640);
    EXPECT_EQ(g_displayState.renderWidth, 640);
    EXPECT_EQ(g_displayState.renderHeight, 480);
    EXPECT_EQ(windows.resizedW, 640 + 8);
    // 480 rows, 22 for the status bar, 30 for the toolbar and 34 of frame give 566.
    EXPECT_EQ(windows.resizedH, 480 + 22 + 30 + 34);
    // The two bits of 0x50000 are taken out before the frame is measured: 0x10CF0000 becomes
    // 0x10CA0000.
    EXPECT_EQ(windows.adjustedStyle, 0x10CF0000u & ~0x50000u);
    EXPECT_TRUE(windows.adjustedWithMenu);
    // The fake's window rectangle is empty until a resize, so 648 shows that it was saved after
    // ResizeWindow.
    EXPECT_EQ(context.savedWindowRect.right - context.savedWindowRect.left, 648);
    EXPECT_TRUE(windows.cursorShown);

    // Another style is put in place to show that CloseDisplay writes back the one
    // CaptureHostWindowLayout saved.
    windows.styles[H(1)] = 0x80000000;
    context.ready = context.active = 1;
    context.CloseDisplay();
    EXPECT_EQ(context.ready, 0);
    EXPECT_EQ(context.active, 0);
    EXPECT_EQ(windows.styles[H(1)], 0x10CF0000u);
}

TEST_F(WindowLayoutTest, FullScreenRenderSizeIsTheFullScreenSize) {
    g_displayState.fullScreen = 1;
    g_displayState.fullScreenWidth = 1024;
    g_displayState.fullScreenHeight = 768;
    PlainContext context;
    context.windowed = 0;
    context.OpenDisplay(H(1), H(2), 640, 480, false);
    EXPECT_EQ(g_displayState.renderWidth, 1024);
    EXPECT_EQ(g_displayState.renderHeight, 768);
    EXPECT_FALSE(windows.cursorShown);
}

TEST_F(WindowLayoutTest, WindowMessageIsMovedBelowTheToolbar) {
    g_displayState.toolbarHeight = 28;
    DrawWindowMessage("x", {5, 10, 100, 40}, 0);
    // Top and bottom move by the toolbar height, 10 + 28 = 38 and 40 + 28 = 68; left stays at 5.
    EXPECT_EQ(windows.drawnRect.top, 38);
    EXPECT_EQ(windows.drawnRect.bottom, 68);
    EXPECT_EQ(windows.drawnRect.left, 5);
}

} // namespace
