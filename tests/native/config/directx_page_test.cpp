/*
 * Checks the DirectX page: the text describing the adapter, the rules for its track bars and
 * colour box, and how OK moves the controls into g_pluginOptions. The helpers for text and
 * positions are tested on plain values first. The DirectXPage tests then use the shared fixture,
 * which resets the global options before each of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config_control_ids.h"
#include "config/directx_page.h"
#include "config_fixture.h"

namespace {

using DirectXPage = ConfigPageTest;

// Controls with no row selected in any list. The empty colour text does not parse either, so a
// test sets just the controls it is about.
DirectXPageControls NothingChosen(const char* color = "") {
    DirectXPageControls c{};
    c.onscreenDisplay = c.swapEffect = c.device = c.combiner = c.depthBuffer = std::nullopt;
    c.colorText = color;
    return c;
}

TEST(DirectXAdapterLine, DescriptionAndTheFourVersionPartsMostSignificantFirst) {
    char line[600];
    // The version is split into four 16-bit parts, highest first: 0x0006, 0x000E, 0x000A and
    // 0x1234 print as 6.14.10.4660.
    FormatAdapterLine(line, sizeof line, "Wine Card", 512, 0x0006000E000A1234ull);
    EXPECT_STREQ(line, "Adapter: Wine Card HAL, Driver Version: 6.14.10.4660");
    // A part of 0xFFFF prints as 65535, so the parts are treated as unsigned.
    FormatAdapterLine(line, sizeof line, "", 512, 0xFFFF000000000001ull);
    EXPECT_STREQ(line, "Adapter:  HAL, Driver Version: 65535.0.0.1");
}

TEST(DirectXAdapterLine, AnUnprobedAdapterLeavesTwoBlanksAfterTheColon) {
    char description[512] = {};
    char line[600];
    FormatAdapterLine(line, sizeof line, description, sizeof description, 0);
    EXPECT_STREQ(line, "Adapter:  HAL, Driver Version: 0.0.0.0");
}

TEST(DirectXAdapterLine, AnUnterminatedDescriptionIsReadOnlyToItsField) {
    char description[8];
    // Fills all eight bytes and leaves no terminator, so only the size passed along can stop the
    // read.
    std::memset(description, 'x', sizeof description);
    char line[600];
    FormatAdapterLine(line, sizeof line, description, sizeof description, 0);
    EXPECT_STREQ(line, "Adapter: xxxxxxxx HAL, Driver Version: 0.0.0.0");
    // Room for eleven characters and the terminator, which cuts the line after "Wi".
    char small[12];
    FormatAdapterLine(small, sizeof small, "Wine Card", 512, 0);
    EXPECT_STREQ(small, "Adapter: Wi");
}

// A quarter of the maximum, rounded down but at least 1: 12 gives 3, 7 gives 1, and 2 or 0 would
// give 0 and are raised to 1.
TEST(DirectXTrackBars, TicksEveryQuarterOrEveryPosition) {
    const struct {
        uint32_t maximum, frequency;
    } cases[] = {{16, 4}, {8, 2}, {4, 1}, {7, 1}, {2, 1}, {0, 1}, {12, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(TrackBarTickFrequency(c.maximum), c.frequency) << c.maximum;
}

// One sample per pixel is no anti-aliasing, so position 1 stores 0 just as 0 does. A negative
// position also gives 0 rather than a huge unsigned number.
TEST(DirectXTrackBars, AntiAliasingPositionOneMeansOff) {
    EXPECT_EQ(AntiAliasingOfPosition(0), 0u);
    EXPECT_EQ(AntiAliasingOfPosition(1), 0u);
    EXPECT_EQ(AntiAliasingOfPosition(2), 2u);
    EXPECT_EQ(AntiAliasingOfPosition(16), 16u);
    EXPECT_EQ(AntiAliasingOfPosition(-3), 0u);
}

// Several refused texts are eight characters long, such as "0x123456" and "-1234567", so the
// length alone is not enough: each character must be a hex digit. The second argument is the
// colour returned on refusal.
TEST(DirectXColorText, OnlyEightHexDigitsAreAccepted) {
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"80FF0000", 0x80FF0000},
        {"ffffffff", 0xFFFFFFFF},
        {"0000000A", 0xA},
        {"aBcD0123", 0xABCD0123},
        {"00000000", 0},
        // Anything else keeps the colour it had.
        {"12 45678", 0x11223344},
        {"zzzzzzzz", 0x11223344},
        {"0x123456", 0x11223344},
        {"8000000G", 0x11223344},
        {"-1234567", 0x11223344},
        {"FF00", 0x11223344},
        {"", 0x11223344},
        {"123456789", 0x11223344},
        {"80FF00", 0x11223344},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseColorText(c.text, 0x11223344), c.expected) << c.text;
    EXPECT_EQ(ParseColorText(nullptr, 7), 7u);
}

// The result tells whether the option was changed, so a second call on the same values returns
// false. A maximum of 0 forces the value to 0.
TEST_F(DirectXPage, StoredValuesAboveTheMaximaAreLowered) {
    g_pluginOptions.DirectXMaxFSAA = 4;
    g_pluginOptions.DirectXAntiAliasingValue = 8;
    g_pluginOptions.DirectXMaxAnisotropy = 16;
    g_pluginOptions.DirectXAnisotropyValue = 16;
    EXPECT_TRUE(ClampAntiAliasing());
    EXPECT_EQ(g_pluginOptions.DirectXAntiAliasingValue, 4u);
    EXPECT_FALSE(ClampAntiAliasing());
    EXPECT_FALSE(ClampAnisotropy());
    EXPECT_EQ(g_pluginOptions.DirectXAnisotropyValue, 16u);
    g_pluginOptions.DirectXMaxAnisotropy = 0;
    EXPECT_TRUE(ClampAnisotropy());
    EXPECT_EQ(g_pluginOptions.DirectXAnisotropyValue, 0u);
}

TEST_F(DirectXPage, OkStoresEveryControl) {
    DirectXPageControls c = NothingChosen("80FF0000");
    c.softwareTnl = true;
    // Row and stored value agree here, unlike in the combiner list below, where row 7 stores 8.
    c.onscreenDisplay = 6;
    c.swapEffect = 0;
    c.device = 1;
    c.combiner = 7; // "Pixel Shader"
    c.depthBuffer = 1;
    c.antiAliasing = 1;
    // Unlike anti-aliasing, position 1 is kept as 1 for anisotropy.
    c.anisotropy = 1;
    StoreDirectXPage(c);
    const PluginOptions& o = g_pluginOptions;
    EXPECT_EQ(o.ForceSoftwareTnL, 1u);
    EXPECT_EQ(o.ForceSoftwareClipper, 0u);
    EXPECT_EQ(o.DisplayOnscreenFPS, 6u);
    EXPECT_EQ(o.FrameBufferType, 0u);
    EXPECT_EQ(o.DirectXDevice, 1u);
    EXPECT_EQ(o.DirectXCombiner, 8u);
    EXPECT_EQ(o.DirectXDepthBufferSetting, 1u);
    EXPECT_EQ(o.DirectXAntiAliasingValue, 0u); // position 1 stores 0
    EXPECT_EQ(o.DirectXAnisotropyValue, 1u);
    EXPECT_EQ(o.FPSColor, 0x80FF0000u);
    // OK changes the options in memory only; nothing has been written to the registry store.
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(DirectXPage, CombosWithoutSelectionKeepTheirOptions) {
    PluginOptions& o = g_pluginOptions;
    // Values that no row stands for, such as combiner 11 in a list that ends at 9. They would be
    // lost if an empty selection were stored as row 0.
    o.DisplayOnscreenFPS = 9;
    o.FrameBufferType = 4;
    o.DirectXDevice = 3;
    o.DirectXCombiner = 11;
    o.DirectXDepthBufferSetting = 2;
    o.FPSColor = 0x01020304;
    DirectXPageControls c = NothingChosen("12345");
    c.swapEffect = 2; // past the list
    // A track bar always has a position, so this one is stored although the lists are left alone.
    c.antiAliasing = 4;
    StoreDirectXPage(c);
    EXPECT_EQ(o.DisplayOnscreenFPS, 9u);
    EXPECT_EQ(o.FrameBufferType, 4u);
    EXPECT_EQ(o.DirectXDevice, 3u);
    EXPECT_EQ(o.DirectXCombiner, 11u);
    EXPECT_EQ(o.DirectXDepthBufferSetting, 2u);
    EXPECT_EQ(o.FPSColor, 0x01020304u);
    EXPECT_EQ(o.DirectXAntiAliasingValue, 4u);
}

} // namespace
