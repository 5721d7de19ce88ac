/*
 * Supplies the DirectX page's choice lists and enable rules, and converts between control
 * positions and the numbers kept in g_pluginOptions. Combo rows become option values in one of two
 * ways: some options store a number taken from the chosen row, others store the row index itself.
 * The clamp functions compare a stored level with the adapter maximum and write only when it is
 * too high. StoreDirectXPage gathers the whole page into one ApplyOptionChange call, so its
 * assignments share a single hold of the plug-in lock.
 */
#include "config/directx_page.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "config/config_control_ids.h"
#include "config/option_changes.h"
#include "shell/options.h"

// StoreDirectXPage saves the value beside the text, not the position, though here the two agree:
// row 5 stores 5.
const OptionChoice g_onscreenDisplayChoices[8] = {
    {"Display Nothing", 0},
    {"Display DList Per Second", 1},
    {"Display Frame Per Second", 2},
    {"Display Debug Information Only", 3},
    {"Display Messages From CPU Core Only", 4},
    {"Display DList Per Second With Core Msgs", 5},
    {"Display Frame Per Second With Core Msgs", 6},
    {"Display Debug Information With Core Msgs", 7},
};

// The stored combiner starts at 1 while rows start at 0, so the first row stores 1 and "Pixel
// Shader", row 7, stores 8.
const Direct3DChoice g_direct3DCombinerChoices[9] = {
    {"To Fit Your Video Card", 1, 1},   {"For Low End Video Cards", 2, 2},
    {"For High End Video Cards", 3, 3}, {"For NVidia TNT/TNT2/Geforce/GF2", 4, 4},
    {"Limited 2 stage combiner", 5, 5}, {"Limited 3 stage combiner", 6, 6},
    {"Limited 4 stage combiner", 7, 7}, {"Pixel Shader", 8, 8},
    {"Semi-Pixel Shader", 9, 9},
};
const uint32_t g_direct3DCombinerChoiceCount = 9;

// D3DSWAPEFFECT_COPY 3, D3DSWAPEFFECT_FLIP 2.
const Direct3DChoice g_swapEffectChoices[2] = {{"Copy", 1, 3}, {"Flip (def)", 1, 2}};
const uint32_t g_swapEffectChoiceCount = 2;

// D3DFMT_D16 80, D3DFMT_D24S8 75.
const Direct3DChoice g_direct3DDepthChoices[2] = {{"16-bit (def)", 80, 80},
                                                  {"32-bit signed", 75, 75}};
const uint32_t g_direct3DDepthChoiceCount = 2;

const char* const g_direct3DDeviceNames[2] = {"HAL", "REF"};

const int kDirectXAdvancedControls[16] = {
    IDC_DEPTH_BUFFER,          IDC_ONSCREEN_DISPLAY,   IDC_ONSCREEN_COLOR,
    IDC_SWAP_EFFECT,           IDC_ANTI_ALIASING,      IDC_ANISOTROPY,
    IDC_SWAP_EFFECT_LABEL,     IDC_DEPTH_BUFFER_LABEL, IDC_ONSCREEN_DISPLAY_LABEL,
    IDC_ONSCREEN_COLOR_LABEL,  IDC_ANTI_ALIASING_MIN,  IDC_ANISOTROPY_MIN,
    IDC_ANTI_ALIASING_CAPTION, IDC_ANISOTROPY_CAPTION, IDC_ANTI_ALIASING_MAX,
    IDC_ANISOTROPY_MAX};

namespace {
// A maximum of 0 leaves the track bar no level to offer, so it stays disabled even when no game
// runs.
bool WithAntiAliasing(const ConfigPageState& s) {
    return s.maxAntiAliasing != 0 && !s.gameRunning;
}
bool WithAnisotropy(const ConfigPageState& s) {
    return s.maxAnisotropy != 0 && !s.gameRunning;
}

constexpr EnableRule kRules[] = {
    {IDC_SWAP_EFFECT, WhileNoGameRuns},      {IDC_DEPTH_BUFFER, WhileNoGameRuns},
    {IDC_DIRECTX_COMBINER, WhileNoGameRuns}, {IDC_SOFTWARE_TNL, WhileNoGameRuns},
    {IDC_ANTI_ALIASING, WithAntiAliasing},   {IDC_ANISOTROPY, WithAnisotropy},
};

// AARRGGBB.
constexpr size_t kColorDigits = 8;

// Returns -1 for anything that is not a hexadecimal digit, which keeps a bad character distinct
// from the digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value equal to the maximum is kept and the lock is not taken for it. With a maximum of 8, a
// stored 16 becomes 8 and the result is true; with a maximum of 0, any other value becomes 0.
bool ClampToMaximum(uint32_t& value, uint32_t maximum) {
    if (value <= maximum) return false;
    ApplyOptionChange([&] { value = maximum; });
    return true;
}
} // namespace

std::span<const EnableRule> DirectXEnableRules() {
    return kRules;
}

void FormatAdapterLine(char* out, size_t size, const char* description, size_t descriptionCapacity,
                       uint64_t driverVersion) {
    if (size == 0) return;
    // The length is bounded because the description may fill its array without a terminator. A
    // null description gives an empty name.
    std::string name = description
                           ? std::string(description, strnlen(description, descriptionCapacity))
                           : std::string();
    // The version packs four 16-bit parts, highest first: 0x0006000E000A1234 prints as
    // 6.14.10.4660. A line longer than the buffer is cut and still terminated.
    std::snprintf(out, size, "Adapter: %s HAL, Driver Version: %d.%d.%d.%d", name.c_str(),
                  int((driverVersion >> 48) & 0xFFFF), int((driverVersion >> 32) & 0xFFFF),
                  int((driverVersion >> 16) & 0xFFFF), int(driverVersion & 0xFFFF));
}

uint32_t TrackBarTickFrequency(uint32_t maximum) {
    // Integer division gives 4 for a maximum of 16 and 1 for 7; the lower bound keeps a maximum of
    // 0 to 3 from giving a frequency of 0.
    uint32_t quarter = maximum / 4;
    return quarter < 2 ? 1 : quarter;
}

bool ClampAntiAliasing() {
    return ClampToMaximum(g_pluginOptions.DirectXAntiAliasingValue, g_pluginOptions.DirectXMaxFSAA);
}

bool ClampAnisotropy() {
    return ClampToMaximum(g_pluginOptions.DirectXAnisotropyValue,
                          g_pluginOptions.DirectXMaxAnisotropy);
}

// Position 2 gives 2, while 1, 0 and negative positions give 0, so a stored 1 never comes from
// here.
uint32_t AntiAliasingOfPosition(int position) {
    return position <= 1 ? 0 : uint32_t(position);
}

uint32_t ParseColorText(const char* text, uint32_t current) {
    // Looking one character past eight is enough to tell a longer text from an exact one without
    // reading the rest.
    if (text == nullptr || strnlen(text, kColorDigits + 1) != kColorDigits) return current;
    uint32_t value = 0;
    for (size_t i = 0; i < kColorDigits; i++) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return current;
        // The first digit ends up in the top four bits: "80FF0000" gives 0x80FF0000, and eight
        // digits fill the 32 bits exactly.
        value = (value << 4) | uint32_t(digit);
    }
    return value;
}

void StoreDirectXPage(const DirectXPageControls& c) {
    ApplyOptionChange([&c] {
        PluginOptions& o = g_pluginOptions;
        o.ForceSoftwareTnL = c.softwareTnl;
        o.ForceSoftwareClipper = c.softwareClipper;
        StoreIfChosen(o.DisplayOnscreenFPS,
                      ValueOfRow(g_onscreenDisplayChoices, c.onscreenDisplay));
        // The row index is stored here, not the numbers in the row: "Flip (def)" stores 1,
        // although its swap effect is 2.
        StoreIfChosen(o.FrameBufferType, IndexOfRow(c.swapEffect, g_swapEffectChoiceCount));
        StoreIfChosen(o.DirectXDevice, IndexOfRow(c.device, std::size(g_direct3DDeviceNames)));
        StoreIfChosen(
            o.DirectXCombiner,
            SecondOfRow({g_direct3DCombinerChoices, g_direct3DCombinerChoiceCount}, c.combiner));
        StoreIfChosen(o.DirectXDepthBufferSetting,
                      IndexOfRow(c.depthBuffer, g_direct3DDepthChoiceCount));
        o.DirectXAntiAliasingValue = AntiAliasingOfPosition(c.antiAliasing);
        // The sign is tested before the conversion, since a negative position would become a huge
        // unsigned value.
        o.DirectXAnisotropyValue = c.anisotropy < 0 ? 0 : uint32_t(c.anisotropy);
        o.FPSColor = ParseColorText(c.colorText, o.FPSColor);
    });
}
