// The Direct3D pixel-shader combiners: one ps.1.1 shader per combine mode, and the
// semi form that keeps the fixed stages for the modes that fit them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "combiner/direct3d/direct3d_stage_combiner.h"
#include "combiner/direct3d_pixel_shader_text.h"

struct ID3DXBuffer;
struct IDirect3DPixelShader9;

struct PixelShaderCacheEntry {
    uint64_t combineMode;          // the renderer's currentMux
    ID3DXBuffer* code;             // null when assembling failed
    IDirect3DPixelShader9* shader; // null when assembling or creating failed
};

class Direct3DPixelShaderCombiner : public Direct3DStageCombiner {
  public:
    explicit Direct3DPixelShaderCombiner(Render* owner);
    ~Direct3DPixelShaderCombiner() override;

    void ReleaseResources() override;
    void ApplyMuxCombiner() override;

    int32_t FindShader();
    int32_t BuildShader();
    static const float* GetPrimColorFloats();
    static const float* GetEnvColorFloats();

    const std::vector<PixelShaderCacheEntry>& Shaders() const { return shaders_; }

  protected:
    // The text BuildShader assembles; false refuses the mode (no shader is made).
    virtual bool WriteShaderText(char* out, size_t size);
    // The mode drawn on the fixed stages, for a mode whose shader could not be made.
    void ApplyStageFallback();
    // The shader path of ApplyMuxCombiner, once the entry has a shader.
    void ApplyShader(IDirect3DPixelShader9* shader);

    std::vector<PixelShaderCacheEntry> shaders_;
    char text_[kPixelShaderTextSize] = {};

  private:
    int32_t lastIndex_ = -1;
    std::unique_ptr<CombinerMux> stageMux_; // the fallback mode in stage form
    bool stageMuxReady_ = false;
};

class Direct3DSemiPixelShaderCombiner : public Direct3DPixelShaderCombiner {
  public:
    explicit Direct3DSemiPixelShaderCombiner(Render* owner);
    void ApplyMuxCombiner() override;
};
