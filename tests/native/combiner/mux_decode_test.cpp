/*
 * Checks how the two words of a combine mode become sixteen input codes, and how those codes are
 * queried, replaced, patched for particular games and printed. Most tests build the words from
 * field values with EncodeCombine and pass them to Decode, which fills the inputs and usage flags
 * and keeps the words themselves. Game fixes then change the decoded inputs, so they have to
 * follow Decode. They also depend on the global game id and current tile, and the dumps print the
 * global game name. The query and helper tests skip decoding and set the codes directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "mux_fixture.h"
#include "reference_combiner.h"

namespace {

class MuxDecodeTest : public CombinerGlobalsTest {};

// Flag for reading an operand's alpha in place of its colour.
constexpr uint8_t A_ = MUX_ALPHAREPLICATE;

struct FieldRow {
    const char* what;
    // Four inputs per channel in the order A, B, C, D: Color0 is 0 to 3, Alpha0 4 to 7, Color1 8
    // to 11 and Alpha1 12 to 15. Index 10 is thus the C of Color1.
    int input;      // index of the decoded input
    uint32_t field; // field value placed there
    uint8_t expected;
};

// Puts `value` in the field that decodes into input `index`, all other fields 0
// except those that must not hit a special value.
void EncodeSingle(int index, uint32_t value, uint32_t& mux0, uint32_t& mux1) {
    // A zero field selects COMBINED and not the constant zero, so the other fifteen inputs are not
    // empty operands.
    CombineFields f{};
    // The order has to match that of CombinerMux::inputs, because the same index picks the field
    // here and the decoded input in the test.
    uint32_t* slots[16] = {&f.aColor0, &f.bColor0, &f.cColor0, &f.dColor0, &f.aAlpha0, &f.bAlpha0,
                           &f.cAlpha0, &f.dAlpha0, &f.aColor1, &f.bColor1, &f.cColor1, &f.dColor1,
                           &f.aAlpha1, &f.bAlpha1, &f.cAlpha1, &f.dAlpha1};
    *slots[index] = value;
    EncodeCombine(f, mux0, mux1);
}

// The same field value means different things by position, which is why each table has its own
// rows. A 7 is COMBALPHA in colour A, the alpha of COMBINED in colour C and zero in D, while 15 is
// zero in colour A but K5 in colour C.
TEST_F(MuxDecodeTest, EachFieldMapsThroughItsTable) {
    const FieldRow rows[] = {
        // A/B table (4 bits).
        {"Color0 A 0", 0, 0, MUX_COMBINED},
        {"Color0 A 6", 0, 6, MUX_1},
        {"Color0 A 7 is COMBALPHA", 0, 7, MUX_COMBALPHA},
        {"Color0 A 8", 0, 8, MUX_TEXEL0 | A_},
        {"Color0 A 12", 0, 12, MUX_ENV | A_},
        {"Color0 A 13", 0, 13, MUX_LODFRAC},
        {"Color0 A 14", 0, 14, MUX_PRIMLODFRAC},
        {"Color0 A 15 is ZERO", 0, 15, MUX_0},
        {"Color0 B 9", 1, 9, MUX_TEXEL1 | A_},
        {"Color0 B 15", 1, 15, MUX_0},
        {"Color1 A 10", 8, 10, MUX_PRIM | A_},
        {"Color1 A 15", 8, 15, MUX_0},
        {"Color1 B 7", 9, 7, MUX_COMBALPHA},
        {"Color1 B 11", 9, 11, MUX_SHADE | A_},
        // C table (5 bits).
        {"Color0 C 0", 2, 0, MUX_COMBINED},
        {"Color0 C 7 is COMBINED|A", 2, 7, MUX_COMBINED | A_},
        {"Color0 C 12", 2, 12, MUX_ENV | A_},
        {"Color0 C 13", 2, 13, MUX_LODFRAC},
        {"Color0 C 14", 2, 14, MUX_PRIMLODFRAC},
        {"Color0 C 15 is K5", 2, 15, MUX_K5},
        {"Color0 C 16 is UNK", 2, 16, MUX_UNK},
        {"Color0 C 30 is UNK", 2, 30, MUX_UNK},
        {"Color0 C 31 is ZERO", 2, 31, MUX_0},
        {"Color1 C 4", 10, 4, MUX_SHADE},
        {"Color1 C 31", 10, 31, MUX_0},
        // D table (3 bits).
        {"Color0 D 5", 3, 5, MUX_ENV},
        {"Color0 D 6", 3, 6, MUX_1},
        {"Color0 D 7", 3, 7, MUX_0},
        {"Color1 D 1", 11, 1, MUX_TEXEL0},
        {"Color1 D 7", 11, 7, MUX_0},
        {"Alpha0 A 3", 4, 3, MUX_PRIM},
        {"Alpha0 B 4", 5, 4, MUX_SHADE},
        {"Alpha0 C 0 is COMBINED", 6, 0, MUX_COMBINED},
        {"Alpha0 C 6 is ONE", 6, 6, MUX_1},
        {"Alpha0 C 7 is ZERO", 6, 7, MUX_0},
        {"Alpha0 D 2", 7, 2, MUX_TEXEL1},
        {"Alpha1 A 5", 12, 5, MUX_ENV},
        {"Alpha1 B 7", 13, 7, MUX_0},
        {"Alpha1 C 1", 14, 1, MUX_TEXEL0},
        {"Alpha1 D 6", 15, 6, MUX_1},
    };
    for (const FieldRow& r : rows) {
        uint32_t mux0, mux1;
        EncodeSingle(r.input, r.field, mux0, mux1);
        CombinerMux m;
        m.Decode(mux0, mux1);
        EXPECT_EQ(m.inputs[r.input], r.expected) << r.what;
        // The words have to survive decoding, because the raw dump decodes them again and the game
        // fixes apply only to particular modes.
        EXPECT_EQ(m.mux0, mux0);
        EXPECT_EQ(m.mux1, mux1);
    }
}

TEST_F(MuxDecodeTest, AllFieldsAtOnce) {
    // Every field at its largest value.
    CombinerMux m;
    // All ones is the zero operand at every field width, 15 in four bits, 31 in five and 7 in
    // three, so all sixteen inputs come out as MUX_0.
    m.Decode(0x00FFFFFF, 0xFFFFFFFF);
    const uint8_t expected[16] = {MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0,
                                  MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0, MUX_0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.inputs[i], expected[i]) << i;

    // A typical texture-times-shade mode: (TEXEL0 - 0) * SHADE + 0 in both cycles.
    CombineFields f{1, 15, 4, 7, 1, 7, 4, 7, 1, 15, 4, 7, 1, 7, 4, 7};
    uint32_t mux0, mux1;
    EncodeCombine(f, mux0, mux1);
    // The same object is decoded again, so each input left by the previous mode has to be
    // overwritten.
    m.Decode(mux0, mux1);
    const uint8_t t[16] = {MUX_TEXEL0, MUX_0, MUX_SHADE,  MUX_0, MUX_TEXEL0, MUX_0,
                           MUX_SHADE,  MUX_0, MUX_TEXEL0, MUX_0, MUX_SHADE,  MUX_0,
                           MUX_TEXEL0, MUX_0, MUX_SHADE,  MUX_0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.inputs[i], t[i]) << i;
    EXPECT_TRUE(m.shadeInColor);
    EXPECT_TRUE(m.shadeInAlpha);
    EXPECT_TRUE(m.texel0Used);
    EXPECT_FALSE(m.texel1Used);
}

TEST_F(MuxDecodeTest, FlagsAndConstantsAreResetButTypesKept) {
    CombinerMux m;
    // A new object starts with its types at 255, before anything has been decoded.
    EXPECT_EQ(m.channelTypes[0], 255);
    EXPECT_EQ(m.overallType, 255);
    EXPECT_EQ(m.maxConstants, 1);
    EXPECT_EQ(m.maxTextures, 2);
    // Stale non-zero values are planted before decoding so that a missing reset would show. The
    // channel type is the exception: it has to come through as 7.
    m.channelTypes[2] = 7;
    m.shadeColorConstant = 5;
    m.shadeAlphaConstant = 7;
    m.textureConstants[0] = 5;
    m.textureConstants[1] = 14;
    // Only Alpha1 reads SHADE; only Color1 D reads TEXEL1.
    CombineFields f{15, 15, 31, 7, 7, 7, 7, 7, 15, 15, 31, 2, 7, 7, 7, 4};
    uint32_t mux0, mux1;
    EncodeCombine(f, mux0, mux1);
    m.Decode(mux0, mux1);
    uint8_t first[16];
    std::memcpy(first, m.inputs, 16);
    EXPECT_FALSE(m.shadeInColor);
    EXPECT_TRUE(m.shadeInAlpha);
    EXPECT_FALSE(m.texel0Used);
    EXPECT_TRUE(m.texel1Used);
    EXPECT_EQ(m.shadeColorConstant, 0);
    EXPECT_EQ(m.shadeAlphaConstant, 0);
    EXPECT_EQ(m.textureConstants[0], 0);
    EXPECT_EQ(m.textureConstants[1], 0);
    EXPECT_EQ(m.channelTypes[2], 7);
    // Decoding again gives the same inputs, so the result depends on the words and not on what the
    // object held before.
    m.Decode(mux0, mux1);
    EXPECT_EQ(std::memcmp(first, m.inputs, 16), 0);
}

TEST_F(MuxDecodeTest, QueriesAndReplaceInputMasks) {
    CombinerMux m;
    SetChannel(m, COLOR_CHANNEL0, MUX_PRIM | A_, MUX_PRIM, MUX_TEXEL1, MUX_0);
    SetChannel(m, ALPHA_CHANNEL0, MUX_ENV, MUX_0, MUX_LODFRAC, MUX_PRIM | MUX_COMPLEMENT);
    SetChannel(m, COLOR_CHANNEL1, MUX_0, MUX_0, MUX_0, MUX_COMBINED);
    SetChannel(m, ALPHA_CHANNEL1, MUX_0, MUX_0, MUX_0, MUX_COMBINED);
    // The default mask ignores flags, so PRIM | A, PRIM and PRIM with its complement all count,
    // and channel -1 means all four channels.
    EXPECT_EQ(m.CountInputUses(MUX_PRIM, -1), 3);
    EXPECT_EQ(m.CountInputUses(MUX_PRIM, COLOR_CHANNEL0), 2);
    // Mask 0x7F still compares the alpha flag 0x40 but ignores the complement flag 0x80. PRIM | A
    // therefore no longer matches, and one use is left.
    EXPECT_EQ(m.CountInputUses(MUX_PRIM, COLOR_CHANNEL0, 0x7F), 1);
    // A channel number out of range counts as no uses.
    EXPECT_EQ(m.CountInputUses(MUX_PRIM, 7), 0);
    EXPECT_TRUE(m.UsesInputInColor(MUX_TEXEL1));
    EXPECT_FALSE(m.UsesInputInAlpha(MUX_TEXEL1));
    // The arguments after the code are the cycle and then colour (0) or alpha (1), so 0, 1 is
    // Alpha0, where LODFRAC sits.
    EXPECT_TRUE(m.UsesInputInCycleChannel(MUX_LODFRAC, 0, 1));
    EXPECT_FALSE(m.UsesInputInCycleChannel(MUX_LODFRAC, 1, 1));
    EXPECT_TRUE(m.UsesInputInChannel(MUX_COMBINED, ALPHA_CHANNEL1));
    EXPECT_FALSE(m.UsesInput(MUX_SHADE));
    // Distinct constants are counted, not uses: PRIM appears three times but adds one.
    EXPECT_EQ(m.CountConstantsUsed(), 3); // PRIM, ENV, LODFRAC
    EXPECT_EQ(m.CountTexturesUsed(), 1);
    EXPECT_EQ(m.MaxTexelsPerChannel(), 1);
    // D lands in the top byte of the word. The 0x85 there is PRIM, 5, with the complement flag
    // 0x80.
    EXPECT_EQ(m.GetChannelWord(ALPHA_CHANNEL0), Word(MUX_ENV, 0, MUX_LODFRAC, 0x85));

    CombinerMux k;
    k.CopyFrom(m);
    // Bits inside the mask have to match the searched code, and bits outside it are carried over
    // to the new one. PRIM | A differs within 0x7F and stays, while the complemented PRIM matches
    // and keeps its complement.
    k.ReplaceInput(MUX_PRIM, MUX_SHADE, -1, 0x7F);
    EXPECT_EQ(k.inputs[0], MUX_PRIM | A_); // left alone under 0x7F
    EXPECT_EQ(k.inputs[1], MUX_SHADE);
    EXPECT_EQ(k.inputs[7], MUX_SHADE | MUX_COMPLEMENT); // complement bit outside the mask
    // ReplaceInput changes the object in place, so each case starts from a new copy of m.
    k.CopyFrom(m);
    // With the default mask the flags lie outside the comparison, so both flagged inputs are
    // replaced and keep their flags.
    k.ReplaceInput(MUX_PRIM, MUX_SHADE);
    EXPECT_EQ(k.inputs[0], MUX_SHADE | A_);
    EXPECT_EQ(k.inputs[7], MUX_SHADE | MUX_COMPLEMENT);
    k.CopyFrom(m);
    k.ReplaceInput(MUX_PRIM, MUX_ENV, ALPHA_CHANNEL0);
    EXPECT_EQ(k.inputs[0], MUX_PRIM | A_);
    EXPECT_EQ(k.inputs[7], MUX_ENV | MUX_COMPLEMENT);
    k.ReplaceInput(MUX_PRIM, MUX_ENV, 9); // out of range: nothing
    EXPECT_EQ(k.inputs[1], MUX_PRIM);
}

TEST_F(MuxDecodeTest, ChannelHelpers) {
    // Flags do not hide a texel: the alpha of TEXEL0 and the complement of TEXEL1 count as two.
    uint8_t ch[4] = {MUX_TEXEL0 | A_, MUX_0, MUX_TEXEL1 | MUX_COMPLEMENT, MUX_0};
    EXPECT_EQ(CountTexelsInChannel(ch), 2);
    EXPECT_TRUE(ChannelReadsTexel1(ch));
    EXPECT_TRUE(ChannelReadsTexel(ch));
    uint8_t none[4] = {MUX_PRIM, MUX_SHADE, MUX_ENV, MUX_COMBINED};
    EXPECT_EQ(CountTexelsInChannel(none), 0);
    EXPECT_FALSE(ChannelReadsTexel(none));
    SwapInputCodes(none[0], none[3]);
    EXPECT_EQ(none[0], MUX_COMBINED);
    EXPECT_EQ(none[3], MUX_PRIM);
}

TEST_F(MuxDecodeTest, InputNames) {
    char buf[kInputNameSize];
    // The low five bits pick the name and the top three add suffixes: 0xC5 is 5 for PRIM, plus
    // 0x40 for A and 0x80 for C.
    EXPECT_STREQ(FormatInputName(0xC5, buf), "PRIM|A|C");
    // The longest name with every flag.
    EXPECT_STREQ(FormatInputName(0xFC, buf), "1_MINUS_PRIM_X_ENV_PLUS_PRIM|A|C|N");
    // 255 has to be handled before the flags are split off. Otherwise it would read as code 31
    // with all three suffixes.
    EXPECT_STREQ(FormatInputName(255, buf), " ");
    EXPECT_STREQ(FormatInputName(MUX_0, buf), "0");
    EXPECT_STREQ(FormatInputName(MUX_COMBALPHA, buf), "COMBALPHA");
    EXPECT_STREQ(FormatInputName(MUX_UNK | MUX_NEG, buf), "UNK|N");
    EXPECT_STREQ(FormatInputName(0x20 | 0x40 | 0x80 | 18, buf), "FACTOR_PRIM_MINUS_ENV|A|C|N");
    EXPECT_STREQ(FormatInputName(30, buf), "PRIM_X_1_MINUS_ENV");
    EXPECT_STREQ(FormatInputName(31, buf), "PRIM_X_PRIM");
    // Entry 32 is read from the table directly, because bit 0x20 of an input is the N flag and no
    // five-bit code reaches that far.
    EXPECT_STREQ(g_muxInputNames[32], "ENV_X_ENV");
    // The digits inside these names do not follow the type values: 2 prints TYPE3 and 3 prints
    // TYPE2.
    EXPECT_STREQ(FormatChannelTypeName(2), "CM_FMT_TYPE3_A_MOD_C");
    EXPECT_STREQ(FormatChannelTypeName(3), "CM_FMT_TYPE2_A_ADD_D");
    EXPECT_STREQ(FormatChannelTypeName(10), "CM_FMT_TYPE_NOT_CHECKED");
    EXPECT_STREQ(FormatChannelTypeName(12), "CM_FMT_TYPE_AB_ADD_CD");
}

struct FixRow {
    int hack;
    uint32_t mux0, mux1;
    uint32_t tile;
    const char* what;
};

TEST_F(MuxDecodeTest, GameFixes) {
    // Color0 = (TEXEL1 - TEXEL0) * TEXEL1|A + TEXEL1 everywhere it can be said.
    auto decodeWith = [](int hack, uint32_t mux0, uint32_t mux1, uint32_t tile) {
        // Both globals are set for each case, so no case inherits the game or tile of the one
        // before it.
        g_gameHackId = hack;
        g_rsp.currentTile = tile;
        CombinerMux m;
        m.Decode(mux0, mux1);
        // A copy from before the fixes serves as the baseline for judging what they changed.
        CombinerMux raw(m);
        m.ApplyGameFixes();
        return std::pair<CombinerMux, CombinerMux>(raw, m);
    };
    // True only if every input whose low five bits equal `from` became `to` with its three flag
    // bits kept, and all other inputs stayed the same. TEXEL1 with 0x80 has to become TEXEL0 with
    // 0x80.
    auto replaced = [](const CombinerMux& raw, const CombinerMux& m, uint8_t from, uint8_t to) {
        for (int i = 0; i < 16; ++i) {
            uint8_t want = (raw.inputs[i] & 0x1F) == from ? uint8_t(to | (raw.inputs[i] & 0xE0))
                                                          : raw.inputs[i];
            if (m.inputs[i] != want) return false;
        }
        return true;
    };
    {
        auto [raw, m] = decodeWith(11, 0x00FFADFF, 0xFFFD9238, 1);
        // Without this guard a mode that lacks TEXEL1 would pass the next check with nothing
        // replaced.
        ASSERT_TRUE(raw.UsesInput(MUX_TEXEL1));
        EXPECT_TRUE(replaced(raw, m, MUX_TEXEL1, MUX_TEXEL0));
        EXPECT_FALSE(m.UsesInput(MUX_TEXEL1));
        // The same mode with tile 0 has to stay as decoded, since the fix for this game depends on
        // the current tile.
        auto [raw2, m2] = decodeWith(11, 0x00FFADFF, 0xFFFD9238, 0);
        EXPECT_EQ(std::memcmp(raw2.inputs, m2.inputs, 16), 0);
    }
    for (int hack : {3, 34}) {
        auto [raw, m] = decodeWith(hack, 0x00FFADFF, 0xFFFD9238, 0);
        EXPECT_TRUE(replaced(raw, m, MUX_TEXEL1, MUX_TEXEL0));
        auto [raw2, m2] = decodeWith(hack, 0x00121603, 0xFF5BFFF8, 0);
        ASSERT_TRUE(raw2.UsesInput(MUX_TEXEL1));
        EXPECT_TRUE(replaced(raw2, m2, MUX_TEXEL1, MUX_0));
        // Combines the first word of one fixed mode with the second word of the other. Nothing may
        // change, so matching one word is not enough for these games.
        auto [raw3, m3] = decodeWith(hack, 0x00121603, 0xFFFD9238, 0);
        EXPECT_EQ(std::memcmp(raw3.inputs, m3.inputs, 16), 0);
    }
    {
        auto [raw, m] = decodeWith(4, 0x00FFB9FF, 0xFFEBDBC0, 0);
        // Input 14 is the C of Alpha1. The loop confirms that the inputs before it are left alone.
        EXPECT_EQ(m.inputs[14], MUX_TEXEL0);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(m.inputs[i], raw.inputs[i]);
    }
    {
        // Only mux0 matches.
        auto [raw, m] = decodeWith(29, 0x00115407, 0x12345678, 0);
        ASSERT_TRUE(raw.UsesInput(MUX_TEXEL0));
        EXPECT_TRUE(replaced(raw, m, MUX_TEXEL0, MUX_TEXEL1));
        auto [raw2, m2] = decodeWith(29, 0x00FFFFFF, 0xF1FFCA7E, 0);
        EXPECT_TRUE(replaced(raw2, m2, MUX_TEXEL0, MUX_TEXEL1));
    }
    {
        auto [raw, m] = decodeWith(32, 0x00000000, 0x5FFEF3FA, 0);
        EXPECT_EQ(m.inputs[15], MUX_COMBINED);
        EXPECT_EQ(m.inputs[10], MUX_TEXEL0);
    }
    {
        // The mode and tile are those that trigger the fix for game 11, so only the game id keeps
        // the inputs unchanged here.
        auto [raw, m] = decodeWith(7, 0x00FFADFF, 0xFFFD9238, 1);
        EXPECT_EQ(std::memcmp(raw.inputs, m.inputs, 16), 0);
    }
}

TEST_F(MuxDecodeTest, DumpTexts) {
    std::strcpy(g_currentGameOptions.name, "GAME");
    CombinerMux m;
    // (TEXEL0 - 0) * SHADE + 0, alpha TEXEL0, second cycle = first.
    CombineFields f{1, 15, 4, 7, 7, 7, 7, 1, 1, 15, 4, 7, 7, 7, 7, 1};
    uint32_t mux0, mux1;
    EncodeCombine(f, mux0, mux1);
    m.Decode(mux0, mux1);
    m.inputs[0] = MUX_ENV; // the raw dump shows a fresh decoding, not this
    // fmemopen lets the FILE-based dump write into this buffer. Passing one byte less than its
    // size keeps the last zero in place, so the text is always terminated.
    char text[2048] = {};
    FILE* file = fmemopen(text, sizeof text - 1, "w");
    ASSERT_NE(file, nullptr);
    m.LogRawMux("Overflowed", file);
    // Closing flushes the stream, so the buffer may be compared only after this call.
    std::fclose(file);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "//Mux=0x%08x%08x\tOverflowed in GAME\n"
                  "Color0: (TEXEL0 - 0) * SHADE + 0\n"
                  "Color1: (TEXEL0 - 0) * SHADE + 0\n"
                  "Alpha0: (0 - 0) * 0 + TEXEL0\n"
                  "Alpha1: (0 - 0) * 0 + TEXEL0\n",
                  mux0, mux1);
    EXPECT_STREQ(text, expected);

    m.overallType = 2;
    m.shadeColorConstant = 0x00050006;
    m.shadeAlphaConstant = MUX_ENV;
    // Clears the first dump so that none of its text can remain behind the second.
    std::memset(text, 0, sizeof text);
    file = fmemopen(text, sizeof text - 1, "w");
    m.LogSimplifiedMux("Overflowed", file);
    std::fclose(file);
    // The comparison is byte for byte, spelling and line breaks included. This dump prints the
    // current inputs, so the A of Color0 is the ENV written above, where the raw dump still showed
    // TEXEL0.
    std::snprintf(expected, sizeof expected,
                  "//Simplied Mux=0x%08x%08x\tOverflowed in GAME\n"
                  "Simplied DWORDs=%08X, %08X, %08X, %08X\n"
                  "Color0: (ENV - 0) * SHADE + 0\n"
                  "Color1: (TEXEL0 - 0) * SHADE + 0\n"
                  "Alpha0: (0 - 0) * 0 + TEXEL0\n"
                  "Alpha1: (0 - 0) * 0 + TEXEL0\n"
                  "Simplfied type: CM_FMT_TYPE3_A_MOD_C"
                  "Shade = 00050006 in color channel",
                  mux0, mux1, m.GetChannelWord(0), m.GetChannelWord(1), m.GetChannelWord(2),
                  m.GetChannelWord(3));
    EXPECT_STREQ(text, expected);
}

} // namespace
