// The renderer of the Direct3D 9 back end.
#pragma once

#include <cstdint>

#include "combiner/direct3d_stage_setting.h"
#include "render/render.h"

// Direct3D 9 implementation of the Render interface. It keeps the combiner's stage setting and
// sends the resulting state to the device; the draw methods rely on that state having been set
// before. Without a device, DrawTriangleBatch reports true, as if the batch were done, while the
// rectangle and line draws report false.
class Direct3DRenderer : public Render {
  public:
    Direct3DRenderer();
    ~Direct3DRenderer() override;

    void ShowRenderTextureImage() override;
    void DrawUnscaledBackground(const BackgroundRecord& background) override;
    // Does nothing in this back end.
    void ReservedObjectOperation(const void*, int) override {}
    void RefreshScissor() override;
    void SetScissorFromRdp(bool force) override;
    void ApplyClipWindowScissor(bool force) override;
    void SaveScreenshot(const char* path) override;
    void EnableFog(bool on) override;
    // The arguments are not used; the range comes from the global fog limits.
    void SetFogRange(float min, float max) override;
    void SwitchFog(bool on) override;
    void SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) override;
    void SetFaceCulling(bool cullFront, bool cullBack) override;
    void BeginDrawing() override;
    void EndDrawing() override;
    void ClearColorAndDepthInRect(uint32_t color, float depth, const int32_t rect[4]) override;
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
    // For short-lived changes: the remembered reference is not updated.
    void SetAlphaThresholdUncached(uint32_t reference) override;
    uint32_t AdjustDiffuseColor(uint32_t color) override;
    uint32_t AdjustSpecularColor() override;
    bool DrawTriangleBatch() override;
    // The two interfaces pass tile and mode in opposite order, so the arguments are swapped here.
    void SetTileAddressU(uint32_t tile, uint32_t mode) override { SetAddressModeU(mode, tile); }
    void SetTileAddressV(uint32_t tile, uint32_t mode) override { SetAddressModeV(mode, tile); }
    void SetAddressModeU(uint32_t mode, uint32_t tile) override;
    void SetAddressModeV(uint32_t mode, uint32_t tile) override;
    void BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width, uint32_t height,
                         CachedTexture* entry) override;
    void BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) override;
    void RestoreDeviceState() override;
    // Run by the destructor as well, and may be repeated, as released handles are set to null.
    void DropDeviceObjects() override;
    void SetPolygonMode(uint32_t mode) override;
    void DrawPreparedQuad() override;
    bool DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                          float v1, uint32_t diffuse, uint32_t specular, float z,
                          float rhw) override;
    bool DrawFilledRect(uint32_t color, float depth) override;
    bool DrawWideLine() override;
    bool DrawPreparedTexRect() override;

    // Sends the bias without storing it, which lets DrawTriangleBatch repeat the stored choice.
    void SendDepthBiasStates(bool on);
    void ApplyStageMinifyFilter(uint32_t stage, uint32_t filter);
    void ApplyStageMagnifyFilter(uint32_t stage, uint32_t filter);
    void SetTextureFactor(uint32_t color);
    void SetTextureFactorFromInput(uint8_t inputCode);

    // The state-cache channel for the combiners.
    void SendRenderState(uint32_t state, uint32_t value);
    void SendStageState(uint32_t stage, uint32_t type, uint32_t value);
    void SendStageTexture(uint32_t stage, void* texture);
    void SendNoPixelShader();
    void SendPixelShader(void* shader);
    void SendPixelShaderConstant(uint32_t reg, const float values[4]);

    uint32_t reservedWords[8];
    // Cleared by the constructor and RestoreDeviceState. Its stageCount limits the address and
    // filter updates outside copy and fill cycles.
    Direct3DStageSetting stageSetting;

  private:
    void SetAddressMode(uint32_t samplerState, uint32_t mode, uint32_t tile);
    // Clamps to the current target's area; an empty result leaves the previous viewport in force.
    void SendViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    bool WideImageViewport();
    // Used for batches that go neither through the vertex shader nor into a render texture, unless
    // the software clipper is forced.
    void DrawTwoEyeBatch();
    bool DrawClippedBatch();
};

// Vertex formats of the pre-transformed paths.
constexpr uint32_t kRenderVertexFormat = 0x2C4;
// Must match the layout of ColorVertex in the drawing code: four position floats, then the diffuse
// colour.
constexpr uint32_t kColorVertexFormat = 0x44;
