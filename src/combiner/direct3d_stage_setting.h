// The texture-stage set-up the Direct3D stage combiners build per combine mode,
// and the device-neutral rules around it.
#pragma once

#include <cstdint>

class CombinerMux;

// Direct3D 9 texture-stage values used by the stage combiners.
enum StageArgument : int32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_TEMP = 5,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};
enum StageOp : int32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_MODULATE = 4,
    TOP_ADD = 7,
    TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_MULTIPLYADD = 25,
    TOP_LERP = 26,
};

struct Direct3DTextureStage {
    int32_t colorOp;
    int32_t colorArg1, colorArg2, colorArg0;
    int32_t alphaOp;
    int32_t alphaArg1, alphaArg2, alphaArg0;
    int32_t tileOffset;
    uint8_t readsTexture;
    uint8_t resultToTemp = 0; // the stage writes the temporary register, not CURRENT
};

struct Direct3DStageSetting {
    uint64_t combineMode;
    int32_t stageCount;
    int32_t blendMode; // 0 leave, 1 ONE / ZERO, 2 SRCALPHA / INVSRCALPHA
    Direct3DTextureStage stages[8];
    int32_t textureFactorSource;
    int32_t specularSource;
    int32_t shadeColorConstant;
    int32_t shadeAlphaConstant;
};

// No combine mode has this value (mux0 holds 24 bits): a setting marked with it is the
// setting of no mode, and the next mode set-up takes its own setting afresh.
constexpr uint64_t kNoCombineMode = ~uint64_t(0);

// Stage operation code of the builder to its D3DTOP value.
int32_t MapStageOperation(int32_t op);

// Which RDP constants the texture factor and the specular colour carry in one build.
struct ConstantSources {
    int32_t first = 0;
    int32_t second = 0;
};

// Input code with its flags to a D3DTA value; PRIM and ENV claim the texture
// factor or the specular colour through `sources`. -1 stays -1.
int32_t MapInputToArgument(int32_t code, const CombinerMux& mux, ConstantSources& sources);

// The vertex diffuse colour with the setting's shade constants folded in.
uint32_t AdjustDiffuseForSetting(const Direct3DStageSetting& setting, uint32_t color);
// The vertex specular colour the setting asks for.
uint32_t AdjustSpecularForSetting(const Direct3DStageSetting& setting);
// Any of the stage's six arguments reads the texture.
bool StageReadsTexture(const Direct3DTextureStage& stage);
// The stage needs its texture bound: a colour argument reads the texture (with or
// without complement or alpha-replicate), or an alpha argument does while alpha is on.
bool StageBindsTexture(const Direct3DTextureStage& stage, bool alphaOn);
