#include "combiner/combine4_tables.h"

#include "combiner/combiner_codes.h"

using namespace combine4gl;

namespace {
// Indexed by the low five bits; codes 18 to 31 read GL_ZERO.
const uint32_t kSources[32] = {
    kZero,     kZero,     kPrevious, kTexture0, kTexture1,     kConstant, kPrimaryColor, kConstant,
    kPrevious, kTexture0, kTexture1, kConstant, kPrimaryColor, kConstant, kConstant,     kConstant,
    kZero,     kZero,     kZero,     kZero,     kZero,         kZero,     kZero,         kZero,
    kZero,     kZero,     kZero,     kZero,     kZero,         kZero,     kZero,         kZero,
};

// Whether the operand takes one minus the source: the complement flag, toggled for
// ONE (which reads GL_ZERO).
bool Inverted(uint8_t code) {
    return ((code & MUX_MASK) == MUX_1) != ((code & MUX_COMPLEMENT) != 0);
}
} // namespace

uint32_t MapCombine4InputToSource(uint8_t code) {
    return kSources[code & MUX_MASK];
}

uint32_t GetCombine4ColorOperand(uint8_t code) {
    if (code & MUX_ALPHAREPLICATE) return Inverted(code) ? kOneMinusSrcAlpha : kSrcAlpha;
    return Inverted(code) ? kOneMinusSrcColor : kSrcColor;
}

uint32_t GetCombine4AlphaOperand(uint8_t code) {
    return Inverted(code) ? kOneMinusSrcAlpha : kSrcAlpha;
}
