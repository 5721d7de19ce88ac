/*
 * Sets up OpenGL for the current combine mode in one of two ways, through register combiners or
 * through the four-argument texture-environment combine of two units. InitializeDevice decides
 * whether the extension is usable, and ApplyMuxCombiner takes the extension combiner's path when
 * it is not. Otherwise it looks the mode up by its two mux words, builds a record on a miss, and
 * sends state only if something changed since the last draw. Records hold input codes but no
 * colour values, so constant colours are sent separately and a record survives a colour change.
 * The texture, copy and fill paths of the register combiner switch that hardware off first, and
 * ApplyMuxCombiner switches it on again.
 */
#include "combiner/opengl/opengl_nvidia_combiners.h"

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_renderer.h"
#include "combiner/combine4_tables.h"
#include "dlist/rdp_state.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/messages.h"

// The numbers the device-neutral tables use are the OpenGL ones.
static_assert(nvgl::kVariableA == GL_VARIABLE_A_NV && nvgl::kSpare0 == GL_SPARE0_NV &&
              nvgl::kSpare1 == GL_SPARE1_NV && nvgl::kETimesF == GL_E_TIMES_F_NV &&
              nvgl::kPrimaryColor == GL_PRIMARY_COLOR_NV &&
              nvgl::kSecondaryColor == GL_SECONDARY_COLOR_NV &&
              nvgl::kConstantColor0 == GL_CONSTANT_COLOR0_NV &&
              nvgl::kConstantColor1 == GL_CONSTANT_COLOR1_NV &&
              nvgl::kUnsignedIdentity == GL_UNSIGNED_IDENTITY_NV &&
              nvgl::kUnsignedInvert == GL_UNSIGNED_INVERT_NV &&
              nvgl::kExpandNormal == GL_EXPAND_NORMAL_NV &&
              nvgl::kSignedIdentity == GL_SIGNED_IDENTITY_NV &&
              nvgl::kSignedNegate == GL_SIGNED_NEGATE_NV && nvgl::kRgb == GL_RGB &&
              nvgl::kAlpha == GL_ALPHA && nvgl::kFog == GL_FOG &&
              nvgl::kTexture0 == GL_TEXTURE0_ARB && nvgl::kTexture1 == GL_TEXTURE1_ARB);
// These numbers go from the two-unit records straight to glTexEnvi, so a mismatch has to stop the
// build.
static_assert(combine4gl::kSrcColor == GL_SRC_COLOR &&
              combine4gl::kOneMinusSrcAlpha == GL_ONE_MINUS_SRC_ALPHA &&
              combine4gl::kConstant == GL_CONSTANT_ARB &&
              combine4gl::kPrimaryColor == GL_PRIMARY_COLOR_ARB &&
              combine4gl::kPrevious == GL_PREVIOUS_ARB && uint32_t(kGlAdd) == GL_ADD &&
              uint32_t(kGlSubtract) == GL_SUBTRACT_ARB);

namespace {

// Without glActiveTextureARB this does nothing, and the state that follows goes to whichever unit
// is current.
void SelectUnit(uint32_t unit) {
    if (glActiveTextureARB != nullptr) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Acts on the active unit, so SelectUnit has to come first.
void SetEnv(GLenum parameter, GLint value) {
    g_gl.glTexEnvi(GL_TEXTURE_ENV, parameter, value);
}

// A driver can list the extension while a function pointer is still null. These five are called
// without further checks, so all of them must be there before the register path is chosen.
bool HaveRegisterCombinerEntryPoints() {
    return glCombinerParameterfvNV != nullptr && glCombinerParameteriNV != nullptr &&
           glCombinerInputNV != nullptr && glCombinerOutputNV != nullptr &&
           glFinalCombinerInputNV != nullptr;
}

// The colour a constant register or a unit's constant carries, for an input code.
bool ConstantColorOf(uint8_t code, float* out) {
    const float* from = nullptr;
    float fraction = 0;
    // The mask strips modifier bits, so a complemented or alpha-replicated PRIM still finds the
    // primitive colour.
    switch (code & MUX_MASK) {
    case MUX_PRIM:
        from = g_rdp.primitiveColorFloat;
        break;
    case MUX_ENV:
        from = g_rdp.environmentColorFloat;
        break;
    case MUX_LODFRAC:
        // The fraction is scaled from 0..255 to 0..1 and copied to all four components; 51 gives
        // 0.2 in each.
        fraction = float(g_rdp.lodFraction) / 255.0f;
        break;
    case MUX_PRIMLODFRAC:
        fraction = float(g_rdp.primitiveLodFraction) / 255.0f;
        break;
    default:
        // The output stays unwritten here, so callers must test the result; they then leave the
        // register or unit constant as it was.
        return false;
    }
    for (int i = 0; i < 4; i++)
        out[i] = from != nullptr ? from[i] : fraction;
    return true;
}

void SendGeneralInput(GLenum stage, GLenum portion, const NvCombinerInput& in) {
    glCombinerInputNV(stage, portion, in.variable, in.input, in.mapping, in.componentUsage);
}

void SendGeneralOutput(GLenum stage, GLenum portion, const NvCombinerOutput& out) {
    glCombinerOutputNV(stage, portion, out.abOutput, out.cdOutput, out.sumOutput, out.scale,
                       out.bias, out.abDotProduct, out.cdDotProduct, out.muxSum);
}

void SendFinalInput(const NvCombinerInput& in) {
    glFinalCombinerInputNV(in.variable, in.input, in.mapping, in.componentUsage);
}

// Replaces the current mux by the extension combiner's kind: without its extension a
// combiner draws exactly as the extension combiner.
void UseExtensionMux(CombinerMux*& mux) {
    // The parameter is a reference to the owner's pointer, so the owner sees the new object at
    // once. References to the old mux object are dead after this.
    delete mux;
    mux = new OpenGLExtensionMux;
}

} // namespace

// Register combiner.

OpenGLNvRegisterCombiner::OpenGLNvRegisterCombiner(OpenGLRenderer* owner)
    : OpenGLExtensionCombiner(owner) {
    // The mux from the base constructor is exchanged for the kind this path needs. Two constants
    // are allowed because there are two constant colour registers, filled by SetConstantColors.
    delete mux;
    mux = new OpenGLMux;
    mux->maxConstants = 2;
}

OpenGLNvRegisterCombiner::~OpenGLNvRegisterCombiner() {
    nvSettings.clear();
}

bool OpenGLNvRegisterCombiner::InitializeDevice() {
    // Cleared before anything can fail, so a second initialization never keeps the answer of an
    // earlier context.
    registerCombinersSupported = 0;
    const bool base = OpenGLExtensionCombiner::InitializeDevice();
    const bool listed = HasContextExtension("GL_NV_register_combiners");
    if (!base) {
        // The enum is valid only where the extension exists; on other drivers glDisable would
        // raise a GL error.
        if (listed) g_gl.glDisable(GL_REGISTER_COMBINERS_NV);
        return false;
    }
    multitexture = 1;
    if (listed && HaveRegisterCombinerEntryPoints()) {
        registerCombinersSupported = 1;
        g_gl.glEnable(GL_REGISTER_COMBINERS_NV);
    } else {
        // A listed extension with a missing entry point also lands here. The function still
        // returns true, because the extension combiner can draw the modes.
        ReportError("Your video card does not support Nvidia OpenGL extension combiner");
        if (listed) g_gl.glDisable(GL_REGISTER_COMBINERS_NV);
        UseExtensionMux(mux);
    }
    return true;
}

// While register combiners are enabled, OpenGL ignores the texture environment. The paths that set
// up drawing through the environment must call this first or their settings have no effect.
void OpenGLNvRegisterCombiner::DisableRegisterCombiners() {
    if (registerCombinersSupported) g_gl.glDisable(GL_REGISTER_COMBINERS_NV);
}

void OpenGLNvRegisterCombiner::PrepareTextureDraw(uint32_t tile) {
    DisableRegisterCombiners();
    OpenGLBasicCombiner::PrepareTextureDraw(tile);
}

void OpenGLNvRegisterCombiner::ApplyNormalCombiner() {
    DisableRegisterCombiners();
    OpenGLBasicCombiner::ApplyNormalCombiner();
}

void OpenGLNvRegisterCombiner::ApplyCopyCycle() {
    DisableRegisterCombiners();
    OpenGLBasicCombiner::ApplyCopyCycle();
}

void OpenGLNvRegisterCombiner::ApplyFillCycle() {
    DisableRegisterCombiners();
    OpenGLExtensionCombiner::ApplyFillCycle();
}

// The index refers to nvSettings with the extension and to the base class's own list without it,
// so the two must not be mixed.
int OpenGLNvRegisterCombiner::FindSetting() {
    if (!registerCombinersSupported) return OpenGLExtensionCombiner::FindSetting();
    for (size_t i = 0; i < nvSettings.size(); i++)
        if (nvSettings[i].mux0 == mux->mux0 && nvSettings[i].mux1 == mux->mux1) return int(i);
    return -1;
}

void OpenGLNvRegisterCombiner::DecomposeMux(NvCombinerDecomposition& out) {
    DecomposeNvCombinerMux(*mux, out);
}

// Expected only after FindSetting returned -1: nothing here checks for duplicates, and a second
// record with the same mux words would never be found.
int OpenGLNvRegisterCombiner::BuildSetting(const NvCombinerDecomposition& decomposition) {
    nvSettings.push_back(BuildNvCombinerSetting(decomposition, mux->mux0, mux->mux1));
    return int(nvSettings.size()) - 1;
}

void OpenGLNvRegisterCombiner::UploadSetting(int index) {
    if (!registerCombinersSupported) return OpenGLExtensionCombiner::UploadSetting(index);
    if (index < 0 || index >= int(nvSettings.size())) return;
    const NvCombinerSetting& s = nvSettings[size_t(index)];
    // The driver takes one to two general combiners.
    const int32_t count = s.combinerCount < 1 ? 1 : (s.combinerCount > 2 ? 2 : s.combinerCount);
    glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, count);
    // A count of 0 was raised to 1 and a count of 3 cut to 2. The loop uses the clamped count, so
    // the stages sent match the number the driver was told to run.
    for (int32_t k = 0; k < count; k++) {
        const GLenum stage = GL_COMBINER0_NV + GLenum(k);
        const NvGeneralCombinerSetting& g = s.general[k];
        for (const NvCombinerInput& in : g.colorInputs)
            SendGeneralInput(stage, GL_RGB, in);
        for (const NvCombinerInput& in : g.alphaInputs)
            SendGeneralInput(stage, GL_ALPHA, in);
        SendGeneralOutput(stage, GL_RGB, g.colorOutput);
        SendGeneralOutput(stage, GL_ALPHA, g.alphaOutput);
    }
    for (const NvCombinerInput& in : s.finalInputs)
        SendFinalInput(in);
}

// Register k takes the colour named by the record's constant k. The values are read from the
// current RDP state at each call, which lets ApplyMuxCombiner refresh colours without sending the
// whole record.
void OpenGLNvRegisterCombiner::SetConstantColors(int index) {
    if (index < 0 || index >= int(nvSettings.size())) return;
    const NvCombinerSetting& s = nvSettings[size_t(index)];
    const uint8_t codes[2] = {s.constant0, s.constant1};
    for (int k = 0; k < 2; k++) {
        float color[4];
        if (ConstantColorOf(codes[k], color))
            glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV + GLenum(k), color);
    }
}

// The final combiner computes A*B + (1-A)*C + D. With a fog factor of 0.75 this gives 0.75 of
// spare 0 plus 0.25 of the fog colour. It overwrites inputs A to D sent by UploadSetting, so it
// must run after it; without fog the record's own inputs stay.
void OpenGLNvRegisterCombiner::ApplyFog() {
    if (!g_gl.glIsEnabled(GL_FOG)) return;
    // The combined colour blended with the fog colour by the fog factor.
    glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}

void OpenGLNvRegisterCombiner::ApplyMuxCombiner() {
    if (!registerCombinersSupported) return OpenGLExtensionCombiner::ApplyMuxCombiner();
    g_gl.glEnable(GL_REGISTER_COMBINERS_NV);
    openGLRenderer->EnableMultitexture();
    bool changed = false;
    // A negative currentSetting forces a lookup even when the cached words happen to match the
    // mode.
    if (mux->mux0 != cachedMux0 || mux->mux1 != cachedMux1 || currentSetting < 0) {
        changed = true;
        currentSetting = FindSetting();
        if (currentSetting == -1) {
            NvCombinerDecomposition decomposition;
            DecomposeMux(decomposition);
            currentSetting = BuildSetting(decomposition);
        }
        cachedMux0 = mux->mux0;
        cachedMux1 = mux->mux1;
    }
    // Runs before the early return, so address modes are refreshed even when no combiner state is
    // sent.
    renderer->ApplyTileAddressModes();
    if (!MustSendWholeState() && !changed && !g_texturesChanged && !g_primEnvColorChanged) return;
    // If only textures changed, neither branch below sends anything: combiner inputs name texture
    // units, not texture objects, and so remain valid.
    g_texturesChanged = 0;
    if (MustSendWholeState() || changed) {
        SetConstantColors(currentSetting);
        UploadSetting(currentSetting);
        ApplyFog();
    } else if (g_primEnvColorChanged) {
        SetConstantColors(currentSetting);
    }
    g_primEnvColorChanged = 0;
}

// Two-unit combiner.

OpenGLTnt2Combiner::OpenGLTnt2Combiner(OpenGLRenderer* owner) : OpenGLExtensionCombiner(owner) {
    // Both base classes have a member called mux, hence the qualified names. The builder stores
    // the address of the combiner's pointer, not the pointer, so it follows along when the mux
    // object is replaced here or in InitializeDevice.
    TwoUnitCombineBuilder::mux = &(ColorCombiner::mux);
    delete ColorCombiner::mux;
    ColorCombiner::mux = new OpenGLMux;
}

OpenGLTnt2Combiner::~OpenGLTnt2Combiner() {
    records.clear();
}

bool OpenGLTnt2Combiner::InitializeDevice() {
    combine4Supported = 0;
    if (!OpenGLExtensionCombiner::InitializeDevice()) return false;
    multitexture = 1;
    // The name in the extension list is enough, as this extension adds only enum values and no
    // functions.
    if (HasContextExtension("GL_NV_texture_env_combine4")) {
        combine4Supported = 1;
    } else {
        ReportError("Your video card does not support OpenGL TNT2 extension combiner, you can "
                    "only use the OpenGL Ext combiner functions");
        UseExtensionMux(ColorCombiner::mux);
    }
    return true;
}

void OpenGLTnt2Combiner::ApplyMuxCombiner() {
    if (!combine4Supported) return OpenGLExtensionCombiner::ApplyMuxCombiner();
    openGLRenderer->EnableMultitexture();
    const CombinerMux& m = *ColorCombiner::mux;
    bool changed = false;
    // Same caching as in the register combiner: a known mode reuses its record, and currentSetting
    // then indexes the builder's records.
    if (m.mux0 != cachedMux0 || m.mux1 != cachedMux1 || currentSetting < 0) {
        currentSetting = FindRecord();
        if (currentSetting == -1) currentSetting = BuildRecord();
        cachedMux0 = m.mux0;
        cachedMux1 = m.mux1;
        changed = true;
    }
    renderer->ApplyTileAddressModes();
    if (!MustSendWholeState() && !changed && !g_texturesChanged && !g_primEnvColorChanged) return;
    g_texturesChanged = 0;
    if (MustSendWholeState() || changed) {
        UploadConstantColor(currentSetting);
        UploadSetting(currentSetting);
    } else if (g_primEnvColorChanged) {
        UploadConstantColor(currentSetting);
    }
    g_primEnvColorChanged = 0;
}

namespace {

// Indexed by argument number. The first three come from the ARB combine extension, and the fourth
// exists only in NVIDIA's.
const GLenum kSourceRgb[4] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB,
                              GL_SOURCE3_RGB_NV};
const GLenum kOperandRgb[4] = {GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB,
                               GL_OPERAND3_RGB_NV};
const GLenum kSourceAlpha[4] = {GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB, GL_SOURCE2_ALPHA_ARB,
                                GL_SOURCE3_ALPHA_NV};
const GLenum kOperandAlpha[4] = {GL_OPERAND0_ALPHA_ARB, GL_OPERAND1_ALPHA_ARB,
                                 GL_OPERAND2_ALPHA_ARB, GL_OPERAND3_ALPHA_NV};

// One unit's functions and four colour and alpha arguments; with `toggleFirst` a
// subtracting function takes its first input complemented.
void UploadCombine4Unit(const TwoUnitPart& unit, bool toggleFirst) {
    SetEnv(GL_COMBINE_RGB_ARB, GLint(unit.colorOp));
    SetEnv(GL_COMBINE_ALPHA_ARB, GLint(unit.alphaOp));
    for (int n = 0; n < 4; n++) {
        uint8_t code = unit.colorInputs[n];
        // UnitInputs stores the first input of a subtraction complemented. Flipping the same bit
        // again restores the channel's own code, so a stored complemented TEXEL0 goes out as plain
        // TEXEL0. Only the local copy changes; the record stays as built.
        if (toggleFirst && n == 0 && unit.colorOp == kGlSubtract) code ^= MUX_COMPLEMENT;
        SetEnv(kSourceRgb[n], GLint(MapCombine4InputToSource(code)));
        SetEnv(kOperandRgb[n], GLint(GetCombine4ColorOperand(code)));
    }
    for (int n = 0; n < 4; n++) {
        uint8_t code = unit.alphaInputs[n];
        if (toggleFirst && n == 0 && unit.alphaOp == kGlSubtract) code ^= MUX_COMPLEMENT;
        SetEnv(kSourceAlpha[n], GLint(MapCombine4InputToSource(code)));
        SetEnv(kOperandAlpha[n], GLint(GetCombine4AlphaOperand(code)));
    }
}

} // namespace

void OpenGLTnt2Combiner::UploadSetting(int index) {
    if (!combine4Supported) return OpenGLExtensionCombiner::UploadSetting(index);
    if (index < 0 || index >= int(records.size())) return;
    const TwoUnitCombineRecord& record = records[size_t(index)];
    // Tiles wrap at eight, so tile 7 is paired with tile 0. A tile without a texture object leaves
    // its unit's binding alone.
    const uint32_t current = g_rsp.currentTile & 7, next = (current + 1) & 7;
    if (g_tileTextures[current].textureObject != nullptr)
        openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(current), 0);
    if (g_tileTextures[next].textureObject != nullptr)
        openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(next), 1);
    SelectUnit(0);
    SetEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
    openGLRenderer->SwitchTextureUnit(0, true);
    // Selected again so that the calls below reach unit 0 whatever unit SwitchTextureUnit leaves
    // active.
    SelectUnit(0);
    UploadCombine4Unit(record.units[0], true);
    SelectUnit(1);
    SetEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
    // With fewer than two units only the first unit's functions are sent.
    if (unitCount < 2 || record.unitCount < 2) return;
    UploadCombine4Unit(record.units[1], false);
    openGLRenderer->SwitchTextureUnit(1, true);
}

void OpenGLTnt2Combiner::UploadConstantColor(int index) {
    if (!combine4Supported) return OpenGLExtensionCombiner::UploadConstantColor(index);
    if (index < 0 || index >= int(records.size())) return;
    const TwoUnitCombineRecord& record = records[size_t(index)];
    // A unit has a single environment colour, so all its constant inputs share the one picked by
    // ChooseUnitConstants. The loop leaves unit 1 active.
    for (uint32_t k = 0; k < 2; k++) {
        SelectUnit(k);
        float color[4];
        if (ConstantColorOf(uint8_t(record.units[k].unitConstant), color))
            g_gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    }
}

uint32_t OpenGLTnt2Combiner::MapColorInputToSource(uint8_t code) {
    if (!combine4Supported) return OpenGLExtensionCombiner::MapColorInputToSource(code);
    return MapCombine4InputToSource(code);
}

uint32_t OpenGLTnt2Combiner::MapAlphaInputToSource(uint8_t code) {
    if (!combine4Supported) return OpenGLExtensionCombiner::MapAlphaInputToSource(code);
    return MapCombine4InputToSource(code);
}
