// Triangle batches, rectangles and lines of the Direct3D renderer.
#include <d3d9.h>

#include <cstring>

#include "backend/device_state_cache.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/direct3d/direct3d_renderer.h"
#include "backend/direct3d/direct3d_vertex_shader.h"
#include "backend/vertex_shader_path.h"
#include "render/clipper.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Corners run around the rectangle, so both triangles, 1-0-2 and 2-0-3, share the diagonal from 0
// to 2.
const uint16_t kQuadIndices[6] = {1, 0, 2, 2, 0, 3};
// Line corners come in strip order, two for each end, so the triangles share the edge from 1 to 2.
// The quad indices would fold the shape over itself.
const uint16_t kLineIndices[6] = {1, 0, 2, 2, 1, 3};

// Field order and size must agree with kColorVertexFormat and with the stride given to the draw
// calls.
struct ColorVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
};

// Sized like the clipper's output, so a full clipped batch fits.
RenderVertex g_savedBatch[kRenderBatchSize];
// Starts at a value that a 0 or 1 flag does not equal, so the first two-eye batch records the
// window mode.
uint8_t g_eyeTargetsWindowed = 0xFF;

// Sets the caller's pointer to null, by which DrawTwoEyeBatch later sees that the surface must be
// created again. A null surface is accepted.
void ReleaseSurface(IDirect3DSurface9*& surface) {
    if (surface) surface->Release();
    surface = nullptr;
}

} // namespace

RenderVertex g_leftEyeVertices[kClippedVertexCapacity];
RenderVertex g_rightEyeVertices[kClippedVertexCapacity];

bool Direct3DRenderer::DrawClippedBatch() {
    // The clipper hands out its output in pieces that fit its array.
    const uint32_t triangles = g_rsp.renderVertexCount / 3;
    // ClipTriangles takes the triangle to start from and returns where the next piece begins. The
    // loop ends when that reaches the batch's triangle count.
    uint32_t next = 0;
    do {
        next = ClipTriangles(next);
        // A piece can be clipped away completely, and then there is nothing to draw.
        if (g_clippedVertexCount > 0)
            g_direct3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(g_clippedVertexCount / 3),
                                              g_clippedVertices, sizeof(RenderVertex));
    } while (next < triangles);
    return true;
}

bool Direct3DRenderer::DrawTriangleBatch() {
    if (g_direct3DDevice == nullptr) return true;
    // Sent for each batch, since rectangle and line draws in between set the bias to 0.
    SendDepthBiasStates(deviceDepthBias != 0);
    // The shader path comes before the vertex format is set, as that format is for vertices
    // already transformed on the CPU.
    if (VertexShaderDrawsBatch()) return DrawVertexShaderBatch();
    g_deviceStateCache.CacheVertexFormat(kRenderVertexFormat);
    // Into a render texture the batch is drawn once, as the target is not the back buffer.
    if (g_pluginOptions.ForceSoftwareClipper || g_runtimeState.renderTextureActive)
        return DrawClippedBatch();
    DrawTwoEyeBatch();
    return true;
}

// Draws the batch once into each eye target, shifting vertices sideways by depth. The current
// target, depth surface and viewport are saved first and put back after the passes; the present
// later composes the two images.
void Direct3DRenderer::DrawTwoEyeBatch() {
    // Capped so that the copy fits g_savedBatch.
    const uint32_t count =
        g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize;
    std::memcpy(g_savedBatch, g_renderVertices, count * sizeof(RenderVertex));
    auto* context = static_cast<Direct3DGraphicsContext*>(g_currentGraphicsContext);
    const uint32_t triangles = count / 3;
    uint32_t next = ClipTriangles(0);
    if (g_clippedVertexCount > 0 && context != nullptr) {
        IDirect3DSurface9* savedTarget = nullptr;
        IDirect3DSurface9* savedDepth = nullptr;
        // Both getters add a reference, returned after the passes.
        g_direct3DDevice->GetRenderTarget(0, &savedTarget);
        g_direct3DDevice->GetDepthStencilSurface(&savedDepth);
        // A new render target resets the viewport, which carries the scissor.
        D3DVIEWPORT9 savedViewport{};
        g_direct3DDevice->GetViewport(&savedViewport);
        // The eye surfaces have the back buffer's size, so a switch between window and full screen
        // drops them and they are made anew below.
        if (g_eyeTargetsWindowed != context->windowed) {
            ReleaseSurface(g_leftEyeTarget);
            ReleaseSurface(g_rightEyeTarget);
            ReleaseSurface(g_leftEyeDepth);
            ReleaseSurface(g_rightEyeDepth);
            g_eyeTargetsWindowed = context->windowed;
        }
        const UINT w = context->presentParameters.BackBufferWidth;
        const UINT h = context->presentParameters.BackBufferHeight;
        IDirect3DSurface9** targets[2] = {&g_leftEyeTarget, &g_rightEyeTarget};
        IDirect3DSurface9** depths[2] = {&g_leftEyeDepth, &g_rightEyeDepth};
        for (int eye = 0; eye < 2; eye++) {
            // Taken before the creation attempts. If either surface of the pair was missing, both
            // are cleared, so that colour and depth start together.
            const bool made = *targets[eye] == nullptr || *depths[eye] == nullptr;
            if (*targets[eye] == nullptr &&
                FAILED(g_direct3DDevice->CreateRenderTarget(
                    w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, targets[eye], nullptr)))
                *targets[eye] = nullptr;
            if (*depths[eye] == nullptr &&
                FAILED(g_direct3DDevice->CreateDepthStencilSurface(
                    w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, depths[eye], nullptr)))
                *depths[eye] = nullptr;
            // New surfaces start as the present leaves them: black, depth 1.
            if (made && *targets[eye] != nullptr && *depths[eye] != nullptr) {
                // Setting the target also resets the viewport to the whole surface, so the clear
                // below covers all of it and not just the scissor area.
                g_direct3DDevice->SetRenderTarget(0, *targets[eye]);
                g_direct3DDevice->SetDepthStencilSurface(*depths[eye]);
                g_direct3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000,
                                        1.0f, 0);
            }
        }
        const int32_t half = int32_t(w / 2);
        for (;;) {
            for (int eye = 0; eye < 2; eye++) {
                // A pass whose surfaces are missing is skipped.
                if (*targets[eye] == nullptr || *depths[eye] == nullptr) continue;
                // The eye centres lie 100 pixels to either side of the middle, so half - centre is
                // 100 for the left eye and -100 for the right.
                const int32_t centre = eye == 0 ? half - 100 : half + 100;
                RenderVertex* buffer = eye == 0 ? g_leftEyeVertices : g_rightEyeVertices;
                g_direct3DDevice->SetRenderTarget(0, *targets[eye]);
                g_direct3DDevice->SetRenderTarget(1, nullptr);
                g_direct3DDevice->SetDepthStencilSurface(*depths[eye]);
                // Must follow SetRenderTarget, which has just reset the viewport and with it the
                // scissor.
                g_direct3DDevice->SetViewport(&savedViewport);
                for (int32_t t = 0; t + 2 < g_clippedVertexCount; t += 3) {
                    RenderVertex* v = buffer + t;
                    // Each eye shifts its own copy; changing g_clippedVertices in place would
                    // carry the left eye's shift into the right eye's pass.
                    std::memcpy(v, g_clippedVertices + t, 3 * sizeof(RenderVertex));
                    bool flatten = false;
                    // One vertex outside 0.4 to 100 flattens the whole triangle, so its corners
                    // move equally and it keeps its shape. The lower limit also keeps the divisor
                    // below at 0.3 or more, away from zero at z 0.1.
                    for (int k = 0; k < 3; k++)
                        flatten = flatten || v[k].z < 0.4f || v[k].z > 100;
                    for (int k = 0; k < 3; k++) {
                        if (flatten) v[k].z = 0.999f;
                        // No shift at z 0.9. A flattened vertex has 0.099 / 0.899, about 0.11, so
                        // x moves 11 pixels left for the left eye and 11 right for the right. At z
                        // 0.5 the factor is -1 and the left eye moves 100 to the right.
                        v[k].x -= float(half - centre) * (v[k].z - 0.9f) / (v[k].z - 0.1f);
                    }
                }
                g_direct3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST,
                                                  UINT(g_clippedVertexCount / 3), buffer,
                                                  sizeof(RenderVertex));
            }
            // Both eyes have drawn the current piece by now, so the clipper may overwrite its
            // output with the next one.
            if (next >= triangles) break;
            next = ClipTriangles(next);
        }
        // The target and depth surface that were current before the passes.
        g_direct3DDevice->SetRenderTarget(0, savedTarget);
        g_direct3DDevice->SetDepthStencilSurface(savedDepth);
        // Comes after the target is restored, for the same reason as in the passes.
        g_direct3DDevice->SetViewport(&savedViewport);
        ReleaseSurface(savedTarget);
        ReleaseSurface(savedDepth);
    }
    // Callers get the batch back as it was before clipping.
    std::memcpy(g_renderVertices, g_savedBatch, count * sizeof(RenderVertex));
}

// Draws g_rectVertices as they stand, so the caller must have filled the four corners in order
// around the rectangle.
void Direct3DRenderer::DrawPreparedQuad() {
    if (g_direct3DDevice == nullptr) return;
    g_deviceStateCache.CacheVertexFormat(kRenderVertexFormat);
    g_direct3DDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                             D3DFMT_INDEX16, g_rectVertices, sizeof(RenderVertex));
}

bool Direct3DRenderer::DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0,
                                        float u1, float v1, uint32_t diffuse, uint32_t specular,
                                        float z, float rhw) {
    if (g_runtimeState.screenUpdateRequested == 1 && g_effectiveGameOptions.screenUpdate == 5) {
        // The request is cleared before presenting, so one request leads to one present, and the
        // frame is shown before this rectangle is drawn over it.
        g_runtimeState.screenUpdateRequested = 0;
        if (g_currentGraphicsContext) g_currentGraphicsContext->PresentFrame(0);
    }
    if (g_direct3DDevice == nullptr) return false;
    // Fills g_rectVertices, which the draw below reads.
    PrepareRectVertices(x0, y0, x1, y1, u0, v0, u1, v1, diffuse, specular, z, rhw);
    g_deviceStateCache.CacheVertexFormat(kRenderVertexFormat);
    return SUCCEEDED(g_direct3DDevice->DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices, D3DFMT_INDEX16, g_rectVertices,
        sizeof(RenderVertex)));
}

bool Direct3DRenderer::DrawPreparedTexRect() {
    if (g_direct3DDevice == nullptr) return false;
    // Rectangles are drawn without bias. The stored choice in deviceDepthBias is untouched, and
    // the next triangle batch sends it again.
    SendRenderState(D3DRS_DEPTHBIAS, 0);
    g_deviceStateCache.CacheVertexFormat(kRenderVertexFormat);
    return SUCCEEDED(g_direct3DDevice->DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices, D3DFMT_INDEX16, g_rectVertices,
        sizeof(RenderVertex)));
}

bool Direct3DRenderer::DrawFilledRect(uint32_t color, float depth) {

    if (g_direct3DDevice == nullptr) return false;
    SendRenderState(D3DRS_DEPTHBIAS, 0);
    // Two opposite corners are enough; the other two are made by mixing their x and y.
    const float x0 = fillRectCorners[0][0], y0 = fillRectCorners[0][1];
    const float x1 = fillRectCorners[1][0], y1 = fillRectCorners[1][1];
    const ColorVertex v[4] = {{x0, y0, depth, 1.0f, color},
                              {x1, y0, depth, 1.0f, color},
                              {x1, y1, depth, 1.0f, color},
                              {x0, y1, depth, 1.0f, color}};
    g_deviceStateCache.CacheVertexFormat(kColorVertexFormat);
    return SUCCEEDED(g_direct3DDevice->DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices, D3DFMT_INDEX16, v, sizeof(ColorVertex)));
}

bool Direct3DRenderer::DrawWideLine() {
    if (g_direct3DDevice == nullptr) return false;
    SendRenderState(D3DRS_DEPTHBIAS, 0);
    const LineEnd& a = lineEnds[0];
    const LineEnd& b = lineEnds[1];
    ColorVertex v[4];
    // Corners 0 and 1 take the first end's colour and 2 and 3 the second's, so the colour blends
    // along the line and not across it.
    for (int i = 0; i < 4; i++)
        v[i] = {lineCorners[i][0], lineCorners[i][1], a.z, a.rhw, i < 2 ? a.diffuse : b.diffuse};
    g_deviceStateCache.CacheVertexFormat(kColorVertexFormat);
    return SUCCEEDED(g_direct3DDevice->DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, 4, 2, kLineIndices, D3DFMT_INDEX16, v, sizeof(ColorVertex)));
}
