/*
 * Replaces OpenGL for the combiner tests: while a recorder lives, the g_gl table and the extension
 * pointers lead to functions that write calls as lines of text and draw nothing. These functions
 * carry no state of their own and reach the recorder through the static current, so one recorder
 * is in charge at a time. The constructor installs the table and the multitexture pointers, the
 * two Install methods add further pointers on request, and the destructor undoes it all. The
 * answers to glIsEnabled, glGetError and the program error position come from the recorder's
 * fields. Tests compare whole lines, so changing a format here breaks their expectations.
 */
#include "opengl_gl_recorder.h"

#include <cstdarg>
#include <cstdio>

// Null while no recorder exists; the functions below test it before use.
OpenGLCallRecorder* OpenGLCallRecorder::current = nullptr;

namespace {

// The attribute stands on a separate declaration because GCC does not take it after the declarator
// of a definition. It has the arguments checked against the format string.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    if (OpenGLCallRecorder::current == nullptr) return;
    // Longer lines are cut to 255 characters and stay terminated.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OpenGLCallRecorder::current->calls.push_back(text);
}

// Programs and textures draw from the same counter, which is not reset between recorders. Names
// are therefore distinct across tests and not 0, and a test has to read them from the log or the
// combiner.
GLuint g_nextName = 100;

// Units are logged as an index: GL_TEXTURE1_ARB appears as 1.
void APIENTRY RecActiveTexture(GLenum unit) {
    Log("glActiveTextureARB %u", unit - GL_TEXTURE0_ARB);
}
void APIENTRY RecClientActiveTexture(GLenum unit) {
    Log("glClientActiveTextureARB %u", unit - GL_TEXTURE0_ARB);
}
void APIENTRY RecMultiTexCoord2f(GLenum unit, GLfloat u, GLfloat v) {
    Log("glMultiTexCoord2fARB %u %g %g", unit - GL_TEXTURE0_ARB, u, v);
}
void APIENTRY RecMultiTexCoord2fv(GLenum unit, const GLfloat* uv) {
    Log("glMultiTexCoord2fvARB %u %g %g", unit - GL_TEXTURE0_ARB, uv[0], uv[1]);
}

// All n names are handed out but the first alone is logged, so n must be at least 1.
void APIENTRY RecGenPrograms(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; i++)
        names[i] = g_nextName++;
    Log("glGenProgramsARB %u", names[0]);
}
void APIENTRY RecBindProgram(GLenum, GLuint name) {
    Log("glBindProgramARB %u", name);
}
void APIENTRY RecProgramString(GLenum, GLenum, GLsizei length, const void* text) {
    // The line carries the length, and the text is kept whole in programTexts, where the line
    // limit does not cut it.
    Log("glProgramStringARB %d", int(length));
    OpenGLCallRecorder* r = OpenGLCallRecorder::current;
    if (r == nullptr) return;
    // The text is copied by length, so it need not end in a null.
    r->programTexts.emplace_back(static_cast<const char*>(text), size_t(length));
    // A program "rejected" at a position raises the error a driver would.
    if (r->programErrorPosition >= 0) r->pendingErrors.push_back(GL_INVALID_OPERATION);
}
// Of several names, the first is logged; a combiner that deletes one per call shows them all.
void APIENTRY RecDeletePrograms(GLsizei, const GLuint* names) {
    Log("glDeleteProgramsARB %u", names[0]);
}
// %g rounds to six significant digits, so the float nearest 51 / 255 reads 0.2 and a whole 1 has
// no decimals.
void APIENTRY RecProgramEnvParameter(GLenum, GLuint index, const GLfloat* v) {
    Log("glProgramEnvParameter4fvARB %u %g %g %g %g", index, v[0], v[1], v[2], v[3]);
}

void APIENTRY RecCombinerParameterfv(GLenum p, const GLfloat* v) {
    Log("glCombinerParameterfvNV 0x%X %g %g %g %g", p, v[0], v[1], v[2], v[3]);
}
void APIENTRY RecCombinerParameteri(GLenum p, GLint v) {
    Log("glCombinerParameteriNV 0x%X %d", p, v);
}
// Enumerants are written in hex in argument order, and zero appears as 0x0.
void APIENTRY RecCombinerInput(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                               GLenum mapping, GLenum component) {
    Log("glCombinerInputNV 0x%X 0x%X 0x%X 0x%X 0x%X 0x%X", stage, portion, variable, input, mapping,
        component);
}
void APIENTRY RecCombinerOutput(GLenum stage, GLenum portion, GLenum ab, GLenum cd, GLenum sum,
                                GLenum scale, GLenum bias, GLboolean abDot, GLboolean cdDot,
                                GLboolean muxSum) {
    Log("glCombinerOutputNV 0x%X 0x%X 0x%X 0x%X 0x%X 0x%X 0x%X %d %d %d", stage, portion, ab, cd,
        sum, scale, bias, abDot, cdDot, muxSum);
}
void APIENTRY RecFinalCombinerInput(GLenum variable, GLenum input, GLenum mapping,
                                    GLenum component) {
    Log("glFinalCombinerInputNV 0x%X 0x%X 0x%X 0x%X", variable, input, mapping, component);
}

OpenGLFunctions MakeRecordingTable() {
    // Starting from the system table keeps a usable pointer in each entry that is not replaced
    // below.
    OpenGLFunctions t = GetSystemOpenGLFunctions();
    // Besides logging, this keeps the enabled set current, so code that asks glIsEnabled gets the
    // answer a context would give.
    t.glEnable = [](GLenum c) {
        Log("glEnable 0x%X", c);
        if (OpenGLCallRecorder::current) OpenGLCallRecorder::current->enabled.insert(c);
    };
    t.glDisable = [](GLenum c) {
        Log("glDisable 0x%X", c);
        if (OpenGLCallRecorder::current) OpenGLCallRecorder::current->enabled.erase(c);
    };
    t.glIsEnabled = [](GLenum c) -> GLboolean {
        return OpenGLCallRecorder::current && OpenGLCallRecorder::current->enabled.count(c)
                   ? GL_TRUE
                   : GL_FALSE;
    };
    // Errors leave the queue in the order they were put in, one per call, so a loop that drains
    // them comes to an end.
    t.glGetError = []() -> GLenum {
        OpenGLCallRecorder* r = OpenGLCallRecorder::current;
        if (r == nullptr || r->pendingErrors.empty()) return GL_NO_ERROR;
        const GLenum e = r->pendingErrors.front();
        r->pendingErrors.erase(r->pendingErrors.begin());
        return e;
    };
    t.glBlendFunc = [](GLenum s, GLenum d) { Log("glBlendFunc 0x%X 0x%X", s, d); };
    t.glBindTexture = [](GLenum, GLuint n) { Log("glBindTexture %u", n); };
    // No name is logged here, unlike for programs.
    t.glGenTextures = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; i++)
            names[i] = g_nextName++;
        Log("glGenTextures");
    };
    t.glDeleteTextures = [](GLsizei, const GLuint* names) { Log("glDeleteTextures %u", names[0]); };
    t.glTexParameteri = [](GLenum, GLenum p, GLint v) {
        Log("glTexParameteri 0x%X 0x%X", p, unsigned(v));
    };
    t.glTexImage2D = [](GLenum, GLint, GLint f, GLsizei w, GLsizei h, GLint, GLenum, GLenum,
                        const void*) { Log("glTexImage2D 0x%X %d %d", unsigned(f), w, h); };
    t.glTexEnvi = [](GLenum, GLenum p, GLint v) { Log("glTexEnvi 0x%X 0x%X", p, unsigned(v)); };
    t.glTexEnvfv = [](GLenum, GLenum p, const GLfloat* v) {
        Log("glTexEnvfv 0x%X %g %g %g %g", p, v[0], v[1], v[2], v[3]);
    };
    t.glClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        Log("glClearColor %g %g %g %g", r, g, b, a);
    };
    t.glClearDepth = [](GLclampd d) { Log("glClearDepth %g", d); };
    t.glClear = [](GLbitfield m) { Log("glClear 0x%X", m); };
    t.glFlush = [] { Log("glFlush"); };
    t.glDepthMask = [](GLboolean on) { Log("glDepthMask %d", on); };
    t.glMatrixMode = [](GLenum m) { Log("glMatrixMode 0x%X", m); };
    t.glLoadIdentity = [] { Log("glLoadIdentity"); };
    t.glOrtho = [](GLdouble l, GLdouble r, GLdouble b, GLdouble tp, GLdouble, GLdouble) {
        Log("glOrtho %g %g %g %g", l, r, b, tp);
    };
    t.glViewport = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        Log("glViewport %d %d %d %d", x, y, w, h);
    };
    t.glScissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        Log("glScissor %d %d %d %d", x, y, w, h);
    };
    // The reference value has four fixed decimals, so one half reads 0.5000 where %g would give
    // 0.5.
    t.glAlphaFunc = [](GLenum f, GLclampf r) { Log("glAlphaFunc 0x%X %.4f", f, r); };
    t.glPolygonOffset = [](GLfloat f, GLfloat u) { Log("glPolygonOffset %g %g", f, u); };
    // Four texture units are reported, and the error position is the one the test has set, with -1
    // for no error. Any other query gets a single 0, so a query that returns several values has
    // just its first written.
    t.glGetIntegerv = [](GLenum p, GLint* v) {
        if (p == GL_MAX_TEXTURE_UNITS_ARB)
            *v = 4;
        else if (p == GL_PROGRAM_ERROR_POSITION_ARB)
            *v = OpenGLCallRecorder::current ? OpenGLCallRecorder::current->programErrorPosition
                                             : -1;
        else
            *v = 0;
    };
    t.glDrawElements = [](GLenum m, GLsizei n, GLenum, const void*) {
        Log("glDrawElements 0x%X %d", m, n);
    };
    t.glBegin = [](GLenum m) { Log("glBegin 0x%X", m); };
    t.glEnd = [] { Log("glEnd"); };
    t.glVertex3f = [](GLfloat x, GLfloat y, GLfloat z) { Log("glVertex3f %g %g %g", x, y, z); };
    t.glVertex4f = [](GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
        Log("glVertex4f %g %g %g %g", x, y, z, w);
    };
    t.glColor4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
        Log("glColor4f %g %g %g %g", r, g, b, a);
    };
    t.glTexCoord2f = [](GLfloat u, GLfloat v) { Log("glTexCoord2f %g %g", u, v); };
    t.glFogfv = [](GLenum p, const GLfloat*) { Log("glFogfv 0x%X", p); };
    t.glFogf = [](GLenum p, GLfloat v) { Log("glFogf 0x%X %g", p, v); };
    t.glShadeModel = [](GLenum m) { Log("glShadeModel 0x%X", m); };
    t.glCullFace = [](GLenum m) { Log("glCullFace 0x%X", m); };
    t.glPolygonMode = [](GLenum, GLenum m) { Log("glPolygonMode 0x%X", m); };
    // Each string query gets null, the extension and version strings included.
    t.glGetString = [](GLenum) -> const GLubyte* { return nullptr; };
    // Client-array calls are harmless to drop.
    t.glVertexPointer = [](GLint, GLenum, GLsizei, const void*) {};
    t.glTexCoordPointer = [](GLint, GLenum, GLsizei, const void*) {};
    t.glColorPointer = [](GLint, GLenum, GLsizei, const void*) {};
    t.glEnableClientState = [](GLenum) {};
    t.glDisableClientState = [](GLenum) {};
    // These two leave no trace in the log either, so a test cannot check them.
    t.glFogi = [](GLenum, GLint) {};
    t.glHint = [](GLenum, GLenum) {};
    return t;
}

} // namespace

OpenGLCallRecorder::OpenGLCallRecorder() {
    // The constructor takes over current without looking at its old value, so a second recorder
    // would receive the calls of both.
    current = this;
    g_gl = MakeRecordingTable();
    // The multitexture pointers come with each recorder. The program and register-combiner ones
    // are separate so that a test can list an extension without giving it entry points.
    glActiveTextureARB = &RecActiveTexture;
    glClientActiveTextureARB = &RecClientActiveTexture;
    glMultiTexCoord2fARB = &RecMultiTexCoord2f;
    glMultiTexCoord2fvARB = &RecMultiTexCoord2fv;
}

// The table and the pointers go back before current is cleared, so later tests reach the system's
// OpenGL again.
OpenGLCallRecorder::~OpenGLCallRecorder() {
    g_gl = GetSystemOpenGLFunctions();
    ResetOpenGLEntryPoints();
    current = nullptr;
}

void OpenGLCallRecorder::InstallProgramEntryPoints() {
    glGenProgramsARB = &RecGenPrograms;
    glBindProgramARB = &RecBindProgram;
    glProgramStringARB = &RecProgramString;
    glDeleteProgramsARB = &RecDeletePrograms;
    glProgramEnvParameter4fvARB = &RecProgramEnvParameter;
}

void OpenGLCallRecorder::InstallRegisterCombinerEntryPoints() {
    glCombinerParameterfvNV = &RecCombinerParameterfv;
    glCombinerParameteriNV = &RecCombinerParameteri;
    glCombinerInputNV = &RecCombinerInput;
    glCombinerOutputNV = &RecCombinerOutput;
    glFinalCombinerInputNV = &RecFinalCombinerInput;
}

// Matches by prefix: "glTexEnv" counts both glTexEnvi and glTexEnvfv, and "glBindProgramARB 10"
// would count program 100 too. Lines shorter than the prefix do not match.
int OpenGLCallRecorder::Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
        n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The whole line has to be equal, arguments included.
bool OpenGLCallRecorder::Has(const std::string& call) const {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}
