// The OpenGL page ("OPENGL").
#include "config/config_control_ids.h"
#include "config/config_pages.h"
#include "config/opengl_page.h"
#include "config/win/config_sheet_win.h"
#include "config/win/page_controls_win.h"
#include "shell/options.h"
#include "shell/settings.h"

namespace {

// Selects each list row by searching its choice table for the stored value, so the stored numbers
// need not match row positions.
void FillOpenGLPage(HWND page) {
    const PluginOptions& o = g_pluginOptions;
    EmptyCombo(page, IDC_OPENGL_COMBINER);
    AddComboRows(page, IDC_OPENGL_COMBINER, g_openGLCombinerChoices);
    SelectComboRow(page, IDC_OPENGL_COMBINER,
                   RowOfValue(g_openGLCombinerChoices, int32_t(o.OpenGLRenderSetting)));
    AddComboRows(page, IDC_DEPTH_BUFFER, g_openGLDepthChoices);
    SelectComboRow(page, IDC_DEPTH_BUFFER,
                   RowOfValue(g_openGLDepthChoices, int32_t(o.OpenGLDepthBufferSetting)));
    ApplyEnableRules(page, OpenGLEnableRules(), CurrentPageState());
    ClearOpenGLVertexClipper();
    // The box starts clear on every fill, and no option is read for it. Only a tick made while the
    // page is open reaches StoreOpenGLPage.
    SetChecked(page, IDC_OPENGL_VERTEX_CLIPPER, false);
}

void OpenGLPageOk(HWND page) {
    // The record is built by position, so the order must stay combiner, depth buffer, vertex
    // clipper. The first two are row numbers or nullopt.
    StoreOpenGLPage({ComboSelection(page, IDC_OPENGL_COMBINER),
                     ComboSelection(page, IDC_DEPTH_BUFFER),
                     IsChecked(page, IDC_OPENGL_VERTEX_CLIPPER)});
    EndDialog(page, IDOK);
    WriteRegistryOptions();
}

// The null entry means the page handles no messages of its own; its controls are read only in
// OpenGLPageOk.
const ConfigPageProtocol kOpenGLPage = {kOpenGLPageIndex, FillOpenGLPage, kOpenGLAdvancedControls,
                                        OpenGLPageOk, nullptr};

} // namespace

INT_PTR CALLBACK OpenGLPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunPageProtocol(kOpenGLPage, page, message, wParam, lParam);
}
