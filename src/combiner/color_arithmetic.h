// Per-byte colour arithmetic for constants carried in the vertex colours.
#pragma once

#include <cstdint>

struct ColorBytes {
    uint8_t b = 0, g = 0, r = 0, a = 0; // bytes 0-3 of a 0xAARRGGBB word

    ColorBytes() = default;
    explicit ColorBytes(uint32_t word) { AssignWord(word); }

    void AssignWord(uint32_t word);
    void AssignFrom(const ColorBytes& other) { *this = other; }
    uint32_t Word() const;

    void AddSaturated(const ColorBytes& other);
    void SubtractSaturated(const ColorBytes& other);
    void Modulate(const ColorBytes& other); // a * b >> 8
    void Complement();
    void ReplicateAlpha();
};

// The colour of one input code: constants from the RDP state, `fallback` for the
// shade and the first cycle's result; then complement, then alpha-replicate.
ColorBytes GetInputColorBytes(uint8_t code, uint32_t fallback);

// Evaluates a colour and an alpha channel word per byte with `fallback` as the shade.
uint32_t EvaluateConstantFormula(uint32_t colorWord, uint32_t alphaWord, uint32_t fallback);
