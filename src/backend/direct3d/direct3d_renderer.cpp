/*
 * Turns the render core's requests into Direct3D 9 device state, clears, viewports and sprite
 * draws. Render, stage and shader states go through the shared g_deviceStateCache, while sampler
 * states, clears and transforms go straight to g_direct3DDevice, which may be null.
 * RestoreDeviceState puts the device into a known state and forgets the combiner setting; after
 * that, stageSetting tells which stages sample which tile, and the address and filter methods
 * follow it. g_tileTextures holds a counted reference to each bound texture until a rebind or
 * DropDeviceObjects gives it back. The RDP scissor is carried by the viewport, not by a scissor
 * rectangle.
 */
#include "backend/direct3d/direct3d_renderer.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>

#include "backend/device_state_cache.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/direct3d_rules.h"
#include "backend/direct3d/direct3d_vertex_shader.h"
#include "backend/frame_buffer_emulator.h"
#include "backend/render_texture_records.h"
#include "backend/render_texture_surface.h"
#include "combiner/color_combiner.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "render/vertex_buffer.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/rdram_access.h"
#include "texture/device_texture.h"
#include "texture/texture_cache.h"

namespace {

// Indexed by the address mode 0, 1 or 2; SetAddressMode turns larger values away before it reads
// the table.
const uint32_t kAddressModes[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP};
// Indexed by a flag: 0 gives point sampling, 1 gives linear.
const uint32_t kFilters[2] = {D3DTEXF_POINT, D3DTEXF_LINEAR};

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// In these two cycle types the address and filter methods touch stage 0 alone and do not look at
// stageSetting.
bool CopyOrFillCycle() {
    const uint32_t cycle = CurrentCycleType();
    return cycle == 2 || cycle == 3;
}

// The cast is unchecked, so the current context must be the Direct3D one. A null context stays
// null, and callers test for it.
Direct3DGraphicsContext* CurrentContext() {
    return static_cast<Direct3DGraphicsContext*>(g_currentGraphicsContext);
}

} // namespace

Direct3DRenderer::Direct3DRenderer() {
    currentMux = 0;
    // A zeroed setting has stageCount 0, so the address and filter loops touch no stage until a
    // combiner fills it in.
    std::memset(&stageSetting, 0, sizeof(stageSetting));
    for (uint32_t& w : reservedWords)
        w = 0xEEEE;
}

Direct3DRenderer::~Direct3DRenderer() {
    // A virtual call from a destructor runs this class's own version, which is the one needed
    // here: the texture references must go back while the tile table still names them.
    DropDeviceObjects();
    g_deviceStateCache.CachePixelShader(nullptr);
}

// State that passes through the cache must keep doing so, or the cache's record would no longer
// match the device.
void Direct3DRenderer::SendRenderState(uint32_t state, uint32_t value) {
    g_deviceStateCache.CacheRenderState(state, value);
}
void Direct3DRenderer::SendStageState(uint32_t stage, uint32_t type, uint32_t value) {
    g_deviceStateCache.CacheTextureStageState(stage, type, value);
}
void Direct3DRenderer::SendStageTexture(uint32_t stage, void* texture) {
    g_deviceStateCache.CacheTexture(stage, texture);
}
void Direct3DRenderer::SendNoPixelShader() {
    g_deviceStateCache.CachePixelShader(nullptr);
}
void Direct3DRenderer::SendPixelShader(void* shader) {
    g_deviceStateCache.CachePixelShader(shader);
}
void Direct3DRenderer::SendPixelShaderConstant(uint32_t reg, const float values[4]) {
    g_deviceStateCache.CachePixelShaderConstant(reg, values);
}

// The order matters. Plain render states come first, then the remembered combiner setting is
// dropped and the cache invalidated, and only then are the stage states sent, so that they are
// recorded in the fresh cache. The combiner and the vertex shader are set up last.
void Direct3DRenderer::RestoreDeviceState() {
    auto rs = [](D3DRENDERSTATETYPE s, uint32_t v) { g_deviceStateCache.CacheRenderState(s, v); };
    rs(D3DRS_DITHERENABLE, 1);
    rs(D3DRS_CULLMODE, D3DCULL_NONE);
    rs(D3DRS_AMBIENT, 0xFFFFFFFF);
    rs(D3DRS_LIGHTING, 0);
    rs(D3DRS_ALPHABLENDENABLE, 1);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ZWRITEENABLE, 1);
    Direct3DGraphicsContext* context = CurrentContext();
    // Without a current context, multisampling is taken as off.
    rs(D3DRS_MULTISAMPLEANTIALIAS, context && context->IsMultisampleActive() ? 1 : 0);
    // Sent anew below: the cached value must not hide the mode.
    const uint32_t shade = g_rsp.shadeMode;
    // SelectShadingMode returns early when the mode equals g_rsp.shadeMode, so a different value
    // is planted first. With mode 2, 3 is stored, 2 differs from 3, the state is sent and
    // shadeMode is 2 again.
    g_rsp.shadeMode = shade + 1;
    SelectShadingMode(shade);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    rs(D3DRS_FOGENABLE, 0);
    // A float state, sent as its bits.
    rs(D3DRS_FOGDENSITY, FloatBits(1.0f));
    rs(D3DRS_RANGEFOGENABLE, 1);
    rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // The depth test as the render core last asked for it.
    rs(D3DRS_ZENABLE, g_rsp.depthTestOn ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_ALPHATESTENABLE, 1);
    // Together with the next line: pixels with alpha 4 or more pass, and 0 to 3 are dropped.
    rs(D3DRS_ALPHAREF, 4);
    rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

    currentMux = 0;
    std::memset(&stageSetting, 0, sizeof(stageSetting));
    g_deviceStateCache.Invalidate();
    for (uint32_t& w : reservedWords)
        w = 0xEEEE;

    // Runs over a fixed eight stages, as stageCount has just been set to zero and would reach none
    // of them.
    for (uint32_t stage = 0; stage < 8; stage++) {
        ApplyStageMinifyFilter(stage, D3DTEXF_LINEAR);
        ApplyStageMagnifyFilter(stage, D3DTEXF_LINEAR);
        if (g_direct3DDevice) {
            // Sampler states do not pass through the cache, hence the device test here; the stage
            // states below need none.
            g_direct3DDevice->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            g_direct3DDevice->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        }
        SendStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SendStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SendStageState(stage, D3DTSS_COLORARG0, D3DTA_DIFFUSE);
        SendStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        SendStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SendStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        SendStageState(stage, D3DTSS_ALPHAARG0, D3DTA_DIFFUSE);
        SendStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SendStageTexture(stage, nullptr);
    }

    // The combiner is set up after the stage defaults, so whatever it sends is not overwritten by
    // them.
    if (colorCombiner) colorCombiner->InitializeDevice();
    // Neither 0 (clip window) nor 1 (RDP scissor), so the next scissor call of either kind sends
    // its viewport even when it is not forced.
    g_runtimeState.scissorState = 2;

    // A shader that cannot be made leaves the batches to the software path.
    ReleaseVertexShader();
    // On failure the flag is cleared before the transform routine is selected again, so the choice
    // is made with the shader path off.
    if (g_runtimeState.vertexShaderUsed && !AssembleAndSetVertexShader()) {
        g_runtimeState.vertexShaderUsed = 0;
        SelectVertexTransformRoutine();
    }

    if (g_direct3DDevice) {
        D3DCLIPSTATUS9 status{};
        g_direct3DDevice->GetClipStatus(&status);
        status.ClipUnion = 0x3F;
        status.ClipIntersection = 0xFFFFFFFF;
        g_direct3DDevice->SetClipStatus(&status);
        g_direct3DDevice->GetClipStatus(&status);
        g_direct3DDevice->SetRenderState(D3DRS_CLIPPING, 1);
    }
}

// Gives back the references taken by BindTileTexture. Each handle is set to null after its
// release, so a second call finds nothing to release, and the stage is unbound so that the cache
// does not keep a dropped texture.
void Direct3DRenderer::DropDeviceObjects() {
    for (uint32_t i = 0; i < 8; i++) {
        TileTextureInfo& info = g_tileTextures[i];
        if (info.apiTexture == nullptr) continue;
        static_cast<IUnknown*>(info.apiTexture)->Release();
        info.apiTexture = nullptr;
        SendStageTexture(i, nullptr);
    }
    ReleaseVertexShader();
}

// Makes a texture the current one of a tile. The tile holds its own reference to the native
// texture, returned by a later bind or by DropDeviceObjects. This fills the table only; nothing is
// sent to a stage here.
void Direct3DRenderer::BindTileTexture(uint32_t tile, DeviceTexture* texture, uint32_t width,
                                       uint32_t height, CachedTexture* entry) {
    // Tile numbers wrap into the eight table entries: 9 becomes 1.
    tile &= 7;
    TileTextureInfo& info = g_tileTextures[tile];
    // Set before the early returns, so the entry is updated even when the texture is null or
    // already bound.
    info.cacheEntry = entry;
    if (texture == nullptr) return;
    void* handle = texture->GetNativeTexture();
    // Binding the same native texture again must not change its reference count.
    if (handle == info.apiTexture) return;
    if (info.apiTexture) static_cast<IUnknown*>(info.apiTexture)->Release();
    info.apiTexture = handle;
    info.textureObject = texture;
    if (handle) static_cast<IUnknown*>(handle)->AddRef();
    info.width = width;
    info.height = height;
    const DeviceTexture* sized = texture;
    // For an enhanced texture the scale comes from the cache entry's own device texture, so
    // coordinates are still scaled by that surface's size and not by the replacement's.
    if (texture->enhanced && entry && entry->deviceTexture) sized = entry->deviceTexture;
    info.scaleU = float(sized->surfaceWidth);
    info.scaleV = float(sized->surfaceHeight);
}

// An entry without a device texture counts as no entry.
void Direct3DRenderer::BindTileTextureFromCache(uint32_t tile, CachedTexture* entry) {
    if (entry && entry->deviceTexture) {
        BindTileTexture(tile, entry->deviceTexture, entry->key.width, entry->key.height, entry);
        return;
    }
    // With a null texture BindTileTexture only clears the tile's cache entry. The 64 by 64 size is
    // not stored, and the texture bound before stays in place.
    BindTileTexture(tile, nullptr, 64, 64, nullptr);
}

// The mode belongs to a tile, but the device keeps it per stage, so it is sent to each stage that
// samples the tile. Two stages reading the same tile both receive it.
void Direct3DRenderer::SetAddressMode(uint32_t samplerState, uint32_t mode, uint32_t tile) {
    // The mode is tested before it indexes the three-entry table.
    if (g_direct3DDevice == nullptr || mode > 2) return;
    const D3DSAMPLERSTATETYPE type = D3DSAMPLERSTATETYPE(samplerState);
    if (CopyOrFillCycle()) {
        g_direct3DDevice->SetSamplerState(0, type, kAddressModes[mode]);
        return;
    }
    // Stops at eight stages whatever the setting says, as the device setup covers stages 0 to 7.
    for (int32_t i = 0; i < stageSetting.stageCount && i < 8; i++)
        if (StageSamplesTile(stageSetting.stages[i].tileOffset, tile, g_rsp.currentTile))
            g_direct3DDevice->SetSamplerState(uint32_t(i), type, kAddressModes[mode]);
}

void Direct3DRenderer::SetAddressModeU(uint32_t mode, uint32_t tile) {
    tile &= 7;
    // Recorded per tile even when no stage samples the tile now or no device exists.
    addressModeU[tile] = mode;
    SetAddressMode(D3DSAMP_ADDRESSU, mode, tile);
}

void Direct3DRenderer::SetAddressModeV(uint32_t mode, uint32_t tile) {
    tile &= 7;
    // Kept apart from the U mode, since a tile can wrap in one direction and clamp in the other.
    addressModeV[tile] = mode;
    SetAddressMode(D3DSAMP_ADDRESSV, mode, tile);
}

// A linear request becomes anisotropic when the option is non-zero; point filtering is passed on
// as it is. The level is capped by the device limit: an option of 16 with a limit of 8 sends 8.
void Direct3DRenderer::ApplyStageMinifyFilter(uint32_t stage, uint32_t filter) {
    if (g_direct3DDevice == nullptr) return;
    if (filter == D3DTEXF_LINEAR && g_pluginOptions.DirectXAnisotropyValue != 0) {
        g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        const uint32_t value = g_pluginOptions.DirectXAnisotropyValue < g_maxAnisotropy
                                   ? g_pluginOptions.DirectXAnisotropyValue
                                   : g_maxAnisotropy;
        g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, value);
        return;
    }
    g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
}

// Same rule as for minifying. Both methods write the one MAXANISOTROPY state of the stage, but
// with the same value, so their order does not matter.
void Direct3DRenderer::ApplyStageMagnifyFilter(uint32_t stage, uint32_t filter) {
    if (g_direct3DDevice == nullptr) return;
    if (filter == D3DTEXF_LINEAR && g_pluginOptions.DirectXAnisotropyValue != 0) {
        g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
        const uint32_t value = g_pluginOptions.DirectXAnisotropyValue < g_maxAnisotropy
                                   ? g_pluginOptions.DirectXAnisotropyValue
                                   : g_maxAnisotropy;
        g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, value);
        return;
    }
    g_direct3DDevice->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
}

void Direct3DRenderer::UpdateTextureFilters() {
    // Entry 0 of bilinearFilter governs minifying and entry 1 magnifying.
    const uint32_t minify = kFilters[bilinearFilter[0] ? 1 : 0];
    const uint32_t magnify = kFilters[bilinearFilter[1] ? 1 : 0];
    // Copy and fill cycles use one stage whatever the combiner setting holds; otherwise a
    // stageCount of 0 changes nothing.
    const int32_t stages = CopyOrFillCycle() ? 1 : stageSetting.stageCount;
    for (int32_t s = 0; s < stages && s < 8; s++) {
        ApplyStageMinifyFilter(uint32_t(s), minify);
        ApplyStageMagnifyFilter(uint32_t(s), magnify);
    }
}

// Fog.

void Direct3DRenderer::EnableFog(bool on) {
    // Must stay ahead of the assignment below, because it compares the request with the previous
    // fog state: the depth clear happens only when fog was off and is asked to be off again.
    if (g_gameHackId == 26 && !g_rsp.fogOn && !on && (g_rdp.geometryMode & 0x400) &&
        g_direct3DDevice)
        g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The user option wins: with EnableFog off, a request for fog takes the disabling path below.
    g_rsp.fogOn = on && g_pluginOptions.EnableFog;
    if (!g_rsp.fogOn) {
        SendRenderState(D3DRS_FOGENABLE, 0);
        return;
    }
    SendRenderState(D3DRS_FOGENABLE, 1);
    SendRenderState(D3DRS_FOGCOLOR, g_rdp.fogColor);
    // The arguments are ignored; the range is taken from g_fogMin and g_fogMax.
    SetFogRange(0, 0);
}

// When ZHack is on, both limits go through CompressDepth, so that the fog range is on the same
// scale as compressed depths.
void Direct3DRenderer::SetFogRange(float, float) {
    float start = g_fogMin, end = g_fogMax;
    if (g_currentGameOptions.ZHack) {
        start = CompressDepth(start);
        end = CompressDepth(end);
    }
    SendRenderState(D3DRS_FOGSTART, FloatBits(start));
    SendRenderState(D3DRS_FOGEND, FloatBits(end));
}

// Switches the device state alone. g_rsp.fogOn keeps what EnableFog stored, so a caller can turn
// fog off for a draw and still know the wanted state.
void Direct3DRenderer::SwitchFog(bool on) {
    SendRenderState(D3DRS_FOGENABLE, on ? 1 : 0);
}

void Direct3DRenderer::SetFogRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Packs to ARGB: r 0x12, g 0x34, b 0x56, a 0x78 give 0x78123456. The masks cut off bits above
    // the low eight, so an oversized component cannot spill into its neighbour.
    const uint32_t color = ((r << 16) & 0xFFFFFF) | (((g << 8) | (b & 0xFF)) & 0xFFFF) | (a << 24);
    g_rdp.fogColor = color;
    SendRenderState(D3DRS_FOGCOLOR, color);
}

// Only records the flags. RestoreDeviceState sets the device cull mode to none, so culling is up
// to the code that reads these flags.
void Direct3DRenderer::SetFaceCulling(bool cullFront, bool cullBack) {
    g_rsp.cullFront = cullFront;
    g_rsp.cullBack = cullBack;
}

// Calls may nest: only the outermost pair opens and closes the scene. Begin, Begin, End, End gives
// one BeginScene and one EndScene.
void Direct3DRenderer::BeginDrawing() {
    if (g_renderNestingDepth == 0 && g_direct3DDevice) {
        g_direct3DDevice->BeginScene();
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        g_direct3DDevice->SetTransform(D3DTS_WORLD, &identity);
        g_direct3DDevice->SetTransform(D3DTS_PROJECTION, &identity);
        g_direct3DDevice->SetTransform(D3DTS_VIEW, &identity);
    }
    // Counted even without a device, so that each EndDrawing still has its partner.
    g_renderNestingDepth++;
}

void Direct3DRenderer::EndDrawing() {
    // An unmatched call is ignored, which keeps the depth from going below zero.
    if (g_renderNestingDepth < 1) return;
    if (--g_renderNestingDepth == 0 && g_direct3DDevice) g_direct3DDevice->EndScene();
}

// Clears.

void Direct3DRenderer::ClearColorAndDepthInRect(uint32_t color, float depth,
                                                const int32_t rect[4]) {
    if (g_direct3DDevice == nullptr) return;
    // The clear depth comes from bits 2 to 15 of the fill colour, 14 bits scaled to the range 0 to
    // 1: a low half of 0xFFFC gives 0x3FFF, which is 1.0. The depth argument only decides whether
    // depth is cleared at all.
    const float z = float((g_rdp.fillColorRaw >> 2) & 0x3FFF) / 16383;
    // A D3DRECT holds two corners, so the last two values are the right and bottom edges, not a
    // size.
    D3DRECT r{rect[0], rect[1], rect[2], rect[3]};
    if (color) g_direct3DDevice->Clear(1, &r, D3DCLEAR_TARGET, 0xFF000000, z, 0);
    if (depth != 0) g_direct3DDevice->Clear(1, &r, D3DCLEAR_ZBUFFER, 0xFF000000, z, 0);
}

void Direct3DRenderer::ClearColorAndDepth(uint32_t color, float depth) {

    if (g_direct3DDevice == nullptr) return;
    const float z = float((g_rdp.fillColorRaw >> 2) & 0x3FFF) / 16383;
    // With no rectangle, Direct3D clears the current viewport. As the viewport also carries the
    // scissor here, pixels outside it are kept.
    if (color) g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, z, 0);
    if (depth != 0) g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, z, 0);
}

// Unlike the two clears above, this one uses the depth it is given.
void Direct3DRenderer::ClearDepth(float depth) {
    if (g_direct3DDevice)
        g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, depth, 0);
}

// Depth, alpha, shading, fill.

void Direct3DRenderer::EnableDepthBuffer(bool on) {
    // The option is applied here and again in both methods below, since each of them can also be
    // called alone.
    if (g_currentGameOptions.ForceDepthBuffer) on = true;
    EnableDepthTest(on);
    EnableDepthWrite(on);
}

void Direct3DRenderer::EnableDepthTest(bool on) {
    if (g_currentGameOptions.ForceDepthBuffer) on = true;
    // RestoreDeviceState reads this value to bring the depth test back.
    g_rsp.depthTestOn = on;
    deviceDepthTest = on;
    SendRenderState(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
}

void Direct3DRenderer::EnableDepthWrite(bool on) {
    if (g_currentGameOptions.ForceDepthBuffer) on = true;
    deviceDepthWrite = on;
    // Direct3D writes no depth while ZENABLE is off, so asking for writes turns it on too. Turning
    // writes off leaves the test as it is.
    if (on) SendRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    SendRenderState(D3DRS_ZWRITEENABLE, on ? 1 : 0);
}

void Direct3DRenderer::SetDepthBias(bool on) {
    // Remembered because the rectangle and line draws set the bias to 0; DrawTriangleBatch sends
    // it again from this field.
    deviceDepthBias = on;
    SendDepthBiasStates(on);
}

void Direct3DRenderer::SendDepthBiasStates(bool on) {
    // The constant is already the bit pattern of a small negative float, so it does not go through
    // FloatBits. A negative bias lowers the depth, which lets a surface win the less-or-equal test
    // against one at the same place.
    SendRenderState(D3DRS_DEPTHBIAS, on ? 0xBB03126F : 0);
    SendRenderState(D3DRS_SLOPESCALEDEPTHBIAS, on ? FloatBits(1.0f) : 0);
}

void Direct3DRenderer::EnableAlphaTest(bool on) {
    SendRenderState(D3DRS_ALPHATESTENABLE, on ? 1 : 0);
}

void Direct3DRenderer::SelectShadingMode(uint32_t mode) {
    if (mode == g_rsp.shadeMode) return;
    g_rsp.shadeMode = mode;
    // Modes 0 and 1 are flat, and from 2 up Gouraud.
    SendRenderState(D3DRS_SHADEMODE, mode <= 1 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
}

void Direct3DRenderer::SetAlphaThreshold(uint32_t reference) {
    // An unchanged reference is not sent again.
    if (reference == alphaReference) return;
    alphaReference = reference;
    SendRenderState(D3DRS_ALPHAREF, reference);
}

// Leaves alphaReference alone, so a caller that changes the reference for one draw must put the
// old value back through this method too; SetAlphaThreshold would see no change.
void Direct3DRenderer::SetAlphaThresholdUncached(uint32_t reference) {
    SendRenderState(D3DRS_ALPHAREF, reference);
}

void Direct3DRenderer::SetPolygonMode(uint32_t mode) {
    // Modes other than 0 and 1 leave the fill mode as it is.
    if (mode == 0) SendRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    if (mode == 1) SendRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

// Colours of the stage combiners.

uint32_t Direct3DRenderer::AdjustDiffuseColor(uint32_t color) {
    return AdjustDiffuseForSetting(stageSetting, color);
}

uint32_t Direct3DRenderer::AdjustSpecularColor() {
    return AdjustSpecularForSetting(stageSetting);
}

void Direct3DRenderer::SetTextureFactor(uint32_t color) {
    SendRenderState(D3DRS_TEXTUREFACTOR, color);
}

void Direct3DRenderer::SetTextureFactorFromInput(uint8_t inputCode) {
    SetTextureFactor(ColorCombiner::GetConstantColor(inputCode, inputCode, 0));
}

// Scissor as viewport.

void Direct3DRenderer::SendViewport(int32_t x, int32_t y, int32_t width, int32_t height) {

    // The limits are the window's render size unless a render texture is being drawn into; then
    // its surface size replaces them.
    int32_t w = g_displayState.renderWidth, h = g_displayState.renderHeight;
    // Inside the render texture being drawn into, whatever its size.
    const RenderTextureRecord* target = g_currentRenderTexture;
    if (g_frameBufferEmulator != nullptr && g_frameBufferEmulator->IsDrawingToRenderTexture() &&
        target != nullptr && target->surface != nullptr) {
        w = int32_t(target->surface->width);
        h = int32_t(target->surface->height);
    }
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // Clamped to the render area; an empty rectangle is not sent.
    if (x >= w || y >= h) return;
    // With a width limit of 640, x 600 and width 100 give width 40. Direct3D requires the viewport
    // to lie within the render target.
    if (width > w - x) width = w - x;
    if (height > h - y) height = h - y;
    if (width <= 0 || height <= 0) return;
    DeviceViewport v{uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), 0.0f, 1.0f};
    g_deviceStateCache.CacheViewport(v);
}

// Handles a 512-wide colour image shown at a smaller VI width. Returns false, having sent nothing,
// when the case does not apply, and the caller then sets its usual viewport.
bool Direct3DRenderer::WideImageViewport() {
    // A missing register reads as 0, which the test below rejects before it could become a
    // divisor.
    const uint32_t viWidth = g_hostInfo.viWidth ? (*g_hostInfo.viWidth & 0xFFF) : 0;
    if (!g_pluginOptions.EnableHacks || g_colorImage.width != 512 || g_rdpScissor.right != 512 ||
        viWidth >= 512 || viWidth == 0)
        return false;
    const float sx = g_displayState.scaleX, sy = g_displayState.scaleY;
    // The height keeps the pixel count: 512 pixels by 240 lines shown at width 320 become 512 *
    // 240 / 320 = 384 lines, before scaling.
    SendViewport(0, 0, int32_t(viWidth * sx),
                 int32_t(float(512 * uint32_t(g_rdpScissor.bottom) / viWidth) * sy));
    return true;
}

void Direct3DRenderer::RefreshScissor() {
    if (!WideImageViewport()) IntersectScissorWithClipWindow();
}

void Direct3DRenderer::SetScissorFromRdp(bool force) {
    // scissorState tells only which kind of scissor was sent last, not its values, so a caller
    // that has changed the rectangle must pass force.
    if (!force && g_runtimeState.scissorState == 1) return;
    if (!WideImageViewport()) {
        const float sx = g_displayState.scaleX, sy = g_displayState.scaleY;
        const RdpScissor& s = g_rdpScissor;
        // The right and bottom edges are inclusive, hence the + 1: left 0 and right 319 at scale 2
        // give a width of 640.
        SendViewport(int32_t(s.left * sx), int32_t(s.top * sy),
                     int32_t((s.right - s.left + 1) * sx), int32_t((s.bottom - s.top + 1) * sy));
    }
    g_runtimeState.scissorState = 1;
}

// Counterpart of SetScissorFromRdp. Each sets its own state value, so switching from one to the
// other sends the viewport without force.
void Direct3DRenderer::ApplyClipWindowScissor(bool force) {
    if (!force && g_runtimeState.scissorState == 0) return;
    const DisplayState& ds = g_displayState;
    SendViewport(ds.windowScissorLeft, ds.windowScissorTop, ds.windowScissorWidth,
                 ds.windowScissorHeight);
    g_runtimeState.scissorState = 0;
}

// Screenshots.

void Direct3DRenderer::SaveScreenshot(const char* path) {

    Direct3DGraphicsContext* context = CurrentContext();
    if (g_direct3DDevice == nullptr || context == nullptr || path == nullptr) return;
    IDirect3DSurface9* target = nullptr;
    // In the two-eye output the triangles are in the eye targets until the present
    // composes them: the picture taken is the one the present shows.
    if (g_leftEyeTarget != nullptr && g_rightEyeTarget != nullptr) context->ComposeEyeImages();
    // GetRenderTarget adds a reference, which the Release at the end returns.
    if (FAILED(g_direct3DDevice->GetRenderTarget(0, &target)) || target == nullptr) return;
    context->WriteSurfaceImage(path, target, false);
    target->Release();
}

// Backgrounds and the render-texture sprite.

void Direct3DRenderer::DrawUnscaledBackground(const BackgroundRecord& background) {
    // When the colour image is the depth image, a background drawn into it serves to reset depth,
    // so the depth buffer is cleared to the far value 1.0 and no picture is drawn.
    if (IsDepthImageAddress(g_colorImage.address)) {
        if (g_direct3DDevice) g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        return;
    }
    // Nothing is drawn when the image cannot be loaded.
    if (Render::LoadBackgroundImage(background)) Render::DrawUnscaledBackground(background);
}

void Direct3DRenderer::ShowRenderTextureImage() {
    // The image is loaded before the device test, so loading happens even if nothing can be shown.
    LoadRenderTextureImage();
    if (g_direct3DDevice == nullptr) return;
    SendStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The stages after 0 are off: stage 1 disabled ends the chain.
    SendStageTexture(0, g_tileTextures[g_rsp.currentTile & 7].apiTexture);
    SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    SendStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SendStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Colour is the texture's alone, while alpha comes from the texture factor, set to full below.
    // The image is therefore opaque whatever alpha the texture holds.
    SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    SetTextureFactor(0xFFFFFFFF);
    ID3DXSprite* sprite = nullptr;
    if (FAILED(D3DXCreateSprite(g_direct3DDevice, &sprite)) || sprite == nullptr) return;
    // The flags keep the sprite from replacing the states set above, and also mean that it does
    // not put the old ones back.
    if (SUCCEEDED(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_DONOTMODIFY_RENDERSTATE))) {
        // The null rectangle, centre and position stand for the whole texture at the origin, and
        // the white colour leaves it untinted.
        sprite->Draw(static_cast<IDirect3DTexture9*>(g_tileTextures[0].apiTexture), nullptr,
                     nullptr, nullptr, 0xFFFFFFFF);
        sprite->End();
    }
    sprite->Release();
}
