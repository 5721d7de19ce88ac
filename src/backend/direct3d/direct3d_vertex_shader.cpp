/*
 * Turns the shader text into device objects and draws a batch of triangles with them.
 * AssembleAndSetVertexShader has to succeed first: it fills the two globals and attaches the sink
 * that passes shader constants on to the device. DrawVertexShaderBatch then reads the batch state
 * in g_rsp and g_rdp, sets cull mode, viewport, texture and matrix constants, and draws from the
 * shared index and vertex arrays. ReleaseVertexShader undoes the setup, after which draws are
 * skipped until the shader is assembled again.
 */
#include "backend/direct3d/direct3d_vertex_shader.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>

#include "backend/device_state_cache.h"
#include "backend/direct3d/direct3d_graphics_context.h"
#include "backend/vertex_shader_path.h"
#include "combiner/direct3d/direct3d_shader_messages.h"
#include "combiner/direct3d_pixel_shader_text.h"
#include "dlist/rdp_state.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "shell/messages.h"

// Each pointer owns one COM reference. When AssembleAndSetVertexShader or ReleaseVertexShader
// returns, the two are either both set or both null.
IDirect3DVertexShader9* g_vertexShader = nullptr;
IDirect3DVertexDeclaration9* g_vertexDeclaration = nullptr;

// Inputs: position v0, normal v1, colour v2, texture coordinate v3. c9 guards the
// divisions: a zero normal lights nothing, a vertex at w <= 0 gets no fog.
const char* const g_vertexShaderText =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_color v2\n"
    "dcl_texcoord v3\n"
    "def c9, 0.00000001, 0.0, 0.0, 0.0\n"
    // Clip position.
    "dp4 r0.x, v0, c10\n"
    "dp4 r0.y, v0, c11\n"
    "dp4 r0.z, v0, c12\n"
    "dp4 r0.w, v0, c13\n"
    // Normal through the modelview, normalised.
    "dp3 r1.x, v1, c14\n"
    "dp3 r1.y, v1, c15\n"
    "dp3 r1.z, v1, c16\n"
    "dp3 r1.w, r1, r1\n"
    "max r1.w, r1.w, c9.x\n"
    "rsq r1.w, r1.w\n"
    "mul r1.xyz, r1, r1.w\n"
    // Lit colour: ambient plus seven lights.
    "mov r2, c20\n"
    "dp3 r3.x, r1, c30\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c21, r2\n"
    "dp3 r3.x, r1, c31\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c22, r2\n"
    "dp3 r3.x, r1, c32\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c23, r2\n"
    "dp3 r3.x, r1, c33\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c24, r2\n"
    "dp3 r3.x, r1, c34\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c25, r2\n"
    "dp3 r3.x, r1, c35\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c26, r2\n"
    "dp3 r3.x, r1, c36\n"
    "max r3.x, r3.x, c0.x\n"
    "mad r2, r3.x, c27, r2\n"
    "mov r2.w, v2.w\n"
    // Unlit colour: the vertex colour, or c44 when c43 is 1; then lit or unlit by c45.
    "sub r4, c44, v2\n"
    "mad r4, c43, r4, v2\n"
    "sub r5, r4, r2\n"
    "mad r5, c45, r5, r2\n"
    "mov oD0.xyz, r5\n"
    // Alpha from the projected depth (0 to 1) when c48 is 1, then forced to c47 when c46 is 1.
    "rcp r11.x, r0.w\n"
    "mul r11.x, r0.z, r11.x\n"
    "max r11.x, r11.x, c0.x\n"
    "min r11.x, r11.x, c1.x\n"
    "sub r11.y, r11.x, r5.w\n"
    "mad r5.w, c48.w, r11.y, r5.w\n"
    "sub r6.w, c47.w, r5.w\n"
    "mad oD0.w, c46.w, r6.w, r5.w\n"
    // Fog from the projected depth in front of the viewer.
    "max r7.x, r0.w, c9.x\n"
    "rcp r7.x, r7.x\n"
    "mul r7.y, r0.z, r7.x\n"
    "sge r7.z, r0.z, c0.x\n"
    "slt r7.w, c0.x, r0.w\n"
    "mul r7.z, r7.z, r7.w\n"
    "mul r7.y, r7.y, r7.z\n"
    "mul r8.x, r7.y, c60.x\n"
    "add r8.x, r8.x, c61.x\n"
    "mov oFog, r8.x\n"
    "mov oD1.xyz, c0\n"
    "mov oD1.w, r8.x\n"
    // Texture coordinates.
    "mul r9.xy, v3, c50\n"
    "add oT0.xy, r9, c52\n"
    "mul r9.xy, v3, c51\n"
    "add oT1.xy, r9, c53\n"
    // Position: x and y to the device viewport, depth from 0 to 1.
    "mul r10.xy, r0, c5\n"
    "mad oPos.xy, r0.w, c41, r10\n"
    "add r10.z, r0.z, r0.w\n"
    "mul oPos.z, r10.z, c2.x\n"
    "mov oPos.w, r0.w\n";

namespace {

// The byte offsets must match the layout of ShaderVertex, whose size is the stride of the draw:
// position takes bytes 0 to 11, normal 12 to 23, the packed colour 24 to 27 and the texture
// coordinate 28 to 35. The usages pair with the dcl lines of the shader text.
const D3DVERTEXELEMENT9 kShaderVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

class DeviceConstantSink : public VertexShaderConstantSink {
  public:
    // The count is in registers of four floats, not in floats. With no device the values are
    // dropped, not kept for later.
    void SetVertexShaderConstantF(uint32_t reg, const float* values, uint32_t count) override {
        if (g_direct3DDevice) g_direct3DDevice->SetVertexShaderConstantF(reg, values, count);
    }
};
DeviceConstantSink g_deviceConstantSink;

void NoteVertexShaderFailure(ID3DXBuffer* errors) {
    char note[4096];
    FormatShaderFailureNote(note, sizeof note, "vertex", AssemblerMessages(errors),
                            g_vertexShaderText);
    EmitDebugNote(note);
}

// The shader takes its clip position from c10 to c13, so these fixed-function matrices don't
// affect it. The device must not be null here; the draw checks that before calling.
void SetIdentityTransforms() {
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    g_direct3DDevice->SetTransform(D3DTS_WORLD, &identity);
    g_direct3DDevice->SetTransform(D3DTS_PROJECTION, &identity);
    g_direct3DDevice->SetTransform(D3DTS_VIEW, &identity);
}

} // namespace

// Needs no device, and a second call does nothing more because the pointers are cleared. The null
// pointers are also what makes DrawVertexShaderBatch skip its work.
void ReleaseVertexShader() {
    AttachVertexShaderConstantSink(nullptr);
    if (g_vertexShader) g_vertexShader->Release();
    if (g_vertexDeclaration) g_vertexDeclaration->Release();
    g_vertexShader = nullptr;
    g_vertexDeclaration = nullptr;
}

bool AssembleAndSetVertexShader() {
    // Dropping the old objects first lets this be called repeatedly without leaking a reference.
    ReleaseVertexShader();
    if (g_direct3DDevice == nullptr) return false;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(g_vertexShaderText, UINT(std::strlen(g_vertexShaderText)),
                                          nullptr, nullptr, D3DXSHADER_DEBUG, &code, &errors);
    bool ok = SUCCEEDED(hr) && code != nullptr;
    if (!ok) NoteVertexShaderFailure(errors);
    // The assembler can hand back messages even when it succeeds, so the buffer is released on
    // both paths, after the failure note has used it.
    if (errors) errors->Release();
    if (ok)
        ok = SUCCEEDED(g_direct3DDevice->CreateVertexShader(
            static_cast<const DWORD*>(code->GetBufferPointer()), &g_vertexShader));
    // The device keeps its own copy of the shader code, so the buffer can go whether or not
    // creation worked.
    if (code) code->Release();
    if (ok)
        ok = SUCCEEDED(
            g_direct3DDevice->CreateVertexDeclaration(kShaderVertexElements, &g_vertexDeclaration));
    if (!ok) {
        // Covers the case where the shader was created but the declaration was not; without it a
        // lone shader would stay behind.
        ReleaseVertexShader();
        return false;
    }
    // The sink is attached before the fixed constants are set, since it is their way to the
    // device.
    AttachVertexShaderConstantSink(&g_deviceConstantSink);
    SetVertexShaderFixedConstants();
    return true;
}

bool DrawVertexShaderBatch() {
    // True is returned on every path, so it doesn't tell the caller that anything was drawn.
    if (g_direct3DDevice == nullptr || g_vertexShader == nullptr || g_vertexDeclaration == nullptr)
        return true;
    // The count is held to the batch size, and the division drops an incomplete last triangle: 8
    // vertices give 2 triangles.
    const uint32_t triangles =
        (g_rsp.renderVertexCount < kRenderBatchSize ? g_rsp.renderVertexCount : kRenderBatchSize) /
        3;
    if (triangles == 0) return true;
    // Highest vertex slot the draw may read, held inside the slot array. The draw passes last + 1
    // as its vertex count, so a highest index of 5 makes 6 vertices.
    const uint32_t last =
        g_rsp.maxVertexIndex < kVertexSlotCount ? g_rsp.maxVertexIndex : kVertexSlotCount - 1;
    // The triangles reached the batch unculled: the device culls them. Back faces are
    // the ones that wind clockwise on the screen.
    const bool culling =
        (g_rsp.cullFront || g_rsp.cullBack) && ((g_rdp.otherModeLow >> 10) & 3) != 3;
    // With both faces culled no triangle could survive. When bits 10 and 11 of otherModeLow are
    // both set, the cull flags are ignored and the batch is drawn unculled.
    if (culling && g_rsp.cullFront && g_rsp.cullBack) return true;
    // Direct3D names the winding to throw away, so culling back faces means D3DCULL_CW and culling
    // front faces D3DCULL_CCW.
    const uint32_t cull = !culling ? D3DCULL_NONE : (g_rsp.cullBack ? D3DCULL_CW : D3DCULL_CCW);
    g_deviceStateCache.CacheRenderState(D3DRS_CULLMODE, cull);
    g_direct3DDevice->SetVertexDeclaration(g_vertexDeclaration);
    g_direct3DDevice->SetVertexShader(g_vertexShader);
    SetIdentityTransforms();
    D3DVIEWPORT9 vp{};
    // The viewport is read back for each batch, so the constants follow whatever viewport the
    // device has at that moment.
    g_direct3DDevice->GetViewport(&vp);
    SetShaderViewportConstants(DeviceViewport{vp.X, vp.Y, vp.Width, vp.Height, vp.MinZ, vp.MaxZ});
    float fu = 1, fv = 1;
    ShaderTexCoordFactors(fu, fv);
    SetShaderDrawConstants(fu, fv);
    UploadVertexShaderMatrixConstants();
    const HRESULT hr = g_direct3DDevice->DrawIndexedPrimitiveUP(
        D3DPT_TRIANGLELIST, 0, last + 1, triangles, g_triangleIndices, D3DFMT_INDEX32,
        g_shaderVertices, sizeof(ShaderVertex));
    // Rectangles and lines draw pre-transformed vertices without the shader or culling.
    g_direct3DDevice->SetVertexShader(nullptr);
    // Goes through the same cache as the setting above, so the cached cull mode stays in step with
    // the device.
    g_deviceStateCache.CacheRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ResetShaderTexCoordFactors();
    // A failed draw is only traced; the state has already been put back by then, so the next draw
    // starts the same either way.
    if (FAILED(hr)) EmitDebugTrace("vertex-shader batch of %u triangles not drawn", triangles);
    return true;
}
