// The abstract colour combiner of the renderer.
#pragma once

#include <cstdint>

class CombinerMux;
class Render;

class ColorCombiner {
  public:
    explicit ColorCombiner(Render* owner) : renderer(owner) {}
    virtual ~ColorCombiner() = default;

    virtual void ApplyForCycleType() = 0;
    virtual bool InitializeDevice() = 0;
    virtual void ReleaseResources() {}
    virtual void SelectMux(uint32_t mux0, uint32_t mux1) = 0;

    CombinerMux* mux = nullptr;
    uint8_t texel0Used = 0, texel1Used = 0, anyTexelUsed = 0;
    uint8_t copyOrFillCycle = 0;
    int32_t stageCount = 1;
    int32_t multitexture = 1;
    Render* renderer;
};

// Set by SelectMux for the one combine mode of GameHackId 14 whose draws are skipped.
extern uint8_t g_skipDrawForCurrentMux;
