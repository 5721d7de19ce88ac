// The OpenGL display device: WGL pixel format and context on the host window.
#pragma once

#include <windows.h>

#include "backend/graphics_context.h"

class OpenGLGraphicsContext : public GraphicsContext {
  public:
    OpenGLGraphicsContext();
    ~OpenGLGraphicsContext() override;

    bool OpenDisplay(HostHandle mainWindow, HostHandle statusBar, uint32_t width, uint32_t height,
                     bool windowed) override;
    void CloseDisplay() override;
    void ClearTargets(uint32_t flags, uint32_t color, float depth) override;
    void PresentFrame(int flags) override;
    int SwitchScreenMode() override;

    bool HasExtension(const char* name) const;
    bool HasWglExtension(const char* name) const;
    void QueryDriverAndSetDefaults();
    void DetectExtensions();
    void LoadFragmentShaderEntryPoints();
    bool EnterFullScreen();
    bool LeaveFullScreen();

    HDC deviceContext = nullptr;
    HGLRC renderContext = nullptr;
    WINDOWPLACEMENT savedPlacement{};
    uint8_t hasMultitexture = 0;
    uint8_t hasTextureEnvCombine = 0;
    uint8_t hasSeparateSpecularColor = 0;
    uint8_t hasSecondaryColor = 0;
    uint8_t hasFogCoord = 0;
    uint8_t hasTextureObject = 0;
    uint8_t hasRescaleNormal = 0;
    uint8_t hasTextureLodBias = 0;
    uint8_t hasMirroredRepeat = 0;
    uint8_t hasTextureLod = 0;
    uint8_t hasRegisterCombiners = 0;
    uint8_t hasBlendColor = 0;
    uint8_t hasBlendSubtract = 0;
    uint8_t hasTextureEnvCombine4 = 0;
    const char* vendorString = nullptr;
    const char* rendererString = nullptr;
    const char* extensionString = nullptr;
    const char* wglExtensionString = nullptr;
    const char* versionString = nullptr;

  private:
    // The window the device context was taken from; it is released from that one.
    HWND deviceContextWindow_ = nullptr;
    // The host window's sizing border and maximise box are off while the display is open.
    bool fixedWindowFrame_ = false;
    void UseFixedWindowFrame();
};

// The current context when it is an OpenGL one, else null.
OpenGLGraphicsContext* GetOpenGLGraphicsContext();
