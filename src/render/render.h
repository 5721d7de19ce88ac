// The base renderer; the API renderers derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "render/render_vertex.h"
#include "render/rsp_state.h"

class AlphaBlender;
class ColorCombiner;
struct Sprite2DState;
struct ObjectDrawRecord;
struct BackgroundRecord;
struct CachedTexture;
struct TextureSourceDesc;
class DeviceTexture;

// The image-drawing operations; every default body is empty. The loads return whether
// tile 0 got a texture; their draws are skipped when it did not.
class ImageDrawBase {
  public:
    // Virtual, so that deleting a renderer through this interface runs the derived destructors.
    virtual ~ImageDrawBase() = default;

    virtual void DrawRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                                      unsigned height) {}
    virtual bool LoadRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                                      unsigned height) {
        return false;
    }
    virtual void ShowRenderTextureImage() {}
    virtual bool LoadRenderTextureImage() { return false; }
    virtual void DrawSprite2DScaled(Sprite2DState& sprite, int flag) {}
    virtual bool LoadSprite2DTexture(const Sprite2DState& sprite, int flag) { return false; }
    virtual void DrawObjectRectangle(const ObjectDrawRecord& object, int form) {}
    virtual void DrawScaledBackground(const BackgroundRecord& background, int flag) {}
    virtual void DrawUnscaledBackground(const BackgroundRecord& background) {}
    virtual bool LoadBackgroundImage(const BackgroundRecord& background) { return false; }
    virtual bool LoadScaledBackgroundImage(const BackgroundRecord& background) { return false; }
    virtual bool LoadObjectTexture(const ObjectDrawRecord& object, int flag) { return false; }
    virtual void ReservedObjectOperation(const void*, int) {}
};

// One end of a wide line: x and y in window pixels, z from 0 to 1. DrawN64Line fills rhw with the
// projected w as it stands.
struct LineEnd {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
};

// The two opposite corners of a texture range: u0, v0 at the start and u1, v1 at the far edge. The
// other two corners are made by mixing them. The end may be smaller than the start when the
// texture runs backwards.
struct TexRectCoords {
    float u0, v0, u1, v1;
};

// The shared half works out positions, colours and coordinates in N64 terms, leaves them in the
// members below or in g_rectVertices, and then calls a pure virtual draw. An API renderer supplies
// those draws and the device switches. The order matters: the draw methods without parameters take
// whatever was prepared last.
class Render : public ImageDrawBase {
  public:
    Render();
    ~Render() override;

    // Sprites, backgrounds and RDRAM frame buffers.
    void DrawRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                              unsigned height) override;
    bool LoadRdramFrameBuffer(int useViOrigin, unsigned left, unsigned top, unsigned width,
                              unsigned height) override;
    bool LoadRenderTextureImage() override;
    void DrawSprite2DScaled(Sprite2DState& sprite, int flag) override;
    bool LoadSprite2DTexture(const Sprite2DState& sprite, int flag) override;
    void DrawObjectRectangle(const ObjectDrawRecord& object, int form) override;
    void DrawScaledBackground(const BackgroundRecord& background, int flag) override;
    void DrawUnscaledBackground(const BackgroundRecord& background) override;
    bool LoadBackgroundImage(const BackgroundRecord& background) override;
    bool LoadScaledBackgroundImage(const BackgroundRecord& background) override;
    bool LoadObjectTexture(const ObjectDrawRecord& object, int flag) override;
    // An object sprite placed by the object matrix, textured from `tile` over the texel
    // rectangle (s0, t0) + (width, height); a width or height of 0 takes the tile's.
    void DrawObjectSpriteWithMatrix(const ObjectDrawRecord& object, int flag, uint32_t tile,
                                    float s0, float t0, float width, float height);

    virtual void ApplyViewport() {}
    virtual void SetViewportClipRatio(uint32_t offset, uint32_t value);
    virtual void RefreshScissor() {}
    // Rectangle draws call this without force just before drawing. The base version does nothing,
    // so an API renderer must override it to get scissoring.
    virtual void SetScissorFromRdp(bool force) {}
    virtual void ComputeWindowViewport();
    virtual void IntersectScissorWithClipWindow();
    virtual void ApplyClipWindowScissor(bool force) {}
    virtual void SaveScreenshot(const char* path) {}
    // A device texture to an image file: channel 0 colour, 1 alpha as grey, 2 colour
    // and alpha. A negative size takes the surface size (whole) or the N64 size.
    // True when the file was written.
    virtual bool WriteTextureImageFile(DeviceTexture* texture, std::string& path, int32_t channel,
                                       bool open, bool whole, int32_t width, int32_t height);
    virtual void EnableFog(bool on);
    virtual void SetFogRange(float min, float max) = 0;
    // Turns fog on or off for the moment. Rectangles call it with false and afterwards with
    // g_rsp.fogOn, so an override that changed that field would lose the value they return to.
    virtual void SwitchFog(bool on) = 0;
    virtual void SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
    virtual void ResetRenderState();
    virtual void ApplyCombinerAndBlender();
    virtual void SetCombinerMux(uint32_t mux0, uint32_t mux1);
    virtual void SetFaceCulling(bool cullFront, bool cullBack);
    virtual void BeginDrawing();
    virtual void EndDrawing();
    // The base version ignores the rectangle and clears everything; a renderer that can clear a
    // part must override it.
    virtual void ClearColorAndDepthInRect(uint32_t color, float depth, const int32_t rect[4]);
    virtual void ClearColorAndDepth(uint32_t color, float depth) = 0;
    virtual void ClearDepth(float depth) = 0;
    // Rectangle code switches this off and on around a draw, using a copy of g_rsp.depthTestOn
    // taken beforehand.
    virtual void EnableDepthBuffer(bool on) = 0;
    virtual void EnableDepthTest(bool on) = 0;
    virtual void EnableDepthWrite(bool on) = 0;
    virtual void SetDepthBias(bool on) = 0;
    virtual void EnableAlphaTest(bool on) = 0;
    // Has to be called after bilinearFilter is changed, since writing the array alone does not
    // reach the device.
    virtual void UpdateTextureFilters() {}
    virtual void SelectShadingMode(uint32_t mode) = 0;
    virtual void SetAlphaThreshold(uint32_t reference) = 0;
    virtual void SetAlphaThresholdUncached(uint32_t reference) = 0;
    virtual void ApplyOtherModeDepthAlpha();
    // Both adjust calls come after ApplyCombinerAndBlender in the rectangle and line draws; keep
    // that order, as the colours may depend on the combiner in force.
    virtual uint32_t AdjustDiffuseColor(uint32_t color) = 0;
    virtual uint32_t AdjustSpecularColor() = 0;
    virtual bool DrawTriangleBatch() = 0;
    // Takes the tile first and the mode second, the reverse of SetAddressModeU and SetAddressModeV
    // below. All arguments are plain integers, so a swapped pair compiles without a word.
    virtual void SetTileAddressU(uint32_t tile, uint32_t mode) {}
    virtual void SetTileAddressV(uint32_t tile, uint32_t mode) {}
    // The mode comes first here. Mode 2 is clamping, which rectangle code asks for when a range
    // stays inside one repeat of the tile.
    virtual void SetAddressModeU(uint32_t mode, uint32_t tile) = 0;
    virtual void SetAddressModeV(uint32_t mode, uint32_t tile) = 0;
    virtual void ComputeTileAddressModes(uint32_t tile);
    virtual void ApplyTileAddressModes();
    virtual void BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width,
                                 uint32_t height, CachedTexture* entry) = 0;
    virtual void BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) = 0;
    // SetUpDevice calls the drop and then the restore, so DropDeviceObjects must cope with there
    // being nothing to drop yet.
    virtual void RestoreDeviceState() = 0;
    virtual void DropDeviceObjects() = 0;
    virtual void SetUpDevice();
    virtual void ShutDownDevice();
    virtual void SetPolygonMode(uint32_t mode) = 0;
    virtual void DrawPreparedQuad() {}
    virtual bool DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0,
                                  float u1, float v1, uint32_t diffuse, uint32_t specular, float z,
                                  float rhw) = 0;
    // Takes its colour and depth as arguments but its corners from fillRectCorners, which must be
    // filled beforehand.
    virtual bool DrawFilledRect(uint32_t color, float depth) = 0;
    // Reads lineEnds for depth and colours and lineCorners for the outline; DrawN64Line fills both
    // before the call.
    virtual bool DrawWideLine() = 0;
    // Draws g_rectVertices. Positions, colours and the coordinates of each stage in use must all
    // be written first.
    virtual bool DrawPreparedTexRect() = 0;

    // Matrix stacks and viewport.
    void ResetMatrixStacks();
    void LoadProjectionMatrix(const Matrix4& matrix, bool push, bool load);
    void LoadModelViewMatrix(const Matrix4& matrix, bool push, bool load);
    void PopModelViewMatrix();
    // Points at the global matrix and not at a copy, so its content changes with the next matrix
    // load.
    const Matrix4* GetCombinedMatrix() const { return &g_combinedMatrix; }
    void ForceCombinedMatrix(const Matrix4& matrix);
    void SetN64Viewport(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int32_t maxZ);

    // With on false only the switch is stored and the other arguments are ignored. Tile numbers
    // wrap at 8.
    void SetTextureTileAndScale(uint32_t tile, bool on, float scaleS, float scaleT);
    bool FlushTriangles();
    // Rectangles and lines in N64 pixels.
    bool FillN64Rect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint32_t color);
    bool DrawN64TexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, float s, float t,
                        float dsdx, float dtdy, bool useColor, uint32_t color);
    bool DrawN64TexRectFlipped(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, float s0,
                               float t0, float s1, float t1);
    // A 3D line between two vertex-buffer slots, width in N64 pixels.
    bool DrawN64Line(uint32_t first, uint32_t second, uint32_t width);
    // Static, as it uses nothing but its arguments. The outputs are divided by scale, so they are
    // ready to use as texture coordinates.
    static bool FitTexRectRangeToTile(float start, float end, uint32_t size, uint32_t mask,
                                      float scale, float& first, float& last);
    // Takes N64 pixels and scales them to the window. It sets only the first pair of texture
    // coordinates, corrected for a render texture bound to tile 0.
    virtual void PrepareRectVertices(float x0, float y0, float x1, float y1, float u0, float v0,
                                     float u1, float v1, uint32_t diffuse, uint32_t specular,
                                     float z, float rhw);
    virtual void StoreWindowRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Call it before a batch and ResumeFog after it. Both do nothing while g_rsp.fogOn is clear.
    void SuspendFogBehindViewer();
    void ResumeFog();
    void SetTextureFilterFromOtherMode(uint32_t filterBits);
    // These ask the current combiner, so the answer can change whenever another combiner setting
    // is applied. Without a combiner they return false.
    bool IsTexture0Used() const;
    bool IsTexture1Used() const;
    bool IsAnyTextureUsed() const;

    // A slot beyond the vertex buffer is ignored without notice.
    static void StoreVertexTexCoords(uint32_t slot, float s, float t);
    static void SetRenderVertexTexCoords(RenderVertex& vertex, float s, float t);
    static void SetRenderVertexTexCoordsBoth(RenderVertex& vertex, float s0, float t0, float s1,
                                             float t1);

    // One mode for each of the eight tiles. There is no initializer here; the constructor sets
    // them all to clamping.
    uint32_t addressModeU[8];
    uint32_t addressModeV[8];
    uint32_t deviceDepthWrite = 0;
    uint32_t deviceDepthTest = 0;
    uint32_t deviceDepthBias = 0;
    // One switch per texture stage. A texture rectangle may override both for its own draw and
    // then writes the old values back.
    uint32_t bilinearFilter[2] = {0, 0};
    uint32_t alphaReference = 255;
    uint64_t currentMux = 0;
    // Both objects belong to the graphics factory and can be null, so test them before use and
    // never delete them here.
    ColorCombiner* colorCombiner = nullptr;
    AlphaBlender* alphaBlender = nullptr;
    // Holds a meaningful value only between SuspendFogBehindViewer and ResumeFog.
    uint8_t savedFogOn = 0;
    // The depth setting that DrawN64TexRectFlipped puts back when it is done; the unflipped draw
    // keeps its copy in a local variable.
    uint32_t savedDepthTest = 0;
    // Upper-left corner, then lower-right, each as x and y in whole window pixels.
    float fillRectCorners[2][2] = {};
    LineEnd lineEnds[2] = {};
    // Two corners for the first end of the line, followed by two for the second, which is strip
    // order and not the round-the-edge order of g_rectVertices.
    float lineCorners[4][2] = {};
    // Indexed by texture stage. The second entry is written only when the combiner uses texture 1,
    // so otherwise it still holds an earlier rectangle's range.
    TexRectCoords texRectUv[2] = {};
    float windowRect[2][2] = {};

  private:
    // The image drawing's texture request, bound to tile 0; false without a texture.
    bool BindImageTexture(const TextureSourceDesc& desc);
    // The frame-buffer bookkeeping before an image is drawn.
    void ActivateImageTarget();
    void NoteImageDrawn();
    void BeginImageDraw();
    void ImageColors(uint32_t& diffuse, uint32_t& specular);

    bool skipNextBatch_ = false;
};

extern Render* g_pRender;
// The last rectangle: upper-left, upper-right, lower-right, lower-left.
extern RenderVertex g_rectVertices[4];

// The current renderer; reports and returns null when there is none.
Render* RequireRender();
// The quiet test for code that can go on without a renderer, as RequireRender reports an error.
inline bool HasRender() {
    return g_pRender != nullptr;
}

// Depth of drawn rectangles: the primitive depth when the other mode takes it, else 0.
float RectangleDepth();

float ConvertNdcXToWindow(float x);
float ConvertNdcYToWindow(float y);
// The float forms keep the fraction and the integer forms below cut it off. Mixing them for edges
// that should meet can leave a gap of up to a pixel.
float ScaleFloatXToWindow(float x);
float ScaleFloatYToWindow(float y);
int32_t ScaleIntXToWindow(int32_t x);
int32_t ScaleIntYToWindow(int32_t y);
