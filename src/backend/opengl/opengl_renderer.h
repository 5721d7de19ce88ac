// The OpenGL renderers: batches from client arrays, rectangles and lines in
// immediate mode, and the texture-unit operations the OpenGL combiners use.
#pragma once

#include <cstdint>

#include "render/render.h"

class OpenGLRenderer : public Render {
  public:
    OpenGLRenderer();
    ~OpenGLRenderer() override;

    void DrawUnscaledBackground(const BackgroundRecord& background) override;
    void ReservedObjectOperation(const void*, int) override {}
    void ApplyViewport() override;
    void RefreshScissor() override;
    void SetScissorFromRdp(bool force) override;
    void ApplyClipWindowScissor(bool force) override;
    void SaveScreenshot(const char* path) override;
    void EnableFog(bool on) override;
    void SetFogRange(float min, float max) override;
    void SwitchFog(bool on) override;
    void SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) override;
    void ResetRenderState() override;
    void SetFaceCulling(bool cullFront, bool cullBack) override;
    void EndDrawing() override;
    void ClearColorAndDepth(uint32_t color, float depth) override;
    void ClearDepth(float depth) override;
    void EnableDepthBuffer(bool on) override;
    void EnableDepthTest(bool on) override;
    void EnableDepthWrite(bool on) override;
    void SetDepthBias(bool on) override;
    void EnableAlphaTest(bool on) override;
    void UpdateTextureFilters() override;
    void SelectShadingMode(uint32_t mode) override;
    void SetAlphaThreshold(uint32_t reference) override;
    void SetAlphaThresholdUncached(uint32_t reference) override;
    uint32_t AdjustDiffuseColor(uint32_t color) override;
    uint32_t AdjustSpecularColor() override;
    bool DrawTriangleBatch() override;
    void SetTileAddressU(uint32_t tile, uint32_t mode) override;
    void SetTileAddressV(uint32_t tile, uint32_t mode) override;
    void SetAddressModeU(uint32_t mode, uint32_t tile) override;
    void SetAddressModeV(uint32_t mode, uint32_t tile) override;
    void BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width, uint32_t height,
                         CachedTexture* entry) override;
    void BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) override;
    void RestoreDeviceState() override {}
    void DropDeviceObjects() override {}
    void SetUpDevice() override;
    void SetPolygonMode(uint32_t mode) override;
    void DrawPreparedQuad() override;
    bool DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1, uint32_t diffuse, uint32_t specular, float z,
                          float rhw) override;
    bool DrawFilledRect(uint32_t color, float depth) override;
    bool DrawWideLine() override;
    bool DrawPreparedTexRect() override;

    // The texture-unit operations of the combiners.
    virtual void BindUnitTexture(uint32_t name, uint32_t unit);
    virtual void UnbindUnitTexture(uint32_t name, uint32_t unit);
    virtual void EmitTexCoord(float u, float v);
    virtual void EmitVertexTexCoords(const RenderVertex& vertex);
    virtual void SwitchTextureUnit(uint32_t unit, bool on);
    virtual void SetUnitWrapS(uint32_t unit, uint32_t wrap);
    virtual void SetUnitWrapT(uint32_t unit, uint32_t wrap);

    void ApplyViewportAndProjection(int32_t x, int32_t y, int32_t width, int32_t height,
                                    bool ortho);
    void ResetTextureUnits();
    void EnableMultitexture() { multitextureActive = 1; }
    // The OpenGL texture name of a tile's texture; 0 when the tile has none.
    static uint32_t TileTextureName(uint32_t tile);

    uint8_t useFogCoord = 0;
    uint8_t useMultitexture = 0;
    uint8_t edgeClampAvailable = 0;
    uint32_t boundTexture[8] = {};
    uint32_t unitEnabled[8] = {};
    uint8_t multitextureActive = 0;

  protected:
    void SetAddressMode(uint32_t mode, uint32_t tile, bool sDirection);
    void SetUnitWrap(uint32_t unit, uint32_t wrap, bool sDirection);
    void SelectUnit(uint32_t unit);
    void SetFilters(uint32_t unit);
};

class OpenGLMultitextureRenderer : public OpenGLRenderer {
  public:
    void SetUpDevice() override;
    void UpdateTextureFilters() override;
    void SetAddressModeU(uint32_t mode, uint32_t tile) override;
    void SetAddressModeV(uint32_t mode, uint32_t tile) override;
    void BindUnitTexture(uint32_t name, uint32_t unit) override;
    void UnbindUnitTexture(uint32_t name, uint32_t unit) override;
    void EmitTexCoord(float u, float v) override;
    void EmitVertexTexCoords(const RenderVertex& vertex) override;
    void SwitchTextureUnit(uint32_t unit, bool on) override;
    void SetUnitWrapS(uint32_t unit, uint32_t wrap) override;
    void SetUnitWrapT(uint32_t unit, uint32_t wrap) override;

    void SetUnitTileMapping(int32_t offset, uint32_t unit);

    int32_t unitCount = 0;
    int32_t unitTileMap[8] = {0, 1, -1, -1, -1, -1, -1, -1};

  private:
    void SetMultiAddressMode(uint32_t mode, uint32_t tile, bool sDirection);
};

// The wrap values for the render core's modes 0 wrap, 1 mirror, 2 clamp (rows 1 and 2
// are fixed by SetUpDevice), and the filter values for 0 nearest, 1 linear.
extern uint32_t g_openGLWrapModes[3];
extern const uint32_t g_openGLFilterModes[2];
// Empties the process-wide state caches of the OpenGL renderers.
void ResetOpenGLRendererCaches();
// An upload set the texture's filters anew: the next bind sets them again.
void ForgetTextureFilters(uint32_t name);
// A texture goes: the tiles bound to it let go of it, so the next draw binds again even
// when a new texture's buffer lands at the same address.
void ForgetTileTexture(const DeviceTexture* texture);
