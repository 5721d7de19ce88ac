/*
 * Moves the global options between memory and the registry, driven by one table that gives each
 * stored value's name, place and first-run value. ReadRegistryValues presets a few options, then
 * either loads the first-run values and has them written, or reads the table row by row and
 * derives the device kind and the feature flags. WriteRegistryOptions walks the same table in the
 * other direction. Each registry access connects, opens the key, closes it and disconnects on its
 * own, so no key stays open between calls.
 */
#include <cstring>

#include "shell/game_database.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/registry_store.h"
#include "shell/settings.h"

namespace {

// Tells where a value lives. Sizes, frequency and render engine sit outside PluginOptions, where a
// member pointer can't reach them, so each has its own slot.
enum class Slot {
    Option,
    WindowWidth,
    WindowHeight,
    FullWidth,
    FullHeight,
    Frequency,
    RenderEngine
};

struct RegistryValue {
    const char* name;
    Slot slot;
    // Set for Option rows and null for the others; a row that breaks this pairing would make the
    // code go through a null member pointer.
    uint32_t PluginOptions::*field;
    // Ignored for RenderEngine, which keeps the device kind already selected.
    uint32_t firstRun;
};

using P = PluginOptions;

// Every value in the order it is written; "FulScreenHeight" is written twice.
constexpr RegistryValue kRegistryValues[] = {
    {"WinModeWidth", Slot::WindowWidth, nullptr, 640},
    {"WinModeHeight", Slot::WindowHeight, nullptr, 480},
    {"FulScreenWidth", Slot::FullWidth, nullptr, 640},
    {"FulScreenHeight", Slot::FullHeight, nullptr, 480},
    {"EnableHacks", Slot::Option, &P::EnableHacks, 1},
    {"FrameBufferSetting", Slot::Option, &P::FrameBufferSetting, 0},
    {"FrameBufferWriteBackControl", Slot::Option, &P::FrameBufferWriteBackControl, 0},
    {"RenderToTexture", Slot::Option, &P::RenderToTexture, 0},
    {"ScreenUpdateSetting", Slot::Option, &P::ScreenUpdateSetting, 2},
    {"DirectXDepthBufferSetting", Slot::Option, &P::DirectXDepthBufferSetting, 0},
    {"DirectXAntiAliasingValue", Slot::Option, &P::DirectXAntiAliasingValue, 0},
    {"DirectXMaxFSAA", Slot::Option, &P::DirectXMaxFSAA, 16},
    {"FPSColor", Slot::Option, &P::FPSColor, 0xFFFFFFFF},
    {"DirectXMaxAnisotropy", Slot::Option, &P::DirectXMaxAnisotropy, 16},
    {"DirectXAnisotropyValue", Slot::Option, &P::DirectXAnisotropyValue, 0},
    {"OpenGLDepthBufferSetting", Slot::Option, &P::OpenGLDepthBufferSetting, 16},
    {"ColorQuality", Slot::Option, &P::ColorQuality, 0},
    {"OpenGLRenderSetting", Slot::Option, &P::OpenGLRenderSetting, 0},
    {"NormalAlphaBlender", Slot::Option, &P::NormalAlphaBlender, 0},
    {"EnableFog", Slot::Option, &P::EnableFog, 1},
    {"WinFrameMode", Slot::Option, &P::WinFrameMode, 0},
    {"FullTMEMEmulation", Slot::Option, &P::FullTMEMEmulation, 0},
    {"ForceSoftwareTnL", Slot::Option, &P::ForceSoftwareTnL, 1},
    {"ForceSoftwareClipper", Slot::Option, &P::ForceSoftwareClipper, 1},
    {"OpenGLVertexClipper", Slot::Option, &P::OpenGLVertexClipper, 0},
    {"EnableSSE", Slot::Option, &P::EnableSSE, 1},
    {"EnableVertexShader", Slot::Option, &P::EnableVertexShader, 0},
    {"SkipFrame", Slot::Option, &P::SkipFrame, 0},
    {"DisplayTooltip", Slot::Option, &P::DisplayTooltip, 0},
    {"HideAdvancedOptions", Slot::Option, &P::HideAdvancedOptions, 1},
    {"DisplayOnscreenFPS", Slot::Option, &P::DisplayOnscreenFPS, 0},
    {"FrameBufferType", Slot::Option, &P::FrameBufferType, 1},
    {"FulScreenHeight", Slot::FullHeight, nullptr, 480},
    {"FastTextureLoading", Slot::Option, &P::FastTextureLoading, 0},
    {"RenderEngine", Slot::RenderEngine, nullptr, 0},
    {"DirectXCombiner", Slot::Option, &P::DirectXCombiner, 1},
    {"DirectXDevice", Slot::Option, &P::DirectXDevice, 0},
    {"ForceTextureFilter", Slot::Option, &P::ForceTextureFilter, 0},
    {"TextureQuality", Slot::Option, &P::TextureQuality, 0},
    {"TexRectOnly", Slot::Option, &P::TexRectOnly, 0},
    {"SmallTextureOnly", Slot::Option, &P::SmallTextureOnly, 0},
    {"LoadHiResTextures", Slot::Option, &P::LoadHiResTextures, 0},
    {"DumpTexturesToFiles", Slot::Option, &P::DumpTexturesToFiles, 0},
    {"TextureEnhancement", Slot::Option, &P::TextureEnhancement, 0},
    {"TextureEnhancementControl", Slot::Option, &P::TextureEnhancementControl, 0},
    {"FullScreenFrequency", Slot::Frequency, nullptr, 0},
    {"AccurateTextureMapping", Slot::Option, &P::AccurateTextureMapping, 1},
    {"InN64Resolution", Slot::Option, &P::InN64Resolution, 0},
    {"SaveVRAM", Slot::Option, &P::SaveVRAM, 0},
    {"OverlapAutoWriteBack", Slot::Option, &P::OverlapAutoWriteBack, 0},
    {"DoubleSizeForSmallTxtrBuf", Slot::Option, &P::DoubleSizeForSmallTxtrBuf, 0},
};

// The counterpart of the switch in ReadRegistryValues: a new slot needs a case here, there and in
// SetFirstRunValues.
uint32_t CurrentValue(const RegistryValue& v) {
    switch (v.slot) {
    case Slot::WindowWidth:
        return g_displayState.windowedWidth;
    case Slot::WindowHeight:
        return g_displayState.windowedHeight;
    case Slot::FullWidth:
        return g_displayState.fullScreenWidth;
    case Slot::FullHeight:
        return g_displayState.fullScreenHeight;
    case Slot::Frequency:
        return g_displayState.fullScreenFrequency;
    case Slot::RenderEngine:
        return uint32_t(g_deviceKind);
    // Leaves the switch for the member access below, which is valid for Option rows only.
    case Slot::Option:
        break;
    }
    return g_pluginOptions.*v.field;
}

void SetFirstRunValues() {
    for (const RegistryValue& v : kRegistryValues) {
        switch (v.slot) {
        case Slot::WindowWidth:
            g_displayState.windowedWidth = uint16_t(v.firstRun);
            break;
        case Slot::WindowHeight:
            g_displayState.windowedHeight = uint16_t(v.firstRun);
            break;
        case Slot::FullWidth:
            g_displayState.fullScreenWidth = uint16_t(v.firstRun);
            break;
        case Slot::FullHeight:
            g_displayState.fullScreenHeight = uint16_t(v.firstRun);
            break;
        case Slot::Frequency:
            g_displayState.fullScreenFrequency = v.firstRun;
            break;
        case Slot::RenderEngine:
            break; // the device kind already selected
        case Slot::Option:
            g_pluginOptions.*v.field = v.firstRun;
            break;
        }
    }
    // These two have no table row, so the loop above can't reset them.
    g_pluginOptions.fullTmemEffective = 0;
    g_pluginOptions.normalCombinerDefault = 0;
}

uint16_t SizeOrDefault(uint32_t value, uint16_t fallback) {
    // Cuts to 16 bits before testing for zero, so a stored 65536 also takes the fallback.
    uint16_t size = uint16_t(value);
    return size == 0 ? fallback : size;
}

} // namespace

// A kind above 15 would end the process when the factory is made; it falls back on 0
// (OpenGL, combiner chosen by extensions). The stored option keeps its value.
int32_t KindFromOpenGLSetting(uint32_t setting) {
    return setting <= 15 ? int32_t(setting) : 0;
}

// Returns false for a failed connection as well as for a missing key, so ReadRegistryValues treats
// both as a first run.
bool RegistryKeyExists() {
    RegistryStore& store = GetRegistryStore();
    if (!store.Connect()) {
        ReportError("Error to read Windows registry database");
        return false;
    }
    bool exists = store.OpenKey(kRegistryKeyPath);
    // Runs even when OpenKey failed, so a store must accept CloseKey with no key open.
    store.CloseKey();
    store.Disconnect();
    return exists;
}

uint32_t QueryRegistryNumber(const char* keyPath, const char* valueName) {
    RegistryStore& store = GetRegistryStore();
    if (!store.Connect()) return 0;
    uint32_t value = 0;
    // Resets the value on failure in case the store changed it before returning false.
    if (!store.OpenKey(keyPath) || !store.QueryDword(valueName, value)) value = 0;
    store.CloseKey();
    store.Disconnect();
    return value;
}

bool ReadRegistryValues(int32_t& deviceKind) {
    PluginOptions& o = g_pluginOptions;
    PluginRuntimeState& rt = g_runtimeState;
    // EnableHacks and ScreenUpdateSetting keep these values on a normal read, because the loop
    // below skips their rows.
    o.EnableHacks = 1;
    o.EnableSSE = 1;
    o.EnableVertexShader = 0;
    o.ScreenUpdateSetting = 2;
    rt.cpuHasMmx = CpuHasMmx() ? 1 : 0;
    rt.cpuHasSse = CpuHasSse() ? 1 : 0;
    rt.vertexShaderPossible = 1;
    o.FrameBufferSetting = o.FrameBufferWriteBackControl = o.RenderToTexture = 0;

    // A first run fills memory from the table and then writes it out, in that order, since the
    // writer takes its values from memory. It returns with `deviceKind` as the caller left it.
    if (!RegistryKeyExists()) {
        SetFirstRunValues();
        WriteRegistryOptions();
        return false;
    }

    uint32_t renderEngine = 0;
    for (const RegistryValue& v : kRegistryValues) {
        if (v.field == &P::EnableHacks || v.field == &P::ScreenUpdateSetting) continue;
        // A value missing from an existing key reads as 0, not as its first-run value: a missing
        // EnableFog gives 0 although a first run stores 1. Sizes are the exception, as
        // SizeOrDefault replaces 0.
        uint32_t value = QueryRegistryNumber(kRegistryKeyPath, v.name);
        switch (v.slot) {
        case Slot::WindowWidth:
            g_displayState.windowedWidth = SizeOrDefault(value, 640);
            break;
        case Slot::WindowHeight:
            g_displayState.windowedHeight = SizeOrDefault(value, 480);
            break;
        case Slot::FullWidth:
            g_displayState.fullScreenWidth = SizeOrDefault(value, 640);
            break;
        case Slot::FullHeight:
            g_displayState.fullScreenHeight = SizeOrDefault(value, 480);
            break;
        case Slot::Frequency:
            g_displayState.fullScreenFrequency = value;
            break;
        case Slot::RenderEngine:
            // Held back until the loop ends, because the choice of device kind also needs
            // OpenGLRenderSetting.
            renderEngine = value;
            break;
        case Slot::Option:
            o.*v.field = value;
            break;
        }
    }
    // Rendering starts at the windowed size, so this must follow the loop that reads it.
    g_displayState.renderWidth = g_displayState.windowedWidth;
    g_displayState.renderHeight = g_displayState.windowedHeight;
    // Has to come after the loop, which would otherwise bring back the stored setting.
    o.DumpTexturesToFiles = 0;

    // Engine 9 is taken directly; with any other number the OpenGL setting decides. Engine 0 with
    // setting 3 gives kind 3, and with setting 20 gives kind 0.
    deviceKind = renderEngine == 9 ? 9 : KindFromOpenGLSetting(o.OpenGLRenderSetting);

    // Combines what the machine can do with what the user allows, so it needs both the CPU checks
    // above and the options just read.
    rt.sseUsed = (rt.cpuHasSse && o.EnableSSE) ? 1 : 0;
    rt.vertexShaderUsed = (rt.vertexShaderPossible && o.EnableVertexShader) ? 1 : 0;
    rt.hardwareTnlUsed = 0;
    return true;
}

void WriteRegistryOptions() {
    RegistryStore& store = GetRegistryStore();
    if (!store.Connect()) {
        ReportError("Error to write registry");
        return;
    }
    // Creates the key only when it can't be opened. If that fails too, no key is open and only the
    // connection has to be ended.
    if (!store.OpenKey(kRegistryKeyPath)) {
        if (!store.CreateKey(kRegistryKeyPath)) {
            ReportError("Error to create MAIN_KEY in the registry");
            store.Disconnect();
            return;
        }
        // A newly created key starts at 640 by 480 in both modes, replacing the sizes in memory
        // before the loop stores them.
        g_displayState.windowedWidth = g_displayState.fullScreenWidth = 640;
        g_displayState.windowedHeight = g_displayState.fullScreenHeight = 480;
    }
    // Writes all rows, including the options that ReadRegistryValues doesn't take back from the
    // key.
    for (const RegistryValue& v : kRegistryValues)
        store.SetDword(v.name, CurrentValue(v));
    store.CloseKey();
    store.Disconnect();
}
