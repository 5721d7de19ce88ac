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

// Fills all eight stages of `setting` from `record`.
void FillTntSetting(const TwoUnitCombineRecord& record, const CombinerMux& mux,
                    Direct3DStageSetting& setting);
