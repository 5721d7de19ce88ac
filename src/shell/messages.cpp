/*
 * Formats printf-style messages into fixed buffers on the stack and passes them to the installed
 * platform services. Errors go to the host's status bar or to an error box, depending on the
 * display state, while the information, about and test texts share one path that ends in a plain
 * box.
 */
#include "shell/messages.h"

#include <cstdarg>
#include <cstdio>

#include "shell/host_records.h"
#include "shell/platform.h"

namespace {

// With size 0 there is no room even for the terminator, so nothing is written. Longer text is cut:
// a 400-byte buffer keeps 399 characters.
void FormatArgs(char* out, size_t size, const char* format, va_list args) {
    if (size == 0) return;
    int n = std::vsnprintf(out, size, format ? format : "", args);
    // After a formatting error the buffer's contents can't be relied on, so it becomes an empty
    // string.
    if (n < 0) out[0] = 0;
}

// A message's text and the plug-in's name and version as its caption.
struct MessageText {
    char text[kMessageBufferSize];
    char caption[128];

    MessageText(const char* format, va_list args) {
        FormatArgs(text, sizeof text, format, args);
        std::snprintf(caption, sizeof caption, "%s %s", kBuildName, kBuildVersion);
    }
};

} // namespace

bool (*g_fullScreenQuery)() = nullptr;

void FormatMessageText(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatArgs(out, size, format, args);
    va_end(args);
}

void ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const MessageText m(format, args);
    va_end(args);

    // A pending window switch decides first, without calling the query; the null test must stay
    // ahead of the call.
    bool toStatusBar = g_runtimeState.windowSwitchRequested != 0 ||
                       (g_fullScreenQuery != nullptr && g_fullScreenQuery());
    if (toStatusBar) {
        // Without a status bar handle the text is dropped; no box is shown instead.
        if (g_hostInfo.statusBar) GetPlatform().SetWindowCaption(g_hostInfo.statusBar, m.text);
    } else {
        GetPlatform().ShowMessageBox(m.caption, m.text, true);
    }
}

void ShowInfoBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const MessageText m(format, args);
    va_end(args);
    GetPlatform().ShowMessageBox(m.caption, m.text, false);
}

void ShowAboutBox() {
    ShowInfoBox("%s %s (%s)\nDirectX 8\nOpenGL 1.1-1.4/ATI/Nvidia TNT/Geforce Extension\nBased on "
                "Vant's 6.1.1 beta 10 source code",
                kBuildName, kBuildVersion, "Unofficial");
}

void ShowTestBox() { ShowInfoBox("We need to have a test function, don't we?"); }
