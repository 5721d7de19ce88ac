// Every row of the HQ2x upper-left rule table and every quadrant form and join of HQ4x,
// each reached by a neighbourhood built for it, with the expected texels worked out
// from the blend weights of the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "filter_test_util.h"

namespace {

// Neighbours that differ from the centre are bright greys (dark where a tested pair has
// to differ), the others greys around the centre's; each neighbour has its own level and
// alpha so that every weight shows in the result. Alpha stays within 16 of the centre's.
struct Neighbourhood {
    uint32_t w[10] = {};
    Image<uint32_t> image{3, 3};
};

uint32_t Grey(uint32_t level, uint32_t alpha) {
    return alpha << 24 | level * 0x010101u;
}

Neighbourhood Build(int pattern, int pairX = 0, int pairY = 0, bool pairDiffers = false) {
    Neighbourhood n;
    auto differs = [&](int k) { return (pattern & kNeighbourBitOf[k]) != 0; };
    uint32_t level[10] = {};
    for (int k = 1; k <= 9; ++k)
        level[k] = k == 5 ? 0x80 : differs(k) ? 0xD0 + 5 * (k - 1) : 0x80 + 12 * (k - 5);
    if (pairX != 0) {
        const bool x = differs(pairX), y = differs(pairY);
        if (x && y && pairDiffers) {
            level[pairY] = 0x10 + pairY;
        } else if (x != y) {
            const int alike = x ? pairY : pairX, other = x ? pairX : pairY;
            level[alike] = pairDiffers ? 0x50 : 0xB0;
            if (!pairDiffers) level[other] = 0xD0;
        }
    }
    for (int k = 1; k <= 9; ++k) {
        n.w[k] = Grey(level[k], k == 5 ? 0xF0 : 0xE0 + 3 * k);
        n.image.at(NX(k), NY(k)) = n.w[k];
    }
    return n;
}

std::string Describe(const Fx& f) {
    std::ostringstream s;
    s << f.wa << "*w" << f.a << " + " << f.wb << "*w" << f.b << " + " << f.wc << "*w" << f.c
      << " / " << f.total;
    return s.str();
}

// ---- HQ2x: the upper-left table, row by row, as a table of entry texts.

struct Hq2xRow {
    int key; // pattern AND 0xF4
    const char* column[4];
};

// Columns A (w1, w2 differ), B (w1, w4 differ), C (w2, w4 differ), D (w1, w2, w4 differ);
// "x / y" tests a pair: x when alike, y when it differs.
const Hq2xRow kHq2xRows[32] = {
    {0x00, {"31w4", "31w2", "211 / 31w1", "211 / w5"}},
    {0x04, {"31w4", "31w2", "332 / 31w1", "332 / w5"}},
    {0x10, {"521 / 31w4", "31w2", "211 / w5", "211 / w5"}},
    {0x14, {"521 / 31w4", "31w2", "31w1", "211 / w5"}},
    {0x20, {"31w4", "31w2", "332 / 31w1", "332 / w5"}},
    {0x24, {"31w4", "31w2", "611 / 31w1", "1411 / w5"}},
    {0x30, {"521 / 31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0x34, {"521 / 31w4", "31w2", "31w1", "1411 / w5"}},
    {0x40, {"31w4", "521 / 31w2", "211 / w5", "211 / w5"}},
    {0x44, {"31w4", "521 / 31w2", "611 / 31w1", "211 / w5"}},
    {0x50, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0x54, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0x60, {"31w4", "521 / 31w2", "31w1", "211 / w5"}},
    {0x64, {"31w4", "521 / 31w2", "31w1", "1411 / w5"}},
    {0x70, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0x74, {"521 / 31w4", "521 / 31w2", "31w1", "1411 / w5"}},
    {0x80, {"31w4", "31w2", "211 / 31w1", "211 / w5"}},
    {0x84, {"31w4", "31w2", "332 / 31w1", "332 / w5"}},
    {0x90, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0x94, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0xA0, {"31w4", "31w2", "332 / 31w1", "332 / w5"}},
    {0xA4, {"31w4", "31w2", "611 / 31w1", "1411 / w5"}},
    {0xB0, {"31w4", "31w2", "611 / 31w1", "332 / w5"}},
    {0xB4, {"31w4", "31w2", "31w1", "1411 / w5"}},
    {0xC0, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0xC4, {"31w4", "31w2", "611 / 31w1", "332 / w5"}},
    {0xD0, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0xD4, {"31w4", "31w2", "31w1", "211 / w5"}},
    {0xE0, {"31w4", "31w2", "611 / 31w1", "211 / w5"}},
    {0xE4, {"31w4", "31w2", "31w1", "1411 / w5"}},
    {0xF0, {"31w4", "31w2", "31w1", "211 / w5"}},
    {0xF4, {"31w4", "31w2", "31w1", "1411 / w5"}},
};

const int kColumnBits[4] = {0x03, 0x09, 0x0A, 0x0B};
const int kColumnPair[4][2] = {{2, 6}, {4, 8}, {2, 4}, {2, 4}};

// The formula of one entry code; 5:2:1 weighs w4 before w2 in column B.
Fx Hq2xCode(const std::string& code, int column) {
    if (code == "211") return B211(5, 2, 4);
    if (code == "611") return B611(5, 2, 4);
    if (code == "1411") return B1411(5, 2, 4);
    if (code == "332") return B332(2, 4, 5);
    if (code == "521") return column == 1 ? B521(5, 4, 2) : B521(5, 2, 4);
    if (code == "31w1") return B31(5, 1);
    if (code == "31w2") return B31(5, 2);
    if (code == "31w4") return B31(5, 4);
    if (code == "w5") return Copy(5);
    ADD_FAILURE() << "unknown code " << code;
    return Copy(5);
}

struct Hq2xCase {
    int pattern;
    int pairX, pairY;
    bool pairDiffers;
    Fx upperLeft;
};

std::vector<Hq2xCase> Hq2xCases() {
    std::vector<Hq2xCase> cases;
    // Neither w2 nor w4 differs, or one of them with w1 alike: no table entry.
    for (int high : {0x00, 0x34, 0xF4}) {
        cases.push_back({high | 0x00, 0, 0, false, B211(5, 2, 4)});
        cases.push_back({high | 0x01, 0, 0, false, B211(5, 2, 4)});
        cases.push_back({high | 0x02, 0, 0, false, B31(5, 1)});
        cases.push_back({high | 0x08, 0, 0, false, B31(5, 1)});
    }
    for (const Hq2xRow& row : kHq2xRows)
        for (int column = 0; column < 4; ++column) {
            const std::string entry = row.column[column];
            const size_t slash = entry.find(" / ");
            const int pattern = row.key | kColumnBits[column];
            const int x = kColumnPair[column][0], y = kColumnPair[column][1];
            if (slash == std::string::npos) {
                // No pair test: the entry holds whichever way the pair goes.
                for (bool differs : {false, true})
                    cases.push_back({pattern, x, y, differs, Hq2xCode(entry, column)});
                continue;
            }
            cases.push_back({pattern, x, y, false, Hq2xCode(entry.substr(0, slash), column)});
            cases.push_back({pattern, x, y, true, Hq2xCode(entry.substr(slash + 3), column)});
        }
    return cases;
}

TEST(Hq2xRuleTableCases, EveryEntryOfEveryRowGivesItsBlend) {
    const std::vector<Hq2xCase> cases = Hq2xCases();
    ASSERT_EQ(cases.size(), 12u + 32u * 4u * 2u);
    for (const Hq2xCase& c : cases) {
        const Neighbourhood n = Build(c.pattern, c.pairX, c.pairY, c.pairDiffers);
        std::ostringstream name;
        name << "pattern 0x" << std::hex << c.pattern << " pair w" << c.pairX << " w" << c.pairY
             << (c.pairDiffers ? " differ" : " alike") << ": " << Describe(c.upperLeft);
        SCOPED_TRACE(name.str());
        // The neighbourhood is the one the case names.
        for (int k = 1; k <= 9; ++k) {
            if (k == 5) continue;
            ASSERT_EQ(Hq2xDiffers8888(n.w[k], n.w[5]) != 0, (c.pattern & kNeighbourBitOf[k]) != 0)
                << "w" << k;
        }
        if (c.pairX != 0) {
            ASSERT_EQ(Hq2xDiffers8888(n.w[c.pairX], n.w[c.pairY]) != 0, c.pairDiffers);
        }
        Image<uint32_t> out(6, 6);
        ScaleHq2x8888(n.image.px.data(), 3 * 4, out.px.data(), 6 * 4, 3, 3);
        EXPECT_EQ(out.at(2, 2), Eval(c.upperLeft, n.w))
            << std::hex << "got 0x" << out.at(2, 2) << " expected 0x" << Eval(c.upperLeft, n.w);
    }
}

// ---- HQ4x: the top-left quadrant's forms and joins, and the patterns that choose them.

struct Hq4xForm {
    const char* name;
    Fx p[4]; // P(0, 0), P(0, 1), P(1, 0), P(1, 1)
};

// Forms 4 and 6 in two rows each: their condition holding ("differ") and not ("alike").
const Hq4xForm kHq4xForms[] = {
    {"0", {B211(5, 2, 4), B521(5, 2, 4), B521(5, 4, 2), B611(5, 2, 4)}},
    {"1", {B53(5, 1), B31(5, 1), B521(5, 4, 1), B71(5, 1)}},
    {"2", {B53(5, 1), B521(5, 2, 1), B31(5, 1), B71(5, 1)}},
    {"3", {B53(5, 4), B71(5, 4), B53(5, 4), B71(5, 4)}},
    {"4 differ", {B53(5, 4), B71(5, 4), B53(5, 4), B71(5, 4)}},
    {"4 alike", {B31(5, 2), B31(2, 5), B53(5, 4), B71(5, 4)}},
    {"5", {B53(5, 2), B53(5, 2), B71(5, 2), B71(5, 2)}},
    {"6 differ", {B53(5, 2), B53(5, 2), B71(5, 2), B71(5, 2)}},
    {"6 alike", {B31(5, 4), B53(5, 2), B31(4, 5), B71(5, 2)}},
    {"corner", {B53(5, 1), B31(5, 1), B31(5, 1), B71(5, 1)}},
    {"centre", {Copy(5), Copy(5), Copy(5), Copy(5)}},
    {"J1", {B11(2, 4), B11(2, 5), B11(4, 5), Copy(5)}},
    {"J2", {B11(2, 4), B53(2, 4), B211(4, 2, 5), B611(5, 2, 4)}},
    {"J3", {B11(2, 4), B211(2, 4, 5), B53(4, 2), B611(5, 2, 4)}},
    {"J4", {B211(5, 2, 4), B31(5, 2), B31(5, 4), Copy(5)}},
    {"J5", {B211(5, 2, 4), Copy(5), Copy(5), Copy(5)}},
};

const Hq4xForm& FormNamed(const std::string& name) {
    for (const Hq4xForm& f : kHq4xForms)
        if (name == f.name) return f;
    ADD_FAILURE() << "no form " << name;
    return kHq4xForms[0];
}

// Neighbour bits: w1 0x01, w2 0x02, w3 0x04, w4 0x08, w6 0x10, w7 0x20, w8 0x40, w9 0x80.
struct Hq4xCase {
    int pattern;
    int pairX, pairY; // the condition the form or the choice tests (0: none)
    bool pairDiffers;
    const char* form;
};

const Hq4xCase kHq4xCases[] = {
    // d2 = d4 = 0, whatever the rest.
    {0x00, 0, 0, false, "0"},
    {0xF5, 0, 0, false, "0"},
    // d2 = 1, d4 = 0.
    {0x02, 0, 0, false, "1"},
    {0xF6, 0, 0, false, "1"},
    {0x03, 0, 0, false, "3"},
    {0x93, 0, 0, false, "3"}, // d6 with d9
    {0x53, 0, 0, false, "3"}, // d6 with d8, not both d3 and d7
    {0x13, 2, 6, true, "4 differ"},
    {0x13, 2, 6, false, "4 alike"},
    {0x77, 2, 6, true, "4 differ"}, // d8 with d3 and d7
    {0x77, 2, 6, false, "4 alike"},
    // d2 = 0, d4 = 1.
    {0x08, 0, 0, false, "2"},
    {0xFC, 0, 0, false, "2"},
    {0x09, 0, 0, false, "5"},
    {0xC9, 0, 0, false, "5"}, // d8 with d9
    {0x59, 0, 0, false, "5"}, // d8 with d6, not both d3 and d7
    {0x49, 4, 8, true, "6 differ"},
    {0x49, 4, 8, false, "6 alike"},
    {0x7D, 4, 8, true, "6 differ"}, // d6 with d3 and d7
    {0x7D, 4, 8, false, "6 alike"},
    // d2 = d4 = 1, d1 = 0: the choice by the set of w3, w6, w7, w8, w9.
    {0x0A, 2, 4, true, "corner"},
    {0x0A, 2, 4, false, "J1"},
    {0x8A, 2, 4, true, "corner"}, // 9
    {0x8A, 2, 4, false, "J1"},
    {0x1A, 2, 4, true, "centre"}, // 6
    {0x1A, 2, 4, false, "J1"},
    {0x4A, 2, 4, true, "centre"}, // 8
    {0x4A, 2, 4, false, "J1"},
    {0x0E, 2, 4, true, "corner"}, // 3
    {0x0E, 2, 4, false, "J2"},
    {0x8E, 2, 4, false, "J2"},    // 39
    {0x2A, 2, 4, true, "corner"}, // 7
    {0x2A, 2, 4, false, "J3"},
    {0xAA, 2, 4, false, "J3"},    // 79
    {0xCA, 2, 4, true, "corner"}, // 89
    {0xCA, 2, 4, false, "J4"},
    {0x5E, 2, 4, false, "J4"},    // 368
    {0x6A, 2, 4, true, "corner"}, // 78
    {0x6A, 2, 4, false, "corner"},
    {0xFE, 2, 4, false, "corner"}, // 36789
    // d2 = d4 = 1, d1 = 1.
    {0x2F, 2, 4, true, "centre"}, // 37
    {0x2F, 2, 4, false, "J5"},
    {0xFF, 2, 4, false, "J5"},    // 36789
    {0x0F, 2, 4, false, "J2"},    // 3
    {0xCF, 2, 4, false, "J2"},    // 389
    {0x2B, 2, 4, false, "J3"},    // 7
    {0xBB, 2, 4, false, "J3"},    // 679
    {0x0B, 2, 4, true, "centre"}, // none
    {0x0B, 2, 4, false, "J1"},
    {0x1F, 2, 4, false, "J1"}, // 36
    {0x6B, 2, 4, false, "J1"}, // 78
};

TEST(Hq4xRuleTableCases, EveryFormAndJoinGivesItsBlends) {
    std::vector<std::string> reached;
    for (const Hq4xCase& c : kHq4xCases) {
        const Hq4xForm& form = FormNamed(c.form);
        reached.push_back(form.name);
        const Neighbourhood n = Build(c.pattern, c.pairX, c.pairY, c.pairDiffers);
        std::ostringstream name;
        name << "pattern 0x" << std::hex << c.pattern << " pair w" << c.pairX << " w" << c.pairY
             << (c.pairDiffers ? " differ" : " alike") << ": form " << c.form;
        SCOPED_TRACE(name.str());
        for (int k = 1; k <= 9; ++k) {
            if (k == 5) continue;
            ASSERT_EQ(Hq4xDiffers8888(n.w[k], n.w[5]), (c.pattern & kNeighbourBitOf[k]) != 0)
                << "w" << k;
        }
        if (c.pairX != 0) {
            ASSERT_EQ(Hq4xDiffers8888(n.w[c.pairX], n.w[c.pairY]), c.pairDiffers);
        }
        Image<uint32_t> out(12, 12);
        ScaleHq4x8888(n.image.px.data(), out.px.data(), 3, 3, 3, 12 * 4);
        for (int i = 0; i < 4; ++i) {
            const int r = i / 2, col = i % 2;
            EXPECT_EQ(out.at(4 + col, 4 + r), Eval(form.p[i], n.w))
                << "P(" << r << ", " << col << ") " << Describe(form.p[i]) << std::hex << ": got 0x"
                << out.at(4 + col, 4 + r) << " expected 0x" << Eval(form.p[i], n.w);
        }
    }
    for (const Hq4xForm& f : kHq4xForms)
        EXPECT_NE(std::find(reached.begin(), reached.end(), std::string(f.name)), reached.end())
            << "form " << f.name << " has no case";
}

} // namespace
