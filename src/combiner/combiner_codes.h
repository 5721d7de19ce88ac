// Combiner input codes, their flags and the channel types.
#pragma once

#include <cstdint>

enum CombinerInput : uint8_t {
    MUX_0 = 0,
    MUX_1 = 1,
    MUX_COMBINED = 2,
    MUX_TEXEL0 = 3,
    MUX_TEXEL1 = 4,
    MUX_PRIM = 5,
    MUX_SHADE = 6,
    MUX_ENV = 7,
    MUX_COMBALPHA = 8,
    MUX_T0_ALPHA = 9,
    MUX_T1_ALPHA = 10,
    MUX_PRIM_ALPHA = 11,
    MUX_SHADE_ALPHA = 12,
    MUX_ENV_ALPHA = 13,
    MUX_LODFRAC = 14,
    MUX_PRIMLODFRAC = 15,
    MUX_K5 = 16,
    MUX_UNK = 17,
};

constexpr uint8_t MUX_MASK = 0x1F;
constexpr uint8_t MUX_NEG = 0x20;
constexpr uint8_t MUX_ALPHAREPLICATE = 0x40;
constexpr uint8_t MUX_COMPLEMENT = 0x80;

enum CombinerFormatType : int32_t {
    CM_FMT_TYPE_NOT_USED = 0,
    CM_FMT_TYPE1_D = 1,
    CM_FMT_TYPE3_A_MOD_C = 2,
    CM_FMT_TYPE2_A_ADD_D = 3,
    CM_FMT_TYPE4_A_SUB_B = 4,
    CM_FMT_TYPE5_A_MOD_C_ADD_D = 5,
    CM_FMT_TYPE6_A_LERP_B_C = 6,
    CM_FMT_TYPE7_A_SUB_B_ADD_D = 7,
    CM_FMT_TYPE8_A_SUB_B_MOD_C = 8,
    CM_FMT_TYPE9_A_B_C_D = 9,
    CM_FMT_TYPE_NOT_CHECKED = 10,
    CM_FMT_TYPE_A_SUB_B_MOD_C_ADD_A = 11,
    CM_FMT_TYPE_AB_ADD_CD = 12,
    CM_FMT_TYPE_AB_SUB_CD = 13,
    CM_FMT_TYPE_NOT_CLASSIFIED = 255,
};

// Channel order within the sixteen inputs.
enum CombinerChannel : int32_t {
    COLOR_CHANNEL0 = 0,
    ALPHA_CHANNEL0 = 1,
    COLOR_CHANNEL1 = 2,
    ALPHA_CHANNEL1 = 3,
};

// Printed names of the input codes (33 entries).
extern const char* const g_muxInputNames[33];
// Printed names of the channels in channel order.
extern const char* const g_muxChannelNames[4];
// Printed name of a channel type ("TYPE_11" etc. for the unnamed ones).
const char* FormatChannelTypeName(int32_t type);
