// The emulated console memory and registers the replay host hands to the plug-in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "capture/capture_file.h"
#include "shell/host_records.h"

class HostMachine {
  public:
    HostMachine() = default;
    ~HostMachine();
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;

    // Reserves RDRAM of exactly `rdramSize` bytes plus SP memory.
    bool Allocate(uint32_t rdramSize, std::string& error);

    void LoadRomHeader(const uint8_t header[kCaptureRomHeaderSize]);
    // Copies RDRAM, DMEM, IMEM and the registers of a frame into the machine (host-call
    // frames hold none: nothing changes).
    void LoadFrame(const CaptureFrame& frame);

    HostGraphicsInfo MakeGraphicsInfo(HWND mainWindow, HWND statusBar);

    // Becomes the machine the check-interrupts callback reports to.
    void MakeCurrent();
    // Interrupt bits seen by the callback since the last call.
    uint32_t TakeSeenInterrupts();
    // Bits left raised in MI_INTR without the callback being called.
    uint32_t TakePendingInterrupts();

    uint32_t RdramSize() const { return m_rdramSize; }
    uint8_t* Rdram() const { return m_rdram; }
    uint32_t& MiInterrupt() { return m_miInterrupt; }

  private:
    static void CheckInterrupts();

    uint8_t* m_rdram = nullptr;
    uint32_t m_rdramSize = 0;
    uint8_t* m_spMemory = nullptr; // DMEM then IMEM, as on the console
    uint8_t m_romHeader[0x1000] = {};
    uint32_t m_miInterrupt = 0;
    uint32_t m_dpc[kCaptureDpcCount] = {};
    uint32_t m_vi[kCaptureViCount] = {};
    volatile LONG m_seenInterrupts = 0;
};
