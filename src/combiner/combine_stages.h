// Device-neutral texture-stage records built from a simplified combine mode.
#pragma once

#include <cstdint>

enum StageOperation : int32_t {
    STAGE_SELECT_ARG0 = 0,
    STAGE_MODULATE = 1,
    STAGE_ADD = 2,
    STAGE_SUBTRACT = 3,
    STAGE_LERP = 4,
    STAGE_ADD_SMOOTH = 5,
    STAGE_BLEND_CURRENT_ALPHA = 6,
    STAGE_BLEND_DIFFUSE_ALPHA = 7,
    STAGE_BLEND_FACTOR_ALPHA = 8,
    STAGE_BLEND_TEXTURE_ALPHA = 9,
    STAGE_MULTIPLY_ADD = 10,
};

constexpr int32_t kNoArgument = -1;
constexpr int kMaxCombineStages = 8;

struct StageOperationRecord {
    int32_t op;
    int32_t args[3];
};

struct CombineStage {
    StageOperationRecord colorOp;
    StageOperationRecord alphaOp;
    int32_t textureIndex;
    uint8_t textureFixed;
};

struct GeneratedCombiner {
    uint32_t channelWords[4]; // Color0, Alpha0, Color1, Alpha1
    uint32_t mux0;
    uint32_t mux1;
    int32_t stageCount;
    int32_t blendMode; // 0 none, 1 final alpha ONE, 2 colour ZERO
    int32_t constantSource;
    int32_t shadeColorConstant;
    int32_t shadeAlphaConstant;
    int32_t secondConstantSource;
    int32_t textureConstants[2];
    CombineStage stages[kMaxCombineStages];
    uint8_t fitsFixedStages;
};

// The prepared combiners for modes that overflow two stages.
extern const GeneratedCombiner g_premadeCombiners[];
extern const int g_premadeCombinerCount;
