#include "dlist/pending_commands.h"

#include "dlist/display_list.h"
#include "render/render.h"
#include "shell/messages.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"

uint32_t g_vertexNormalBase = 0;

void DrawBackgroundRectangle(const uint32_t* command) {
    UnimplementedVariantCommand(command);
}
void SPObjLoadTxtr(const uint32_t* command) {
    UnimplementedObjectCommand(command);
}
void SPObjLoadTxSprite(const uint32_t* command) {
    UnimplementedObjectCommand(command);
}
void S2dexObjLdTxRect(const uint32_t* command) {
    UnimplementedObjectCommand(command);
}
void S2dexObjLdTxRectR(const uint32_t* command) {
    UnimplementedObjectCommand(command);
}
void S2dexObjMoveMem(const uint32_t* command) {
    UnimplementedObjectCommand(command);
}

// Hi-res operations still to come.
void InstallHiResReplacement(CachedTexture*) {}
