/*
 * Defines the skip flag SelectMux sets; it starts cleared.
 */
#include "combiner/color_combiner.h"

uint8_t g_skipDrawForCurrentMux = 0;
