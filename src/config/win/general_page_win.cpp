// The General Options page ("OPTIONS").
#include <cstdio>

#include "backend/graphics_factory.h"
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/general_page.h"
#include "config/option_changes.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "config/win/tooltips_win.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// A size of 640 by 480 becomes "640 x 480". Two ints take at most 11 characters each, so with the
// separator and terminator 26 of the 32 bytes are enough.
void AddSizeRow(HWND page, int id, const DisplayResolution& size) {
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", int(size.width), int(size.height));
    AddComboRow(page, id, text);
}

// Loads the page from three live records: the options, the runtime state and the display state.
// The lists are emptied before they are filled, so filling twice does not double their rows.
void FillGeneralPage(HWND page) {
    const PluginOptions& o = g_pluginOptions;
    const PluginRuntimeState& rt = g_runtimeState;
    const DisplayState& ds = g_displayState;
    SetChecked(page, IDC_ENABLE_FOG, o.EnableFog != 0);
    SetChecked(page, IDC_WINFRAME_MODE, o.WinFrameMode != 0);
    // The SSE and vertex shader boxes show a check mark only when the option is on and the runtime
    // state also says that the feature is available. An enabled option alone leaves the box clear.
    SetChecked(page, IDC_ENABLE_SSE, rt.cpuHasSse && o.EnableSSE);
    SetChecked(page, IDC_VERTEX_SHADER, rt.vertexShaderPossible && o.EnableVertexShader);
    SetChecked(page, IDC_SKIP_FRAME, o.SkipFrame != 0);
    SetChecked(page, IDC_DISPLAY_TOOLTIPS, o.DisplayTooltip != 0);
    SetChecked(page, IDC_HIDE_ADVANCED, o.HideAdvancedOptions != 0);

    EmptyCombo(page, IDC_FULL_SCREEN_SIZE);
    // Two limits apply, the number of modes found and kMaxDisplayResolutions; the smaller one ends
    // the loop. With no modes the list stays empty.
    for (uint32_t i = 0; i < g_displayModeCount && i < uint32_t(kMaxDisplayResolutions); i++)
        AddSizeRow(page, IDC_FULL_SCREEN_SIZE, g_displayModeList[i]);
    SelectComboRow(page, IDC_FULL_SCREEN_SIZE,
                   DisplayModeRowOf(ds.fullScreenWidth, ds.fullScreenHeight));

    // Has to run before the window size is selected: ds refers to the live display state, so
    // windowedWidth is read below as it stands after this call.
    ResetOversizedWindowSize();
    EmptyCombo(page, IDC_WINDOW_MODE_SIZE);
    // Only the first entries of g_windowModeSizes are offered. The same count goes to
    // WindowSizeRowOf, so the selection is looked up with the same limit as the rows on show.
    const size_t listed = ListedWindowSizeCount(LargestDisplayMode());
    for (size_t i = 0; i < listed; i++)
        AddSizeRow(page, IDC_WINDOW_MODE_SIZE, g_windowModeSizes[i]);
    SelectComboRow(page, IDC_WINDOW_MODE_SIZE, WindowSizeRowOf(ds.windowedWidth, listed));

    EmptyCombo(page, IDC_RENDER_ENGINE);
    AddComboRows(page, IDC_RENDER_ENGINE, g_renderEngineChoices);
    // The selected engine comes from GetApiFamily and not from a field of the options record.
    SelectComboRow(page, IDC_RENDER_ENGINE, RowOfValue(g_renderEngineChoices, GetApiFamily()));

    EmptyCombo(page, IDC_COLOR_QUALITY);
    AddComboRows(page, IDC_COLOR_QUALITY, g_colorQualityChoices);
    SelectComboRow(page, IDC_COLOR_QUALITY,
                   RowOfValue(g_colorQualityChoices, int32_t(o.ColorQuality)));

    EmptyCombo(page, IDC_REFRESH_RATE);
    AddComboRow(page, IDC_REFRESH_RATE, "Default Hz");
    // Row 0 is the fixed default entry, so numbered rates start at row 1. With a row count of 4,
    // rows 1 to 3 are added here; with 0 or 1, only the default is listed.
    for (size_t row = 1; row < RefreshRateRowCount(); row++) {
        char text[32];
        std::snprintf(text, sizeof text, "%d Hz", int(RefreshRateOfRow(int(row))));
        AddComboRow(page, IDC_REFRESH_RATE, text);
    }
    SelectComboRow(page, IDC_REFRESH_RATE, RefreshRateRowOf(ds.fullScreenFrequency));

    ApplyEnableRules(page, GeneralEnableRules(), CurrentPageState());
}

// Hands over check marks and row numbers as they are; a list without a selection gives nullopt.
// Storing comes before the registry write so that the new values are the ones saved.
void GeneralPageOk(HWND page) {
    GeneralPageControls c{};
    c.fog = IsChecked(page, IDC_ENABLE_FOG);
    c.winFrame = IsChecked(page, IDC_WINFRAME_MODE);
    c.skipFrame = IsChecked(page, IDC_SKIP_FRAME);
    c.tooltips = IsChecked(page, IDC_DISPLAY_TOOLTIPS);
    c.hideAdvanced = IsChecked(page, IDC_HIDE_ADVANCED);
    c.sse = IsChecked(page, IDC_ENABLE_SSE);
    c.vertexShader = IsChecked(page, IDC_VERTEX_SHADER);
    c.refreshRate = ComboSelection(page, IDC_REFRESH_RATE);
    c.renderEngine = ComboSelection(page, IDC_RENDER_ENGINE);
    c.colorQuality = ComboSelection(page, IDC_COLOR_QUALITY);
    c.windowSize = ComboSelection(page, IDC_WINDOW_MODE_SIZE);
    c.fullScreenSize = ComboSelection(page, IDC_FULL_SCREEN_SIZE);
    StoreGeneralPage(c);
    WriteRegistryOptions();
    EndDialog(page, IDOK);
}

// A click that stores its box at once and writes the whole option set.
void StoreClickedBox(HWND page, int id, uint32_t& option) {
    // Reads the box before the change is applied and reduces it to 1 or 0, the form in which the
    // option is kept.
    const uint32_t checked = IsChecked(page, id) ? 1 : 0;
    // The lambda captures the option reference and the local value by reference, so it may only be
    // run during this call and must not be kept.
    ApplyOptionChange([&] { option = checked; });
}

INT_PTR GeneralPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM) {
    // The tooltip hook and window are shared by the configuration pages but are taken down here,
    // when the General page is destroyed.
    if (message == WM_DESTROY) {
        RemoveTooltipHook();
        return FALSE;
    }
    // The high word holds the notification code, so list notifications such as CBN_SELCHANGE stop
    // here and only clicks go on.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_DISPLAY_TOOLTIPS:
        StoreClickedBox(page, IDC_DISPLAY_TOOLTIPS, g_pluginOptions.DisplayTooltip);
        WriteRegistryOptions();
        break;
    case IDC_HIDE_ADVANCED:
        StoreClickedBox(page, IDC_HIDE_ADVANCED, g_pluginOptions.HideAdvancedOptions);
        // Visibility is read back from the option, so the store above must come first. A value of
        // 0 shows the advanced controls and 1 hides them.
        ShowControls(page, kGeneralAdvancedControls, g_pluginOptions.HideAdvancedOptions == 0);
        WriteRegistryOptions();
        break;
    case IDC_ABOUT:
        ShowAboutBox();
        break;
    default:
        break;
    }
    return FALSE;
}

// The advanced list given here is the same one that the hide box switches on a click, so both ways
// of showing or hiding act on the same controls.
const ConfigPageProtocol kGeneralPage = {kGeneralPageIndex, FillGeneralPage,
                                         kGeneralAdvancedControls, GeneralPageOk,
                                         GeneralPageMessage};

} // namespace

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunPageProtocol(kGeneralPage, page, message, wParam, lParam);
}
