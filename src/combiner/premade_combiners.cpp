// Prepared two-stage combiners for combine modes that overflow two stages.
#include "combiner/combine_stages.h"
#include "combiner/combiner_codes.h"

namespace {

constexpr int32_t T0 = MUX_TEXEL0, T1 = MUX_TEXEL1, PR = MUX_PRIM, SH = MUX_SHADE, EN = MUX_ENV,
                  CO = MUX_COMBINED, AR = MUX_ALPHAREPLICATE;

constexpr StageOperationRecord Op(int32_t op, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0) {
    return StageOperationRecord{op, {a0, a1, a2}};
}

constexpr CombineStage Stage(StageOperationRecord color, StageOperationRecord alpha, int32_t tex,
                             uint8_t fixed) {
    return CombineStage{color, alpha, tex, fixed};
}

constexpr CombineStage kUnused{};

} // namespace

const GeneratedCombiner g_premadeCombiners[] = {
    // (T1 - SH) * ENV|A + T0, alpha T0 * SH; then (SH - ENV) * COMBINED + ENV.
    {{0x03470604, 0x00060003, 0x07020706, 0x02000000},
     0x00000000,
     0x00000000,
     2,
     0,
     EN,
     PR,
     PR,
     0,
     {0, 0},
     {Stage(Op(STAGE_SUBTRACT, T1, SH), Op(STAGE_SELECT_ARG0, CO), 1, 1),
      Stage(Op(STAGE_MULTIPLY_ADD, CO, EN | AR, T0), Op(STAGE_MODULATE, T0, SH), 0, 1), kUnused,
      kUnused, kUnused, kUnused, kUnused, kUnused},
     0},
    // (T1 - T0) * PRIM|A + T0 in colour and alpha.
    {{0x03460304, 0x03060304, 0x02000000, 0x02000000},
     0x002527FF,
     0x1FFC9238,
     2,
     0,
     PR,
     0,
     0,
     0,
     {0, 0},
     {Stage(Op(STAGE_MODULATE, T1, PR | AR), Op(STAGE_MODULATE, T1, PR), 1, 1),
      Stage(Op(STAGE_ADD, T0, CO), Op(STAGE_ADD, T0, CO), 0, 1), kUnused, kUnused, kUnused,
      kUnused, kUnused, kUnused},
     0},
    // (T0 - ENV) * SH|A, then T1 * SH + COMBINED; alpha ONE.
    {{0x00460703, 0x01000000, 0x02060004, 0x02000000},
     0x00167E83,
     0x5FFFFC38,
     2,
     1,
     EN,
     0x00050006,
     EN,
     0,
     {0, PR},
     {Stage(Op(STAGE_SUBTRACT, T0, EN), Op(STAGE_SELECT_ARG0, CO), 0, 1),
      Stage(Op(STAGE_MULTIPLY_ADD, CO, EN | AR, SH), Op(STAGE_SELECT_ARG0, CO), 1, 0), kUnused,
      kUnused, kUnused, kUnused, kUnused, kUnused},
     0},
};

const int g_premadeCombinerCount = sizeof(g_premadeCombiners) / sizeof(g_premadeCombiners[0]);
