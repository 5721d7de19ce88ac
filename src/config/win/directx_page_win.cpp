// The DirectX page ("DIRECTX").
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "backend/direct3d/direct3d_graphics_context.h"
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/directx_page.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// The longest colour text read from the edit field. DirectXPageOk adds one byte for the
// terminator, so its buffer has 30 bytes and longer text is cut to 29 characters.
constexpr int kColorTextLimit = 29;

// The format must hold exactly one %d, which is why the unsigned value is cast to int. With the
// format "%d X" and the value 4 the control shows "4 X". Text beyond 63 characters is cut.
void SetNumberText(HWND page, int id, const char* format, uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, format, int(value));
    SetDlgItemTextA(page, id, text);
}

void SetAntiAliasingCaption(HWND page, uint32_t value) {
    SetNumberText(page, IDC_ANTI_ALIASING_CAPTION, "Full Screen Anti-Aliasing: %d X", value);
}

void SetAnisotropyCaption(HWND page, uint32_t value) {
    SetNumberText(page, IDC_ANISOTROPY_CAPTION, "Anisotropic Filtering: %d X", value);
}

// Gives the bar the range 0 to maximum. The control keeps signed 32-bit numbers, so a maximum
// above INT_MAX is clamped; 0xFFFFFFFF would otherwise be taken as -1. Only the second range
// message asks for a redraw, so the bar is drawn when both ends are in place.
void SetUpTrackBar(HWND page, int id, uint32_t maximum) {
    HWND bar = GetDlgItem(page, id);
    SendMessageA(bar, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(bar, TBM_SETRANGEMAX, TRUE, LPARAM(std::min<uint32_t>(maximum, INT_MAX)));
    SendMessageA(bar, TBM_SETTICFREQ, WPARAM(TrackBarTickFrequency(maximum)), 0);
}

// A track bar forces a new position into its current range, so SetUpTrackBar has to run first for
// the same control.
void SetTrackBarPosition(HWND page, int id, uint32_t position) {
    SendDlgItemMessageA(page, id, TBM_SETPOS, TRUE, LPARAM(std::min<uint32_t>(position, INT_MAX)));
}

int TrackBarPosition(HWND page, int id) {
    return int(SendDlgItemMessageA(page, id, TBM_GETPOS, 0, 0));
}

void AddDirect3DRows(HWND page, int id, const Direct3DChoice* rows, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        AddComboRow(page, id, rows[i].text);
}

// Loads every control from the live options. Because o is a reference and not a copy, captions and
// positions set after a clamp call show the values which that call left behind.
void FillDirectXPage(HWND page) {
    PluginOptions& o = g_pluginOptions;
    const D3DADAPTER_IDENTIFIER9* adapter = AdapterIdentifierRecord();
    char line[640];
    FormatAdapterLine(line, sizeof line, adapter->Description, sizeof adapter->Description,
                      uint64_t(adapter->DriverVersion.QuadPart));
    SetDlgItemTextA(page, IDC_ADAPTER_TEXT, line);

    // Adding a row appends it, so the list is emptied first; filling the page again would
    // otherwise double the rows.
    EmptyCombo(page, IDC_DIRECTX_DEVICE);
    for (const char* name : g_direct3DDeviceNames)
        AddComboRow(page, IDC_DIRECTX_DEVICE, name);
    SelectComboRow(page, IDC_DIRECTX_DEVICE,
                   RowOfIndex(o.DirectXDevice, std::size(g_direct3DDeviceNames)));

    SetChecked(page, IDC_SOFTWARE_TNL, o.ForceSoftwareTnL != 0);
    SetChecked(page, IDC_SOFTWARE_CLIPPER, o.ForceSoftwareClipper != 0);

    EmptyCombo(page, IDC_ONSCREEN_DISPLAY);
    AddComboRows(page, IDC_ONSCREEN_DISPLAY, g_onscreenDisplayChoices);
    SelectComboRow(page, IDC_ONSCREEN_DISPLAY,
                   RowOfValue(g_onscreenDisplayChoices, int32_t(o.DisplayOnscreenFPS)));

    EmptyCombo(page, IDC_DIRECTX_COMBINER);
    AddDirect3DRows(page, IDC_DIRECTX_COMBINER, g_direct3DCombinerChoices,
                    g_direct3DCombinerChoiceCount);
    SelectComboRow(page, IDC_DIRECTX_COMBINER,
                   RowOfSecond({g_direct3DCombinerChoices, g_direct3DCombinerChoiceCount},
                               int32_t(o.DirectXCombiner)));

    EmptyCombo(page, IDC_SWAP_EFFECT);
    EmptyCombo(page, IDC_DEPTH_BUFFER);
    EnableWindow(GetDlgItem(page, IDC_SOFTWARE_TNL), TRUE);
    EnableWindow(GetDlgItem(page, IDC_SOFTWARE_CLIPPER), TRUE);
    AddDirect3DRows(page, IDC_SWAP_EFFECT, g_swapEffectChoices, g_swapEffectChoiceCount);
    SelectComboRow(page, IDC_SWAP_EFFECT, RowOfIndex(o.FrameBufferType, g_swapEffectChoiceCount));
    AddDirect3DRows(page, IDC_DEPTH_BUFFER, g_direct3DDepthChoices, g_direct3DDepthChoiceCount);
    SelectComboRow(page, IDC_DEPTH_BUFFER,
                   RowOfIndex(o.DirectXDepthBufferSetting, g_direct3DDepthChoiceCount));

    SetUpTrackBar(page, IDC_ANTI_ALIASING, o.DirectXMaxFSAA);
    SetUpTrackBar(page, IDC_ANISOTROPY, o.DirectXMaxAnisotropy);
    // The clamp must come before the caption and position below, which read
    // DirectXAntiAliasingValue. The registry is written only when the clamp returns true.
    // Anisotropy follows the same pattern further down.
    if (ClampAntiAliasing()) WriteRegistryOptions();

    // The device list is hidden but was still filled and given a selection, because DirectXPageOk
    // reads its row just like those of the visible lists.
    ShowControl(page, IDC_DIRECTX_DEVICE, 0);
    ShowControl(page, IDC_DIRECTX_DEVICE_LABEL, 0);

    // The colour is shown as eight upper-case hex digits with leading zeros, so 0xFF00 appears as
    // 0000FF00. Eight digits and the terminator fit the 16 bytes.
    char color[16];
    std::snprintf(color, sizeof color, "%08X", unsigned(o.FPSColor));
    SetDlgItemTextA(page, IDC_ONSCREEN_COLOR, color);

    SetAntiAliasingCaption(page, o.DirectXAntiAliasingValue);
    SetTrackBarPosition(page, IDC_ANTI_ALIASING, o.DirectXAntiAliasingValue);
    SetNumberText(page, IDC_ANTI_ALIASING_MAX, "%d X", o.DirectXMaxFSAA);

    if (ClampAnisotropy()) WriteRegistryOptions();
    SetAnisotropyCaption(page, o.DirectXAnisotropyValue);
    SetTrackBarPosition(page, IDC_ANISOTROPY, o.DirectXAnisotropyValue);
    SetNumberText(page, IDC_ANISOTROPY_MAX, "%d X", o.DirectXMaxAnisotropy);

    // Runs last, so for a control named in the rules the result replaces any enabling done earlier
    // in this function.
    ApplyEnableRules(page, DirectXEnableRules(), CurrentPageState());
}

void DirectXPageOk(HWND page) {
    // Zeroed, so an empty field or a failed read gives an empty string and not leftover stack
    // bytes.
    char color[kColorTextLimit + 1] = {};
    GetDlgItemTextA(page, IDC_ONSCREEN_COLOR, color, sizeof color);
    DirectXPageControls c{};
    c.softwareTnl = IsChecked(page, IDC_SOFTWARE_TNL);
    c.softwareClipper = IsChecked(page, IDC_SOFTWARE_CLIPPER);
    // List selections are passed on as row numbers, or as nullopt when no row is selected; no
    // option values are looked up here.
    c.onscreenDisplay = ComboSelection(page, IDC_ONSCREEN_DISPLAY);
    c.swapEffect = ComboSelection(page, IDC_SWAP_EFFECT);
    c.device = ComboSelection(page, IDC_DIRECTX_DEVICE);
    c.combiner = ComboSelection(page, IDC_DIRECTX_COMBINER);
    c.depthBuffer = ComboSelection(page, IDC_DEPTH_BUFFER);
    c.antiAliasing = TrackBarPosition(page, IDC_ANTI_ALIASING);
    c.anisotropy = TrackBarPosition(page, IDC_ANISOTROPY);
    c.colorText = color;
    StoreDirectXPage(c);
    // EndDialog only marks the dialog for closing, so the registry write after it still runs.
    // StoreDirectXPage has to come before that write, which takes no controls and relies on the
    // options already being stored.
    EndDialog(page, IDOK);
    WriteRegistryOptions();
}

// Keeps the two captions in step with their sliders while the user moves them. Nothing is stored
// here; the positions are read again in DirectXPageOk.
INT_PTR DirectXPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_HSCROLL) return FALSE;
    switch (LOWORD(wParam)) {
    case TB_PAGEUP:
    case TB_PAGEDOWN:
    case TB_THUMBTRACK:
    // Arrow keys send line codes that are not handled here, but releasing the key sends
    // TB_ENDTRACK, so the caption catches up then.
    case TB_ENDTRACK: {
        HWND bar = reinterpret_cast<HWND>(lParam);
        // The position is asked from the bar because the high word of wParam carries it only for
        // thumb codes, not for page steps or the end of tracking.
        const uint32_t position = uint32_t(SendMessageA(bar, TBM_GETPOS, 0, 0));
        // Both bars send the same message, and lParam tells which one moved.
        if (bar == GetDlgItem(page, IDC_ANTI_ALIASING)) SetAntiAliasingCaption(page, position);
        if (bar == GetDlgItem(page, IDC_ANISOTROPY)) SetAnisotropyCaption(page, position);
        break;
    }
    default:
        break;
    }
    return FALSE;
}

const ConfigPageProtocol kDirectXPage = {kDirectXPageIndex, FillDirectXPage,
                                         kDirectXAdvancedControls, DirectXPageOk,
                                         DirectXPageMessage};

} // namespace

INT_PTR CALLBACK DirectXPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunPageProtocol(kDirectXPage, page, message, wParam, lParam);
}
