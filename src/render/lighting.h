// Vertex lighting and texture-coordinate generation.
#pragma once

#include <cstdint>

#include "render/render_math.h"

constexpr uint32_t kLightCount = 16;

struct LightRecord {
    float direction[3];
    float pointValue;
    uint8_t colorBytes[4];
    float color[4];
};

extern LightRecord g_lights[kLightCount];
extern uint32_t g_lightCount;

void StoreLightColor(uint32_t light, uint32_t colorWord);
void StoreLightDirection(uint32_t light, float x, float y, float z, float pointValue);
void TransformNormal();
void TransformNormalSse();
// Plain lighting of a normal; the point lights of GameHackId 34 only when `pointLights`.
uint32_t LightVertex(const Vector4& normal, uint32_t slot, bool pointLights = true);
uint32_t LightVertexSse();
void ComputeTexGenCoords(float& s, float& t);
