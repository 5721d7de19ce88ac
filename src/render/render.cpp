/*
 * Sets the start values of the renderer and of the shared N64 state, and converts coordinates to
 * window pixels. Most of that state lives in globals such as g_rsp, g_rdp and g_displayState,
 * which the drawing code reads directly, so a reset here reaches every renderer. The constructor
 * resets this state first and then gets the combiner and blender from the graphics factory, which
 * keeps ownership of both. The small setters mostly record values, while the device is changed
 * through virtual calls that the API renderers supply.
 */
#include "render/render.h"

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "backend/render_texture_records.h"
#include "backend/vertex_shader_path.h"
#include "combiner/alpha_blender.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "render/lighting.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

Render* g_pRender = nullptr;

Render* RequireRender() {
    if (g_pRender == nullptr) ReportError("g_pRender is NULL");
    return g_pRender;
}

// Maps -1 to the viewport's left edge and 1 to its right edge: with a 640-wide viewport at 0, x =
// 0 gives 320.
float ConvertNdcXToWindow(float x) {
    return (x + 1) * g_displayState.windowViewportWidth / 2 + g_displayState.windowViewportX;
}
// Y is turned round because it points up before and down in the window: 1 gives the top edge and
// -1 the bottom.
float ConvertNdcYToWindow(float y) {
    return (1 - y) * g_displayState.windowViewportHeight / 2 + g_displayState.windowViewportY;
}
float ScaleFloatXToWindow(float x) { return x * g_displayState.scaleX; }
float ScaleFloatYToWindow(float y) { return y * g_displayState.scaleY; }
// The product is cut toward zero, so two rectangles sharing an N64 edge also share the window
// edge.
int32_t ScaleIntXToWindow(int32_t x) { return int32_t(x * g_displayState.scaleX); }
int32_t ScaleIntYToWindow(int32_t y) { return int32_t(y * g_displayState.scaleY); }

Render::Render() {
    for (int t = 0; t < 8; t++) {
        addressModeU[t] = 2;
        addressModeV[t] = 2;
    }
    ResetGeometryState();
    // The sizes and scales start at 64 and not 0, so that coordinates can be divided by them
    // before a texture is bound.
    for (auto& info : g_tileTextures) {
        info.apiTexture = nullptr;
        info.textureObject = nullptr;
        info.width = 64;
        info.height = 64;
        info.scaleU = 64.0f;
        info.scaleV = 64.0f;
    }
    GraphicsFactory* factory = GetGraphicsFactory();
    // Only the base part of the object exists at this point, so the combiner may keep the pointer
    // but cannot reach the API renderer's overrides yet.
    colorCombiner = factory->MakeCombiner(this);
    if (colorCombiner) colorCombiner->InitializeDevice();
    alphaBlender = factory->MakeBlender(this);
}

Render::~Render() {
    // Never make a factory here: while the factory itself is being deleted it
    // frees the combiner and blender on its own.
    GraphicsFactory* factory = HasGraphicsFactory() ? GetGraphicsFactory() : nullptr;
    if (factory) {
        if (colorCombiner) factory->DestroyCombiner();
        if (alphaBlender) factory->DestroyBlender();
    }
    // The pointers are only forgotten, not deleted, because the factory owns both objects.
    colorCombiner = nullptr;
    alphaBlender = nullptr;
}

// The SSE routine is taken only when SSE is in use and neither the primitive depth hack nor game
// 12 needs the generic one.
VertexTransformRoutine FixedVertexTransformRoutine() {
    if (!g_runtimeState.sseUsed || g_currentGameOptions.PrimaryDepthHack || g_gameHackId == 12)
        return &ProcessVertexDataGeneric;
    return &ProcessVertexDataSse;
}

// With a vertex shader or hardware transform, vertices are copied for the device instead of being
// transformed here. The choice is stored, so this must run again whenever one of the flags it
// reads changes.
void SelectVertexTransformRoutine() {
    const auto& rt = g_runtimeState;
    g_vertexTransformRoutine = rt.vertexShaderUsed || rt.hardwareTnlUsed
                                   ? &CopyRdramVerticesForShader
                                   : FixedVertexTransformRoutine();
}

// Puts the shared RSP, RDP, window and vertex state to its start values. The window is taken as
// 640 by 480 at scale 2, thus 320 by 240 N64 pixels, until real sizes are set.
void ResetGeometryState() {
    SelectVertexTransformRoutine();

    g_fogMin = 0;
    g_fogMax = 0;
    auto& ds = g_displayState;
    ds.scaleX = ds.scaleY = 2.0f;
    ds.windowViewportX = ds.windowViewportY = 0;
    ds.windowViewportRight = ds.windowViewportWidth = 640;
    ds.windowViewportBottom = ds.windowViewportHeight = 480;

    RspState& r = g_rsp;
    r.ambientColor[0] = r.ambientColor[1] = r.ambientColor[2] = 0;
    r.textureOn = 0;
    r.currentTile = 0;
    // N64 texture coordinates carry five fraction bits, so 1/32 turns them into texels: 64 becomes
    // 2.
    r.textureScaleS = r.textureScaleT = 1.0f / 32;
    r.shadeMode = 2;
    r.cullFront = 0;
    r.cullBack = 1;
    r.lightingOn = r.texGenOn = 0;
    r.fogOn = 0;
    r.depthTestOn = 1;
    r.ambientColorWord = 0;
    r.numLights = 0;
    r.projectionTop = r.modelViewTop = 0;
    r.renderVertexCount = 0;
    r.maxVertexIndex = 0;
    g_batchTakesFixedPath = 0;
    r.viewportUlx = r.viewportUly = 0;
    r.viewportLrx = r.viewportLry = 640;
    r.viewportWidth = r.viewportHeight = 640;
    r.viewportMaxZ = 0;
    r.clipRatioNegX = r.clipRatioNegY = r.clipRatioPosX = r.clipRatioPosY = 1;
    r.clipLeft = r.clipTop = 0;
    r.clipRight = 640;
    r.clipBottom = 480;
    r.scissorLeft = r.scissorTop = 0;
    r.scissorRight = 640;
    r.scissorBottom = 480;
    r.ndcScissorLeft = r.ndcScissorTop = r.ndcScissorRight = r.ndcScissorBottom = 1.0f;
    r.variantMatrixSlot = 0;
    r.variantVertexOffset = 0;
    r.variantBillboard = 0;
    r.variantVertexBase = r.variantMatrixBase = 0;
    r.microcodeType = 1;
    r.vertexIndexDivisor = 10;
    r.nearClipEnabled = 0;
    r.cullDisplayListEnabled = 0;

    g_rdpScissor.left = g_rdpScissor.top = 0;
    g_rdpScissor.right = g_rdpScissor.bottom = 640;
    ds.windowScissorLeft = ds.windowScissorTop = 0;
    ds.windowScissorRight = 640;
    ds.windowScissorBottom = 480;
    ds.windowScissorWidth = 640;
    ds.windowScissorHeight = 480;
    ds.windowScissorActive = 0;

    RdpState& d = g_rdp;
    d.keyR = d.keyG = d.keyB = d.keyAverage = 0;
    d.keyAverageFloat = 0;
    d.blenderFlag = 0;
    d.fogColor = d.primitiveColor = d.environmentColor = 0;
    d.primitiveDepth = 0;
    d.primitiveMinLodLevel = d.primitiveLodFraction = d.lodFraction = 0;
    d.primitiveDepthFloat = 0;
    d.fillColorConverted = 0xFFFFFFFF;
    d.fillColorRaw = 0;
    d.geometryMode = 0;
    d.lastOtherModeLow = d.lastOtherModeHigh = 0;
    d.otherModeLow = d.otherModeHigh = 0;
    g_textureStateChanged = g_texturesChanged = g_primEnvColorChanged = 0;
    for (auto& tile : g_tiles) tile = TileDescriptor{};

    for (uint32_t i = 0; i < kVertexSlotCount; i++) {
        g_vertexCullCodes[i] = 0;
        g_vertexModified[i] = 0;
        g_modelPositions[i].w = 1.0f;
    }
    g_lightCount = 0;
}

// A lighter reset than ResetGeometryState: it recomputes the viewport from the present sizes and
// empties the matrix stacks, but leaves colours, tiles and modes alone.
void Render::ResetRenderState() {
    ComputeWindowViewport();
    ResetMatrixStacks();
    SetDepthBias(false);
    g_rsp.renderVertexCount = 0;
    g_rsp.maxVertexIndex = 0;
    g_rsp.currentTile = 0;
    g_rsp.textureScaleS = g_rsp.textureScaleT = 0.03125f;
}

void Render::SetUpDevice() {
    // The old objects go first, so that the restore starts from nothing and does not leave a
    // second set behind.
    DropDeviceObjects();
    RestoreDeviceState();
}

void Render::ShutDownDevice() {
    if (colorCombiner) colorCombiner->ReleaseResources();
    DropDeviceObjects();
}

// Records the wish, held back by the user's option, and does not touch the device. Draws that need
// fog off call SwitchFog and then return to this value.
void Render::EnableFog(bool on) { g_rsp.fogOn = on && g_pluginOptions.EnableFog; }

void Render::SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Packs alpha, red, green and blue from the top byte down: 0x12, 0x34, 0x56 with alpha 0xFF
    // gives 0xFF123456. The masks keep a value above 255 from spilling into its neighbour.
    g_rdp.fogColor = ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

void Render::SetFaceCulling(bool front, bool back) {
    g_rsp.cullFront = front;
    g_rsp.cullBack = back;
}

void Render::BeginDrawing() { g_renderNestingDepth++; }
void Render::EndDrawing() {
    // A surplus end is ignored, so the depth stays at zero or above.
    if (g_renderNestingDepth > 0) g_renderNestingDepth--;
}

void Render::ClearColorAndDepthInRect(uint32_t color, float depth, const int32_t[4]) {
    ClearColorAndDepth(color, depth);
}

bool Render::IsTexture0Used() const { return colorCombiner && colorCombiner->texel0Used; }
bool Render::IsTexture1Used() const { return colorCombiner && colorCombiner->texel1Used; }
bool Render::IsAnyTextureUsed() const { return IsTexture0Used() || IsTexture1Used(); }

void Render::StoreVertexTexCoords(uint32_t slot, float s, float t) {
    if (slot >= kVertexSlotCount) return;
    g_vertexTexCoords[slot] = {s, t};
}

void Render::SetTextureTileAndScale(uint32_t tile, bool on, float scaleS, float scaleT) {
    g_rsp.textureOn = on;
    // Switching texturing off keeps the last tile and scales.
    if (!on) return;
    tile &= 7;
    // Compared before the tile is overwritten, otherwise the change would go unnoticed.
    if (tile != g_rsp.currentTile) g_textureStateChanged = 1;
    g_rsp.currentTile = tile;
    g_rsp.textureScaleS = scaleS;
    g_rsp.textureScaleT = scaleT;
    // A zero in either scale would flatten the texture to one row or column, so both fall back to
    // 1/32.
    if (scaleS == 0.0f || scaleT == 0.0f) g_rsp.textureScaleS = g_rsp.textureScaleT = 1.0f / 32;
}

// Turns fog off for a batch that has a vertex with a negative rhw, which lies behind the viewer,
// where a fog factor has no meaning. One such vertex is enough, and the count is capped to stay
// inside the vertex array.
void Render::SuspendFogBehindViewer() {
    if (!g_rsp.fogOn) return;
    savedFogOn = g_rsp.fogOn;
    bool behind = false;
    const uint32_t count = g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount
                                                                      : kRenderBatchSize;
    for (uint32_t k = 0; k < count && !behind; k++) behind = g_renderVertices[k].rhw < 0;
    SwitchFog(!behind);
}

void Render::ResumeFog() {
    if (g_rsp.fogOn) SwitchFog(savedFogOn);
}
