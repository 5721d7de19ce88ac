/*
 * Draws combine modes on Direct3D 9's fixed texture stages. A mode is turned into a
 * Direct3DStageSetting once, kept in a map under the renderer's currentMux, and copied into the
 * renderer's stageSetting when it becomes current. ApplyMuxCombiner then sends stage states only
 * if the mode changed, and textures if the mode or the textures changed. The normal, copy, fill
 * and texture-draw set-ups send their states directly and overwrite parts of the same
 * stageSetting. After copy, fill and texture draws, MustSendWholeState makes the next mode start
 * afresh.
 */
#include "combiner/direct3d/direct3d_combiners.h"
#include "combiner/direct3d/direct3d_stage_combiner.h"

#include <d3d9.h>

#include <new>

#include "backend/direct3d/direct3d_renderer.h"
#include "combiner/stage_setting_builder.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/options.h"

extern D3DCAPS9 g_direct3DCaps;

Direct3DStageCombiner::Direct3DStageCombiner(Render* owner)
    : ColorCombiner(owner), d3dRenderer(static_cast<Direct3DRenderer*>(owner)) {
    mux = new StageMux;
    // The builder gets the address of the pointer, not the mux, so it follows when a derived
    // combiner replaces the mux or lends another one for a call.
    builder.mux = &mux;
    currentRecordIndex = 0;
    ReadStageOpCaps(uint32_t(g_direct3DCaps.TextureOpCaps), opCaps, builder.capabilities);
    maxTextureBlendStages = int32_t(g_direct3DCaps.MaxTextureBlendStages);
    maxSimultaneousTextures = int32_t(g_direct3DCaps.MaxSimultaneousTextures);
    // Keeps the count within the eight stages a setting can hold: a reported 0 becomes 1 and a
    // reported 10 becomes 8.
    if (maxTextureBlendStages < 1) maxTextureBlendStages = 1;
    if (maxTextureBlendStages > 8) maxTextureBlendStages = 8;
    // With one texture at a time the passes must not produce modes that need two.
    if (maxSimultaneousTextures == 1) mux->maxTextures = 1;
    stageCount = maxTextureBlendStages;
    builder.maxStages = stageCount;
}

Direct3DStageCombiner::~Direct3DStageCombiner() {
    settings_.clear();
    // The base class only declares the pointer; this class owns the object, including one a
    // derived constructor put in its place.
    delete mux;
    mux = nullptr;
}

// Keeps the three copies of the limit in step. Settings already in the map are not rebuilt, so
// this belongs before the first mode is applied; n is taken as given, without clamping.
void Direct3DStageCombiner::LimitStageCount(int32_t n) {
    maxTextureBlendStages = n;
    stageCount = n;
    builder.maxStages = n;
}

bool Direct3DStageCombiner::InitializeDevice() {
    if (d3dRenderer) d3dRenderer->SendNoPixelShader();
    return true;
}

// Disabling one stage is enough, because Direct3D stops at the first disabled colour stage. With n
// = 0 this is stage 1, with n = 6 stage 7; from 7 on there is no later stage to disable.
void Direct3DStageCombiner::DisableStagesAfter(uint32_t n) {
    if (n >= 7 || d3dRenderer == nullptr) return;
    d3dRenderer->SendStageState(n + 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d3dRenderer->SendStageState(n + 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void Direct3DStageCombiner::SetStageTexture(uint32_t stage, uint32_t tile) {
    d3dRenderer->SendStageTexture(stage, g_tileTextures[tile & 7].apiTexture);
}

bool Direct3DStageCombiner::BuildSetting(Direct3DStageSetting& setting) {
    currentRecordIndex = BuildStageSetting(builder, *mux, setting, sources_);
    return true;
}

// Returns true when out was replaced, which tells the caller to send the stage states. It returns
// false at once if out already holds the current mode. The result is a copy, so set-ups that later
// write into the renderer's setting leave the map's entry intact.
bool Direct3DStageCombiner::FindOrBuildSetting(Direct3DStageSetting& out) {
    const uint64_t mode = d3dRenderer->currentMux;
    if (out.combineMode == mode) return false;
    auto it = settings_.find(mode);
    if (it == settings_.end()) {
        Direct3DStageSetting built{};
        BuildSetting(built);
        built.combineMode = mode;
        it = settings_.emplace(mode, built).first;
    }
    out = it->second;
    // Follows the setting just copied, so it needs no update on the early return above.
    g_rsp.adjustSpecular = out.specularSource != 0;
    return true;
}

void Direct3DStageCombiner::ApplyMuxCombiner() {
    Direct3DRenderer& r = *d3dRenderer;
    Direct3DStageSetting& s = r.stageSetting;
    r.SendNoPixelShader();
    // Another set-up wrote into the renderer's setting: the mode's own is taken again.
    if (MustSendWholeState()) s.combineMode = kNoCombineMode;
    const bool changed = FindOrBuildSetting(s);
    // Blend mode 1 means a final alpha of one, so the setting's alpha operations are not needed.
    const bool alphaOn = s.blendMode != 1;
    if (s.blendMode == 1) {
        r.SendRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        r.SendRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    } else if (s.blendMode == 2) {
        r.SendRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        r.SendRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // Sent even if the mode is unchanged, because the constant's colour can change between draws
    // of one mode.
    if (s.textureFactorSource != 0) r.SetTextureFactorFromInput(uint8_t(s.textureFactorSource));
    const uint32_t tile = g_rsp.currentTile & 7;
    if (texel0Used) r.ComputeTileAddressModes(tile);
    if (texel1Used) r.ComputeTileAddressModes((tile + 1) & 7);
    // Bounds the loop to the array of eight stages; a negative count becomes 0, and stage 0 is
    // then the one disabled below.
    const int32_t count = s.stageCount < 0 ? 0 : (s.stageCount > 8 ? 8 : s.stageCount);
    for (int32_t i = 0; i < count; i++) {
        const Direct3DTextureStage& st = s.stages[i];
        const uint32_t stage = uint32_t(i);
        // A texture can change under an unchanged mode, so binding is tested apart from the
        // operations.
        if (g_texturesChanged || changed) {
            // A texture read through complement or alpha-replicate binds it too.
            if (StageBindsTexture(st, alphaOn)) {
                uint32_t from = tile;
                // Offset 1 means the second texel. The next tile also stands in when the current
                // one has no texture object; after tile 7 comes tile 0.
                if (st.tileOffset == 1 || g_tileTextures[tile].textureObject == nullptr)
                    from = (tile + 1) & 7;
                SetStageTexture(stage, from);
            } else {
                r.SendStageTexture(stage, nullptr);
            }
        }
        if (!changed) continue;
        // Absent arguments (-1) are never sent.
        r.SendStageState(stage, D3DTSS_TEXCOORDINDEX, uint32_t(st.tileOffset));
        r.SendStageState(stage, D3DTSS_COLOROP, uint32_t(st.colorOp));
        // Zero has to pass this test because D3DTA_DIFFUSE is 0.
        if (st.colorArg1 >= 0) r.SendStageState(stage, D3DTSS_COLORARG1, uint32_t(st.colorArg1));
        if (st.colorArg2 >= 0) r.SendStageState(stage, D3DTSS_COLORARG2, uint32_t(st.colorArg2));
        if (st.colorArg0 > 0) r.SendStageState(stage, D3DTSS_COLORARG0, uint32_t(st.colorArg0));
        if (alphaOn) {
            r.SendStageState(stage, D3DTSS_ALPHAOP, uint32_t(st.alphaOp));
            if (st.alphaArg1 >= 0)
                r.SendStageState(stage, D3DTSS_ALPHAARG1, uint32_t(st.alphaArg1));
            if (st.alphaArg2 >= 0)
                r.SendStageState(stage, D3DTSS_ALPHAARG2, uint32_t(st.alphaArg2));
            if (st.alphaArg0 > 0) r.SendStageState(stage, D3DTSS_ALPHAARG0, uint32_t(st.alphaArg0));
        } else {
            // Hands the incoming alpha through unchanged; with the factors ONE and ZERO it does
            // not affect the blend.
            r.SendStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            r.SendStageState(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        }
    }
    // Cleared only after the loop, since each stage tests the flag.
    g_texturesChanged = 0;
    // Stage 8 does not exist: nothing is sent past the last stage.
    if (count < 8) {
        r.SendStageState(uint32_t(count), D3DTSS_COLOROP, D3DTOP_DISABLE);
        r.SendStageState(uint32_t(count), D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // The colour is zero, so stage 0 is overridden with a texture factor made from input code 0.
    // This has to follow the loop, which would otherwise put the setting's own stage 0 operation
    // back.
    if (s.blendMode == 2) {
        r.SetTextureFactorFromInput(0);
        r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    }
}

// Approximates a mode by multiplying its textures with the vertex colour, without using the stage
// builder. One stage serves for a single texture, a one-stage device or wireframe; two stages
// serve when both texels are used.
void Direct3DStageCombiner::ApplyNormalCombiner() {
    Direct3DRenderer& r = *d3dRenderer;
    Direct3DStageSetting& s = r.stageSetting;
    r.SendNoPixelShader();
    const uint32_t tile = g_rsp.currentTile & 7, next = (tile + 1) & 7;
    const bool both = mux->texel0Used && mux->texel1Used;
    const bool wire = g_pluginOptions.WinFrameMode != 0;
    if (maxTextureBlendStages == 1 || !both || wire) {
        r.SendStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        r.SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        s.shadeColorConstant = s.shadeAlphaConstant = 0;
        s.specularSource = 0;
        s.stageCount = 1;
        // Wireframe drawing takes the vertex colour alone, even if the mode reads textures.
        if ((!mux->texel0Used && !mux->texel1Used) || wire) {
            r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            r.SendStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            r.SendStageTexture(0, nullptr);
            s.stages[0].readsTexture = 0;
            return;
        }
        // Without shade the texture passes through alone; SELECTARG1 ignores the second argument
        // sent below.
        const uint32_t op = mux->UsesInput(MUX_SHADE) ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
        r.SendStageState(0, D3DTSS_COLOROP, op);
        r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        r.SendStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        r.SendStageState(0, D3DTSS_ALPHAOP, op);
        r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        r.SendStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // A mode that reads only the second texel gets the next tile on stage 0.
        const uint32_t from = mux->texel0Used ? tile : next;
        SetStageTexture(0, from);
        r.ComputeTileAddressModes(from);
        s.stages[0].readsTexture = 1;
        return;
    }
    r.SendStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    r.SendStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    s.stageCount = 2;
    s.specularSource = 0;
    // Looks at the colour inputs of both cycles. The mask 0x7F ignores the complement flag but
    // keeps alpha-replicate, so the plain and replicated forms can be asked for separately.
    auto inColor = [&](uint8_t code, uint8_t mask) {
        return mux->UsesInputInChannel(code, COLOR_CHANNEL0, mask) ||
               mux->UsesInputInChannel(code, COLOR_CHANNEL1, mask);
    };
    auto inAlpha = [&](uint8_t code) {
        return mux->UsesInputInChannel(code, ALPHA_CHANNEL0) ||
               mux->UsesInputInChannel(code, ALPHA_CHANNEL1);
    };
    const bool colorShade = inColor(MUX_SHADE, 0x7F);
    // The vertex colour can carry one colour: real shade has priority, then the primitive colour,
    // then the environment colour.
    if (colorShade)
        s.shadeColorConstant = 0;
    else if (inColor(MUX_PRIM, 0x7F))
        s.shadeColorConstant = MUX_PRIM;
    else if (inColor(MUX_ENV, 0x7F))
        s.shadeColorConstant = MUX_ENV;
    const bool shadeReplicated = inColor(MUX_SHADE | MUX_ALPHAREPLICATE, 0x7F);
    if (shadeReplicated || mux->UsesInputInAlpha(MUX_SHADE, 0x7F))
        s.shadeAlphaConstant = 0;
    else if (inColor(MUX_PRIM | MUX_ALPHAREPLICATE, 0x7F) || mux->UsesInputInAlpha(MUX_PRIM, 0x7F))
        s.shadeAlphaConstant = MUX_PRIM;
    else if (inColor(MUX_ENV | MUX_ALPHAREPLICATE, 0x7F) || mux->UsesInputInAlpha(MUX_ENV, 0x7F))
        s.shadeAlphaConstant = MUX_ENV;
    // Diffuse holds either the shade or the constant chosen above, so one multiplication covers
    // both cases.
    if (colorShade || s.shadeColorConstant) {
        r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        r.SendStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    } else if (shadeReplicated || inColor(MUX_PRIM | MUX_ALPHAREPLICATE, 0x7F) ||
               inColor(MUX_ENV | MUX_ALPHAREPLICATE, 0x7F)) {
        r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        // The mode uses only the alpha of the shade or constant in its colour part, so diffuse
        // alpha is spread over red, green and blue.
        r.SendStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
    } else {
        r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const bool alphaShade = inAlpha(MUX_SHADE) || mux->UsesInputInAlpha(MUX_SHADE_ALPHA);
    r.SendStageState(0, D3DTSS_ALPHAOP,
                     alphaShade || s.shadeAlphaConstant ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    r.SendStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Multiplies the second texture with stage 0's result: texel 0.5, diffuse 0.8 and second texel
    // 0.5 give 0.4 and then 0.2.
    r.SendStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    r.SendStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    r.SendStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    r.SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    r.SendStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    r.SendStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    SetStageTexture(0, tile);
    SetStageTexture(1, next);
    r.ComputeTileAddressModes(tile);
    r.ComputeTileAddressModes(next);
    s.stages[0].readsTexture = s.stages[1].readsTexture = 1;
}

void Direct3DStageCombiner::ApplyCopyCycle() {
    Direct3DRenderer& r = *d3dRenderer;
    r.SendNoPixelShader();
    r.SendStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    r.SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Texels are written without blending, while the alpha test can still reject some of them.
    r.SendRenderState(D3DRS_ALPHABLENDENABLE, 0);
    r.SendRenderState(D3DRS_ALPHATESTENABLE, 1);
    DisableStagesAfter(0);
    // The setting changes here but its combineMode does not, so the next mode depends on
    // MustSendWholeState to be sent in full.
    r.stageSetting.stages[0].readsTexture = 1;
    r.stageSetting.stageCount = 1;
    const uint32_t tile = g_rsp.currentTile & 7;
    SetStageTexture(0, tile);
    r.ComputeTileAddressModes(tile);
    r.SendStageTexture(1, nullptr);
    r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    r.SendStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void Direct3DStageCombiner::ApplyFillCycle() {
    Direct3DRenderer& r = *d3dRenderer;
    r.SendStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    r.SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    DisableStagesAfter(0);
    r.stageSetting.stages[0].readsTexture = 1;
    // Both textures are unbound because the fill takes its colour and alpha from the vertices
    // alone.
    r.SendStageTexture(0, nullptr);
    r.SendStageTexture(1, nullptr);
    r.SendNoPixelShader();
    r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    r.SendStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

void Direct3DStageCombiner::PrepareTextureDraw(uint32_t tile) {
    Direct3DRenderer& r = *d3dRenderer;
    r.SendNoPixelShader();
    r.EnableDepthBuffer(false);
    r.SendStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    r.SendStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // ONE and ZERO make the texture replace what is on the target, though blending is enabled.
    r.SendRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    r.SendRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    r.SendRenderState(D3DRS_ALPHABLENDENABLE, 1);
    r.SendRenderState(D3DRS_ALPHATESTENABLE, 1);
    DisableStagesAfter(0);
    r.stageSetting.stages[0].readsTexture = 1;
    SetStageTexture(0, tile);
    r.SendStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    r.SendStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    r.SendStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Drops the last mode's constants so that they are not applied to the vertices of this draw.
    r.stageSetting.shadeColorConstant = r.stageSetting.shadeAlphaConstant = 0;
    r.stageSetting.specularSource = 0;
    r.SetTileAddressU(0, 2);
    r.SetTileAddressV(0, 2);
    // The states sent above no longer match the renderer's setting; this flag makes the next
    // ApplyMuxCombiner discard it and send everything.
    textureDrawnUnchanged = 1;
}

// Works from the mux alone and leaves the builder and currentRecordIndex untouched.
bool Direct3DLowEndStageCombiner::BuildSetting(Direct3DStageSetting& setting) {
    BuildLowEndStageSetting(*mux, setting);
    return true;
}

ColorCombiner* MakeDirect3DStageCombiner(Render* owner, bool lowEnd, uint32_t stageLimit) {
    Direct3DStageCombiner* made = lowEnd ? new (std::nothrow) Direct3DLowEndStageCombiner(owner)
                                         : new (std::nothrow) Direct3DStageCombiner(owner);
    // Applied right after construction, before any setting is built with the device's own count.
    if (made != nullptr && stageLimit != 0) made->LimitStageCount(int32_t(stageLimit));
    return made;
}
