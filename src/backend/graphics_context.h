// The current display device. The API contexts derive from it.
#pragma once

#include <cstdint>

#include "shell/host_records.h"
#include "shell/plugin_lock.h"

class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;

    virtual bool OpenDisplay(HostHandle mainWindow, HostHandle statusBar, uint32_t width,
                             uint32_t height, bool windowed) = 0;
    virtual void CloseDisplay() = 0;
    // Non-zero when the display is full screen after the switch.
    virtual int SwitchScreenMode() = 0;
    // flags: 1 colour, 2 depth.
    virtual void ClearTargets(uint32_t flags, uint32_t color, float depth) = 0;
    virtual void PresentFrame(int flags) = 0;

    bool IsWindowedMode() const { return windowed_; }

    uint8_t supportsMirrorAddressing = 0; // the device can mirror texture coordinates

  protected:
    bool windowed_ = true;
    PluginLock lock_;
};

// The context of the running game (owned by the factory); null when no game is open.
extern GraphicsContext* g_graphicsContext;

// Notes the host window's status bar and toolbar heights.
void CaptureHostWindowLayout();
// Lists the desktop's display modes for the dialogs.
void ListDisplayModes();
