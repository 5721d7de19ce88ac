// The balloon help of the configuration pages: the mouse resting on a control shows its
// help while "Display Tooltips" is on, and nothing of it outlives the sheet.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "config_sheet_driver.h"

namespace {

using ConfigTooltipsTest = SheetTest;

constexpr DWORD kBalloonWaitMs = 4000;
constexpr const char* kTooltipClass = "tooltips_class32";

// The balloon's text once it shows, "" when none shows in time.
std::string WaitForBalloon(HWND tooltip, DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        PumpFor(50);
        if (IsWindowVisible(tooltip)) {
            const std::string text = Text(tooltip);
            if (!text.empty()) return text;
        }
    } while (GetTickCount() - start < ms);
    return "";
}

// Rests the mouse on the middle of the control; the balloon's text or "".
std::string Hover(HWND tooltip, HWND page, int id, DWORD ms = kBalloonWaitMs) {
    HWND control = Control(page, id);
    if (control == nullptr || tooltip == nullptr) return "";
    RECT rect{};
    GetWindowRect(control, &rect);
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    SetCursorPos(point.x, point.y);
    PumpFor(50);
    ScreenToClient(control, &point);
    PostMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    return WaitForBalloon(tooltip, ms);
}

// Moves the mouse off the sheet so that the next hover starts afresh.
void MoveAway(HWND tooltip) {
    SetCursorPos(0, 0);
    const DWORD start = GetTickCount();
    while (IsWindowVisible(tooltip) && GetTickCount() - start < kBalloonWaitMs)
        PumpFor(50);
}

// Watches what the tooltip window is sent: the titles it is given (this comctl32 keeps
// them to itself) and the mouse messages relayed to it.
class TooltipSpy {
  public:
    // Relayed messages with this key state are counted.
    static constexpr WPARAM kMarkedKeys = MK_CONTROL;
    // Sent with a control as wParam: the interface thread posts a marked mouse movement
    // to the control and peeks at it without taking it from the queue.
    static constexpr UINT kPeekRequest = WM_APP + 1;

    explicit TooltipSpy(HWND tooltip) : tooltip_(tooltip) {
        std::lock_guard<std::mutex> lock(mutex_);
        title_.clear();
        icon_ = 0;
        relayed_.clear();
        original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TooltipSpy::Procedure)));
    }
    ~TooltipSpy() {
        if (IsWindow(tooltip_))
            SetWindowLongPtrA(tooltip_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    }
    TooltipSpy(const TooltipSpy&) = delete;
    TooltipSpy& operator=(const TooltipSpy&) = delete;

    // The last title set, with its icon.
    std::string Title() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return title_;
    }
    WPARAM Icon() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return icon_;
    }
    // How often a marked message was relayed.
    int Relayed(UINT message) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int count = 0;
        for (UINT m : relayed_)
            count += m == message;
        return count;
    }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kPeekRequest) {
            HWND control = reinterpret_cast<HWND>(wParam);
            PostMessageA(control, WM_MOUSEMOVE, kMarkedKeys, MAKELPARAM(2, 2));
            MSG peeked;
            PeekMessageA(&peeked, control, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE);
            return 0;
        }
        WNDPROC original;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (message == TTM_SETTITLEA) {
                icon_ = wParam;
                title_ = lParam ? reinterpret_cast<const char*>(lParam) : "";
            }
            const MSG* relayed = reinterpret_cast<const MSG*>(lParam);
            if (message == TTM_RELAYEVENT && relayed != nullptr && relayed->wParam == kMarkedKeys)
                relayed_.push_back(relayed->message);
            original = original_;
        }
        return CallWindowProcA(original, window, message, wParam, lParam);
    }

    HWND tooltip_;
    static inline std::mutex mutex_;
    static inline WNDPROC original_ = nullptr;
    static inline std::string title_;
    static inline WPARAM icon_ = 0;
    static inline std::vector<UINT> relayed_;
};

// Posts marked mouse messages to the control and lets the interface thread take them.
void PostMarked(HWND page, int id, std::initializer_list<UINT> messages) {
    HWND control = Control(page, id);
    for (UINT message : messages)
        PostMessageA(control, message, TooltipSpy::kMarkedKeys, MAKELPARAM(2, 2));
    PumpFor(300);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

TEST_F(ConfigTooltipsTest, TheMouseOnAControlShowsItsHelpWhileTooltipsAreOn) {
    RegistryValues values = PlainSettings();
    values["DisplayTooltip"] = 0;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    SheetSession session(*plugin);
    HWND general = session.ShowPage(0);
    HWND tooltip = session.WindowOfClass(kTooltipClass);
    ASSERT_NE(tooltip, nullptr) << "the sheet has a tooltip window";
    const TooltipSpy titles(tooltip);
    EXPECT_EQ(Hover(tooltip, general, 1065, 1500), "") << "tooltips are off";
    EXPECT_EQ(titles.Title(), "");

    // Switched on in the sheet: balloons at the next mouse movement.
    ClickBox(general, 1108);
    EXPECT_EQ(PluginValue("DisplayTooltip"), 1u);
    EXPECT_EQ(Hover(tooltip, general, 1065),
              "Choose the graphics interface that draws the game: DirectX or OpenGL.\n"
              "It can not be changed while a game is running.");
    EXPECT_EQ(titles.Title(), "Render Engine");
    EXPECT_EQ(titles.Icon(), WPARAM(TTI_INFO));
    MoveAway(tooltip);
    // The About button has no help: no balloon, and the title stays.
    EXPECT_EQ(Hover(tooltip, general, 1082, 1500), "");
    EXPECT_EQ(titles.Title(), "Render Engine");
    MoveAway(tooltip);

    // A page shown late registers its controls when it is first shown.
    HWND textures = session.ShowPage(3);
    EXPECT_TRUE(StartsWith(Hover(tooltip, textures, 1076),
                           "Enhances the texture when loading the texture.\n\n- 2x        double"));
    EXPECT_EQ(titles.Title(), "Texture enhancement");
    MoveAway(tooltip);
    HWND defaults = session.ShowPage(4);
    EXPECT_TRUE(StartsWith(Hover(tooltip, defaults, 1126),
                           "Control the frequency of frame buffer writing back to RDRAM"));
    EXPECT_EQ(titles.Title(), "Frame Buffer Write Back Control");
    Close(session, false);
}

// Single clicks and movements are relayed once each, double clicks not at all; a hook
// left behind by an earlier sheet on the same thread would relay everything twice.
TEST_F(ConfigTooltipsTest, NoHookOrTooltipWindowOutlivesTheSheet) {
    RegistryValues values = PlainSettings();
    values["DisplayTooltip"] = 1;
    ASSERT_NO_FATAL_FAILURE(Load(values));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    SheetSession session(*plugin, Parent());
    const struct {
        int page;     // shown besides the start page
        bool general; // the General page's window is made (its end removes the hook too)
    } openings[] = {{5, false}, {0, true}, {3, false}};
    HWND before = nullptr;
    for (const auto& opening : openings) {
        SCOPED_TRACE(testing::Message() << "showing page " << opening.page);
        ASSERT_NE(session.Sheet(), nullptr);
        HWND tooltip = session.WindowOfClass(kTooltipClass);
        ASSERT_NE(tooltip, nullptr);
        EXPECT_FALSE(before != nullptr && IsWindow(before)) << "the last sheet's window is gone";
        HWND page = session.ShowPage(opening.page);
        {
            const TooltipSpy spy(tooltip);
            const int id = opening.page == 5 ? 1059 : opening.page == 0 ? 1001 : 1076;
            PostMarked(page, id,
                       {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                        WM_RBUTTONDOWN, WM_RBUTTONUP});
            for (UINT message :
                 {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP})
                EXPECT_EQ(spy.Relayed(message), 1) << std::hex << message;
            EXPECT_EQ(spy.Relayed(WM_LBUTTONDBLCLK), 0);
            // Only peeked at, then taken: relayed once.
            Send(tooltip, TooltipSpy::kPeekRequest, reinterpret_cast<WPARAM>(Control(page, id)));
            PumpFor(300);
            EXPECT_EQ(spy.Relayed(WM_MOUSEMOVE), 2);
            EXPECT_FALSE(Hover(tooltip, page, id).empty()) << id;
        }
        Close(session, false);
        EXPECT_EQ(session.WindowOfClass(kTooltipClass), nullptr);
        before = tooltip;
        session.Reopen();
    }
    Close(session, false);
}

} // namespace
