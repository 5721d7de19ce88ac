// The OpenGL combiner that turns each combine mode into an ARB fragment program,
// with the texture-environment combine path for drivers or modes without one.
#pragma once

#include <cstdint>
#include <vector>

#include "combiner/opengl/opengl_combiners.h"

// One mode and fog state: its program, or (programId 0) the texture-environment
// setting that draws it because the driver rejected its program.
struct FragmentProgramEntry {
    uint32_t mux0, mux1;
    uint8_t fogEnabled;
    uint32_t programId;
    int32_t environmentSetting; // index into `settings`, -1 for a program
};

class OpenGLFragmentProgramCombiner : public OpenGLExtensionCombiner {
  public:
    explicit OpenGLFragmentProgramCombiner(OpenGLRenderer* owner);
    ~OpenGLFragmentProgramCombiner() override;

    bool InitializeDevice() override;
    void PrepareTextureDraw(uint32_t tile) override;
    void ApplyNormalCombiner() override;
    void ApplyCopyCycle() override;
    void ApplyFillCycle() override;
    void ApplyMuxCombiner() override;
    void UploadSetting(int index) override;
    void UploadConstantColor(int index) override;
    int BuildSetting() override;
    int FindSetting() override;
    virtual void GenerateProgramText();

    uint8_t fragmentProgramSupported = 0;
    std::vector<FragmentProgramEntry> programs;

  private:
    void DisableFragmentProgram();
    // The texture-environment setting of the current mode, prepared as the extension
    // combiner prepares its modes.
    int BuildEnvironmentSetting();
    uint8_t cachedFog_ = 0;
};
