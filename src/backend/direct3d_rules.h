// The Direct3D 9 context's decisions, in Direct3D's numbers, free of Direct3D headers.
#pragma once

#include <cstddef>
#include <cstdint>

// Direct3D 9 values used by the decisions below.
constexpr uint32_t kD3DFmtA8R8G8B8 = 21, kD3DFmtX8R8G8B8 = 22, kD3DFmtR5G6B5 = 23,
                   kD3DFmtX1R5G5B5 = 24, kD3DFmtA1R5G5B5 = 25, kD3DFmtA4R4G4B4 = 26,
                   kD3DFmtX4R4G4B4 = 30;
constexpr uint32_t kD3DFmtD16 = 80, kD3DFmtD15S1 = 73, kD3DFmtD24X8 = 77, kD3DFmtD24S8 = 75,
                   kD3DFmtD24X4S4 = 79, kD3DFmtD32 = 71;
constexpr uint32_t kSwapDiscard = 1, kSwapFlip = 2, kSwapCopy = 3;

uint32_t GetFormatColorBits(uint32_t format);

// The FrameBufferType and DirectXDepthBufferSetting rows (out-of-range rows read as row 0).
uint32_t FrameBufferSwapEffect(uint32_t frameBufferType);
uint32_t FrameBufferBackBufferCount(uint32_t frameBufferType);
uint32_t DepthBufferFormat(uint32_t depthSetting);

// Tries the depth-stencil formats in their order; `check` tells whether the device takes one.
using DepthFormatCheck = bool (*)(void* user, uint32_t format);
bool ChooseDepthStencilFormatFrom(uint32_t minDepthBits, uint32_t minStencilBits,
                                  DepthFormatCheck check, void* user, uint32_t* chosen);

struct ModeSize {
    uint32_t width, height, format;
};
// Index of the full-screen mode: right size and colour class, else right size, else 640 x 480, else
// 0.
uint32_t FindFullScreenModeIn(const ModeSize* modes, size_t count, uint32_t width, uint32_t height,
                              uint32_t colorQuality);

// The settings the present parameters are made from.
struct PresentInputs {
    bool windowed;
    uint32_t frameBufferType; // FrameBufferType
    uint32_t depthSetting;    // DirectXDepthBufferSetting
    uint32_t multisampleType; // the device record's type
    int32_t maxMultisampleType;
    bool multisampleSupported; // CheckDeviceMultiSampleType of the mode's format succeeded
    int32_t frameBufferLevel;  // EffectiveGameOptions
    uint32_t windowedWidth, windowedHeight, fullScreenWidth, fullScreenHeight;
    uint32_t desktopFormat, modeFormat, modeRefreshRate, fullScreenFrequency;
};

// The fields of D3DPRESENT_PARAMETERS the context sets (the rest are 0).
struct PresentSettings {
    uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
    uint32_t multiSampleType, swapEffect;
    bool windowed;
    bool enableAutoDepthStencil;
    uint32_t autoDepthStencilFormat, flags, refreshRate;
    bool multisampleActive;
    bool fsaaTurnedOffForFrameBuffer; // "FSAA is turned off in order to use BackBuffer emulation"
    uint32_t fullScreenFrequency;     // possibly lowered to the mode's rate
};

PresentSettings BuildPresentSettings(const PresentInputs& in);

// Normalises DirectXAntiAliasingValue (1 becomes 0, above 16 becomes 16).
uint32_t NormalizeAntiAliasing(uint32_t value);

// The message of ReportDirect3DError for a code and kind, cut to `size`.
void FormatDirect3DError(char* out, size_t size, uint32_t code, int kind);

// qsort order of the merged adapter modes: format descending, width, height ascending.
struct AdapterMode {
    uint32_t width, height, format, refreshRate;
};
int CompareAdapterModes(const void* a, const void* b);

// "HAL (hw vp): description" and the like, cut to the 92-byte field.
void DescribeDirect3DDevice(char* out, size_t size, uint32_t deviceType, uint32_t behaviorFlags,
                            const char* adapterDescription);

// One text drawn over the picture at a present: where and how it is aligned
// (0 centre, 1 left, 2 right).
struct OverlayText {
    char text[256];
    int32_t left, top, right, bottom;
    int alignment;
};

// The rate and the host's text for `DisplayOnscreenFPS`; returns how many of the two slots
// are filled.
struct OverlayInputs {
    uint32_t displayOnscreenFps;
    float listsPerSecond, framesPerSecond;
    uint32_t renderWidth, renderHeight;
    int32_t toolbarHeight;
    bool onScreenTextSet;
    const char* onScreenText;
};
size_t ChooseOverlayTexts(const OverlayInputs& in, OverlayText out[2]);

// A stage with this tile offset (0 the current tile, 1 the next) samples `tile`; tiles
// wrap, so the next tile of tile 7 is tile 0.
bool StageSamplesTile(int32_t stageTileOffset, uint32_t tile, uint32_t currentTile);
