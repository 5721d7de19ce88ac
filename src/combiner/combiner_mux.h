// One decoded 64-bit combine mode.
#pragma once

#include <cstdint>

class CombinerMux {
  public:
    virtual ~CombinerMux() = default;

    // True when any of the sixteen inputs matches `code` under `mask`.
    bool UsesInput(uint8_t code, uint8_t mask) const {
        for (uint8_t input : inputs)
            if ((input & mask) == (code & mask)) return true;
        return false;
    }

    uint8_t inputs[16] = {};
    uint32_t mux0 = 0, mux1 = 0;
    int32_t channelTypes[4] = {255, 255, 255, 255};
    int32_t overallType = 255;
    int32_t shadeColorConstant = 0, shadeAlphaConstant = 0;
    int32_t textureConstants[2] = {};
    uint8_t shadeInColor = 0, shadeInAlpha = 0;
    uint8_t texel0Used = 0, texel1Used = 0;
    int32_t maxConstants = 1;
    int32_t maxTextures = 2;
};
