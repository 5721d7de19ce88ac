// Render vertices and triangle assembly.
#include <cmath>

#include "backend/graphics_factory.h"
#include "backend/render_texture_records.h"
#include "backend/vertex_shader_path.h"
#include "combiner/color_combiner.h"
#include "combiner/combiner_mux.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/render.h"
#include "render/triangle_culling.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/texture_cache.h"

// The batch arrays are indexed by corner position, and g_rsp.renderVertexCount is the fill level
// they share. A software-built corner k fills entry k with finished data. On the vertex shader or
// hardware path only g_triangleIndices is written, and it then holds vertex slot numbers instead
// of corner numbers.
RenderVertex g_renderVertices[kRenderBatchSize];
GlClipVertex g_glClipVertices[kRenderBatchSize];
GlVertexColor g_glVertexColors[kRenderBatchSize];
uint32_t g_triangleIndices[kRenderBatchSize];
// Sticky: once set, BuildCornerTexCoords stops looking for further cases.
uint8_t g_doubleScaledCoordsSeen = 0;
// 1 while the batch holds software-built triangles although the vertex shader is on. It has a
// meaning only while the batch is not empty.
uint8_t g_batchTakesFixedPath = 0;

// On the shader and hardware paths nothing is tested here and the triangle is kept. The CPU test
// indexes the slot arrays directly, so the range check has to precede it; a triangle with a bad
// slot is refused without being counted as culled.
bool TriangleSurvivesCulling(uint32_t i0, uint32_t i1, uint32_t i2) {
    if (VertexShaderDrawsTriangle(i0, i1, i2) || g_runtimeState.hardwareTnlUsed) return true;
    if (i0 >= kVertexSlotCount || i1 >= kVertexSlotCount || i2 >= kVertexSlotCount) return false;
    return SoftwareTriangleSurvivesCulling(i0, i1, i2);
}

namespace {

uint32_t FogAlpha(float depth, float fogMin, float fogFactor) {
    // The result runs against the fog: 255 is no fog and 0 is full fog. With fogMin 0 and
    // fogFactor 255, a depth of 0.5 gives 127.5, level 127 and alpha 128. A value that is not a
    // number fails both comparisons and counts as unfogged.
    const float value = (depth - fogMin) * fogFactor;
    // Saturates where the console's fog stays at full strength.
    uint32_t level;
    if (value >= 255) level = 255;
    else if (value > 0) level = uint32_t(value);
    else level = 0;
    return 255 - level;
}

bool IsZeldaHalvedMode();

// The modes a corner reads that a corner itself may change (through the LOD fraction's
// combiner update): every mode but `textured` and `openGL`.
void ReadCornerStageModes(CornerModes& m) {
    Render* render = g_pRender;
    m.render = render;
    // OpenGL needs screen coordinates only with its vertex clipper option at 1; the other families
    // need them for every corner.
    m.screen = !m.openGL || g_pluginOptions.OpenGLVertexClipper == 1;
    m.fogOn = g_rsp.fogOn;
    // The pointer is folded into these two flags, so the corner builder can call through m.render
    // without testing it again.
    m.adjustSpecular = g_rsp.adjustSpecular && render;
    m.adjustDiffuse = g_rsp.adjustDiffuse && render;
    m.winFrame = g_pluginOptions.WinFrameMode != 0;
    const uint32_t high = g_rdp.otherModeHigh, low = g_rdp.otherModeLow;
    m.keyAlpha = (high & 0x100) != 0;
    // Key alpha takes precedence, so the two alpha rules cannot both be on.
    m.opaqueAlpha = !m.keyAlpha && (low & 0x8) && !(low & 0x80);
    m.keyAlphaValue = uint32_t(g_rdp.keyAverage & 0xFF) << 24;
    m.use1 = render && render->IsTexture1Used();
    m.texGen = g_rsp.texGenOn && g_rsp.lightingOn;
    m.zeldaHalved = IsZeldaHalvedMode();
    m.texRectScaleHack = g_currentGameOptions.TexRectScaleHack != 0;
    m.lodCorner = g_currentGameOptions.EnableTxtLOD && (high & 0x10000);
    // With texture LOD enabled the modes are read again for each software triangle, even if the
    // caller's copy is still marked valid.
    m.everyTriangle = g_currentGameOptions.EnableTxtLOD != 0;
    // Every condition here matches a branch that BuildCornerInline<true> compiles out. A new
    // optional step in the builder must either run in the plain form too or clear this flag. The
    // two alpha rules are not listed because the plain form still applies them.
    m.plain = !m.openGL && m.screen && !m.fogOn && !m.adjustSpecular && !m.adjustDiffuse &&
              !m.winFrame && !m.textured;
    // From here on the values are copies: a later change of viewport, fog range or tile scale
    // reaches the corners only once the modes are read again.
    m.viewportScaleX = g_rsp.viewportScaleX;
    m.viewportOffsetX = g_rsp.viewportOffsetX;
    m.viewportScaleY = g_rsp.viewportScaleY;
    m.viewportOffsetY = g_rsp.viewportOffsetY;
    m.fogMin = g_fogMin;
    m.fogFactor = g_fogFactor;
    for (int k = 0; k < 2; k++) {
        m.tileScaleU[k] = g_rsp.tileScaleU[k];
        m.tileScaleV[k] = g_rsp.tileScaleV[k];
        m.tileOffsetU[k] = g_rsp.tileOffsetU[k];
        m.tileOffsetV[k] = g_rsp.tileOffsetV[k];
        const CachedTexture* entry = g_tileTextures[k].cacheEntry;
        // Only entries with a render texture behind them are kept, so for ordinary textures
        // StoreStage skips the adjustment.
        m.stageEntry[k] = entry && entry->renderTextureIndex > 0 ? entry : nullptr;
    }
}

// Any stage other than 0 writes the second coordinate pair. A null entry stores s and t unchanged.
void StoreStage(RenderVertex& rv, int stage, float s, float t, const CachedTexture* entry) {
    float uv[2] = {s, t};
    if (entry) AdjustTexCoordsForRenderTexture(uv, s, t, stage, entry);
    if (stage == 0) {
        rv.u0 = uv[0];
        rv.v0 = uv[1];
    } else {
        rv.u1 = uv[0];
        rv.v1 = uv[1];
    }
}

} // namespace

void ReadCornerModes(CornerModes& m) {
    Render* render = g_pRender;
    // These two must be set before ReadCornerStageModes, which derives `screen` and `plain` from
    // them. Microcode type 6 counts as textured even when the combiner uses no texture.
    m.textured = (render && render->IsAnyTextureUsed()) || g_rsp.microcodeType == 6;
    m.openGL = GetApiFamily() == 0;
    ReadCornerStageModes(m);
    m.valid = true;
}

// One-off form for a single corner: it reads all modes anew, with texturing and API chosen by the
// caller. A mode change caused by the LOD update stays in the local copy.
void BuildRenderVertex(uint32_t i, uint32_t k, bool textured, bool openGL) {
    if (i >= kVertexSlotCount || k >= kRenderBatchSize) return;
    CornerModes m;
    m.textured = textured;
    m.openGL = openGL;
    ReadCornerStageModes(m);
    m.valid = true;
    BuildCorner(i, k, m);
}

namespace {

// Coordinates generated from the normal for the current tile and, with `use1`, the next.
void GenerateCornerTexCoords(float s, float t, bool use1, float& u0, float& v0, float& u1,
                             float& v1) {
    // Unlike the ordinary path, no tile offset is subtracted here. A texture scale of 0 is
    // replaced by 1 to keep the division finite.
    auto generated = [&](uint32_t tile, float& u, float& v) {
        const TileDescriptor& d = g_tiles[tile];
        const TileTextureInfo& info = g_tileTextures[tile];
        const float su = info.scaleU != 0 ? info.scaleU : 1.0f;
        const float sv = info.scaleV != 0 ? info.scaleV : 1.0f;
        u = d.shiftScaleS * (s * 32768 * g_rsp.textureScaleS / su);
        v = d.shiftScaleT * (t * 32768 * g_rsp.textureScaleT / sv);
    };
    generated(g_rsp.currentTile & 7, u0, v0);
    // The mask wraps the tile number, so the tile after 7 is 0.
    if (use1) generated((g_rsp.currentTile + 1) & 7, u1, v1);
}

// Notes coordinates that reach twice the last tile's size.
void NoteDoubleScaledCoords(float s, float t) {
    const TileDescriptor& d = g_tiles[g_lastSetTile & 7];
    if (d.size == 3 || d.size == 0) {
        // The comparison is exact: with sl 0 and sh 31 only a scaled s of 64, twice the 32 texels,
        // is noted. Either axis is enough.
        if (g_rsp.textureScaleS * s == float(2 * (d.sh - d.sl) + 2) ||
            g_rsp.textureScaleT * t == float(2 * (d.th - d.tl) + 2))
            g_doubleScaledCoordsSeen = 1;
    }
}

// The texture coordinates of a corner from slot i.
[[gnu::always_inline]] inline void BuildCornerTexCoords(uint32_t i, RenderVertex& rv,
                                                        const CornerModes& m) {
    const bool use1 = m.use1;
    const float s = g_vertexTexCoords[i].s, t = g_vertexTexCoords[i].t;
    // The second pair starts at 0 because the halving below touches it even when stage 1 is
    // unused.
    float u0, v0, u1 = 0, v1 = 0;
    if (m.texGen) {
        GenerateCornerTexCoords(s, t, use1, u0, v0, u1, v1);
    } else {
        u0 = m.tileScaleU[0] * s - m.tileOffsetU[0];
        v0 = m.tileScaleV[0] * t - m.tileOffsetV[0];
        if (use1) {
            u1 = m.tileScaleU[1] * s - m.tileOffsetU[1];
            v1 = m.tileScaleV[1] * t - m.tileOffsetV[1];
        }
    }
    // Halving has to come before StoreStage, which may add a render texture offset that must not
    // be halved.
    if (m.zeldaHalved) {
        u0 /= 2;
        v0 /= 2;
        u1 /= 2;
        v1 /= 2;
    }
    StoreStage(rv, 0, u0, v0, m.stageEntry[0]);
    if (use1) StoreStage(rv, 1, u1, v1, m.stageEntry[1]);
    // The check takes the slot's raw coordinates, since it applies the texture scale itself.
    if (m.texRectScaleHack && !g_doubleScaledCoordsSeen) NoteDoubleScaledCoords(s, t);
}

// The LOD fraction from the first two corners of the batch.
void UpdateLodFraction(CornerModes& m) {
    const ColorCombiner* combiner = m.render ? m.render->colorCombiner : nullptr;
    // The fraction is worked out only if the second texture is in use and the mux reads this
    // input; otherwise it is zeroed without touching the combiner.
    if (m.use1 && combiner && combiner->mux && combiner->mux->UsesInput(14, 0x1F)) {
        ComputeLodFraction(m.openGL);
        // The combiner may have changed with the fraction.
        ReadCornerStageModes(m);
    } else {
        g_rdp.lodFraction = 0;
    }
}

// Corner k of the batch from slot i, apart from the LOD fraction; `Plain` for modes with
// `plain` set. The modes are not among the stores.
template <bool Plain = false>
[[gnu::always_inline]] inline void BuildCornerInline(uint32_t i, uint32_t k,
                                                     const CornerModes& __restrict m) {
    const Vector4& p = g_projectedPositions[i];
    const Vector4& c = g_clipPositions[i];
    RenderVertex& rv = g_renderVertices[k];
    if (!Plain && m.openGL) {
        // The fifth value is the projected depth, forced to 0 for a corner with negative w, whose
        // projected depth is not meaningful.
        g_glClipVertices[k] = {c.x, c.y, c.z, c.w, c.w < 0 ? 0.0f : p.z};
        // Software-built corners are not shared between triangles, so each index simply names its
        // own entry.
        g_triangleIndices[k] = k;
    }
    if (Plain || m.screen) {
        rv.x = m.viewportScaleX * p.x + m.viewportOffsetX;
        rv.y = m.viewportScaleY * p.y + m.viewportOffsetY;
        // Maps projected depth from -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
        rv.z = (p.z + 1) * 0.5f;
        rv.rhw = p.w;
        // Fog travels in the alpha byte of the specular colour. With an adjusted specular colour
        // only that byte is replaced; with neither mode on, the entry keeps the specular value it
        // had.
        if (!Plain && m.adjustSpecular) {
            uint32_t adjusted = m.render->AdjustSpecularColor();
            if (m.fogOn)
                adjusted = (adjusted & 0x00FFFFFF) |
                       (FogAlpha(g_vertexFogDepths[i], m.fogMin, m.fogFactor) << 24);
            rv.specular = adjusted;
        } else if (!Plain && m.fogOn) {
            rv.specular = FogAlpha(g_vertexFogDepths[i], m.fogMin, m.fogFactor) << 24;
        }
    }
    // The order matters: the key or opaque alpha is put in first, the combiner's adjustment then
    // sees that alpha, and wireframe mode finally discards both in favour of the slot's own
    // colour.
    const uint32_t own = g_vertexColors[i];
    uint32_t diffuse = own;
    if (m.keyAlpha) diffuse = (diffuse & 0x00FFFFFF) | m.keyAlphaValue;
    else if (m.opaqueAlpha) diffuse |= 0xFF000000;
    if (!Plain && m.adjustDiffuse) diffuse = m.render->AdjustDiffuseColor(diffuse);
    if (!Plain && m.winFrame) diffuse = own;
    rv.diffuse = diffuse;
    // Splits ARGB into R, G, B, A bytes: 0x80FF4020 becomes FF, 40, 20, 80.
    if (!Plain && m.openGL)
        g_glVertexColors[k] = {uint8_t(diffuse >> 16), uint8_t(diffuse >> 8), uint8_t(diffuse),
                               uint8_t(diffuse >> 24)};
    if (!Plain && m.textured) BuildCornerTexCoords(i, rv, m);
}

} // namespace

// Checked form of the corner builder, and the only one that can change the modes. The LOD fraction
// is due at k == 1 because it is measured between batch entries 0 and 1, so the third corner may
// already be built with different modes.
void BuildCorner(uint32_t i, uint32_t k, CornerModes& m) {
    if (i >= kVertexSlotCount || k >= kRenderBatchSize) return;
    BuildCornerInline(i, k, m);
    if (m.lodCorner && k == 1) UpdateLodFraction(m);
}

bool AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
    // A triangle with a slot out of range is dropped, yet the result is still true. The overload
    // below does not check the slots, so its callers must.
    if (i0 >= kVertexSlotCount || i1 >= kVertexSlotCount || i2 >= kVertexSlotCount) return true;
    AddTriangle(i0, i1, i2, nullptr);
    return true;
}

void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2, CornerModes* modes) {
    // With neither the shader nor hardware transform in use there is no path to choose, and the
    // batch bookkeeping below is skipped.
    if (!VertexShaderDrawsTriangles() && !g_runtimeState.hardwareTnlUsed) {
        CornerModes own;
        AddSoftwareTriangle(i0, i1, i2, modes ? *modes : own);
        return;
    }
    Render* render = g_pRender;
    // Room for the three corners: draw what is buffered first.
    if (g_rsp.renderVertexCount + 3 > kRenderBatchSize) {
        if (render) render->FlushTriangles();
        // If the flush left no room, or there is no Render to flush, the buffered corners are
        // discarded; otherwise the writes below would run past the arrays.
        if (g_rsp.renderVertexCount + 3 > kRenderBatchSize) g_rsp.renderVertexCount = 0;
        // Flushing ends the life of the caller's modes: the next software triangle reads them
        // again.
        if (modes) modes->valid = false;
    }
    // With the vertex shader on, a triangle of changed slots goes to the fixed path; a batch
    // holds triangles of one path only, so a change of path draws what is buffered first.
    const bool shader = VertexShaderDrawsTriangle(i0, i1, i2);
    const bool fixedInstead = !shader && VertexShaderDrawsTriangles();
    // An empty batch may take either path, so only a filled one forces a draw. The highest index
    // is reset with the count because it belongs to the batch just drawn.
    if (g_rsp.renderVertexCount > 0 && fixedInstead != (g_batchTakesFixedPath != 0)) {
        if (render) render->FlushTriangles();
        g_rsp.renderVertexCount = 0;
        g_rsp.maxVertexIndex = 0;
        if (modes) modes->valid = false;
    }
    g_batchTakesFixedPath = fixedInstead ? 1 : 0;
    if (!shader && !g_runtimeState.hardwareTnlUsed) {
        CornerModes own;
        AddSoftwareTriangle(i0, i1, i2, modes ? *modes : own);
        return;
    }
    const uint32_t n = g_rsp.renderVertexCount;
    // Only slot numbers are buffered here, so the slots must keep their contents until the batch
    // is drawn.
    g_triangleIndices[n] = i0;
    g_triangleIndices[n + 1] = i1;
    g_triangleIndices[n + 2] = i2;
    uint32_t m = g_rsp.maxVertexIndex;
    if (i0 > m) m = i0;
    if (i1 > m) m = i1;
    if (i2 > m) m = i2;
    // Running maximum over the batch: it bounds the vertex slots that the buffered indices refer
    // to.
    g_rsp.maxVertexIndex = m;
    g_rsp.renderVertexCount = n + 3;
    g_runtimeState.primitivesInList++;
}

// Builds the three corners at the end of the batch. The inline builders do no range checks, so the
// slots must be below kVertexSlotCount. `read` is kept across calls and refreshed only when
// invalid or when LOD asks for it.
void AddSoftwareTriangle(uint32_t i0, uint32_t i1, uint32_t i2, CornerModes& read) {
    // Room for the three corners: draw what is buffered first.
    if (g_rsp.renderVertexCount + 3 > kRenderBatchSize) {
        if (Render* render = g_pRender) render->FlushTriangles();
        if (g_rsp.renderVertexCount + 3 > kRenderBatchSize) g_rsp.renderVertexCount = 0;
        read.valid = false;
    }
    auto& rt = g_runtimeState;
    const uint32_t n = g_rsp.renderVertexCount;
    rt.rspCycles += 80;
    if (!read.valid || read.everyTriangle) ReadCornerModes(read);
    // This form must go through BuildCorner, since the modes can change after the second corner.
    // The other two treat them as constant for the whole triangle.
    if (read.lodCorner) {
        BuildCorner(i0, n, read);
        BuildCorner(i1, n + 1, read);
        BuildCorner(i2, n + 2, read);
    } else if (read.plain) {
        // n + 2 < kRenderBatchSize: room was made above.
        BuildCornerInline<true>(i0, n, read);
        BuildCornerInline<true>(i1, n + 1, read);
        BuildCornerInline<true>(i2, n + 2, read);
    } else {
        BuildCornerInline(i0, n, read);
        BuildCornerInline(i1, n + 1, read);
        BuildCornerInline(i2, n + 2, read);
    }
    // The count moves only after all three entries are filled, so it never covers a half-built
    // triangle.
    g_rsp.renderVertexCount = n + 3;
    rt.primitivesInList++;
}

// Precomputes the factors that turn slot coordinates into texture coordinates, u = s * scale -
// offset. It has to run again after a change of tile, texture or texture scale.
void UpdateTileScale() {
    auto scale = [](int stage, uint32_t tile) {
        const TileDescriptor& d = g_tiles[tile];
        const TileTextureInfo& info = g_tileTextures[tile];
        // A texture of no size keeps coordinates unscaled rather than infinite.
        const float su = info.scaleU != 0 ? info.scaleU : 1.0f;
        const float sv = info.scaleV != 0 ? info.scaleV : 1.0f;
        // With textureScaleS 1, shiftScaleS 1, scaleU 64 and slF2 16 the scale is 1/64 and the
        // offset 0.25, so s = 48 gives u = 0.5.
        g_rsp.tileScaleU[stage] = g_rsp.textureScaleS * d.shiftScaleS / su;
        g_rsp.tileScaleV[stage] = g_rsp.textureScaleT * d.shiftScaleT / sv;
        g_rsp.tileOffsetU[stage] = d.slF2 / su;
        g_rsp.tileOffsetV[stage] = d.tlF2 / sv;
    };
    scale(0, g_rsp.currentTile & 7);
    // When the second texture is unused, stage 1 keeps its older values.
    if (g_pRender && g_pRender->IsTexture1Used()) scale(1, (g_rsp.currentTile + 1) & 7);
}

void AdjustTexCoordsForRenderTexture(float out[2], float s, float t, uint32_t index,
                                     const CachedTexture* entry) {
    out[0] = s;
    out[1] = t;
    if (entry == nullptr || entry->renderTextureIndex <= 0 ||
        entry->renderTextureIndex > kRenderTextureCount || index > 1)
        return;
    // renderTextureIndex counts from 1; 0 or less means the entry has no render texture.
    const RenderTextureRecord& r = g_renderTextures[entry->renderTextureIndex - 1];
    const uint32_t width = r.image.width;
    const TileTextureInfo& info = g_tileTextures[index];
    // Each of these would be a divisor below. On this exit the coordinates stay as given.
    if (width == 0 || info.scaleU == 0 || info.scaleV == 0) return;
    // Turns a byte distance into pixels: sizes 0 and 1 shift by 0, size 2 by 1 and size 3 by 2.
    const uint32_t shift = r.image.size > 0 ? r.image.size - 1 : 0;
    // Finds where the texture starts inside the render texture. An address 0x500 bytes past the
    // start, at size 2 and width 320, is 640 pixels on, which is column 0 of row 2.
    const uint32_t offset = (g_textureImage.address - r.image.address) >> shift;
    out[0] = ((offset % width + entry->key.left) / info.scaleU + s) * r.bufferScaleX;
    out[1] = ((offset / width + entry->key.top) / info.scaleV + t) * r.bufferScaleY;
}

namespace {

bool IsZeldaHalvedMode() {
    if (g_gameHackId != 3 && g_gameHackId != 34) return false;
    // Game id, combiner mux and the layout of both tiles must all match, so other draws of the
    // same games keep full coordinates.
    if (!g_pRender || g_pRender->currentMux != ((uint64_t(0x00262A60) << 32) | 0x150C937F))
        return false;
    const TileDescriptor& a = g_tiles[0];
    const TileDescriptor& b = g_tiles[1];
    return g_rsp.currentTile == 0 && a.format == 4 && a.size == 1 && b.format == 4 &&
           b.size == 1 && a.width == 64 && b.width == 64 && a.height == b.height;
}

// For callers without CornerModes: looks up the render texture entry itself, by the same rule as
// ReadCornerStageModes.
void StoreStage(RenderVertex& rv, int stage, float s, float t) {
    const CachedTexture* entry = g_tileTextures[stage].cacheEntry;
    StoreStage(rv, stage, s, t, entry && entry->renderTextureIndex > 0 ? entry : nullptr);
}

} // namespace

// Takes finished coordinates, so no tile scale or offset is applied, only the halving and the
// render texture adjustment. The second pair of rv is left alone.
void Render::SetRenderVertexTexCoords(RenderVertex& rv, float s, float t) {
    if (IsZeldaHalvedMode()) {
        s /= 2;
        t /= 2;
    }
    StoreStage(rv, 0, s, t);
}

void Render::SetRenderVertexTexCoordsBoth(RenderVertex& rv, float s0, float t0, float s1,
                                          float t1) {
    if (IsZeldaHalvedMode()) {
        s0 /= 2;
        t0 /= 2;
        s1 /= 2;
        t1 /= 2;
    }
    StoreStage(rv, 0, s0, t0);
    StoreStage(rv, 1, s1, t1);
}

// Measures how many texels one console pixel covers between batch entries 0 and 1, which must both
// be built, texture coordinates included.
void ComputeLodFraction(bool openGL) {
    const auto& ds = g_displayState;
    float dx, dy;
    if (openGL) {
        const GlClipVertex& a = g_glClipVertices[0];
        const GlClipVertex& b = g_glClipVertices[1];
        // A corner with w = 0 cannot be projected; the previous fraction and combiner stay in
        // force.
        if (a.w == 0 || b.w == 0) return;
        dx = a.x / a.w - b.x / b.w;
        dy = a.y / a.w - b.y / b.w;
        // Projected coordinates span 2 units across the viewport, hence the division by 2. A
        // difference of 1 in a 640-wide viewport at scaleX 2 is 160 console pixels.
        dx = ds.windowViewportWidth * dx / ds.scaleX / 2;
        dy = ds.windowViewportHeight * dy / ds.scaleY / 2;
    } else {
        dx = (g_renderVertices[0].x - g_renderVertices[1].x) / ds.scaleX;
        dy = (g_renderVertices[0].y - g_renderVertices[1].y) / ds.scaleY;
    }
    const float d = std::sqrt(dx * dx + dy * dy);
    const TileTextureInfo& info = g_tileTextures[g_rsp.currentTile & 7];
    const float du = g_renderVertices[0].u0 - g_renderVertices[1].u0;
    const float dv = g_renderVertices[0].v0 - g_renderVertices[1].v0;
    // Multiplying by the texture scale turns the coordinate difference back into texels.
    const float e = std::sqrt(du * du * info.scaleU * info.scaleU + dv * dv * info.scaleV * info.scaleV);
    const float r = e / d;
    // Coincident corners or texels give no level; leave the fraction at 0.
    if (!(r > 0) || !std::isfinite(r)) {
        g_rdp.lodFraction = 0;
    } else {
        const float level = std::log10(r) / std::log10(2.0f);
        // Dividing by the power of two below r leaves 1..2, whose fractional part is the blend.
        // For r = 6 the level is 2.58, h is 6/4 = 1.5 and the fraction becomes 127.
        const float h = r / std::pow(2.0f, std::floor(level));
        const float frac = (h - std::floor(h)) * 255;
        g_rdp.lodFraction = frac > 0 ? (frac < 255 ? uint32_t(frac) : 255u) : 0u;
    }
    // Runs for a fraction of 0 as well, so that the combiner does not keep the value of an earlier
    // triangle.
    if (g_pRender) g_pRender->ApplyCombinerAndBlender();
}

void SelectCurrentTile(uint32_t tile) {
    tile &= 7;
    // Stage 1 reads the tile after the current one. If only the second texture is used, staying at
    // tile 1 would make it read tile 2, so the current tile steps back to 0.
    if (tile == 1 && g_pRender && !g_pRender->IsTexture0Used() && g_pRender->IsTexture1Used())
        tile = 0;
    g_rsp.currentTile = tile;
}

void StorePrimColor(uint32_t argb, uint32_t minLevel, uint32_t fraction) {
    g_rdp.primitiveColor = argb;
    g_rdp.primitiveMinLodLevel = minLevel;
    // The fraction never falls below the minimum level: 10 with a minimum of 32 is stored as 32.
    g_rdp.primitiveLodFraction = fraction > minLevel ? fraction : minLevel;
    // The float copy is in R, G, B, A order, while the packed colour is ARGB.
    g_rdp.primitiveColorFloat[0] = ((argb >> 16) & 0xFF) / 255.0f;
    g_rdp.primitiveColorFloat[1] = ((argb >> 8) & 0xFF) / 255.0f;
    g_rdp.primitiveColorFloat[2] = (argb & 0xFF) / 255.0f;
    g_rdp.primitiveColorFloat[3] = (argb >> 24) / 255.0f;
    g_primEnvColorChanged = 1;
}

void StorePrimDepth(uint32_t z) {
    // Only 15 bits count, which keeps the float depth below 1: 0x4000 gives 0.5 and 0x7FFF about
    // 0.99997.
    g_rdp.primitiveDepth = int32_t(z & 0x7FFF);
    g_rdp.primitiveDepthFloat = g_rdp.primitiveDepth / 32768.0f;
}

// Rewrites the buffered depths in place, so a second call on the same batch would compress them
// twice.
void CompressTriangleBufferDepths() {
    const uint32_t count =
        g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize;
    if (GetApiFamily() == 9) {
        for (uint32_t k = 0; k < count; k++) g_renderVertices[k].z = CompressDepth(g_renderVertices[k].z);
    } else {
        for (uint32_t k = 0; k < count; k++) {
            GlClipVertex& v = g_glClipVertices[k];
            // Clip-space depth is still multiplied by w, so it is divided out, compressed and
            // multiplied back. A corner with w = 0 has no projected depth and is skipped.
            if (v.w != 0) v.z = v.w * CompressDepth(v.z / v.w);
        }
    }
}
