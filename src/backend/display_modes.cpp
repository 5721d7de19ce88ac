/*
 * Reduces the desktop's mode enumeration to global lists of distinct sizes, refresh rates and
 * colour depths. ListDisplayModes fetches the modes from the host window services, has
 * BuildDisplayModeLists refill the lists from scratch, and then calls the probe if
 * SetCapabilityProbe has stored one. A probe must therefore be stored before the listing it is
 * meant to follow.
 */
#include "backend/display_modes.h"

#include <algorithm>
#include <cstring>
#include <vector>

DisplayResolution g_displayResolutions[kMaxDisplayResolutions];
uint32_t g_displayResolutionCount = 0;
// Zero ends the list only while it has room: with all 40 entries used there is no terminator, so
// readers must also stop at the array size.
uint32_t g_refreshRates[kMaxRefreshRates];
uint32_t g_colorDepths[kMaxColorDepths];

namespace {
CapabilityProbe g_capabilityProbe = nullptr;

template <typename T> int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }
} // namespace

int CompareRefreshRates(const void* a, const void* b) {
    return Order(*static_cast<const uint32_t*>(a), *static_cast<const uint32_t*>(b));
}

int CompareResolutions(const void* a, const void* b) {
    const auto* x = static_cast<const DisplayResolution*>(a);
    const auto* y = static_cast<const DisplayResolution*>(b);
    int byWidth = Order(x->width, y->width);
    return byWidth != 0 ? byWidth : Order(x->height, y->height);
}

void BuildDisplayModeLists(const DesktopDisplayMode* modes, size_t count) {
    std::memset(g_displayResolutions, 0, sizeof g_displayResolutions);
    std::memset(g_refreshRates, 0, sizeof g_refreshRates);
    std::memset(g_colorDepths, 0, sizeof g_colorDepths);
    g_displayResolutionCount = 0;
    uint32_t rateCount = 0, depthCount = 0;

    for (size_t i = 0; i < count; i++) {
        const DesktopDisplayMode& m = modes[i];
        // Only the filled part is searched for duplicates, here and for the rates below.
        if (m.bitsPerPixel > 8 && depthCount < kMaxColorDepths &&
            std::find(g_colorDepths, g_colorDepths + depthCount, m.bitsPerPixel) ==
                g_colorDepths + depthCount)
            g_colorDepths[depthCount++] = m.bitsPerPixel;

        bool known = false;
        for (uint32_t r = 0; r < g_displayResolutionCount; r++)
            if (g_displayResolutions[r].width == m.width && g_displayResolutions[r].height == m.height)
                known = true;
        // Sizes are kept in the order met until the list is full, so which ones are dropped
        // depends on the enumeration order.
        if (!known && g_displayResolutionCount < kMaxDisplayResolutions)
            g_displayResolutions[g_displayResolutionCount++] = {m.width, m.height};

        // Modes at 60, 59, 30 and 60 Hz leave 59 and 60 after the sort.
        if (m.refreshRate >= 50 && rateCount < kMaxRefreshRates &&
            std::find(g_refreshRates, g_refreshRates + rateCount, m.refreshRate) ==
                g_refreshRates + rateCount)
            g_refreshRates[rateCount++] = m.refreshRate;
    }

    // Sorting just the filled part keeps the zeros at the end; sorting the whole array would bring
    // them to the front.
    std::sort(g_refreshRates, g_refreshRates + rateCount);
    std::sort(g_displayResolutions, g_displayResolutions + g_displayResolutionCount,
              [](const DisplayResolution& a, const DisplayResolution& b) {
                  return CompareResolutions(&a, &b) < 0;
              });
}

void ListDisplayModes() {
    std::vector<DesktopDisplayMode> modes;
    GetHostWindowServices().ListDisplayModes(modes);
    BuildDisplayModeLists(modes.data(), modes.size());
    if (g_capabilityProbe != nullptr) g_capabilityProbe();
}

// Stores the probe without running it; null turns the probe off.
void SetCapabilityProbe(CapabilityProbe probe) { g_capabilityProbe = probe; }
