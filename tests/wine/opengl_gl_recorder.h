// Records the OpenGL calls of the back end: the function table and the
// extension entry points the combiners and renderers call.
#pragma once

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

    std::vector<std::string> calls;
    static OpenGLCallRecorder* current;
};
