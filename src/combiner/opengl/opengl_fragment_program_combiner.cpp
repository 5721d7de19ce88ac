/*
 * Draws combiner modes through ARB fragment programs generated from the mux, with the parent's
 * texture-environment settings as fallback. For each draw, ApplyMuxCombiner looks up the mux and
 * fog state in programs, builds an entry if none matches, sends the constants and binds the
 * result. An entry holds either a compiled program or, when its text was rejected, the index of an
 * environment setting. Without fragment program support the mode methods defer to the parent, so
 * currentSetting indexes programs only when support is present. InitializeDevice decides this and
 * has to run before drawing.
 */
#include "combiner/opengl/opengl_fragment_program_combiner.h"

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "backend/opengl/opengl_renderer.h"
#include "combiner/fragment_program_text.h"
#include "dlist/rdp_state.h"
#include "render/render.h"
#include "shell/messages.h"

namespace {

// Errors left by earlier calls; bounded, as a lost context may report one forever.
void ClearGlErrors() {
    // The condition does the work: each glGetError call removes one recorded error, until none is
    // left or 32 have been read.
    for (int i = 0; i < 32 && g_gl.glGetError() != GL_NO_ERROR; i++) {
    }
}

void SetEnvParameter(GLuint index, const float* value) {
    glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, index, value);
}

// Fills all four components, so a program reads the same scalar whichever component it selects.
void SetEnvParameter(GLuint index, float all) {
    const float value[4] = {all, all, all, all};
    SetEnvParameter(index, value);
}

} // namespace

OpenGLFragmentProgramCombiner::OpenGLFragmentProgramCombiner(OpenGLRenderer* owner)
    : OpenGLExtensionCombiner(owner) {
    // The parent constructor leaves a mux of its own kind, which this class owns and has to free
    // before replacing it.
    delete mux;
    mux = new ShaderMux;
}

OpenGLFragmentProgramCombiner::~OpenGLFragmentProgramCombiner() {
    // Deleting programs needs a live context, and the entry point stays null where the extension
    // was never loaded.
    if (glDeleteProgramsARB != nullptr && GetOpenGLGraphicsContext() != nullptr) {
        for (const FragmentProgramEntry& entry : programs) {
            if (entry.programId == 0) continue;
            GLuint name = entry.programId;
            glDeleteProgramsARB(1, &name);
        }
    }
    programs.clear();
}

bool OpenGLFragmentProgramCombiner::InitializeDevice() {
    if (!OpenGLExtensionCombiner::InitializeDevice()) return false;
    // Later methods call these entry points without null checks and rely on this flag alone.
    fragmentProgramSupported = HasContextExtension("GL_ARB_fragment_program") &&
                               glGenProgramsARB != nullptr && glBindProgramARB != nullptr &&
                               glProgramStringARB != nullptr && glDeleteProgramsARB != nullptr &&
                               glProgramEnvParameter4fvARB != nullptr;
    if (!fragmentProgramSupported) {
        // Every mode takes the extension combiner's path: prepare modes as it does.
        delete mux;
        mux = new OpenGLExtensionMux;
    }
    return true;
}

// An enabled fragment program overrides the texture environment, so the fixed-function paths
// switch it off first. The guard avoids a GL error for an enum that is unknown without the
// extension.
void OpenGLFragmentProgramCombiner::DisableFragmentProgram() {
    if (fragmentProgramSupported) g_gl.glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

void OpenGLFragmentProgramCombiner::PrepareTextureDraw(uint32_t tile) {
    DisableFragmentProgram();
    OpenGLBasicCombiner::PrepareTextureDraw(tile);
}

void OpenGLFragmentProgramCombiner::ApplyNormalCombiner() {
    DisableFragmentProgram();
    OpenGLBasicCombiner::ApplyNormalCombiner();
}

void OpenGLFragmentProgramCombiner::ApplyCopyCycle() {
    DisableFragmentProgram();
    OpenGLBasicCombiner::ApplyCopyCycle();
}

void OpenGLFragmentProgramCombiner::ApplyFillCycle() {
    DisableFragmentProgram();
    OpenGLExtensionCombiner::ApplyFillCycle();
}

void OpenGLFragmentProgramCombiner::GenerateProgramText() {
    GenerateFragmentProgramText(*mux, FragmentProgramFogEnabled(), g_fragmentProgramText);
}

// Prepares the same mode a second time in the form the parent expects, since this class's own mux
// is a ShaderMux.
int OpenGLFragmentProgramCombiner::BuildEnvironmentSetting() {
    OpenGLExtensionMux prepared;
    prepared.Decode(mux->mux0, mux->mux1);
    for (int32_t& type : prepared.channelTypes)
        type = CM_FMT_TYPE_NOT_CLASSIFIED;
    prepared.ApplyGameFixes();
    prepared.Simplify();
    if (stageCount > 1) prepared.SplitIntoTwoCycles();
    CombinerMux* own = mux;
    // The parent reads the mode through the mux member. The local object dies on return, so the
    // pointer has to be restored before then.
    mux = &prepared;
    const int index = OpenGLExtensionCombiner::BuildSetting();
    mux = own;
    return index;
}

int OpenGLFragmentProgramCombiner::BuildSetting() {
    if (!fragmentProgramSupported) return OpenGLExtensionCombiner::BuildSetting();
    // Starts with neither a program nor an environment setting; one of the two branches below
    // supplies it.
    FragmentProgramEntry entry{mux->mux0, mux->mux1, uint8_t(FragmentProgramFogEnabled()), 0, -1};
    GenerateProgramText();
    GLuint name = 0;
    glGenProgramsARB(1, &name);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
    // Without this, an error from an earlier call could be taken for a rejection of this program.
    ClearGlErrors();
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                       GLsizei(g_fragmentProgramText.size()), g_fragmentProgramText.c_str());
    const GLenum error = g_gl.glGetError();
    GLint position = -1;
    // GL reports -1 here when the program text was accepted.
    g_gl.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (error != GL_NO_ERROR && position >= 0) {
        const char* message =
            reinterpret_cast<const char*>(g_gl.glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        EmitDebugTrace("Fragment program rejected at %d: %s\n%s", int(position),
                       message != nullptr ? message : "", g_fragmentProgramText.c_str());
        g_gl.glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDeleteProgramsARB(1, &name);
        // The mode keeps a texture-environment setting and is not compiled again.
        entry.environmentSetting = BuildEnvironmentSetting();
    } else {
        g_gl.glEnable(GL_FRAGMENT_PROGRAM_ARB);
        entry.programId = name;
    }
    programs.push_back(entry);
    // Set after the fallback build, because here the index must refer to programs and not to the
    // parent's settings.
    currentSetting = int(programs.size()) - 1;
    return currentSetting;
}

// The same mux with fog on and with fog off occupies two entries. Rejected modes match as well,
// which keeps them from being compiled again.
int OpenGLFragmentProgramCombiner::FindSetting() {
    if (!fragmentProgramSupported) return OpenGLExtensionCombiner::FindSetting();
    const uint8_t fog = FragmentProgramFogEnabled();
    for (size_t i = 0; i < programs.size(); i++) {
        const FragmentProgramEntry& e = programs[i];
        if (e.mux0 == mux->mux0 && e.mux1 == mux->mux1 && e.fogEnabled == fog) return int(i);
    }
    return -1;
}

void OpenGLFragmentProgramCombiner::UploadSetting(int index) {
    if (!fragmentProgramSupported) return OpenGLExtensionCombiner::UploadSetting(index);
    if (index < 0 || index >= int(programs.size())) return;
    const FragmentProgramEntry& e = programs[size_t(index)];
    if (e.programId == 0) {
        g_gl.glDisable(GL_FRAGMENT_PROGRAM_ARB);
        // The entry's own index means nothing to the parent, so the stored environment setting is
        // passed instead.
        OpenGLExtensionCombiner::UploadSetting(e.environmentSetting);
        return;
    }
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, e.programId);
    g_gl.glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

void OpenGLFragmentProgramCombiner::UploadConstantColor(int index) {
    if (!fragmentProgramSupported) return OpenGLExtensionCombiner::UploadConstantColor(index);
    if (index < 0 || index >= int(programs.size())) return;
    const FragmentProgramEntry& e = programs[size_t(index)];
    if (e.programId == 0) return OpenGLExtensionCombiner::UploadConstantColor(e.environmentSetting);
    // Environment parameters are shared by all fragment programs and survive a bind, so they can
    // be sent before UploadSetting selects the program.
    SetEnvParameter(1, g_rdp.environmentColorFloat);
    SetEnvParameter(2, g_rdp.primitiveColorFloat);
    // Scales a byte to 0..1: a fraction of 51 becomes 0.2 in all four components.
    SetEnvParameter(3, float(g_rdp.lodFraction) / 255.0f);
    SetEnvParameter(4, float(g_rdp.primitiveLodFraction) / 255.0f);
    SetEnvParameter(0, 0.0f);
    SetEnvParameter(6, 1.0f);
}

void OpenGLFragmentProgramCombiner::ApplyMuxCombiner() {
    if (!fragmentProgramSupported) return OpenGLExtensionCombiner::ApplyMuxCombiner();
    openGLRenderer->EnableMultitexture();
    const uint8_t fog = FragmentProgramFogEnabled();
    bool changed = false;
    // The fog state picks the program as much as the mode does.
    if (mux->mux0 != cachedMux0 || mux->mux1 != cachedMux1 || fog != cachedFog_ ||
        currentSetting < 0) {
        // A negative currentSetting forces this lookup on the first draw, when a mux of zeros
        // would otherwise match the initial cache.
        currentSetting = FindSetting();
        if (currentSetting == -1) currentSetting = BuildSetting();
        cachedMux0 = mux->mux0;
        cachedMux1 = mux->mux1;
        cachedFog_ = fog;
        changed = true;
    }
    // The constants at every draw: the LOD fraction follows the vertices.
    UploadConstantColor(currentSetting);
    if (MustSendWholeState() || changed) UploadSetting(currentSetting);
    renderer->ApplyTileAddressModes();
    // Only marks the changes as handled; the constants were sent above whatever these flags said.
    if (MustSendWholeState() || changed || g_texturesChanged || g_primEnvColorChanged) {
        g_texturesChanged = 0;
        g_primEnvColorChanged = 0;
    }
}
