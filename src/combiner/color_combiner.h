// The abstract colour combiner of the renderer.
#pragma once

#include <cstdint>

#include "combiner/combiner_mux.h"
#include "texture/sorted_key_table.h"

class Render;

class ColorCombiner {
  public:
    explicit ColorCombiner(Render* owner);
    virtual ~ColorCombiner() = default;

    virtual void ApplyForCycleType();
    virtual bool InitializeDevice() = 0;
    virtual void ReleaseResources() {}
    virtual void SelectMux(uint32_t mux0, uint32_t mux1);
    virtual void PrepareTextureDraw(uint32_t tile) = 0;
    virtual void ApplyNormalCombiner() = 0;
    virtual void ApplyCopyCycle() = 0;
    virtual void ApplyFillCycle() = 0;
    virtual void ApplyMuxCombiner() = 0;

    // Colour of a constant input for the colour part and one for the alpha part.
    static uint32_t GetConstantColor(uint8_t colorCode, uint8_t alphaCode, uint32_t fallback);

    // The device holds another set-up than the last mode's (a copy or fill cycle, or a
    // texture drawn unchanged): the next mode set-up sends its whole state.
    bool MustSendWholeState() const { return copyOrFillCycle != 0 || textureDrawnUnchanged != 0; }

    CombinerMux* mux = nullptr;
    uint8_t texel0Used = 0, texel1Used = 0, anyTexelUsed = 0;
    uint8_t copyOrFillCycle = 0;
    // Set by PrepareTextureDraw, cleared by the next mode set-up.
    uint8_t textureDrawnUnchanged = 0;
    int32_t stageCount = 1;
    int32_t multitexture = 1;
    Render* renderer;
    MuxKeyTable<CombinerMux> muxCache;
};

// Set by SelectMux for the one combine mode of GameHackId 14 whose draws are skipped.
extern uint8_t g_skipDrawForCurrentMux;
