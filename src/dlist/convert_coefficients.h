// The RDP colour-convert coefficients stored by SETCONVERT.
#pragma once

#include <cstdint>

struct ConvertCoefficients {
    int32_t k0, k1, k2, k3, k4, k5;
    float scale; // k5 / 255 + 1
    float k0Scaled, k1Scaled, k2Scaled, k3Scaled; // kN / 255 * scale
};

extern ConvertCoefficients g_convertCoefficients;
