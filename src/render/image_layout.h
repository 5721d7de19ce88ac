// Where the image drawing puts its rectangles: backgrounds (split where a wrapping
// image continues from its other edge), object rectangles and sprites, Sprite2D.
#pragma once

#include <cstdint>

#include "dlist/rdp_images.h"
#include "dlist/s2dex_records.h"

// A screen rectangle in N64 pixels with the texture coordinates of its corners.
struct ImageQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

struct BackgroundQuads {
    ImageQuad quads[4];
    int count = 0;
};

// What the copy-form placement reads besides the record.
struct BackgroundRules {
    int32_t gameHackId = 0;
    bool enableHacks = false;
    ImageDescriptor colorImage{};
    uint32_t viWidth = 0;
};

// The rectangles of a copy-form background; `scaleU`, `scaleV` are tile 0's scales.
// None for an empty frame.
BackgroundQuads PlaceUnscaledBackground(const BackgroundRecord& background, float scaleU,
                                        float scaleV, const BackgroundRules& rules);
// The rectangles of a one-cycle background: one, except for game 9, which splits.
BackgroundQuads PlaceScaledBackground(const BackgroundRecord& background, float scaleU,
                                      float scaleV, int32_t gameHackId);

// Corners of an object rectangle of the plain (0) or "R" (1) form; false when a scale
// it divides by is 0.
bool PlaceObjectRectangle(const ObjectDrawRecord& object, int form, const ObjectMatrix& matrix,
                          bool incTexRectEdge, float& x0, float& y0, float& x1, float& y1);

// The four corners of an object sprite through the object matrix, in window pixels,
// with their texture coordinates, in drawing order.
struct ObjectSpriteQuad {
    float x[4], y[4];
    float u[4], v[4];
};
// `s0`, `t0`, `width`, `height`: the texel rectangle; `scaleU`, `scaleV` the tile's
// scales. False when a sprite scale is 0.
bool PlaceObjectSprite(const ObjectDrawRecord& object, const ObjectMatrix& matrix,
                       float windowScaleX, float windowScaleY, float s0, float t0, float width,
                       float height, float scaleU, float scaleV, ObjectSpriteQuad& out);

// A Sprite2D rectangle and the scales its state keeps afterwards (the reciprocals).
struct Sprite2DPlacement {
    float x0, y0, x1, y1;
    float uEnd, vEnd;
    float scaleX, scaleY;
};
// False when a scale is 0 or not finite.
bool PlaceSprite2D(const Sprite2DState& state, const Sprite2DRecord& record, float scaleU,
                   float scaleV, int32_t gameHackId, Sprite2DPlacement& out);
