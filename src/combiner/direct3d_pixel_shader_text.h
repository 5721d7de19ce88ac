// The ps.1.1 text of the Direct3D pixel-shader combiners: (A - B) * C + D for the colour
// and the alpha of both cycles, written from a decoded combine mode. No device calls.
#pragma once

#include <cstddef>
#include <cstdint>

class CombinerMux;

// Room for the longest text a mode can give (about 450 characters).
constexpr size_t kPixelShaderTextSize = 1024;

// ps.1.1 register of an input code in a colour instruction: the alpha-replicate flag
// picks the replicated form; the complement and 0x20 flags are not expressed. Codes the
// decoder never produces read c0.
const char* GetPixelShaderColorOperand(uint8_t code);
// The register of an input code in an alpha instruction (always the plain form).
const char* GetPixelShaderAlphaOperand(uint8_t code);

// Writes the shader text of `mux` into `out`. A text that does not fit in `size` bytes is
// refused: false, and `out` holds an empty string.
bool BuildPixelShaderText(const CombinerMux& mux, char* out, size_t size);

// The debug note for a shader the assembler refused: its messages, then the text, cut to
// `size` - 1 characters and always terminated. Null texts count as empty.
void FormatShaderFailureNote(char* out, size_t size, const char* kind, const char* errors,
                             const char* text);
