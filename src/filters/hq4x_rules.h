// The HQ4x rule table: the quadrant forms, joins and corner choices of the
// top-left quadrant as data, the other quadrants by mirroring, expanded into 16
// output rules per pattern.
#pragma once

#include <array>
#include <cstdint>

#include "filters/texel_ops.h"

// Works out at compile time, for each of the 256 neighbour patterns, how the sixteen texels of a
// 4x4 block are mixed. TopLeft settles one quadrant from the neighbour bits; BuildRules runs it
// four times per pattern on mirrored bits and mirrors rules and positions back. When neighbours 2
// and 4 are both flagged, ParseChoices' table or ChoiceD1Set names one outcome for each result of
// a colour test. That test is left open: a rule keeps both formulas and the pair to compare, and
// the filter picks between them at run time.
enum class Hq4xOp : uint8_t {
    Copy,
    Blend31,
    Blend211,
    Blend71,
    Blend11,
    Blend521,
    Blend611,
    Blend53
};

// The HQ4x filter passes this struct and Hq4xRule as template arguments, so their members must
// stay public and of structural types. Operands an op does not use are 0.
struct Hq4xFormula {
    Hq4xOp op;
    uint8_t a, b, c; // neighbour numbers, operands in call order
};

// One block texel: `whenDiffer` when condition D(condX, condY) holds, else
// `rule`; condX == 0 means no condition.
struct Hq4xRule {
    Hq4xFormula rule;
    Hq4xFormula whenDiffer;
    uint8_t condX, condY;
};

namespace hq4x_table {

constexpr Hq4xFormula F(Hq4xOp op, uint8_t a, uint8_t b = 0, uint8_t c = 0) {
    return {op, a, b, c};
}
constexpr Hq4xFormula Copy5 = {Hq4xOp::Copy, 5, 0, 0};
using O = Hq4xOp;

// Quadrant P(0,0), P(0,1), P(1,0), P(1,1).
using Quadrant = std::array<Hq4xRule, 4>;

// Both formulas are the same, so TopLeft can take just `rule` from a corner, centre or join
// quadrant and lose nothing.
constexpr Hq4xRule R(Hq4xFormula f) {
    return {f, f, 0, 0};
}
// Takes the differing case first, while Hq4xRule stores the alike case first; swapping them
// inverts the test and still compiles.
constexpr Hq4xRule Cond(uint8_t x, uint8_t y, Hq4xFormula differ, Hq4xFormula alike) {
    return {alike, differ, x, y};
}

// Table A.
inline constexpr Quadrant kForm0 = {R(F(O::Blend211, 5, 2, 4)), R(F(O::Blend521, 5, 2, 4)),
                                    R(F(O::Blend521, 5, 4, 2)), R(F(O::Blend611, 5, 2, 4))};
inline constexpr Quadrant kForm1 = {R(F(O::Blend53, 5, 1)), R(F(O::Blend31, 5, 1)),
                                    R(F(O::Blend521, 5, 4, 1)), R(F(O::Blend71, 5, 1))};
inline constexpr Quadrant kForm2 = {R(F(O::Blend53, 5, 1)), R(F(O::Blend521, 5, 2, 1)),
                                    R(F(O::Blend31, 5, 1)), R(F(O::Blend71, 5, 1))};
inline constexpr Quadrant kForm3 = {R(F(O::Blend53, 5, 4)), R(F(O::Blend71, 5, 4)),
                                    R(F(O::Blend53, 5, 4)), R(F(O::Blend71, 5, 4))};
// The lower row equals kForm3. The upper row does too when D(2,6) holds; otherwise it mixes 5 with
// 2.
inline constexpr Quadrant kForm4 = {Cond(2, 6, F(O::Blend53, 5, 4), F(O::Blend31, 5, 2)),
                                    Cond(2, 6, F(O::Blend71, 5, 4), F(O::Blend31, 2, 5)),
                                    R(F(O::Blend53, 5, 4)), R(F(O::Blend71, 5, 4))};
inline constexpr Quadrant kForm5 = {R(F(O::Blend53, 5, 2)), R(F(O::Blend53, 5, 2)),
                                    R(F(O::Blend71, 5, 2)), R(F(O::Blend71, 5, 2))};
// kForm4 reflected across the diagonal, where 2 swaps with 4 and 6 with 8: the left column depends
// on D(4,8) and the right one equals kForm5.
inline constexpr Quadrant kForm6 = {
    Cond(4, 8, F(O::Blend53, 5, 2), F(O::Blend31, 5, 4)), R(F(O::Blend53, 5, 2)),
    Cond(4, 8, F(O::Blend71, 5, 2), F(O::Blend31, 4, 5)), R(F(O::Blend71, 5, 2))};
inline constexpr Quadrant kCorner = {R(F(O::Blend53, 5, 1)), R(F(O::Blend31, 5, 1)),
                                     R(F(O::Blend31, 5, 1)), R(F(O::Blend71, 5, 1))};
inline constexpr Quadrant kCentre = {R(Copy5), R(Copy5), R(Copy5), R(Copy5)};

// Table B.
inline constexpr Quadrant kJoin[6] = {
    {},
    {R(F(O::Blend11, 2, 4)), R(F(O::Blend11, 2, 5)), R(F(O::Blend11, 4, 5)), R(Copy5)},
    {R(F(O::Blend11, 2, 4)), R(F(O::Blend53, 2, 4)), R(F(O::Blend211, 4, 2, 5)),
     R(F(O::Blend611, 5, 2, 4))},
    {R(F(O::Blend11, 2, 4)), R(F(O::Blend211, 2, 4, 5)), R(F(O::Blend53, 4, 2)),
     R(F(O::Blend611, 5, 2, 4))},
    {R(F(O::Blend211, 5, 2, 4)), R(F(O::Blend31, 5, 2)), R(F(O::Blend31, 5, 4)), R(Copy5)},
    {R(F(O::Blend211, 5, 2, 4)), R(Copy5), R(Copy5), R(Copy5)},
};

// Table C. Outcomes: a join number 1..5, or 0 for the corner form; the D(2,4)
// column is kCorner or kCentre.
enum Choice : uint8_t { Corner = 0, J1 = 1, J2 = 2, J3 = 3, J4 = 4, J5 = 5, Centre = 6 };

struct ChoiceRow {
    const char* sets; // sets S of w3, w6, w7, w8, w9 as digit strings; "none" is empty
    Choice ifDiffer;
    Choice ifAlike;
};

// Rows for d1 = 0.
inline constexpr ChoiceRow kChoicesD1Clear[6] = {
    {"none 9", Corner, J1},
    {"6 8", Centre, J1},
    {"3 39", Corner, J2},
    {"7 79", Corner, J3},
    {"89 789 69 68 689 67 679 678 38 389 37 379 369 368", Corner, J4},
    {"78 6789 378 3789 36 3689 367 3679 3678 36789", Corner, Corner},
};

// S as 5 bits: w3 0x01, w6 0x02, w7 0x04, w8 0x08, w9 0x10.
constexpr uint8_t SetBit(char digit) {
    // Other characters add no bit, which is how the word "none" parses to the empty set 0.
    switch (digit) {
    case '3':
        return 0x01;
    case '6':
        return 0x02;
    case '7':
        return 0x04;
    case '8':
        return 0x08;
    case '9':
        return 0x10;
    default:
        return 0;
    }
}

// rowsFound lets EverySetOnce catch a set left out (0) as well as one listed twice (2), where the
// later row would overwrite the earlier.
struct ChoicePair {
    Choice ifDiffer = Corner, ifAlike = Corner;
    uint8_t rowsFound = 0;
};

constexpr std::array<ChoicePair, 32> ParseChoices() {
    std::array<ChoicePair, 32> out{};
    for (const ChoiceRow& row : kChoicesD1Clear) {
        const char* s = row.sets;
        while (*s) {
            // The digits are joined into an index: "389" gives 0x01 | 0x08 | 0x10 = 0x19, so its
            // outcomes land in out[25].
            uint8_t set = 0;
            while (*s && *s != ' ')
                set |= SetBit(*s++);
            out[set].ifDiffer = row.ifDiffer;
            out[set].ifAlike = row.ifAlike;
            ++out[set].rowsFound;
            while (*s == ' ')
                ++s;
        }
    }
    return out;
}

inline constexpr std::array<ChoicePair, 32> kChoicesBySet = ParseChoices();

constexpr bool EverySetOnce() {
    for (const ChoicePair& c : kChoicesBySet)
        if (c.rowsFound != 1) return false;
    return true;
}
static_assert(EverySetOnce(), "every set of w3, w6, w7, w8, w9 is listed exactly once");

// Used when neighbour 1 is flagged too. Set {3, 8, 9} leaves rest = 0x18 and gives J2, while {3,
// 6} leaves 0x02 and falls through to J1.
constexpr ChoicePair ChoiceD1Set(uint8_t set) {
    const bool has3 = set & 0x01, has7 = set & 0x04;
    const uint8_t rest = set & (0x02 | 0x08 | 0x10); // part of {6, 8, 9}
    if (has3 && has7) return {Centre, J5};
    if (has3 && (rest == 0 || rest == 0x10 || rest == 0x18)) return {Centre, J2};
    // The test above reflected across the diagonal: 3 becomes 7, and {8, 9} (0x18) becomes {6, 9}
    // (0x12).
    if (has7 && (rest == 0 || rest == 0x10 || rest == 0x12)) return {Centre, J3};
    return {Centre, J1};
}

// Corner and Centre have to be handled before indexing: kJoin[0] is an empty filler and 6 lies
// past the end of the array.
constexpr const Quadrant& QuadrantOf(Choice c) {
    return c == Corner ? kCorner : (c == Centre ? kCentre : kJoin[c]);
}

// The top-left quadrant for neighbour bits d[1..9].
constexpr Quadrant TopLeft(const bool* d) {
    if (!d[2] && !d[4]) return kForm0;
    if (d[2] && !d[4]) {
        if (!d[1]) return kForm1;
        if (d[6] && !d[9] && (!d[8] || (d[3] && d[7]))) return kForm4;
        return kForm3;
    }
    if (!d[2] && d[4]) {
        if (!d[1]) return kForm2;
        if (d[8] && !d[9] && (!d[6] || (d[3] && d[7]))) return kForm6;
        return kForm5;
    }
    const uint8_t set = (d[3] ? 0x01 : 0) | (d[6] ? 0x02 : 0) | (d[7] ? 0x04 : 0) |
                        (d[8] ? 0x08 : 0) | (d[9] ? 0x10 : 0);
    // With only 2 and 4 flagged, set is 0 and the outcomes are Corner and J1: P(0,0) is Blend53(5,
    // 1) if 2 and 4 differ and Blend11(2, 4) if they are alike.
    const ChoicePair choice = d[1] ? ChoiceD1Set(set) : kChoicesBySet[set];
    // Two Corner outcomes need no colour test, so the unconditional quadrant is returned with
    // condX still 0.
    if (choice.ifDiffer == Corner && choice.ifAlike == Corner) return kCorner;
    const Quadrant& differ = QuadrantOf(choice.ifDiffer);
    const Quadrant& alike = QuadrantOf(choice.ifAlike);
    Quadrant q{};
    for (int i = 0; i < 4; ++i)
        q[i] = {alike[i].rule, differ[i].rule, 2, 4};
    return q;
}

// Mirrors of the top-left, top-right, bottom-left and bottom-right quadrants.
inline constexpr uint8_t kMirror[4][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {0, 3, 2, 1, 6, 5, 4, 9, 8, 7},
    {0, 7, 8, 9, 4, 5, 6, 1, 2, 3},
    {0, 9, 8, 7, 6, 5, 4, 3, 2, 1},
};

// Each mirror maps 0 to 0, so unused operands, and a condX of 0 in BuildRules, keep their meaning.
constexpr Hq4xFormula Mirror(Hq4xFormula f, const uint8_t* m) {
    return {f.op, m[f.a], m[f.b], m[f.c]};
}

// Rules of each pattern for block texel P(r, c) at index 4r + c.
constexpr std::array<std::array<Hq4xRule, 16>, 256> BuildRules() {
    std::array<std::array<Hq4xRule, 16>, 256> rules{};
    for (int p = 0; p < 256; ++p) {
        bool bit[10] = {};
        for (int k = 1; k <= 9; ++k)
            bit[k] = (p & kNeighbourBit[k]) != 0;
        for (int q = 0; q < 4; ++q) {
            // Reading the bits through the mirror moves quadrant q to the top left. Each mirror is
            // its own inverse, so the same m also turns the resulting neighbour numbers back.
            const uint8_t* m = kMirror[q];
            bool d[10] = {};
            for (int k = 1; k <= 9; ++k)
                d[k] = bit[m[k]];
            const Quadrant tl = TopLeft(d);
            for (int i = 0; i < 4; ++i) {
                const int r = i >> 1, c = i & 1;
                // For q = 1, texel i = 0 moves to column 3 and is stored at index 3; there
                // Blend11(2, 4) becomes Blend11(2, 6) and the pair (2, 4) becomes (2, 6).
                const int row = (q & 2) ? 3 - r : r;
                const int column = (q & 1) ? 3 - c : c;
                const Hq4xRule& s = tl[i];
                rules[p][4 * row + column] = {Mirror(s.rule, m), Mirror(s.whenDiffer, m),
                                              m[s.condX], m[s.condY]};
            }
        }
    }
    return rules;
}

} // namespace hq4x_table

// Being constexpr lets each entry serve as a template argument, so the filter resolves formulas
// while compiling instead of reading this table per texel.
inline constexpr std::array<std::array<Hq4xRule, 16>, 256> kHq4xRules = hq4x_table::BuildRules();
