/*
 * Records the states the back end sets and passes the calls on to the attached sink. Calls are not
 * filtered: a value equal to the recorded one is sent again. The record is written before the
 * device answers, so it holds the value asked for even when the call fails. With no sink attached
 * the setters record nothing and return 0, which reads as success.
 */
#include "backend/device_state_cache.h"

#include <cstring>

DeviceStateCache g_deviceStateCache;

namespace {
constexpr uint32_t kTexCoordIndex = 11; // D3DTSS_TEXCOORDINDEX

bool IsArgumentSelect(uint32_t type) {
    // COLORARG1, COLORARG2, ALPHAARG1, ALPHAARG2, COLORARG0, ALPHAARG0
    return type == 2 || type == 3 || type == 5 || type == 6 || type == 26 || type == 27;
}
} // namespace

void DeviceStateCache::AttachDevice(DeviceStateSink* sink) {
    device = sink;
    Invalidate();
}

void DeviceStateCache::Invalidate() {
    pixelShader = nullptr;
    vertexFormat = 0xFFFFFFFF;
    // The 0xEE fill is a pattern, not a device state: it keeps old values from passing for those
    // of a new or reset device. Nothing is sent to the device here.
    std::memset(renderStates, 0xEE, sizeof renderStates);
    std::memset(stageStates, 0xEE, sizeof stageStates);
    std::memset(pixelShaderConstants, 0xEE, sizeof pixelShaderConstants);
    std::memset(&viewport, 0xEE, sizeof viewport);
    std::memset(stageTextures, 0xEE, sizeof stageTextures);
    for (auto& stage : stageStates) stage[kTexCoordIndex] = 0xFFFFFFFF;
}

int32_t DeviceStateCache::CacheRenderState(uint32_t state, uint32_t value) {
    if (device == nullptr) return 0;
    // A state number past the table is still sent; the test only keeps the write inside the array.
    if (state < kRenderStateCount) renderStates[state] = value;
    return device->SetRenderState(state, value);
}

int32_t DeviceStateCache::CacheTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (device == nullptr) return 0;
    // In an argument slot kNoArgument means "leave as it is", so it is neither recorded nor sent.
    // For other types 0xFFFFFFFF is an ordinary value and goes through.
    if (value == kNoArgument && IsArgumentSelect(type)) return 0;
    if (stage < kCachedStageCount && type < kStageStateCount) stageStates[stage][type] = value;
    return device->SetTextureStageState(stage, type, value);
}

int32_t DeviceStateCache::CachePixelShader(void* shader) {
    if (device == nullptr) return 0;
    pixelShader = shader;
    return device->SetPixelShader(shader);
}

int32_t DeviceStateCache::CachePixelShaderConstant(uint32_t reg, const float* values) {
    if (device == nullptr) return 0;
    if (reg < kPixelShaderConstantCount) std::memcpy(pixelShaderConstants[reg], values, 4 * sizeof(float));
    return device->SetPixelShaderConstantF(reg, values, 1);
}

int32_t DeviceStateCache::CacheViewport(DeviceViewport& requested) {
    if (device == nullptr) return 0;
    // The caller's own struct is changed as well: a 0 x 480 request comes back as 1 x 480.
    if (requested.Width == 0) requested.Width = 1;
    if (requested.Height == 0) requested.Height = 1;
    viewport = requested;
    try {
        return device->SetViewport(requested);
    } catch (...) {
        return 0;
    }
}

int32_t DeviceStateCache::CacheTexture(uint32_t stage, void* texture) {
    if (device == nullptr) return 0;
    if (stage < kCachedStageCount) stageTextures[stage] = texture;
    return device->SetTexture(stage, texture);
}

int32_t DeviceStateCache::CacheVertexFormat(uint32_t fvf) {
    if (device == nullptr) return 0;
    vertexFormat = fvf;
    return device->SetFVF(fvf);
}
