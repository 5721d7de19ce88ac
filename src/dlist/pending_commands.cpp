#include "dlist/pending_commands.h"

#include "dlist/display_list.h"
#include "render/render.h"
#include "shell/messages.h"
#include "backend/frame_buffer_emulator.h"
#include "texture/texture_cache.h"

// Write-back operation still to come.
void CopyTexRectToRenderTextureMemory(uint32_t, uint32_t, uint32_t, uint32_t, float, float, float,
                                      float, uint32_t) {}
