/*
 * Computes constant colours from the RDP state as 0xAARRGGBB words. GetConstantColor works on
 * whole words and joins one colour code with one alpha code. EvaluateConstantFormula instead runs
 * a channel's (A - B) * C + D arithmetic byte by byte on ColorBytes, fetching operands through
 * GetInputColorBytes. Both read g_rdp and g_gameHackId at the time of the call, so a result holds
 * only while those stay the same.
 */
#include "combiner/color_arithmetic.h"

#include "combiner/color_combiner.h"
#include "combiner/combiner_codes.h"
#include "dlist/rdp_state.h"
#include "shell/options.h"

namespace {

// The bytes promote to int, so the sum can pass 255 before the test: 200 + 100 gives 300 and is
// clamped to 255.
uint8_t AddByte(uint8_t x, uint8_t y) {
    return x + y > 255 ? 255 : uint8_t(x + y);
}
uint8_t SubByte(uint8_t x, uint8_t y) {
    return x > y ? uint8_t(x - y) : 0;
}
// The shift divides by 256, not 255, so 255 times 255 gives 65025 >> 8 = 254 and full white loses
// one step.
uint8_t MulByte(uint8_t x, uint8_t y) {
    return uint8_t((x * y) >> 8);
}

// The multiplication copies the low byte into all four: 0x80 becomes 0x80808080.
uint32_t ReplicateByte(uint32_t v) {
    return (v & 0xFF) * 0x01010101u;
}

uint32_t ReplicateAlphaWord(uint32_t w) {
    return ReplicateByte(w >> 24);
}

// Colour of a constant code for GetConstantColor; `withK5` adds the K5 and UNK cases.
uint32_t ConstantValue(uint8_t code, uint32_t fallback, bool withK5) {
    switch (code & MUX_MASK) {
    case MUX_0:
        return fallback;
    case MUX_1:
        return 0xFFFFFFFF;
    case MUX_PRIM:
        return g_rdp.primitiveColor;
    case MUX_ENV:
        return g_rdp.environmentColor;
    case MUX_PRIM_ALPHA:
        return ReplicateAlphaWord(g_rdp.primitiveColor);
    case MUX_ENV_ALPHA:
        return ReplicateAlphaWord(g_rdp.environmentColor);
    case MUX_LODFRAC:
        return ReplicateByte(g_rdp.lodFraction);
    case MUX_PRIMLODFRAC:
        return ReplicateByte(g_rdp.primitiveLodFraction);
    case MUX_K5:
        // GetConstantColor passes true for the colour code and false for the alpha code, so K5 is
        // white in colour but the fallback in alpha.
        return withK5 ? 0xFFFFFFFF : fallback;
    case MUX_UNK:
        return withK5 && g_gameHackId == 14 ? 0xFFFFFFFF : fallback;
    default:
        return fallback;
    }
}

} // namespace

void ColorBytes::AssignWord(uint32_t word) {
    b = uint8_t(word);
    g = uint8_t(word >> 8);
    r = uint8_t(word >> 16);
    a = uint8_t(word >> 24);
}

uint32_t ColorBytes::Word() const {
    return b | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
}

void ColorBytes::AddSaturated(const ColorBytes& o) {
    b = AddByte(b, o.b);
    g = AddByte(g, o.g);
    r = AddByte(r, o.r);
    a = AddByte(a, o.a);
}

void ColorBytes::SubtractSaturated(const ColorBytes& o) {
    b = SubByte(b, o.b);
    g = SubByte(g, o.g);
    r = SubByte(r, o.r);
    a = SubByte(a, o.a);
}

void ColorBytes::Modulate(const ColorBytes& o) {
    b = MulByte(b, o.b);
    g = MulByte(g, o.g);
    r = MulByte(r, o.r);
    a = MulByte(a, o.a);
}

void ColorBytes::Complement() {
    b = 255 - b;
    g = 255 - g;
    r = 255 - r;
    a = 255 - a;
}

void ColorBytes::ReplicateAlpha() {
    b = g = r = a;
}

uint32_t ColorCombiner::GetConstantColor(uint8_t colorCode, uint8_t alphaCode, uint32_t fallback) {
    uint32_t color = ConstantValue(colorCode, fallback, true);
    if (colorCode & MUX_COMPLEMENT) color = ~color;
    if (colorCode & MUX_ALPHAREPLICATE) color = ReplicateAlphaWord(color);
    color &= 0x00FFFFFF;
    // The alpha-replicate flag is not tested here, because only the top byte is kept and
    // replication would leave it unchanged.
    uint32_t alpha = ConstantValue(alphaCode, fallback, false);
    if (alphaCode & MUX_COMPLEMENT) alpha = ~alpha;
    alpha &= 0xFF000000;
    return color | alpha;
}

ColorBytes GetInputColorBytes(uint8_t code, uint32_t fallback) {
    uint32_t word;
    switch (code & MUX_MASK) {
    case MUX_0:
        word = 0;
        break;
    case MUX_1:
    case MUX_K5:
        word = 0xFFFFFFFF;
        break;
    case MUX_PRIM:
        word = g_rdp.primitiveColor;
        break;
    case MUX_ENV:
        word = g_rdp.environmentColor;
        break;
    case MUX_UNK:
        // Only game id 14 reads this code as white.
        word = g_gameHackId == 14 ? 0xFFFFFFFF : fallback;
        break;
    default: // COMBINED, SHADE and the rest
        word = fallback;
        break;
    }
    ColorBytes bytes(word);
    if (code & MUX_COMPLEMENT) bytes.Complement();
    if (code & MUX_ALPHAREPLICATE) bytes.ReplicateAlpha();
    return bytes;
}

namespace {

// Unpacks A from the lowest byte up to D in the highest, the layout CombinerMux::GetChannelWord
// packs.
ColorBytes EvaluateWord(uint32_t w, uint32_t fallback) {
    const uint8_t a = uint8_t(w), b = uint8_t(w >> 8), c = uint8_t(w >> 16), d = uint8_t(w >> 24);
    ColorBytes acc(fallback);
    if (c != 0 && a != b) {
        if (a != 0) acc = GetInputColorBytes(a, fallback);
        if (b != 0) acc.SubtractSaturated(GetInputColorBytes(b, fallback));
        // A plain ONE skips the product, since MulByte by 255 would darken each nonzero byte by
        // one.
        if (c != 1) acc.Modulate(GetInputColorBytes(c, fallback));
    }
    if (d != 0) acc.AddSaturated(GetInputColorBytes(d, fallback));
    return acc;
}

} // namespace

uint32_t EvaluateConstantFormula(uint32_t colorWord, uint32_t alphaWord, uint32_t fallback) {
    const uint32_t color = EvaluateWord(colorWord, fallback).Word();
    const uint32_t alpha = EvaluateWord(alphaWord, fallback).Word();
    // Each evaluation yields four bytes; red, green and blue come from the colour word and alpha
    // from the alpha word.
    return (color & 0x00FFFFFF) | (alpha & 0xFF000000);
}
