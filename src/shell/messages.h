// Messages to the user and the diagnostic sinks.
#pragma once

#include <cstddef>

constexpr const char* kBuildName = "Vessiko's Vant Video Build";
constexpr const char* kBuildVersion = "6.2.0";
constexpr size_t kMessageBufferSize = 400;

// Whether the window is full screen now; the plug-in sets it at start-up (unset: windowed).
extern bool (*g_fullScreenQuery)();

// Error text: to the host's status bar while full screen or switching, else an error box.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Information box.
void ShowInfoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The plug-in's about and test boxes.
void ShowAboutBox();
void ShowTestBox();

// Diagnostic texts of the interpreter, render and texture code; discarded.
void EmitDebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EmitDebugNote(const char* text);

// Formats into `out` (cut to size - 1 characters, always terminated).
void FormatMessageText(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
