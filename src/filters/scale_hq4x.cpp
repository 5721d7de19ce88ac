// HQ4x at both depths: one walk and one rule engine over the generated rule table.
#include "filters/filters.h"
#include "filters/hq4x_rules.h"
#include "filters/texel_blends.h"

uint32_t g_hq4xYuvTable[4096];
uint8_t g_hq4xYuvTableBuilt = 0;

void BuildHq4xYuvTable() {
    if (g_hq4xYuvTableBuilt) return;
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t g = 0; g < 16; ++g) {
            for (int32_t b = 0; b < 16; ++b) {
                const int32_t r8 = r << 4, g8 = g << 4, b8 = b << 4;
                const uint32_t y = static_cast<uint32_t>((r8 + g8 + b8) >> 2);
                const uint32_t u = static_cast<uint32_t>(((r8 - b8) >> 2) + 128);
                const uint32_t v = static_cast<uint32_t>(((2 * g8 - r8 - b8) >> 3) + 128);
                g_hq4xYuvTable[r * 256 + g * 16 + b] = (y << 16) | (u << 8) | v;
            }
        }
    }
    g_hq4xYuvTableBuilt = 1;
}

uint32_t Hq4xRgbToYuv8888(uint32_t texel) {
    const int32_t r = (texel >> 16) & 0xFF, g = (texel >> 8) & 0xFF, b = texel & 0xFF;
    const uint32_t y = static_cast<uint32_t>((r + g + b) >> 2);
    const uint32_t u = static_cast<uint32_t>(((r - b) >> 2) + 128);
    const uint32_t v = static_cast<uint32_t>(((2 * g - r - b) >> 3) + 128);
    return (texel & 0xFF000000) | (y << 16) | (u << 8) | v;
}

namespace {

int32_t Field(uint32_t yuv, int shift) {
    return static_cast<int32_t>((yuv >> shift) & 0xFF);
}
int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

// Compares two packed YUV words; alpha (bits 24-31) is zero in the 16-bit entries.
bool YuvDiffer(uint32_t a, uint32_t b) {
    return Abs(Field(a, 24) - Field(b, 24)) > 0x20 || Abs(Field(a, 16) - Field(b, 16)) > 0x30 ||
           Abs(Field(a, 8) - Field(b, 8)) > 7 || Abs(Field(a, 0) - Field(b, 0)) > 6;
}

struct Hq4x8888Ops {
    using Texel = uint32_t;
    static uint32_t Yuv(Texel t) { return Hq4xRgbToYuv8888(t); }
    static bool Differs(Texel a, Texel b) { return Hq4xDiffers8888(a, b); }
    static void Blend31(Texel* o, Texel a, Texel b) { Hq4xBlend31_8888(o, a, b); }
    static void Blend211(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend211_8888(o, a, b, c); }
    static void Blend71(Texel* o, Texel a, Texel b) { Hq4xBlend71_8888(o, a, b); }
    static void Blend11(Texel* o, Texel a, Texel b) { Hq4xBlend11_8888(o, a, b); }
    static void Blend521(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend521_8888(o, a, b, c); }
    static void Blend611(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend611_8888(o, a, b, c); }
    static void Blend53(Texel* o, Texel a, Texel b) { Hq4xBlend53_8888(o, a, b); }
};

struct Hq4x4444Ops {
    using Texel = uint16_t;
    static uint32_t Yuv(Texel t) { return g_hq4xYuvTable[t & 0x0FFF]; }
    static bool Differs(Texel a, Texel b) { return Hq4xDiffers4444(a, b); }
    static void Blend31(Texel* o, Texel a, Texel b) { Hq4xBlend31_4444(o, a, b); }
    static void Blend211(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend211_4444(o, a, b, c); }
    static void Blend71(Texel* o, Texel a, Texel b) { Hq4xBlend71_4444(o, a, b); }
    static void Blend11(Texel* o, Texel a, Texel b) { Hq4xBlend11_4444(o, a, b); }
    static void Blend521(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend521_4444(o, a, b, c); }
    static void Blend611(Texel* o, Texel a, Texel b, Texel c) { Hq4xBlend611_4444(o, a, b, c); }
    static void Blend53(Texel* o, Texel a, Texel b) { Hq4xBlend53_4444(o, a, b); }
};

template <class Ops>
void Apply(const Hq4xFormula& f, typename Ops::Texel* out, const typename Ops::Texel* w) {
    switch (f.op) {
    case Hq4xOp::Blend31:
        Ops::Blend31(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend211:
        Ops::Blend211(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend71:
        Ops::Blend71(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend11:
        Ops::Blend11(out, w[f.a], w[f.b]);
        break;
    case Hq4xOp::Blend521:
        Ops::Blend521(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend611:
        Ops::Blend611(out, w[f.a], w[f.b], w[f.c]);
        break;
    case Hq4xOp::Blend53:
        Ops::Blend53(out, w[f.a], w[f.b]);
        break;
    default:
        *out = w[f.a];
        break;
    }
}

// The four output rows of source row y start 4 * y destination pitches after dst.
template <class Ops>
void ScaleHq4x(const typename Ops::Texel* src, typename Ops::Texel* dst, int32_t width,
               int32_t height, int32_t srcPitch, int32_t dstPitch) {
    using Texel = typename Ops::Texel;
    if (width <= 0 || height <= 0) return;
    Texel w[10];
    for (int32_t y = 0; y < height; ++y) {
        const Texel* row = src + static_cast<intptr_t>(y) * srcPitch;
        const Texel* above = y > 0 ? row - srcPitch : row;
        const Texel* below = y + 1 < height ? row + srcPitch : row;
        uint8_t* blockRow =
            reinterpret_cast<uint8_t*>(dst) + static_cast<intptr_t>(4 * y) * dstPitch;
        for (int32_t x = 0; x < width; ++x) {
            GatherNeighbourhood(w, above, row, below, static_cast<uint32_t>(x),
                                static_cast<uint32_t>(width));
            const uint32_t centre = Ops::Yuv(w[5]);
            uint8_t pattern = 0;
            for (int k = 1; k <= 9; ++k)
                if (k != 5 && w[k] != w[5] && YuvDiffer(Ops::Yuv(w[k]), centre))
                    pattern |= kNeighbourBit[k];
            const auto& rules = kHq4xRules[pattern];
            for (int r = 0; r < 4; ++r) {
                Texel* out =
                    reinterpret_cast<Texel*>(blockRow + static_cast<intptr_t>(r) * dstPitch) +
                    4 * x;
                for (int c = 0; c < 4; ++c) {
                    const Hq4xRule& rule = rules[4 * r + c];
                    const bool differ =
                        rule.condX != 0 && Ops::Differs(w[rule.condX], w[rule.condY]);
                    Apply<Ops>(differ ? rule.whenDiffer : rule.rule, out + c, w);
                }
            }
        }
    }
}

} // namespace

bool Hq4xDiffers8888(uint32_t a, uint32_t b) {
    return a != b && YuvDiffer(Hq4xRgbToYuv8888(a), Hq4xRgbToYuv8888(b));
}

bool Hq4xDiffers4444(uint16_t a, uint16_t b) {
    return YuvDiffer(g_hq4xYuvTable[a & 0x0FFF], g_hq4xYuvTable[b & 0x0FFF]);
}

void ScaleHq4x8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x8888Ops>(src, dst, width, height, srcPitch, dstPitch);
}

void ScaleHq4x4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                   int32_t srcPitch, int32_t dstPitch) {
    ScaleHq4x<Hq4x4444Ops>(src, dst, width, height, srcPitch, dstPitch);
}
