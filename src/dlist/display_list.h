// The display-list engine.
#pragma once

#include <cstdint>

// Runs the task whose record lies at `taskRecord` (DMEM offset 0xFC0).
void RunDisplayList(const uint8_t* taskRecord);
// Runs the raw RDP commands between the DPC start and end registers.
void RunRdpList();
// Resets the interpreter's state at game start.
void ResetDisplayListState();
// Drops the active render texture when the game closes.
void CloseRenderTextureAtRomClose();
