/*
 * Turns blend requests into render states handed to g_deviceStateCache.
 */
#include "combiner/direct3d/direct3d_alpha_blender.h"

#include <d3d9.h>

#include "backend/device_state_cache.h"

void Direct3DAlphaBlender::EnableNormalBlend() {
    g_deviceStateCache.CacheRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_deviceStateCache.CacheRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_deviceStateCache.CacheRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// Blending stays on, but source times one plus destination times zero gives the source unchanged.
void Direct3DAlphaBlender::EnableOpaqueBlend() {
    g_deviceStateCache.CacheRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_deviceStateCache.CacheRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    g_deviceStateCache.CacheRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// The factors need no translation because BlendFactor uses D3DBLEND numbering. The enable state is
// left alone, so callers switch blending separately.
void Direct3DAlphaBlender::SetBlendFactors(uint32_t source, uint32_t destination) {
    g_deviceStateCache.CacheRenderState(D3DRS_SRCBLEND, source);
    g_deviceStateCache.CacheRenderState(D3DRS_DESTBLEND, destination);
}

void Direct3DAlphaBlender::EnableBlending() { g_deviceStateCache.CacheRenderState(D3DRS_ALPHABLENDENABLE, TRUE); }

void Direct3DAlphaBlender::DisableBlending() { g_deviceStateCache.CacheRenderState(D3DRS_ALPHABLENDENABLE, FALSE); }
