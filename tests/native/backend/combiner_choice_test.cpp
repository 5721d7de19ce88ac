/*
 * Checks, through tables of cases, which color combiner is chosen for Direct3D and for OpenGL. The
 * Direct3D choice depends on the option, the pixel shader version, the adapter name and the
 * texture and stage counts, and it can also rewrite the option. The OpenGL choice depends on the
 * setting, the extension string and the number of texture units. The cases call plain functions
 * with made-up hardware data, so no device or GL context is needed.
 */
#include <gtest/gtest.h>

#include "backend/combiner_choice.h"

namespace {

using K = Direct3DCombinerKind;
// The low 16 bits hold the shader version, major byte first: 0x0104 is 1.4, and 0 means no pixel
// shaders.
constexpr uint32_t kPs11 = 0xFFFF0101;
constexpr uint32_t kPs14 = 0xFFFF0104;
constexpr uint32_t kNoPs = 0xFFFF0000;

// One row: the inputs first, then the expected kind, stage limit, option after the choice and
// whether missing pixel shaders are reported.
struct D3DCase {
    uint32_t option, psVersion;
    const char* adapter;
    uint32_t textures, stages;
    K kind;
    uint32_t stageLimit, optionAfter;
    bool report;
};

// Option 1 takes pixel shaders when there are any, whatever the adapter's name. Without them,
// certain names limit the stages to 2, and another card with a single texture or stage gets the
// low-end kind. Options 5, 6 and 7 set limits of 2, 3 and 4. Options 0 and 10 choose nothing and
// stay as they are.
TEST(Direct3DCombinerChoice, Table) {
    const D3DCase cases[] = {
        {1, kPs11, "Radeon 9700", 8, 8, K::PixelShader, 0, 1, false},
        {1, kPs14, "GeForce2 MX", 2, 8, K::PixelShader, 0, 1, false},
        {1, kNoPs, "RIVA TNT2", 2, 8, K::Stage, 2, 1, false},
        {1, kNoPs, "NVIDIA GeForce256", 2, 8, K::Stage, 2, 1, false},
        {1, kNoPs, "NVIDIA GeForce2 MX", 2, 8, K::Stage, 2, 1, false},
        {1, kNoPs, "NVIDIA GeForce2 Ti", 2, 8, K::Stage, 0, 1, false},
        {1, kNoPs, "Voodoo", 1, 8, K::LowEndStage, 0, 1, false},
        {1, kNoPs, "Voodoo", 4, 1, K::LowEndStage, 0, 1, false},
        {1, kNoPs, "Voodoo", 4, 8, K::Stage, 0, 1, false},
        {2, kPs14, "any", 4, 8, K::LowEndStage, 0, 2, false},
        {3, kPs14, "any", 4, 8, K::Stage, 0, 3, false},
        {4, kNoPs, "any", 4, 8, K::Tnt, 0, 4, false},
        {5, kNoPs, "any", 4, 8, K::Stage, 2, 5, false},
        {6, kNoPs, "any", 4, 8, K::Stage, 3, 6, false},
        {7, kNoPs, "any", 4, 8, K::Stage, 4, 7, false},
        {8, kPs11, "any", 4, 8, K::PixelShader, 0, 8, false},
        {9, kPs11, "any", 4, 8, K::SemiPixelShader, 0, 9, false},
        {9, kNoPs, "Voodoo", 4, 8, K::Stage, 0, 1, true},
        {8, kNoPs, "RIVA TNT", 4, 8, K::Stage, 2, 1, true},
        {0, kPs14, "any", 4, 8, K::None, 0, 0, false},
        {10, kPs14, "any", 4, 8, K::None, 0, 10, false},
    };
    for (const D3DCase& c : cases) {
        Direct3DCombinerChoice r =
            ChooseDirect3DCombiner(c.option, c.psVersion, c.adapter, c.textures, c.stages);
        SCOPED_TRACE(::testing::Message() << "option " << c.option << " " << c.adapter);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.stageLimit, c.stageLimit);
        // Options 8 and 9 need pixel shaders. Without them the option becomes 1, the lack is
        // reported and the rules of option 1 apply: option 8 on a "RIVA TNT" ends as the stage
        // kind with a limit of 2.
        EXPECT_EQ(r.option, c.optionAfter);
        EXPECT_EQ(r.noPixelShaders, c.report);
    }
}

using G = OpenGLCombinerKind;
struct GLCase {
    uint32_t setting;
    const char* extensions;
    int32_t units;
    G kind;
};

// Settings 1 to 8 give their combiner even with an empty extension string. For the automatic
// choice the fragment program wins over the register combiners, wherever each stands in the
// string, and those win over GL_NV_texture_env_combine4. With plain env_combine the units decide:
// 3 or 4 give the constant-unit kind, while 2 give the extension kind with the crossbar and the
// staged kind without. A null string counts as no extensions.
TEST(OpenGLCombinerChoice, Table) {
    const GLCase cases[] = {
        {1, "", 2, G::Basic},
        {2, "", 2, G::Staged},
        {3, "", 2, G::Staged},
        {4, "", 2, G::Extension},
        {5, "", 2, G::ConstantUnit},
        {6, "", 2, G::Tnt2},
        {7, "", 2, G::NvRegister},
        {8, "", 2, G::FragmentProgram},
        // Above 8 names no combiner: the automatic choice.
        {9, "GL_ARB_fragment_program", 4, G::FragmentProgram},
        {16, "GL_EXT_texture_env_combine GL_ARB_texture_env_crossbar", 2, G::Extension},
        {0xFFFFFFFF, "GL_ARB_multitexture", 4, G::Basic},
        {0, "GL_NV_texture_env_combine4 GL_EXT_texture_env_combine", 2, G::Tnt2},
        {0, "GL_NV_texture_env_combine4 GL_NV_register_combiners", 2, G::NvRegister},
        {0, "GL_NV_register_combiners GL_ARB_fragment_program GL_NV_texture_env_combine4", 2,
         G::FragmentProgram},
        {0, "GL_ARB_multitexture", 4, G::Basic},
        {0, "GL_EXT_texture_env_combine GL_ARB_texture_env_crossbar", 4, G::ConstantUnit},
        {0, "GL_EXT_texture_env_combine GL_ARB_texture_env_crossbar", 2, G::Extension},
        {0, "GL_ARB_texture_env_combine GL_ARB_texture_env_crossbar", 0, G::Extension},
        {0, "GL_ARB_texture_env_combine", 3, G::ConstantUnit},
        {0, "GL_ARB_texture_env_combine", 2, G::Staged},
        {0, "GL_EXT_texture_env_combine", 0, G::Staged},
        {0, nullptr, 0, G::Basic},
    };
    for (const GLCase& c : cases)
        EXPECT_EQ(ChooseOpenGLCombiner(c.setting, c.extensions, c.units), c.kind)
            << c.setting << " " << (c.extensions ? c.extensions : "(null)") << " " << c.units;
}

constexpr const char* kMesaExtensions =
    "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_texture_env_combine "
    "GL_ARB_texture_env_crossbar GL_ATI_fragment_shader GL_ARB_fragment_program";
// Mesa lists the fragment program: the automatic choice takes it whatever the unit count.
TEST(OpenGLCombinerChoice, MesaTakesTheFragmentProgram) {
    for (int32_t units : {0, 2, 8})
        EXPECT_EQ(ChooseOpenGLCombiner(0, kMesaExtensions, units), G::FragmentProgram) << units;
    // An explicit setting is not checked against the extensions: this list has no GL_NV_ entry,
    // yet 7 and 6 still give the NVIDIA kinds.
    EXPECT_EQ(ChooseOpenGLCombiner(7, kMesaExtensions, 8), G::NvRegister);
    EXPECT_EQ(ChooseOpenGLCombiner(6, kMesaExtensions, 8), G::Tnt2);
    // Above 8 names no combiner: the automatic choice.
    EXPECT_EQ(ChooseOpenGLCombiner(9, kMesaExtensions, 8), G::FragmentProgram);
}

// Values 0 to 8 come back unchanged and larger ones become 0. The setting is unsigned, so a stored
// -1 arrives as 0xFFFFFFFF and is automatic as well.
TEST(OpenGLCombinerChoice, SettingsAboveEightAreTheAutomaticChoice) {
    for (uint32_t setting = 0; setting <= 8; ++setting)
        EXPECT_EQ(EffectiveOpenGLCombinerSetting(setting), setting);
    for (uint32_t setting : {9u, 15u, 16u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(EffectiveOpenGLCombinerSetting(setting), 0u) << setting;
}

} // namespace
