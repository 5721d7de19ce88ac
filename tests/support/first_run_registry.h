// Every value a first run writes under the plug-in's registry key, with its first-run
// value, in the order it is written ("FulScreenHeight" twice); for the native and the
// Wine tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// deviceKind: the device kind selected when the key is written ("RenderEngine").
inline std::vector<std::pair<std::string, uint32_t>> FirstRunRegistryWrites(uint32_t deviceKind) {
    // The list has the same element type as MemoryRegistryStore::writes, which appends one pair
    // per successful SetDword, so the two can be compared whole. That makes position matter as
    // well as value: a new option belongs at the point where it is written, not at the end. A map
    // would lose both the order and the repeated "FulScreenHeight"; as both entries hold 480, the
    // finished key has one value fewer than this list has entries. Names are lookup keys, so their
    // spelling must match the written ones exactly, "FulScreen" included. Only "RenderEngine"
    // depends on the argument.
    return {{"WinModeWidth", 640},
            {"WinModeHeight", 480},
            {"FulScreenWidth", 640},
            {"FulScreenHeight", 480},
            {"EnableHacks", 1},
            {"FrameBufferSetting", 0},
            {"FrameBufferWriteBackControl", 0},
            {"RenderToTexture", 0},
            {"ScreenUpdateSetting", 2},
            {"DirectXDepthBufferSetting", 0},
            {"DirectXAntiAliasingValue", 0},
            {"DirectXMaxFSAA", 16},
            {"FPSColor", 0xFFFFFFFF},
            {"DirectXMaxAnisotropy", 16},
            {"DirectXAnisotropyValue", 0},
            {"OpenGLDepthBufferSetting", 16},
            {"ColorQuality", 0},
            {"OpenGLRenderSetting", 0},
            {"NormalAlphaBlender", 0},
            {"EnableFog", 1},
            {"WinFrameMode", 0},
            {"FullTMEMEmulation", 0},
            {"ForceSoftwareTnL", 1},
            {"ForceSoftwareClipper", 1},
            {"OpenGLVertexClipper", 0},
            {"EnableSSE", 1},
            {"EnableVertexShader", 0},
            {"SkipFrame", 0},
            {"DisplayTooltip", 0},
            {"HideAdvancedOptions", 1},
            {"DisplayOnscreenFPS", 0},
            {"FrameBufferType", 1},
            {"FulScreenHeight", 480},
            {"FastTextureLoading", 0},
            {"RenderEngine", deviceKind},
            {"DirectXCombiner", 1},
            {"DirectXDevice", 0},
            {"ForceTextureFilter", 0},
            {"TextureQuality", 0},
            {"TexRectOnly", 0},
            {"SmallTextureOnly", 0},
            {"LoadHiResTextures", 0},
            {"DumpTexturesToFiles", 0},
            {"TextureEnhancement", 0},
            {"TextureEnhancementControl", 0},
            {"FullScreenFrequency", 0},
            {"AccurateTextureMapping", 1},
            {"InN64Resolution", 0},
            {"SaveVRAM", 0},
            {"OverlapAutoWriteBack", 0},
            {"DoubleSizeForSmallTxtrBuf", 0}};
}
