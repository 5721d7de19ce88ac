// Properties every scaler must have, at both depths.
#include <gtest/gtest.h>

#include <random>

#include "filter_test_util.h"

namespace {

class FilterProperties : public ::testing::TestWithParam<FilterCase> {};

template <typename T>
Image<T> RandomImage(int w, int h, const std::vector<T>& palette, std::mt19937& rng) {
    Image<T> img(w, h);
    for (auto& p : img.px)
        p = palette[rng() % palette.size()];
    return img;
}

template <typename T> void CheckUniform(const FilterCase& f, T colour) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 5}, {5, 1}, {4, 3}, {7, 7}}) {
        Image<T> src(w, h, colour);
        Image<T> out = RunPacked(f, src);
        for (T p : out.px)
            ASSERT_EQ(p, colour) << f.name << " " << w << "x" << h;
    }
}

TEST_P(FilterProperties, UniformImageStaysUniform) {
    CheckUniform<uint32_t>(GetParam(), 0x80C03A17u);
    CheckUniform<uint32_t>(GetParam(), 0xFFFFFFFFu);
    CheckUniform<uint16_t>(GetParam(), uint16_t(0x8C3A));
    CheckUniform<uint16_t>(GetParam(), uint16_t(0x0000));
}

// Thin sources in exactly sized buffers: ASan reports any access outside them.
template <typename T> void CheckThin(const FilterCase& f, const std::vector<T>& palette) {
    std::mt19937 rng(7);
    for (auto [w, h] : {std::pair{1, 1}, {1, 2}, {2, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 2}}) {
        Image<T> src = RandomImage(w, h, palette, rng);
        Image<T> out = RunPacked(f, src);
        EXPECT_EQ(out.w, w * f.scale);
        // A 1x1 source gives copies of its texel.
        if (w == 1 && h == 1) {
            for (T p : out.px)
                EXPECT_EQ(p, src.px[0]) << f.name;
        }
    }
}

TEST_P(FilterProperties, ThinSourcesStayInsideTheirBuffers) {
    CheckThin<uint32_t>(GetParam(), {0xFF000000u, 0xFFFFFFFFu, 0x00FF0000u, 0xFF00FF00u});
    CheckThin<uint16_t>(GetParam(), {0xF000, 0xFFFF, 0x0F00, 0xF0F0});
}

// Pitches with padding: the padding of the destination stays untouched and the
// picture equals the packed run.
template <typename T> void CheckPitches(const FilterCase& f, const std::vector<T>& palette) {
    std::mt19937 rng(11);
    const T sentinel = T(0xA5A5A5A5u);
    for (auto [w, h] : {std::pair{1, 1}, {3, 1}, {5, 4}}) {
        Image<T> src = RandomImage(w, h, palette, rng);
        const int sp = w + 3, dw = w * f.scale, dpitch = dw + 5, dh = h * f.scale;
        std::vector<T> in(size_t(sp) * (h - 1) + w, sentinel);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                in[size_t(y) * sp + x] = src.at(x, y);
        std::vector<T> out(size_t(dpitch) * dh, sentinel);
        RunnerOf<T>(f)(in.data(), sp * int(sizeof(T)), out.data(), dpitch * int(sizeof(T)), w, h);
        Image<T> packed = RunPacked(f, src);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dpitch; ++x) {
                const T v = out[size_t(y) * dpitch + x];
                if (x < dw)
                    ASSERT_EQ(v, packed.at(x, y)) << f.name << " at " << x << "," << y;
                else
                    ASSERT_EQ(v, sentinel) << f.name << " padding written at " << x << "," << y;
            }
    }
}

TEST_P(FilterProperties, HonoursPitchesAndLeavesPaddingAlone) {
    CheckPitches<uint32_t>(GetParam(), {0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0xFF00FF00u});
    CheckPitches<uint16_t>(GetParam(), {0xF000, 0xFFFF, 0x8F00, 0xF0F0});
}

// The output of an image equals the crop of the output of that image padded by
// its own edge texels.
template <typename T> void CheckEdgeRepetition(const FilterCase& f, const std::vector<T>& palette) {
    std::mt19937 rng(5);
    const int pad = f.windowReach;
    for (auto [w, h] : {std::pair{1, 1}, {1, 4}, {4, 1}, {5, 6}}) {
        Image<T> src = RandomImage(w, h, palette, rng);
        Image<T> padded(w + 2 * pad, h + 2 * pad);
        for (int y = 0; y < padded.h; ++y)
            for (int x = 0; x < padded.w; ++x)
                padded.at(x, y) =
                    src.at(std::clamp(x - pad, 0, w - 1), std::clamp(y - pad, 0, h - 1));
        Image<T> out = RunPacked(f, src), big = RunPacked(f, padded);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                ASSERT_EQ(out.at(x, y), big.at(x + pad * f.scale, y + pad * f.scale))
                    << f.name << " " << w << "x" << h << " at " << x << "," << y;
    }
}

TEST_P(FilterProperties, EdgesRepeatTheEdgeTexels) {
    CheckEdgeRepetition<uint32_t>(GetParam(), {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0x00FF00FFu});
    CheckEdgeRepetition<uint16_t>(GetParam(), {0xF000, 0xFFFF, 0xFF00, 0x00F0, 0xF00F});
}

// Every one of the 256 neighbour configurations of a 3x3 image, with the
// differing neighbours drawn from two colours: the output commutes with the
// symmetries of the square.
template <typename T> void CheckSymmetries(const FilterCase& f, T centre, T other1, T other2) {
    for (int pattern = 0; pattern < 256; ++pattern) {
        for (int pairs : {0x00, 0x5A, 0xA5, 0x0F}) {
            Image<T> img(3, 3, centre);
            for (int k = 1; k <= 9; ++k)
                if (k != 5 && (pattern & kNeighbourBitOf[k]))
                    img.at(NX(k), NY(k)) = (pairs & kNeighbourBitOf[k]) ? other2 : other1;
            const Image<T> out = RunPacked(f, img);
            for (int g = 1; g < 8; ++g)
                ASSERT_EQ(RunPacked(f, Transform(img, g)), Transform(out, g))
                    << f.name << " pattern " << pattern << " symmetry " << g;
        }
    }
}

class SymmetricFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SymmetricFilter, SymmetriesOfTheSquare) {
    const FilterCase& f = GetParam();
    CheckSymmetries<uint32_t>(f, 0xFF808080u, 0xFFFFFFFFu, 0xFF000000u);
    CheckSymmetries<uint32_t>(f, 0xFFFF0000u, 0xFF0000FFu, 0x800000F0u);
    CheckSymmetries<uint16_t>(f, uint16_t(0xFF00), uint16_t(0xF00F), uint16_t(0x80F0));
    CheckSymmetries<uint16_t>(f, uint16_t(0xF888), uint16_t(0xFFFF), uint16_t(0xF000));
}

// Both depths decide alike on images drawn from a palette that both hold: the
// 32-bit output, narrowed to 4 bits per channel, equals the 16-bit output.
TEST_P(FilterProperties, BothDepthsMakeTheSameDecisions) {
    const FilterCase& f = GetParam();
    std::vector<uint16_t> palette;
    if (f.name == "HQ2x")
        palette = {0xFF00, 0xF00F, 0x8F00, 0x800F}; // pairs both colour tests judge alike
    else if (f.name == "HQ4x")
        palette = {0xF000, 0xF444, 0xF999, 0xFF00, 0xF0F0, 0xF00F, 0xFF80, 0xF123};
    else
        palette = {0xF000, 0xFFFF, 0x8F00, 0xF0F0, 0x000F, 0xF888, 0x7123};
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        Image<uint16_t> s16 = RandomImage<uint16_t>(6 + round % 3, 5 + round % 4, palette, rng);
        Image<uint32_t> s32(s16.w, s16.h);
        for (size_t i = 0; i < s16.px.size(); ++i)
            s32.px[i] = Expand4444(s16.px[i]);
        Image<uint16_t> o16 = RunPacked(f, s16);
        Image<uint32_t> o32 = RunPacked(f, s32);
        for (size_t i = 0; i < o16.px.size(); ++i)
            ASSERT_EQ(Reduce8888(o32.px[i]), o16.px[i])
                << f.name << " round " << round << " texel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllScalers, FilterProperties, ::testing::ValuesIn(AllFilters()),
                         [](const auto& info) { return info.param.name; });

std::vector<FilterCase> SymmetricFilters() {
    std::vector<FilterCase> out;
    for (const FilterCase& f : AllFilters())
        if (f.symmetric) out.push_back(f);
    return out;
}

// 2xSaI and LQ2xS (whose base colour is the first unflagged of w1 to w4) have no such symmetry.
INSTANTIATE_TEST_SUITE_P(SymmetricScalers, SymmetricFilter, ::testing::ValuesIn(SymmetricFilters()),
                         [](const auto& info) { return info.param.name; });

} // namespace
