/*
 * Picks a colour combiner kind from a user setting and what the card reports, without touching a
 * device. Both choosers first bring the setting into a usable form and then map it through a
 * switch. One value on each side hands the decision to an automatic rule: option 1 for Direct3D,
 * setting 0 for OpenGL. The Direct3D side also returns the option as changed, a stage limit and a
 * flag for a message that is owed.
 */
#include "backend/combiner_choice.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
constexpr uint32_t kPixelShader11 = 0xFFFF0101;

// A null text holds nothing, so a missing extension string ends at Basic under the automatic rule.
bool Contains(const char* text, const char* part) {
    return text != nullptr && std::strstr(text, part) != nullptr;
}

bool IsTntClassAdapter(const char* description) {
    std::string lower = description ? description : "";
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* d = lower.c_str();
    // "GeForce2 MX" matches and "GeForce2 Ti" does not. "geforce256" also contains "geforce2"; its
    // own test comes first, so a "ti" elsewhere in the description does not rule it out.
    return Contains(d, "tnt") || Contains(d, "geforce256") ||
           (Contains(d, "geforce2") && !Contains(d, "ti"));
}
} // namespace

Direct3DCombinerChoice ChooseDirect3DCombiner(uint32_t option, uint32_t pixelShaderVersion,
                                              const char* adapterDescription,
                                              uint32_t maxSimultaneousTextures,
                                              uint32_t maxTextureBlendStages) {
    Direct3DCombinerChoice choice{Direct3DCombinerKind::None, 0, option, false};
    bool pixelShaders = pixelShaderVersion >= kPixelShader11;
    if ((option == 8 || option == 9) && !pixelShaders) {
        choice.noPixelShaders = true;
        // Both are changed: the local option leads into the automatic rule below, the stored one
        // tells the caller that 1 is now in force.
        choice.option = option = 1;
    }
    uint32_t value = option;
    if (value == 1) {
        if (pixelShaders)
            value = 8;
        else if (IsTntClassAdapter(adapterDescription))
            value = 5;
        else
            value = (maxSimultaneousTextures == 1 || maxTextureBlendStages == 1) ? 2 : 3;
    }
    switch (value) {
    case 2:
        choice.kind = Direct3DCombinerKind::LowEndStage;
        break;
    case 3:
        choice.kind = Direct3DCombinerKind::Stage;
        break;
    case 4:
        choice.kind = Direct3DCombinerKind::Tnt;
        break;
    case 5:
    case 6:
    case 7:
        choice.kind = Direct3DCombinerKind::Stage;
        // Values 5, 6 and 7 give limits of 2, 3 and 4, so the automatic pick for a TNT-class card
        // carries a limit of 2.
        choice.stageLimit = value - 3;
        break;
    case 8:
        choice.kind = Direct3DCombinerKind::PixelShader;
        break;
    case 9:
        choice.kind = Direct3DCombinerKind::SemiPixelShader;
        break;
    default:
        break;
    }
    return choice;
}

namespace {
// The automatic rule of setting 0.
OpenGLCombinerKind ChooseByExtensions(const char* extensions, int32_t textureUnits) {
    // A count of zero or less is taken as 2, which fails the more-than-2 test for ConstantUnit.
    int32_t units = textureUnits > 0 ? textureUnits : 2;
    // The order of the tests is the preference: a driver with both fragment programs and register
    // combiners gets FragmentProgram.
    if (Contains(extensions, "GL_ARB_fragment_program")) return OpenGLCombinerKind::FragmentProgram;
    if (Contains(extensions, "GL_NV_register_combiners")) return OpenGLCombinerKind::NvRegister;
    if (Contains(extensions, "GL_NV_texture_env_combine4")) return OpenGLCombinerKind::Tnt2;
    if (!Contains(extensions, "GL_EXT_texture_env_combine") &&
        !Contains(extensions, "GL_ARB_texture_env_combine"))
        return OpenGLCombinerKind::Basic;
    if (units > 2) return OpenGLCombinerKind::ConstantUnit;
    return Contains(extensions, "GL_ARB_texture_env_crossbar") ? OpenGLCombinerKind::Extension
                                                               : OpenGLCombinerKind::Staged;
}
} // namespace

uint32_t EffectiveOpenGLCombinerSetting(uint32_t setting) {
    return setting <= 8 ? setting : 0;
}

OpenGLCombinerKind ChooseOpenGLCombiner(uint32_t setting, const char* extensions,
                                        int32_t textureUnits) {
    switch (EffectiveOpenGLCombinerSetting(setting)) {
    case 0:
        return ChooseByExtensions(extensions, textureUnits);
    case 1:
        return OpenGLCombinerKind::Basic;
    case 2:
    case 3:
        return OpenGLCombinerKind::Staged;
    case 4:
        return OpenGLCombinerKind::Extension;
    case 5:
        return OpenGLCombinerKind::ConstantUnit;
    case 6:
        return OpenGLCombinerKind::Tnt2;
    case 7:
        return OpenGLCombinerKind::NvRegister;
    case 8:
        return OpenGLCombinerKind::FragmentProgram;
    default:
        return OpenGLCombinerKind::None;
    }
}
