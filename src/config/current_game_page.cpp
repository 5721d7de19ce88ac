/*
 * Moves one game's options between a `CurrentGameOptions` record and the plain values the page's
 * controls hold. Tables pair each control id with a member pointer, and `ControlsOfGame` and
 * `StoreControlsInGame` walk the same tables by index, so reading and storing cannot disagree
 * about which control belongs to which option. `RunningGameOptions` supplies the copy that fills
 * the page. `StoreCurrentGamePage` later needs that copy back, to check that the same game is
 * still running before it writes.
 */
#include "config/current_game_page.h"

#include <climits>

#include "config/config_control_ids.h"
#include "config/game_defaults_page.h"
#include "config/option_changes.h"
#include "config/page_rules.h"
#include "shell/game_database.h"
#include "shell/settings.h"

using C = CurrentGameOptions;

// The list has a default row, so the stored value is one above the index here: "At VI origin
// update" is stored as 1 and the last name as 7.
const char* const g_screenUpdateNames[kScreenUpdateNameCount] = {
    "At VI origin update",
    "At VI origin change",
    "At CI change",
    "At the 1st CI change",
    "At the 1st drawing",
    "Before clear the screen",
    "At VI origin update after screen is drawn (default)",
};
// No default row here, so the stored value is the index itself: 0 is "No", 2 is "PAL".
const char* const g_ciWidthAndRatioNames[3] = {"No", "NTSC", "PAL"};

// A row's position is also its index in `triState`. A table shorter than its count would still
// compile, but would leave null member pointers for the loops below to dereference.
const GameValueBox g_currentGameTriStateBoxes[kTriStateBoxCount] = {
    {IDC_NORMAL_BLENDER, &C::NormalAlphaBlender},
    {IDC_NORMAL_COMBINER, &C::NormalColorCombiner},
    {IDC_FAST_TEXTURE, &C::FastTextureCRC},
    {IDC_ACCURATE_MAPPING, &C::AccurateTextureMapping},
    {IDC_TMEM_EMULATION, &C::FullTMEM},
};

const GameValueBox g_currentGameOnOffBoxes[kOnOffBoxCount] = {
    {IDC_DISABLE_BLENDER, &C::DisableAlphaBlender},
    {IDC_FORCE_DEPTH, &C::ForceDepthBuffer},
    {IDC_FORCE_CLEAR, &C::ForceScreenClear},
    {IDC_EMULATE_CLEAR, &C::EmulateClear},
    {IDC_DISABLE_OBJ_BG, &C::DisableObjBG},
    {IDC_INC_TEXRECT_EDGE, &C::IncTexRectEdge},
    {IDC_Z_HACK, &C::ZHack},
    {IDC_TEXRECT_SCALE_HACK, &C::TexRectScaleHack},
    {IDC_FAST_LOAD_TILE, &C::FastLoadTile},
    {IDC_SMALLER_TEXTURE, &C::UseSmallerTexture},
    {IDC_PRIMARY_DEPTH_HACK, &C::PrimaryDepthHack},
    {IDC_TEXTURE1_HACK, &C::Texture1Hack},
    {IDC_DISABLE_CULLING, &C::DisableCulling},
    {IDC_DISABLE_TEXTURE_CRC, &C::DisableTextureCRC},
    {IDC_ALT_TEXTURE_SIZE, &C::AlternativeTxtSizeMethod},
    {IDC_TEXTURE_LOD, &C::EnableTxtLOD},
};

const GameValueList g_currentGameLists[kGameListCount] = {
    {IDC_FRAME_BUFFER, &C::FrameBufferEmulation, true, g_frameBufferSettingNames},
    {IDC_RENDER_TO_TEXTURE, &C::RenderToTexture, true, g_renderToTextureNames},
    {IDC_SCREEN_UPDATE, &C::ScreenUpdateSetting, true, g_screenUpdateNames},
    {IDC_CI_WIDTH_RATIO, &C::UseCIWidthAndRatio, false, g_ciWidthAndRatioNames},
};

namespace {

constexpr int32_t kSmallestScreenSize = 101;
// The game's database holds a size in three digits.
constexpr int32_t kLargestScreenSize = 999;

} // namespace

// With a default row, row 7 of the screen-update list gives `names[6]`; row 8 is past the end and
// gives null.
const char* GameValueList::RowText(size_t row) const {
    if (defaultRow) {
        if (row == 0) return "Default";
        row--;
    }
    return row < names.size() ? names[row] : nullptr;
}

BoxState TriStateBoxOf(int32_t value) {
    if (value == 2) return BoxState::Checked;
    if (value == 1) return BoxState::Unchecked;
    return BoxState::Indeterminate;
}

int32_t TriStateValueOf(BoxState state) {
    switch (state) {
    case BoxState::Checked:
        return 2;
    case BoxState::Unchecked:
        return 1;
    case BoxState::Indeterminate:
        break;
    }
    return 0;
}

std::string ScreenSizeText(int32_t value) {
    return value > 0 ? std::to_string(value) : std::string();
}

// Text after the digits is ignored, so "320x" gives 320, while "-320", "100", "1000" and an empty
// text give 0.
int32_t ScreenSizeOfText(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        text++;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    long long value = 0;
    // Capping at INT_MAX on each digit keeps the next multiplication by ten within `long long`,
    // however long the text is.
    for (; *text >= '0' && *text <= '9'; text++)
        if ((value = value * 10 + (*text - '0')) > INT_MAX) value = INT_MAX;
    if (negative || value < kSmallestScreenSize || value > kLargestScreenSize) return 0;
    return int32_t(value);
}

CurrentGamePageControls ControlsOfGame(const CurrentGameOptions& game) {
    CurrentGamePageControls c{};
    for (size_t i = 0; i < kTriStateBoxCount; i++)
        c.triState[i] = TriStateBoxOf(game.*g_currentGameTriStateBoxes[i].value);
    for (size_t i = 0; i < kOnOffBoxCount; i++)
        c.onOff[i] = game.*g_currentGameOnOffBoxes[i].value != 0;
    for (size_t i = 0; i < kGameListCount; i++) {
        const GameValueList& list = g_currentGameLists[i];
        const int32_t value = game.*list.value;
        // Negative values are caught before the cast, which would turn -1 into 4294967295.
        c.lists[i] = value < 0 ? std::nullopt : RowOfIndex(uint32_t(value), list.RowCount());
    }
    c.width = ScreenSizeText(game.VIWidth);
    c.height = ScreenSizeText(game.VIHeight);
    return c;
}

// Boxes normalise what they store: an on/off value of 5 comes back as 1, and a tri-state value of
// 7, shown as indeterminate, comes back as 0.
void StoreControlsInGame(const CurrentGamePageControls& c, CurrentGameOptions& game) {
    for (size_t i = 0; i < kTriStateBoxCount; i++)
        game.*g_currentGameTriStateBoxes[i].value = TriStateValueOf(c.triState[i]);
    for (size_t i = 0; i < kOnOffBoxCount; i++)
        game.*g_currentGameOnOffBoxes[i].value = c.onOff[i] ? 1 : 0;
    for (size_t i = 0; i < kGameListCount; i++)
        StoreIfChosen(game.*g_currentGameLists[i].value,
                      IndexOfRow(c.lists[i], g_currentGameLists[i].RowCount()));
    game.VIWidth = ScreenSizeOfText(c.width.c_str());
    game.VIHeight = ScreenSizeOfText(c.height.c_str());
}

CurrentGameOptions RunningGameOptions() {
    CurrentGameOptions copy{};
    ApplyOptionChange([&copy] { copy = g_currentGameOptions; });
    return copy;
}

// Compares identity only, so two records of one game match even when their options differ.
bool SameGame(const CurrentGameOptions& a, const CurrentGameOptions& b) {
    return a.crc1 == b.crc1 && a.crc2 == b.crc2 && a.country == b.country;
}

bool StoreCurrentGamePage(const CurrentGamePageControls& controls,
                          const CurrentGameOptions& shownGame) {
    bool stored = false;
    // The check and the store share one locked step; checking beforehand would leave a gap in
    // which another game could start.
    ApplyOptionChange([&] {
        // This return leaves only the lambda, with `stored` still false.
        if (!GameRunningNow() || !SameGame(shownGame, g_currentGameOptions)) return;
        StoreControlsInGame(controls, g_currentGameOptions);
        // Must follow the store, since it resolves the values just written, and comes before the
        // record is copied to the database entry.
        ApplyGameSettings();
        CopyCurrentOptionsToGameEntry(g_currentGameOptions);
        stored = true;
    });
    return stored;
}
