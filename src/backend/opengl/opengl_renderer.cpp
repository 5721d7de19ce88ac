/*
 * Turns the renderer's state changes and prepared vertices into fixed-function OpenGL calls, for
 * one texture unit or, in the derived class, for up to eight. SetUpDevice must run for a new
 * context: it clears the caches, picks the wrap modes and points the vertex arrays at global
 * buffers, which DrawTriangleBatch later reads by index. Repeated state is filtered out by the
 * caches here and by members such as boundTexture and unitEnabled, so code that calls OpenGL
 * around them has to correct them too. Rectangles and lines bypass the arrays and send their
 * vertices one by one.
 */
#include "backend/opengl/opengl_renderer.h"

#include <cstring>
#include <string>
#include <vector>

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl_rules.h"
#include "combiner/color_arithmetic.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "render/image_files.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/device_texture.h"
#include "texture/opengl/opengl_device_texture.h"
#include "texture/texture_cache.h"

// Indexed by address mode: 0 repeats, 1 mirrors, 2 clamps. SetUpDevice rewrites entries 1 and 2 to
// suit the driver's extensions; without mirroring, mode 1 simply repeats.
uint32_t g_openGLWrapModes[3] = {GL_REPEAT, GL_REPEAT, GL_CLAMP};
const uint32_t g_openGLFilterModes[2] = {GL_NEAREST, GL_LINEAR};

namespace {

constexpr uint32_t kMaxUnits = 8;
// Lies outside the two filter indices 0 and 1, so the first comparison against it fails and the
// filter is sent.
constexpr uint32_t kNoFilter = 0xFFFF;

// What was last sent for the texture on one unit. The indices mean something just for that
// texture, so its name is compared before them.
struct FilterCache {
    uint32_t texture = 0;
    uint32_t minIndex = kNoFilter, magIndex = kNoFilter;
};
// Same idea for one wrap direction; S and T have separate arrays because they are set
// independently.
struct WrapCache {
    uint32_t texture = 0;
    uint32_t wrap = 0xFFFFFFFFu;
};
struct ViewportCache {
    // Starts false so that a first request made up of zeros isn't taken for one already sent.
    bool valid = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool ortho = false;
};

FilterCache g_filterCache[kMaxUnits];
WrapCache g_wrapSCache[kMaxUnits];
WrapCache g_wrapTCache[kMaxUnits];
ViewportCache g_viewportCache;

// Switches face culling off for one draw and back on afterwards when it was on.
class CullingOff {
  public:
    // The state is read from OpenGL itself, so no member has to be kept in step with
    // SetFaceCulling.
    CullingOff() : wasOn_(g_gl.glIsEnabled(GL_CULL_FACE) != GL_FALSE) {
        if (wasOn_) g_gl.glDisable(GL_CULL_FACE);
    }
    ~CullingOff() {
        if (wasOn_) g_gl.glEnable(GL_CULL_FACE);
    }

  private:
    bool wasOn_;
};

// Alpha sits in the top byte but goes last in the call: 0x80FF0000 is sent as 1, 0, 0 and about
// 0.5.
void SendColor(uint32_t argb) {
    g_gl.glColor4f(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                   float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

bool HasContextExtension(const char* name) {
    OpenGLGraphicsContext* context = GetOpenGLGraphicsContext();
    return context != nullptr && context->HasExtension(name);
}

int32_t RenderWidth() {
    return g_displayState.renderWidth;
}
int32_t RenderHeight() {
    return g_displayState.renderHeight;
}

OpenGLScissorInputs ScissorInputs() {
    OpenGLScissorInputs in{};
    in.scaleX = g_displayState.scaleX;
    in.scaleY = g_displayState.scaleY;
    in.renderAreaBottomOffset = g_displayState.renderAreaBottomOffset;
    in.n64HeightPixels = g_displayState.n64HeightPixels;
    in.enableHacks = g_pluginOptions.EnableHacks;
    in.colorImageWidth = g_colorImage.width;
    // The register pointer may be null, which counts as width 0; otherwise the low 12 bits are
    // used.
    in.viWidth = g_hostInfo.viWidth != nullptr ? (*g_hostInfo.viWidth & 0xFFF) : 0;
    in.left = g_rdpScissor.left;
    in.top = g_rdpScissor.top;
    in.right = g_rdpScissor.right;
    in.bottom = g_rdpScissor.bottom;
    return in;
}

void SendScissor(const OpenGLScissorBox& box) {
    g_gl.glScissor(box.x, box.y, box.width, box.height);
}

} // namespace

// For a texture whose filters have to be sent again. With the entry reset, BindUnitTexture finds a
// mismatch and calls SetFilters even when the name is still bound.
void ForgetTextureFilters(uint32_t name) {
    for (FilterCache& c : g_filterCache)
        if (c.texture == name) c = FilterCache{};
}

// Empties the tile slots that refer to the texture, by wrapper or by API object, so that they
// don't keep a pointer to something about to be deleted. The null test on apiTexture stops an
// empty slot from matching a texture without an API object.
void ForgetTileTexture(const DeviceTexture* texture) {
    if (texture == nullptr) return;
    for (TileTextureInfo& info : g_tileTextures) {
        const bool holds = info.textureObject == texture ||
                           (info.apiTexture != nullptr && info.apiTexture == texture->apiObject);
        if (!holds) continue;
        info.apiTexture = nullptr;
        info.textureObject = nullptr;
        g_textureStateChanged = 1;
    }
}

// Makes no OpenGL call: it forgets what was sent, so the next filter, wrap or viewport request
// goes through whatever its values are.
void ResetOpenGLRendererCaches() {
    for (uint32_t i = 0; i < kMaxUnits; i++) {
        g_filterCache[i] = FilterCache{};
        g_wrapSCache[i] = WrapCache{};
        g_wrapTCache[i] = WrapCache{};
    }
    g_viewportCache = ViewportCache{};
}

OpenGLRenderer::OpenGLRenderer() {
    OpenGLGraphicsContext* context = GetOpenGLGraphicsContext();
    if (context != nullptr) {
        useFogCoord = context->hasFogCoord;
        useMultitexture = context->hasMultitexture;
    }
}

OpenGLRenderer::~OpenGLRenderer() {
    DropDeviceObjects();
}

// The mask keeps the index within eight tiles. An empty slot or a texture of another kind gives 0,
// the name of OpenGL's default texture.
uint32_t OpenGLRenderer::TileTextureName(uint32_t tile) {
    auto* texture = dynamic_cast<OpenGLDeviceTexture*>(g_tileTextures[tile & 7].textureObject);
    return texture != nullptr ? texture->textureName : 0;
}

void OpenGLRenderer::SelectUnit(uint32_t unit) {
    if (glActiveTextureARB != nullptr) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void OpenGLRenderer::DrawUnscaledBackground(const BackgroundRecord& background) {
    if (IsDepthImageAddress(g_colorImage.address)) return;
    if (Render::LoadBackgroundImage(background)) Render::DrawUnscaledBackground(background);
}

void OpenGLRenderer::ApplyViewport() {
    const DisplayState& ds = g_displayState;
    ApplyViewportAndProjection(ds.windowViewportX, ds.windowViewportY, ds.windowViewportWidth,
                               ds.windowViewportHeight, true);
}

// With ortho, coordinates are pixels counted from the top left: in a 640 by 480 area (0, 0) is the
// upper left corner and (640, 480) the lower right. Without it the projection stays identity, so
// the batch's four-component vertices pass through as clip coordinates, given the identity
// modelview matrix loaded in SetUpDevice. The matrix mode is left at GL_PROJECTION when something
// was sent.
void OpenGLRenderer::ApplyViewportAndProjection(int32_t x, int32_t y, int32_t width, int32_t height,
                                                bool ortho) {
    ViewportCache& c = g_viewportCache;
    if (c.valid && c.x == x && c.y == y && c.width == width && c.height == height &&
        c.ortho == ortho)
        return;
    c = {true, x, y, width, height, ortho};
    g_gl.glMatrixMode(GL_PROJECTION);
    g_gl.glLoadIdentity();
    if (ortho) g_gl.glOrtho(0, RenderWidth(), RenderHeight(), 0, -1, 1);
    // Negative sizes become 0 because glViewport rejects them and would keep the old viewport.
    g_gl.glViewport(x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void OpenGLRenderer::RefreshScissor() {
    OpenGLScissorInputs in = ScissorInputs();
    if (IsWideImageScissor(in)) {
        g_gl.glEnable(GL_SCISSOR_TEST);
        SendScissor(WideImageScissor(in));
    } else {
        IntersectScissorWithClipWindow();
    }
}

// scissorState tells which rectangle was sent last, 1 for the RDP's and 0 for the clip window's,
// and the matching setter returns early. Pass force when the rectangle's inputs have changed, as
// the state number doesn't show that.
void OpenGLRenderer::SetScissorFromRdp(bool force) {
    if (!force && g_runtimeState.scissorState == 1) return;
    OpenGLScissorInputs in = ScissorInputs();
    SendScissor(IsWideImageScissor(in) ? WideImageScissor(in) : RdpScissorBox(in));
    g_runtimeState.scissorState = 1;
}

void OpenGLRenderer::ApplyClipWindowScissor(bool force) {
    if (!force && g_runtimeState.scissorState == 0) return;
    const DisplayState& ds = g_displayState;
    g_gl.glEnable(GL_SCISSOR_TEST);
    // OpenGL measures y from the bottom, so the distance from the lower edge is scaled. With 240
    // N64 lines, a scissor bottom of 200, scale 2 and no offset, y is 80.
    int32_t y = int32_t(float(int32_t(ds.n64HeightPixels) - g_rsp.scissorBottom) * ds.scaleY) +
                ds.renderAreaBottomOffset;
    g_gl.glScissor(ds.windowScissorLeft, y, ds.windowScissorWidth < 0 ? 0 : ds.windowScissorWidth,
                   ds.windowScissorHeight < 0 ? 0 : ds.windowScissorHeight);
    g_runtimeState.scissorState = 0;
}

void OpenGLRenderer::SaveScreenshot(const char* path) {
    int32_t w = RenderWidth(), h = RenderHeight();
    if (path == nullptr || w <= 0 || h <= 0) return;
    std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 3);
    // The frame being saved is still in the back buffer: the screenshot is taken before the swap.
    g_gl.glReadBuffer(GL_BACK);
    // Rows of 3-byte pixels need not be a multiple of 4. At width 641 a row has 1923 bytes, and
    // the default alignment would pad it to 1924 and write past the buffer.
    g_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl.glReadPixels(0, g_displayState.renderAreaBottomOffset, w, h, GL_BGR, GL_UNSIGNED_BYTE,
                      buffer.data());
    g_gl.glReadBuffer(GL_BACK);
    std::string file = path;
    WriteRgbImageFile(file, buffer.data(), w, h, -1);
}

void OpenGLRenderer::EnableFog(bool on) {
    // Stores the request combined with the user's option, so DrawTriangleBatch, which tests fogOn,
    // doesn't switch fog back on when the option forbids it.
    g_rsp.fogOn = on && g_pluginOptions.EnableFog;
    if (g_rsp.fogOn) {
        g_gl.glFogfv(GL_FOG_COLOR, g_rdp.fogColorFloat);
        g_gl.glFogf(GL_FOG_START, g_fogMin);
        g_gl.glFogf(GL_FOG_END, g_fogMax);
        g_gl.glEnable(GL_FOG);
    } else {
        g_gl.glDisable(GL_FOG);
    }
}

// The arguments are ignored; the range comes from g_fogMin and g_fogMax, which must be up to date
// before the call.
void OpenGLRenderer::SetFogRange(float, float) {
    g_gl.glFogf(GL_FOG_START, g_fogMin);
    g_gl.glFogf(GL_FOG_END, g_fogMax);
}

// Leaves g_rsp.fogOn as it is, so the requested state survives a temporary switch.
void OpenGLRenderer::SwitchFog(bool on) {
    if (on)
        g_gl.glEnable(GL_FOG);
    else
        g_gl.glDisable(GL_FOG);
}

void OpenGLRenderer::SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The masks keep a component above 255 from spilling into its neighbour. Red 0x12, green 0x34,
    // blue 0x56 and alpha 0xFF pack to 0xFF123456.
    g_rdp.fogColor = ((r << 16) & 0xFFFFFF) | (((g << 8) | (b & 0xFF)) & 0xFFFF) | (a << 24);
    g_rdp.fogColorFloat[0] = float(r & 0xFF) / 255.0f;
    g_rdp.fogColorFloat[1] = float(g & 0xFF) / 255.0f;
    g_rdp.fogColorFloat[2] = float(b & 0xFF) / 255.0f;
    g_rdp.fogColorFloat[3] = float(a & 0xFF) / 255.0f;
    g_gl.glFogfv(GL_FOG_COLOR, g_rdp.fogColorFloat);
}

void OpenGLRenderer::ResetRenderState() {
    Render::ResetRenderState();
    g_gl.glMatrixMode(GL_PROJECTION);
    g_gl.glLoadIdentity();
    g_gl.glOrtho(0, RenderWidth(), RenderHeight(), 0, -1, 1);
    g_gl.glMatrixMode(GL_MODELVIEW);
    g_gl.glLoadIdentity();
    // The projection was changed behind the viewport cache.
    g_viewportCache.valid = false;
}

void OpenGLRenderer::SetFaceCulling(bool cullFront, bool cullBack) {
    Render::SetFaceCulling(cullFront, cullBack);
    if (cullFront || cullBack) {
        g_gl.glCullFace(cullFront && cullBack ? GL_FRONT_AND_BACK
                                              : (cullFront ? GL_FRONT : GL_BACK));
        g_gl.glEnable(GL_CULL_FACE);
    } else {
        g_gl.glDisable(GL_CULL_FACE);
    }
}

void OpenGLRenderer::EndDrawing() {
    g_gl.glFlush();
    // Stops at 0, so an end without a matching begin can't make the nesting depth negative.
    if (g_renderNestingDepth > 0) g_renderNestingDepth--;
}

void OpenGLRenderer::ClearColorAndDepth(uint32_t color, float depth) {
    // The depth written comes from 14 bits of the fill color, not from the argument: 0xFFFC
    // shifted right by 2 is 0x3FFF, which gives 1.0. The depth argument just decides whether that
    // buffer is cleared.
    g_gl.glClearDepth(double((g_rdp.fillColorRaw >> 2) & 0x3FFF) / 16383.0);
    GLbitfield mask = 0;
    if (color != 0) mask |= GL_COLOR_BUFFER_BIT;
    if (depth != 0) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask != 0) g_gl.glClear(mask);
}

// glClear respects the depth mask, so depth writes must be enabled for this to have an effect.
void OpenGLRenderer::ClearDepth(float depth) {
    g_gl.glClearDepth(depth);
    g_gl.glClear(GL_DEPTH_BUFFER_BIT);
}

// Records what was asked for, even when ForceDepthBuffer turns the OpenGL state on regardless.
// EnableDepthTest differs: it records the forced value.
void OpenGLRenderer::EnableDepthBuffer(bool on) {
    g_rsp.depthTestOn = on;
    if (on || g_currentGameOptions.ForceDepthBuffer) {
        g_gl.glDepthMask(GL_TRUE);
        g_gl.glEnable(GL_DEPTH_TEST);
    } else {
        g_gl.glDepthMask(GL_FALSE);
        g_gl.glDisable(GL_DEPTH_TEST);
    }
}

void OpenGLRenderer::EnableDepthTest(bool on) {
    uint32_t value = on ? 1 : 0;
    if (g_currentGameOptions.ForceDepthBuffer) value = 1;
    g_rsp.depthTestOn = value;
    if (value == 1)
        g_gl.glEnable(GL_DEPTH_TEST);
    else
        g_gl.glDisable(GL_DEPTH_TEST);
}

void OpenGLRenderer::EnableDepthWrite(bool on) {
    if (on || g_currentGameOptions.ForceDepthBuffer) {
        // OpenGL doesn't update the depth buffer while the test is disabled, so writing needs the
        // test as well. Switching writes off leaves the test as it was.
        g_gl.glEnable(GL_DEPTH_TEST);
        g_gl.glDepthMask(GL_TRUE);
    } else {
        g_gl.glDepthMask(GL_FALSE);
    }
}

void OpenGLRenderer::SetDepthBias(bool on) {
    uint32_t value = on ? 1 : 0;
    if (value == deviceDepthBias) return;
    if (on) {
        g_gl.glEnable(GL_POLYGON_OFFSET_FILL);
        // The negative offset draws surfaces slightly nearer, so that a decal wins over the wall
        // it lies on. Several draw methods read deviceDepthBias and send the offset again.
        g_gl.glPolygonOffset(-3, -3);
    } else {
        g_gl.glDisable(GL_POLYGON_OFFSET_FILL);
    }
    deviceDepthBias = value;
}

void OpenGLRenderer::EnableAlphaTest(bool on) {
    if (on)
        g_gl.glEnable(GL_ALPHA_TEST);
    else
        g_gl.glDisable(GL_ALPHA_TEST);
}

// Acts on the texture of the active unit, so the caller selects the unit first, and the unit must
// be below 8. For a texture already in the cache just the changed filter is sent; for another one
// both are.
void OpenGLRenderer::SetFilters(uint32_t unit) {
    FilterCache& c = g_filterCache[unit];
    uint32_t minIndex = bilinearFilter[0] ? 1 : 0, magIndex = bilinearFilter[1] ? 1 : 0;
    if (boundTexture[unit] == c.texture) {
        if (minIndex != c.minIndex) {
            c.minIndex = minIndex;
            g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                 GLint(g_openGLFilterModes[minIndex]));
        }
        if (magIndex != c.magIndex) {
            c.magIndex = magIndex;
            g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                                 GLint(g_openGLFilterModes[magIndex]));
        }
        return;
    }
    c = {boundTexture[unit], minIndex, magIndex};
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                         GLint(g_openGLFilterModes[minIndex]));
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                         GLint(g_openGLFilterModes[magIndex]));
}

void OpenGLRenderer::UpdateTextureFilters() {
    if (unitEnabled[0] == 0) return;
    SetFilters(0);
}

void OpenGLRenderer::SelectShadingMode(uint32_t mode) {
    g_gl.glShadeModel(mode == 2 ? GL_SMOOTH : GL_FLAT);
}

// The test keeps pixels at or above the reference: 128 becomes about 0.502, and 0 lets everything
// through.
void OpenGLRenderer::SetAlphaThreshold(uint32_t reference) {
    if (reference == alphaReference) return;
    alphaReference = reference;
    g_gl.glAlphaFunc(GL_GEQUAL, float(reference) / 255.0f);
}

// Doesn't update alphaReference. Afterwards SetAlphaThreshold still compares with its own last
// value and skips an equal one, so a caller restoring that value has to do it here.
void OpenGLRenderer::SetAlphaThresholdUncached(uint32_t reference) {
    g_gl.glAlphaFunc(GL_GEQUAL, float(reference) / 255.0f);
}

// Without a combiner mux, or with both shade words 0, the color passes unchanged. Words up to 255
// are handled by GetConstantColor; as soon as one is larger, both go through the formula
// evaluation.
uint32_t OpenGLRenderer::AdjustDiffuseColor(uint32_t color) {
    if (colorCombiner == nullptr || colorCombiner->mux == nullptr) return color;
    uint32_t colorWord = uint32_t(colorCombiner->mux->shadeColorConstant);
    uint32_t alphaWord = uint32_t(colorCombiner->mux->shadeAlphaConstant);
    if (colorWord == 0 && alphaWord == 0) return color;
    if (colorWord <= 255 && alphaWord <= 255)
        return ColorCombiner::GetConstantColor(uint8_t(colorWord), uint8_t(alphaWord), color);
    return EvaluateConstantFormula(colorWord, alphaWord, color);
}

uint32_t OpenGLRenderer::AdjustSpecularColor() {
    return 0;
}

// Fog is adjusted around the draw in one of two ways. Without fog coordinates
// SuspendFogBehindViewer and ResumeFog enclose it; with them fog is turned off when blenderFlag is
// 0 and back on afterwards. The two ends test the same conditions and must stay matched.
bool OpenGLRenderer::DrawTriangleBatch() {
    bool fogSwitch = useFogCoord && g_rdp.blenderFlag == 0 && g_rsp.fogOn;
    if (!useFogCoord)
        SuspendFogBehindViewer();
    else if (fogSwitch)
        g_gl.glDisable(GL_FOG);
    if (deviceDepthBias) g_gl.glPolygonOffset(-3, -3);
    const DisplayState& ds = g_displayState;
    // The window's y runs down and OpenGL's runs up: with a render height of 480, a viewport at y
    // 0 of height 240 and no offset, the result is 240, the upper half.
    ApplyViewportAndProjection(ds.windowViewportX,
                               RenderHeight() - ds.windowViewportY - ds.windowViewportHeight +
                                   ds.renderAreaBottomOffset,
                               ds.windowViewportWidth, ds.windowViewportHeight, false);
    uint32_t count =
        g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize;
    // The indices refer to the vertex, color and coordinate arrays whose addresses SetUpDevice
    // registered.
    g_gl.glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, g_triangleIndices);
    if (!useFogCoord)
        ResumeFog();
    else if (fogSwitch)
        g_gl.glEnable(GL_FOG);
    return true;
}

// Takes the tile first, while SetAddressModeU takes the mode first, so the arguments change
// places.
void OpenGLRenderer::SetTileAddressU(uint32_t tile, uint32_t mode) {
    SetAddressModeU(mode, tile);
}
void OpenGLRenderer::SetTileAddressV(uint32_t tile, uint32_t mode) {
    SetAddressModeV(mode, tile);
}

// The mode is remembered for whichever tile is named, but OpenGL is touched just for the current
// one. Its texture is bound before the wrap is set, because the wrap mode is stored in the bound
// texture. Modes above 2 fall back to entry 0, plain repeat.
void OpenGLRenderer::SetAddressMode(uint32_t mode, uint32_t tile, bool sDirection) {
    tile &= 7;
    (sDirection ? addressModeU : addressModeV)[tile] = mode;
    if (tile != g_rsp.currentTile) return;
    if (g_tileTextures[tile].textureObject != nullptr) {
        SwitchTextureUnit(0, true);
        BindUnitTexture(TileTextureName(tile), 0);
    }
    uint32_t wrap = g_openGLWrapModes[mode < 3 ? mode : 0];
    if (sDirection)
        SetUnitWrapS(0, wrap);
    else
        SetUnitWrapT(0, wrap);
}

void OpenGLRenderer::SetAddressModeU(uint32_t mode, uint32_t tile) {
    SetAddressMode(mode, tile, true);
}
void OpenGLRenderer::SetAddressModeV(uint32_t mode, uint32_t tile) {
    SetAddressMode(mode, tile, false);
}

void OpenGLRenderer::BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width,
                                     uint32_t height, CachedTexture* entry) {
    TileTextureInfo& info = g_tileTextures[tile & 7];
    // Stored before the early returns, so the cache entry changes even when the slot keeps its
    // texture and sizes.
    info.cacheEntry = entry;
    if (texture == nullptr) return;
    if (texture->GetNativeTexture() == info.apiTexture) return;
    info.apiTexture = texture->GetNativeTexture();
    info.textureObject = texture;
    info.width = width;
    info.height = height;
    const DeviceTexture* sized = texture;
    // For an enhanced texture the scale comes from the size of the entry's own deviceTexture, not
    // from the enhanced surface.
    if (texture->enhanced && entry != nullptr && entry->deviceTexture != nullptr)
        sized = entry->deviceTexture;
    info.scaleU = float(sized->surfaceWidth);
    info.scaleV = float(sized->surfaceHeight);
}

// Without a texture this just clears the slot's cacheEntry: BindTileTexture returns on null before
// the 64 by 64 size is used.
void OpenGLRenderer::BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) {
    if (entry != nullptr && entry->deviceTexture != nullptr)
        BindTileTexture(tile, entry->deviceTexture, entry->key.width, entry->key.height, entry);
    else
        BindTileTexture(tile, nullptr, 64, 64, nullptr);
}

void OpenGLRenderer::SetUpDevice() {
    // A new context knows none of the states the caches remember (a game before may have
    // left the same values cached).
    ResetOpenGLRendererCaches();
    const DisplayState& ds = g_displayState;
    g_gl.glMatrixMode(GL_MODELVIEW);
    g_gl.glLoadIdentity();
    ApplyViewportAndProjection(0, ds.renderAreaBottomOffset, RenderWidth(), RenderHeight(), true);

    g_openGLWrapModes[1] = HasContextExtension("GL_IBM_texture_mirrored_repeat") ||
                                   HasContextExtension("ARB_texture_mirrored_repeat")
                               ? GL_MIRRORED_REPEAT
                               : GL_REPEAT;
    edgeClampAvailable = HasContextExtension("GL_ARB_texture_border_clamp") ||
                         HasContextExtension("GL_EXT_texture_edge_clamp");
    // Plain GL_CLAMP lets linear filtering mix the border color into the edge, so clamping to the
    // edge texels is preferred where the driver offers it.
    g_openGLWrapModes[2] = edgeClampAvailable ? GL_CLAMP_TO_EDGE : GL_CLAMP;

    // OpenGL keeps the address and reads the memory at draw time. The buffers can therefore be
    // filled later, but they must stay where they are.
    g_gl.glVertexPointer(4, GL_FLOAT, sizeof(GlClipVertex), g_glClipVertices);
    g_gl.glEnableClientState(GL_VERTEX_ARRAY);
    if (useMultitexture && glClientActiveTextureARB != nullptr) {
        // The coordinate pointer belongs to the selected client unit, so the unit is chosen before
        // its pointer is set: unit 0 reads u0 and v0, unit 1 the pair from u1.
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        g_gl.glTexCoordPointer(2, GL_FLOAT, sizeof(RenderVertex), &g_renderVertices[0].u0);
        g_gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTextureARB(GL_TEXTURE1_ARB);
        g_gl.glTexCoordPointer(2, GL_FLOAT, sizeof(RenderVertex), &g_renderVertices[0].u1);
        g_gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        g_gl.glTexCoordPointer(2, GL_FLOAT, sizeof(RenderVertex), &g_renderVertices[0].u0);
        g_gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    g_gl.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertexColor), g_glVertexColors);
    g_gl.glEnableClientState(GL_COLOR_ARRAY);

    if (useFogCoord && glFogCoordPointerEXT != nullptr) {
        // Fog follows projectedZ instead of a distance computed by OpenGL. The range of 0 to 1
        // holds until EnableFog or SetFogRange sends another.
        glFogCoordPointerEXT(GL_FLOAT, sizeof(GlClipVertex), &g_glClipVertices[0].projectedZ);
        g_gl.glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
        g_gl.glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
        g_gl.glFogi(GL_FOG_MODE, GL_LINEAR);
        g_gl.glFogf(GL_FOG_DENSITY, 1.0f);
        g_gl.glHint(GL_FOG_HINT, GL_FASTEST);
        g_gl.glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
        g_gl.glFogf(GL_FOG_START, 0.0f);
        g_gl.glFogf(GL_FOG_END, 1.0f);
    }
    // With depth clamping, geometry beyond the near or far plane gets a limited depth value
    // instead of being cut off.
    if (HasContextExtension("GL_NV_depth_clamp")) g_gl.glEnable(GL_DEPTH_CLAMP_NV);
}

void OpenGLRenderer::SetPolygonMode(uint32_t mode) {
    g_gl.glPolygonMode(GL_FRONT_AND_BACK, mode == 0 ? GL_LINE : GL_FILL);
}

bool OpenGLRenderer::DrawPreparedTexRect() {
    ApplyViewportAndProjection(0, g_displayState.renderAreaBottomOffset, RenderWidth(),
                               RenderHeight(), true);
    if (deviceDepthBias) g_gl.glPolygonOffset(-3, -3);
    CullingOff culling;
    // The projection reverses the sign of z, so this maps 0 to 1 onto OpenGL's -1 to 1: z 0.25 is
    // sent as 0.5, becomes -0.5 and ends as 0.25 under the default depth range. Corner 3 supplies
    // the depth for the whole rectangle.
    float depth = -(2 * g_rectVertices[3].z - 1);
    g_gl.glBegin(GL_TRIANGLE_FAN);
    for (int i = 3; i >= 0; i--) {
        const RenderVertex& v = g_rectVertices[i];
        SendColor(v.diffuse);
        EmitVertexTexCoords(v);
        g_gl.glVertex3f(v.x, v.y, depth);
    }
    g_gl.glEnd();
    return true;
}

bool OpenGLRenderer::DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0,
                                      float u1, float v1, uint32_t diffuse, uint32_t specular,
                                      float z, float rhw) {
    // In screen update mode 5 a pending request presents the finished frame before this rectangle
    // is drawn. The request is cleared first, so it leads to one present.
    if (g_runtimeState.screenUpdateRequested == 1 && g_effectiveGameOptions.screenUpdate == 5) {
        g_runtimeState.screenUpdateRequested = 0;
        if (GraphicsContext* context = GetCurrentGraphicsContext()) context->PresentFrame(0);
    }
    PrepareRectVertices(x0, y0, x1, y1, u0, v0, u1, v1, diffuse, specular, z, rhw);
    CullingOff culling;
    ApplyViewportAndProjection(0, g_displayState.renderAreaBottomOffset, RenderWidth(),
                               RenderHeight(), true);
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    g_gl.glBegin(GL_TRIANGLES);
    // The current color stays in force until changed, so corner 0's color serves all six vertices.
    SendColor(g_rectVertices[0].diffuse);
    for (int i : kOrder) {
        const RenderVertex& v = g_rectVertices[i];
        g_gl.glTexCoord2f(v.u0, v.v0);
        g_gl.glVertex3f(v.x, v.y, -v.z);
    }
    g_gl.glEnd();
    return true;
}

// Draws whatever corners g_rectVertices holds, so they must be prepared beforehand. The color is
// the primitive color, not the vertices' diffuse.
void OpenGLRenderer::DrawPreparedQuad() {
    CullingOff culling;
    ApplyViewportAndProjection(0, g_displayState.renderAreaBottomOffset, RenderWidth(),
                               RenderHeight(), true);
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    g_gl.glBegin(GL_TRIANGLES);
    const float* prim = g_rdp.primitiveColorFloat;
    g_gl.glColor4f(prim[0], prim[1], prim[2], prim[3]);
    for (int i : kOrder) {
        const RenderVertex& v = g_rectVertices[i];
        g_gl.glTexCoord2f(v.u0, v.v0);
        g_gl.glVertex3f(v.x, v.y, -v.z);
    }
    g_gl.glEnd();
}

bool OpenGLRenderer::DrawFilledRect(uint32_t color, float depth) {
    ApplyViewportAndProjection(0, g_displayState.renderAreaBottomOffset, RenderWidth(),
                               RenderHeight(), true);
    if (deviceDepthBias) g_gl.glPolygonOffset(-3, -3);
    CullingOff culling;
    // The two opposite corners must have been stored in fillRectCorners before the call.
    const float x0 = fillRectCorners[0][0], y0 = fillRectCorners[0][1];
    const float x1 = fillRectCorners[1][0], y1 = fillRectCorners[1][1];
    g_gl.glBegin(GL_TRIANGLE_FAN);
    SendColor(color);
    g_gl.glVertex4f(x0, y1, depth, 1.0f);
    g_gl.glVertex4f(x1, y1, depth, 1.0f);
    g_gl.glVertex4f(x1, y0, depth, 1.0f);
    g_gl.glVertex4f(x0, y0, depth, 1.0f);
    g_gl.glEnd();
    return true;
}

// Expects lineCorners and lineEnds to be filled, and draws under the viewport and projection
// already in force.
bool OpenGLRenderer::DrawWideLine() {
    if (deviceDepthBias) g_gl.glPolygonOffset(-3, -3);
    // Every corner takes its own end's depth: corners 3 and 2 the second end, 1 and 0 the first.
    const LineEnd& first = lineEnds[0];
    const LineEnd& second = lineEnds[1];
    g_gl.glBegin(GL_TRIANGLE_FAN);
    for (int i = 3; i >= 0; i--) {
        const LineEnd& end = i >= 2 ? second : first;
        uint32_t c = end.diffuse;
        g_gl.glColor4ub(GLubyte((c >> 16) & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte(c & 0xFF),
                        GLubyte(c >> 24));
        g_gl.glVertex3f(lineCorners[i][0], lineCorners[i][1], -end.z);
    }
    g_gl.glEnd();
    return true;
}

// The unit argument is ignored, as this class keeps its state in entry 0.
void OpenGLRenderer::BindUnitTexture(uint32_t name, uint32_t) {
    if (name != boundTexture[0]) {
        g_gl.glBindTexture(GL_TEXTURE_2D, name);
        boundTexture[0] = name;
    }
    // Filters belong to the texture object: a newly bound or uploaded one takes the current ones.
    if (g_filterCache[0].texture != name) SetFilters(0);
}

// Nothing to release with one unit: the next BindUnitTexture replaces the texture.
void OpenGLRenderer::UnbindUnitTexture(uint32_t, uint32_t) {}

void OpenGLRenderer::EmitTexCoord(float u, float v) {
    g_gl.glTexCoord2f(u, v);
}

void OpenGLRenderer::EmitVertexTexCoords(const RenderVertex& vertex) {
    g_gl.glTexCoord2f(vertex.u0, vertex.v0);
}

void OpenGLRenderer::SwitchTextureUnit(uint32_t, bool on) {
    uint32_t value = on ? 1 : 0;
    if (value == unitEnabled[0]) return;
    unitEnabled[0] = value;
    if (on)
        g_gl.glEnable(GL_TEXTURE_2D);
    else
        g_gl.glDisable(GL_TEXTURE_2D);
}

// The wrap mode is stored in the texture object, so a cached value counts just while the same
// texture is bound. The call reaches the active unit, which the caller must have selected.
void OpenGLRenderer::SetUnitWrap(uint32_t unit, uint32_t wrap, bool sDirection) {
    WrapCache& c = (sDirection ? g_wrapSCache : g_wrapTCache)[unit];
    if (c.texture == boundTexture[unit] && c.wrap == wrap) return;
    c = {boundTexture[unit], wrap};
    g_gl.glTexParameteri(GL_TEXTURE_2D, sDirection ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T,
                         GLint(wrap));
}

void OpenGLRenderer::SetUnitWrapS(uint32_t, uint32_t wrap) {
    SetUnitWrap(0, wrap, true);
}
void OpenGLRenderer::SetUnitWrapT(uint32_t, uint32_t wrap) {
    SetUnitWrap(0, wrap, false);
}

// Ends with unit 0 selected and enabled. Switching it off first makes the last call reach OpenGL
// even if the unit was already recorded as on, since equal values are skipped.
void OpenGLRenderer::ResetTextureUnits() {
    SelectUnit(1);
    SwitchTextureUnit(1, false);
    SelectUnit(0);
    SwitchTextureUnit(0, false);
    SelectUnit(0);
    SwitchTextureUnit(0, true);
}

// Multitexture renderer.

void OpenGLMultitextureRenderer::SetUpDevice() {
    OpenGLRenderer::SetUpDevice();
    GLint units = 0;
    g_gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // The per-unit arrays hold 8 units.
    unitCount = units < 0 ? 0 : (units > int32_t(kMaxUnits) ? int32_t(kMaxUnits) : units);
    // For a unit, the entry is the offset of its tile from the current tile: unit 0 shows the
    // current one, unit 1 the next, and -1 marks a unit without a tile.
    const int32_t map[8] = {0, 1, -1, -1, -1, -1, -1, -1};
    std::memcpy(unitTileMap, map, sizeof map);
}

void OpenGLMultitextureRenderer::UpdateTextureFilters() {
    for (int32_t i = 0; i < unitCount; i++) {
        if (unitEnabled[i] == 0) continue;
        // Filters go to the active unit's texture, hence the selection before each SetFilters. The
        // last enabled unit stays selected.
        SelectUnit(uint32_t(i));
        SetFilters(uint32_t(i));
    }
}

void OpenGLMultitextureRenderer::SetMultiAddressMode(uint32_t mode, uint32_t tile,
                                                     bool sDirection) {
    tile &= 7;
    (sDirection ? addressModeU : addressModeV)[tile] = mode;
    uint32_t c = g_rsp.currentTile & 7;
    int32_t d = -1;
    // Finds how far the tile lies after the current one, wrapping at 8: with current tile 7, tile
    // 0 has distance 1. Farther than 3, the mode is merely remembered.
    for (int32_t k = 0; k < 4; k++)
        if (tile == ((c + uint32_t(k)) & 7)) {
            d = k;
            break;
        }
    if (d < 0) return;
    uint32_t wrap = g_openGLWrapModes[mode < 3 ? mode : 0];
    for (uint32_t i = 0; i < kMaxUnits; i++) {
        // The search goes on after a match, because two units can be mapped to the same tile.
        if (unitTileMap[i] != d) continue;
        // Needed even though BindUnitTexture selects units itself: it returns early for a texture
        // already in place, and the wrap call below would then hit another unit.
        SelectUnit(i);
        uint32_t mapped = (c + uint32_t(d)) & 7;
        if (g_tileTextures[mapped].textureObject != nullptr) {
            SwitchTextureUnit(i, true);
            BindUnitTexture(TileTextureName(mapped), i);
        }
        if (sDirection)
            SetUnitWrapS(i, wrap);
        else
            SetUnitWrapT(i, wrap);
    }
}

void OpenGLMultitextureRenderer::SetAddressModeU(uint32_t mode, uint32_t tile) {
    if (!multitextureActive) return OpenGLRenderer::SetAddressModeU(mode, tile);
    SetMultiAddressMode(mode, tile, true);
}

void OpenGLMultitextureRenderer::SetAddressModeV(uint32_t mode, uint32_t tile) {
    if (!multitextureActive) return OpenGLRenderer::SetAddressModeV(mode, tile);
    SetMultiAddressMode(mode, tile, false);
}

void OpenGLMultitextureRenderer::BindUnitTexture(uint32_t name, uint32_t unit) {
    if (!multitextureActive) return OpenGLRenderer::BindUnitTexture(name, unit);
    // Units beyond the driver's count or the arrays' eight entries are ignored.
    if (int32_t(unit) >= unitCount || unit >= kMaxUnits) return;
    // Both caches must agree before the call is skipped, so a texture whose filters were forgotten
    // still gets them. After this return the unit isn't necessarily the active one.
    if (name == boundTexture[unit] && g_filterCache[unit].texture == name) return;
    SelectUnit(unit);
    if (name != boundTexture[unit]) {
        g_gl.glBindTexture(GL_TEXTURE_2D, name);
        boundTexture[unit] = name;
    }
    if (g_filterCache[unit].texture != name) SetFilters(unit);
}

void OpenGLMultitextureRenderer::UnbindUnitTexture(uint32_t, uint32_t unit) {
    if (!multitextureActive || unit >= kMaxUnits) return;
    SelectUnit(unit);
    g_gl.glBindTexture(GL_TEXTURE_2D, 0);
    // The unit now has texture 0 bound.
    boundTexture[unit] = 0;
}

void OpenGLMultitextureRenderer::EmitTexCoord(float u, float v) {
    if (!multitextureActive || glMultiTexCoord2fARB == nullptr)
        return OpenGLRenderer::EmitTexCoord(u, v);
    // One coordinate pair goes to the units that have a tile; those marked -1 get none.
    for (uint32_t i = 0; i < kMaxUnits; i++)
        if (unitTileMap[i] >= 0) glMultiTexCoord2fARB(GL_TEXTURE0_ARB + i, u, v);
}

void OpenGLMultitextureRenderer::EmitVertexTexCoords(const RenderVertex& vertex) {
    if (!multitextureActive || glMultiTexCoord2fvARB == nullptr)
        return OpenGLRenderer::EmitVertexTexCoords(vertex);
    for (uint32_t i = 0; i < kMaxUnits; i++) {
        if (unitTileMap[i] < 0) continue;
        // The function reads two floats from the address, so in RenderVertex v must directly
        // follow its u. Offset 0 uses the first pair, other offsets the second.
        glMultiTexCoord2fvARB(GL_TEXTURE0_ARB + i, unitTileMap[i] == 0 ? &vertex.u0 : &vertex.u1);
    }
}

// The unit is selected just when its state changes, so callers can't rely on it being active
// afterwards.
void OpenGLMultitextureRenderer::SwitchTextureUnit(uint32_t unit, bool on) {
    if (unit >= kMaxUnits) return;
    uint32_t value = on ? 1 : 0;
    if (value == unitEnabled[unit]) return;
    unitEnabled[unit] = value;
    SelectUnit(unit);
    if (on)
        g_gl.glEnable(GL_TEXTURE_2D);
    else
        g_gl.glDisable(GL_TEXTURE_2D);
}

// Doesn't select the unit, so the caller must have done so, as SetMultiAddressMode does.
void OpenGLMultitextureRenderer::SetUnitWrapS(uint32_t unit, uint32_t wrap) {
    if (unit < kMaxUnits) SetUnitWrap(unit, wrap, true);
}

void OpenGLMultitextureRenderer::SetUnitWrapT(uint32_t unit, uint32_t wrap) {
    if (unit < kMaxUnits) SetUnitWrap(unit, wrap, false);
}

// Offsets from -1 to 1 are accepted, in line with the two coordinate pairs of a vertex. Other
// values are dropped and the old mapping stays.
void OpenGLMultitextureRenderer::SetUnitTileMapping(int32_t offset, uint32_t unit) {
    if (unit < kMaxUnits && offset >= -1 && offset <= 1) unitTileMap[unit] = offset;
}
