// The OpenGL texture-environment combiners: one unit with GL_TEXTURE_ENV_MODE,
// or the combine extension over up to eight units with one prepared set-up per mode.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/combiner_choice.h"
#include "combiner/color_combiner.h"
#include "combiner/stage_chain_builder.h"

class OpenGLRenderer;

// Whether the current OpenGL context lists the extension (false without one).
bool HasContextExtension(const char* name);

class OpenGLBasicCombiner : public ColorCombiner {
  public:
    explicit OpenGLBasicCombiner(OpenGLRenderer* owner);
    ~OpenGLBasicCombiner() override;

    bool InitializeDevice() override;
    void PrepareTextureDraw(uint32_t tile) override;
    void ApplyNormalCombiner() override;
    void ApplyCopyCycle() override;
    void ApplyFillCycle() override;
    void ApplyMuxCombiner() override;

    // The GL_TEXTURE_ENV_MODE ApplyMuxCombiner chooses for the current mux (GL_BLEND
    // for type 6 also needs the constant of `EnvironmentConstant`).
    uint32_t ChooseEnvMode() const;
    // PRIM or ENV for the type-6 GL_BLEND case, else 0.
    uint8_t EnvironmentConstant() const;

    OpenGLRenderer* openGLRenderer;
    uint8_t envAddSupported = 0;
    uint8_t blendSubtractSupported = 0;

  protected:
    void BindCurrentTileOnUnit0();
};

// One texture unit of a prepared set-up.
struct EnvCombineUnit {
    uint32_t colorOp, alphaOp;
    uint8_t colorArgs[3], alphaArgs[3];
    uint32_t colorSources[3], colorOperands[3], alphaSources[3], alphaOperands[3];
    int32_t textureOffset;
};

constexpr uint8_t kNoEnvArgument = 0xFF;
constexpr int kMaxEnvUnits = 8;

struct EnvCombineSetting {
    uint32_t mux0, mux1;
    EnvCombineUnit units[kMaxEnvUnits];
    int32_t unitCount;
    uint8_t usesPrim, usesEnv, usesLodFraction;
};

// A setting under construction: every argument absent, every enum 0, no texture.
EnvCombineSetting MakeEmptyEnvCombineSetting();
uint32_t GetCombineColorOperand(uint8_t code);
uint32_t GetCombineAlphaOperand(uint8_t code);
void UploadCombineUnit(const EnvCombineUnit& unit);

class OpenGLExtensionCombiner : public OpenGLBasicCombiner {
  public:
    explicit OpenGLExtensionCombiner(OpenGLRenderer* owner);
    ~OpenGLExtensionCombiner() override;

    bool InitializeDevice() override;
    void ApplyFillCycle() override;
    void ApplyMuxCombiner() override;

    virtual void UploadSetting(int index);
    virtual void UploadConstantColor(int index);
    virtual int BuildSetting();
    virtual int StoreSetting(EnvCombineSetting& setting);
    virtual int BuildTwoUnitSetting();
    virtual int FindSetting();
    virtual uint32_t MapColorInputToSource(uint8_t code);
    virtual uint32_t MapAlphaInputToSource(uint8_t code);

    uint8_t envCombineSupported = 0;
    uint8_t combine3Supported = 0;
    // Sources may name another unit's texture (crossbar extension or OpenGL 1.4).
    uint8_t crossbarSupported = 0;
    int32_t unitCount = 0;
    int32_t currentSetting = -1;
    uint32_t cachedMux0 = 0, cachedMux1 = 0;
    std::vector<EnvCombineSetting> settings;

  protected:
    // Sources and operands from the arguments (also the crossbar rule).
    void MapSettingArguments(EnvCombineSetting& setting);
    int AppendSetting(const EnvCombineSetting& setting);
    void SetConstantUses(EnvCombineSetting& setting) const;
    // Units that sample no texture of their own get the 1x1 white texture.
    void BindWhiteTextureOn(uint32_t unit);
    uint32_t whiteTexture_ = 0;
};

class OpenGLConstantUnitCombiner : public OpenGLExtensionCombiner {
  public:
    explicit OpenGLConstantUnitCombiner(OpenGLRenderer* owner);

    void UploadConstantColor(int index) override;
    int StoreSetting(EnvCombineSetting& setting) override;
    uint32_t MapColorInputToSource(uint8_t code) override;
    uint32_t MapAlphaInputToSource(uint8_t code) override;
};

class OpenGLStagedCombiner : public OpenGLExtensionCombiner {
  public:
    explicit OpenGLStagedCombiner(OpenGLRenderer* owner);
    ~OpenGLStagedCombiner() override;

    bool InitializeDevice() override;
    void UploadSetting(int index) override;
    void UploadConstantColor(int index) override;
    int BuildSetting() override;
    uint32_t MapColorInputToSource(uint8_t code) override;
    uint32_t MapAlphaInputToSource(uint8_t code) override;

    StageChainBuilder builder;
};

// The combiner of a kind; null for kinds this module does not build.
ColorCombiner* MakeOpenGLCombiner(OpenGLCombinerKind kind, OpenGLRenderer* renderer);
