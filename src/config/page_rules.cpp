/*
 * Copies the run-time and option records into one snapshot and judges a control by running the
 * predicate its rule names on that snapshot.
 */
#include "config/page_rules.h"

#include <atomic>

#include "shell/host_records.h"
#include "shell/options.h"

bool GameRunningNow() {
    // Another thread writes this byte, hence the atomic read. Any nonzero value counts as running.
    return std::atomic_ref<uint8_t>(g_runtimeState.gameRunning).load() != 0;
}

ConfigPageState CurrentPageState() {
    return {GameRunningNow(),
            g_runtimeState.cpuHasSse != 0,
            g_runtimeState.vertexShaderPossible != 0,
            g_pluginOptions.DirectXMaxFSAA,
            g_pluginOptions.DirectXMaxAnisotropy,
            g_pluginOptions.TextureEnhancement,
            g_pluginOptions.InN64Resolution != 0};
}

bool ControlEnabled(std::span<const EnableRule> rules, int id, const ConfigPageState& state) {
    // The first rule with the id decides; a later duplicate is not consulted.
    for (const EnableRule& rule : rules)
        if (rule.id == id) return rule.enabled(state);
    return true;
}
