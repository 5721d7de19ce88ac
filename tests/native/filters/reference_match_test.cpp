// The scalers give exactly the texels of their earlier form on random images of
// every size the enhancement dispatch hands them, with and without pitch padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "filter_test_util.h"
#include "reference_filters.h"

namespace {

// Runs each scaler and its reference counterpart on the same seeded random pictures and requires
// identical output. Pairs puts both behind one signature with pitches in bytes, Sizes and
// RandomPicture supply shapes and contents, and CheckAgainstEarlierForm compares the entire
// destination buffers, row padding included. CheckRowKernel instead calls a row kernel directly
// and compares its two output rows with the matching rows of a picture scaled by the reference
// driver.
template <typename T> struct ScalerPair {
    std::string name;
    int scale;
    ScalerFn<T> fast, earlier;
};

template <typename T> std::vector<ScalerPair<T>> Pairs();

template <> std::vector<ScalerPair<uint32_t>> Pairs() {
    using T = uint32_t;
    return {
        {"HQ2x", 2, ScaleHq2x8888, reference::ScaleHq2x8888},
        {"HQ2xS", 2, ScaleHq2xS8888, reference::ScaleHq2xS8888},
        {"LQ2x", 2,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             ScaleLq2x8888(s, sp, d, dp, w, h);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             // The reference LQ functions take unsigned width and height, unlike the HQ2x ones, so
             // a wrapper converts the arguments instead of the function being stored directly.
             reference::ScaleLq2x8888(s, sp, d, dp, w, h);
         }},
        {"LQ2xS", 2,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             ScaleLq2xS8888(s, sp, d, dp, w, h);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             reference::ScaleLq2xS8888(s, sp, d, dp, w, h);
         }},
        {"HQ4x", 4,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             // HQ4x takes its sizes before its pitches and counts the source pitch in texels but
             // the destination pitch in bytes. A 32-bit row of 8 texels arrives as 32 bytes and is
             // passed on as 8.
             ScaleHq4x8888(s, d, w, h, sp / 4, dp);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             reference::ScaleHq4x8888(s, d, w, h, sp / 4, dp);
         }},
    };
}

template <> std::vector<ScalerPair<uint16_t>> Pairs() {
    using T = uint16_t;
    return {
        {"HQ2x", 2, ScaleHq2x4444, reference::ScaleHq2x4444},
        {"HQ2xS", 2, ScaleHq2xS4444, reference::ScaleHq2xS4444},
        {"LQ2x", 2,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             ScaleLq2x4444(s, sp, d, dp, w, h);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             reference::ScaleLq2x4444(s, sp, d, dp, w, h);
         }},
        {"LQ2xS", 2,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             ScaleLq2xS4444(s, sp, d, dp, w, h);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             reference::ScaleLq2xS4444(s, sp, d, dp, w, h);
         }},
        {"HQ4x", 4,
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             // Both wrappers build the table themselves, so neither depends on the other having
             // run first.
             BuildHq4xYuvTable();
             ScaleHq4x4444(s, d, w, h, sp / 2, dp);
         },
         [](const T* s, int32_t sp, T* d, int32_t dp, int32_t w, int32_t h) {
             BuildHq4xYuvTable();
             reference::ScaleHq4x4444(s, d, w, h, sp / 2, dp);
         }},
    };
}

// Pictures that reach many patterns and both sides of every colour threshold:
// blocks of a few colours, colours a small step apart, and noise.
template <typename T> std::vector<T> RandomPicture(int w, int h, int kind, std::mt19937& rng) {
    std::vector<T> palette;
    if (kind == 0) {
        for (int i = 0; i < 4; ++i)
            palette.push_back(T(rng()));
    } else if (kind == 1) {
        const uint32_t base = rng();
        for (int i = 0; i < 6; ++i) {
            // Steps of a few levels in each channel (one level for 16-bit texels).
            const uint32_t step =
                sizeof(T) == 4 ? (rng() % 0x20) * 0x01010101u & 0x3F3F3F3Fu : rng() % 0x333;
            // The step is drawn anew for each entry, so the colours are not evenly spaced; entry 0
            // is the base itself. With base 0x10101010 and step 0x05050505, entry 2 is 0x1A1A1A1A.
            // Sums may wrap, and the cast keeps the low bits that fit the texel.
            palette.push_back(T(base + step * uint32_t(i)));
        }
    }
    std::vector<T> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            T& p = px[size_t(y) * w + x];
            // Noise must be tested first: its palette is empty, and a modulo by its size would
            // divide by zero. Otherwise about one texel in five is a random palette entry and the
            // rest form blocks 3 wide and 2 high. At x 4, y 2 the index is 1 + 3 = 4, which is
            // entry 0 of four colours or entry 4 of six.
            if (kind == 2)
                p = T(rng());
            else if (rng() % 5 == 0)
                p = palette[rng() % palette.size()];
            else
                p = palette[((x / 3) + (y / 2) * 3) % palette.size()];
        }
    return px;
}

// The sizes the dispatch sends: the 2x scalers get surface width and texture height
// with the two at most 512 together, HQ4x at most 256; every small size, then the
// extremes and some odd ones.
std::vector<std::pair<int, int>> Sizes(int scale) {
    std::vector<std::pair<int, int>> sizes;
    // These 81 sizes include 1x1, where the texel has no neighbour inside the picture.
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h)
            sizes.push_back({w, h});
    const int limit = scale == 4 ? 256 : 512;
    // The first element names std::pair, which gives the braced ones after it their type.
    for (auto [w, h] : {std::pair{limit - 1, 1},
                        {1, limit - 1},
                        {limit / 2, limit / 2},
                        {limit / 4, limit / 2},
                        {limit / 2 - 3, limit / 4 + 5},
                        {16, 16},
                        {64, 64},
                        {37, 101}})
        sizes.push_back({w, h});
    return sizes;
}

template <typename T> void CheckAgainstEarlierForm() {
    // The fixed seed makes a failure repeatable. One generator serves all pairs, so adding or
    // moving a pair changes the pictures of those after it.
    std::mt19937 rng(sizeof(T) * 21);
    const T sentinel = T(0x5AA5A55Au);
    for (const ScalerPair<T>& p : Pairs<T>()) {
        for (auto [w, h] : Sizes(p.scale)) {
            for (int kind = 0; kind < 3; ++kind) {
                const std::vector<T> src = RandomPicture<T>(w, h, kind, rng);
                // Every third run with padded rows, as texture locks give them.
                const bool padded = (w + h + kind) % 3 == 0;
                // These pitches count texels: a padded width of 5 at scale 2 gives sp 8, dw 10 and
                // dp 15.
                const int sp = padded ? w + 3 : w, dw = w * p.scale, dp = padded ? dw + 5 : dw,
                          dh = h * p.scale;
                // The last source row has no padding, so the buffer ends at the last real texel:
                // 5x2 with pitch 8 holds 13 texels, not 16.
                std::vector<T> in(size_t(sp) * (h - 1) + w, sentinel);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        in[size_t(y) * sp + x] = src[size_t(y) * w + x];
                // Both outputs start with the same sentinel, so a write into the row padding by
                // just one scaler shows up as a difference.
                std::vector<T> fast(size_t(dp) * dh, sentinel), earlier(size_t(dp) * dh, sentinel);
                const int32_t spBytes = sp * int32_t(sizeof(T)), dpBytes = dp * int32_t(sizeof(T));
                p.fast(in.data(), spBytes, fast.data(), dpBytes, w, h);
                p.earlier(in.data(), spBytes, earlier.data(), dpBytes, w, h);
                if (fast != earlier) {
                    size_t at = 0;
                    // Needs no bounds check, since the buffers have equal size and are known to
                    // differ.
                    while (fast[at] == earlier[at])
                        ++at;
                    // FAIL returns from this function, so the first mismatch ends the whole run
                    // for this texel type. A reported column of dw or more lies in the padding.
                    FAIL() << p.name << " " << sizeof(T) * 8 << "-bit " << w << "x" << h
                           << " picture " << kind << (padded ? " padded" : "")
                           << ": first difference at " << at % dp << "," << at / dp << std::hex
                           << " 0x" << uint32_t(fast[at]) << " against 0x" << uint32_t(earlier[at]);
                }
            }
        }
    }
}

// A row kernel called on its own writes the two rows the earlier driver writes for
// that source row, also for rows wider than the kernels' strips.
template <typename T, typename Kernel, typename Earlier>
void CheckRowKernel(Kernel kernel, Earlier earlier, const char* name) {
    std::mt19937 rng(sizeof(T) * 5);
    for (int w : {1, 2, 7, 64, 300}) {
        // Three rows give the middle one a real row above and below, so the kernel needs no edge
        // handling for missing rows.
        const int h = 3;
        const std::vector<T> src = RandomPicture<T>(w, h, 0, rng);
        std::vector<T> whole(size_t(4) * w * 2 * h), upper(size_t(2) * w), lower(size_t(2) * w);
        earlier(src.data(), w * int32_t(sizeof(T)), whole.data(), 2 * w * int32_t(sizeof(T)), w, h);
        // The kernel takes the two output rows, then the source rows above, at and below the one
        // being scaled.
        kernel(upper.data(), lower.data(), src.data(), src.data() + w, src.data() + 2 * w, w);
        // Source row 1 becomes output rows 2 and 3, each 2 * w texels long; for w 7 they start at
        // texels 28 and 42.
        EXPECT_TRUE(std::equal(upper.begin(), upper.end(), whole.begin() + size_t(2) * 2 * w))
            << name << " " << w;
        EXPECT_TRUE(std::equal(lower.begin(), lower.end(), whole.begin() + size_t(3) * 2 * w))
            << name << " " << w;
    }
}

TEST(ScalersAgainstEarlierForm, RowKernelsOnTheirOwn) {
    CheckRowKernel<uint32_t>(ScaleHq2xRow8888, reference::ScaleHq2x8888, "HQ2x 32");
    CheckRowKernel<uint16_t>(ScaleHq2xRow4444, reference::ScaleHq2x4444, "HQ2x 16");
    CheckRowKernel<uint32_t>(ScaleHq2xSRow8888, reference::ScaleHq2xS8888, "HQ2xS 32");
    CheckRowKernel<uint16_t>(ScaleHq2xSRow4444, reference::ScaleHq2xS4444, "HQ2xS 16");
    CheckRowKernel<uint32_t>(ScaleLq2xRow8888, reference::ScaleLq2x8888, "LQ2x 32");
    CheckRowKernel<uint16_t>(ScaleLq2xRow4444, reference::ScaleLq2x4444, "LQ2x 16");
    CheckRowKernel<uint32_t>(ScaleLq2xSRow8888, reference::ScaleLq2xS8888, "LQ2xS 32");
    CheckRowKernel<uint16_t>(ScaleLq2xSRow4444, reference::ScaleLq2xS4444, "LQ2xS 16");
}

TEST(ScalersAgainstEarlierForm, SameTexelsAt32Bits) {
    CheckAgainstEarlierForm<uint32_t>();
}
TEST(ScalersAgainstEarlierForm, SameTexelsAt16Bits) {
    CheckAgainstEarlierForm<uint16_t>();
}

} // namespace
