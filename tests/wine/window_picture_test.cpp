// The stand-in's own picture of its window, for a picture that reaches the screen late.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_reading.h"
#include "process_runner.h"
#include "replay-host/window_picture.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class PlainWindow {
  public:
    PlainWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VantPictureWindow";
        RegisterClassA(&wc);
        handle = CreateWindowExA(0, "VantPictureWindow", "picture", WS_POPUP | WS_VISIBLE, 0, 0,
                                 kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        Fill(RGB(0, 0, 0));
    }
    ~PlainWindow() { DestroyWindow(handle); }
    void Fill(COLORREF color) const {
        HDC dc = GetDC(handle);
        RECT all = {0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        GdiFlush();
        ReleaseDC(handle, dc);
    }
    HWND handle = nullptr;
};

struct LatePaint {
    const PlainWindow* window;
    DWORD delayMs;
};

DWORD WINAPI PaintLate(void* argument) {
    const LatePaint* paint = static_cast<const LatePaint*>(argument);
    Sleep(paint->delayMs);
    paint->window->Fill(RGB(255, 0, 0));
    return 0;
}

// RGB of the saved picture's centre, 0xRRGGBB.
uint32_t CentreOf(const std::string& path) {
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> rgba = ReadPngRgba(path, w, h);
    if (rgba.empty()) return 0xDEADBEEF;
    const uint8_t* p = &rgba[(size_t(h / 2) * w + w / 2) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A present that reaches the window a second after the update, as on a busy machine,
// is the picture saved, not the one before it.
TEST(WindowPicture, WaitsForAPictureThatArrivesLate) {
    PlainWindow window;
    const std::vector<uint8_t> before = LookAtWindow(window.handle, kWidth, kHeight);
    ASSERT_FALSE(before.empty());
    LatePaint paint{&window, 1000};
    HANDLE thread = CreateThread(nullptr, 0, &PaintLate, &paint, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const TemporaryFolder folder("window_picture");
    const std::string path = folder / "late.png";
    std::string error;
    EXPECT_TRUE(SaveWindowPicture(window.handle, kWidth, kHeight, before, path, error)) << error;
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    EXPECT_EQ(CentreOf(path), 0xFF0000u);
}

// An update that leaves the picture as it was is saved after the wait for a change.
TEST(WindowPicture, AnUnchangedPictureIsSavedAsItIs) {
    PlainWindow window;
    window.Fill(RGB(0, 0, 255));
    const std::vector<uint8_t> before = LookAtWindow(window.handle, kWidth, kHeight);
    const TemporaryFolder folder("window_picture");
    const std::string path = folder / "same.png";
    std::string error;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(SaveWindowPicture(window.handle, kWidth, kHeight, before, path, error)) << error;
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(CentreOf(path), 0x0000FFu);
}

} // namespace
