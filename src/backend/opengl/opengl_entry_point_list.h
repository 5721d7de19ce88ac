// The extension entry points, one X(type, name) per pointer. Pointers the
// system calls have their function types; the others are plain procedures.
#pragma once

// GL_ARB_multitexture
#define VANT_GL_MULTITEXTURE_ENTRY_POINTS(X)                                                        \
    X(PFNGLMULTITEXCOORD1DARBPROC, glMultiTexCoord1dARB)                                            \
    X(PFNGLMULTITEXCOORD1DVARBPROC, glMultiTexCoord1dvARB)                                          \
    X(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1fARB)                                            \
    X(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fvARB)                                          \
    X(PFNGLMULTITEXCOORD1IARBPROC, glMultiTexCoord1iARB)                                            \
    X(PFNGLMULTITEXCOORD1IVARBPROC, glMultiTexCoord1ivARB)                                          \
    X(PFNGLMULTITEXCOORD1SARBPROC, glMultiTexCoord1sARB)                                            \
    X(PFNGLMULTITEXCOORD1SVARBPROC, glMultiTexCoord1svARB)                                          \
    X(PFNGLMULTITEXCOORD2DARBPROC, glMultiTexCoord2dARB)                                            \
    X(PFNGLMULTITEXCOORD2DVARBPROC, glMultiTexCoord2dvARB)                                          \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)                                            \
    X(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB)                                          \
    X(PFNGLMULTITEXCOORD2IARBPROC, glMultiTexCoord2iARB)                                            \
    X(PFNGLMULTITEXCOORD2IVARBPROC, glMultiTexCoord2ivARB)                                          \
    X(PFNGLMULTITEXCOORD2SARBPROC, glMultiTexCoord2sARB)                                            \
    X(PFNGLMULTITEXCOORD2SVARBPROC, glMultiTexCoord2svARB)                                          \
    X(PFNGLMULTITEXCOORD3DARBPROC, glMultiTexCoord3dARB)                                            \
    X(PFNGLMULTITEXCOORD3DVARBPROC, glMultiTexCoord3dvARB)                                          \
    X(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB)                                            \
    X(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB)                                          \
    X(PFNGLMULTITEXCOORD3IARBPROC, glMultiTexCoord3iARB)                                            \
    X(PFNGLMULTITEXCOORD3IVARBPROC, glMultiTexCoord3ivARB)                                          \
    X(PFNGLMULTITEXCOORD3SARBPROC, glMultiTexCoord3sARB)                                            \
    X(PFNGLMULTITEXCOORD3SVARBPROC, glMultiTexCoord3svARB)                                          \
    X(PFNGLMULTITEXCOORD4DARBPROC, glMultiTexCoord4dARB)                                            \
    X(PFNGLMULTITEXCOORD4DVARBPROC, glMultiTexCoord4dvARB)                                          \
    X(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB)                                            \
    X(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fvARB)                                          \
    X(PFNGLMULTITEXCOORD4IARBPROC, glMultiTexCoord4iARB)                                            \
    X(PFNGLMULTITEXCOORD4IVARBPROC, glMultiTexCoord4ivARB)                                          \
    X(PFNGLMULTITEXCOORD4SARBPROC, glMultiTexCoord4sARB)                                            \
    X(PFNGLMULTITEXCOORD4SVARBPROC, glMultiTexCoord4svARB)                                          \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                                                \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)

// Three whole-image uploads, three sub-image uploads and one readback, so loading
// GL_ARB_texture_compression makes up to seven lookups. All are OpenGLProc, a type without
// parameters, so a caller has to cast a pointer to its real type first, for example
// PFNGLCOMPRESSEDTEXIMAGE2DARBPROC for the 2D upload. The cast must match exactly: under APIENTRY
// on 32-bit Windows the callee removes the arguments, and a wrong parameter list leaves the stack
// unbalanced.
#define VANT_GL_TEXTURE_COMPRESSION_ENTRY_POINTS(X)                                                 \
    X(OpenGLProc, glCompressedTexImage3DARB)                                                        \
    X(OpenGLProc, glCompressedTexImage2DARB)                                                        \
    X(OpenGLProc, glCompressedTexImage1DARB)                                                        \
    X(OpenGLProc, glCompressedTexSubImage3DARB)                                                     \
    X(OpenGLProc, glCompressedTexSubImage2DARB)                                                     \
    X(OpenGLProc, glCompressedTexSubImage1DARB)                                                     \
    X(OpenGLProc, glGetCompressedTexImageARB)

// Load and multiply, each for float and double, which makes four rows. These calls read the 16
// values in row-major order, while the classic glLoadMatrix and glMultMatrix calls read them
// column by column, so the same array gives a transposed result if the two families are mixed.
// They act on the matrix chosen by glMatrixMode, which goes through g_gl and not through this
// list.
#define VANT_GL_TRANSPOSE_MATRIX_ENTRY_POINTS(X)                                                    \
    X(OpenGLProc, glLoadTransposeMatrixfARB)                                                        \
    X(OpenGLProc, glLoadTransposeMatrixdARB)                                                        \
    X(OpenGLProc, glMultTransposeMatrixfARB)                                                        \
    X(OpenGLProc, glMultTransposeMatrixdARB)

// Typed, so it can be called directly with the four color components. The color it sets takes
// effect only with the constant-color or constant-alpha factors passed to glBlendFunc. It is a
// different pointer from the unsuffixed glBlendColor of the 1.2 list: loading GL_EXT_blend_color
// leaves that one untouched, and the other way round, so code must test the one it calls.
#define VANT_GL_BLEND_COLOR_ENTRY_POINTS(X) X(PFNGLBLENDCOLOREXTPROC, glBlendColorEXT)
// Selects the operator that joins source and destination, such as add, minimum or maximum.
// GL_EXT_blend_subtract uses this same function but has no entry points of its own in the loader's
// table, so loading that name returns 1 and leaves this pointer as it was. A caller that wants the
// subtract modes has to load GL_EXT_blend_minmax as well, and has to cast the pointer before the
// call.
#define VANT_GL_BLEND_MINMAX_ENTRY_POINTS(X) X(OpenGLProc, glBlendEquationEXT)

// The two calls work as a pair: the lock names a first element and a count, and until the unlock
// the application promises not to change that range of the enabled arrays, which lets the driver
// reuse transformed vertices. The lock is looked up first. If only the unlock is missing, the load
// returns 0 although glLockArraysEXT is already non-null, so a test of the lock pointer alone does
// not show that the pair is usable.
#define VANT_GL_COMPILED_VERTEX_ARRAY_ENTRY_POINTS(X)                                               \
    X(OpenGLProc, glLockArraysEXT)                                                                  \
    X(OpenGLProc, glUnlockArraysEXT)

// Four immediate forms, double and float by value and by pointer, followed by the array form. Only
// the array form has its real type and can be called without a cast. The array is read only after
// glEnableClientState with GL_FOG_COORDINATE_ARRAY_EXT, and the values affect fog only when glFogi
// has set the fog coordinate source to GL_FOG_COORDINATE_EXT; otherwise fog keeps using the
// fragment depth. Both of those calls belong to the core table.
#define VANT_GL_FOG_COORD_ENTRY_POINTS(X)                                                           \
    X(OpenGLProc, glFogCoorddEXT)                                                                   \
    X(OpenGLProc, glFogCoorddvEXT)                                                                  \
    X(OpenGLProc, glFogCoordfEXT)                                                                   \
    X(OpenGLProc, glFogCoordfvEXT)                                                                  \
    X(PFNGLFOGCOORDPOINTEREXTPROC, glFogCoordPointerEXT)

// Two calls that write a palette and three that read it or its parameters back.
// GL_EXT_shared_texture_palette goes through the same glColorTableEXT with another target, but has
// no rows of its own, so loading that name fetches nothing and GL_EXT_paletted_texture must be
// loaded for it. The unsuffixed glColorTable in the 1.2 list is a separate pointer and is not
// filled from here.
#define VANT_GL_PALETTED_TEXTURE_ENTRY_POINTS(X)                                                    \
    X(OpenGLProc, glColorTableEXT)                                                                  \
    X(OpenGLProc, glColorSubTableEXT)                                                               \
    X(OpenGLProc, glGetColorTableEXT)                                                               \
    X(OpenGLProc, glGetColorTableParameterivEXT)                                                    \
    X(OpenGLProc, glGetColorTableParameterfvEXT)

// The scalar form sets single values, such as the minimum or maximum point size. The vector form
// is also needed, because the distance attenuation consists of three coefficients and cannot be
// passed as one float. Both are untyped, so the scalar call needs a cast to a type taking a GLenum
// and a GLfloat; without a matching prototype the float would not be passed the way the driver
// expects.
#define VANT_GL_POINT_PARAMETERS_ENTRY_POINTS(X)                                                    \
    X(OpenGLProc, glPointParameterfEXT)                                                             \
    X(OpenGLProc, glPointParameterfvEXT)

// Eight component types, each by value and by pointer, give 16 immediate forms, and the array form
// makes 17 rows. The array form comes last, so it is looked up only after the other 16 have been
// found, even for a caller that uses nothing else. The secondary color has three components and no
// alpha. Its array is switched on with GL_SECONDARY_COLOR_ARRAY_EXT through glEnableClientState,
// independently of the primary color array.
#define VANT_GL_SECONDARY_COLOR_ENTRY_POINTS(X)                                                     \
    X(OpenGLProc, glSecondaryColor3bEXT)                                                            \
    X(OpenGLProc, glSecondaryColor3bvEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3dEXT)                                                            \
    X(OpenGLProc, glSecondaryColor3dvEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3fEXT)                                                            \
    X(OpenGLProc, glSecondaryColor3fvEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3iEXT)                                                            \
    X(OpenGLProc, glSecondaryColor3ivEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3sEXT)                                                            \
    X(OpenGLProc, glSecondaryColor3svEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3ubEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3ubvEXT)                                                          \
    X(OpenGLProc, glSecondaryColor3uiEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3uivEXT)                                                          \
    X(OpenGLProc, glSecondaryColor3usEXT)                                                           \
    X(OpenGLProc, glSecondaryColor3usvEXT)                                                          \
    X(OpenGLProc, glSecondaryColorPointerEXT)

// Copies from the current read buffer into a texture: two calls that define a whole image and
// three that replace part of one. The 2D sub-image copy also exists as glCopyTexSubImage2D in the
// core table, and that one needs no load and can be replaced by tests through g_gl. A call through
// the suffixed pointer bypasses g_gl, so a test that swaps only the table will not see it.
#define VANT_GL_COPY_TEXTURE_ENTRY_POINTS(X)                                                        \
    X(OpenGLProc, glCopyTexImage1DEXT)                                                              \
    X(OpenGLProc, glCopyTexImage2DEXT)                                                              \
    X(OpenGLProc, glCopyTexSubImage1DEXT)                                                           \
    X(OpenGLProc, glCopyTexSubImage2DEXT)                                                           \
    X(OpenGLProc, glCopyTexSubImage3DEXT)

// Suffixed forms of the texture-object calls that became core in OpenGL 1.1. Binding, creating and
// deleting are also available as glBindTexture, glGenTextures and glDeleteTextures in the core
// table. Use one family throughout: a texture bound through glBindTextureEXT changes the driver's
// state without passing g_gl, so anything that watches or counts bindings there would miss it.
#define VANT_GL_TEXTURE_OBJECT_ENTRY_POINTS(X)                                                      \
    X(OpenGLProc, glAreTexturesResidentEXT)                                                         \
    X(OpenGLProc, glBindTextureEXT)                                                                 \
    X(OpenGLProc, glDeleteTexturesEXT)                                                              \
    X(OpenGLProc, glGenTexturesEXT)                                                                 \
    X(OpenGLProc, glIsTextureEXT)                                                                   \
    X(OpenGLProc, glPrioritizeTexturesEXT)

// A single row, so GL_EXT_texture3D loads with one lookup. It covers only the definition of a
// whole volume; replacing part of one is done by glTexSubImage3D in the 1.2 list or, from the read
// buffer, by glCopyTexSubImage3DEXT in the copy-texture list. Each of those is fetched under its
// own name, so a non-null pointer here says nothing about them.
#define VANT_GL_TEXTURE3D_ENTRY_POINTS(X) X(OpenGLProc, glTexImage3DEXT)

// These are not drop-in replacements for the core calls of similar name. The suffixed pointer
// calls, such as glVertexPointerEXT, take an extra element count between stride and pointer: five
// arguments where glVertexPointer in the core table takes four. The edge-flag form likewise has a
// count. Casting one of these to the core signature would therefore hand the driver the data
// pointer in place of the count.
#define VANT_GL_VERTEX_ARRAY_ENTRY_POINTS(X)                                                        \
    X(OpenGLProc, glArrayElementEXT)                                                                \
    X(OpenGLProc, glColorPointerEXT)                                                                \
    X(OpenGLProc, glDrawArraysEXT)                                                                  \
    X(OpenGLProc, glEdgeFlagPointerEXT)                                                             \
    X(OpenGLProc, glGetPointervEXT)                                                                 \
    X(OpenGLProc, glIndexPointerEXT)                                                                \
    X(OpenGLProc, glNormalPointerEXT)                                                               \
    X(OpenGLProc, glTexCoordPointerEXT)                                                             \
    X(OpenGLProc, glVertexPointerEXT)

// Weight by value, by pointer, and as an array, in that order. The weight blends between two
// modelview transformations, and the array form is read only while its client state is enabled.
// All three are untyped and need a cast; for glVertexWeightfEXT the cast matters most, because its
// only argument is a float and has to be passed as one.
#define VANT_GL_VERTEX_WEIGHTING_ENTRY_POINTS(X)                                                    \
    X(OpenGLProc, glVertexWeightfEXT)                                                               \
    X(OpenGLProc, glVertexWeightfvEXT)                                                              \
    X(OpenGLProc, glVertexWeightPointerEXT)

// Three calls define a map, five read it back and one, glEvalMapsNV, evaluates it. The evaluating
// call is the last row, so a miss in any of the query calls returns 0 before it is looked up, even
// if the application never makes queries. The parameter calls come in integer and float forms
// because tessellation settings may be fractional; the float forms must be used for those.
#define VANT_GL_NV_EVALUATORS_ENTRY_POINTS(X)                                                       \
    X(OpenGLProc, glMapControlPointsNV)                                                             \
    X(OpenGLProc, glMapParameterivNV)                                                               \
    X(OpenGLProc, glMapParameterfvNV)                                                               \
    X(OpenGLProc, glGetMapControlPointsNV)                                                          \
    X(OpenGLProc, glGetMapParameterivNV)                                                            \
    X(OpenGLProc, glGetMapParameterfvNV)                                                            \
    X(OpenGLProc, glGetMapAttribParameterivNV)                                                      \
    X(OpenGLProc, glGetMapAttribParameterfvNV)                                                      \
    X(OpenGLProc, glEvalMapsNV)

// The normal course is to generate names, set a fence after issuing commands, then either poll
// with the test call, which returns at once, or wait with the finish call, which blocks until the
// commands before the fence are done, and delete the names at the end. The set call is the last
// row, so a non-null glGenFencesNV alone does not mean fences can be used; the loader's result
// does.
#define VANT_GL_NV_FENCE_ENTRY_POINTS(X)                                                            \
    X(OpenGLProc, glDeleteFencesNV)                                                                 \
    X(OpenGLProc, glGenFencesNV)                                                                    \
    X(OpenGLProc, glIsFenceNV)                                                                      \
    X(OpenGLProc, glTestFenceNV)                                                                    \
    X(OpenGLProc, glGetFenceivNV)                                                                   \
    X(OpenGLProc, glFinishFenceNV)                                                                  \
    X(OpenGLProc, glSetFenceNV)

// Thirteen rows: seven calls that set combiner state and six that read it back. Five of the
// setting calls have their real types and can be called directly: the float-vector and
// single-integer parameter calls, both stage wirings and the final combiner input. The scalar
// float and integer-vector parameter calls are plain procedures and need a cast. All six queries
// must be found as well before the load returns 1, although they come after the calls that do the
// drawing setup.
#define VANT_GL_NV_REGISTER_COMBINERS_ENTRY_POINTS(X)                                               \
    X(PFNGLCOMBINERPARAMETERFVNVPROC, glCombinerParameterfvNV)                                      \
    X(OpenGLProc, glCombinerParameterfNV)                                                           \
    X(OpenGLProc, glCombinerParameterivNV)                                                          \
    X(PFNGLCOMBINERPARAMETERINVPROC, glCombinerParameteriNV)                                        \
    X(PFNGLCOMBINERINPUTNVPROC, glCombinerInputNV)                                                  \
    X(PFNGLCOMBINEROUTPUTNVPROC, glCombinerOutputNV)                                                \
    X(PFNGLFINALCOMBINERINPUTNVPROC, glFinalCombinerInputNV)                                        \
    X(OpenGLProc, glGetCombinerInputParameterfvNV)                                                  \
    X(OpenGLProc, glGetCombinerInputParameterivNV)                                                  \
    X(OpenGLProc, glGetCombinerOutputParameterfvNV)                                                 \
    X(OpenGLProc, glGetCombinerOutputParameterivNV)                                                 \
    X(OpenGLProc, glGetFinalCombinerInputParameterfvNV)                                             \
    X(OpenGLProc, glGetFinalCombinerInputParameterivNV)

// Adds constant colors per combiner stage, which take effect once GL_PER_STAGE_CONSTANTS_NV is
// enabled; without it the stages share the constants set through glCombinerParameterfvNV. This
// extension builds on the first register-combiner extension but does not pull it in: the loader
// handles the two names separately, so both have to be loaded, and the result of one says nothing
// about the other.
#define VANT_GL_NV_REGISTER_COMBINERS2_ENTRY_POINTS(X)                                              \
    X(OpenGLProc, glCombinerStageParameterfvNV)                                                     \
    X(OpenGLProc, glGetCombinerStageParameterfvNV)

// The longest list, 63 rows: 25 for programs, their parameters, matrix tracking and attribute
// queries, and 38 for setting attributes. Those 38 are 26 single-attribute forms, six each for one
// to three components and eight for four, plus 12 plural forms that take a start index and a
// count. Every row is untyped. The program calls are separate pointers from those of the ARB list,
// so loading this group leaves glBindProgramARB and its relatives unfilled.
#define VANT_GL_NV_VERTEX_PROGRAM_ENTRY_POINTS(X)                                                   \
    X(OpenGLProc, glAreProgramsResidentNV)                                                          \
    X(OpenGLProc, glBindProgramNV)                                                                  \
    X(OpenGLProc, glDeleteProgramsNV)                                                               \
    X(OpenGLProc, glExecuteProgramNV)                                                               \
    X(OpenGLProc, glGenProgramsNV)                                                                  \
    X(OpenGLProc, glGetProgramParameterdvNV)                                                        \
    X(OpenGLProc, glGetProgramParameterfvNV)                                                        \
    X(OpenGLProc, glGetProgramivNV)                                                                 \
    X(OpenGLProc, glGetProgramStringNV)                                                             \
    X(OpenGLProc, glGetTrackMatrixivNV)                                                             \
    X(OpenGLProc, glGetVertexAttribdvNV)                                                            \
    X(OpenGLProc, glGetVertexAttribfvNV)                                                            \
    X(OpenGLProc, glGetVertexAttribivNV)                                                            \
    X(OpenGLProc, glGetVertexAttribPointervNV)                                                      \
    X(OpenGLProc, glIsProgramNV)                                                                    \
    X(OpenGLProc, glLoadProgramNV)                                                                  \
    X(OpenGLProc, glProgramParameter4dNV)                                                           \
    X(OpenGLProc, glProgramParameter4dvNV)                                                          \
    X(OpenGLProc, glProgramParameter4fNV)                                                           \
    X(OpenGLProc, glProgramParameter4fvNV)                                                          \
    X(OpenGLProc, glProgramParameters4dvNV)                                                         \
    X(OpenGLProc, glProgramParameters4fvNV)                                                         \
    X(OpenGLProc, glRequestResidentProgramsNV)                                                      \
    X(OpenGLProc, glTrackMatrixNV)                                                                  \
    X(OpenGLProc, glVertexAttribPointerNV)                                                          \
    X(OpenGLProc, glVertexAttrib1dNV)                                                               \
    X(OpenGLProc, glVertexAttrib1dvNV)                                                              \
    X(OpenGLProc, glVertexAttrib1fNV)                                                               \
    X(OpenGLProc, glVertexAttrib1fvNV)                                                              \
    X(OpenGLProc, glVertexAttrib1sNV)                                                               \
    X(OpenGLProc, glVertexAttrib1svNV)                                                              \
    X(OpenGLProc, glVertexAttrib2dNV)                                                               \
    X(OpenGLProc, glVertexAttrib2dvNV)                                                              \
    X(OpenGLProc, glVertexAttrib2fNV)                                                               \
    X(OpenGLProc, glVertexAttrib2fvNV)                                                              \
    X(OpenGLProc, glVertexAttrib2sNV)                                                               \
    X(OpenGLProc, glVertexAttrib2svNV)                                                              \
    X(OpenGLProc, glVertexAttrib3dNV)                                                               \
    X(OpenGLProc, glVertexAttrib3dvNV)                                                              \
    X(OpenGLProc, glVertexAttrib3fNV)                                                               \
    X(OpenGLProc, glVertexAttrib3fvNV)                                                              \
    X(OpenGLProc, glVertexAttrib3sNV)                                                               \
    X(OpenGLProc, glVertexAttrib3svNV)                                                              \
    X(OpenGLProc, glVertexAttrib4dNV)                                                               \
    X(OpenGLProc, glVertexAttrib4dvNV)                                                              \
    X(OpenGLProc, glVertexAttrib4fNV)                                                               \
    X(OpenGLProc, glVertexAttrib4fvNV)                                                              \
    X(OpenGLProc, glVertexAttrib4sNV)                                                               \
    X(OpenGLProc, glVertexAttrib4svNV)                                                              \
    X(OpenGLProc, glVertexAttrib4ubNV)                                                              \
    X(OpenGLProc, glVertexAttrib4ubvNV)                                                             \
    X(OpenGLProc, glVertexAttribs1dvNV)                                                             \
    X(OpenGLProc, glVertexAttribs1fvNV)                                                             \
    X(OpenGLProc, glVertexAttribs1svNV)                                                             \
    X(OpenGLProc, glVertexAttribs2dvNV)                                                             \
    X(OpenGLProc, glVertexAttribs2fvNV)                                                             \
    X(OpenGLProc, glVertexAttribs2svNV)                                                             \
    X(OpenGLProc, glVertexAttribs3dvNV)                                                             \
    X(OpenGLProc, glVertexAttribs3fvNV)                                                             \
    X(OpenGLProc, glVertexAttribs3svNV)                                                             \
    X(OpenGLProc, glVertexAttribs4dvNV)                                                             \
    X(OpenGLProc, glVertexAttribs4fvNV)                                                             \
    X(OpenGLProc, glVertexAttribs4svNV)

// Adds a rectangle, given by position and size, to the region that the next buffer swap may limit
// itself to. It is only a hint, so the driver is free to swap the whole window and callers must
// not count on the area outside staying unchanged. Although it concerns swapping, it is loaded by
// the extension name GL_WIN_swap_hint like the other GL groups, and does not belong to the WGL
// list below.
#define VANT_GL_WIN_SWAP_HINT_ENTRY_POINTS(X) X(OpenGLProc, glAddSwapHintRectWIN)

#define VANT_GL_VERSION_1_2_ENTRY_POINTS(X)                                                         \
    X(OpenGLProc, glBlendColor)                                                                     \
    X(OpenGLProc, glBlendEquation)                                                                  \
    X(OpenGLProc, glDrawRangeElements)                                                              \
    X(OpenGLProc, glColorTable)                                                                     \
    X(OpenGLProc, glColorTableParameterfv)                                                          \
    X(OpenGLProc, glColorTableParameteriv)                                                          \
    X(OpenGLProc, glCopyColorTable)                                                                 \
    X(OpenGLProc, glGetColorTable)                                                                  \
    X(OpenGLProc, glGetColorTableParameterfv)                                                       \
    X(OpenGLProc, glGetColorTableParameteriv)                                                       \
    X(OpenGLProc, glTexImage3D)                                                                     \
    X(OpenGLProc, glTexSubImage3D)                                                                  \
    X(OpenGLProc, glCopyTexSubImage3D)

// Fetched by the fragment-shader step of the context.
#define VANT_GL_ATI_FRAGMENT_SHADER_ENTRY_POINTS(X)                                                 \
    X(OpenGLProc, glGenFragmentShadersATI)                                                          \
    X(OpenGLProc, glBindFragmentShaderATI)                                                          \
    X(OpenGLProc, glDeleteFragmentShaderATI)                                                        \
    X(OpenGLProc, glBeginFragmentShaderATI)                                                         \
    X(OpenGLProc, glEndFragmentShaderATI)                                                           \
    X(OpenGLProc, glPassTexCoordATI)                                                                \
    X(OpenGLProc, glSampleMapATI)                                                                   \
    X(OpenGLProc, glColorFragmentOp1ATI)                                                            \
    X(OpenGLProc, glColorFragmentOp2ATI)                                                            \
    X(OpenGLProc, glColorFragmentOp3ATI)                                                            \
    X(OpenGLProc, glAlphaFragmentOp1ATI)                                                            \
    X(OpenGLProc, glAlphaFragmentOp2ATI)                                                            \
    X(OpenGLProc, glAlphaFragmentOp3ATI)                                                            \
    X(OpenGLProc, glSetFragmentShaderConstantATI)

// No slot array is built from these 19 rows, so passing GL_ARB_fragment_program to
// LoadOpenGLExtensionEntryPoints returns 0 and leaves them untouched; they have to be filled
// through LookUpOpenGLProc directly. Six rows are typed: program upload, bind, delete, generate,
// the float-vector environment parameter and the integer query. Environment parameters are shared
// by all programs of a target, while local ones belong to the bound program, so the two families
// are not interchangeable. After an upload, the error position read with glGetIntegerv is -1 when
// the program was accepted.
#define VANT_GL_ARB_FRAGMENT_PROGRAM_ENTRY_POINTS(X)                                                \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                                                \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                                                    \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                                              \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                                                    \
    X(OpenGLProc, glProgramEnvParameter4dARB)                                                       \
    X(OpenGLProc, glProgramEnvParameter4dvARB)                                                      \
    X(OpenGLProc, glProgramEnvParameter4fARB)                                                       \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB)                              \
    X(OpenGLProc, glProgramLocalParameter4dARB)                                                     \
    X(OpenGLProc, glProgramLocalParameter4dvARB)                                                    \
    X(OpenGLProc, glProgramLocalParameter4fARB)                                                     \
    X(OpenGLProc, glProgramLocalParameter4fvARB)                                                    \
    X(OpenGLProc, glGetProgramEnvParameterdvARB)                                                    \
    X(OpenGLProc, glGetProgramEnvParameterfvARB)                                                    \
    X(OpenGLProc, glGetProgramLocalParameterdvARB)                                                  \
    X(OpenGLProc, glGetProgramLocalParameterfvARB)                                                  \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB)                                                  \
    X(OpenGLProc, glGetProgramStringARB)                                                            \
    X(OpenGLProc, glIsProgramARB)

// Fetched by the WGL step of the context.
#define VANT_WGL_ENTRY_POINTS(X)                                                                    \
    X(PFNWGLGETEXTENSIONSSTRINGARBPROC, wglGetExtensionsStringARB)                                  \
    X(PFNWGLSWAPINTERVALEXTPROC, wglSwapIntervalEXT)                                                \
    X(OpenGLProc, wglCreateBufferRegionARB)                                                         \
    X(OpenGLProc, wglDeleteBufferRegionARB)                                                         \
    X(OpenGLProc, wglSaveBufferRegionARB)                                                           \
    X(OpenGLProc, wglRestoreBufferRegionARB)                                                        \
    X(PFNWGLCREATEPBUFFERARBPROC, wglCreatePbufferARB)                                              \
    X(PFNWGLGETPBUFFERDCARBPROC, wglGetPbufferDCARB)                                                \
    X(PFNWGLRELEASEPBUFFERDCARBPROC, wglReleasePbufferDCARB)                                        \
    X(PFNWGLDESTROYPBUFFERARBPROC, wglDestroyPbufferARB)                                            \
    X(PFNWGLQUERYPBUFFERARBPROC, wglQueryPbufferARB)                                                \
    X(PFNWGLBINDTEXIMAGEARBPROC, wglBindTexImageARB)                                                \
    X(PFNWGLRELEASETEXIMAGEARBPROC, wglReleaseTexImageARB)                                          \
    X(PFNWGLSETPBUFFERATTRIBARBPROC, wglSetPbufferAttribARB)                                        \
    X(PFNWGLGETPIXELFORMATATTRIBIVARBPROC, wglGetPixelFormatAttribivARB)                            \
    X(PFNWGLGETPIXELFORMATATTRIBFVARBPROC, wglGetPixelFormatAttribfvARB)                            \
    X(PFNWGLCHOOSEPIXELFORMATARBPROC, wglChoosePixelFormatARB)

// Joins all 25 groups, 260 pointers in total, and drives their declaration, definition and reset.
// A group left out here has no variables, so any slot array built from it fails to compile. Being
// listed here does not make a group loadable by name: 210 pointers sit in the loader's slot
// arrays, while the 50 of the last three groups do not. Names must be unique across groups, since
// a repeated row would define a variable twice. Do not put // comments inside these macros: lines
// are joined before comments are removed, so the rest of the list would vanish.
#define VANT_ALL_GL_ENTRY_POINTS(X)                                                                 \
    VANT_GL_MULTITEXTURE_ENTRY_POINTS(X)                                                            \
    VANT_GL_TEXTURE_COMPRESSION_ENTRY_POINTS(X)                                                     \
    VANT_GL_TRANSPOSE_MATRIX_ENTRY_POINTS(X)                                                        \
    VANT_GL_BLEND_COLOR_ENTRY_POINTS(X)                                                             \
    VANT_GL_BLEND_MINMAX_ENTRY_POINTS(X)                                                            \
    VANT_GL_COMPILED_VERTEX_ARRAY_ENTRY_POINTS(X)                                                   \
    VANT_GL_FOG_COORD_ENTRY_POINTS(X)                                                               \
    VANT_GL_PALETTED_TEXTURE_ENTRY_POINTS(X)                                                        \
    VANT_GL_POINT_PARAMETERS_ENTRY_POINTS(X)                                                        \
    VANT_GL_SECONDARY_COLOR_ENTRY_POINTS(X)                                                         \
    VANT_GL_COPY_TEXTURE_ENTRY_POINTS(X)                                                            \
    VANT_GL_TEXTURE_OBJECT_ENTRY_POINTS(X)                                                          \
    VANT_GL_TEXTURE3D_ENTRY_POINTS(X)                                                               \
    VANT_GL_VERTEX_ARRAY_ENTRY_POINTS(X)                                                            \
    VANT_GL_VERTEX_WEIGHTING_ENTRY_POINTS(X)                                                        \
    VANT_GL_NV_EVALUATORS_ENTRY_POINTS(X)                                                           \
    VANT_GL_NV_FENCE_ENTRY_POINTS(X)                                                                \
    VANT_GL_NV_REGISTER_COMBINERS_ENTRY_POINTS(X)                                                   \
    VANT_GL_NV_REGISTER_COMBINERS2_ENTRY_POINTS(X)                                                  \
    VANT_GL_NV_VERTEX_PROGRAM_ENTRY_POINTS(X)                                                       \
    VANT_GL_WIN_SWAP_HINT_ENTRY_POINTS(X)                                                           \
    VANT_GL_VERSION_1_2_ENTRY_POINTS(X)                                                             \
    VANT_GL_ATI_FRAGMENT_SHADER_ENTRY_POINTS(X)                                                     \
    VANT_GL_ARB_FRAGMENT_PROGRAM_ENTRY_POINTS(X)                                                    \
    VANT_WGL_ENTRY_POINTS(X)
