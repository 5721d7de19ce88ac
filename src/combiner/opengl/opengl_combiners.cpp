/*
 * Runs combine modes on the texture environments of fixed-function OpenGL. The basic combiner
 * picks one environment mode for unit 0. The extension combiner turns a mux into GL_COMBINE
 * settings per unit, keeps them keyed by the two mode words and uploads the chosen one; the
 * constant-unit and staged combiners reuse that path and replace the building, storing or
 * uploading steps. A draw goes from ApplyMuxCombiner through FindSetting or BuildSetting to
 * StoreSetting, then to UploadConstantColor and UploadSetting. InitializeDevice has to run first
 * with a context present, because unit counts and capability flags shape the settings that are
 * stored.
 */
#include "combiner/opengl/opengl_combiners.h"

#include <cstdio>

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_renderer.h"
#include "dlist/rdp_state.h"
#include "render/rsp_state.h"
#include "shell/messages.h"
#include "texture/texture_cache.h"

// Answers false when there is no context, so a capability queried too early reads as unsupported.
bool HasContextExtension(const char* name) {
    OpenGLGraphicsContext* context = GetOpenGLGraphicsContext();
    return context != nullptr && context->HasExtension(name);
}

namespace {

// OpenGL 1.4 or later takes texture sources of other units without the crossbar extension.
bool HasOpenGL14() {
    OpenGLGraphicsContext* context = GetOpenGLGraphicsContext();
    if (context == nullptr || context->versionString == nullptr) return false;
    int major = 0, minor = 0;
    if (std::sscanf(context->versionString, "%d.%d", &major, &minor) != 2) return false;
    // Major and minor are compared as whole numbers: 1.3 fails, 1.4 and 1.10 pass, and 2.0 passes
    // without its minor being looked at.
    return major > 1 || (major == 1 && minor >= 4);
}

void SetEnvMode(GLint mode) {
    g_gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// glTexEnv calls act on the active unit, so uploads select their unit first. Without the entry
// point this does nothing, and the calls that follow reach the unit already active.
void SelectUnit(uint32_t unit) {
    if (glActiveTextureARB != nullptr) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Drops the flag bits, so a comparison matches the input in whichever form it is read.
uint8_t Code(uint8_t input) {
    return input & MUX_MASK;
}

// The alpha-replicate flag is not tested: shade alpha still counts as plain, and only the
// complement rules an input out.
bool IsPlainShade(uint8_t input) {
    return Code(input) == MUX_SHADE && (input & MUX_COMPLEMENT) == 0;
}

// Relies on the eight texture enums being consecutive numbers.
bool IsTextureSource(uint32_t source) {
    return source >= GL_TEXTURE0_ARB && source <= GL_TEXTURE7_ARB;
}

// Anything but MUX_PRIM gives the environment color, so callers must pass a code already known to
// be one of the two.
const float* ConstantFloats(uint8_t code) {
    return code == MUX_PRIM ? g_rdp.primitiveColorFloat : g_rdp.environmentColorFloat;
}

// The color and alpha codes of an input share a source, because the operand, set separately, picks
// the component. Primitive, environment and LOD fraction all read the unit's constant color, whose
// value UploadConstantColor chooses.
uint32_t ExtensionSource(uint8_t code) {
    switch (code & MUX_MASK) {
    case MUX_COMBINED:
    case MUX_COMBALPHA:
        return GL_PREVIOUS_ARB;
    case MUX_TEXEL0:
    case MUX_T0_ALPHA:
        return GL_TEXTURE0_ARB;
    case MUX_TEXEL1:
    case MUX_T1_ALPHA:
        return GL_TEXTURE1_ARB;
    case MUX_PRIM:
    case MUX_PRIM_ALPHA:
    case MUX_ENV:
    case MUX_ENV_ALPHA:
    case MUX_LODFRAC:
    case MUX_PRIMLODFRAC:
        return GL_CONSTANT_ARB;
    default:
        return GL_PRIMARY_COLOR_ARB; // ZERO, ONE, SHADE, K5, UNK
    }
}

// Writes all three argument slots, so those not passed become kNoEnvArgument and UploadCombineUnit
// skips them. The color and alpha halves are written separately, which lets one need more units
// than the other.
void WriteUnitPart(EnvCombineUnit& unit, bool alpha, uint32_t op, uint8_t a0,
                   uint8_t a1 = kNoEnvArgument, uint8_t a2 = kNoEnvArgument) {
    (alpha ? unit.alphaOp : unit.colorOp) = op;
    uint8_t* args = alpha ? unit.alphaArgs : unit.colorArgs;
    args[0] = a0;
    args[1] = a1;
    args[2] = a2;
}

} // namespace

// Basic combiner.

OpenGLBasicCombiner::OpenGLBasicCombiner(OpenGLRenderer* owner)
    : ColorCombiner(owner), openGLRenderer(owner) {
    mux = new OpenGLMux;
    mux->maxConstants = 0;
    mux->maxTextures = 1;
}

OpenGLBasicCombiner::~OpenGLBasicCombiner() {
    delete mux;
    mux = nullptr;
}

bool OpenGLBasicCombiner::InitializeDevice() {
    envAddSupported = blendSubtractSupported = 0;
    stageCount = 1;
    multitexture = 0;
    // Either extension provides GL_ADD as an environment mode; ChooseEnvMode falls back to
    // GL_BLEND for sums without it.
    envAddSupported = HasContextExtension("GL_ARB_texture_env_add") ||
                      HasContextExtension("GL_EXT_texture_env_add");
    blendSubtractSupported = HasContextExtension("GL_EXT_blend_subtract");
    return true;
}

// Does not check that the tile has a texture object; callers test that first.
void OpenGLBasicCombiner::BindCurrentTileOnUnit0() {
    openGLRenderer->SwitchTextureUnit(0, true);
    openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(g_rsp.currentTile), 0);
}

void OpenGLBasicCombiner::ApplyNormalCombiner() {
    openGLRenderer->ResetTextureUnits();
    g_gl.glEnable(GL_BLEND);
    g_gl.glBlendFunc(GL_ONE, GL_ZERO);
    // With texturing off on the unit, the fragment keeps its primary color whatever the
    // environment mode says.
    if (!anyTexelUsed) {
        SetEnvMode(GL_MODULATE);
        openGLRenderer->SwitchTextureUnit(0, false);
        return;
    }
    if (g_tileTextures[g_rsp.currentTile & 7].textureObject != nullptr) {
        BindCurrentTileOnUnit0();
        SetEnvMode(GL_MODULATE);
        renderer->ApplyTileAddressModes();
    }
}

void OpenGLBasicCombiner::ApplyCopyCycle() {
    openGLRenderer->ResetTextureUnits();
    openGLRenderer->SwitchTextureUnit(0, true);
    if (g_tileTextures[g_rsp.currentTile & 7].textureObject != nullptr) {
        openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(g_rsp.currentTile), 0);
        renderer->ComputeTileAddressModes(g_rsp.currentTile);
    }
    // Replace passes the texel on without multiplying in the primary color.
    SetEnvMode(GL_REPLACE);
}

void OpenGLBasicCombiner::ApplyFillCycle() {
    openGLRenderer->ResetTextureUnits();
    openGLRenderer->SwitchTextureUnit(0, false);
}

void OpenGLBasicCombiner::PrepareTextureDraw(uint32_t tile) {
    openGLRenderer->ResetTextureUnits();
    if (g_tileTextures[tile & 7].textureObject != nullptr) {
        openGLRenderer->SwitchTextureUnit(0, true);
        uint32_t name = OpenGLRenderer::TileTextureName(tile);
        g_gl.glBindTexture(GL_TEXTURE_2D, name);
        // The unit's cache follows the direct bind.
        openGLRenderer->boundTexture[0] = name;
    }
    // The clamp and linear parameters follow this call so that they win over any wrap or filter
    // mode it sets. They belong to the bound texture object and stay with it after the draw, until
    // something sets them again.
    renderer->ApplyTileAddressModes();
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    SetEnvMode(GL_REPLACE);
    renderer->EnableAlphaTest(false);
    textureDrawnUnchanged = 1;
}

uint8_t OpenGLBasicCombiner::EnvironmentConstant() const {
    const uint8_t* c0 = mux->Channel(COLOR_CHANNEL0);
    if (mux->overallType != CM_FMT_TYPE6_A_LERP_B_C) return 0;
    if (Code(c0[1]) == MUX_SHADE && Code(c0[2]) == MUX_TEXEL0 &&
        (Code(c0[0]) == MUX_PRIM || Code(c0[0]) == MUX_ENV))
        return Code(c0[0]);
    return 0;
}

// Reduces the mode to one fixed environment mode, looking at texel 0 and at the shade in the first
// color cycle. The type numbers match those in BuildSetting: 2 is A x C, 3 is A + D, 4 is A - B, 5
// is A x C + D and 6 is the lerp.
uint32_t OpenGLBasicCombiner::ChooseEnvMode() const {
    bool t0 = mux->UsesInput(MUX_TEXEL0);
    bool s = mux->UsesInputInChannel(MUX_SHADE, COLOR_CHANNEL0);
    bool tc = mux->UsesInputInChannel(MUX_TEXEL0, COLOR_CHANNEL0);
    const uint8_t* c0 = mux->Channel(COLOR_CHANNEL0);
    const uint8_t a = c0[0], c = c0[2];
    if (!t0) return GL_MODULATE;
    switch (mux->overallType) {
    case 0:
    case 1:
        return GL_REPLACE;
    case 2:
    case 5:
        // Modulate needs the shade as a plain A or C. Texel x shade gives GL_MODULATE, while texel
        // x (1 - shade), or a shade present only as D, gives GL_REPLACE.
        if (s && tc) return IsPlainShade(c) || IsPlainShade(a) ? GL_MODULATE : GL_REPLACE;
        return tc ? GL_REPLACE : GL_MODULATE;
    case 3:
        if (s && tc) return envAddSupported ? GL_ADD : GL_BLEND;
        return tc ? GL_REPLACE : GL_MODULATE;
    case 4:
        // GL_SUBTRACT is no texture-environment mode: both branches use GL_BLEND.
        if (s && tc) return GL_BLEND;
        return tc ? GL_REPLACE : GL_MODULATE;
    case 6:
        // A lerp that does not fit GL_BLEND falls through to the general rule: modulate for a
        // plain shade in A or C, else replace.
        if (EnvironmentConstant() != 0) return GL_BLEND;
        [[fallthrough]];
    default:
        return s && (IsPlainShade(c) || IsPlainShade(a)) ? GL_MODULATE : GL_REPLACE;
    }
}

void OpenGLBasicCombiner::ApplyMuxCombiner() {
    openGLRenderer->ResetTextureUnits();
    if (!anyTexelUsed) {
        SetEnvMode(GL_MODULATE);
        openGLRenderer->SwitchTextureUnit(0, false);
        return;
    }
    if (g_tileTextures[g_rsp.currentTile & 7].textureObject != nullptr) {
        BindCurrentTileOnUnit0();
        renderer->ApplyTileAddressModes();
    }
    uint32_t mode = ChooseEnvMode();
    // Types 3 and 4 can yield GL_BLEND too, so the type is tested again before a constant is sent.
    if (mode == GL_BLEND && mux->overallType == CM_FMT_TYPE6_A_LERP_B_C) {
        if (uint8_t constant = EnvironmentConstant())
            g_gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ConstantFloats(constant));
    }
    SetEnvMode(GLint(mode));
}

// Settings and their upload.

EnvCombineSetting MakeEmptyEnvCombineSetting() {
    // Zeroed arguments would name the ZERO input, which is a real argument, so every slot is
    // marked kNoEnvArgument instead. A textureOffset of -1 means the unit has no texture of its
    // own and gets the white one at upload.
    EnvCombineSetting s{};
    for (EnvCombineUnit& u : s.units) {
        for (int i = 0; i < 3; i++)
            u.colorArgs[i] = u.alphaArgs[i] = kNoEnvArgument;
        u.textureOffset = -1;
    }
    return s;
}

uint32_t GetCombineColorOperand(uint8_t code) {
    bool alpha = (code & MUX_ALPHAREPLICATE) != 0, complement = (code & MUX_COMPLEMENT) != 0;
    if (alpha && complement) return GL_ONE_MINUS_SRC_ALPHA;
    if (alpha) return GL_SRC_ALPHA;
    if (complement) return GL_ONE_MINUS_SRC_COLOR;
    return GL_SRC_COLOR;
}

// Alpha functions accept only the two alpha operands, so the replicate flag plays no part here.
uint32_t GetCombineAlphaOperand(uint8_t code) {
    return (code & MUX_COMPLEMENT) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
}

// Writes to the active unit, which the caller must have selected. A skipped argument keeps the
// source and operand the unit had before, so a setting has to fill each argument its function
// reads: one for GL_REPLACE, two for modulate, add and subtract, three for interpolate.
void UploadCombineUnit(const EnvCombineUnit& unit) {
    static const GLenum kSourceRgb[3] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB,
                                         GL_SOURCE2_RGB_ARB};
    static const GLenum kOperandRgb[3] = {GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB,
                                          GL_OPERAND2_RGB_ARB};
    static const GLenum kSourceAlpha[3] = {GL_SOURCE0_ALPHA_ARB, GL_SOURCE1_ALPHA_ARB,
                                           GL_SOURCE2_ALPHA_ARB};
    static const GLenum kOperandAlpha[3] = {GL_OPERAND0_ALPHA_ARB, GL_OPERAND1_ALPHA_ARB,
                                            GL_OPERAND2_ALPHA_ARB};
    g_gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GLint(unit.colorOp));
    g_gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GLint(unit.alphaOp));
    for (int n = 0; n < 3; n++) {
        if (unit.colorArgs[n] == kNoEnvArgument) continue;
        g_gl.glTexEnvi(GL_TEXTURE_ENV, kSourceRgb[n], GLint(unit.colorSources[n]));
        g_gl.glTexEnvi(GL_TEXTURE_ENV, kOperandRgb[n], GLint(unit.colorOperands[n]));
    }
    for (int n = 0; n < 3; n++) {
        if (unit.alphaArgs[n] == kNoEnvArgument) continue;
        g_gl.glTexEnvi(GL_TEXTURE_ENV, kSourceAlpha[n], GLint(unit.alphaSources[n]));
        g_gl.glTexEnvi(GL_TEXTURE_ENV, kOperandAlpha[n], GLint(unit.alphaOperands[n]));
    }
}

// Extension combiner.

OpenGLExtensionCombiner::OpenGLExtensionCombiner(OpenGLRenderer* owner)
    : OpenGLBasicCombiner(owner) {
    // The base constructor has already allocated a mux, which must be released before the pointer
    // takes the new type. The base destructor frees the replacement.
    delete mux;
    mux = new OpenGLExtensionMux;
}

OpenGLExtensionCombiner::~OpenGLExtensionCombiner() {
    settings.clear();
    // The texture name can be deleted only while a context exists, so without one the GL call is
    // left out.
    if (whiteTexture_ != 0 && GetOpenGLGraphicsContext() != nullptr) {
        GLuint name = whiteTexture_;
        g_gl.glDeleteTextures(1, &name);
    }
}

bool OpenGLExtensionCombiner::InitializeDevice() {
    envCombineSupported = combine3Supported = 0;
    unitCount = 1;
    // The base call resets stageCount to 1 and multitexture to 0, so both are assigned again after
    // it.
    OpenGLBasicCombiner::InitializeDevice();
    multitexture = 1;
    if (HasContextExtension("GL_EXT_texture_env_combine") ||
        HasContextExtension("GL_ARB_texture_env_combine")) {
        envCombineSupported = 1;
        GLint units = 0;
        g_gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        // Clamped to 1 through kMaxEnvUnits, the limit for indexing a setting's units. If the
        // query writes nothing, units stays 0 and one unit is assumed.
        unitCount = units < 1 ? 1 : (units > kMaxEnvUnits ? kMaxEnvUnits : units);
        combine3Supported = HasContextExtension("ATI_texture_env_combine3");
        crossbarSupported = HasContextExtension("GL_ARB_texture_env_crossbar") || HasOpenGL14();
    } else {
        ReportError("Your video card does not support OpenGL extension combiner, you can only use "
                    "the basic "
                    "OpenGL combiner functions");
    }
    stageCount = unitCount;
    // Succeeds even without the combine extension: envCombineSupported stays 0 and
    // ApplyMuxCombiner then takes the basic path.
    return true;
}

// An earlier setting may have left several units enabled, and each would still alter the fill
// color, so all of them are switched off.
void OpenGLExtensionCombiner::ApplyFillCycle() {
    for (int32_t unit = 0; unit < unitCount; unit++) {
        SelectUnit(uint32_t(unit));
        openGLRenderer->SwitchTextureUnit(uint32_t(unit), false);
    }
}

void OpenGLExtensionCombiner::ApplyMuxCombiner() {
    if (!envCombineSupported) {
        OpenGLBasicCombiner::ApplyMuxCombiner();
        return;
    }
    openGLRenderer->EnableMultitexture();
    bool changed = false;
    // While the mode words stay the same the search is skipped. A negative index forces it even
    // when the words match, since there is no setting to upload.
    if (mux->mux0 != cachedMux0 || mux->mux1 != cachedMux1 || currentSetting < 0) {
        currentSetting = FindSetting();
        if (currentSetting == -1) currentSetting = BuildSetting();
        cachedMux0 = mux->mux0;
        cachedMux1 = mux->mux1;
        changed = true;
    }
    const bool colorChanged = g_primEnvColorChanged != 0;
    // A new setting or a request for the whole state sends both the constant and the units. A
    // changed color alone sends just the constant and leaves the unit set-up in place.
    if (MustSendWholeState() || changed) {
        UploadConstantColor(currentSetting);
        UploadSetting(currentSetting);
    } else if (colorChanged) {
        UploadConstantColor(currentSetting);
    }
    renderer->ApplyTileAddressModes();
    if (MustSendWholeState() || changed || g_texturesChanged || colorChanged) {
        g_texturesChanged = 0;
        g_primEnvColorChanged = 0;
    }
}

// Both mode words must match. The search is linear, which ApplyMuxCombiner limits to changes of
// mode.
int OpenGLExtensionCombiner::FindSetting() {
    for (size_t i = 0; i < settings.size(); i++)
        if (settings[i].mux0 == mux->mux0 && settings[i].mux1 == mux->mux1) return int(i);
    return -1;
}

// The uses are stored with the setting, so a cached setting can pick its constant at upload
// without consulting the mux again. The two LOD inputs share one flag.
void OpenGLExtensionCombiner::SetConstantUses(EnvCombineSetting& s) const {
    s.usesPrim = mux->UsesInput(MUX_PRIM);
    s.usesEnv = mux->UsesInput(MUX_ENV);
    s.usesLodFraction = mux->UsesInput(MUX_LODFRAC) || mux->UsesInput(MUX_PRIMLODFRAC);
}

// Lays out color (part 0) and alpha (part 1) independently, each with its own unit counter,
// through both cycles. The channel number is cycle x 2 + part, so second-cycle alpha is 1 x 2 + 1
// = 3. The shorter part is then padded to the length of the longer one.
int OpenGLExtensionCombiner::BuildSetting() {
    if (unitCount < 3) return BuildTwoUnitSetting();
    EnvCombineSetting s = MakeEmptyEnvCombineSetting();
    const int32_t n = unitCount;
    int32_t counters[2] = {0, 0};
    for (int part = 0; part < 2; part++) {
        const bool alpha = part == 1;
        // A reference, so that the increments below advance this part's counter for the next cycle
        // as well.
        int32_t& u = counters[part];
        for (int cycle = 0; cycle < 2; cycle++) {
            const int channel = cycle * 2 + part;
            const uint8_t* in = mux->Channel(channel);
            const uint8_t A = in[0], B = in[1], C = in[2], D = in[3];
            if (u >= n) break; // no unit left
            EnvCombineUnit& unit = s.units[u];
            // Guards every write to s.units[u + 1]. With n = 4, a channel at u = 2 may spread over
            // units 2 and 3, but one at u = 3 must fit in a single unit.
            const bool room = u < n - 1;
            switch (mux->channelTypes[channel]) {
            // An unused channel still takes a unit and hands the previous result on. In unit 0 the
            // previous result is the primary color.
            case 0:
                WriteUnitPart(unit, alpha, GL_REPLACE, MUX_COMBINED);
                u += 1;
                break;
            case 1:
                WriteUnitPart(unit, alpha, GL_REPLACE, D);
                u += 1;
                break;
            case 2:
                WriteUnitPart(unit, alpha, GL_MODULATE, A, C);
                u += 1;
                break;
            case 3:
                WriteUnitPart(unit, alpha, GL_ADD, A, D);
                u += 1;
                break;
            case 4:
                WriteUnitPart(unit, alpha, GL_SUBTRACT_ARB, A, B);
                u += 1;
                break;
            case 5:
                // GL_MODULATE_ADD_ATI computes Arg0 x Arg2 + Arg1, hence the order A, D, C. With A
                // = 0.5, C = 0.4 and D = 0.3 the unit gives 0.2 + 0.3 = 0.5. Without combine3 the
                // product and the sum take a unit each.
                if (combine3Supported) {
                    WriteUnitPart(unit, alpha, GL_MODULATE_ADD_ATI, A, D, C);
                    u += 1;
                } else if (room) {
                    WriteUnitPart(unit, alpha, GL_MODULATE, A, C);
                    WriteUnitPart(s.units[u + 1], alpha, GL_ADD, MUX_COMBINED, D);
                    u += 2;
                } else {
                    WriteUnitPart(unit, alpha, GL_INTERPOLATE_ARB, A, C, D);
                    u += 1;
                }
                break;
            // Interpolate computes Arg0 x Arg2 + Arg1 x (1 - Arg2), which here is A x C + B x (1 -
            // C), the same as (A - B) x C + B.
            case 6:
                WriteUnitPart(unit, alpha, GL_INTERPOLATE_ARB, A, B, C);
                u += 1;
                break;
            case 7:
            case 8:
                // The difference is made first and the next unit adds D (type 7) or multiplies by
                // C (type 8). With A = 0.7, B = 0.2 and D = 0.3 the units give 0.5 and then 0.8.
                // The first result is clamped to 0 through 1 before the second unit reads it.
                if (room) {
                    WriteUnitPart(unit, alpha, GL_SUBTRACT_ARB, A, B);
                    if (mux->channelTypes[channel] == 7)
                        WriteUnitPart(s.units[u + 1], alpha, GL_ADD, MUX_COMBINED, D);
                    else
                        WriteUnitPart(s.units[u + 1], alpha, GL_MODULATE, MUX_COMBINED, C);
                    u += 2;
                } else {
                    WriteUnitPart(unit, alpha, GL_INTERPOLATE_ARB, A, C, D);
                    u += 1;
                }
                break;
            default:
                if (room) {
                    WriteUnitPart(unit, alpha, GL_SUBTRACT_ARB, A, B);
                    // With combine3 the second unit finishes (A - B) x C + D from the difference.
                    // For A = 0.8, B = 0.3, C = 0.5 and D = 0.1 the first unit gives 0.5 and this
                    // one 0.25 + 0.1 = 0.35.
                    if (combine3Supported)
                        WriteUnitPart(s.units[u + 1], alpha, GL_MODULATE_ADD_ATI, MUX_COMBINED, D,
                                      C);
                    else
                        WriteUnitPart(s.units[u + 1], alpha, GL_INTERPOLATE_ARB, A, B, C);
                    u += 2;
                } else {
                    WriteUnitPart(unit, alpha, GL_INTERPOLATE_ARB, A, C, D);
                    u += 1;
                }
                break;
            }
        }
    }
    // The longer part sets the unit count, and the loop below fills the other part's remaining
    // units with a pass-through of the previous result. If color used 3 units and alpha 2, unit 2
    // gets an alpha replace, so the alpha reaches the end unchanged.
    int32_t count = counters[0] > counters[1] ? counters[0] : counters[1];
    if (count > n) count = n;
    s.unitCount = count;
    for (int part = 0; part < 2; part++)
        for (int32_t k = counters[part]; k < count; k++)
            WriteUnitPart(s.units[k], part == 1, GL_REPLACE, MUX_COMBINED);
    // Units 0 and 1 carry the textures of texel 0 and texel 1. Higher units keep the offset -1,
    // for which UploadSetting binds the white texture.
    s.units[0].textureOffset = 0;
    s.units[1].textureOffset = 1;
    SetConstantUses(s);
    return StoreSetting(s);
}

// Gives each cycle one unit (channel / 2) and each channel one function in it. A type that needs
// two operations keeps just the terms that fit: type 8 becomes A x C without B, and type 7 becomes
// A - B without D.
int OpenGLExtensionCombiner::BuildTwoUnitSetting() {
    EnvCombineSetting s = MakeEmptyEnvCombineSetting();
    // Every slot starts as ZERO rather than kNoEnvArgument, so all three sources are uploaded even
    // where a function reads fewer.
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++)
            s.units[k].colorArgs[i] = s.units[k].alphaArgs[i] = MUX_0;
    for (int channel = 0; channel < 4; channel++) {
        EnvCombineUnit& unit = s.units[channel / 2];
        const bool alpha = (channel & 1) != 0;
        const uint8_t* in = mux->Channel(channel);
        const uint8_t A = in[0], B = in[1], C = in[2], D = in[3];
        uint8_t* args = alpha ? unit.alphaArgs : unit.colorArgs;
        uint32_t& op = alpha ? unit.alphaOp : unit.colorOp;
        switch (mux->channelTypes[channel]) {
        case 0:
            op = GL_REPLACE;
            args[0] = MUX_COMBINED;
            break;
        case 1:
            op = GL_REPLACE;
            args[0] = D;
            break;
        case 2:
        case 8:
            op = GL_MODULATE;
            args[0] = A;
            args[1] = C;
            break;
        case 3:
            op = GL_ADD;
            args[0] = A;
            args[1] = D;
            break;
        case 4:
        case 7:
            op = GL_SUBTRACT_ARB;
            args[0] = A;
            args[1] = B;
            break;
        case 5:
            op = GL_INTERPOLATE_ARB;
            args[0] = A;
            args[1] = C;
            args[2] = D;
            break;
        default:
            op = GL_INTERPOLATE_ARB;
            args[0] = A;
            args[1] = B;
            args[2] = C;
            break;
        }
    }
    // One unit is enough when both second-cycle channels are unused and texel 1 is not read. A
    // one-cycle mode that reads texel 1 keeps two, because UploadSetting switches off the units
    // past the count.
    s.unitCount =
        (mux->channelTypes[2] == 0 && mux->channelTypes[3] == 0 && mux->texel1Used == 0) ? 1 : 2;
    if (s.unitCount > unitCount && unitCount >= 1) s.unitCount = unitCount;
    s.units[0].textureOffset = 0;
    s.units[1].textureOffset = 1;
    SetConstantUses(s);
    return StoreSetting(s);
}

// Stamps the mode words that FindSetting compares, then turns input codes into GL sources and
// operands through the two mapping methods, which derived combiners replace. It must run before
// AppendSetting, which examines the mapped sources.
void OpenGLExtensionCombiner::MapSettingArguments(EnvCombineSetting& s) {
    s.mux0 = mux->mux0;
    s.mux1 = mux->mux1;
    for (int32_t k = 0; k < s.unitCount && k < kMaxEnvUnits; k++) {
        EnvCombineUnit& u = s.units[k];
        for (int n = 0; n < 3; n++) {
            u.colorSources[n] = u.colorOperands[n] = u.alphaSources[n] = u.alphaOperands[n] = 0;
            if (u.colorArgs[n] != kNoEnvArgument) {
                u.colorSources[n] = MapColorInputToSource(u.colorArgs[n]);
                u.colorOperands[n] = GetCombineColorOperand(u.colorArgs[n]);
            }
            if (u.alphaArgs[n] != kNoEnvArgument) {
                u.alphaSources[n] = MapAlphaInputToSource(u.alphaArgs[n]);
                u.alphaOperands[n] = GetCombineAlphaOperand(u.alphaArgs[n]);
            }
        }
    }
}

int OpenGLExtensionCombiner::AppendSetting(const EnvCombineSetting& s) {
    // The substitutions go into a copy, leaving the caller's setting as mapped. What is stored
    // already has them, so a cached setting is tied to the crossbar support known when it was
    // built.
    EnvCombineSetting stored = s;
    if (!crossbarSupported) {
        // Without the crossbar a unit reads only its own texture.
        for (int32_t k = 0; k < stored.unitCount && k < kMaxEnvUnits; k++) {
            EnvCombineUnit& u = stored.units[k];
            for (int n = 0; n < 3; n++) {
                if (IsTextureSource(u.colorSources[n])) u.colorSources[n] = GL_TEXTURE;
                if (IsTextureSource(u.alphaSources[n])) u.alphaSources[n] = GL_TEXTURE;
            }
        }
    }
    settings.push_back(stored);
    currentSetting = int(settings.size()) - 1;
    return currentSetting;
}

// Mapping and appending are separate steps so that an override can adjust the mapped sources or
// add units between them.
int OpenGLExtensionCombiner::StoreSetting(EnvCombineSetting& s) {
    MapSettingArguments(s);
    return AppendSetting(s);
}

uint32_t OpenGLExtensionCombiner::MapColorInputToSource(uint8_t code) {
    return ExtensionSource(code);
}
uint32_t OpenGLExtensionCombiner::MapAlphaInputToSource(uint8_t code) {
    return ExtensionSource(code);
}

void OpenGLExtensionCombiner::BindWhiteTextureOn(uint32_t unit) {
    if (whiteTexture_ == 0) {
        GLint previous = 0;
        // Creation binds through GL directly and not through BindUnitTexture, so the previous
        // binding is put back and the renderer's record of bound textures stays true.
        g_gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint name = 0;
        g_gl.glGenTextures(1, &name);
        static const uint32_t kWhite = 0xFFFFFFFFu;
        g_gl.glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter expects mipmaps, and this texture has a single level:
        // without a plain filter it would be incomplete and texturing would not take place.
        g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &kWhite);
        g_gl.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        whiteTexture_ = name;
    }
    openGLRenderer->BindUnitTexture(whiteTexture_, unit);
}

void OpenGLExtensionCombiner::UploadSetting(int index) {
    if (index < 0 || index >= int(settings.size())) return;
    const EnvCombineSetting& s = settings[size_t(index)];
    const uint32_t current = g_rsp.currentTile & 7;
    const bool copy = CurrentCycleType() == 2;
    // A copy cycle binds the current tile even when the mux names no texel.
    if (texel0Used || texel1Used || copy) {
        if ((texel0Used || copy) && g_tileTextures[current].textureObject != nullptr)
            openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(current), 0);
        // Texel 1 comes from the tile after the current one, wrapping from 7 to 0.
        uint32_t next = (current + 1) & 7;
        if (texel1Used && g_tileTextures[next].textureObject != nullptr)
            openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(next), 1);
    }
    for (int32_t k = 0; k < s.unitCount && k < kMaxEnvUnits; k++) {
        SelectUnit(uint32_t(k));
        openGLRenderer->SwitchTextureUnit(uint32_t(k), true);
        // A unit applies its combine function only while texturing is enabled with a complete
        // texture, so a unit without a texture of its own needs the white one.
        if (s.units[k].textureOffset < 0) BindWhiteTextureOn(uint32_t(k));
        // Selected again so that the environment calls reach unit k, whichever unit the binding
        // calls left active.
        SelectUnit(uint32_t(k));
        SetEnvMode(GL_COMBINE_ARB);
        UploadCombineUnit(s.units[k]);
    }
    // Units past the setting must be off, or the functions left from an earlier setting would
    // still change the result.
    for (int32_t k = s.unitCount; k < unitCount; k++) {
        SelectUnit(uint32_t(k));
        openGLRenderer->UnbindUnitTexture(0, uint32_t(k));
        openGLRenderer->SwitchTextureUnit(uint32_t(k), false);
    }
}

// Sends one color to all units of the setting. Primitive comes before environment, and environment
// before the LOD fraction, which is spread over all four components: 51 becomes 51 / 255 = 0.2. A
// setting that uses none of them leaves the environment color as it was.
void OpenGLExtensionCombiner::UploadConstantColor(int index) {
    if (index < 0 || index >= int(settings.size())) return;
    const EnvCombineSetting& s = settings[size_t(index)];
    float lod[4];
    const float* color = nullptr;
    if (s.usesPrim) {
        color = g_rdp.primitiveColorFloat;
    } else if (s.usesEnv) {
        color = g_rdp.environmentColorFloat;
    } else if (s.usesLodFraction) {
        float f = float(g_rdp.lodFraction) / 255.0f;
        lod[0] = lod[1] = lod[2] = lod[3] = f;
        color = lod;
    }
    if (color == nullptr) return;
    for (int32_t k = 0; k < s.unitCount && k < kMaxEnvUnits; k++) {
        SelectUnit(uint32_t(k));
        g_gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    }
}

// Constant-unit combiner.

OpenGLConstantUnitCombiner::OpenGLConstantUnitCombiner(OpenGLRenderer* owner)
    : OpenGLExtensionCombiner(owner) {
    delete mux;
    mux = new OpenGLConstantUnitMux;
}

// The environment color is read as the texture of unit 2, where UploadConstantColor binds a
// texture for it. The constant color of the units thus stays free for the primitive color.
uint32_t OpenGLConstantUnitCombiner::MapColorInputToSource(uint8_t code) {
    switch (code & MUX_MASK) {
    case MUX_ENV:
    case MUX_ENV_ALPHA:
        return GL_TEXTURE2_ARB;
    case MUX_LODFRAC:
    case MUX_PRIMLODFRAC:
        return GL_TEXTURE1_ARB;
    default:
        return ExtensionSource(code);
    }
}

uint32_t OpenGLConstantUnitCombiner::MapAlphaInputToSource(uint8_t code) {
    return MapColorInputToSource(code);
}

int OpenGLConstantUnitCombiner::StoreSetting(EnvCombineSetting& s) {
    MapSettingArguments(s);
    for (int32_t k = 0; k < s.unitCount && k < kMaxEnvUnits; k++) {
        EnvCombineUnit& u = s.units[k];
        // Tests GL sources and not input codes, so it has to follow the mapping. When all three
        // arguments would read textures, the third reads the constant color instead.
        if (IsTextureSource(u.colorSources[0]) && IsTextureSource(u.colorSources[1]) &&
            IsTextureSource(u.colorSources[2]))
            u.colorSources[2] = GL_CONSTANT_ARB;
        if (IsTextureSource(u.alphaSources[0]) && IsTextureSource(u.alphaSources[1]) &&
            IsTextureSource(u.alphaSources[2]))
            u.alphaSources[2] = GL_CONSTANT_ARB;
    }
    const int32_t limit = unitCount < kMaxEnvUnits ? unitCount : kMaxEnvUnits;
    int passes = (s.usesEnv ? 1 : 0) + (s.usesLodFraction ? 1 : 0);
    // Adds one unit for the environment color and one for the LOD fraction, as far as the limit
    // allows. A setting of 2 units that uses both grows to 4, or stops at 3 when only three units
    // exist. The added units hand on the previous result unchanged, and being counted keeps
    // UploadSetting from switching them off.
    for (int p = 0; p < passes && s.unitCount < limit; p++) {
        EnvCombineUnit& u = s.units[s.unitCount];
        for (int n = 0; n < 3; n++) {
            u.colorArgs[n] = u.alphaArgs[n] = kNoEnvArgument;
            u.colorSources[n] = u.colorOperands[n] = u.alphaSources[n] = u.alphaOperands[n] = 0;
        }
        u.colorOp = u.alphaOp = GL_REPLACE;
        u.colorArgs[0] = u.alphaArgs[0] = MUX_COMBINED;
        u.colorSources[0] = u.alphaSources[0] = GL_PREVIOUS_ARB;
        u.colorOperands[0] = GL_SRC_COLOR;
        u.alphaOperands[0] = GL_SRC_ALPHA;
        u.textureOffset = -2; // samples a constant texture
        s.unitCount++;
    }
    return AppendSetting(s);
}

void OpenGLConstantUnitCombiner::UploadConstantColor(int index) {
    if (index < 0 || index >= int(settings.size())) return;
    const EnvCombineSetting& s = settings[size_t(index)];
    const uint32_t current = g_rsp.currentTile & 7;
    // The primitive color goes to every available unit, not just to those the setting counts.
    if (s.usesPrim) {
        for (int32_t k = 0; k < unitCount && k < kMaxEnvUnits; k++) {
            SelectUnit(uint32_t(k));
            g_gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, g_rdp.primitiveColorFloat);
        }
    }
    auto bindConstant = [&](uint8_t code, uint32_t unit) {
        SelectUnit(unit);
        openGLRenderer->SwitchTextureUnit(unit, true);
        CachedTexture* entry = g_textureCache.ConstantEntryForInput(code);
        uint32_t tile = (current + unit) % 7;
        // Without a cached constant texture the unit is enabled but its binding is left alone.
        if (entry != nullptr && entry->deviceTexture != nullptr) {
            renderer->BindTileTexture(tile, entry->deviceTexture, 4, 4, entry);
            renderer->ComputeTileAddressModes(tile);
            // The unit samples the constant texture itself.
            openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(tile), unit);
        }
    };
    if (s.usesEnv && unitCount > 2) bindConstant(MUX_ENV, 2);
    // The LOD fraction takes the unit after the environment color: unit 3 when that is in use,
    // else unit 2.
    const uint32_t lodUnit = s.usesEnv ? 3 : 2;
    if (int32_t(lodUnit) >= unitCount) return;
    if (s.usesLodFraction) {
        bindConstant(MUX_LODFRAC, lodUnit);
    } else {
        // With no LOD fraction the unit is switched off and its tile mapping cleared, so that a
        // constant bound for an earlier setting does not linger. Only the multitexture renderer
        // keeps such mappings, hence the cast.
        SelectUnit(lodUnit);
        openGLRenderer->SwitchTextureUnit(lodUnit, false);
        if (auto* multi = dynamic_cast<OpenGLMultitextureRenderer*>(openGLRenderer))
            multi->SetUnitTileMapping(-1, lodUnit);
    }
}

// Staged combiner.

OpenGLStagedCombiner::OpenGLStagedCombiner(OpenGLRenderer* owner) : OpenGLExtensionCombiner(owner) {
    delete mux;
    mux = new StageMux;
    // The builder gets the address of the member pointer and not the mux itself, so it follows the
    // pointer if the mux is replaced. This object must therefore stay where it is in memory while
    // the builder is used.
    builder.mux = &mux;
}

OpenGLStagedCombiner::~OpenGLStagedCombiner() {}

bool OpenGLStagedCombiner::InitializeDevice() {
    // Has to come first: the stage limit and the capability table below are copied from what it
    // detects.
    OpenGLExtensionCombiner::InitializeDevice();
    builder.maxStages = unitCount;
    // Entry 8 is read back in BuildSetting to decide whether multiply-adds have to be lowered.
    const uint8_t caps[9] = {envAddSupported,  blendSubtractSupported, 1, 1, 1, 1, 1, 1,
                             combine3Supported};
    for (int i = 0; i < 9; i++)
        builder.capabilities[i] = caps[i];
    return true;
}

uint32_t OpenGLStagedCombiner::MapColorInputToSource(uint8_t code) {
    return ExtensionSource(code);
}
uint32_t OpenGLStagedCombiner::MapAlphaInputToSource(uint8_t code) {
    return ExtensionSource(code);
}

namespace {
uint32_t StageFunction(int32_t op) {
    switch (op) {
    case 0:
        return GL_REPLACE;
    case 1:
        return GL_MODULATE;
    case 2:
        return GL_ADD;
    case 3:
        return GL_SUBTRACT_ARB;
    case 10:
        return GL_MODULATE_ADD_ATI;
    default:
        // Operations 4 to 9 all become interpolation and differ only in their arguments; an
        // unknown number falls back to passing on argument 0.
        return (op >= 4 && op <= 9) ? GL_INTERPOLATE_ARB : GL_REPLACE;
    }
}

uint8_t StageArgument(int32_t arg) {
    // The range is checked before narrowing, since 256 would otherwise turn into 0, the code of
    // the ZERO input.
    return arg < 0 || arg > 0xFF ? kNoEnvArgument : uint8_t(arg);
}

// Without combine3 a multiply-add becomes a modulate or an add.
uint32_t LowerModulateAdd(uint32_t function, uint8_t* args) {
    if (function != GL_MODULATE_ADD_ATI) return function;
    if ((args[0] & MUX_MASK) != (args[2] & MUX_MASK)) return GL_MODULATE;
    if (args[0] & MUX_COMPLEMENT) {
        args[0] &= uint8_t(~MUX_COMPLEMENT);
        return GL_ADD;
    }
    return GL_MODULATE;
}
} // namespace

// The builder keeps its own records beside the settings, so a record may already exist for a mode
// that has no setting yet. Each stage of the record becomes one unit, up to both the array limit
// and the units available.
int OpenGLStagedCombiner::BuildSetting() {
    int index = builder.Find();
    if (index < 0) index = builder.Build();
    EnvCombineSetting s = MakeEmptyEnvCombineSetting();
    // An index outside the records leaves the setting empty with no units. It is still stored
    // under the mode words, so the build is not tried again for each draw, and uploading it
    // switches every unit off.
    if (index >= 0 && index < int(builder.records.size())) {
        const GeneratedCombiner& record = builder.records[size_t(index)];
        int32_t count = record.stageCount;
        if (count > kMaxEnvUnits) count = kMaxEnvUnits;
        if (count > unitCount) count = unitCount;
        for (int32_t k = 0; k < count; k++) {
            const CombineStage& stage = record.stages[k];
            EnvCombineUnit& u = s.units[k];
            for (int n = 0; n < 3; n++) {
                u.colorArgs[n] = StageArgument(stage.colorOp.args[n]);
                u.alphaArgs[n] = StageArgument(stage.alphaOp.args[n]);
            }
            u.colorOp = StageFunction(stage.colorOp.op);
            u.alphaOp = StageFunction(stage.alphaOp.op);
            // Runs after the arguments are converted, because lowering may clear the complement
            // flag of the first one in place.
            if (builder.capabilities[8] == 0) {
                u.colorOp = LowerModulateAdd(u.colorOp, u.colorArgs);
                u.alphaOp = LowerModulateAdd(u.alphaOp, u.alphaArgs);
            }
            // The stage chooses its texture, so here any unit can sample the current tile or a
            // later one, unlike the fixed units 0 and 1 of the extension combiner.
            u.textureOffset = stage.textureIndex;
        }
        s.unitCount = count;
    }
    SetConstantUses(s);
    return StoreSetting(s);
}

// Differs from the extension combiner in binding by each unit's own texture offset and in telling
// a multitexture renderer which tile the unit samples.
void OpenGLStagedCombiner::UploadSetting(int index) {
    if (index < 0 || index >= int(settings.size())) return;
    const EnvCombineSetting& s = settings[size_t(index)];
    auto* multi = dynamic_cast<OpenGLMultitextureRenderer*>(openGLRenderer);
    const uint32_t current = g_rsp.currentTile & 7;
    for (int32_t k = 0; k < s.unitCount && k < kMaxEnvUnits; k++) {
        const EnvCombineUnit& u = s.units[k];
        SelectUnit(uint32_t(k));
        if (multi != nullptr) multi->SetUnitTileMapping(u.textureOffset, uint32_t(k));
        openGLRenderer->SwitchTextureUnit(uint32_t(k), true);
        // The tile wraps at 8: current tile 7 with offset 1 gives tile 0. For a negative offset
        // the value is meaningless, and the test below keeps it from being used.
        uint32_t tile = (current + uint32_t(u.textureOffset)) & 7;
        // A unit that should sample a tile without a texture object keeps its present binding; the
        // white texture is only for units with a negative offset.
        if (u.textureOffset >= 0 && g_tileTextures[tile].textureObject != nullptr)
            openGLRenderer->BindUnitTexture(OpenGLRenderer::TileTextureName(tile), uint32_t(k));
        else if (u.textureOffset < 0)
            BindWhiteTextureOn(uint32_t(k));
        SelectUnit(uint32_t(k));
        SetEnvMode(GL_COMBINE_ARB);
        UploadCombineUnit(u);
    }
    // Clears the tile mapping along with the unit, so the renderer does not go on treating a
    // switched-off unit as sampling a tile.
    for (int32_t k = s.unitCount; k < unitCount; k++) {
        SelectUnit(uint32_t(k));
        openGLRenderer->SwitchTextureUnit(uint32_t(k), false);
        if (multi != nullptr) multi->SetUnitTileMapping(-1, uint32_t(k));
    }
}

void OpenGLStagedCombiner::UploadConstantColor(int index) {
    OpenGLExtensionCombiner::UploadConstantColor(index);
}
