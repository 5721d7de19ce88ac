/*
 * Implements the portable platform services and keeps the pointer through which callers reach
 * whichever implementation is installed.
 */
#include "shell/platform.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

void PortablePlatformServices::ShowMessageBox(const char* caption, const char* text, bool) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

void PortablePlatformServices::SetWindowCaption(HostHandle, const char*) {}

bool PortablePlatformServices::FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool PortablePlatformServices::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Creates one level only, and returns false when the directory already exists as well as on
// failure.
bool PortablePlatformServices::MakeDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::create_directory(path, ec) && !ec;
}

std::string PortablePlatformServices::ModuleDirectory() { return "./"; }

std::vector<DirectoryEntry> PortablePlatformServices::ListDirectory(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // An error while advancing ends the loop and keeps the entries gathered so far.
    for (; !ec && it != end; it.increment(ec)) {
        // Uses its own error code so that one entry whose type can't be read counts as a file
        // instead of ending the listing.
        std::error_code typeError;
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    return entries;
}

uint32_t PortablePlatformServices::TimeMilliseconds() {
    using namespace std::chrono;
    // The cast wraps after about 49.7 days, so elapsed time should be taken as a uint32_t
    // difference.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
PortablePlatformServices g_portablePlatform;
PlatformServices* g_platform = &g_portablePlatform;
} // namespace

void (*g_rateTimerTick)() = nullptr;

PlatformServices& GetPlatform() { return *g_platform; }

// Null selects the portable object, which keeps the reference from GetPlatform valid.
void SetPlatform(PlatformServices* services) {
    g_platform = services ? services : &g_portablePlatform;
}
