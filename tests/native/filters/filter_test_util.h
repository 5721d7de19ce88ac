// Images, filter descriptors and helpers for the enhancement filter tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "filters/filters.h"

template <typename T> struct Image {
    int w = 0, h = 0;
    std::vector<T> px;
    Image() = default;
    Image(int width, int height, T fill = 0)
        : w(width), h(height), px(size_t(width) * height, fill) {}
    T& at(int x, int y) { return px[size_t(y) * w + x]; }
    T at(int x, int y) const { return px[size_t(y) * w + x]; }
    bool operator==(const Image& o) const { return w == o.w && h == o.h && px == o.px; }
};

// A scaler called with byte pitches (2xSaI and HQ4x are adapted to this form).
template <typename T>
using ScalerFn = std::function<void(const T* src, int32_t srcPitchBytes, T* dst,
                                    int32_t dstPitchBytes, int32_t w, int32_t h)>;

struct FilterCase {
    std::string name;
    int scale;
    ScalerFn<uint32_t> run8888;
    ScalerFn<uint16_t> run4444;
    bool symmetric;  // commutes with the eight symmetries of the square
    int windowReach; // how far the filter reads beyond a texel
};

std::vector<FilterCase> AllFilters();
inline void PrintTo(const FilterCase& f, std::ostream* os) {
    *os << f.name;
}

template <typename T> const ScalerFn<T>& RunnerOf(const FilterCase& f);
template <> inline const ScalerFn<uint32_t>& RunnerOf<uint32_t>(const FilterCase& f) {
    return f.run8888;
}
template <> inline const ScalerFn<uint16_t>& RunnerOf<uint16_t>(const FilterCase& f) {
    return f.run4444;
}

// Runs a filter over packed, exactly sized source and destination buffers.
template <typename T> Image<T> RunPacked(const FilterCase& f, const Image<T>& src) {
    Image<T> out(src.w * f.scale, src.h * f.scale);
    std::vector<T> in(src.px); // exact size: ASan catches reads past the end
    RunnerOf<T>(f)(in.data(), src.w * int(sizeof(T)), out.px.data(), out.w * int(sizeof(T)), src.w,
                   src.h);
    return out;
}

// The eight symmetries of the square: bit 0 mirror x, bit 1 mirror y, bit 2 transpose first.
template <typename T> Image<T> Transform(const Image<T>& in, int g) {
    const bool t = g & 4;
    Image<T> out(t ? in.h : in.w, t ? in.w : in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            int u = t ? y : x, v = t ? x : y;
            if (g & 1) u = out.w - 1 - u;
            if (g & 2) v = out.h - 1 - v;
            out.at(u, v) = in.at(x, y);
        }
    return out;
}

inline uint32_t Expand4444(uint16_t t) {
    return (uint32_t((t >> 12) & 0xF) << 28) | (uint32_t((t >> 8) & 0xF) << 20) |
           (uint32_t((t >> 4) & 0xF) << 12) | (uint32_t(t & 0xF) << 4);
}
inline uint16_t Reduce8888(uint32_t t) {
    return uint16_t(((t >> 28) & 0xF) << 12 | ((t >> 20) & 0xF) << 8 | ((t >> 12) & 0xF) << 4 |
                    ((t >> 4) & 0xF));
}

// Neighbour number k (1..9) of the centre of a 3x3 image.
inline int NX(int k) {
    return (k - 1) % 3;
}
inline int NY(int k) {
    return (k - 1) / 3;
}
inline const int kNeighbourBitOf[10] = {0, 0x01, 0x02, 0x04, 0x08, 0, 0x10, 0x20, 0x40, 0x80};

// A formula: weights of neighbours a, b, c over a power-of-two total, per channel, rounded down.
struct Fx {
    unsigned wa, wb, wc, total;
    int a, b, c;
};
inline Fx Copy(int k) {
    return {1, 0, 0, 1, k, k, k};
}
inline Fx B211(int a, int b, int c) {
    return {2, 1, 1, 4, a, b, c};
}
inline Fx B611(int a, int b, int c) {
    return {6, 1, 1, 8, a, b, c};
}
inline Fx B1411(int a, int b, int c) {
    return {14, 1, 1, 16, a, b, c};
}
inline Fx B332(int a, int b, int c) {
    return {3, 3, 2, 8, a, b, c};
}
inline Fx B521(int a, int b, int c) {
    return {5, 2, 1, 8, a, b, c};
}
inline Fx B31(int a, int b) {
    return {3, 1, 0, 4, a, b, b};
}
inline Fx B71(int a, int b) {
    return {7, 1, 0, 8, a, b, b};
}
inline Fx B53(int a, int b) {
    return {5, 3, 0, 8, a, b, b};
}
inline Fx B11(int a, int b) {
    return {1, 1, 0, 2, a, b, b};
}

inline uint32_t Eval(const Fx& f, const uint32_t* w) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t v = (f.wa * ((w[f.a] >> s) & 0xFF) + f.wb * ((w[f.b] >> s) & 0xFF) +
                            f.wc * ((w[f.c] >> s) & 0xFF)) /
                           f.total;
        out |= v << s;
    }
    return out;
}
