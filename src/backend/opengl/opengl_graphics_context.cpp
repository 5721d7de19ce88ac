/*
 * Opens a double-buffered OpenGL context on the host window, clears and presents it, and moves
 * that window between windowed and full-screen display. OpenDisplay has to make the render context
 * current before it queries the driver, because the string and entry point lookups need one. The
 * extension strings read there then decide which capability flags are set and which function
 * pointers are loaded. Switching modes relies on state saved on the way in: the desktop mode, the
 * window placement and the main window style are read back on the way out. CloseDisplay undoes a
 * full or partial open, and OpenDisplay itself calls it when creating or binding the render
 * context fails.
 */
#include "backend/opengl/opengl_graphics_context.h"

#include <cstring>

#include "backend/opengl/opengl_api.h"
#include "backend/opengl_rules.h"
#include "dlist/display_list.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

namespace {

// Holds the lock for the length of a scope, so each early return in OpenDisplay releases it
// without a call of its own. It keeps a reference, so the lock must outlive it.
class ContextLock {
  public:
    explicit ContextLock(PluginLock& lock) : lock_(lock) { lock_.Acquire(); }
    ~ContextLock() { lock_.Release(); }

  private:
    PluginLock& lock_;
};

// glGetString returns unsigned characters, hence the cast. The text belongs to the driver and must
// not be freed, and the result is null when no context is current.
const char* GetGlString(GLenum name) {
    return reinterpret_cast<const char*>(g_gl.glGetString(name));
}

// T is deduced from the pointer variable, so the looked-up address is cast to that variable's
// declared signature. The old value is overwritten whatever the lookup returns.
template <typename T> void Fetch(T& pointer, const char* name) {
    pointer = reinterpret_cast<T>(LookUpOpenGLProc(name));
}

} // namespace

// dynamic_cast passes a null pointer through as null, so callers need one check for both no
// context and a context of another kind.
OpenGLGraphicsContext* GetOpenGLGraphicsContext() {
    return dynamic_cast<OpenGLGraphicsContext*>(GetCurrentGraphicsContext());
}

OpenGLGraphicsContext::OpenGLGraphicsContext() {}

// The window's device context and the render context are given back in CloseDisplay, not here, so
// that must run first.
OpenGLGraphicsContext::~OpenGLGraphicsContext() {}

// Searches the string stored by QueryDriverAndSetDefaults, so an answer means something only after
// that has run.
bool OpenGLGraphicsContext::HasExtension(const char* name) const {
    return ContainsExtensionName(extensionString, name);
}

bool OpenGLGraphicsContext::HasWglExtension(const char* name) const {
    return ContainsExtensionName(wglExtensionString, name);
}

// Returns false after reporting the step that failed; ready is set to 1 only at the very end, once
// the first frames are out.
bool OpenGLGraphicsContext::OpenDisplay(HostHandle window, HostHandle statusBar, uint32_t width,
                                        uint32_t height, bool windowedArgument) {
    if (statusBar != nullptr) SetWindowTextA(HWND(statusBar), "Initializing OpenGL Device Context");
    {
        ContextLock hold(lock);
        GraphicsContext* current = GetCurrentGraphicsContext();
        // The flag is cleared on whichever context is current now; DetectExtensions later sets it
        // on this object from what the driver offers.
        if (current != nullptr) current->supportsMirrorAddressing = 0;
        if (windowedArgument) UseFixedWindowFrame();
        GraphicsContext::OpenDisplay(window, statusBar, width, height, windowedArgument);

        DisplayState& ds = g_displayState;
        // In a window, the status bar and toolbar heights are kept out of the picture area;
        // otherwise the picture uses the full height and both offsets are 0.
        ds.renderAreaBottomOffset = windowedArgument ? ds.statusBarHeight : 0;
        ds.renderAreaTopOffset = windowedArgument ? ds.toolbarHeight : 0;

        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = BYTE(OpenGLColorBits(g_pluginOptions.ColorQuality));
        pfd.cDepthBits = BYTE(g_pluginOptions.OpenGLDepthBufferSetting);
        pfd.iLayerType = PFD_MAIN_PLANE;

        deviceContextWindow_ = HWND(window);
        deviceContext = GetDC(deviceContextWindow_);
        if (deviceContext == nullptr) {
            deviceContextWindow_ = nullptr;
            ReportError("GetDC on main window failed");
            return false;
        }
        int format = ChoosePixelFormat(deviceContext, &pfd);
        if (format == 0) {
            ReportError("ChoosePixelFormat failed");
            return false;
        }
        // The pixel format must be set before wglCreateContext, which builds a context to match
        // it. Windows lets a window's format be set only once.
        if (!SetPixelFormat(deviceContext, format, &pfd)) {
            ReportError("SetPixelFormat failed");
            return false;
        }
        // ChoosePixelFormat returns the nearest match, not an exact one, so this overwrites the
        // request in pfd with what the format really provides.
        DescribePixelFormat(deviceContext, format, sizeof pfd, &pfd);

        renderContext = wglCreateContext(deviceContext);
        if (renderContext == nullptr) {
            ReportError("wglCreateContext failed!");
            // CloseDisplay takes no lock itself, so it can be called while this scope holds it. It
            // releases the device context and restores the window style.
            CloseDisplay();
            return false;
        }
        if (!wglMakeCurrent(deviceContext, renderContext)) {
            ReportError("wglMakeCurrent failed!");
            CloseDisplay();
            return false;
        }

        // The order matters: this stores the extension strings that DetectExtensions searches.
        QueryDriverAndSetDefaults();
        DetectExtensions();
        FormatOpenGLDescription(descriptionText, sizeof descriptionText, vendorString,
                                rendererString, versionString);
        if (g_hostStatusBar != nullptr) SetWindowTextA(HWND(g_hostStatusBar), descriptionText);
    }
    // With two buffers, one clear reaches only the back one. The first pass clears and shows it,
    // the second does the same for the other, so neither shows leftover contents. This also adds 2
    // to framesPresented.
    for (int i = 0; i < 2; i++) {
        ClearTargets(3, 0xFF000000, 1.0f);
        PresentFrame(0);
    }
    ready = 1;
    g_runtimeState.vertexShaderUsed = 0;
    return true;
}

void OpenGLGraphicsContext::QueryDriverAndSetDefaults() {
    rendererString = GetGlString(GL_RENDERER);
    extensionString = GetGlString(GL_EXTENSIONS);
    versionString = GetGlString(GL_VERSION);
    vendorString = GetGlString(GL_VENDOR);

    Fetch(wglGetExtensionsStringARB, "wglGetExtensionsStringARB");
    // The WGL list has its own query function, which is itself an extension. Without it the string
    // stays null and the WGL checks below search a null list.
    wglExtensionString =
        wglGetExtensionsStringARB ? wglGetExtensionsStringARB(deviceContext) : nullptr;

    if (HasWglExtension("WGL_EXT_swap_control")) {
        Fetch(wglSwapIntervalEXT, "wglSwapIntervalEXT");
        // An interval of 0 makes SwapBuffers return without waiting for the vertical retrace.
        if (wglSwapIntervalEXT) wglSwapIntervalEXT(0);
    }
    if (HasWglExtension("WGL_ARB_buffer_region")) {
        Fetch(wglCreateBufferRegionARB, "wglCreateBufferRegionARB");
        Fetch(wglDeleteBufferRegionARB, "wglDeleteBufferRegionARB");
        Fetch(wglSaveBufferRegionARB, "wglSaveBufferRegionARB");
        Fetch(wglRestoreBufferRegionARB, "wglRestoreBufferRegionARB");
    }
    if (HasWglExtension("WGL_ARB_pbuffer")) {
        Fetch(wglCreatePbufferARB, "wglCreatePbufferARB");
        Fetch(wglGetPbufferDCARB, "wglGetPbufferDCARB");
        Fetch(wglReleasePbufferDCARB, "wglReleasePbufferDCARB");
        Fetch(wglDestroyPbufferARB, "wglDestroyPbufferARB");
        Fetch(wglQueryPbufferARB, "wglQueryPbufferARB");
    }
    if (HasWglExtension("WGL_ARB_render_texture")) {
        Fetch(wglBindTexImageARB, "wglBindTexImageARB");
        Fetch(wglReleaseTexImageARB, "wglReleaseTexImageARB");
        Fetch(wglSetPbufferAttribARB, "wglSetPbufferAttribARB");
    }
    if (HasWglExtension("WGL_ARB_render_texture")) {
        Fetch(wglGetPixelFormatAttribivARB, "wglGetPixelFormatAttribivARB");
        Fetch(wglGetPixelFormatAttribfvARB, "wglGetPixelFormatAttribfvARB");
        Fetch(wglChoosePixelFormatARB, "wglChoosePixelFormatARB");
    }

    // Sets the starting state for drawing. Blending and alpha testing are switched off and then on
    // again further down, so both end up enabled. Depth is cleared to 1.0 and compared with
    // GL_LEQUAL, so a fragment at exactly 1.0 still passes on a fresh buffer.
    g_gl.glMatrixMode(GL_PROJECTION);
    g_gl.glLoadIdentity();
    g_gl.glClearColor(0, 0, 0, 0);
    g_gl.glClearDepth(1.0);
    g_gl.glShadeModel(GL_SMOOTH);
    g_gl.glDisable(GL_ALPHA_TEST);
    g_gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_gl.glDisable(GL_BLEND);
    g_gl.glFrontFace(GL_CCW);
    g_gl.glDisable(GL_CULL_FACE);
    g_gl.glDisable(GL_NORMALIZE);
    g_gl.glDepthFunc(GL_LEQUAL);
    g_gl.glEnable(GL_DEPTH_TEST);
    g_gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    g_gl.glEnable(GL_BLEND);
    g_gl.glEnable(GL_ALPHA_TEST);
    g_gl.glMatrixMode(GL_PROJECTION);
    g_gl.glLoadIdentity();
    g_gl.glDepthRange(-1.0, 1.0);
}

void OpenGLGraphicsContext::DetectExtensions() {
    hasMultitexture = HasExtension("GL_ARB_multitexture");
    hasTextureEnvCombine = HasExtension("GL_EXT_texture_env_combine");
    hasSeparateSpecularColor = HasExtension("GL_EXT_separate_specular_color");
    hasSecondaryColor = HasExtension("GL_EXT_secondary_color");
    hasFogCoord = HasExtension("GL_EXT_fog_coord");
    hasTextureObject = HasExtension("GL_EXT_texture_object");
    hasRescaleNormal = HasExtension("GL_EXT_rescale_normal");
    hasTextureLodBias = HasExtension("GL_EXT_texture_lod_bias");
    // Either extension name is enough, and the result is also copied to supportsMirrorAddressing,
    // the field OpenDisplay resets on the current context.
    hasMirroredRepeat = HasExtension("GL_IBM_texture_mirrored_repeat") ||
                        HasExtension("ARB_texture_mirrored_repeat");
    hasTextureLod = HasExtension("GL_EXT_texture_lod");
    hasRegisterCombiners = HasExtension("GL_NV_register_combiners");
    hasBlendColor = HasExtension("GL_EXT_blend_color");
    hasBlendSubtract = HasExtension("GL_EXT_blend_subtract");
    hasTextureEnvCombine4 = HasExtension("GL_NV_texture_env_combine4");
    supportsMirrorAddressing = hasMirroredRepeat;

    for (const char* name : kOpenGLDetectedExtensionNames)
        LoadOpenGLExtensionEntryPoints(name);
    LoadFragmentShaderEntryPoints();
}

void OpenGLGraphicsContext::LoadFragmentShaderEntryPoints() {
    if (HasExtension("GL_ATI_fragment_shader")) {
// The entry point list is expanded twice, first to load each pointer and then to report those
// still null. The preprocessor ignores the surrounding if, so this macro is still defined for the
// second block even when the first is skipped at run time.
#define VANT_FETCH(type, name) Fetch(name, #name);
        VANT_GL_ATI_FRAGMENT_SHADER_ENTRY_POINTS(VANT_FETCH)
#define VANT_REPORT_MISSING(type, name)                                                            \
    if (name == nullptr && std::strcmp(#name, "glSampleMapATI") != 0)                              \
        ReportError("Can't init " #name);
        VANT_GL_ATI_FRAGMENT_SHADER_ENTRY_POINTS(VANT_REPORT_MISSING)
#undef VANT_REPORT_MISSING
    }
    if (HasExtension("GL_ARB_fragment_program")) {
        VANT_GL_ARB_FRAGMENT_PROGRAM_ENTRY_POINTS(VANT_FETCH)
#undef VANT_FETCH
    }
}

// Bit 1 of flags selects colour and bit 2 depth, so 3 clears both and 0 only updates the stored
// clear values. The depth clear obeys the current depth mask, which is not changed here.
void OpenGLGraphicsContext::ClearTargets(uint32_t flags, uint32_t color, float depth) {
    OpenGLClearColor c = SplitOpenGLClearColor(color);
    g_gl.glClearColor(c.red, c.green, c.blue, c.alpha);
    g_gl.glClearDepth(depth);
    GLbitfield mask = 0;
    if (flags & 1) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & 2) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask != 0) g_gl.glClear(mask);
}

void OpenGLGraphicsContext::PresentFrame(int) {
    g_runtimeState.framesPresented++;
    // SwapBuffers flushes the context itself.
    if (deviceContext != nullptr) SwapBuffers(deviceContext);
    // glClear leaves the depth buffer alone while depth writes are masked off, so they are enabled
    // before the clear below.
    g_gl.glDepthMask(GL_TRUE);
    g_gl.glClearDepth(1.0);
    if (g_currentGameOptions.ForceScreenClear == 0)
        g_gl.glClear(GL_DEPTH_BUFFER_BIT);
    else
        g_screenClearPending = 1;
    g_runtimeState.listRunSincePresent = 0;
}

// Returns 1 when the display ends up full screen and 0 when windowed. A failed switch to full
// screen leaves windowed at 1.
int OpenGLGraphicsContext::SwitchScreenMode() {
    if (windowed) {
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        // The desktop mode has to be read before EnterFullScreen changes it, since LeaveFullScreen
        // goes back to these values.
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
            savedDisplayMode = {mode.dmBitsPerPel, mode.dmPelsWidth, mode.dmPelsHeight,
                                mode.dmDisplayFrequency};
        windowed = EnterFullScreen() ? 0 : 1;
    } else {
        windowed = LeaveFullScreen() ? 1 : 0;
    }
    // ShowCursor keeps a counter and the cursor shows while it is 0 or more. EnterFullScreen and
    // LeaveFullScreen each adjust it once too, so a counter of 0 goes to -2 in full screen and
    // returns to 0 afterwards.
    ShowCursor(windowed ? TRUE : FALSE);
    return windowed ? 0 : 1;
}

bool OpenGLGraphicsContext::EnterFullScreen() {
    DisplayState& ds = g_displayState;
    DEVMODEA mode{};
    mode.dmSize = 156;
    mode.dmPelsWidth = ds.fullScreenWidth;
    mode.dmPelsHeight = ds.fullScreenHeight;
    mode.dmBitsPerPel = g_pluginOptions.ColorQuality != 0 ? 16 : 32;
    if (ds.fullScreenFrequency != 0) {
        mode.dmDisplayFrequency = ds.fullScreenFrequency;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    } else {
        // dmFields names the members that count, so with a frequency of 0 the refresh rate is left
        // for the system to choose.
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    }
    // The mode change comes first, so a refusal returns with the window, menu and render size
    // untouched.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return false;

    ShowCursor(FALSE);
    HWND main = HWND(g_hostMainWindow);
    // GetWindowPlacement needs length filled in, and must run before the style and size change
    // below for the windowed position to be kept.
    savedPlacement.length = sizeof savedPlacement;
    GetWindowPlacement(main, &savedPlacement);
    if (g_hostStatusBar != nullptr) ShowWindow(HWND(g_hostStatusBar), SW_HIDE);
    if (g_hostMenu != nullptr) SetMenu(main, nullptr);
    SetWindowLongA(main, GWL_EXSTYLE, LONG(WS_EX_APPWINDOW | WS_EX_TOPMOST));
    SetWindowLongA(main, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    SetWindowPos(main, HWND_TOPMOST, 0, 0, ds.fullScreenWidth, ds.fullScreenHeight, SWP_SHOWWINDOW);
    ShowWindow(main, SW_SHOW);
    ds.renderWidth = ds.fullScreenWidth;
    ds.renderHeight = ds.fullScreenHeight;
    ds.renderAreaBottomOffset = 0;
    ds.renderAreaTopOffset = 0;
    return true;
}

bool OpenGLGraphicsContext::LeaveFullScreen() {
    DisplayState& ds = g_displayState;
    HWND main = HWND(g_hostMainWindow);
    SetWindowLongA(main, GWL_STYLE, 0);
    ShowWindow(main, SW_SHOWNORMAL);
    // CDS_TEST only asks whether the default mode from the registry would be accepted and changes
    // nothing. If so, that mode is applied first and the saved desktop mode after it; otherwise
    // only the reset is tried.
    if (ChangeDisplaySettingsA(nullptr, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        mode.dmBitsPerPel = savedDisplayMode.bitsPerPixel;
        mode.dmPelsWidth = savedDisplayMode.width;
        mode.dmPelsHeight = savedDisplayMode.height;
        mode.dmDisplayFrequency = savedDisplayMode.refreshRate;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        ChangeDisplaySettingsA(&mode, CDS_RESET);
    } else {
        ChangeDisplaySettingsA(nullptr, CDS_RESET);
    }
    if (g_hostStatusBar != nullptr) ShowWindow(HWND(g_hostStatusBar), SW_SHOW);
    if (g_hostMenu != nullptr) SetMenu(main, HMENU(g_hostMenu));
    SetWindowLongA(main, GWL_STYLE, LONG(g_savedMainWindowStyle));
    // The line above puts the full saved style back, sizing border included, so the fixed frame
    // has to be applied again after it.
    if (fixedWindowFrame_) UseFixedWindowFrame();
    // Takes the window out of the topmost group and moves it; SWP_NOSIZE makes the two zeros
    // ignored.
    SetWindowPos(main, HWND_NOTOPMOST, savedPlacement.rcNormalPosition.left,
                 savedPlacement.rcNormalPosition.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowCursor(TRUE);
    // The rectangle stores edges but SetWindowPos wants a size: left 100 and right 740 give a
    // width of 640. The position is then read back, so the saved rectangle holds what the window
    // really got.
    SetWindowPos(main, nullptr, savedWindowRect.left, savedWindowRect.top,
                 savedWindowRect.right - savedWindowRect.left,
                 savedWindowRect.bottom - savedWindowRect.top, SWP_NOZORDER | SWP_SHOWWINDOW);
    RECT rect{};
    GetWindowRect(main, &rect);
    savedWindowRect = {rect.left, rect.top, rect.right, rect.bottom};
    ds.renderWidth = ds.windowedWidth;
    ds.renderHeight = ds.windowedHeight;
    ds.renderAreaBottomOffset = ds.statusBarHeight;
    ds.renderAreaTopOffset = ds.toolbarHeight;
    return true;
}

// The window is sized for a frame without a sizing border; give it that frame, or the
// client area (and with it the drawable) comes out smaller than the picture.
void OpenGLGraphicsContext::UseFixedWindowFrame() {
    HWND main = HWND(g_hostMainWindow);
    if (!IsWindow(main)) return;
    // Works from the saved style, not the current one, so repeated calls give the same result. The
    // flag tells LeaveFullScreen to reapply the frame and CloseDisplay to undo it.
    SetWindowLongA(main, GWL_STYLE,
                   LONG(g_savedMainWindowStyle & ~uint32_t(WS_THICKFRAME | WS_MAXIMIZEBOX)));
    fixedWindowFrame_ = true;
}

// Each resource is checked and then reset, so this copes with a partly opened display and with a
// second call.
void OpenGLGraphicsContext::CloseDisplay() {
    if (fixedWindowFrame_) {
        if (IsWindow(HWND(g_hostMainWindow)))
            SetWindowLongA(HWND(g_hostMainWindow), GWL_STYLE, LONG(g_savedMainWindowStyle));
        fixedWindowFrame_ = false;
    }
    if (renderContext != nullptr) {
        wglMakeCurrent(deviceContext, renderContext);
        // The render context goes before the device context it was bound to. wglDeleteContext also
        // unbinds a context that is current on the calling thread, so no separate unbind is
        // needed.
        wglDeleteContext(renderContext);
        renderContext = nullptr;
    }
    if (deviceContext != nullptr) {
        ReleaseDC(deviceContextWindow_, deviceContext);
        deviceContext = nullptr;
        deviceContextWindow_ = nullptr;
    }
    ready = 0;
}
