// Records the OpenGL calls of the back end: the function table and the
// extension entry points the combiners and renderers call.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "backend/opengl/opengl_api.h"

class OpenGLCallRecorder {
  public:
    OpenGLCallRecorder();
    ~OpenGLCallRecorder();

    int Count(const std::string& prefix) const;
    bool Has(const std::string& call) const;
    void Clear() { calls.clear(); }

    // The fragment-program and register-combiner entry points, recorded too.
    void InstallProgramEntryPoints();
    void InstallRegisterCombinerEntryPoints();

    std::vector<std::string> calls;
    // Capabilities on, as glEnable and glDisable left them (glIsEnabled answers from it).
    std::set<unsigned> enabled;
    // Errors glGetError hands out, first to last; then GL_NO_ERROR.
    std::vector<unsigned> pendingErrors;
    // What GL_PROGRAM_ERROR_POSITION_ARB reads (0 or more: glProgramStringARB fails with
    // GL_INVALID_OPERATION), and the texts glProgramStringARB got.
    int programErrorPosition = -1;
    std::vector<std::string> programTexts;
    static OpenGLCallRecorder* current;
};
