// The help texts of the configuration pages' balloons, by control id.
#pragma once

#include <cstdint>

struct TooltipEntry {
    uint32_t controlId;
    const char* title;
    const char* text; // line feeds break lines
};

constexpr uint32_t kTooltipRowCount = 66;
extern const TooltipEntry g_tooltipTable[kTooltipRowCount];
extern const uint32_t g_tooltipCount;

// The first row for the control; nullptr when the control has none.
const TooltipEntry* FindTooltip(uint32_t controlId);
