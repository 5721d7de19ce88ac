// The Game Default Options page ("DEFAULTS").
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/game_defaults_page.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// Used only to fill the page. GameDefaultsPageOk reads the same eight boxes one by one, so a new
// box has to be added in both places.
constexpr OptionBox kBoxes[] = {
    {IDC_NORMAL_BLENDER, &PluginOptions::NormalAlphaBlender},
    {IDC_NORMAL_COMBINER, &PluginOptions::normalCombinerDefault},
    {IDC_FAST_TEXTURE, &PluginOptions::FastTextureLoading},
    {IDC_ACCURATE_MAPPING, &PluginOptions::AccurateTextureMapping},
    {IDC_N64_RESOLUTION, &PluginOptions::InN64Resolution},
    {IDC_SAVE_VRAM, &PluginOptions::SaveVRAM},
    {IDC_OVERLAP_WRITE_BACK, &PluginOptions::OverlapAutoWriteBack},
    {IDC_DOUBLE_SMALL_RENDER_TEXTURE, &PluginOptions::DoubleSizeForSmallTxtrBuf},
};

// Row i holds names[i], so the row number and the stored level are the same number: level 2
// selects the third name. Inserting at explicit positions keeps that true even if the list has the
// sorted style, where appended rows would be moved.
void FillLevels(HWND page, int id, std::span<const char* const> names, uint32_t level) {
    EmptyCombo(page, id);
    for (size_t i = 0; i < names.size(); i++)
        InsertComboRow(page, id, int(i), names[i]);
    SelectComboRow(page, id, RowOfIndex(level, names.size()));
}

void FillGameDefaultsPage(HWND page) {
    const PluginOptions& o = g_pluginOptions;
    CheckOptionBoxes(page, kBoxes);
    FillLevels(page, IDC_FRAME_BUFFER, g_frameBufferSettingNames, o.FrameBufferSetting);
    FillLevels(page, IDC_WRITE_BACK, g_writeBackIntervalNames, o.FrameBufferWriteBackControl);
    FillLevels(page, IDC_RENDER_TO_TEXTURE, g_renderToTextureNames, o.RenderToTexture);
    ApplyEnableRules(page, GameDefaultsEnableRules(), CurrentPageState());
}

// Gathers all controls into one record before storing. Disabled boxes are read too, since
// disabling a control does not change its check mark. The options must be stored before the
// registry write.
void GameDefaultsPageOk(HWND page) {
    GameDefaultsPageControls c{};
    c.normalBlender = IsChecked(page, IDC_NORMAL_BLENDER);
    c.fastTextureLoading = IsChecked(page, IDC_FAST_TEXTURE);
    c.normalCombiner = IsChecked(page, IDC_NORMAL_COMBINER);
    c.accurateMapping = IsChecked(page, IDC_ACCURATE_MAPPING);
    c.frameBuffer = ComboSelection(page, IDC_FRAME_BUFFER);
    c.writeBack = ComboSelection(page, IDC_WRITE_BACK);
    c.renderToTexture = ComboSelection(page, IDC_RENDER_TO_TEXTURE);
    c.inN64Resolution = IsChecked(page, IDC_N64_RESOLUTION);
    c.saveVram = IsChecked(page, IDC_SAVE_VRAM);
    c.overlapWriteBack = IsChecked(page, IDC_OVERLAP_WRITE_BACK);
    c.doubleSmallRenderTextures = IsChecked(page, IDC_DOUBLE_SMALL_RENDER_TEXTURE);
    StoreGameDefaultsPage(c);
    WriteRegistryOptions();
    EndDialog(page, IDOK);
}

// "In N64 Native Resolution" is stored at once and decides whether small
// render-to-textures can be doubled.
INT_PTR GameDefaultsPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM) {
    // The notification code is not tested. Each command from this box simply reads its current
    // state again, so a repeated one gives the same result.
    if (message != WM_COMMAND || LOWORD(wParam) != IDC_N64_RESOLUTION) return FALSE;
    const bool checked = IsChecked(page, IDC_N64_RESOLUTION);
    StoreInN64Resolution(checked);
    // The rules work on a local copy of the page state. Setting the new check mark in it makes
    // them follow the click, whatever value CurrentPageState supplied.
    ConfigPageState state = CurrentPageState();
    state.inN64Resolution = checked;
    ApplyEnableRules(page, GameDefaultsEnableRules(), state);
    return FALSE;
}

// The empty braces mean that this page has no list of advanced controls, unlike the DirectX,
// General and OpenGL pages.
const ConfigPageProtocol kGameDefaultsPage = {
    kGameDefaultsPageIndex, FillGameDefaultsPage, {}, GameDefaultsPageOk, GameDefaultsPageMessage};

} // namespace

INT_PTR CALLBACK GameDefaultsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunPageProtocol(kGameDefaultsPage, page, message, wParam, lParam);
}
