// Which colour combiner the factories make, as functions of their inputs.
#pragma once

#include <cstdint>

enum class Direct3DCombinerKind {
    None,
    LowEndStage,     // Direct3DLowEndStageCombiner
    Stage,           // Direct3DStageCombiner
    Tnt,             // Direct3DTntCombiner
    PixelShader,     // Direct3DPixelShaderCombiner
    SemiPixelShader, // Direct3DSemiPixelShaderCombiner
};

struct Direct3DCombinerChoice {
    Direct3DCombinerKind kind;
    uint32_t stageLimit; // 0, or the Direct3DStageCombiner::LimitStageCount argument
    uint32_t option;     // the DirectXCombiner option afterwards
    bool noPixelShaders; // "Video card does not support pixel shader, will use BEST_FIT" is owed
};

// option: DirectXCombiner; the rest from the device's D3DCAPS9 and adapter identifier.
Direct3DCombinerChoice ChooseDirect3DCombiner(uint32_t option, uint32_t pixelShaderVersion,
                                              const char* adapterDescription,
                                              uint32_t maxSimultaneousTextures,
                                              uint32_t maxTextureBlendStages);

enum class OpenGLCombinerKind {
    None,
    Basic,           // OpenGLBasicCombiner
    Staged,          // OpenGLStagedCombiner
    Extension,       // OpenGLExtensionCombiner
    ConstantUnit,    // OpenGLConstantUnitCombiner
    Tnt2,            // OpenGLTnt2Combiner
    NvRegister,      // OpenGLNvRegisterCombiner
    FragmentProgram, // OpenGLFragmentProgramCombiner
};

// The OpenGL combiner setting in force: 0 to 8 as stored; a value above 8, which names no
// combiner, is taken as 0 (the automatic choice), as an unknown DirectXCombiner falls back.
uint32_t EffectiveOpenGLCombinerSetting(uint32_t setting);

// setting: OpenGLRenderSetting (through EffectiveOpenGLCombinerSetting); extensions: the
// driver's extension string (substring tests); textureUnits: GL_MAX_TEXTURE_UNITS_ARB, 0 when
// the query gave nothing.
OpenGLCombinerKind ChooseOpenGLCombiner(uint32_t setting, const char* extensions,
                                        int32_t textureUnits);
