/*
 * Builds the list of scalers that the parameterised tests run, giving them all one call form:
 * source, byte pitch, destination, byte pitch, width, height. Functions that already have this
 * form are stored directly, and lambdas adapt the others. The last two values of an entry decide
 * whether the symmetry test includes it and how much padding the edge test adds.
 */
#include "filter_test_util.h"

std::vector<FilterCase> AllFilters() {
    std::vector<FilterCase> all;
    all.push_back({"2xSaI", 2,
                   [](const uint32_t* s, int32_t sp, uint32_t* d, int32_t dp, int32_t w,
                      int32_t h) { Scale2xSai8888(s, sp, d, dp, w, h); },
                   [](const uint16_t* s, int32_t sp, uint16_t* d, int32_t dp, int32_t w,
                      int32_t h) { Scale2xSai4444(s, sp, d, dp, w, h); },
                   false, 2});
    all.push_back({"HQ2x", 2, ScaleHq2x8888, ScaleHq2x4444, true, 1});
    all.push_back({"HQ2xS", 2, ScaleHq2xS8888, ScaleHq2xS4444, true, 1});
    all.push_back({"LQ2x", 2,
                   [](const uint32_t* s, int32_t sp, uint32_t* d, int32_t dp, int32_t w,
                      int32_t h) { ScaleLq2x8888(s, sp, d, dp, uint32_t(w), uint32_t(h)); },
                   [](const uint16_t* s, int32_t sp, uint16_t* d, int32_t dp, int32_t w,
                      int32_t h) { ScaleLq2x4444(s, sp, d, dp, uint32_t(w), uint32_t(h)); },
                   true, 1});
    all.push_back({"LQ2xS", 2,
                   [](const uint32_t* s, int32_t sp, uint32_t* d, int32_t dp, int32_t w,
                      int32_t h) { ScaleLq2xS8888(s, sp, d, dp, uint32_t(w), uint32_t(h)); },
                   [](const uint16_t* s, int32_t sp, uint16_t* d, int32_t dp, int32_t w,
                      int32_t h) { ScaleLq2xS4444(s, sp, d, dp, uint32_t(w), uint32_t(h)); },
                   false, 1});
    all.push_back(
        {"HQ4x", 4,
         [](const uint32_t* s, int32_t sp, uint32_t* d, int32_t dp, int32_t w, int32_t h) {
             // HQ4x takes its source pitch in texels but its destination pitch in bytes, so only
             // sp is divided: 7 packed 32-bit texels give sp = 28 and pass 7.
             ScaleHq4x8888(s, d, w, h, sp / 4, dp);
         },
         [](const uint16_t* s, int32_t sp, uint16_t* d, int32_t dp, int32_t w, int32_t h) {
             // Built before each 16-bit run, so this case does not depend on another test having
             // run first.
             BuildHq4xYuvTable();
             ScaleHq4x4444(s, d, w, h, sp / 2, dp);
         },
         true, 1});
    return all;
}
