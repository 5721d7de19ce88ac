// Fill and texture rectangles, flipped texture rectangles and wide lines.
#include <cmath>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/render_texture_records.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/texture_cache.h"

// Shared scratch for texture rectangles: SetWindowCorners or PrepareRectVertices overwrites all
// four corners, so nothing may rely on their content across two draws.
RenderVertex g_rectVertices[4];

namespace {

// Tested in the low other-mode word. When set, RectangleDepth returns the primitive depth, and
// flipped texture rectangles leave the depth buffer as it is.
constexpr uint32_t kDepthSourcePrim = 0x4;
constexpr uint32_t kZCompare = 0x10;
constexpr uint32_t kTextureFilterBits = 0x3000; // other-mode high: 0 point, else filtered

// Cycle type 2 is copy and 3 is fill. The depth buffer is switched off for both, and a fill then
// takes its colour as passed, without adjustment.
bool CopyOrFill() {
    const uint32_t cycle = CurrentCycleType();
    return cycle == 2 || cycle == 3;
}

// With screen update mode 5, shows a requested frame before the next rectangle is drawn, so the
// new rectangle is not part of it. The request is cleared first, which makes one request give one
// frame.
void PresentOwedFrame() {
    PluginRuntimeState& rs = g_runtimeState;
    if (rs.screenUpdateRequested == 1 && g_effectiveGameOptions.screenUpdate == 5) {
        rs.screenUpdateRequested = 0;
        if (g_graphicsContext) g_graphicsContext->PresentFrame(0);
    }
}

// Guesses whether a fill wipes the picture. The first two tests take a rectangle from the image or
// scissor corner across the full width, whatever its height: on a 320-wide image, 0 to 320 or 0 to
// 319 passes.
bool LooksLikeScreenClear(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    const int32_t w = int32_t(g_colorImage.width);
    const RdpScissor& s = g_rdpScissor;
    if (ulx == 0 && uly == 0 && (lrx == w || lrx == w - 1)) return true;
    if (ulx == s.left && uly == s.top && (lrx == s.right || lrx == s.right - 1)) return true;
    // Left plus right equals the width when both side margins are the same: 8 to 312 on a 320-wide
    // image sums to 320. This accepts clears that leave an even border. The height test works the
    // same way against the scissor, or accepts a rectangle that starts at the top.
    const int32_t sx = ulx + lrx;
    const bool spans =
        sx == w || sx == w - 1 || sx == s.left + s.right || sx == s.left + s.right - 1;
    const int32_t sy = uly + lry;
    return spans &&
           (uly == s.top || uly == 0 || sy == s.top + s.bottom || sy == s.top + s.bottom - 1);
}

} // namespace

float RectangleDepth() {
    return (g_rdp.otherModeLow & kDepthSourcePrim) ? g_rdp.primitiveDepthFloat : 0.0f;
}

// Draws one solid rectangle with fog off and filled polygons. A result of true does not prove that
// something was drawn, because a skipped off-screen fill also returns true.
bool Render::FillN64Rect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint32_t color) {
    PluginRuntimeState& rs = g_runtimeState;
    if (g_colorImage.size != 2 && g_effectiveGameOptions.hideOffscreenDrawing) return true;
    if (rs.renderTextureActive && !rs.renderTextureCleared) rs.drewIntoRenderTexture = 1;
    PresentOwedFrame();
    // Mode 6 waits for a likely screen clear and presents just before it, while the finished
    // picture is still there. Without the drawn-since-change test, a clear at the start of an
    // image would present a picture that has nothing new in it.
    if (rs.drawnSinceColorImageChange && rs.screenUpdateRequested == 1 &&
        g_effectiveGameOptions.screenUpdate == 6 && LooksLikeScreenClear(ulx, uly, lrx, lry)) {
        rs.screenUpdateRequested = 0;
        if (g_graphicsContext) g_graphicsContext->PresentFrame(0);
    }
    SetPolygonMode(1);
    // Read before the depth buffer is switched off, so that the copy and fill path can put the
    // setting back after the draw.
    const uint32_t depthWasOn = g_rsp.depthTestOn;
    EnableDepthBuffer(false);
    // The corners are cut to whole window pixels here, while texture rectangles keep the fraction:
    // at a scale of 1.5, x = 3 becomes 4 and not 4.5.
    fillRectCorners[0][0] = float(ScaleIntXToWindow(ulx));
    fillRectCorners[0][1] = float(ScaleIntYToWindow(uly));
    fillRectCorners[1][0] = float(ScaleIntXToWindow(lrx));
    fillRectCorners[1][1] = float(ScaleIntYToWindow(lry));
    ApplyCombinerAndBlender();
    // The colour argument counts only in copy and fill mode. In one and two cycles it is replaced
    // by the adjusted primitive colour.
    const bool copyFill = CopyOrFill();
    if (copyFill)
        EnableDepthBuffer(false);
    else
        color = AdjustDiffuseColor(g_rdp.primitiveColor);
    const float depth = RectangleDepth();
    SetScissorFromRdp(false);
    SwitchFog(false);
    const bool result = DrawFilledRect(color, depth);
    SwitchFog(g_rsp.fogOn);
    if (copyFill) EnableDepthBuffer(depthWasOn != 0);
    if (g_pluginOptions.WinFrameMode) SetPolygonMode(0);
    return result;
}

// Moves a texel range back into the first repeat of a tile, so that the caller can clamp instead
// of wrap. Returns false, with first and last untouched, when the range crosses a repeat border
// and needs real wrapping.
bool Render::FitTexRectRangeToTile(float start, float end, uint32_t size, uint32_t mask,
                                   float scale, float& first, float& last) {
    const int64_t a = int64_t(std::trunc(start)), b = int64_t(std::trunc(end));
    // A mask of 5 repeats every 32 texels; a mask of 0 means no wrapping, so the texture size
    // stands in. A size of 0 then gives a period of 0, which must be refused before the divisions
    // below.
    const int64_t period = mask > 0 ? (int64_t(1) << mask) : int64_t(size);
    if (period == 0) return false;
    // Rounds down for negative values too. Texel -1 with period 32 lies in repeat -1, but plain
    // integer division would put it in repeat 0 together with texel 1.
    auto floorDiv = [](int64_t x, int64_t p) { return x >= 0 ? x / p : -((-x + p - 1) / p); };
    const int64_t ka = floorDiv(a, period), kb = floorDiv(b, period);
    // Both ends lie in one repeat, so the same multiple is taken off each. From 40 to 56 with
    // period 32 both are in repeat 1, giving 8 and 24, or 0.25 and 0.75 at a scale of 32.
    if (ka == kb) {
        first = float(a - ka * period) / scale;
        last = float(b - kb * period) / scale;
        return true;
    }
    // The end is exclusive, so 32 to 64 touches one repeat only although 64 already counts as
    // repeat 2. Such a range becomes the whole texture, 0 to size. The case after it is the same
    // range walked backwards, 64 to 32.
    const bool aligned = a % period == 0 && b % period == 0;
    if (kb == ka + 1 && aligned) {
        first = 0;
        last = float(size) / scale;
        return true;
    }
    if (ka == kb + 1 && aligned) {
        first = float(size) / scale;
        last = 0;
        return true;
    }
    return false;
}

namespace {

// Texture coordinates of one stage of a texture rectangle.
TexRectCoords StageCoords(Render& render, uint32_t tileNo, int stage, float s, float t, float dsdx,
                          float dtdy, int32_t width, int32_t height, bool exceptShift) {
    const TileDescriptor& tile = g_tiles[tileNo & 7];
    const TileTextureInfo& info = g_tileTextures[tileNo & 7];
    const bool accurate = g_effectiveGameOptions.accurateTextureMapping != 0;
    // The corners are already exclusive (copy and fill widen them by one pixel), so
    // the far edge is `width` texel steps away: one step less drops the last texel.
    const int32_t k = 0;
    // A texture without a scale would divide by zero below; 1 leaves its coordinates in texels.
    const float su = info.scaleU != 0 ? info.scaleU : 1.0f;
    const float sv = info.scaleV != 0 ? info.scaleV : 1.0f;
    TexRectCoords c{};
    // Coordinates become relative to the tile's left edge after the shift. With s = 16, shift
    // scale 0.5, left edge 4, dsdx 1 and width 32, s0 is 8 - 4 = 4 and s1 is 16 + 4 = 20; at a
    // scale of 64 that gives 0.0625 and 0.3125. exceptShift spares only the start, and the step is
    // still shifted.
    const float s0 = (exceptShift ? s : s * tile.shiftScaleS) - tile.slF2;
    const float s1 = (width - k) * dsdx * tile.shiftScaleS + s0;
    const PluginRuntimeState& rs = g_runtimeState;
    // A valid load offset for this stage moves the range along S. That range is not folded into
    // one repeat, so its address mode stays as it was. T has no such offset.
    if (rs.tileLoadSOffsetValid[stage]) {
        const float offset = float(uint32_t(rs.tileLoadSOffset[stage]));
        c.u0 = (offset + s0) / su;
        c.u1 = (offset + s1) / su;
    } else {
        c.u0 = s0 / su;
        c.u1 = s1 / su;
        // The plain values are stored first because a failed fit leaves them alone. On success the
        // tile is clamped (mode 2), which keeps filtering at the edge from blending in texels of
        // the opposite side. Mirrored tiles are left out, since every second repeat runs backwards
        // and cannot be folded this way.
        if (accurate && !tile.mirrorS &&
            Render::FitTexRectRangeToTile(s0, s1, info.width, tile.maskS, su, c.u0, c.u1))
            render.SetAddressModeU(2, tileNo & 7);
    }
    const float t0 = (exceptShift ? t : t * tile.shiftScaleT) - tile.tlF2;
    const float t1 = (height - k) * dtdy * tile.shiftScaleT + t0;
    c.v0 = t0 / sv;
    c.v1 = t1 / sv;
    if (accurate && !tile.mirrorT &&
        Render::FitTexRectRangeToTile(t0, t1, info.height, tile.maskT, sv, c.v0, c.v1))
        render.SetAddressModeV(2, tileNo & 7);
    return c;
}

// Writes everything but the texture coordinates. The positions are already in window space, hence
// the rhw of 1, which means no perspective.
void SetWindowCorners(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint32_t diffuse,
                      uint32_t specular, float z) {
    const float x0 = ScaleFloatXToWindow(float(ulx)), x1 = ScaleFloatXToWindow(float(lrx));
    const float y0 = ScaleFloatYToWindow(float(uly)), y1 = ScaleFloatYToWindow(float(lry));
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; i++) {
        RenderVertex& v = g_rectVertices[i];
        v.x = xs[i];
        v.y = ys[i];
        v.z = z;
        v.rhw = 1.0f;
        v.diffuse = diffuse;
        v.specular = specular;
    }
}

} // namespace

// Returns true for rectangles it skips on purpose as well as for those drawn. Depth, fog and
// filters are changed for this draw alone and set back at the end.
bool Render::DrawN64TexRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, float s, float t,
                            float dsdx, float dtdy, bool useColor, uint32_t color) {
    PluginRuntimeState& rs = g_runtimeState;
    if (g_gameHackId == 33) {
        useColor = true;
        color = 0;
    }
    PresentOwedFrame();
    // For this game, a texture as wide as the colour image whose coordinates equal its screen
    // position is dropped, because each pixel would land where it was read.
    if (g_gameHackId == 1 && g_textureImage.width == g_colorImage.width &&
        g_textureImage.format == 2 && g_textureImage.size == 1 && s == float(ulx) &&
        t == float(uly))
        return true;
    if (rs.colorImageOffscreen && (g_effectiveGameOptions.hideOffscreenDrawing ||
                                   (g_effectiveGameOptions.skipOffscreenTexRects &&
                                    g_pendingRenderTexture.heightSource == 0)))
        return true;
    BindDrawTextures();
    if (rs.renderTextureActive && g_currentRenderTexture != nullptr &&
        g_currentRenderTexture->image.size == 1)
        return true;
    const uint32_t cycle = CurrentCycleType();
    // With no texture in the combiner there is nothing to sample, so it becomes a plain fill in
    // the primitive colour. Copy mode is kept out because it shows the texture without the
    // combiner.
    if (!IsAnyTextureUsed() && cycle != 2) {
        FillN64Rect(ulx, uly, lrx, lry, g_rdp.primitiveColor);
        return true;
    }
    if ((g_colorImage.address == g_depthImage.address && !rs.renderTextureActive) ||
        (rs.renderTextureActive && !rs.renderTextureCleared))
        rs.drewIntoRenderTexture = 1;

    const uint32_t tileNo = g_rsp.currentTile & 7;
    // The edges are widened before the coordinates are worked out, as StageCoords takes its size
    // from lrx - ulx; the texture range grows along with the rectangle.
    if (g_pluginOptions.EnableHacks) {
        const TileTextureInfo& info = g_tileTextures[tileNo];
        const int32_t w = lrx - ulx + 1, h = lry - uly + 1;
        // Very flat rectangles gain two rows: 10 to 11 becomes 10 to 13. The next case is an
        // unscaled picture given with inclusive edges: 0 to 31 with a 32-texel texture gives w =
        // 32, so lrx moves to 32 and the last column is drawn.
        if (lry - uly < 2) {
            lry += 2;
        } else if (cycle == 0 && dsdx == 1.0f && dtdy == 1.0f && int32_t(info.width) == w &&
                   int32_t(info.height) == h && (w % 2) == 0 && (h % 2) == 0) {
            lrx++;
            lry++;
        } else if (g_currentGameOptions.IncTexRectEdge) {
            lrx++;
            lry++;
        }
    }
    ApplyCombinerAndBlender();
    // Copy and fill ignore depth, and without the compare bit the rectangle must not be hidden by
    // what is nearer.
    const bool depthOff = cycle == 2 || cycle == 3 || !(g_rdp.otherModeLow & kZCompare);
    const uint32_t depthWasOn = g_rsp.depthTestOn;
    if (depthOff) EnableDepthBuffer(false);

    // For these two games the start coordinate of stage 0 is used without the tile shift; stage 1
    // still shifts it.
    const bool games15Or30 = g_gameHackId == 15 || g_gameHackId == 30;
    texRectUv[0] =
        StageCoords(*this, tileNo, 0, s, t, dsdx, dtdy, lrx - ulx, lry - uly, games15Or30);
    const uint32_t specular = AdjustSpecularColor();
    const uint32_t diffuse = AdjustDiffuseColor(useColor ? color : g_rdp.primitiveColor);
    SetWindowCorners(ulx, uly, lrx, lry, diffuse, specular, RectangleDepth());
    const TexRectCoords& c0 = texRectUv[0];
    if (IsTexture1Used()) {
        // The second stage samples the next tile, and tile 7 wraps round to tile 0.
        const uint32_t tile1 = (tileNo + 1) & 7;
        texRectUv[1] = StageCoords(*this, tile1, 1, s, t, dsdx, dtdy, lrx - ulx, lry - uly, false);
        const TexRectCoords& c1 = texRectUv[1];
        SetRenderVertexTexCoordsBoth(g_rectVertices[0], c0.u0, c0.v0, c1.u0, c1.v0);
        SetRenderVertexTexCoordsBoth(g_rectVertices[1], c0.u1, c0.v0, c1.u1, c1.v0);
        SetRenderVertexTexCoordsBoth(g_rectVertices[2], c0.u1, c0.v1, c1.u1, c1.v1);
        SetRenderVertexTexCoordsBoth(g_rectVertices[3], c0.u0, c0.v1, c1.u0, c1.v1);
    } else {
        SetRenderVertexTexCoords(g_rectVertices[0], c0.u0, c0.v0);
        SetRenderVertexTexCoords(g_rectVertices[1], c0.u1, c0.v0);
        SetRenderVertexTexCoords(g_rectVertices[2], c0.u1, c0.v1);
        SetRenderVertexTexCoords(g_rectVertices[3], c0.u0, c0.v1);
    }

    SwitchFog(false);
    // The filters chosen below hold for this rectangle only; the saved pair is written back after
    // the draw.
    const uint32_t savedFilters[2] = {bilinearFilter[0], bilinearFilter[1]};
    bool forced = false;
    if (g_pluginOptions.ForceTextureFilter == 0) {
        // The console never filters in copy mode, and in one and two cycles only
        // when the other mode asks for it: a clamped tile alone does not make it.
        const bool filtered = cycle < 2 && (g_rdp.otherModeHigh & kTextureFilterBits) != 0;
        // This comes after StageCoords, which may have asked for clamping. A filtered tile clamped
        // both ways gets bilinear filtering. Otherwise point sampling is taken when filtering is
        // off or when neither direction is enlarged (steps of 1 or more). A filtered, enlarged and
        // unclamped tile keeps the current filters.
        if (filtered && addressModeU[tileNo] == 2 && addressModeV[tileNo] == 2) {
            bilinearFilter[0] = bilinearFilter[1] = 1;
            forced = true;
        } else if (!filtered || (dsdx >= 1 && dtdy >= 1)) {
            bilinearFilter[0] = bilinearFilter[1] = 0;
            forced = true;
        }
    }
    if (forced) UpdateTextureFilters();
    SetScissorFromRdp(false);
    const bool result = DrawPreparedTexRect();
    if (forced) {
        bilinearFilter[0] = savedFilters[0];
        bilinearFilter[1] = savedFilters[1];
        UpdateTextureFilters();
    }
    SwitchFog(g_rsp.fogOn);
    if (depthOff) EnableDepthBuffer(depthWasOn != 0);
    return result;
}

// Draws a rectangle whose texture is turned on its side. The coordinates are given for both ends
// and are only divided by the texture scale: no tile shift or tile edge is applied here.
bool Render::DrawN64TexRectFlipped(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, float s0,
                                   float t0, float s1, float t1) {
    PluginRuntimeState& rs = g_runtimeState;
    if (rs.renderTextureActive && !rs.renderTextureCleared) {
        rs.drewIntoRenderTexture = 1;
        rs.drewTexturedIntoRenderTexture = 1;
    }
    BindDrawTextures();
    savedDepthTest = g_rsp.depthTestOn;
    if (!(g_rdp.otherModeLow & kDepthSourcePrim)) EnableDepthBuffer(false);
    const uint32_t tileNo = g_rsp.currentTile & 7;
    const TileTextureInfo& info = g_tileTextures[tileNo];
    const float su = info.scaleU != 0 ? info.scaleU : 1.0f;
    const float sv = info.scaleV != 0 ? info.scaleV : 1.0f;
    const float u0 = s0 / su, v0 = t0 / sv;
    const float u1 = (s1 - s0) / su + u0, v1 = (t1 - t0) / sv + v0;
    // A rising range inside 0 to 1 never needs wrapping, so it is clamped to keep the opposite
    // edge out of the filter. Texels 0 to 32 at a scale of 64 give 0 to 0.5 and qualify.
    if (0 <= u0 && u0 <= u1 && u1 <= 1) SetAddressModeU(2, tileNo);
    if (0 <= v0 && v0 <= v1 && v1 <= 1) SetAddressModeV(2, tileNo);
    ApplyCombinerAndBlender();
    const uint32_t specular = AdjustSpecularColor();
    const uint32_t diffuse = AdjustDiffuseColor(g_rdp.primitiveColor);
    SetWindowCorners(ulx, uly, lrx, lry, diffuse, specular, RectangleDepth());
    // Going right along the top edge changes v, and going down the left edge changes u. This is
    // the swap against DrawN64TexRect, where right is u and down is v.
    SetRenderVertexTexCoords(g_rectVertices[0], u0, v0);
    SetRenderVertexTexCoords(g_rectVertices[1], u0, v1);
    SetRenderVertexTexCoords(g_rectVertices[2], u1, v1);
    SetRenderVertexTexCoords(g_rectVertices[3], u1, v0);
    SwitchFog(false);
    SetScissorFromRdp(false);
    const bool result = DrawPreparedTexRect();
    SwitchFog(g_rsp.fogOn);
    EnableDepthBuffer(savedDepthTest != 0);
    return result;
}

// Turns a line between two transformed vertices into a four-cornered strip in window space. The
// projected positions must be ready for both slots.
bool Render::DrawN64Line(uint32_t first, uint32_t second, uint32_t width) {
    PluginRuntimeState& rs = g_runtimeState;
    if (!rs.drawnSinceColorImageChange && g_frameBufferEmulator != nullptr)
        g_frameBufferEmulator->ActivateRenderTexture();
    if (first >= kVertexSlotCount || second >= kVertexSlotCount) return false;
    const Vector4& p0 = g_projectedPositions[first];
    const Vector4& p1 = g_projectedPositions[second];
    // Depth goes from -1..1 to 0..1. Only lines with the same depth at both ends are drawn; others
    // return false before anything is marked as drawn.
    const float z0 = (p0.z + 1) * 0.5f, z1 = (p1.z + 1) * 0.5f;
    if (z0 != z1) return false;
    if (rs.renderTextureActive && !rs.renderTextureCleared) rs.drewIntoRenderTexture = 1;
    if (rs.renderTextureActive && g_currentRenderTexture != nullptr) {
        g_currentRenderTexture->knownHeight = g_currentRenderTexture->imageHeight;
        if (!rs.renderTextureCleared) {
            rs.drewIntoRenderTexture = 1;
            rs.drewTexturedIntoRenderTexture = 1;
        }
    }
    const uint32_t slots[2] = {first, second};
    for (int e = 0; e < 2; e++) {
        const Vector4& p = g_projectedPositions[slots[e]];
        LineEnd& end = lineEnds[e];
        end.x = ConvertNdcXToWindow(p.x);
        end.y = ConvertNdcYToWindow(p.y);
        end.z = e == 0 ? z0 : z1;
        end.rhw = p.w;
        end.diffuse = AdjustDiffuseColor(g_vertexColors[slots[e]]);
        end.specular = e == 0 ? AdjustSpecularColor() : lineEnds[0].specular;
    }
    // Half the thickness in N64 pixels, with a constant share that keeps thin lines visible: width
    // 1 gives (0.5 + 1.5) / 2 = 1, and width 3 gives 1.5.
    const float d = (width * 0.5f + 1.5f) / 2;
    const float x0 = lineEnds[0].x, y0 = lineEnds[0].y, x1 = lineEnds[1].x, y1 = lineEnds[1].y;
    const float dy = d * g_displayState.scaleY, dx = d * g_displayState.scaleX;
    // A level line is thickened up and down, as a sideways shift would leave it without area. All
    // others are thickened sideways, so the width is measured horizontally and not across the
    // slope. The corners come in pairs, both of one end and then both of the other.
    if (y0 == y1) {
        const float corners[4][2] = {{x0, y0 - dy}, {x0, y0 + dy}, {x1, y0 - dy}, {x1, y0 + dy}};
        for (int i = 0; i < 4; i++)
            lineCorners[i][0] = corners[i][0], lineCorners[i][1] = corners[i][1];
    } else {
        const float corners[4][2] = {{x0 - dx, y0}, {x0 + dx, y0}, {x1 - dx, y1}, {x1 + dx, y1}};
        for (int i = 0; i < 4; i++)
            lineCorners[i][0] = corners[i][0], lineCorners[i][1] = corners[i][1];
    }
    ApplyCombinerAndBlender();
    return DrawWideLine();
}

void Render::PrepareRectVertices(float x0, float y0, float x1, float y1, float u0, float v0,
                                 float u1, float v1, uint32_t diffuse, uint32_t specular, float z,
                                 float rhw) {
    float su = 1.0f, sv = 1.0f;
    const CachedTexture* entry = g_tileTextures[0].cacheEntry;
    // The index counts from 1, and 0 means the texture does not come from a render texture. The
    // range test guards the array access. The image may cover only part of the render texture's
    // buffer, so its scale shrinks the coordinates to match.
    if (entry != nullptr && entry->renderTextureIndex > 0 &&
        entry->renderTextureIndex <= kRenderTextureCount) {
        su = g_renderTextures[entry->renderTextureIndex - 1].bufferScaleX;
        sv = g_renderTextures[entry->renderTextureIndex - 1].bufferScaleY;
    }
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; i++) {
        RenderVertex& v = g_rectVertices[i];
        v.x = ScaleFloatXToWindow(xs[i]);
        v.y = ScaleFloatYToWindow(ys[i]);
        v.z = z;
        v.rhw = rhw;
        v.diffuse = diffuse;
        v.specular = specular;
        v.u0 = us[i] * su;
        v.v0 = vs[i] * sv;
    }
}

void Render::StoreWindowRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    windowRect[0][0] = float(ScaleIntXToWindow(x0));
    windowRect[0][1] = float(ScaleIntYToWindow(y0));
    windowRect[1][0] = float(ScaleIntXToWindow(x1));
    windowRect[1][1] = float(ScaleIntYToWindow(y1));
}
