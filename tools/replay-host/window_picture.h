// The stand-in's own screenshots: its window's picture as a PNG file, for frames in which
// the plug-in is asked for none (a screen update without a display list).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_file.h"

// The top `width` x `height` pixels of the window's client area, as SaveWindowPicture
// compares them; empty when they cannot be read.
std::vector<uint8_t> LookAtWindow(HWND window, int width, int height);

// Saves the top `width` x `height` pixels of the window's client area as a PNG file, once
// the picture differs from `before` (a look taken before the update; given up after a few
// seconds, as an update may leave the picture as it was) and has settled.
bool SaveWindowPicture(HWND window, int width, int height, const std::vector<uint8_t>& before,
                       const std::string& path, std::string& error);
