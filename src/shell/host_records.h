// Records shared with the emulator host and the plug-in's run-time state.
#pragma once

#include <cstdint>

using HostHandle = void*;       // a window handle of the host
using HostCallback = void (*)(); // the host's check-interrupts callback

// The host's block of 31 words handed to InitiateGFX; order and widths are the host's.
struct HostGraphicsInfo {
    HostHandle mainWindow;
    HostHandle statusBar;
    int32_t memoryByteSwapped;
    uint8_t* romHeader;
    uint8_t* rdram;
    uint8_t* dmem;
    uint8_t* imem;
    uint32_t* miInterrupt;
    uint32_t* dpcStart;
    uint32_t* dpcEnd;
    uint32_t* dpcCurrent;
    uint32_t* dpcStatus;
    uint32_t* dpcClock;
    uint32_t* dpcBufferBusy;
    uint32_t* dpcPipeBusy;
    uint32_t* dpcTmem;
    uint32_t* viStatus;
    uint32_t* viOrigin;
    uint32_t* viWidth;
    uint32_t* viInterrupt;
    uint32_t* viCurrentLine;
    uint32_t* viTiming;
    uint32_t* viVSync;
    uint32_t* viHSync;
    uint32_t* viLeap;
    uint32_t* viHStart;
    uint32_t* viVStart;
    uint32_t* viVBurst;
    uint32_t* viXScale;
    uint32_t* viYScale;
    HostCallback checkInterrupts;
};

// Filled by GetDllInfo.
struct PluginInfo {
    uint16_t version;
    uint16_t type;
    char name[100];
    int32_t normalMemory;
    int32_t memoryByteSwapped;
};

// One of the six records FBGetFrameBufferInfo fills.
struct FrameBufferInfo {
    uint32_t address;
    uint32_t size;
    uint32_t width;
    uint32_t height;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostGraphicsInfo) == 124, "host block is 31 words");
#endif
static_assert(sizeof(PluginInfo) == 112, "PluginInfo layout");
static_assert(sizeof(FrameBufferInfo) == 16, "FrameBufferInfo layout");

struct PluginRuntimeState {
    uint8_t gameRunning;
    int32_t isNtsc;
    float aspectRatio;
    int32_t cpuWroteFrameBuffer;
    int32_t rspCycles;
    int32_t rdpCycles;
    int32_t primitivesInList;
    int32_t culledListsInList;
    int32_t culledTrianglesInList;
    int32_t verticesInList;
    uint32_t displayListCount;
    uint32_t framesPresented;
    uint32_t commandsRun;
    uint32_t listStartTime;
    int32_t windowSwitchRequested;
    uint8_t windowSwitching;
    uint8_t commandMapPatched;
    uint8_t microcodeSelectedLatch;
    uint8_t knownMicrocodeFound;
    uint32_t lastColorImageAddress;
    uint32_t viOriginBase;
    uint32_t viOriginLast;
    int32_t scissorState;
    int32_t lastPrimitiveKind;
    uint32_t lastTexturePurgeTime;
    uint8_t tileLoadSOffsetValid[2];
    int32_t tileLoadSOffset[2];
    uint8_t screenUpdateRequested;
    uint8_t drawnSinceColorImageChange;
    int32_t savedFillRect[4];
    uint8_t cpuHasMmx;
    uint8_t cpuHasSse;
    uint8_t vertexShaderPossible;
    uint8_t sseUsed;
    uint8_t vertexShaderUsed;
    uint8_t hardwareTnlUsed;
    uint8_t showCfbRequested;
    uint8_t captureRequested;
    char capturePath[260];
    char onScreenText[256];
    uint8_t onScreenTextSet;
    uint8_t useTmemDecoders;
    uint8_t previousColorImageOffscreen;
    uint8_t colorImageOffscreen;
    uint8_t renderTextureActive;
    uint8_t renderTextureCleared;
    uint8_t drewIntoRenderTexture;
    uint8_t drewTexturedIntoRenderTexture;
    uint8_t listRunSincePresent;
};

struct DisplayState {
    HostHandle moduleHandle;
    float n64Width, n64Height;
    uint16_t n64WidthPixels, n64HeightPixels;
    uint16_t renderWidth, renderHeight;
    uint16_t fullScreenWidth, fullScreenHeight;
    uint16_t windowedWidth, windowedHeight;
    int32_t fullScreen;
    uint32_t fullScreenFrequency;
    float scaleX, scaleY;
    int32_t windowViewportX, windowViewportY, windowViewportRight, windowViewportBottom,
        windowViewportWidth, windowViewportHeight;
    int32_t statusBarHeight;
    int32_t renderAreaBottomOffset;
    int32_t toolbarHeight;
    int32_t renderAreaTopOffset;
    int32_t screenSaverWasActive;
    int32_t windowScissorLeft, windowScissorTop, windowScissorRight, windowScissorBottom,
        windowScissorWidth, windowScissorHeight;
    uint8_t windowScissorActive;
    uint32_t rateTimerId;
    float framesPerSecond, listsPerSecond;
    int32_t lastFrameCount, lastListCount;
};

// Device kind: 9 to 15 Direct3D 9, 0 to 8 OpenGL (the OpenGL combiner setting); the
// factory selects it.
extern int32_t g_deviceKind;
// API family: 9 Direct3D, 0 OpenGL.
extern int32_t g_apiFamily;

constexpr int32_t kApiFamilyDirect3D = 9;
constexpr int32_t kApiFamilyOpenGL = 0;

// The three views of RDRAM kept by InitiateGFX.
struct RdramViews {
    uint8_t* bytes;
    uint16_t* halves;
    uint32_t* words;
};

extern HostGraphicsInfo g_hostInfo;
extern PluginRuntimeState g_runtimeState;
extern DisplayState g_displayState;
extern RdramViews g_rdram;
extern uint32_t g_rdramSize;

// Set the display or signal processor's bit of the host's MI interrupt register and
// ask the host to check its interrupts.
void RaiseDpInterrupt();
void RaiseSpInterrupt();
