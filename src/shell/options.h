// Global options, the running game's options and their resolved values.
#pragma once

#include <cstdint>

// Holds the options at three stages: the global choices, the running game's own values with its
// header data, and the resolved result. The global fields share the type uint32_t, so the registry
// table in the settings store can reach each stored one through a single kind of member pointer. A
// new stored option therefore needs both a field here and a row there.
struct PluginOptions {
    // A registry read leaves this at 1 whatever the key holds.
    uint32_t EnableHacks;
    uint32_t EnableFog;
    uint32_t WinFrameMode;
    uint32_t ForceSoftwareTnL;
    uint32_t ForceSoftwareClipper;
    uint32_t OpenGLVertexClipper;
    // Only a request: SSE is used when the CPU has it as well.
    uint32_t EnableSSE;
    uint32_t EnableVertexShader;
    uint32_t SkipFrame;
    uint32_t DisplayTooltip;
    uint32_t HideAdvancedOptions;
    uint32_t FullTMEMEmulation;
    // Has no row in the registry table; a first run sets it to 0.
    uint32_t fullTmemEffective; // not stored
    uint32_t DisplayOnscreenFPS;
    uint32_t FPSColor;
    uint32_t ForceTextureFilter;
    uint32_t TextureEnhancement;
    uint32_t TextureEnhancementControl;
    uint32_t TextureQuality;
    uint32_t TexRectOnly;
    uint32_t SmallTextureOnly;
    // Written to the registry, but set back to 0 after each read of an existing key.
    uint32_t DumpTexturesToFiles;
    uint32_t LoadHiResTextures;
    uint32_t FrameBufferType;
    uint32_t DirectXDepthBufferSetting;
    uint32_t DirectXAntiAliasingValue;
    uint32_t DirectXAnisotropyValue;
    uint32_t DirectXMaxFSAA;
    uint32_t DirectXMaxAnisotropy;
    uint32_t DirectXCombiner;
    uint32_t DirectXDevice;
    uint32_t OpenGLDepthBufferSetting;
    // Becomes the device kind unless the stored render engine is 9; values above 15 then select
    // kind 0.
    uint32_t OpenGLRenderSetting;
    uint32_t ColorQuality;
    // Game defaults.
    uint32_t FrameBufferSetting;
    uint32_t FrameBufferWriteBackControl;
    uint32_t RenderToTexture;
    // A registry read leaves this at 2 whatever the key holds.
    uint32_t ScreenUpdateSetting;
    uint32_t normalCombinerDefault; // not stored
    uint32_t NormalAlphaBlender;
    uint32_t FastTextureLoading;
    uint32_t AccurateTextureMapping;
    uint32_t InN64Resolution;
    uint32_t DoubleSizeForSmallTxtrBuf;
    uint32_t SaveVRAM;
    uint32_t OverlapAutoWriteBack;
};

struct CurrentGameOptions {
    // Room for the 20 name bytes of the ROM header and a terminator, as ExtractRomName writes
    // them.
    char name[21];
    uint8_t header[64]; // ROM byte order
    uint32_t crc1;
    uint32_t crc2;
    uint8_t country;
    int32_t NormalColorCombiner;
    int32_t NormalAlphaBlender;
    int32_t AccurateTextureMapping;
    int32_t FastTextureCRC;
    int32_t FrameBufferEmulation;
    int32_t RenderToTexture;
    int32_t ScreenUpdateSetting;
    int32_t ForceScreenClear;
    int32_t EmulateClear;
    int32_t ForceDepthBuffer;
    int32_t DisableAlphaBlender;
    int32_t DisableObjBG;
    int32_t DisableTextureCRC;
    int32_t IncTexRectEdge;
    int32_t ZHack;
    int32_t TexRectScaleHack;
    int32_t FastLoadTile;
    int32_t UseSmallerTexture;
    int32_t PrimaryDepthHack;
    int32_t Texture1Hack;
    int32_t DisableCulling;
    int32_t VIWidth;
    int32_t VIHeight;
    int32_t UseCIWidthAndRatio;
    int32_t FullTMEM;
    int32_t AlternativeTxtSizeMethod;
    int32_t EnableTxtLOD;
};

struct EffectiveGameOptions {
    uint8_t frameBufferEmulationOn;
    uint8_t checkFrameBufferTextures;
    uint8_t frameBufferWriteBack;
    uint8_t frameBufferReload;
    uint8_t hideOffscreenDrawing;
    uint8_t renderToTextureOn;
    uint8_t checkRenderTextures;
    uint8_t renderTextureWriteBack;
    uint8_t renderTextureReload;
    uint8_t writeBackEveryFrame;
    uint8_t trackHostWrites;
    uint8_t serveHostReads;
    uint8_t clearNewRenderTexture;
    uint8_t skipOffscreenTexRects;
    int32_t frameBufferLevel;
    int32_t writeBackInterval;
    int32_t renderToTextureLevel;
    int32_t screenUpdate;
    int32_t normalCombiner;
    int32_t normalBlender;
    int32_t fastTextureCrc;
    int32_t accurateTextureMapping;
};

extern PluginOptions g_pluginOptions;
extern CurrentGameOptions g_currentGameOptions;
extern EffectiveGameOptions g_effectiveGameOptions;
extern int32_t g_gameHackId;
