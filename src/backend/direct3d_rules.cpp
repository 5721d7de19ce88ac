/*
 * Makes the Direct3D choices that need no device: formats, display mode, present settings, message
 * texts and overlay placement. The functions work only from their arguments and keep nothing
 * between calls; whatever depends on the hardware arrives as an input or through a callback.
 * BuildPresentSettings combines the small frame buffer and depth helpers, and settles
 * multisampling before it picks a swap effect. Text results are written into buffers the caller
 * owns.
 */
#include "backend/direct3d_rules.h"

#include <cstdio>
#include <cstring>

// Sorts format numbers into two classes, so formats can be compared by depth alone. Anything not
// listed counts as 16, for example 23 (R5G6B5) and 80 (D16), while 0 counts as 32.
uint32_t GetFormatColorBits(uint32_t format) {
    switch (format) {
    case 0:
    case 20:
    case 21:
    case 22:
    case 31:
    case 34:
    case 71:
    case 75:
    case 77:
    case 79:
    case 102:
        return 32;
    default:
        return 16;
    }
}

uint32_t FrameBufferSwapEffect(uint32_t frameBufferType) {
    return frameBufferType == 1 ? kSwapFlip : kSwapCopy;
}
uint32_t FrameBufferBackBufferCount(uint32_t) {
    return 1;
}
uint32_t DepthBufferFormat(uint32_t depthSetting) {
    return depthSetting == 1 ? kD3DFmtD24S8 : kD3DFmtD16;
}

// Takes the first candidate that meets both minimums and that the callback accepts. *chosen is
// written only on success, so the caller must not read it after false.
bool ChooseDepthStencilFormatFrom(uint32_t minDepth, uint32_t minStencil, DepthFormatCheck check,
                                  void* user, uint32_t* chosen) {
    struct Candidate {
        uint32_t format, depth, stencil;
    };
    // The order is the preference. Asking for 16 depth bits and 1 stencil bit passes over D16 (no
    // stencil), D15S1 (15 bits) and D24X8 (no stencil), so D24S8 is the first one put to the
    // callback.
    static const Candidate kCandidates[] = {
        {kD3DFmtD16, 16, 0},   {kD3DFmtD15S1, 15, 1},   {kD3DFmtD24X8, 24, 0},
        {kD3DFmtD24S8, 24, 8}, {kD3DFmtD24X4S4, 24, 4}, {kD3DFmtD32, 32, 0},
    };
    for (const Candidate& c : kCandidates) {
        // Testing the bits first means the callback is asked only about formats that would do.
        if (minDepth > c.depth || minStencil > c.stencil) continue;
        if (check(user, c.format)) {
            *chosen = c.format;
            return true;
        }
    }
    return false;
}

// Each pass loosens the match and takes the first hit in list order. The last resort is index 0,
// which is also the answer for an empty list, so the result is a usable index only when count is
// above 0.
uint32_t FindFullScreenModeIn(const ModeSize* modes, size_t count, uint32_t width, uint32_t height,
                              uint32_t colorQuality) {
    uint32_t wanted = GetFormatColorBits(colorQuality);
    for (size_t i = 0; i < count; i++)
        if (modes[i].width == width && modes[i].height == height &&
            GetFormatColorBits(modes[i].format) == wanted)
            return uint32_t(i);
    // Size matters more than depth: if 800 x 600 is wanted in 32 bits and the list has it only in
    // 16, that 16-bit mode is taken before 640 x 480 is tried.
    for (size_t i = 0; i < count; i++)
        if (modes[i].width == width && modes[i].height == height) return uint32_t(i);
    for (size_t i = 0; i < count; i++)
        if (modes[i].width == 640 && modes[i].height == 480) return uint32_t(i);
    return 0;
}

PresentSettings BuildPresentSettings(const PresentInputs& in) {
    PresentSettings p{};
    p.windowed = in.windowed;
    p.backBufferCount = FrameBufferBackBufferCount(in.frameBufferType);
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = DepthBufferFormat(in.depthSetting);
    p.flags = 1; // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER
    p.multiSampleType = in.multisampleType;
    p.fullScreenFrequency = in.fullScreenFrequency;

    // Multisampling needs a requested type, a maximum above 0 and support for the format. If one
    // is lacking the type returns to 0, so a nonzero type and multisampleActive go together from
    // here on.
    if (in.multisampleType != 0 && in.maxMultisampleType > 0) {
        if (in.multisampleSupported)
            p.multisampleActive = true;
        else
            p.multiSampleType = 0;
    } else {
        p.multiSampleType = 0;
    }
    // Frame buffer emulation wins over multisampling. The extra flag is set only if multisampling
    // had really been on, so it marks a change the user can be told about.
    if (in.frameBufferLevel != 0 && p.multisampleActive) {
        p.multisampleActive = false;
        p.multiSampleType = 0;
        p.fsaaTurnedOffForFrameBuffer = true;
    }
    if (in.windowed) {
        // Direct3D 9 accepts multisampling only with the discard swap effect, so the multisample
        // decision has to be final by this point.
        p.swapEffect = p.multisampleActive ? kSwapDiscard : kSwapCopy;
        p.backBufferWidth = in.windowedWidth;
        p.backBufferHeight = in.windowedHeight;
        p.backBufferFormat = in.desktopFormat;
        // A windowed device must ask for refresh rate 0, since the desktop sets the rate.
        p.refreshRate = 0;
    } else {
        p.swapEffect =
            p.multisampleActive ? kSwapDiscard : FrameBufferSwapEffect(in.frameBufferType);
        p.backBufferWidth = in.fullScreenWidth;
        p.backBufferHeight = in.fullScreenHeight;
        p.backBufferFormat = in.modeFormat;
        // Lowers the rate to what the mode offers: 85 asked of a 60 Hz mode becomes 60. A request
        // of 0 stays 0, which leaves the rate to Direct3D.
        if (p.fullScreenFrequency > in.modeRefreshRate) p.fullScreenFrequency = in.modeRefreshRate;
        p.refreshRate = p.fullScreenFrequency;
    }
    return p;
}

// 0 and 2 to 16 pass unchanged.
uint32_t NormalizeAntiAliasing(uint32_t value) {
    if (value == 1) return 0;
    return value > 16 ? 16 : value;
}

// Kinds 1 and 2 add a closing sentence and other kinds add none. Codes without a case, such as
// 0x82000002, get the generic text.
void FormatDirect3DError(char* out, size_t size, uint32_t code, int kind) {
    const char* text;
    switch (code) {
    case 0x82000001:
        text = "Could not initialize Direct3D. You may\nwant to check that the latest version "
               "of\nDirectX is correctly installed on your\nsystem.";
        break;
    case 0x82000003:
        text = "Could not find any compatible Direct3D\ndevices.";
        break;
    case 0x82000004:
        text = "This program cannot run in a desktop\nwindow with the current display "
               "settings.\nPlease change your desktop settings to a\n16- or 32-bit display mode "
               "and re-run this\nsample.";
        break;
    case 0x82000005:
        text = "No hardware-accelerated Direct3D devices\nwere found.";
        break;
    case 0x82000006:
        text = "This program requires functionality that\nis not available on your Direct3D "
               "hardware\naccelerator.";
        break;
    case 0x82000007:
        text = "Your Direct3D hardware accelerator cannot\nrender into a window.";
        break;
    case 0x82000008:
        text = "Your Direct3D hardware accelerator cannot\nrender into a window with the "
               "current\ndesktop display settings.";
        break;
    case 0x82000009:
        text = "This program requires functionality that is\nnot available on your Direct3D "
               "hardware\naccelerator with the current desktop display\nsettings.";
        break;
    case 0x8200000A:
        text = "A D3D object has a non-zero reference\ncount (meaning things were not "
               "properly\ncleaned up).";
        break;
    case 0x8200000C:
        text = "Could not reset the Direct3D device.";
        break;
    // This is the system's E_OUTOFMEMORY and the next case is D3DERR_OUTOFVIDEOMEMORY; both lie
    // outside the 0x82000000 range used above.
    case 0x8007000E:
        text = "Not enough memory.";
        break;
    case 0x8876017C:
        text = "Not enough video memory.";
        break;
    default:
        text = "Generic application error. Enable\ndebug output for detailed information.";
        break;
    }
    const char* tail = "";
    if (kind == 1) tail = "\n\nThis program will now exit.";
    if (kind == 2)
        tail = "\n\nSwitching to the reference rasterizer,\na software device that implements the "
               "entire\nDirect3D feature set, but runs very slowly.";
    std::snprintf(out, size, "%s%s", text, tail);
}

// The refresh rate takes no part, so modes differing only in rate compare equal and qsort may
// leave them in either order. Comparing instead of subtracting avoids wraparound of the unsigned
// fields.
int CompareAdapterModes(const void* a, const void* b) {
    const auto* x = static_cast<const AdapterMode*>(a);
    const auto* y = static_cast<const AdapterMode*>(b);
    if (x->format != y->format) return x->format > y->format ? -1 : 1;
    if (x->width != y->width) return x->width < y->width ? -1 : 1;
    if (x->height != y->height) return x->height < y->height ? -1 : 1;
    return 0;
}

void DescribeDirect3DDevice(char* out, size_t size, uint32_t deviceType, uint32_t flags,
                            const char* adapterDescription) {
    bool hal = deviceType == 1;
    const char* name = deviceType == 2 ? "REF" : (hal ? "HAL" : "SW");
    const char* vp = "";
    // The flags are Direct3D's creation bits: 0x40 hardware, 0x80 mixed and 0x20 software vertex
    // processing, 0x10 a pure device. The pair is tested first, or a pure device would read as
    // plain hardware: type 1 with 0x50 gives "HAL (pure hw vp)".
    if ((flags & 0x40) && (flags & 0x10))
        vp = hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (flags & 0x40)
        vp = hal ? " (hw vp)" : " (simulated hw vp)";
    else if (flags & 0x80)
        vp = hal ? " (mixed vp)" : " (simulated mixed vp)";
    else if (flags & 0x20)
        vp = " (sw vp)";
    if (hal)
        std::snprintf(out, size, "%s%s: %s", name, vp,
                      adapterDescription ? adapterDescription : "");
    else
        std::snprintf(out, size, "%s%s", name, vp);
}

// Slots are filled from the front, and those past the returned count are left untouched. Mode 5
// can give a rate in slot 0 and the host's text in slot 1, while mode 4 gives the text alone, in
// slot 0.
size_t ChooseOverlayTexts(const OverlayInputs& in, OverlayText out[2]) {
    // Signed arithmetic lets a narrow picture produce a negative edge instead of a huge one: width
    // 80 puts the rate box at left -20.
    const int32_t w = int32_t(in.renderWidth);
    const int32_t bottom = int32_t(in.renderHeight) + in.toolbarHeight;
    size_t count = 0;
    const uint32_t mode = in.displayOnscreenFps;
    const char* format = nullptr;
    float rate = 0;
    if ((mode == 1 || mode == 5) && in.listsPerSecond > 0) {
        format = "%.1f dps";
        rate = in.listsPerSecond;
    } else if ((mode == 2 || mode == 6) && in.framesPerSecond > 0) {
        format = "%.1f fps";
        rate = in.framesPerSecond;
    }
    if (format != nullptr) {
        OverlayText& t = out[count++];
        std::snprintf(t.text, sizeof t.text, format, double(rate));
        t.left = w - 100;
        t.top = bottom - 100;
        t.right = w - 10;
        t.bottom = bottom;
        t.alignment = 2;
    }
    // The host's text waits for a list rate above 0 even in mode 6, where the rate shown is the
    // frame rate.
    if (mode >= 4 && in.onScreenTextSet && in.onScreenText != nullptr && in.onScreenText[0] != 0 &&
        in.listsPerSecond > 0) {
        OverlayText& t = out[count++];
        // The text is passed as an argument, so a percent sign in it is printed as it stands.
        std::snprintf(t.text, sizeof t.text, "%s", in.onScreenText);
        t.left = 10;
        t.top = bottom - 100;
        // The box ends where the rate box begins, so the two don't overlap: at width 640 the text
        // spans 10 to 540 and the rate 540 to 630.
        t.right = w - 100;
        t.bottom = bottom;
        t.alignment = 1;
    }
    return count;
}

// Works for negative offsets too, because unsigned wraparound keeps the low three bits right:
// current tile 0 with offset -1 gives 7.
bool StageSamplesTile(int32_t stageTileOffset, uint32_t tile, uint32_t currentTile) {
    return ((currentTile + uint32_t(stageTileOffset)) & 7) == (tile & 7);
}
