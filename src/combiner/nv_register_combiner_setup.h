// Register-combiner set-ups for combine modes: the decomposition of a mode onto two
// general combiners and the final combiner, and the records sent to the driver. The
// OpenGL enums are kept as numbers here, so that no OpenGL header is needed.
#pragma once

#include <cstdint>

class CombinerMux;

namespace nvgl {
constexpr uint32_t kZero = 0x0000; // GL_ZERO
constexpr uint32_t kNone = 0x0000; // GL_NONE
constexpr uint32_t kAlpha = 0x1906;
constexpr uint32_t kRgb = 0x1907;
constexpr uint32_t kFog = 0x0B60;
constexpr uint32_t kTexture0 = 0x84C0;
constexpr uint32_t kTexture1 = 0x84C1;
constexpr uint32_t kVariableA = 0x8523; // B to G follow
constexpr uint32_t kConstantColor0 = 0x852A;
constexpr uint32_t kConstantColor1 = 0x852B;
constexpr uint32_t kPrimaryColor = 0x852C;
constexpr uint32_t kSecondaryColor = 0x852D;
constexpr uint32_t kSpare0 = 0x852E;
constexpr uint32_t kSpare1 = 0x852F;
constexpr uint32_t kETimesF = 0x8531;
constexpr uint32_t kUnsignedIdentity = 0x8536;
constexpr uint32_t kUnsignedInvert = 0x8537;
constexpr uint32_t kExpandNormal = 0x8538;
constexpr uint32_t kSignedIdentity = 0x853C;
constexpr uint32_t kSignedNegate = 0x853D;
} // namespace nvgl

// Codes that exist only in a decomposition (beside the combiner input codes and the
// negate flag 0x20): the final combiner's E x F product, and the first general
// combiner's sum read as a signed value.
constexpr uint8_t kNvETimesF = 16;
constexpr uint8_t kNvSignedFirstResult = 19;

struct NvGeneralInputs {
    uint8_t color[4]; // A, B, C, D of the portion w x x + y x z
    uint8_t alpha[4];
};

struct NvCombinerDecomposition {
    NvGeneralInputs general[2];
    uint8_t finalInputs[7]; // A to G
    int32_t combinerCount;
    uint8_t constant0, constant1;
};

struct NvCombinerInput {
    uint32_t variable, input, mapping, componentUsage;
};

struct NvCombinerOutput {
    uint32_t abOutput, cdOutput, sumOutput, scale, bias;
    uint8_t abDotProduct, cdDotProduct, muxSum;
};

struct NvGeneralCombinerSetting {
    NvCombinerInput colorInputs[4];
    NvCombinerInput alphaInputs[4];
    NvCombinerOutput colorOutput, alphaOutput;
};

struct NvCombinerSetting {
    NvGeneralCombinerSetting general[2];
    NvCombinerInput finalInputs[7];
    int32_t combinerCount;
    uint32_t mux0, mux1;
    uint8_t constant0, constant1;
};

// A decomposition with every input ZERO.
NvCombinerDecomposition MakeEmptyNvDecomposition();

// General combiners a channel needs: 0 to 2.
int CountChannelCombiners(const CombinerMux& mux, int channel);
// One portion for the channel; 0 for a channel that does not contribute, else 1.
int FillGeneralCombinerInputs(const CombinerMux& mux, int channel, uint8_t* out);
// Portions for a first-cycle channel over both general combiners: 1 or 2 used.
int FillTwoStepCombinerInputs(const CombinerMux& mux, int channel, uint8_t* first, uint8_t* second);
// The final combiner computing a second-cycle channel (A to G).
void FillFinalCombinerInputs(const CombinerMux& mux, int channel, uint8_t* out);
void FillSecondCombinerAndFinal(const CombinerMux& mux, int channel, uint8_t* general,
                                uint8_t* finalInputs);
void SetGeneralPassThrough(uint8_t* out);
void SetFinalPassThrough(uint8_t* out);
// The two constant registers' contents (input codes, 0 for none).
void PickConstantColors(const CombinerMux& mux, NvCombinerDecomposition& out);
// Spreads the complex channels of `mux` and decomposes it.
void DecomposeNvCombinerMux(CombinerMux& mux, NvCombinerDecomposition& out);

// One combiner variable for a decomposition code.
void MakeRegisterCombinerInput(uint32_t variable, uint8_t code, NvCombinerInput& out,
                               const NvCombinerDecomposition& decomposition, bool colorPortion);
// The records for the driver, keyed by the mode words.
NvCombinerSetting BuildNvCombinerSetting(const NvCombinerDecomposition& decomposition,
                                         uint32_t mux0, uint32_t mux1);
