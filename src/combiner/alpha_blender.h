// The blender of the renderer: RDP blender settings to device blend factors.
#pragma once

#include <cstdint>

class Render;

// Blend factors in the numbering of Direct3D 9's D3DBLEND values.
enum BlendFactor : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
};

// What ApplyBlendMode does for one set of RDP words.
struct BlendDecision {
    bool setFactors = false; // SetBlendFactors (source, destination) first
    uint32_t source = 0;
    uint32_t destination = 0;
    bool enable = false; // EnableBlending, else DisableBlending
    int alphaTest = -1;  // -1: untouched; else Render::EnableAlphaTest (alphaTest != 0)
};

// L and H are the other-mode low and high words; lastLow the last applied low word.
BlendDecision DecideBlendMode(uint32_t otherModeLow, uint32_t otherModeHigh, uint32_t lastLow,
                              int32_t gameHackId);

class AlphaBlender {
  public:
    explicit AlphaBlender(Render* owner) : renderer(owner) {}
    virtual ~AlphaBlender() = default;

    virtual void ApplyBlendMode();
    virtual void EnableNormalBlend() = 0;
    virtual void EnableOpaqueBlend() = 0;
    virtual void SetBlendFactors(uint32_t source, uint32_t destination) = 0;
    virtual void EnableBlending() = 0;
    virtual void DisableBlending() = 0;

    Render* renderer;
};
