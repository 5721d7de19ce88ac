// The Direct3D 9 device behind the device state cache.
#pragma once

#include <d3d9.h>

#include "backend/device_state_cache.h"

// SetViewport hands the struct over through a pointer cast, so both layouts have to agree. This
// stops the build when the sizes differ; it does not compare the order of the fields.
static_assert(sizeof(DeviceViewport) == sizeof(D3DVIEWPORT9), "viewport layout");

class Direct3DDeviceSink : public DeviceStateSink {
  public:
    // The pointer is borrowed: no reference is added, so the sink must not be called once the
    // device has been released.
    explicit Direct3DDeviceSink(IDirect3DDevice9* device) : device_(device) {}
    int32_t SetRenderState(uint32_t state, uint32_t value) override {
        return device_->SetRenderState(D3DRENDERSTATETYPE(state), value);
    }
    int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return device_->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), value);
    }
    // The cast is unchecked, so shader has to be null or an IDirect3DPixelShader9; null returns
    // the device to fixed-function pixel processing.
    int32_t SetPixelShader(void* shader) override {
        return device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(shader));
    }
    int32_t SetPixelShaderConstantF(uint32_t reg, const float* values, uint32_t count) override {
        return device_->SetPixelShaderConstantF(reg, values, count);
    }
    int32_t SetViewport(const DeviceViewport& viewport) override {
        return device_->SetViewport(reinterpret_cast<const D3DVIEWPORT9*>(&viewport));
    }
    int32_t SetTexture(uint32_t stage, void* texture) override {
        return device_->SetTexture(stage, static_cast<IDirect3DBaseTexture9*>(texture));
    }
    int32_t SetFVF(uint32_t fvf) override { return device_->SetFVF(fvf); }

  private:
    IDirect3DDevice9* device_;
};
