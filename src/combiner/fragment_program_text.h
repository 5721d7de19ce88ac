// ARBfp1.0 program texts for combine modes: the two combiner cycles as one or two
// arithmetic instructions per colour and alpha channel.
#pragma once

#include <cstdint>
#include <string>

class CombinerMux;

// Operand text of an input code (low five bits; 0x40 takes the alpha form, 0x80 is
// ignored). Codes no decoded mode holds give a safe text ("0", or the alpha form of
// the source they stand for).
const char* GetFragmentProgramColorOperand(uint8_t code);
const char* GetFragmentProgramAlphaOperand(uint8_t code);

// Classifies `mux` in place (all four types reset, no complements) and writes its
// program into `text`, with the linear-fog option when `fogEnabled`.
void GenerateFragmentProgramText(CombinerMux& mux, bool fogEnabled, std::string& text);

// The program last generated.
extern std::string g_fragmentProgramText;

// Fog counts as on for the program when the RSP fog flag and the RDP blender's fog
// input are both set.
bool FragmentProgramFogEnabled();
