/*
 * Defines the process-wide OpenGL extension pointers, fills them from the driver on request, and
 * supplies the default table for the core OpenGL calls. A load goes from the extension name to its
 * row in a constant table, then to one lookup per listed pointer, and each result is stored
 * straight into the global. Lookups pass through a replaceable function, and every load and reset
 * writes the same shared globals without locking. With the default lookup, an OpenGL context must
 * be current on the calling thread before anything is loaded. The core calls need no loading,
 * because their forwarders are linked directly.
 */
#include "backend/opengl/opengl_api.h"

#include <cstdint>
#include <cstring>

#define VANT_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
// Expands to one definition per listed pointer, all null until a lookup stores a result.
VANT_ALL_GL_ENTRY_POINTS(VANT_DEFINE_ENTRY_POINT)
#undef VANT_DEFINE_ENTRY_POINT

namespace {

// wglGetProcAddress answers null without a current context, and also for the OpenGL 1.1 functions
// that opengl32 exports itself.
void* LookUpWithWgl(const char* name) {
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}

// Never null: the setter turns a null argument back into this default, so lookups call it
// unchecked.
OpenGLProcLookup g_procLookup = &LookUpWithWgl;

// Pairs the exact exported name with the address of the global that receives it. Storing through
// void** relies on function and data pointers having the same size, as they do on Windows.
struct EntryPointSlot {
    const char* name;
    void** slot;
};

// A null entries pointer goes with a count of 0, so the load loop never dereferences it.
struct ExtensionEntryPoints {
    const char* extension;
    const EntryPointSlot* entries;
    uint32_t count;
};

// One list row yields both the string and the address, for example "glBlendColorEXT" and
// &glBlendColorEXT, so the two cannot drift apart.
#define VANT_SLOT(type, name) {#name, reinterpret_cast<void**>(&name)},
#define VANT_SLOTS(list, id) const EntryPointSlot id[] = {list(VANT_SLOT)};

// The array length becomes the count: 34 rows here, from 4 coordinate sizes times 8 argument forms
// plus the 2 texture-unit selectors.
VANT_SLOTS(VANT_GL_MULTITEXTURE_ENTRY_POINTS, kMultitexture)
VANT_SLOTS(VANT_GL_TEXTURE_COMPRESSION_ENTRY_POINTS, kTextureCompression)
VANT_SLOTS(VANT_GL_TRANSPOSE_MATRIX_ENTRY_POINTS, kTransposeMatrix)
VANT_SLOTS(VANT_GL_BLEND_COLOR_ENTRY_POINTS, kBlendColor)
VANT_SLOTS(VANT_GL_BLEND_MINMAX_ENTRY_POINTS, kBlendMinmax)
VANT_SLOTS(VANT_GL_COMPILED_VERTEX_ARRAY_ENTRY_POINTS, kCompiledVertexArray)
VANT_SLOTS(VANT_GL_FOG_COORD_ENTRY_POINTS, kFogCoord)
VANT_SLOTS(VANT_GL_PALETTED_TEXTURE_ENTRY_POINTS, kPalettedTexture)
VANT_SLOTS(VANT_GL_POINT_PARAMETERS_ENTRY_POINTS, kPointParameters)
VANT_SLOTS(VANT_GL_SECONDARY_COLOR_ENTRY_POINTS, kSecondaryColor)
VANT_SLOTS(VANT_GL_COPY_TEXTURE_ENTRY_POINTS, kCopyTexture)
VANT_SLOTS(VANT_GL_TEXTURE_OBJECT_ENTRY_POINTS, kTextureObject)
VANT_SLOTS(VANT_GL_TEXTURE3D_ENTRY_POINTS, kTexture3D)
VANT_SLOTS(VANT_GL_VERTEX_ARRAY_ENTRY_POINTS, kVertexArray)
VANT_SLOTS(VANT_GL_VERTEX_WEIGHTING_ENTRY_POINTS, kVertexWeighting)
VANT_SLOTS(VANT_GL_NV_EVALUATORS_ENTRY_POINTS, kNvEvaluators)
VANT_SLOTS(VANT_GL_NV_FENCE_ENTRY_POINTS, kNvFence)
VANT_SLOTS(VANT_GL_NV_REGISTER_COMBINERS_ENTRY_POINTS, kNvRegisterCombiners)
VANT_SLOTS(VANT_GL_NV_REGISTER_COMBINERS2_ENTRY_POINTS, kNvRegisterCombiners2)
VANT_SLOTS(VANT_GL_NV_VERTEX_PROGRAM_ENTRY_POINTS, kNvVertexProgram)
VANT_SLOTS(VANT_GL_WIN_SWAP_HINT_ENTRY_POINTS, kWinSwapHint)
VANT_SLOTS(VANT_GL_VERSION_1_2_ENTRY_POINTS, kVersion12)

#define VANT_ENTRIES(id) id, uint32_t(sizeof id / sizeof id[0])

// The 47 names the loader knows, with their entry points.
const ExtensionEntryPoints kKnownExtensions[] = {
    {"GL_ARB_multitexture", VANT_ENTRIES(kMultitexture)},
    {"GL_ARB_texture_border_clamp", nullptr, 0},
    {"GL_ARB_texture_compression", VANT_ENTRIES(kTextureCompression)},
    {"GL_ARB_texture_cube_map", nullptr, 0},
    {"GL_ARB_transpose_matrix", VANT_ENTRIES(kTransposeMatrix)},
    {"GL_EXT_abgr", nullptr, 0},
    {"GL_EXT_bgra", nullptr, 0},
    {"GL_EXT_blend_color", VANT_ENTRIES(kBlendColor)},
    {"GL_EXT_blend_minmax", VANT_ENTRIES(kBlendMinmax)},
    {"GL_EXT_blend_subtract", nullptr, 0},
    {"GL_EXT_compiled_vertex_array", VANT_ENTRIES(kCompiledVertexArray)},
    {"GL_EXT_fog_coord", VANT_ENTRIES(kFogCoord)},
    {"GL_EXT_packed_pixels", nullptr, 0},
    {"GL_EXT_paletted_texture", VANT_ENTRIES(kPalettedTexture)},
    {"GL_EXT_point_parameters", VANT_ENTRIES(kPointParameters)},
    {"GL_EXT_rescale_normal", nullptr, 0},
    {"GL_EXT_secondary_color", VANT_ENTRIES(kSecondaryColor)},
    {"GL_EXT_copy_texture", VANT_ENTRIES(kCopyTexture)},
    {"GL_EXT_separate_specular_color", nullptr, 0},
    {"GL_EXT_shared_texture_palette", nullptr, 0},
    {"GL_EXT_stencil_wrap", nullptr, 0},
    {"GL_EXT_texture_env_add", nullptr, 0},
    {"GL_EXT_texture_env_combine", nullptr, 0},
    {"GL_EXT_texture_filter_anisotropic", nullptr, 0},
    {"GL_EXT_texture_lod_bias", nullptr, 0},
    {"GL_EXT_texture_object", VANT_ENTRIES(kTextureObject)},
    {"GL_EXT_texture3D", VANT_ENTRIES(kTexture3D)},
    {"GL_EXT_vertex_array", VANT_ENTRIES(kVertexArray)},
    {"GL_EXT_vertex_weighting", VANT_ENTRIES(kVertexWeighting)},
    {"GL_NV_blend_square", nullptr, 0},
    {"GL_NV_evaluators", VANT_ENTRIES(kNvEvaluators)},
    {"GL_NV_fence", VANT_ENTRIES(kNvFence)},
    {"GL_NV_fog_distance", nullptr, 0},
    {"GL_NV_packed_depth_stencil", nullptr, 0},
    {"GL_NV_register_combiners", VANT_ENTRIES(kNvRegisterCombiners)},
    {"GL_NV_register_combiners2", VANT_ENTRIES(kNvRegisterCombiners2)},
    {"GL_NV_texgen_reflection", nullptr, 0},
    {"GL_NV_texture_env_combine4", nullptr, 0},
    {"GL_NV_texture_rectangle", nullptr, 0},
    {"GL_NV_texture_shader", nullptr, 0},
    {"GL_NV_vertex_program", VANT_ENTRIES(kNvVertexProgram)},
    {"GL_SGIS_generate_mipmap", nullptr, 0},
    {"GL_SGIS_texture_lod", nullptr, 0},
    {"GL_SGIX_depth_texture", nullptr, 0},
    {"GL_SGIX_shadow", nullptr, 0},
    {"GL_VERSION_1_2", VANT_ENTRIES(kVersion12)},
    {"GL_WIN_swap_hint", VANT_ENTRIES(kWinSwapHint)},
};
// Adding or removing a row stops the build until this number is updated too.
static_assert(sizeof kKnownExtensions / sizeof kKnownExtensions[0] == 47);

} // namespace

// Affects later lookups only; pointers already stored keep their values.
void SetOpenGLProcLookup(OpenGLProcLookup lookup) {
    g_procLookup = lookup ? lookup : &LookUpWithWgl;
}

void* LookUpOpenGLProc(const char* name) {
    void* proc = g_procLookup(name);
    // Some drivers answer a miss with 1, 2, 3 or -1 instead of null.
    intptr_t value = reinterpret_cast<intptr_t>(proc);
    // The signed conversion turns an all-ones pointer into -1, so this range covers -1, null and 1
    // to 3, while 4 would pass as an address.
    if (value >= -1 && value <= 3) return nullptr;
    return proc;
}

// Matches the whole name, case included, against the table. It does not ask whether the driver
// advertises the extension.
int LoadOpenGLExtensionEntryPoints(const char* extensionName) {
    if (extensionName == nullptr) return 0;
    for (const ExtensionEntryPoints& known : kKnownExtensions) {
        if (std::strcmp(known.extension, extensionName) != 0) continue;
        for (uint32_t i = 0; i < known.count; i++) {
            *known.entries[i].slot = LookUpOpenGLProc(known.entries[i].name);
            // Stops at the first miss: earlier pointers stay filled and later ones keep their old
            // values, so callers must rely on the result rather than on a single pointer.
            if (*known.entries[i].slot == nullptr) return 0;
        }
        // Also reached with no lookup at all for names without entry points, such as GL_EXT_bgra.
        return 1;
    }
    return 0;
}

// Covers the WGL and fragment-program pointers as well, but leaves the installed lookup and g_gl
// as they are.
void ResetOpenGLEntryPoints() {
#define VANT_RESET_ENTRY_POINT(type, name) name = nullptr;
    VANT_ALL_GL_ENTRY_POINTS(VANT_RESET_ENTRY_POINT)
#undef VANT_RESET_ENTRY_POINT
}

namespace {
// The system functions use APIENTRY, which differs from the table's default calling convention on
// 32-bit Windows, so each one needs a wrapper.
#define VANT_GL_FORWARD(ret, name, params, args)                                                   \
    ret Forward_##name params {                                                                    \
        return ::name args;                                                                        \
    }
VANT_GL_CORE_FUNCTIONS(VANT_GL_FORWARD)
#undef VANT_GL_FORWARD

const OpenGLFunctions kSystemFunctions = {
#define VANT_GL_FORWARD_ENTRY(ret, name, params, args) &Forward_##name,
    VANT_GL_CORE_FUNCTIONS(VANT_GL_FORWARD_ENTRY)
#undef VANT_GL_FORWARD_ENTRY
};
} // namespace

// A copy, so replacing a member here leaves the system table intact for restoring.
OpenGLFunctions g_gl = kSystemFunctions;

const OpenGLFunctions& GetSystemOpenGLFunctions() {
    return kSystemFunctions;
}
