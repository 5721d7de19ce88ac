#include "dlist/display_list.h"

#include "texture/texture_cache.h"

void RunDisplayList(const uint8_t*) {
    // Entries the configuration page forgot are released under the lock, at a list start.
    g_textureCache.ReleaseForgottenEntries();
}
void RunRdpList() {}
void ResetDisplayListState() {}
void CloseRenderTextureAtRomClose() {}
