// The lane-packed texel blends against the per-channel floor formula.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "filters/texel_blends.h"

namespace {

// Weights of one blend over their total. In every row of the tables below w1 + w2 + w3 equals
// total, which keeps the mean inside the channel range. A two-operand blend has w3 = 0, so the
// reference ignores its third operand.
struct Weights {
    const char* name;
    unsigned w1, w2, w3, total;
};

// Per-channel reference: floor of the weighted mean of each channel.
uint32_t Reference(const Weights& k, uint32_t a, uint32_t b, uint32_t c, int bits, int lanes) {
    // bits must stay below 32, where the shift would be undefined; the tests pass 4 (mask 0xF) and
    // 8 (mask 0xFF).
    const uint32_t mask = (1u << bits) - 1;
    uint32_t out = 0;
    for (int l = 0; l < lanes; ++l) {
        const int s = l * bits;
        // Each channel is moved down to bit 0 before weighting, so the sum has room to grow: at
        // most 16 * 255 = 4080 here. The unsigned division drops the fraction.
        const uint32_t v =
            (k.w1 * ((a >> s) & mask) + k.w2 * ((b >> s) & mask) + k.w3 * ((c >> s) & mask)) /
            k.total;
        // With weights that add up to total, v cannot exceed mask, so the OR leaves the other
        // lanes alone.
        out |= v << s;
    }
    return out;
}

using Blend16 = std::function<uint16_t(uint16_t, uint16_t, uint16_t)>;
using Blend32 = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;

// The Hq4x blends store their result through a pointer. These overloads return it instead, so that
// such blends fit Blend16 and Blend32; the operand count selects the overload.
uint16_t Out16(void (*f)(uint16_t*, uint16_t, uint16_t), uint16_t a, uint16_t b) {
    // o has no initial value, so f must write the whole texel and not merge into what was there.
    uint16_t o;
    f(&o, a, b);
    return o;
}
uint16_t Out16(void (*f)(uint16_t*, uint16_t, uint16_t, uint16_t), uint16_t a, uint16_t b,
               uint16_t c) {
    uint16_t o;
    f(&o, a, b, c);
    return o;
}
uint32_t Out32(void (*f)(uint32_t*, uint32_t, uint32_t), uint32_t a, uint32_t b) {
    uint32_t o;
    f(&o, a, b);
    return o;
}
uint32_t Out32(void (*f)(uint32_t*, uint32_t, uint32_t, uint32_t), uint32_t a, uint32_t b,
               uint32_t c) {
    uint32_t o;
    f(&o, a, b, c);
    return o;
}

struct Case16 {
    Weights k;
    Blend16 f;
};

// Operand order must follow the weights: w1 belongs to a, w2 to b, w3 to c. Lambdas adapt blends
// of another shape: the two-operand ones drop the third argument, and Sai2xBlend1111 takes four
// texels of equal weight, so passing a three times gives 3:1.
std::vector<Case16> Blends16() {
    return {
        {{"Hq2x521", 5, 2, 1, 8}, Hq2xBlend521_4444},
        {{"Hq2x332", 3, 3, 2, 8}, Hq2xBlend332_4444},
        {{"Hq2x611", 6, 1, 1, 8}, Hq2xBlend611_4444},
        {{"Hq2x211", 2, 1, 1, 4}, Hq2xBlend211_4444},
        {{"Hq2x31", 3, 1, 0, 4},
         [](uint16_t a, uint16_t b, uint16_t) { return Hq2xBlend31_4444(a, b); }},
        {{"Hq2x1411", 14, 1, 1, 16}, Hq2xBlend1411_4444},
        {{"Hq4x31", 3, 1, 0, 4},
         [](uint16_t a, uint16_t b, uint16_t) { return Out16(Hq4xBlend31_4444, a, b); }},
        {{"Hq4x211", 2, 1, 1, 4},
         [](uint16_t a, uint16_t b, uint16_t c) { return Out16(Hq4xBlend211_4444, a, b, c); }},
        {{"Hq4x71", 7, 1, 0, 8},
         [](uint16_t a, uint16_t b, uint16_t) { return Out16(Hq4xBlend71_4444, a, b); }},
        {{"Hq4x11", 1, 1, 0, 2},
         [](uint16_t a, uint16_t b, uint16_t) { return Out16(Hq4xBlend11_4444, a, b); }},
        {{"Hq4x521", 5, 2, 1, 8},
         [](uint16_t a, uint16_t b, uint16_t c) { return Out16(Hq4xBlend521_4444, a, b, c); }},
        {{"Hq4x611", 6, 1, 1, 8},
         [](uint16_t a, uint16_t b, uint16_t c) { return Out16(Hq4xBlend611_4444, a, b, c); }},
        {{"Hq4x53", 5, 3, 0, 8},
         [](uint16_t a, uint16_t b, uint16_t) { return Out16(Hq4xBlend53_4444, a, b); }},
        {{"Sai11", 1, 1, 0, 2},
         [](uint16_t a, uint16_t b, uint16_t) { return Sai2xBlend11_4444(a, b); }},
        {{"Sai1111", 3, 1, 0, 4},
         [](uint16_t a, uint16_t b, uint16_t) { return Sai2xBlend1111_4444(a, a, a, b); }},
    };
}

// Every operand triple in every 4-bit lane, with random values in the other lanes.
TEST(TexelBlends16, EveryChannelTripleMatchesTheFloorFormula) {
    // A fixed seed makes a failure repeatable, which matters because the message omits the random
    // lanes.
    std::mt19937 rng(1);
    for (const Case16& c : Blends16()) {
        for (int lane = 0; lane < 4; ++lane) {
            const int s = lane * 4;
            // Clears just the lane under test; for lane 1, s is 4 and keep is 0xFF0F.
            const uint16_t keep = uint16_t(~(0xF << s));
            for (uint32_t x = 0; x < 16; ++x)
                for (uint32_t y = 0; y < 16; ++y)
                    for (uint32_t z = 0; z < 16; ++z) {
                        // The noise in the other lanes exposes a carry or a lost bit that crosses
                        // a lane boundary, which zeros there could hide.
                        const uint16_t a = uint16_t((rng() & keep) | (x << s));
                        const uint16_t b = uint16_t((rng() & keep) | (y << s));
                        const uint16_t cc = uint16_t((rng() & keep) | (z << s));
                        // The whole texel is compared, so the noisy lanes are checked as well as
                        // the swept one.
                        ASSERT_EQ(c.f(a, b, cc), Reference(c.k, a, b, cc, 4, 4))
                            << c.k.name << " lane " << lane << " " << x << "," << y << "," << z;
                    }
        }
    }
}

struct Case32 {
    Weights k;
    Blend32 f;
};

// The same blends and weights as Blends16, at 8 bits per channel. A blend added to one list needs
// its row in the other to be tested at both depths.
std::vector<Case32> Blends32() {
    return {
        {{"Hq2x521", 5, 2, 1, 8}, Hq2xBlend521_8888},
        {{"Hq2x332", 3, 3, 2, 8}, Hq2xBlend332_8888},
        {{"Hq2x611", 6, 1, 1, 8}, Hq2xBlend611_8888},
        {{"Hq2x211", 2, 1, 1, 4}, Hq2xBlend211_8888},
        {{"Hq2x31", 3, 1, 0, 4},
         [](uint32_t a, uint32_t b, uint32_t) { return Hq2xBlend31_8888(a, b); }},
        {{"Hq2x1411", 14, 1, 1, 16}, Hq2xBlend1411_8888},
        {{"Hq4x31", 3, 1, 0, 4},
         [](uint32_t a, uint32_t b, uint32_t) { return Out32(Hq4xBlend31_8888, a, b); }},
        {{"Hq4x211", 2, 1, 1, 4},
         [](uint32_t a, uint32_t b, uint32_t c) { return Out32(Hq4xBlend211_8888, a, b, c); }},
        {{"Hq4x71", 7, 1, 0, 8},
         [](uint32_t a, uint32_t b, uint32_t) { return Out32(Hq4xBlend71_8888, a, b); }},
        {{"Hq4x11", 1, 1, 0, 2},
         [](uint32_t a, uint32_t b, uint32_t) { return Out32(Hq4xBlend11_8888, a, b); }},
        {{"Hq4x521", 5, 2, 1, 8},
         [](uint32_t a, uint32_t b, uint32_t c) { return Out32(Hq4xBlend521_8888, a, b, c); }},
        {{"Hq4x611", 6, 1, 1, 8},
         [](uint32_t a, uint32_t b, uint32_t c) { return Out32(Hq4xBlend611_8888, a, b, c); }},
        {{"Hq4x53", 5, 3, 0, 8},
         [](uint32_t a, uint32_t b, uint32_t) { return Out32(Hq4xBlend53_8888, a, b); }},
        {{"Sai11", 1, 1, 0, 2},
         [](uint32_t a, uint32_t b, uint32_t) { return Sai2xBlend11_8888(a, b); }},
        {{"Sai1111", 3, 1, 0, 4},
         [](uint32_t a, uint32_t b, uint32_t) { return Sai2xBlend1111_8888(a, a, a, b); }},
    };
}

// Sweeping one 8-bit lane would take 2^24 triples per blend, against 4096 at 4 bits, so this test
// combines boundary values with random samples.
TEST(TexelBlends32, ExtremesAndRandomTexelsMatchTheFloorFormula) {
    // Full lanes beside empty ones provoke carries between lanes; 0x7F/0x80 and 0x01/0xFE sit at
    // the top and bottom bits, where masks and rounding go wrong first.
    const uint32_t extremes[] = {0x00000000, 0xFFFFFFFF, 0xFF00FF00, 0x00FF00FF,
                                 0x80808080, 0x7F7F7F7F, 0x01010101, 0xFEFEFEFE};
    std::mt19937 rng(2);
    for (const Case32& c : Blends32()) {
        for (uint32_t a : extremes)
            for (uint32_t b : extremes)
                for (uint32_t d : extremes)
                    ASSERT_EQ(c.f(a, b, d), Reference(c.k, a, b, d, 8, 4)) << c.k.name;
        for (int i = 0; i < 20000; ++i) {
            // The declarators are evaluated in order, so the draws always go to a, b, d. The
            // generator runs on from blend to blend, so reordering the list changes the samples.
            const uint32_t a = rng(), b = rng(), d = rng();
            ASSERT_EQ(c.f(a, b, d), Reference(c.k, a, b, d, 8, 4)) << c.k.name;
        }
    }
}

TEST(TexelBlends, WorkedExamples) {
    EXPECT_EQ(Hq2xBlend611_4444(0x1234, 0x1234, 0x1234), 0x1234);
    EXPECT_EQ(Hq2xBlend332_8888(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
    // 3 * 3 / 4 = 2.25, rounded down to 2.
    EXPECT_EQ(Hq2xBlend31_8888(0x00000003, 0x00000000), 0x00000002u);
    // The top lane: 3 * 255 / 4 = 191.25 gives 0xBF, with no overflow out of bit 31.
    EXPECT_EQ(Hq2xBlend31_8888(0xFF000000, 0x00000000), 0xBF000000u);
    // 14 * 15 / 16 = 13.125 gives 0xD in each lane.
    EXPECT_EQ(Hq2xBlend1411_4444(0xFFFF, 0x0000, 0x0000), 0xDDDD);
    // Lanes alternate between 2 * 15 / 8 = 3 and 5 * 15 / 8 = 9.
    EXPECT_EQ(Hq2xBlend521_4444(0x0F0F, 0xF0F0, 0x0000), 0x3939);
    // From the top lane: (5 * 128 + 255) / 8 = 111 (0x6F), then 1530 / 8 = 191, 575 / 8 = 71 and
    // 415 / 8 = 51.
    EXPECT_EQ(Hq2xBlend521_8888(0x80FF4020, 0x00000000, 0xFFFFFFFF), 0x6FBF4733u);
    EXPECT_EQ(Sai2xBlend11_8888(0x00000003, 0x00000001), 0x00000002u);
    // Half of 1 rounds down to 0, and the lost bit must not appear as 8 in the lane below.
    EXPECT_EQ(Sai2xBlend11_4444(0x1000, 0x0000), 0x0000);

    EXPECT_EQ(Out32(Hq4xBlend31_8888, 0xFFFFFFFF, 0), 0xBFBFBFBFu);
    EXPECT_EQ(Out32(Hq4xBlend71_8888, 0xFFFFFFFF, 0), 0xDFDFDFDFu);
    EXPECT_EQ(Out32(Hq4xBlend53_8888, 0xFFFFFFFF, 0), 0x9F9F9F9Fu);
    EXPECT_EQ(Out32(Hq4xBlend11_8888, 0xFFFFFFFF, 0), 0x7F7F7F7Fu);
    EXPECT_EQ(Out32(Hq4xBlend211_8888, 0xFFFFFFFF, 0, 0), 0x7F7F7F7Fu);
    EXPECT_EQ(Out32(Hq4xBlend521_8888, 0xFFFFFFFF, 0, 0), 0x9F9F9F9Fu);
    EXPECT_EQ(Out32(Hq4xBlend611_8888, 0xFFFFFFFF, 0, 0), 0xBFBFBFBFu);

    EXPECT_EQ(Out16(Hq4xBlend31_4444, 0xF000, 0x0000), 0xB000);
    EXPECT_EQ(Out16(Hq4xBlend71_4444, 0xFFFF, 0x0000), 0xDDDD);
    EXPECT_EQ(Out16(Hq4xBlend11_4444, 0xF0F0, 0x0F0F), 0x7777);
    EXPECT_EQ(Out16(Hq4xBlend521_4444, 0xFFFF, 0x0000, 0x0000), 0x9999);
    // The two light weights together: (15 + 15) / 8 = 3. Rounding each term separately would give
    // 1 + 1 = 2.
    EXPECT_EQ(Out16(Hq4xBlend611_4444, 0x0000, 0xFFFF, 0xFFFF), 0x3333);
    EXPECT_EQ(Out16(Hq4xBlend211_4444, 0x0000, 0xFFFF, 0x0000), 0x3333);
    // 5 * 1 / 8 is below one, so the lane becomes 0.
    EXPECT_EQ(Out16(Hq4xBlend53_4444, 0x1111, 0x0000), 0x0000);
    EXPECT_EQ(Out16(Hq4xBlend53_4444, 0x0000, 0xFFFF), 0x5555);
}

// Since the weights add up to total, total * t / total is exactly t. A blend that rounds its terms
// separately would darken flat areas.
TEST(TexelBlends, EqualArgumentsReturnTheTexel) {
    for (uint32_t t : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80FF017Fu})
        for (const Case32& c : Blends32())
            EXPECT_EQ(c.f(t, t, t), t) << c.k.name;
    for (uint16_t t : {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0x1234), uint16_t(0x8F17)})
        for (const Case16& c : Blends16())
            EXPECT_EQ(c.f(t, t, t), t) << c.k.name;
}

} // namespace
