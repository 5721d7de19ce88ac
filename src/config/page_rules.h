// What the pages read of the plug-in's state to decide which controls are enabled.
#pragma once

#include <cstdint>
#include <span>

struct ConfigPageState {
    bool gameRunning;
    bool sseAvailable;
    bool vertexShaderAvailable;
    uint32_t maxAntiAliasing;    // DirectXMaxFSAA
    uint32_t maxAnisotropy;      // DirectXMaxAnisotropy
    uint32_t textureEnhancement; // the enhancement filter the page shows
    bool inN64Resolution;        // the "In N64 Native Resolution" box
};

// The state as the option and run-time records hold it now.
ConfigPageState CurrentPageState();
// The game-running byte (set and cleared by the emulation thread).
bool GameRunningNow();

// A control that is enabled only when `enabled` says so; controls without a rule are
// always enabled.
struct EnableRule {
    int id;
    bool (*enabled)(const ConfigPageState&);
};

bool ControlEnabled(std::span<const EnableRule> rules, int id, const ConfigPageState& state);

// Predicates shared by the pages.
inline bool WhileNoGameRuns(const ConfigPageState& s) {
    return !s.gameRunning;
}
