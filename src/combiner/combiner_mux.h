// One decoded 64-bit combine mode and the passes that simplify it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "combiner/combiner_codes.h"

// Words of a default mux: mux0 holds only 24 bits of a real mode, so the first
// mode selected is always prepared.
constexpr uint32_t kNoMuxWord = 0xFFFFFFFF;

// One decoded mode, changed in place by the passes. The stage fallback shows the order: Decode,
// reset channelTypes, ApplyGameFixes, replace the inputs the device lacks, Simplify, then
// SplitIntoTwoCycles if more than one stage is available. The passes are virtual so that each kind
// of combiner can replace single steps.
class CombinerMux {
  public:
    CombinerMux();
    CombinerMux(const CombinerMux& other);
    CombinerMux& operator=(const CombinerMux& other);

    virtual void ApplyGameFixes();
    virtual void Simplify();
    virtual void ClassifyChannels(bool allowComplements);
    virtual void SpreadComplexChannels();
    virtual void ReservedPass1() {}
    virtual void FoldConstantsIntoShade();
    virtual void FoldChannelIntoShade(int part);
    virtual void ReservedPass2() {}
    virtual void CarryConstantsInShade();
    virtual void CarryConstantsInTextures();
    virtual void SplitIntoTwoCycles();
    virtual void CopyFrom(const CombinerMux& other);
    virtual ~CombinerMux() = default;

    void Decode(uint32_t mux0, uint32_t mux1);
    void Redecode();
    void ReplaceCombinedInFirstCycle();
    void ZeroLodFractions();

    // The mask picks the bits that take part in the comparison. The default drops the flags, while
    // 0x7F keeps alpha-replicate, so SHADE (0x06) and its alpha-replicated form (0x46) stay apart.
    bool UsesInput(uint8_t code, uint8_t mask = MUX_MASK) const;
    bool UsesInputInColor(uint8_t code, uint8_t mask = MUX_MASK) const;
    bool UsesInputInAlpha(uint8_t code, uint8_t mask = MUX_MASK) const;
    bool UsesInputInCycleChannel(uint8_t code, int cycle, int part, uint8_t mask = MUX_MASK) const;
    bool UsesInputInChannel(uint8_t code, int channel, uint8_t mask = MUX_MASK) const;
    int CountInputUses(uint8_t code, int channel, uint8_t mask = MUX_MASK) const;
    void ReplaceInput(uint8_t code, uint8_t newCode, int channel = -1, uint8_t mask = MUX_MASK);
    int CountConstantsUsed() const;
    int CountTexturesUsed() const;
    int MaxTexelsPerChannel() const;
    uint32_t GetChannelWord(int channel) const;

    void PrintChannels(bool simplified, FILE* file) const;
    void LogRawMux(const char* title, FILE* file) const;
    void LogSimplifiedMux(const char* title, FILE* file) const;
    void LogShadeConstant(uint32_t constant, const char* part, FILE* file) const;

    // Channel c's inputs A, B, C, D.
    uint8_t* Channel(int c) { return &inputs[c * 4]; }
    // Color1 is channel 2 and starts at inputs[8]; c must be 0 to 3.
    const uint8_t* Channel(int c) const { return &inputs[c * 4]; }

    // The low five bits of a byte hold the code and the top three its flags: 0xC6 is SHADE,
    // alpha-replicated and complemented.
    uint8_t inputs[16];
    // Together with mux1 this identifies the mode: the cache key is mux1 in the high half and mux0
    // in the low half.
    uint32_t mux0;
    uint32_t mux1;
    int32_t channelTypes[4];
    int32_t overallType;
    // Input code of a constant that travels in the vertex colours, or 0. A nonzero value here or
    // in shadeAlphaConstant makes the stage fallback set g_rsp.adjustDiffuse.
    int32_t shadeColorConstant;
    int32_t shadeAlphaConstant;
    int32_t textureConstants[2];
    uint8_t shadeInColor;
    uint8_t shadeInAlpha;
    uint8_t texel0Used;
    uint8_t texel1Used;
    int32_t maxConstants;
    // A limit of the device, not of the mode, so it must be carried over when a mux is replaced by
    // another kind.
    int32_t maxTextures;

  protected:
    void ReplaceInChannels(uint8_t code, uint8_t newCode, int first, int second,
                           uint8_t mask = MUX_MASK);
    void ClearChannelToCombined(int c);
    void UpdateTexelUse();
    void ApplyTexture1Hack();
};

// Helpers on one channel's four input bytes.
int CountTexelsInChannel(const uint8_t* channel);
bool ChannelReadsTexel1(const uint8_t* channel);
bool ChannelReadsTexel(const uint8_t* channel);
void SwapInputCodes(uint8_t& a, uint8_t& b);
// Printed name of an input code with its flags into `out` (kInputNameSize bytes).
constexpr size_t kInputNameSize = 40;
const char* FormatInputName(uint8_t code, char* out);

class StageMux : public CombinerMux {
  public:
    void ClassifyChannels(bool allowComplements) override;
    void ReorderInputsForStages();
};

// The empty split leaves the mode in its simplified form, however many stages the device has.
class ShaderMux : public CombinerMux {
  public:
    void Simplify() override;
    void SplitIntoTwoCycles() override {}
};

// Inherits every pass unchanged, so unlike ShaderMux it still splits modes, which the fixed stages
// need.
class SemiShaderMux : public CombinerMux {};

class OpenGLMux : public CombinerMux {
  public:
    void Simplify() override;
    virtual void ReclassifyChannels();
};

class OpenGLExtensionMux : public OpenGLMux {
  public:
    void Simplify() override;
    virtual void MergeConstantColors();
};

// Built on ShaderMux rather than OpenGLMux, so it has no ReclassifyChannels pass.
class OpenGLConstantUnitMux : public ShaderMux {
  public:
    void Simplify() override;
    void CarryConstantsInTextures() override;
    void SplitIntoTwoCycles() override {}
};
