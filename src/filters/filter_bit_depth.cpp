/*
 * Holds one global depth value, stored unchanged by either setter.
 */
#include "filters/filters.h"

int32_t g_filterBitDepth = 0;

void StoreFilterBitDepth(int32_t depth) {
    g_filterBitDepth = depth;
}

void SetFilterBitDepth(int32_t depth) {
    StoreFilterBitDepth(depth);
}
