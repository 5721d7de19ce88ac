// Outputs of chosen neighbourhoods, worked out from the rule tables.
#include <gtest/gtest.h>

#include "filter_test_util.h"
#include "filters/texel_blends.h"

namespace {

// A 3x3 image whose centre has the given pattern: alike neighbours are close to
// the centre, flagged ones are near white, or near black where `dark` has their bit.
Image<uint32_t> Neighbourhood(int pattern, int dark, uint32_t* w) {
    // Fills `w` as well as the image: w[1] to w[9] hold the texels that the expected blends read,
    // so the caller must pass at least ten entries. w[0] is never written, and no table here uses
    // operand 0.
    Image<uint32_t> img(3, 3);
    for (int k = 1; k <= 9; ++k) {
        // Adding k makes each neighbour a different value, so an output that reads the wrong
        // operand can be told from the right one. The steps stay small enough to count as alike:
        // w9 is 0xFF808089 against a centre of 0xFF808080.
        uint32_t v = 0xFF808080u + (k == 5 ? 0 : k);
        if (k != 5 && (pattern & kNeighbourBitOf[k]))
            v = (dark & kNeighbourBitOf[k]) ? 0xFF000000u + k : 0xFFFFFFFFu - k;
        // Texel 5 is the centre at (1, 1). A `dark` bit matters only where `pattern` has it too,
        // so pattern 0x02 with dark 0x18 gives the same image as with dark 0.
        img.at(NX(k), NY(k)) = v;
        w[k] = v;
    }
    return img;
}

// The list is built on the first call and kept for the whole run, so the returned reference stays
// valid. An unknown name throws with that name as its text, so a misspelt filter fails the test
// instead of running another one.
const FilterCase& Filter(const std::string& name) {
    static const std::vector<FilterCase> all = AllFilters();
    for (const auto& f : all)
        if (f.name == name) return f;
    throw std::runtime_error(name);
}

// One table row: the neighbourhood to build and the four outputs it must give. The outputs are
// formulas over texel numbers, not colours, so the same row can be checked with light or dark
// operands.
struct Example2x {
    int pattern, dark;
    Fx ul, ur, ll, lr;
};

// Only the block of the centre texel is compared. At twice the size, texel (1, 1) covers outputs
// (2, 2) to (3, 3), and it is the one texel whose neighbours all lie inside the 3x3 image.
void Check2x(const std::string& filter, const std::vector<Example2x>& table) {
    for (const Example2x& e : table) {
        uint32_t w[10];
        // `w` is filled while this call's arguments are evaluated, so it is ready before Eval
        // reads it below.
        Image<uint32_t> out = RunPacked(Filter(filter), Neighbourhood(e.pattern, e.dark, w));
        EXPECT_EQ(out.at(2, 2), Eval(e.ul, w)) << filter << " pattern " << e.pattern << " UL";
        EXPECT_EQ(out.at(3, 2), Eval(e.ur, w)) << filter << " pattern " << e.pattern << " UR";
        EXPECT_EQ(out.at(2, 3), Eval(e.ll, w)) << filter << " pattern " << e.pattern << " LL";
        EXPECT_EQ(out.at(3, 3), Eval(e.lr, w)) << filter << " pattern " << e.pattern << " LR";
    }
}

// Rows that repeat a pattern with another `dark` value test the comparison between two flagged
// neighbours. In 0x0B, w2 and w4 are both near white, so the upper-left output blends them; with
// dark 0x08, w4 turns near black, the pair differs and the output is w5 alone. Dark 0x18 blackens
// w4 and w6 but leaves w2 and w8 white, so in 0x5A and 0xFF the pair at every corner is unequal.
TEST(Hq2xExamples, CompleteOutputsOfThePatternTable) {
    Check2x("HQ2x", {
                        {0x00, 0, B211(5, 2, 4), B211(5, 2, 6), B211(5, 4, 8), B211(5, 6, 8)},
                        {0x02, 0, B31(5, 1), B31(5, 3), B211(5, 4, 8), B211(5, 6, 8)},
                        {0x0B, 0, B211(5, 2, 4), B31(5, 3), B31(5, 7), B211(5, 6, 8)},
                        {0x0B, 0x08, Copy(5), B31(5, 3), B31(5, 7), B211(5, 6, 8)},
                        {0x5A, 0, B611(5, 2, 4), B611(5, 2, 6), B611(5, 4, 8), B611(5, 6, 8)},
                        {0x5A, 0x18, B31(5, 1), B31(5, 3), B31(5, 7), B31(5, 9)},
                        {0xCF, 0, B332(2, 4, 5), B521(5, 2, 6), B31(5, 7), B31(5, 6)},
                        {0xCF, 0x08, Copy(5), B31(5, 6), B31(5, 7), B31(5, 6)},
                        {0xFF, 0, B1411(5, 2, 4), B1411(5, 2, 6), B1411(5, 4, 8), B1411(5, 6, 8)},
                        {0xFF, 0x18, Copy(5), Copy(5), Copy(5), Copy(5)},
                        {0x12, 0, B31(5, 1), B211(5, 2, 6), B211(5, 8, 4), B31(5, 9)},
                        {0x12, 0x10, B31(5, 1), B31(5, 3), B211(5, 8, 4), B31(5, 9)},
                    });
}

// HQ2xS takes every pair as alike, so darkening some flagged neighbours changes nothing
// but the operands.
TEST(Hq2xSExamples, CompleteOutputsWithoutPairTests) {
    // 0x18 darkens w4 and w6, which puts one light and one dark texel in each corner's pair
    // wherever all four edge neighbours are flagged. HQ2x changes its rule for 0x5A in that case,
    // while the formulas here must hold for both values.
    for (int dark : {0x00, 0x18}) {
        Check2x("HQ2xS",
                {
                    {0x00, dark, B211(5, 2, 4), B211(5, 2, 6), B211(5, 4, 8), B211(5, 6, 8)},
                    {0x02, dark, B31(5, 1), B31(5, 3), B211(5, 4, 8), B211(5, 6, 8)},
                    {0x0A, dark, B211(5, 2, 4), B31(5, 3), B31(5, 7), B211(5, 6, 8)},
                    {0x0B, dark, B211(5, 2, 4), B31(5, 3), B31(5, 7), B211(5, 6, 8)},
                    {0x12, dark, B31(5, 1), B211(5, 2, 6), B211(5, 4, 8), B31(5, 9)},
                    {0x5A, dark, B611(5, 2, 4), B611(5, 2, 6), B611(5, 4, 8), B611(5, 6, 8)},
                    {0xCF, dark, B332(2, 4, 5), B521(5, 2, 6), B31(5, 7), B31(5, 6)},
                    {0xFF, dark, B1411(5, 2, 4), B1411(5, 2, 6), B1411(5, 4, 8), B1411(5, 6, 8)},
                });
    }
}

// These rows also show which texel stands in for the centre: w1 where it is alike, w3 where w1 is
// flagged but w3 is not (0x0B and 0xDB), and w5 in 0xFF, where all are flagged.
TEST(Lq2xSExamples, BaseColourAndRuleTable) {
    Check2x("LQ2xS", {
                         {0x00, 0, Copy(1), Copy(1), Copy(1), Copy(1)},
                         {0x0A, 0, B211(1, 2, 4), Copy(1), Copy(1), Copy(1)},
                         {0x0B, 0, B211(3, 2, 4), Copy(3), Copy(3), Copy(3)},
                         {0x0E, 0, B332(2, 4, 1), B31(1, 2), Copy(1), Copy(1)},
                         {0x2A, 0, B332(2, 4, 1), Copy(1), B31(1, 4), Copy(1)},
                         {0x1A, 0, B211(1, 2, 4), B211(1, 2, 6), Copy(1), Copy(1)},
                         {0x5A, 0, B611(1, 2, 4), B611(1, 2, 6), B611(1, 4, 8), B611(1, 6, 8)},
                         {0xDB, 0, B211(3, 2, 4), Copy(3), Copy(3), B211(3, 6, 8)},
                         {0xFF, 0, B1411(5, 2, 4), B1411(5, 2, 6), B1411(5, 4, 8), B1411(5, 6, 8)},
                         // Flagged edge neighbours that differ from each other are still blended.
                         {0x0A, 0x08, B211(1, 2, 4), Copy(1), Copy(1), Copy(1)},
                     });
}

TEST(Lq2xExamples, LoneTexelCornersUnequalNeighboursAlphaAndStraightEdges) {
    const FilterCase& lq = Filter("LQ2x");
    // Black among white: pattern 0xFF, (14 w5 + w2 + w4) / 16.
    Image<uint32_t> img(3, 3, 0xFFFFFFFFu);
    // Each colour channel gives (14 * 0 + 255 + 255) / 16 = 31, which is 0x1F. All eight
    // neighbours are white, so the four corners must come out equal.
    img.at(1, 1) = 0xFF000000u;
    Image<uint32_t> out = RunPacked(lq, img);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            EXPECT_EQ(out.at(x, y), 0xFF1F1F1Fu);

    // w1, w2, w4 white, the rest black: pattern 0x0B.
    Image<uint32_t> b(3, 3, 0xFF000000u);
    // The upper-left output weighs black twice against w2 and w4: (2 * 0 + 255 + 255) / 4 = 127,
    // or 0x7F. The other three outputs are plain copies of a black texel.
    b.at(0, 0) = b.at(1, 0) = b.at(0, 1) = 0xFFFFFFFFu;
    out = RunPacked(lq, b);
    EXPECT_EQ(out.at(2, 2), 0xFF7F7F7Fu);
    EXPECT_EQ(out.at(3, 2), 0xFF000000u);
    EXPECT_EQ(out.at(2, 3), 0xFF000000u);
    EXPECT_EQ(out.at(3, 3), 0xFF000000u);

    // w2 red and w4 green: flagged but unequal, so the texel stays w5; LQ2xS blends them.
    Image<uint32_t> c(3, 3, 0xFF000000u);
    c.at(1, 0) = 0xFFFF0000u;
    c.at(0, 1) = 0xFF00FF00u;
    out = RunPacked(lq, c);
    EXPECT_EQ(out.at(2, 2), 0xFF000000u);
    Image<uint32_t> cs = RunPacked(Filter("LQ2xS"), c);
    // LQ2xS: red and green have brightness 744 against 0, T = 325, both flagged; C is w1 (black).
    EXPECT_EQ(cs.at(2, 2), Hq2xBlend211_8888(0xFF000000u, 0xFFFF0000u, 0xFF00FF00u));

    // A texel differing only in alpha flags its neighbours.
    Image<uint32_t> d(3, 3, 0xFF000000u);
    // The colours are all black, yet the alpha difference alone flags all eight neighbours. That
    // is pattern 0xFF, hence the 14:1:1 weights in the expected value.
    d.at(1, 1) = 0x00000000u;
    out = RunPacked(lq, d);
    EXPECT_EQ(out.at(2, 2), Hq2xBlend1411_8888(0x00000000u, 0xFF000000u, 0xFF000000u));

    // A straight boundary is reproduced without blends.
    Image<uint32_t> e(4, 4, 0xFF0000FFu);
    for (int y = 0; y < 4; ++y)
        e.at(2, y) = e.at(3, y) = 0xFFFFFF00u;
    out = RunPacked(lq, e);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out.at(x, y), x < 4 ? 0xFF0000FFu : 0xFFFFFF00u);
}

// The faint blue sets no bit, so the pattern is 0 and LQ2xS copies w1 into the whole block. For
// the blue texel w1 is the black one to its left, so the blue vanishes from the output altogether.
TEST(Lq2xSExamples, OneRowBelowTheThreshold) {
    Image<uint32_t> row(2, 1);
    row.at(0, 0) = 0xFF000000u;
    row.at(1, 0) = 0xFF000008u;
    Image<uint32_t> out = RunPacked(Filter("LQ2xS"), row);
    for (uint32_t p : out.px)
        EXPECT_EQ(p, 0xFF000000u);
}

TEST(Hq2xSExamples, BrightnessDecides) {
    // Full red among full green: same brightness, pattern 0.
    Image<uint32_t> img(3, 3, 0xFF00FF00u);
    // Pattern 0 weighs the centre twice: red is 2 * 255 / 4 = 127 and green is (255 + 255) / 4 =
    // 127, which makes 0x7F in both channels.
    img.at(1, 1) = 0xFFFF0000u;
    Image<uint32_t> out = RunPacked(Filter("HQ2xS"), img);
    EXPECT_EQ(out.at(2, 2), 0xFF7F7F00u);

    // Threshold: blue 0x08 gives spread 16 (T 7, pattern 0); green 0x08 gives T 10.
    Image<uint32_t> t(3, 3, 0xFF000000u);
    t.at(2, 1) = 0xFF000008u; // w6
    out = RunPacked(Filter("HQ2xS"), t);
    // With the bit clear, w6 has a quarter of the weight and leaves a blue of 8 / 4 = 2. A set bit
    // would drop w6 and give plain black, so this value tells the two cases apart.
    EXPECT_EQ(out.at(3, 2), Hq2xBlend211_8888(0xFF000000u, 0xFF000000u, 0xFF000008u));
    t.at(2, 1) = 0xFF000800u;
    out = RunPacked(Filter("HQ2xS"), t);
    // Pattern 0x10: upper-right is (3 w5 + w3) / 4 = w5.
    EXPECT_EQ(out.at(3, 2), 0xFF000000u);

    // 16-bit: blue nibble 1 among black gives T 14 and sets the bit.
    Image<uint16_t> s(3, 3, 0xF000);
    s.at(2, 1) = 0xF001;
    Image<uint16_t> o16 = RunPacked(Filter("HQ2xS"), s);
    EXPECT_EQ(o16.at(3, 2), 0xF000);
    Image<uint16_t> flat = RunPacked(Filter("HQ2x"), s); // for contrast: HQ2x blends it in
    EXPECT_EQ(flat.at(3, 2), Hq2xBlend211_4444(0xF000, 0xF000, 0xF001));
}

TEST(Hq2xExamples, ColourTests) {
    struct C32 {
        uint32_t a, b;
        int32_t differ;
    };
    // A grey step of 0x40 is still alike and 0x41 is not, so the limit itself counts as alike. The
    // last pair differs only in alpha, which this test ignores.
    for (const C32& c : std::vector<C32>{{0xFF404040, 0xFF000000, 0},
                                         {0xFF414141, 0xFF000000, 1},
                                         {0xFF808080, 0xFF878787, 0},
                                         {0xFFFF0000, 0xFF000000, 1},
                                         {0x00123456, 0xFF123456, 0}})
        EXPECT_EQ(Hq2xDiffers8888(c.a, c.b), c.differ) << std::hex << c.a << " " << c.b;
    struct C16 {
        uint16_t a, b;
        int32_t differ;
    };
    // At 16 bits even black and white are alike here, as are red and black. Red against blue and
    // green against magenta do differ, so opposite hues count where brightness alone does not.
    for (const C16& c : std::vector<C16>{{0xF000, 0xFFFF, 0},
                                         {0xFF00, 0xF00F, 1},
                                         {0xF0F0, 0xFF0F, 1},
                                         {0xFF00, 0xF000, 0},
                                         {0x0123, 0xF123, 0}})
        EXPECT_EQ(Hq2xDiffers4444(c.a, c.b), c.differ) << std::hex << c.a << " " << c.b;
}

// Because the 16-bit test finds black and white alike, the pattern is 0 and the centre gets the
// 2:1:1 blend. The same picture at 32 bits would be pattern 0xFF with weights 14:1:1.
TEST(Hq2xExamples, BlackAndWhiteBlendAtSixteenBits) {
    Image<uint16_t> img(3, 3, 0xFFFF);
    img.at(1, 1) = 0xF000;
    Image<uint16_t> out = RunPacked(Filter("HQ2x"), img);
    EXPECT_EQ(out.at(2, 2), Hq2xBlend211_4444(0xF000, 0xFFFF, 0xFFFF));
}

// The sixteen outputs run row by row: p[i] belongs to row i / 4 and column i % 4 of the block.
struct Example4x {
    int pattern, dark;
    Fx p[16];
};

// The two 0x0A rows differ only in p[0], p[1], p[4] and p[5], the quarter next to w2 and w4. When
// those two are alike they are blended there, and when w4 is dark the quarter leans on w1 instead.
TEST(Hq4xExamples, PatternsZeroAndTen) {
    const std::vector<Example4x> table = {
        {0x00,
         0,
         {B211(5, 2, 4), B521(5, 2, 4), B521(5, 2, 6), B211(5, 2, 6), B521(5, 4, 2), B611(5, 4, 2),
          B611(5, 6, 2), B521(5, 6, 2), B521(5, 4, 8), B611(5, 4, 8), B611(5, 6, 8), B521(5, 6, 8),
          B211(5, 8, 4), B521(5, 8, 4), B521(5, 8, 6), B211(5, 8, 6)}},
        {0x0A,
         0x08,
         {B53(5, 1), B31(5, 1), B31(5, 3), B53(5, 3), B31(5, 1), B71(5, 1), B71(5, 3),
          B521(5, 6, 3), B31(5, 7), B71(5, 7), B611(5, 6, 8), B521(5, 6, 8), B53(5, 7),
          B521(5, 8, 7), B521(5, 8, 6), B211(5, 8, 6)}},
        {0x0A,
         0,
         {B11(2, 4), B11(2, 5), B31(5, 3), B53(5, 3), B11(4, 5), Copy(5), B71(5, 3), B521(5, 6, 3),
          B31(5, 7), B71(5, 7), B611(5, 6, 8), B521(5, 6, 8), B53(5, 7), B521(5, 8, 7),
          B521(5, 8, 6), B211(5, 8, 6)}},
    };
    for (const Example4x& e : table) {
        uint32_t w[10];
        // At four times the size the centre texel's block starts at (4, 4). For i = 6 the output
        // compared is (6, 5), row 1 and column 2.
        Image<uint32_t> out = RunPacked(Filter("HQ4x"), Neighbourhood(e.pattern, e.dark, w));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out.at(4 + i % 4, 4 + i / 4), Eval(e.p[i], w))
                << "pattern " << e.pattern << " P(" << i / 4 << "," << i % 4 << ")";
    }
}

TEST(Hq4xExamples, YuvAndColourTests) {
    EXPECT_EQ(Hq4xRgbToYuv8888(0xFFFFFFFF), 0xFFBF8080u);
    // The bytes after alpha are Y, U and V, with U and V centred on 0x80. Red gives Y = 255 / 4 =
    // 63 and U = 128 + 63 = 0xBF. V is 128 - 255 / 8, where -31.875 goes down to -32 and leaves
    // 0x60.
    EXPECT_EQ(Hq4xRgbToYuv8888(0xFFFF0000), 0xFF3FBF60u);
    // One step of red shows the rounding best: -1 / 8 goes down to -1, not to 0, so V is 0x7F
    // while Y and U do not move.
    EXPECT_EQ(Hq4xRgbToYuv8888(0xFF010000), 0xFF00807Fu);
    struct C {
        uint32_t a, b;
        bool differ;
    };
    // Each pair of rows brackets one limit: differences of 48 in Y, 7 in U, 6 in V and 32 in alpha
    // are still alike, and one more is not. Unlike the HQ2x test, this one counts alpha.
    for (const C& c : std::vector<C>{
             {0xFF000000, 0xFF404040, false}, // Y 48
             {0xFF000000, 0xFF424242, true},  // Y 49
             {0xFF000000, 0xFF1C0000, false}, // U 7 (V 4)
             {0xFF000000, 0xFF200000, true},  // U 8
             {0xFF000000, 0xFF001B00, false}, // V 6
             {0xFF000000, 0xFF001C00, true},  // V 7
             {0xFF000000, 0xDF000000, false}, // alpha 32
             {0xFF000000, 0xDE000000, true},  // alpha 33
             {0xFF123456, 0x00123456, true},
             {0x12345678, 0x12345678, false},
         }) {
        EXPECT_EQ(Hq4xDiffers8888(c.a, c.b), c.differ) << std::hex << c.a << " " << c.b;
        // The comparison must not depend on which texel comes first, so every pair is also run the
        // other way round.
        EXPECT_EQ(Hq4xDiffers8888(c.b, c.a), c.differ) << std::hex << c.b << " " << c.a;
    }
}

TEST(Hq4xExamples, SixteenBitTableAndColourTest) {
    BuildHq4xYuvTable();
    EXPECT_EQ(g_hq4xYuvTableBuilt, 1);
    EXPECT_EQ(g_hq4xYuvTable[0x000], 0x008080u);
    // White is 0xB4 here and not 0xBF because a nibble widens to 0xF0, not 0xFF: 3 * 240 / 4 =
    // 180.
    EXPECT_EQ(g_hq4xYuvTable[0xFFF], 0xB48080u);
    EXPECT_EQ(g_hq4xYuvTable[0xF00], 0x3CBC62u);
    EXPECT_EQ(g_hq4xYuvTable[0x0F0], 0x3C80BCu);
    EXPECT_EQ(g_hq4xYuvTable[0x00F], 0x3C4462u);
    // Every entry equals the 32-bit conversion of the widened colour.
    for (uint32_t i = 0; i < 4096; ++i) {
        const uint32_t t = ((i >> 8) & 0xF) << 20 | ((i >> 4) & 0xF) << 12 | (i & 0xF) << 4;
        // ASSERT stops at the first bad entry, since one wrong formula would otherwise report up
        // to 4096 failures.
        ASSERT_EQ(g_hq4xYuvTable[i], Hq4xRgbToYuv8888(t)) << i;
    }
    uint32_t copy[4096];
    std::memcpy(copy, g_hq4xYuvTable, sizeof copy);
    g_hq4xYuvTable[5] ^= 1; // a second build must not rewrite the table
    BuildHq4xYuvTable();
    EXPECT_NE(g_hq4xYuvTable[5], copy[5]);
    // The table is global, so the damaged entry has to be put back before the comparisons below
    // and any later test use it.
    g_hq4xYuvTable[5] = copy[5];

    struct C {
        uint16_t a, b;
        bool differ;
    };
    // One nibble step is 16 in a channel. 0x0444 has Y = 3 * 64 / 4 = 48 and is alike to black,
    // while 0x0555 has 60 and is not. In 0x0202 red and blue cancel in U, so only V, at -64 / 8 =
    // -8, sets it apart. Alpha does not count at 16 bits.
    for (const C& c : std::vector<C>{{0x0000, 0x0444, false},
                                     {0x0444, 0x0888, false},
                                     {0x0000, 0x0555, true},
                                     {0x0100, 0x0000, false},
                                     {0x0200, 0x0000, true},
                                     {0x0010, 0x0000, false},
                                     {0x0020, 0x0000, true},
                                     {0x0001, 0x0000, false},
                                     {0x0002, 0x0000, true},
                                     {0x0101, 0x0000, false},
                                     {0x0202, 0x0000, true},
                                     {0xF000, 0x0000, false},
                                     {0x1234, 0xF234, false}}) {
        EXPECT_EQ(Hq4xDiffers4444(c.a, c.b), c.differ) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(Hq4xDiffers4444(c.b, c.a), c.differ) << std::hex << c.b << " " << c.a;
    }
}

TEST(Hq4xExamples, AlphaOnlyTexturesAreSmoothedByPatternZero) {
    BuildHq4xYuvTable();
    // All nine texels share the colour 0x888 and differ only in alpha, which the 16-bit test
    // ignores. No bit is set, so the first output is the 2:1:1 blend of w5, w2 and w4, and the
    // alpha step is softened.
    Image<uint16_t> img(3, 3, 0x0888);
    img.at(1, 0) = 0xF888;
    img.at(0, 1) = 0x8888;
    Image<uint16_t> out = RunPacked(Filter("HQ4x"), img);
    uint16_t expect;
    Hq4xBlend211_4444(&expect, 0x0888, 0xF888, 0x8888);
    EXPECT_EQ(out.at(4, 4), expect);
}

TEST(Sai2xExamples, CheckerboardSingleTexelAndVotes) {
    // The two colours differ in alpha as well, so a blend that mishandled that channel would show.
    const uint32_t X = 0xFF102030, Y = 0x80F0E0D0;
    Image<uint32_t> board(2, 2);
    board.at(0, 0) = board.at(1, 1) = X;
    board.at(1, 0) = board.at(0, 1) = Y;
    Image<uint32_t> out = RunPacked(Filter("2xSaI"), board);
    EXPECT_EQ(out.at(0, 0), X);
    EXPECT_EQ(out.at(1, 0), Sai2xBlend11_8888(X, Y));
    EXPECT_EQ(out.at(0, 1), Y);
    EXPECT_EQ(out.at(1, 1), Sai2xBlend11_8888(X, Y));
    Image<uint16_t> board16(2, 2);
    board16.at(0, 0) = board16.at(1, 1) = 0xF123;
    board16.at(1, 0) = board16.at(0, 1) = 0x8FED;
    Image<uint16_t> out16 = RunPacked(Filter("2xSaI"), board16);
    EXPECT_EQ(out16.at(0, 0), 0xF123);
    EXPECT_EQ(out16.at(1, 0), Sai2xBlend11_4444(0xF123, 0x8FED));
    EXPECT_EQ(out16.at(0, 1), 0x8FED);
    EXPECT_EQ(out16.at(1, 1), Sai2xBlend11_4444(0xF123, 0x8FED));

    Image<uint32_t> field(3, 3, Y);
    // The lone texel spreads to its own upper-left output and to the lower-left output of the
    // block above, since that position takes the texel below. Its other three outputs take the
    // surrounding colour.
    field.at(1, 1) = X;
    out = RunPacked(Filter("2xSaI"), field);
    EXPECT_EQ(out.at(2, 2), X);
    EXPECT_EQ(out.at(3, 2), Y);
    EXPECT_EQ(out.at(2, 3), Y);
    EXPECT_EQ(out.at(3, 3), Y);
    EXPECT_EQ(out.at(2, 1), X); // BL of the block above

    // The vote needs both of the last two values to match the same candidate: -1 for the first, 1
    // for the second. A split, or a single match as in (3, 2), gives 0.
    EXPECT_EQ(Sai2xVote8888(1, 2, 1, 1), -1);
    EXPECT_EQ(Sai2xVote8888(1, 2, 2, 2), 1);
    EXPECT_EQ(Sai2xVote8888(1, 2, 1, 2), 0);
    EXPECT_EQ(Sai2xVote8888(1, 2, 3, 2), 0);
    EXPECT_EQ(Sai2xVote4444(1, 2, 2, 2), 1);
    EXPECT_EQ(Sai2xVote4444(1, 2, 1, 1), -1);
}

TEST(Sai2xExamples, PackedEntryPointUsesTexelPitch) {
    const uint32_t src[6] = {1, 2, 3, 4, 5, 6}; // 3x2
    uint32_t a[24], b[24];
    Scale2xSai8888(src, a, 3, 2, 3);
    // This overload takes its pitches in bytes: 3 texels * 4 = 12 for the source and 6 * 4 = 24
    // for the doubled output. The 16-bit call below halves both.
    Scale2xSai8888(src, 12, b, 24, 3, 2);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 24), std::vector<uint32_t>(b, b + 24));
    const uint16_t s16[6] = {1, 2, 3, 4, 5, 6};
    uint16_t c[24], d[24];
    Scale2xSai4444(s16, c, 3, 2, 3);
    Scale2xSai4444(s16, 6, d, 12, 3, 2);
    EXPECT_EQ(std::vector<uint16_t>(c, c + 24), std::vector<uint16_t>(d, d + 24));
}

TEST(FilterBitDepth, StoredByTheSetter) {
    SetFilterBitDepth(16);
    EXPECT_EQ(g_filterBitDepth, 16);
    SetFilterBitDepth(32);
    EXPECT_EQ(g_filterBitDepth, 32);
}

} // namespace
