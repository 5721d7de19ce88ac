/*
 * Asks adapter 0 what it can do through a short-lived Direct3D object, without creating a device,
 * and leaves the answers in globals, the saved options and the runtime state.
 */
#include <cstring>

#include "backend/direct3d/direct3d_graphics_context.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "shell/settings.h"

int32_t g_maxMultisampleType = 0;
uint32_t g_maxAnisotropy = 0;
D3DADAPTER_IDENTIFIER9 g_adapterIdentifier;

const D3DADAPTER_IDENTIFIER9* AdapterIdentifierRecord() {
    return &g_adapterIdentifier;
}

void ProbeDirect3DCapabilities() {
    ShowStatusBarText("Initialize DirectX Device");
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) {
        ReportDirect3DError(0x82000001, 1);
        return;
    }
    d3d->GetAdapterIdentifier(0, 0, &g_adapterIdentifier);
    D3DCAPS9 hal;
    // The result of GetDeviceCaps is not checked; if it fails, the zeros read as no anisotropy and
    // no vertex shader.
    std::memset(&hal, 0, sizeof hal);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal);

    g_maxMultisampleType = 0;
    // Counting down makes the first accepted type the highest: if 8 and 4 work, 16 to 9 fail, 8 is
    // stored and the loop ends. If none works the value stays 0.
    for (int type = 16; type >= 2; type--) {
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                                      D3DMULTISAMPLE_TYPE(type), nullptr))) {
            g_maxMultisampleType = type;
            break;
        }
    }
    // The registry is written only when the measured value differs from the stored one.
    if (g_pluginOptions.DirectXMaxFSAA != uint32_t(g_maxMultisampleType)) {
        g_pluginOptions.DirectXMaxFSAA = uint32_t(g_maxMultisampleType);
        WriteRegistryOptions();
    }
    g_maxAnisotropy = hal.MaxAnisotropy;
    if (g_pluginOptions.DirectXMaxAnisotropy != g_maxAnisotropy) {
        g_pluginOptions.DirectXMaxAnisotropy = g_maxAnisotropy;
        WriteRegistryOptions();
    }
    g_runtimeState.vertexShaderPossible = D3DSHADER_VERSION_MAJOR(hal.VertexShaderVersion) != 0 ? 1 : 0;
    g_runtimeState.vertexShaderUsed =
        (g_runtimeState.vertexShaderPossible && g_pluginOptions.EnableVertexShader) ? 1 : 0;
    d3d->Release();
}
