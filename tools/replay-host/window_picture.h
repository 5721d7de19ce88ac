// The stand-in's own screenshots: its window's picture as a PNG file, for frames in which
// the plug-in is asked for none (a screen update without a display list).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "capture/capture_file.h"

// Saves the top `width` x `height` pixels of the window's client area as a PNG file.
bool SaveWindowPicture(HWND window, int width, int height, const std::string& path,
                       std::string& error);
