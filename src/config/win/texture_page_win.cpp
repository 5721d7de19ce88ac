// The Texture Enhancement page ("TEXTURES").
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/texture_page.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// Used only to fill the page. TexturePageOk reads these five boxes by name, so a new box has to be
// added there as well.
constexpr OptionBox kBoxes[] = {
    {IDC_FULL_TMEM, &PluginOptions::FullTMEMEmulation},
    {IDC_TEXRECT_ONLY, &PluginOptions::TexRectOnly},
    {IDC_SMALL_TEXTURE_ONLY, &PluginOptions::SmallTextureOnly},
    {IDC_LOAD_HIRES, &PluginOptions::LoadHiResTextures},
    {IDC_DUMP_TEXTURES, &PluginOptions::DumpTexturesToFiles},
};

// Rows are inserted at the index they have in their table, so a row number can be used as a table
// index even if a list has the sorted style. ValueOfRow in the message handler depends on this
// match.
void FillTexturePage(HWND page) {
    const PluginOptions& o = g_pluginOptions;
    EmptyCombo(page, IDC_TEXTURE_ENHANCEMENT);
    InsertComboRows(page, IDC_TEXTURE_ENHANCEMENT, g_textureEnhancementChoices);
    SelectComboRow(page, IDC_TEXTURE_ENHANCEMENT,
                   RowOfValue(g_textureEnhancementChoices, int32_t(o.TextureEnhancement)));
    EmptyCombo(page, IDC_ENHANCEMENT_CONTROL);
    InsertComboRows(page, IDC_ENHANCEMENT_CONTROL, g_enhancementControlChoices);
    SelectComboRow(page, IDC_ENHANCEMENT_CONTROL,
                   RowOfValue(g_enhancementControlChoices, int32_t(o.TextureEnhancementControl)));
    InsertComboRows(page, IDC_TEXTURE_QUALITY, g_textureQualityChoices);
    // Quality and filter are looked up by index, with the table size as the limit. The two
    // enhancement lists above instead search their tables for the stored value.
    SelectComboRow(page, IDC_TEXTURE_QUALITY,
                   RowOfIndex(o.TextureQuality, std::size(g_textureQualityChoices)));
    InsertComboRows(page, IDC_TEXTURE_FILTER, g_textureFilterChoices);
    SelectComboRow(page, IDC_TEXTURE_FILTER,
                   RowOfIndex(o.ForceTextureFilter, std::size(g_textureFilterChoices)));
    ApplyEnableRules(page, TextureEnableRules(), CurrentPageState());
    CheckOptionBoxes(page, kBoxes);
}

// Copies the four selections and five check marks into one record. StoreTexturePage must run
// before the registry write, so that the write sees the new options; EndDialog in between only
// marks the dialog for closing.
void TexturePageOk(HWND page) {
    TexturePageControls c{};
    c.enhancement = ComboSelection(page, IDC_TEXTURE_ENHANCEMENT);
    c.enhancementControl = ComboSelection(page, IDC_ENHANCEMENT_CONTROL);
    c.filter = ComboSelection(page, IDC_TEXTURE_FILTER);
    c.quality = ComboSelection(page, IDC_TEXTURE_QUALITY);
    c.fullTmem = IsChecked(page, IDC_FULL_TMEM);
    c.texRectOnly = IsChecked(page, IDC_TEXRECT_ONLY);
    c.smallTextureOnly = IsChecked(page, IDC_SMALL_TEXTURE_ONLY);
    c.loadHiRes = IsChecked(page, IDC_LOAD_HIRES);
    c.dumpTextures = IsChecked(page, IDC_DUMP_TEXTURES);
    StoreTexturePage(c);
    EndDialog(page, IDOK);
    WriteRegistryOptions();
}

// A new enhancement filter enables or disables the post-filter control at once.
INT_PTR TexturePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM) {
    // When CBN_SELCHANGE arrives the list already has its new selection, so the row read below is
    // the one just picked.
    if (message != WM_COMMAND || LOWORD(wParam) != IDC_TEXTURE_ENHANCEMENT ||
        HIWORD(wParam) != CBN_SELCHANGE)
        return FALSE;
    // The change goes only into this local copy. The option itself is stored by TexturePageOk, so
    // closing the page without OK does not keep the choice.
    ConfigPageState state = CurrentPageState();
    // If the selection gives no value, the copy keeps the enhancement that CurrentPageState
    // returned and the rules use that.
    if (auto value =
            ValueOfRow(g_textureEnhancementChoices, ComboSelection(page, IDC_TEXTURE_ENHANCEMENT)))
        state.textureEnhancement = uint32_t(*value);
    ApplyEnableRules(page, TextureEnableRules(), state);
    return FALSE;
}

// The empty braces mean that the page names no advanced controls to show or hide.
const ConfigPageProtocol kTexturePage = {
    kTexturePageIndex, FillTexturePage, {}, TexturePageOk, TexturePageMessage};

} // namespace

INT_PTR CALLBACK TexturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunPageProtocol(kTexturePage, page, message, wParam, lParam);
}
