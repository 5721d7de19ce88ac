// Fills a `Direct3DStageSetting` from the current mode and the device's stage
// capabilities; no device calls, so the rules build everywhere.
#pragma once

#include <cstdint>

#include "combiner/direct3d_stage_setting.h"
#include "combiner/stage_chain_builder.h"

class CombinerMux;

// The fifteen capability bytes from the device's TextureOpCaps word, in the
// combiner's field order, and the nine builder capabilities taken from them.
void ReadStageOpCaps(uint32_t textureOpCaps, uint8_t opCaps[15], uint8_t builderCaps[9]);

// The stage path: the builder's record for the current mode turned into a setting.
// Returns the record index (-1 when none could be built).
int32_t BuildStageSetting(StageChainBuilder& builder, const CombinerMux& mux,
                          Direct3DStageSetting& setting, ConstantSources& sources);

// One stage from the first cycle alone, PRIM and ENV taken as SHADE, TEXEL1 as TEXEL0.
void BuildLowEndStageSetting(const CombinerMux& mux, Direct3DStageSetting& setting);
