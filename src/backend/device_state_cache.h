// The one channel through which the Direct3D back end sets render and stage
// states, stage textures, the pixel shader and its constants, the vertex format
// and the viewport. The device sits behind DeviceStateSink.
#pragma once

#include <cstdint>

// The D3DVIEWPORT9 layout.
struct DeviceViewport {
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};

// What the cache sends to the device; results are HRESULTs.
class DeviceStateSink {
  public:
    virtual ~DeviceStateSink() = default;
    virtual int32_t SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual int32_t SetPixelShader(void* shader) = 0;
    virtual int32_t SetPixelShaderConstantF(uint32_t reg, const float* values, uint32_t count) = 0;
    virtual int32_t SetViewport(const DeviceViewport& viewport) = 0;
    virtual int32_t SetTexture(uint32_t stage, void* texture) = 0;
    virtual int32_t SetFVF(uint32_t fvf) = 0;
};

constexpr int kRenderStateCount = 210;      // up to D3DRS_BLENDOPALPHA (209)
constexpr int kStageStateCount = 33;        // up to D3DTSS_CONSTANT (32)
constexpr int kCachedStageCount = 8;
constexpr int kPixelShaderConstantCount = 30;
constexpr uint32_t kNoArgument = 0xFFFFFFFF;

class DeviceStateCache {
  public:
    DeviceStateCache() = default;

    void AttachDevice(DeviceStateSink* sink);
    void Invalidate();

    int32_t CacheRenderState(uint32_t state, uint32_t value);
    int32_t CacheTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    int32_t CachePixelShader(void* shader);
    int32_t CachePixelShaderConstant(uint32_t reg, const float* values);
    int32_t CacheViewport(DeviceViewport& viewport);
    int32_t CacheTexture(uint32_t stage, void* texture);
    int32_t CacheVertexFormat(uint32_t fvf);

    DeviceStateSink* device = nullptr;
    uint32_t renderStates[kRenderStateCount];
    uint32_t stageStates[kCachedStageCount][kStageStateCount];
    void* pixelShader = nullptr;
    uint32_t vertexFormat = 0;
    float pixelShaderConstants[kPixelShaderConstantCount][4];
    DeviceViewport viewport;
    void* stageTextures[kCachedStageCount];
};

extern DeviceStateCache g_deviceStateCache;
