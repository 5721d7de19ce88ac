// The RDP's colours, LOD and other-mode words.
#pragma once

#include <cstdint>

struct RdpState {
    uint32_t primitiveColor;       // 0xAARRGGBB
    uint32_t environmentColor;     // 0xAARRGGBB
    uint32_t primitiveLodFraction; // never below the primitive minimum level
    uint32_t lodFraction;          // fractional level of detail x 255
    uint32_t lastOtherModeLow;     // the value applied last
    uint32_t otherModeLow;         // w1 of the last set-other-mode command
    uint32_t otherModeHigh;        // w0 of the last set-other-mode command
};

extern RdpState g_rdp;
