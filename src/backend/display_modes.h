// The desktop's display modes, listed once per InitiateGFX for the dialogs and contexts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backend/host_window.h"

struct DisplayResolution {
    uint32_t width, height;
};

constexpr int kMaxDisplayResolutions = 40;
constexpr int kMaxRefreshRates = 40;
constexpr int kMaxColorDepths = 4;

// Distinct sizes, by width then height ascending.
extern DisplayResolution g_displayResolutions[kMaxDisplayResolutions];
extern uint32_t g_displayResolutionCount;
// Distinct rates of at least 50 Hz, ascending, zero after the last.
extern uint32_t g_refreshRates[kMaxRefreshRates];
// Distinct depths above 8 bits per pixel, in the order met, zero after the last.
extern uint32_t g_colorDepths[kMaxColorDepths];

// The names the dialogs use for the same lists.
inline auto& g_displayModeList = g_displayResolutions;
inline auto& g_displayModeCount = g_displayResolutionCount;
inline auto& g_refreshRateList = g_refreshRates;

// qsort-style orders of ListDisplayModes.
int CompareRefreshRates(const void* a, const void* b);
int CompareResolutions(const void* a, const void* b);

// Fills the three lists from an enumeration (values past a full list are dropped).
void BuildDisplayModeLists(const DesktopDisplayMode* modes, size_t count);
// Lists the desktop's modes, then runs the capability probe.
void ListDisplayModes();

// Run after the lists are made (the Direct3D capability probe on the target).
using CapabilityProbe = void (*)();
void SetCapabilityProbe(CapabilityProbe probe);
