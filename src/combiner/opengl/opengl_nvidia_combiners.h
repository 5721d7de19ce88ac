// The OpenGL combiners for NVIDIA drivers: register combiners (two general
// combiners and the final one) and the four-argument combine of two units. Both
// take the extension combiner's path when their extension is missing.
#pragma once

#include <cstdint>
#include <vector>

#include "combiner/nv_register_combiner_setup.h"
#include "combiner/opengl/opengl_combiners.h"
#include "combiner/stage_chain_builder.h"

class OpenGLNvRegisterCombiner : public OpenGLExtensionCombiner {
  public:
    explicit OpenGLNvRegisterCombiner(OpenGLRenderer* owner);
    ~OpenGLNvRegisterCombiner() override;

    bool InitializeDevice() override;
    void PrepareTextureDraw(uint32_t tile) override;
    void ApplyNormalCombiner() override;
    void ApplyCopyCycle() override;
    void ApplyFillCycle() override;
    void ApplyMuxCombiner() override;
    int FindSetting() override;
    // The register-combiner records with the extension, the texture-environment
    // setting without it.
    void UploadSetting(int index) override;

    using OpenGLExtensionCombiner::BuildSetting;
    void DecomposeMux(NvCombinerDecomposition& out);
    int BuildSetting(const NvCombinerDecomposition& decomposition);
    void SetConstantColors(int index);
    void ApplyFog();

    std::vector<NvCombinerSetting> nvSettings;
    uint8_t registerCombinersSupported = 0;

  private:
    void DisableRegisterCombiners();
};

class OpenGLTnt2Combiner : public OpenGLExtensionCombiner, public TwoUnitCombineBuilder {
  public:
    explicit OpenGLTnt2Combiner(OpenGLRenderer* owner);
    ~OpenGLTnt2Combiner() override;

    bool InitializeDevice() override;
    void ApplyMuxCombiner() override;
    // With the extension these take the two-unit records; without it they are the
    // extension combiner's own.
    void UploadSetting(int index) override;
    void UploadConstantColor(int index) override;
    uint32_t MapColorInputToSource(uint8_t code) override;
    uint32_t MapAlphaInputToSource(uint8_t code) override;

    uint8_t combine4Supported = 0;
};
