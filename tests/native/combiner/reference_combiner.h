// Test oracle: the RDP colour combiner evaluated per byte, and an encoder of
// combine-mode words from their fields.
#pragma once

#include <algorithm>
#include <cstdint>

// The digit at the end of a name is the cycle, 0 or 1.
struct CombineFields {
    // Field values as in the set-combine command.
    uint32_t aColor0, bColor0, cColor0, dColor0;
    uint32_t aAlpha0, bAlpha0, cAlpha0, dAlpha0;
    uint32_t aColor1, bColor1, cColor1, dColor1;
    uint32_t aAlpha1, bAlpha1, cAlpha1, dAlpha1;
};

// Masking each field to its width keeps an oversized value out of its neighbours: an aColor0 of
// 0x1F is stored as 0xF in bits 20 to 23. The first word fills 24 bits and the second all 32.
inline void EncodeCombine(const CombineFields& f, uint32_t& mux0, uint32_t& mux1) {
    mux0 = ((f.aColor0 & 0xF) << 20) | ((f.cColor0 & 0x1F) << 15) | ((f.aAlpha0 & 7) << 12) |
           ((f.cAlpha0 & 7) << 9) | ((f.aColor1 & 0xF) << 5) | (f.cColor1 & 0x1F);
    mux1 = ((f.bColor0 & 0xF) << 28) | ((f.bColor1 & 0xF) << 24) | ((f.aAlpha1 & 7) << 21) |
           ((f.cAlpha1 & 7) << 18) | ((f.dColor0 & 7) << 15) | ((f.bAlpha0 & 7) << 12) |
           ((f.dAlpha0 & 7) << 9) | ((f.dColor1 & 7) << 6) | ((f.bAlpha1 & 7) << 3) |
           (f.dAlpha1 & 7);
}

struct RdpInputs {
    uint32_t texel0, texel1, prim, shade, env; // 0xAARRGGBB
    uint8_t lodFrac, primLodFrac;
};

inline int ByteOf(uint32_t colour, int comp) {
    return int((colour >> (comp * 8)) & 0xFF);
}

// Value of one input code for one component (0 blue .. 3 alpha).
inline int InputValue(uint8_t code, int comp, const RdpInputs& in, uint32_t combined) {
    // Replication redirects the component before the lookup, so a colour component of a flagged
    // code reads alpha.
    if (code & 0x40) comp = 3;
    int v = 0;
    switch (code & 0x1F) {
    case 0:
        v = 0;
        break;
    case 1:
        v = 255;
        break;
    case 2:
        v = ByteOf(combined, comp);
        break;
    case 3:
        v = ByteOf(in.texel0, comp);
        break;
    case 4:
        v = ByteOf(in.texel1, comp);
        break;
    case 5:
        v = ByteOf(in.prim, comp);
        break;
    case 6:
        v = ByteOf(in.shade, comp);
        break;
    case 7:
        v = ByteOf(in.env, comp);
        break;
    case 8:
        v = ByteOf(combined, 3);
        break;
    case 14:
        v = in.lodFrac;
        break;
    case 15:
        v = in.primLodFrac;
        break;
    case 16:
        v = 255;
        break;
    default:
        v = 0;
        break;
    }
    // The complement comes last and applies to fixed values too: a flagged zero becomes 255, a
    // flagged one 0.
    if (code & 0x80) v = 255 - v;
    return v;
}

// (A - B) * C + D with the byte product (x * y) >> 8 and clamping.
inline int Formula(int a, int b, int c, int d) {
    // The product may be negative and is clamped only after D is added, so D can make up for it:
    // (10 - 20) * 128 >> 8 is -5, and a D of 30 gives 25.
    int p = ((a - b) * c) >> 8;
    return std::clamp(p + d, 0, 255);
}

// Two cycles over the sixteen inputs; the first cycle's COMBINED is the shade.
inline uint32_t EvaluateCombiner(const uint8_t* m, const RdpInputs& in) {
    uint32_t combined = in.shade;
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Each cycle owns eight inputs, four for colour and then four for alpha, so the second
        // starts at index 8.
        const uint8_t* col = m + cycle * 8;
        const uint8_t* alp = col + 4;
        uint32_t out = 0;
        for (int comp = 0; comp < 3; ++comp) {
            int v = Formula(
                InputValue(col[0], comp, in, combined), InputValue(col[1], comp, in, combined),
                InputValue(col[2], comp, in, combined), InputValue(col[3], comp, in, combined));
            out |= uint32_t(v) << (comp * 8);
        }
        int a = Formula(InputValue(alp[0], 3, in, combined), InputValue(alp[1], 3, in, combined),
                        InputValue(alp[2], 3, in, combined), InputValue(alp[3], 3, in, combined));
        out |= uint32_t(a) << 24;
        // The new colour replaces the old one only when all four components are done. Replaced
        // earlier, later components would mix results of both cycles.
        combined = out;
    }
    return combined;
}

// Stage chains: the device-neutral operations of the stage builder, per byte.
// Stage 0's COMBINED is the vertex shade; a stage's texel is the texel its code names.
template <typename Stage>
inline uint32_t EvaluateStageChain(const Stage* stages, int count, const RdpInputs& in) {
    uint32_t current = in.shade;
    // Captures current by reference, so the same lambda sees each stage's new result. A negative
    // code marks an absent argument and reads 0.
    auto arg = [&](int32_t code, int comp) -> int {
        if (code < 0) return 0;
        return InputValue(uint8_t(code), comp, in, current);
    };
    for (int s = 0; s < count; ++s) {
        uint32_t out = 0;
        for (int comp = 0; comp < 4; ++comp) {
            const auto& op = comp < 3 ? stages[s].colorOp : stages[s].alphaOp;
            const int a0 = arg(op.args[0], comp), a1 = arg(op.args[1], comp),
                      a2 = arg(op.args[2], comp);
            int v = 0;
            // The blends sum both products before the shift, so the truncation happens once: 255
            // and 255 give 254 for any factor. Operation 5 subtracts the product from the sum, so
            // 128 and 128 give 256 - 64 = 192. An unknown operation yields 0.
            switch (op.op) {
            case 0:
                v = a0;
                break;
            case 1:
                v = (a0 * a1) >> 8;
                break;
            case 2:
                v = a0 + a1;
                break;
            case 3:
                v = a0 - a1;
                break;
            case 4:
                v = ((a0 * a2) + a1 * (255 - a2)) >> 8;
                break;
            case 5:
                v = a0 + a1 - ((a0 * a1) >> 8);
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                v = ((a0 * a2) + a1 * (255 - a2)) >> 8;
                break;
            case 10:
                v = ((a0 * a1) >> 8) + a2;
                break;
            default:
                v = 0;
                break;
            }
            // Clamping has to precede the cast and shift: an unclamped 100 - 150 would set bits in
            // the bytes above.
            out |= uint32_t(std::clamp(v, 0, 255)) << (comp * 8);
        }
        current = out;
    }
    return current;
}
