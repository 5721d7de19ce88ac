// Plays captures through the plug-in linked into the test itself, so that a test
// can change the running plug-in between frames the way the configuration pages do.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "replay-host/host_machine.h"

class InProcessGame {
  public:
    // A host window with a status bar, the plug-in's Windows services installed
    // (message boxes are collected, never shown) and the settings loaded, as when the
    // module is attached.
    InProcessGame();
    ~InProcessGame();
    InProcessGame(const InProcessGame&) = delete;
    InProcessGame& operator=(const InProcessGame&) = delete;

    // InitiateGFX and RomOpen with the capture's ROM header and first frame.
    bool Open(const CaptureFile& capture, std::string& error);
    // ProcessDList and UpdateScreen of one frame.
    void Play(const CaptureFrame& frame);
    // RomClosed and CloseDLL.
    void Close();

    const std::vector<std::string>& Messages() const;

  private:
    void Pump();

    HWND m_window = nullptr;
    HWND m_statusBar = nullptr;
    HostMachine m_machine;
    bool m_open = false;
};
