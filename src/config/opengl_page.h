// The OpenGL page's tables, its value<->row maps and what its OK stores.
#pragma once

#include <span>

#include "config/option_choice.h"
#include "config/page_rules.h"

extern const OptionChoice g_openGLCombinerChoices[7];
extern const OptionChoice g_openGLDepthChoices[2];

// The advanced controls, in the order they are shown and hidden.
extern const int kOpenGLAdvancedControls[2];
std::span<const EnableRule> OpenGLEnableRules();

// The page switches the OpenGL software vertex clipper off when it is created.
void ClearOpenGLVertexClipper();

struct OpenGLPageControls {
    SelectedRow combiner, depthBuffer;
    bool vertexClipper;
};

// Stores the controls into the options (under the plug-in lock). An option whose combo
// shows no selection keeps its value.
void StoreOpenGLPage(const OpenGLPageControls& controls);
