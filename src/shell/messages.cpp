#include "shell/messages.h"

#include <cstdarg>
#include <cstdio>

#include "backend/graphics_context.h"
#include "shell/host_records.h"
#include "shell/platform.h"

namespace {

void FormatArgs(char* out, size_t size, const char* format, va_list args) {
    if (size == 0) return;
    int n = std::vsnprintf(out, size, format ? format : "", args);
    if (n < 0) out[0] = 0;
}

void FormatCaption(char* caption, size_t size) {
    std::snprintf(caption, size, "%s %s", kBuildName, kBuildVersion);
}

} // namespace

void FormatMessageText(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArgs(out, size, format, args);
    va_end(args);
}

void ReportError(const char* format, ...) {
    char text[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatArgs(text, sizeof text, format, args);
    va_end(args);
    char caption[128];
    FormatCaption(caption, sizeof caption);

    bool toStatusBar = g_runtimeState.windowSwitchRequested != 0 ||
                       (g_graphicsContext != nullptr && !g_graphicsContext->IsWindowedMode());
    if (toStatusBar) {
        if (g_hostInfo.statusBar) GetPlatform().SetWindowCaption(g_hostInfo.statusBar, text);
    } else {
        GetPlatform().ShowMessageBox(caption, text, true);
    }
}

void ShowInfoBox(const char* format, ...) {
    char text[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    FormatArgs(text, sizeof text, format, args);
    va_end(args);
    char caption[128];
    FormatCaption(caption, sizeof caption);
    GetPlatform().ShowMessageBox(caption, text, false);
}

void EmitDebugTrace(const char*, ...) {}

void EmitDebugNote(const char*) {}
