// The DirectX page's tables, its value<->row maps and what its OK stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/option_choice.h"
#include "config/page_rules.h"

extern const OptionChoice g_onscreenDisplayChoices[8];
// {text, combiner, combiner}
extern const Direct3DChoice g_direct3DCombinerChoices[9];
extern const uint32_t g_direct3DCombinerChoiceCount;
// {text, back-buffer count, swap effect}; FrameBufferType is the row index.
extern const Direct3DChoice g_swapEffectChoices[2];
extern const uint32_t g_swapEffectChoiceCount;
// {text, depth format, depth format}; DirectXDepthBufferSetting is the row index.
extern const Direct3DChoice g_direct3DDepthChoices[2];
extern const uint32_t g_direct3DDepthChoiceCount;
// DirectXDevice is the row index.
extern const char* const g_direct3DDeviceNames[2];

// The advanced controls, in the order they are shown and hidden.
extern const int kDirectXAdvancedControls[16];
std::span<const EnableRule> DirectXEnableRules();

// "Adapter: <description> HAL, Driver Version: a.b.c.d"; the description is read up to its
// terminator or `descriptionCapacity` characters, whichever comes first.
void FormatAdapterLine(char* out, size_t size, const char* description, size_t descriptionCapacity,
                       uint64_t driverVersion);

// Ticks of a 0..maximum track bar: every maximum / 4 positions, every position when that
// is below 2.
uint32_t TrackBarTickFrequency(uint32_t maximum);

// Lower a stored value above its adapter maximum to the maximum; true when it changed.
bool ClampAntiAliasing();
bool ClampAnisotropy();

// The value the anti-aliasing track bar's position stands for (position 1 is off).
uint32_t AntiAliasingOfPosition(int position);

// FPSColor from the colour text: exactly eight hexadecimal digits (AARRGGBB); any other
// text keeps `current`.
uint32_t ParseColorText(const char* text, uint32_t current);

struct DirectXPageControls {
    bool softwareTnl, softwareClipper;
    SelectedRow onscreenDisplay, swapEffect, device, combiner, depthBuffer;
    int antiAliasing, anisotropy; // track-bar positions
    const char* colorText;        // at most 29 characters of the colour box
};

// Stores the controls into the options (under the plug-in lock). An option whose combo
// shows no selection keeps its value.
void StoreDirectXPage(const DirectXPageControls& controls);
