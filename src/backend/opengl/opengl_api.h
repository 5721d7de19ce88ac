// OpenGL access of the back end: the process-wide extension entry points, the
// loader that fills them, and the table through which every OpenGL 1.1 call of
// the context, renderers, combiners, blender and textures goes (tests swap it).
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include "backend/opengl/opengl_entry_point_list.h"

using OpenGLProc = void(APIENTRY*)();

// Turns a list row into a declaration, for example extern PFNGLBLENDCOLOREXTPROC glBlendColorEXT;.
// The pointers carry the same names as the real functions, so callers use ordinary call syntax.
// For that reason GL_GLEXT_PROTOTYPES and WGL_WGLEXT_PROTOTYPES must stay undefined before the
// headers above: with them, glext.h and wglext.h would declare functions of the same names and the
// declarations would conflict.
#define VANT_DECLARE_ENTRY_POINT(type, name) extern type name;
// This expansion has to follow the GL headers and OpenGLProc, because the list names its types
// only as macro text and they are resolved here. The matching definitions come from the same list,
// so a new row is declared, defined and cleared by Reset without further edits. A declared pointer
// may still be null, and calling it before a successful lookup is a call through null.
VANT_ALL_GL_ENTRY_POINTS(VANT_DECLARE_ENTRY_POINT)
#undef VANT_DECLARE_ENTRY_POINT

// Looks an entry point up by name (wglGetProcAddress unless a test installs another).
using OpenGLProcLookup = void* (*)(const char* name);
// Install the replacement before loading entry points, since nothing is fetched again when the
// lookup changes. The replacement receives the plain function name and may answer a miss with null
// or with one of the small sentinel values, which LookUpOpenGLProc filters for any installed
// function. The setting is process-wide, so a test that installs its own lookup has to pass
// nullptr afterwards to keep it from reaching later code.
void SetOpenGLProcLookup(OpenGLProcLookup lookup); // nullptr: wglGetProcAddress
// The lookup result; the small sentinel values some drivers return for a miss become null.
void* LookUpOpenGLProc(const char* name);

// 1 when the extension name is known and all its entry points were found, else 0.
int LoadOpenGLExtensionEntryPoints(const char* extensionName);
// Nulls every entry point (tests).
void ResetOpenGLEntryPoints();

// The OpenGL 1.1 calls, as plain function pointers.
#define VANT_GL_CORE_FUNCTIONS(X)                                                                   \
    X(void, glEnable, (GLenum cap), (cap))                                                          \
    X(void, glDisable, (GLenum cap), (cap))                                                         \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                                  \
    X(void, glBlendFunc, (GLenum s, GLenum d), (s, d))                                              \
    X(void, glBindTexture, (GLenum target, GLuint name), (target, name))                            \
    X(void, glGenTextures, (GLsizei n, GLuint * names), (n, names))                                 \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))                         \
    X(void, glTexParameteri, (GLenum target, GLenum p, GLint v), (target, p, v))                    \
    X(void, glTexImage2D,                                                                           \
      (GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fm, GLenum ty,             \
       const void* px),                                                                             \
      (t, l, f, w, h, b, fm, ty, px))                                                               \
    X(void, glTexEnvi, (GLenum target, GLenum p, GLint v), (target, p, v))                          \
    X(void, glTexEnvfv, (GLenum target, GLenum p, const GLfloat* v), (target, p, v))                \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))               \
    X(void, glClearDepth, (GLclampd d), (d))                                                        \
    X(void, glClear, (GLbitfield mask), (mask))                                                     \
    X(void, glFlush, (), ())                                                                        \
    X(void, glDepthMask, (GLboolean on), (on))                                                      \
    X(void, glDepthFunc, (GLenum f), (f))                                                           \
    X(void, glDepthRange, (GLclampd n, GLclampd f), (n, f))                                         \
    X(void, glMatrixMode, (GLenum m), (m))                                                          \
    X(void, glLoadIdentity, (), ())                                                                 \
    X(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),      \
      (l, r, b, t, n, f))                                                                           \
    X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                     \
    X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                      \
    X(void, glShadeModel, (GLenum m), (m))                                                          \
    X(void, glFrontFace, (GLenum m), (m))                                                           \
    X(void, glCullFace, (GLenum m), (m))                                                            \
    X(void, glHint, (GLenum t, GLenum m), (t, m))                                                   \
    X(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))                                            \
    X(void, glPolygonMode, (GLenum f, GLenum m), (f, m))                                            \
    X(void, glPolygonOffset, (GLfloat f, GLfloat u), (f, u))                                        \
    X(void, glFogf, (GLenum p, GLfloat v), (p, v))                                                  \
    X(void, glFogi, (GLenum p, GLint v), (p, v))                                                    \
    X(void, glFogfv, (GLenum p, const GLfloat* v), (p, v))                                          \
    X(void, glVertexPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))           \
    X(void, glTexCoordPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))         \
    X(void, glColorPointer, (GLint n, GLenum t, GLsizei s, const void* p), (n, t, s, p))            \
    X(void, glEnableClientState, (GLenum a), (a))                                                   \
    X(void, glDisableClientState, (GLenum a), (a))                                                  \
    X(void, glDrawElements, (GLenum m, GLsizei n, GLenum t, const void* i), (m, n, t, i))           \
    X(void, glBegin, (GLenum m), (m))                                                               \
    X(void, glEnd, (), ())                                                                          \
    X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                  \
    X(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))                 \
    X(void, glTexCoord2f, (GLfloat u, GLfloat v), (u, v))                                           \
    X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                               \
    X(void, glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w), (x, y, z, w))                 \
    X(void, glReadBuffer, (GLenum b), (b))                                                          \
    X(void, glReadPixels,                                                                           \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p), (x, y, w, h, f, t, p)) \
    X(void, glPixelStorei, (GLenum p, GLint v), (p, v))                                             \
    X(void, glCopyTexSubImage2D,                                                                    \
      (GLenum t, GLint l, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h),              \
      (t, l, xo, yo, x, y, w, h))                                                                   \
    X(void, glGetIntegerv, (GLenum p, GLint * v), (p, v))                                           \
    X(GLenum, glGetError, (), ())                                                                   \
    X(const GLubyte*, glGetString, (GLenum n), (n))

// A plain aggregate with one pointer per core call, used as g_gl.glEnable(GL_BLEND). A test can
// copy the system table, replace only the members it wants to observe and assign the result to
// g_gl. Nothing checks a member before it is called, so a table built from scratch must fill every
// member that the exercised code reaches.
struct OpenGLFunctions {
// For glEnable this gives void(*glEnable) (GLenum cap);. The pointer has the compiler's default
// calling convention, not APIENTRY, so ordinary functions and lambdas without captures can be
// assigned directly. On 32-bit Windows the address of the real glEnable does not fit this type,
// which is why the system table points at forwarders. The args column of the list is unused here;
// only the forwarders need it to pass the parameters on.
#define VANT_GL_TABLE_MEMBER(ret, name, params, args) ret(*name) params;
    // Member order is list order, and the system table is initialized by position from the same
    // list. Reordering or extending the list therefore keeps both in step, but a member added by
    // hand outside it would shift the positions. Swapping two members of equal signature, such as
    // glEnable and glDisable, in only one of the two would compile and silently exchange the
    // calls.
    VANT_GL_CORE_FUNCTIONS(VANT_GL_TABLE_MEMBER)
#undef VANT_GL_TABLE_MEMBER
};

// Holds the forwarders to the system functions from startup, so it needs no load step, though the
// calls themselves still need a current context. It is one mutable object for the whole process,
// without locking. Extension entry points are not part of it: swapping this table leaves those
// globals alone, and ResetOpenGLEntryPoints does not touch it. Assign GetSystemOpenGLFunctions()
// to it to undo a swap.
extern OpenGLFunctions g_gl;
// The table that calls opengl32.
const OpenGLFunctions& GetSystemOpenGLFunctions();
