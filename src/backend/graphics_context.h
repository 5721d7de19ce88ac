// The current display device. The API contexts derive from it.
#pragma once

#include <cstdint>

#include "backend/display_modes.h"
#include "backend/host_window.h"
#include "shell/host_records.h"
#include "shell/plugin_lock.h"

// The desktop mode noted when a display is opened.
struct SavedDisplayMode {
    uint32_t bitsPerPixel, width, height, refreshRate;
};

class GraphicsContext {
  public:
    GraphicsContext();
    virtual ~GraphicsContext();

    // Base part: sizes the host window around the render area; returns true.
    virtual bool OpenDisplay(HostHandle mainWindow, HostHandle statusBar, uint32_t width,
                             uint32_t height, bool windowed);
    // Base part: not ready, window styles restored.
    virtual void CloseDisplay();
    // flags: 1 colour, 2 depth.
    virtual void ClearTargets(uint32_t flags, uint32_t color, float depth) = 0;
    virtual void PresentFrame(int flags) = 0;
    // Non-zero when the display is full screen after the switch.
    virtual int SwitchScreenMode() = 0;
    // Returns once the device has done the work queued so far (or a short while has
    // passed), so that drawing into its window with the system's own calls does not
    // overlap a present still in flight. Base part: nothing is queued.
    virtual void FinishQueuedWork() {}

    bool IsWindowedMode() const { return windowed != 0; }
    bool HasReadyDevice() const { return ready != 0; }

    PluginLock lock;
    uint8_t supportsMirrorAddressing = 0;
    uint8_t ready = 0;
    uint8_t active = 0;
    uint8_t windowed = 1;
    HostRect savedWindowRect{};
    SavedDisplayMode savedDisplayMode{};
    char descriptionText[92] = {};
};

// The context of the running game (owned by the factory); null when no game is open.
extern GraphicsContext* g_currentGraphicsContext;
inline GraphicsContext*& g_graphicsContext = g_currentGraphicsContext;
// Points at the current context's `windowed` byte.
extern uint8_t* g_contextWindowedFlag;

GraphicsContext* GetCurrentGraphicsContext();

// The windowed size falls back to 640 x 480 when it is not below the largest listed
// resolution in either direction; an empty list changes nothing.
void FitWindowedSizeToDesktop(uint16_t& width, uint16_t& height);
