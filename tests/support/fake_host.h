// An emulated machine as a host would hand it to the plug-in, for native tests.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/host_records.h"

class FakeHost {
  public:
    explicit FakeHost(uint32_t rdramSize = 0x400000);
    ~FakeHost();

    // Fills the host block (as InitiateGFX receives it).
    HostGraphicsInfo Block();
    // Installs the block and RDRAM views directly, without running InitiateGFX.
    void Install();

    static void CheckInterrupts();
    static uint32_t interruptsSeen;
    static int checkCalls;
    // The MI bits pending at each check, in call order.
    static std::vector<uint32_t> raisedPerCheck;

    std::vector<uint8_t> rdram;
    uint8_t dmem[0x1000] = {};
    uint8_t imem[0x1000] = {};
    uint8_t romHeader[64] = {};
    uint32_t mi = 0;
    uint32_t dpc[8] = {};
    uint32_t vi[14] = {};
};
