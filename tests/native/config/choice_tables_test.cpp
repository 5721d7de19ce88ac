// Value<->row maps of the pages' choice lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/direct3d_rules.h"
#include "config/directx_page.h"
#include "config/general_page.h"
#include "config/opengl_page.h"
#include "config/texture_page.h"

namespace {

// One choice list together with the answers its two lookups must give. The rows are tried in both
// directions, from value to row and from row to value, while the extra values must find no row at
// all.
struct ListCase {
    const char* name;
    std::span<const OptionChoice> table;
    // The position in this vector is the expected row number, so {"DirectX", 9} in first place
    // means that row 0 stands for the value 9.
    std::vector<std::pair<std::string, int32_t>> rows; // in row order
    // Taken from the ends of a list and from gaps inside it. The OpenGL combiner list goes 2, 4,
    // 6, so 3 and 5 must find no row rather than the nearest one.
    std::vector<int32_t> withoutRow;                   // values no row carries
};

TEST(ChoiceTables, RowsMapToTheirValuesAndBack) {
    const ListCase cases[] = {
        {"render engine", g_renderEngineChoices, {{"DirectX", 9}, {"OpenGL", 0}}, {1, 8, 10}},
        {"colour quality", g_colorQualityChoices, {{"16-bit", 1}, {"32-bit (def)", 0}}, {2, -1}},
        {"on-screen display",
         g_onscreenDisplayChoices,
         {{"Display Nothing", 0},
          {"Display DList Per Second", 1},
          {"Display Frame Per Second", 2},
          {"Display Debug Information Only", 3},
          {"Display Messages From CPU Core Only", 4},
          {"Display DList Per Second With Core Msgs", 5},
          {"Display Frame Per Second With Core Msgs", 6},
          {"Display Debug Information With Core Msgs", 7}},
         {8, -1}},
        {"OpenGL combiner",
         g_openGLCombinerChoices,
         {{"To Fit Your Video Card", 0},
          {"OpenGL 1.1 (Lowest)", 1},
          {"OpenGL 1.2/1.3", 2},
          {"OpenGL 1.4", 4},
          {"OpenGL for Nvidia TNT or better", 6},
          {"OpenGL for Nvidia GeForce or better ", 7},
          {"OpenGL Fragment Program Extension", 8}},
         {3, 5, 9}},
        {"OpenGL depth", g_openGLDepthChoices, {{"16-bit (def)", 16}, {"32-bit", 32}}, {0, 24}},
        {"texture enhancement",
         g_textureEnhancementChoices,
         {{"N64 original texture (No enhancement)", 0},
          {"2x (Double the texture size)", 1},
          {"2xSaI", 2},
          {"HQ2x", 3},
          {"HQ2xS", 4},
          {"LQ2x", 5},
          {"LQ2xS", 6},
          {"HQ4x", 7},
          {"Sharpen", 9},
          {"Sharpen More", 10}},
         {8, 11, -1}},
        {"enhancement control",
         g_enhancementControlChoices,
         {{"Normal", 0},
          {"Smooth", 1},
          {"Less smooth", 2},
          {"2xSaI smooth", 3},
          {"Less 2xSaI smooth", 4}},
         {5, -1}},
        {"texture quality",
         g_textureQualityChoices,
         {{"Default", 0}, {"32-bit Texture", 1}, {"16-bit Texture", 2}},
         {3, -1}},
        {"texture filter",
         g_textureFilterChoices,
         {{"N64 Default Texture Filter", 0},
          {"Force Nearest Filter (faster, low quality)", 1},
          {"Force Linear Filter (slower, better quality)", 2}},
         {3}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the loop, which indexes the table by the expected rows and would read
        // past a shorter table. It also catches a longer table, whose extra rows the loop would
        // never visit.
        ASSERT_EQ(c.table.size(), c.rows.size());
        for (size_t row = 0; row < c.rows.size(); row++) {
            EXPECT_EQ(c.table[row].text, c.rows[row].first) << row;
            // Row and value differ in several lists, so the two directions are checked apart: in
            // the OpenGL depth list the value 32 gives row 1, and row 1 gives 32 back.
            EXPECT_EQ(RowOfValue(c.table, c.rows[row].second), std::optional<int>(int(row)));
            EXPECT_EQ(ValueOfRow(c.table, int(row)), std::optional<int32_t>(c.rows[row].second));
        }
        for (int32_t value : c.withoutRow)
            EXPECT_EQ(RowOfValue(c.table, value), std::nullopt) << value;
        // No selection, a negative row and the row just past the end all give no value, so a
        // caller can tell "nothing chosen" from a stored 0.
        EXPECT_EQ(ValueOfRow(c.table, std::nullopt), std::nullopt);
        EXPECT_EQ(ValueOfRow(c.table, -1), std::nullopt);
        EXPECT_EQ(ValueOfRow(c.table, int(c.rows.size())), std::nullopt);
    }
}

// These entries carry two numbers, and the lookups go by the second. It runs one ahead of the row:
// "Pixel Shader" sits in row 7 and stores 8.
TEST(ChoiceTables, DirectXCombinerRowsStoreTheirSecondNumber) {
    const char* texts[] = {"To Fit Your Video Card",   "For Low End Video Cards",
                           "For High End Video Cards", "For NVidia TNT/TNT2/Geforce/GF2",
                           "Limited 2 stage combiner", "Limited 3 stage combiner",
                           "Limited 4 stage combiner", "Pixel Shader",
                           "Semi-Pixel Shader"};
    // The table is a bare array with a separate count; the span joins them so that the lookups
    // know where it ends.
    std::span<const Direct3DChoice> table(g_direct3DCombinerChoices, g_direct3DCombinerChoiceCount);
    ASSERT_EQ(table.size(), 9u);
    for (int row = 0; row < 9; row++) {
        EXPECT_STREQ(table[row].text, texts[row]);
        EXPECT_EQ(table[row].first, row + 1);
        EXPECT_EQ(SecondOfRow(table, row), std::optional<int32_t>(row + 1));
        EXPECT_EQ(RowOfSecond(table, row + 1), std::optional<int>(row));
    }
    // The stored values are 1 to 9 but the rows 0 to 8, so 9 is good as a value and out of range
    // as a row.
    EXPECT_EQ(RowOfSecond(table, 0), std::nullopt);
    EXPECT_EQ(RowOfSecond(table, 10), std::nullopt);
    EXPECT_EQ(SecondOfRow(table, 9), std::nullopt);
    EXPECT_EQ(SecondOfRow(table, std::nullopt), std::nullopt);
}

// In these lists the stored option is the row index itself, so the lookups need only the row count
// to decide whether an index is valid.
TEST(ChoiceTables, IndexListsStoreTheRowIndex) {
    EXPECT_STREQ(g_swapEffectChoices[0].text, "Copy");
    EXPECT_STREQ(g_swapEffectChoices[1].text, "Flip (def)");
    EXPECT_STREQ(g_direct3DDepthChoices[0].text, "16-bit (def)");
    EXPECT_STREQ(g_direct3DDepthChoices[1].text, "32-bit signed");
    EXPECT_STREQ(g_direct3DDeviceNames[0], "HAL");
    EXPECT_STREQ(g_direct3DDeviceNames[1], "REF");
    EXPECT_EQ(g_swapEffectChoiceCount, 2u);
    EXPECT_EQ(g_direct3DDepthChoiceCount, 2u);
    EXPECT_EQ(RowOfIndex(1, 2), std::optional<int>(1));
    EXPECT_EQ(RowOfIndex(2, 2), std::nullopt);
    EXPECT_EQ(IndexOfRow(1, 2), std::optional<uint32_t>(1));
    EXPECT_EQ(IndexOfRow(2, 2), std::nullopt);
    // A negative row must be refused, not converted: as an unsigned index, -1 would become a huge
    // number.
    EXPECT_EQ(IndexOfRow(-1, 2), std::nullopt);
    EXPECT_EQ(IndexOfRow(std::nullopt, 2), std::nullopt);
}

// The Direct3D context makes its device from the rows the page stores.
TEST(ChoiceTables, SwapAndDepthRowsAreWhatTheDirect3DContextUses) {
    // The first number of a swap entry is the back buffer count and the second the swap effect.
    // The context's rules work both out from the row alone, so reordering the table without
    // changing those rules fails here.
    for (uint32_t row = 0; row < g_swapEffectChoiceCount; row++) {
        EXPECT_EQ(FrameBufferBackBufferCount(row), uint32_t(g_swapEffectChoices[row].first)) << row;
        EXPECT_EQ(FrameBufferSwapEffect(row), uint32_t(g_swapEffectChoices[row].second)) << row;
    }
    // Fixes which row is which; the loop above would still pass if the table and the rules were
    // swapped together.
    EXPECT_EQ(g_swapEffectChoices[0].second, int32_t(kSwapCopy));
    EXPECT_EQ(g_swapEffectChoices[1].second, int32_t(kSwapFlip));
    for (uint32_t row = 0; row < g_direct3DDepthChoiceCount; row++) {
        EXPECT_EQ(DepthBufferFormat(row), uint32_t(g_direct3DDepthChoices[row].first)) << row;
        // A depth entry holds the same format in both of its numbers.
        EXPECT_EQ(g_direct3DDepthChoices[row].first, g_direct3DDepthChoices[row].second);
    }
    EXPECT_EQ(g_direct3DDepthChoices[0].first, int32_t(kD3DFmtD16));
    EXPECT_EQ(g_direct3DDepthChoices[1].first, int32_t(kD3DFmtD24S8));
}

} // namespace
