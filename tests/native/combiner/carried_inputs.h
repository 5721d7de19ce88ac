// The inputs a device sees for a simplified mode: the shade and the texels carry the
// constants the simplification moved there.
#pragma once

#include <cstdint>

#include "combiner/combiner_mux.h"
#include "reference_combiner.h"

inline uint32_t ConstantColour(int code, const RdpInputs& in) {
    switch (code) {
    case MUX_PRIM:
        return in.prim;
    case MUX_ENV:
        return in.env;
    case MUX_LODFRAC:
        return in.lodFrac * 0x01010101u;
    case MUX_PRIMLODFRAC:
        return in.primLodFrac * 0x01010101u;
    case MUX_SHADE:
        return in.shade; // a folded formula that reduced to the shade itself
    default:
        return 0;
    }
}

// The inputs of the simplified mode: the shade and texels carry the constants moved there.
inline RdpInputs CarriedInputs(const CombinerMux& m, const RdpInputs& in) {
    RdpInputs carried = in;
    if (m.shadeColorConstant != 0) {
        carried.shade =
            (carried.shade & 0xFF000000) | (ConstantColour(m.shadeColorConstant, in) & 0xFFFFFF);
    }
    if (m.shadeAlphaConstant != 0) {
        carried.shade =
            (carried.shade & 0xFFFFFF) | (ConstantColour(m.shadeAlphaConstant, in) & 0xFF000000);
    }
    if (m.textureConstants[0]) carried.texel0 = ConstantColour(m.textureConstants[0], in);
    if (m.textureConstants[1]) carried.texel1 = ConstantColour(m.textureConstants[1], in);
    return carried;
}
