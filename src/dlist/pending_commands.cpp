#include "dlist/pending_commands.h"

#include "dlist/display_list.h"
#include "render/render.h"
#include "shell/messages.h"
#include "backend/frame_buffer_emulator.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"
#include "texture/texture_enhancement.h"

uint32_t g_vertexNormalBase = 0;

void DrawBackgroundRectangle(const uint32_t* command) { UnimplementedVariantCommand(command); }
void SPObjLoadTxtr(const uint32_t* command) { UnimplementedObjectCommand(command); }
void SPObjLoadTxSprite(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjLdTxRect(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjLdTxRectR(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjMoveMem(const uint32_t* command) { UnimplementedObjectCommand(command); }


// Texture-cache, enhancement, hi-res and write-back operations still to come.
CachedTexture* TextureCache::LookUpEntry(const TextureSourceDesc&, bool, bool, bool) {
    return nullptr;
}
CachedTexture* TextureCache::ConstantEntryForInput(uint32_t) { return nullptr; }
CachedTexture* TextureCache::BlankEntry() { return nullptr; }
void ApplyTextureEnhancement(CachedTexture*) {}
void BuildMirroredTexture(uint32_t, CachedTexture*) {}
void ReleaseEnhancedTexture(CachedTexture*) {}
void InstallHiResReplacement(CachedTexture*) {}
void CopyTexRectToRenderTextureMemory(uint32_t, uint32_t, uint32_t, uint32_t, float, float, float,
                                      float, uint32_t) {}
