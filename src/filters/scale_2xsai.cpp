// 2xSaI: each source texel becomes a 2x2 block chosen by exact equality tests
// in its clamped 4x4 window.
#include "filters/filters.h"
#include "filters/texel_blends.h"

namespace {

// Doubles an image by choosing four output texels for each source texel B1 from a window that
// starts one row and one column before it. The diagonals of the centre square B1, B2, C1, C2 steer
// the right-hand pair; if both match, Vote judges four outer pairs and the colour less common
// there wins. Vote gives -1 when m and n both equal p, 1 when both equal q instead, and 0
// otherwise. The exported functions fix the texel format and hand over pitches in bytes.
template <typename Texel> int32_t Vote(Texel p, Texel q, Texel m, Texel n) {
    int equalP = 0, equalQ = 0;
    if (m == p)
        ++equalP;
    else if (m == q)
        ++equalQ;
    if (n == p)
        ++equalP;
    else if (n == q)
        ++equalQ;
    return (equalP <= 1 ? 1 : 0) - (equalQ <= 1 ? 1 : 0);
}

// Supplies Scale2xSai with a texel type and its blends. Q31 leans towards s by passing it for
// three of the four operands.
struct Sai8888 {
    using Texel = uint32_t;
    static Texel Avg(Texel a, Texel b) { return Sai2xBlend11_8888(a, b); }
    static Texel Q31(Texel s, Texel t) { return Sai2xBlend1111_8888(s, s, s, t); }
};

struct Sai4444 {
    using Texel = uint16_t;
    static Texel Avg(Texel a, Texel b) { return Sai2xBlend11_4444(a, b); }
    static Texel Q31(Texel s, Texel t) { return Sai2xBlend1111_4444(s, s, s, t); }
};

// Both pitches are in bytes. The images must not overlap, because source rows up to y + 2 are
// still needed after output rows 2y and 2y + 1 are written.
template <class Ops>
void Scale2xSai(const typename Ops::Texel* src, int32_t srcPitch, typename Ops::Texel* dst,
                int32_t dstPitch, int32_t width, int32_t height) {
    using Texel = typename Ops::Texel;
    if (width <= 0 || height <= 0) return;
    // Rows outside the image repeat the edge row: with height 4, y = 3 asks for row 5 and gets row
    // 3.
    auto srcRow = [&](int32_t y) {
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return reinterpret_cast<const Texel*>(reinterpret_cast<const uint8_t*>(src) +
                                              static_cast<intptr_t>(y) * srcPitch);
    };
    auto col = [&](int32_t x) { return x < 0 ? 0 : (x >= width ? width - 1 : x); };
    for (int32_t y = 0; y < height; ++y) {
        const Texel* ra = srcRow(y - 1);
        const Texel* rb = srcRow(y);
        const Texel* rc = srcRow(y + 1);
        const Texel* rd = srcRow(y + 2);
        Texel* top = reinterpret_cast<Texel*>(reinterpret_cast<uint8_t*>(dst) +
                                              static_cast<intptr_t>(2 * y) * dstPitch);
        Texel* bottom = reinterpret_cast<Texel*>(reinterpret_cast<uint8_t*>(top) + dstPitch);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = col(x - 1), x1 = x, x2 = col(x + 1), x3 = col(x + 2);
            const Texel A0 = ra[x0], A1 = ra[x1], A2 = ra[x2], A3 = ra[x3];
            const Texel B0 = rb[x0], B1 = rb[x1], B2 = rb[x2], B3 = rb[x3];
            const Texel C0 = rc[x0], C1 = rc[x1], C2 = rc[x2], C3 = rc[x3];
            const Texel D0 = rd[x0], D1 = rd[x1], D2 = rd[x2], D3 = rd[x3];
            Texel tr, br, bl, tl;

            // Only the C1-B2 diagonal matches, so its colour fills both right-hand texels. Whole
            // texels are compared, so a difference in alpha alone counts.
            if (C1 == B2 && B1 != C2) {
                tr = br = C1;
            } else if (B1 == C2 && C1 != B2) {
                tr = br = B1;
            } else if (B1 == C2 && C1 == B2) {
                // Each pair lies beyond one corner of the centre square. With B2 passed as p, a
                // positive sum means more pairs made of B1, so B1 is taken as background and B2 is
                // kept: votes 1, 1, -1, 0 give r = 1 and B2.
                const int32_t r = Vote(B2, B1, C0, D1) + Vote(B2, B1, B0, A1) +
                                  Vote(B2, B1, D2, C3) + Vote(B2, B1, A2, B3);
                tr = br = r > 0 ? B2 : (r < 0 ? B1 : Ops::Avg(B1, B2));
            } else {
                // Neither diagonal matches. If one column of the square is uniform and its colour
                // steps sideways in row D, br leans towards that column; the D0 and D3 tests
                // reject a longer run along that row.
                if (B2 == C2 && C2 == D1 && C1 != D2 && C2 != D0)
                    br = Ops::Q31(C2, C1);
                else if (B1 == C1 && C1 == D2 && D1 != C2 && C1 != D3)
                    br = Ops::Q31(C1, C2);
                else
                    br = Ops::Avg(C1, C2);
                // The br tests reflected top to bottom: B swaps with C and A with D.
                if (B2 == C2 && B2 == A1 && B1 != A2 && B2 != A0)
                    tr = Ops::Q31(B2, B1);
                else if (B1 == C1 && B1 == A2 && A1 != B2 && B1 != A3)
                    tr = Ops::Q31(B1, B2);
                else
                    tr = Ops::Avg(B1, B2);
            }

            // bl stays C1 unless B1's colour passes it along row B and down one diagonal.
            if (B1 == C2 && C1 != B2 && B0 == B1 && B1 != D2)
                bl = Ops::Avg(C1, B1);
            else if (B1 == C0 && B2 == B1 && B0 != C1 && B1 != D0)
                bl = Ops::Avg(C1, B1);
            else
                bl = C1;

            // The bl tests reflected top to bottom, with B1 as the fallback.
            if (C1 == B2 && B1 != C2 && C0 == C1 && C1 != A2)
                tl = Ops::Avg(C1, B1);
            else if (B0 == C1 && C2 == C1 && C0 != B1 && C1 != A0)
                tl = Ops::Avg(C1, B1);
            else
                tl = B1;

            top[2 * x] = tl;
            top[2 * x + 1] = tr;
            bottom[2 * x] = bl;
            bottom[2 * x + 1] = br;
        }
    }
}

} // namespace

int32_t Sai2xVote8888(uint32_t p, uint32_t q, uint32_t m, uint32_t n) {
    return Vote(p, q, m, n);
}
int32_t Sai2xVote4444(uint16_t p, uint16_t q, uint16_t m, uint16_t n) {
    return Vote(p, q, m, n);
}

// One pitch, in texels, serves both images, and output rows are twice as long: pitch 256 steps
// 1024 bytes in the source and 2048 in the destination.
void Scale2xSai8888(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height,
                    int32_t pitch) {
    Scale2xSai<Sai8888>(src, pitch * 4, dst, 2 * pitch * 4, width, height);
}
void Scale2xSai4444(const uint16_t* src, uint16_t* dst, int32_t width, int32_t height,
                    int32_t pitch) {
    Scale2xSai<Sai4444>(src, pitch * 2, dst, 2 * pitch * 2, width, height);
}
// Pitches are already in bytes here and are passed on unscaled, unlike in the single-pitch
// overload.
void Scale2xSai8888(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Scale2xSai<Sai8888>(src, srcPitch, dst, dstPitch, width, height);
}
void Scale2xSai4444(const uint16_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch,
                    int32_t width, int32_t height) {
    Scale2xSai<Sai4444>(src, srcPitch, dst, dstPitch, width, height);
}
