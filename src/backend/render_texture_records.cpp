#include "backend/render_texture_records.h"

RenderTextureRecord g_renderTextures[kRenderTextureCount];
RenderTextureRecord g_pendingRenderTexture;
RenderTextureRecord* g_currentRenderTexture = nullptr;
