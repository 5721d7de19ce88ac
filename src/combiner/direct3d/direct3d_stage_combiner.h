// The colour combiner on the fixed-function texture stages of Direct3D 9.
#pragma once

#include <unordered_map>

#include "combiner/color_combiner.h"
#include "combiner/combiner_mux.h"
#include "combiner/direct3d_stage_setting.h"
#include "combiner/direct3d_tnt_setting.h"
#include "combiner/stage_chain_builder.h"

class Direct3DRenderer;

class Direct3DStageCombiner : public ColorCombiner {
  public:
    explicit Direct3DStageCombiner(Render* owner);
    ~Direct3DStageCombiner() override;

    bool InitializeDevice() override;
    void PrepareTextureDraw(uint32_t tile) override;
    void ApplyNormalCombiner() override;
    void ApplyCopyCycle() override;
    void ApplyFillCycle() override;
    void ApplyMuxCombiner() override;
    virtual bool BuildSetting(Direct3DStageSetting& setting);
    virtual bool FindOrBuildSetting(Direct3DStageSetting& setting);

    void DisableStagesAfter(uint32_t n);
    void LimitStageCount(int32_t n);

    StageChainBuilder builder;
    Direct3DRenderer* d3dRenderer;
    int32_t currentRecordIndex = 0;
    uint8_t opCaps[15] = {};
    int32_t maxTextureBlendStages = 1;
    int32_t maxSimultaneousTextures = 1;

  protected:
    void SetStageTexture(uint32_t stage, uint32_t tile);
    ConstantSources sources_;
    std::unordered_map<uint64_t, Direct3DStageSetting> settings_;
};

class Direct3DLowEndStageCombiner : public Direct3DStageCombiner {
  public:
    using Direct3DStageCombiner::Direct3DStageCombiner;
    bool BuildSetting(Direct3DStageSetting& setting) override;
};

// Two units of (product plus or minus product) over six stages; a mode the units cannot
// carry, or that the device refuses, takes the stage chain instead.
class Direct3DTntCombiner : public Direct3DStageCombiner, public TwoUnitCombineBuilder {
  public:
    explicit Direct3DTntCombiner(Render* owner);
    void ApplyMuxCombiner() override;
    void ApplyNormalCombiner() override;
    void ApplyCopyCycle() override;
    void ApplyFillCycle() override;
    void PrepareTextureDraw(uint32_t tile) override;
    bool BuildSetting(Direct3DStageSetting& setting) override;

    static TntArgPair MapInputToArgPair(uint8_t code) { return MapTntInputToArgPair(code); }
    int32_t ChooseTextureFactorInput(const TwoUnitCombineRecord& record) const {
        return ChooseTntTextureFactorInput(*Direct3DStageCombiner::mux, record);
    }

  protected:
    // Whether the device draws the stages as sent (ValidateDevice); true without a device.
    virtual bool DeviceTakesStages();

  private:
    // D3DTSS_RESULTARG of every stage as the setting asks, once a stage wrote the
    // temporary register; the other set-ups write CURRENT again.
    void SendResultArguments(const Direct3DStageSetting& setting);
    void ClearResultArguments();
    bool twoUnitStages_ = false;
    bool tempSent_ = false;
};
