// Sources and operands of the four-argument texture-environment combine
// (Arg0 x Arg1 + Arg2 x Arg3), as OpenGL enum numbers.
#pragma once

#include <cstdint>

namespace combine4gl {
constexpr uint32_t kZero = 0x0000; // GL_ZERO
constexpr uint32_t kSrcColor = 0x0300;
constexpr uint32_t kOneMinusSrcColor = 0x0301;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kTexture0 = 0x84C0;
constexpr uint32_t kTexture1 = 0x84C1;
constexpr uint32_t kConstant = 0x8576;
constexpr uint32_t kPrimaryColor = 0x8577;
constexpr uint32_t kPrevious = 0x8578;
} // namespace combine4gl

// Source of an input code (low five bits); ZERO, ONE, K5 and UNK read GL_ZERO.
uint32_t MapCombine4InputToSource(uint8_t code);
// Operands of an input code; ONE in any form is GL_ZERO inverted, and its
// complement is GL_ZERO itself.
uint32_t GetCombine4ColorOperand(uint8_t code);
uint32_t GetCombine4AlphaOperand(uint8_t code);
