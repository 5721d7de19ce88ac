// The OpenGL combiner of each kind the factory chooses.
#include <new>

#include "combiner/opengl/opengl_combiners.h"
#include "combiner/opengl/opengl_fragment_program_combiner.h"
#include "combiner/opengl/opengl_nvidia_combiners.h"

// Allocates with nothrow new, so running out of memory gives null just as an unlisted kind does,
// and the caller has to test the result. The object comes back with only its constructor run:
// InitializeDevice must still be called before its capability flags and unit counts reflect the
// context.
ColorCombiner* MakeOpenGLCombiner(OpenGLCombinerKind kind, OpenGLRenderer* renderer) {
    switch (kind) {
    case OpenGLCombinerKind::Basic:
        return new (std::nothrow) OpenGLBasicCombiner(renderer);
    case OpenGLCombinerKind::Staged:
        return new (std::nothrow) OpenGLStagedCombiner(renderer);
    case OpenGLCombinerKind::Extension:
        return new (std::nothrow) OpenGLExtensionCombiner(renderer);
    case OpenGLCombinerKind::ConstantUnit:
        return new (std::nothrow) OpenGLConstantUnitCombiner(renderer);
    case OpenGLCombinerKind::Tnt2:
        return new (std::nothrow) OpenGLTnt2Combiner(renderer);
    case OpenGLCombinerKind::NvRegister:
        return new (std::nothrow) OpenGLNvRegisterCombiner(renderer);
    case OpenGLCombinerKind::FragmentProgram:
        return new (std::nothrow) OpenGLFragmentProgramCombiner(renderer);
    default:
        return nullptr;
    }
}
