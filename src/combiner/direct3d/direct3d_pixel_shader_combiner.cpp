/*
 * Draws combine modes with one assembled pixel shader per mode, cached under the renderer's
 * currentMux. ApplyMuxCombiner looks the mode up, builds an entry on a miss, then either binds the
 * shader with its constants or falls back to the fixed texture stages. The fallback lends a second
 * mux in stage form to the base class for the length of one call. The semi form first asks the
 * stage builder whether the mode fits the fixed stages and takes the shader path only if it does
 * not. Both paths write to the renderer's shared stageSetting, so they must keep its combineMode
 * honest.
 */
#include "combiner/direct3d/direct3d_pixel_shader_combiner.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>
#include <new>

#include "backend/direct3d/direct3d_renderer.h"
#include "combiner/direct3d/direct3d_combiners.h"
#include "combiner/direct3d/direct3d_shader_messages.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/messages.h"

extern IDirect3DDevice9* g_direct3DDevice;

namespace {

void NoteShaderFailure(const char* errors, const char* text) {
    char note[1600];
    FormatShaderFailureNote(note, sizeof note, "pixel", errors, text);
    EmitDebugNote(note);
}

// The combiner's mux replaced by one of another kind, keeping its texture count.
template <typename Mux> void ReplaceMux(CombinerMux*& mux) {
    // Read before the delete, since the limit found from the device caps is held in the old mux.
    // The pointer is replaced through a reference, so the builder, which holds the address of that
    // pointer, sees the new object.
    const int32_t maxTextures = mux->maxTextures;
    delete mux;
    mux = new Mux;
    mux->maxTextures = maxTextures;
}

} // namespace

Direct3DPixelShaderCombiner::Direct3DPixelShaderCombiner(Render* owner)
    : Direct3DStageCombiner(owner) {
    ReplaceMux<ShaderMux>(mux);
    stageMux_ = std::make_unique<StageMux>();
    stageMux_->maxTextures = mux->maxTextures;
}

Direct3DPixelShaderCombiner::~Direct3DPixelShaderCombiner() {
    Direct3DPixelShaderCombiner::ReleaseResources();
}

void Direct3DPixelShaderCombiner::ReleaseResources() {
    // The renderer lets go of its shader before the references are released.
    if (d3dRenderer) d3dRenderer->SendNoPixelShader();
    for (PixelShaderCacheEntry& e : shaders_) {
        if (e.shader) e.shader->Release();
        if (e.code) e.code->Release();
    }
    shaders_.clear();
    // The old index would point into the emptied list; -1 forces a search.
    lastIndex_ = -1;
}

const float* Direct3DPixelShaderCombiner::GetPrimColorFloats() {
    return g_rdp.primitiveColorFloat;
}

const float* Direct3DPixelShaderCombiner::GetEnvColorFloats() {
    return g_rdp.environmentColorFloat;
}

// Returns -1 only for a mode without an entry. An entry whose shader is null still counts as
// found, so a failed mode is not assembled again for each draw.
int32_t Direct3DPixelShaderCombiner::FindShader() {
    const uint64_t mode = d3dRenderer->currentMux;
    const int32_t count = int32_t(shaders_.size());
    // The mode of the last draw first: most draws repeat it.
    if (lastIndex_ >= 0 && lastIndex_ < count && shaders_[size_t(lastIndex_)].combineMode == mode)
        return lastIndex_;
    for (int32_t i = 0; i < count; i++) {
        if (shaders_[size_t(i)].combineMode == mode) {
            lastIndex_ = i;
            return i;
        }
    }
    return -1;
}

bool Direct3DPixelShaderCombiner::WriteShaderText(char* out, size_t size) {
    return BuildPixelShaderText(*mux, out, size);
}

// Appends an entry whatever the outcome and returns its index. A null shader in it tells
// ApplyMuxCombiner to use the fixed stages.
int32_t Direct3DPixelShaderCombiner::BuildShader() {
    PixelShaderCacheEntry entry{d3dRenderer->currentMux, nullptr, nullptr};
    if (!WriteShaderText(text_, sizeof text_)) {
        NoteShaderFailure("the text does not fit", "");
    } else if (g_direct3DDevice != nullptr) {
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr = D3DXAssembleShader(text_, UINT(std::strlen(text_)), nullptr, nullptr, 0,
                                              &entry.code, &errors);
        if (FAILED(hr) || entry.code == nullptr) {
            NoteShaderFailure(AssemblerMessages(errors), text_);
            if (entry.code) entry.code->Release();
            // Cleared after the release so that ReleaseResources does not release it a second
            // time.
            entry.code = nullptr;
        } else if (FAILED(g_direct3DDevice->CreatePixelShader(
                       static_cast<const DWORD*>(entry.code->GetBufferPointer()), &entry.shader))) {
            NoteShaderFailure("CreatePixelShader failed", text_);
            entry.shader = nullptr;
        }
        // Released only now because AssemblerMessages returns a pointer into this buffer.
        if (errors) errors->Release();
    }
    shaders_.push_back(entry);
    lastIndex_ = int32_t(shaders_.size()) - 1;
    return lastIndex_;
}

void Direct3DPixelShaderCombiner::ApplyMuxCombiner() {
    int32_t index = FindShader();
    if (index < 0) index = BuildShader();
    IDirect3DPixelShader9* shader = shaders_[size_t(index)].shader;
    if (shader == nullptr) {
        ApplyStageFallback();
        return;
    }
    ApplyShader(shader);
}

void Direct3DPixelShaderCombiner::ApplyShader(IDirect3DPixelShader9* shader) {
    Direct3DRenderer& r = *d3dRenderer;
    r.SendPixelShader(shader);
    // Registers 2 to 5 hold primitive colour, environment colour, LOD fraction and primitive LOD
    // fraction; the shader text must read them in this layout. They are sent for each set-up
    // because the colours can change while the mode stays.
    r.SendPixelShaderConstant(2, GetPrimColorFloats());
    r.SendPixelShaderConstant(3, GetEnvColorFloats());
    // Scales 0 to 255 onto 0 to 1: 255 gives 1.0 and 51 gives 0.2. The value is then copied to all
    // four components.
    const float lod = float(g_rdp.lodFraction) / 255.0f;
    const float primLod = float(g_rdp.primitiveLodFraction) / 255.0f;
    const float lodFraction[4] = {lod, lod, lod, lod};
    const float primLodFraction[4] = {primLod, primLod, primLod, primLod};
    r.SendPixelShaderConstant(4, lodFraction);
    r.SendPixelShaderConstant(5, primLodFraction);

    const bool use0 = mux->texel0Used != 0, use1 = mux->texel1Used != 0;
    Direct3DStageSetting& s = r.stageSetting;
    s.stageCount = 2;
    s.stages[0].tileOffset = 0;
    s.stages[1].tileOffset = 1;
    s.stages[0].readsTexture = use0;
    s.stages[1].readsTexture = use1;
    // The shader reads the vertex colours as they are: nothing of an earlier stage
    // mode's setting may change them.
    s.blendMode = 0;
    s.shadeColorConstant = s.shadeAlphaConstant = 0;
    s.specularSource = 0;
    // The second texel comes from the following tile, wrapping from 7 to 0.
    const uint32_t tile = g_rsp.currentTile & 7, next = (tile + 1) & 7;
    if (use0) {
        r.ComputeTileAddressModes(tile);
        if (g_tileTextures[tile].textureObject) SetStageTexture(0, tile);
    }
    if (use1) {
        r.ComputeTileAddressModes(next);
        if (g_tileTextures[next].textureObject) SetStageTexture(1, next);
    }
    g_texturesChanged = 0;
}

void Direct3DPixelShaderCombiner::ApplyStageFallback() {
    CombinerMux& stage = *stageMux_;
    // The prepared stage form is reused while both mode words match, so repeated draws of a failed
    // mode skip the passes.
    if (!stageMuxReady_ || stage.mux0 != mux->mux0 || stage.mux1 != mux->mux1) {
        // The mode prepared as a stage combiner prepares it.
        stage.Decode(mux->mux0, mux->mux1);
        for (int32_t& t : stage.channelTypes)
            t = CM_FMT_TYPE_NOT_CLASSIFIED;
        stage.ApplyGameFixes();
        // Without multitexturing the second texel is read as the first, and both LOD fractions
        // become one.
        if (multitexture == 0) {
            stage.ReplaceInput(MUX_TEXEL1, MUX_TEXEL0);
            stage.ReplaceInput(MUX_LODFRAC, MUX_1);
            stage.ReplaceInput(MUX_PRIMLODFRAC, MUX_1);
        }
        stage.Simplify();
        if (stageCount > 1) stage.SplitIntoTwoCycles();
        stageMuxReady_ = true;
    }
    CombinerMux* own = mux;
    const uint8_t used0 = texel0Used, used1 = texel1Used, usedAny = anyTexelUsed;
    // The base class and the builder read the mode through this member. It must be put back
    // afterwards: the base destructor deletes what it points to, while stageMux_ owns the stage
    // form.
    mux = &stage;
    texel0Used = stage.texel0Used;
    texel1Used = stage.texel1Used;
    anyTexelUsed = texel0Used | texel1Used;
    g_rsp.adjustDiffuse = stage.shadeColorConstant != 0 || stage.shadeAlphaConstant != 0;
    // Forces FindOrBuildSetting to fetch the setting again, since ApplyShader changes fields of
    // the shared one without touching its combineMode.
    d3dRenderer->stageSetting.combineMode = kNoCombineMode;
    Direct3DStageCombiner::ApplyMuxCombiner();
    mux = own;
    texel0Used = used0;
    texel1Used = used1;
    anyTexelUsed = usedAny;
}

Direct3DSemiPixelShaderCombiner::Direct3DSemiPixelShaderCombiner(Render* owner)
    : Direct3DPixelShaderCombiner(owner) {
    // The base constructor has already installed a ShaderMux, whose split does nothing; this kind
    // can still be split for the fixed stages.
    ReplaceMux<SemiShaderMux>(mux);
}

void Direct3DSemiPixelShaderCombiner::ApplyMuxCombiner() {
    Direct3DRenderer& r = *d3dRenderer;
    const int32_t count = int32_t(builder.records.size());
    int32_t index = currentRecordIndex;
    // The last record is tried first, then the builder's list, and only then is a new record
    // built.
    if (index < 0 || index >= count || builder.records[size_t(index)].mux0 != mux->mux0 ||
        builder.records[size_t(index)].mux1 != mux->mux1) {
        index = builder.Find();
        if (index < 0) index = builder.Build();
    }
    currentRecordIndex = index;
    if (index >= 0 && size_t(index) < builder.records.size() &&
        builder.records[size_t(index)].fitsFixedStages) {
        r.SendNoPixelShader();
        Direct3DStageCombiner::ApplyMuxCombiner();
        return;
    }
    // Marks the setting as belonging to this mode, so the next fixed-stage mode compares unequal
    // and sends its full state.
    r.stageSetting.combineMode = r.currentMux;
    // A fixed-stage mode may have sent other coordinate sets from its tileOffset values; the
    // shader path needs set 0 on stage 0 and set 1 on stage 1.
    r.SendStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    r.SendStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // Later selections of the mode start from the shader form.
    mux->Redecode();
    muxCache.InsertMux((uint64_t(mux->mux1) << 32) | mux->mux0, *mux);
    // Decoding again can change which texels are used, and the combiner's own flags have to follow
    // the mux.
    texel0Used = mux->texel0Used;
    texel1Used = mux->texel1Used;
    anyTexelUsed = texel0Used | texel1Used;
    Direct3DPixelShaderCombiner::ApplyMuxCombiner();
}

ColorCombiner* MakeDirect3DPixelShaderCombiner(Render* owner, bool semi) {
    if (semi) return new (std::nothrow) Direct3DSemiPixelShaderCombiner(owner);
    return new (std::nothrow) Direct3DPixelShaderCombiner(owner);
}
