#include "dlist/pending_commands.h"

#include "dlist/display_list.h"
#include "render/render.h"
#include "shell/messages.h"
#include "texture/texture_cache.h"

uint32_t g_vertexNormalBase = 0;

void DrawBackgroundRectangle(const uint32_t* command) {
    UnimplementedVariantCommand(command);
}

