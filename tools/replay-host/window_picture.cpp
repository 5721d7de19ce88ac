#include "replay-host/window_picture.h"

#include <cstring>
#include <vector>

#include "render/bmg_image.h"

namespace {

// The window's picture as bottom-up rows of blue, green, red bytes (rows 4-byte aligned).
bool GrabPicture(HWND window, int width, int height, std::vector<uint8_t>& out,
                 std::string& error) {
    HDC windowDc = GetDC(window);
    if (windowDc == nullptr) {
        error = "no device context for the window";
        return false;
    }
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up rows, as the image kit keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (memoryDc != nullptr && bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(memoryDc, old);
        if (ok) {
            const uint8_t* p = static_cast<const uint8_t*>(bits);
            out.assign(p, p + size_t((width * 3 + 3) & ~3) * height);
        } else {
            error =
                "cannot copy the window's picture (error " + std::to_string(GetLastError()) + ")";
        }
    } else {
        error = "cannot make a bitmap for the window's picture";
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memoryDc != nullptr) DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return ok;
}

} // namespace

std::vector<uint8_t> LookAtWindow(HWND window, int width, int height) {
    std::vector<uint8_t> picture;
    std::string error;
    if (width <= 0 || height <= 0 || !GrabPicture(window, width, height, picture, error))
        picture.clear();
    return picture;
}

bool SaveWindowPicture(HWND window, int width, int height, const std::vector<uint8_t>& before,
                       const std::string& path, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "window has no picture";
        return false;
    }
    // A device may put a presented picture on the screen a good while later (Direct3D
    // under Wine does, the more so on a busy machine): wait for the picture to change,
    // then until two looks a tenth of a second apart agree.
    constexpr int kFirstLookMs = 200, kLookEveryMs = 100, kLooks = 30, kChangeLooks = 30;
    Sleep(kFirstLookMs);
    std::vector<uint8_t> picture, again;
    if (!GrabPicture(window, width, height, picture, error)) return false;
    for (int look = 0; look < kChangeLooks && picture == before; ++look) {
        Sleep(kLookEveryMs);
        if (!GrabPicture(window, width, height, picture, error)) return false;
    }
    for (int look = 0; look < kLooks; ++look) {
        Sleep(kLookEveryMs);
        if (!GrabPicture(window, width, height, again, error)) return false;
        if (again == picture) break;
        picture.swap(again);
    }
    BMGImageStruct image;
    InitBMGImage(&image);
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.bitsPerPixel = 24;
    image.bits = picture.data();
    image.scanWidth = uint32_t((width * 3 + 3) & ~3);
    const int32_t result = WritePNG(path.c_str(), image);
    if (result != BMG_OK) {
        error = "cannot write " + path + " (image kit error " + std::to_string(result) + ")";
        return false;
    }
    return true;
}
