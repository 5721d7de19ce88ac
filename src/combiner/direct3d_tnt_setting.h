// The two-unit combine record spread over eight Direct3D texture stages: the
// device-neutral part of the two-unit (TNT-class) Direct3D combiner.
#pragma once

#include <cstdint>

#include "combiner/direct3d_stage_setting.h"
#include "combiner/stage_chain_builder.h"

class CombinerMux;

// Colour argument pair (first, second) of one record input code.
struct TntArgPair {
    int32_t argument;
    int32_t second;
};

// Input code with flags to its argument pair; codes 16 to 31 give (0, 0).
TntArgPair MapTntInputToArgPair(uint8_t code);

// The constant sent as the texture factor: an input code (low five bits), 0 none.
int32_t ChooseTntTextureFactorInput(const CombinerMux& mux, const TwoUnitCombineRecord& record);

// Stages a two-unit setting takes: three per unit.
constexpr int32_t kTntStageCount = 6;
// Stages that may sample a texture: the first two of each unit, up to stage 4.
constexpr int32_t kTntTextureStages = 5;

// The device can carry the two units: six blend stages, textures on the first five
// (`maxTextures`, MaxSimultaneousTextures), the temporary register
// (D3DPMISCCAPS_TSSARGTEMP in `miscCaps`) and the modulate, add, subtract and
// select operations in `textureOpCaps`.
bool TntStagesSupported(uint32_t miscCaps, uint32_t textureOpCaps, uint32_t maxBlendStages,
                        uint32_t maxTextures);

// Fills `setting` from `record`: per unit u, stage 3u puts R0 * R1 into the temporary
// register, stage 3u + 1 puts R2 * R3 into CURRENT (both read the unit's input as
// CURRENT), stage 3u + 2 adds or subtracts the two. False, leaving `setting` unusable,
// when the record cannot be carried that way: a stage would read two textures, the
// record reads more than two constants, or an input has no stage argument.
bool FillTntSetting(const TwoUnitCombineRecord& record, const CombinerMux& mux,
                    Direct3DStageSetting& setting);
