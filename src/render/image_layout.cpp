/*
 * Turns background, object and Sprite2D records into screen positions with texture coordinates,
 * converting fixed-point fields to floats on the way. Both background forms run through Place and
 * StartFrame, add their own far ends and split positions, and let Split cut the frame into one to
 * four quads. The object and Sprite2D functions work out their corners directly and report an
 * unusable scale by returning false. No state is kept between calls; results depend on the
 * arguments alone.
 */
#include "render/image_layout.h"

#include <cmath>
#include <utility>

namespace {

// A tile scale of 0 counts as 1, so the divisions of texture coordinates by it stay finite.
float Scale(float s) {
    return s != 0 ? s : 1.0f;
}

// A frame and the image positions that split it; texture coordinates already divided
// by the tile scales.
struct SplitFrame {
    float x0, y0, x1, y1;
    float uStart, vStart;
    float uEnd, vEnd;              // the far ends without a split
    float imageRight, imageBottom; // the image's edges
    float xs, ys;                  // where the image edge falls on the screen
    float ur, vb;                  // the far ends of the continued part
    bool splitX, splitY;
};

// Emits the quads left to right, then top to bottom. A part past the image edge restarts at
// texture coordinate 0 and ends at `ur` or `vb`. Two splits give four quads, which is exactly the
// capacity of BackgroundQuads.
BackgroundQuads Split(const SplitFrame& f) {
    BackgroundQuads q;
    auto add = [&q](float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                    float v1) { q.quads[q.count++] = {x0, y0, x1, y1, u0, v0, u1, v1}; };
    if (f.splitX && f.splitY) {
        add(f.x0, f.y0, f.xs, f.ys, f.uStart, f.vStart, f.imageRight, f.imageBottom);
        add(f.xs, f.y0, f.x1, f.ys, 0, f.vStart, f.ur, f.imageBottom);
        add(f.x0, f.ys, f.xs, f.y1, f.uStart, 0, f.imageRight, f.vb);
        add(f.xs, f.ys, f.x1, f.y1, 0, 0, f.ur, f.vb);
    } else if (f.splitX) {
        add(f.x0, f.y0, f.xs, f.y1, f.uStart, f.vStart, f.imageRight, f.vEnd);
        add(f.xs, f.y0, f.x1, f.y1, 0, f.vStart, f.ur, f.vEnd);
    } else if (f.splitY) {
        add(f.x0, f.y0, f.x1, f.ys, f.uStart, f.vStart, f.uEnd, f.imageBottom);
        add(f.x0, f.ys, f.x1, f.y1, f.uStart, 0, f.uEnd, f.vb);
    } else {
        add(f.x0, f.y0, f.x1, f.y1, f.uStart, f.vStart, f.uEnd, f.vEnd);
    }
    return q;
}

// The parts both forms share.
struct Placement {
    float x0, y0, x1, y1;
    float imageX, imageY; // texels
    float imageW, imageH; // texels
};

// Frame positions and both sizes carry 2 fraction bits, image offsets 5. For example frameX 40
// with frameW 1280 spans pixels 10 to 330, and imageX 64 starts at texel 2.
Placement Place(uint32_t imageX, uint32_t imageW, int32_t frameX, uint32_t frameW, uint32_t imageY,
                uint32_t imageH, int32_t frameY, uint32_t frameH) {
    Placement p;
    p.x0 = frameX / 4.0f;
    p.y0 = frameY / 4.0f;
    p.x1 = p.x0 + frameW / 4.0f;
    p.y1 = p.y0 + frameH / 4.0f;
    p.imageX = imageX / 32.0f;
    p.imageY = imageY / 32.0f;
    p.imageW = imageW / 4.0f;
    p.imageH = imageH / 4.0f;
    return p;
}

// The frame of a placement with its start and edges in tile coordinates.
SplitFrame StartFrame(const Placement& p, float scaleU, float scaleV) {
    // Zero-initialised so that both split flags start false; PlaceScaledBackground relies on this
    // when it sets no split position.
    SplitFrame f{};
    f.x0 = p.x0;
    f.y0 = p.y0;
    f.x1 = p.x1;
    f.y1 = p.y1;
    f.uStart = p.imageX / scaleU;
    f.vStart = p.imageY / scaleV;
    f.imageRight = p.imageW / scaleU;
    f.imageBottom = p.imageH / scaleV;
    return f;
}

} // namespace

BackgroundQuads PlaceUnscaledBackground(const BackgroundRecord& b, float scaleU, float scaleV,
                                        const BackgroundRules& rules) {
    scaleU = Scale(scaleU);
    scaleV = Scale(scaleV);
    uint32_t imageW = b.imageW, frameW = b.frameW, imageH = b.imageH, frameH = b.frameH;
    const ImageDescriptor& ci = rules.colorImage;
    // A 512-pixel-wide frame (2048 / 4) of the colour image's own format is laid out again at the
    // VI width. MakeBackgroundRequest reshapes the texture in the same way, so the two conditions
    // and results have to stay in step.
    if (rules.enableHacks && ci.width == 512 && b.format == ci.format && b.size == ci.size &&
        frameW == 2048) {
        const uint32_t vi = rules.viWidth & 0xFFF;
        if (vi == 0) return {};
        // Keeps the pixel count and changes the line length: 512 x 240 (frameH 960) at a VI width
        // of 320 becomes 122880 / 320 = 384 lines, stored as 1536. It has to come before frameW is
        // overwritten, because it reads the old width.
        frameH = imageH = ((frameH * (frameW / 4)) >> 2) / vi * 4;
        imageW = frameW = vi * 4;
    }
    // Tested after the reshaping, whose integer division can bring the height down to 0.
    if (frameW == 0 || frameH == 0) return {};
    const Placement p =
        Place(b.imageX, imageW, b.frameX, frameW, b.imageY, imageH, b.frameY, frameH);
    SplitFrame f = StartFrame(p, scaleU, scaleV);
    // One texel per pixel here, so the frame's size in pixels is also its extent in texels.
    f.uEnd = (p.imageX + (p.x1 - p.x0)) / scaleU;
    f.vEnd = (p.imageY + (p.y1 - p.y0)) / scaleV;
    // The image edge falls where the texels right of the start offset run out. With x0 0, imageW
    // 320 and imageX 100, a frame 320 wide splits at pixel 220, and the continued part covers the
    // remaining 100 texels.
    f.xs = p.x0 + (p.imageW - p.imageX);
    f.ys = p.y0 + (p.imageH - p.imageY);
    f.ur = (p.x1 - f.xs) / scaleU;
    f.vb = (p.y1 - f.ys) / scaleV;
    // Game 21 keeps a single quad, whose coordinates may then run past the image edge.
    f.splitX = p.x1 > f.xs && rules.gameHackId != 21;
    f.splitY = p.y1 > f.ys && rules.gameHackId != 21;
    return Split(f);
}

BackgroundQuads PlaceScaledBackground(const BackgroundRecord& b, float scaleU, float scaleV,
                                      int32_t gameHackId) {
    scaleU = Scale(scaleU);
    scaleV = Scale(scaleV);
    if (b.frameW == 0 || b.frameH == 0) return {};
    const Placement p =
        Place(b.imageX, b.imageW, b.frameX, b.frameW, b.imageY, b.imageH, b.frameY, b.frameH);
    // Texels per pixel, with 1024 standing for 1. A scaleW of 512 gives 0.5, so a 320-pixel frame
    // spans 160 texels.
    const float sw = b.scaleW / 1024.0f, sh = b.scaleH / 1024.0f;
    SplitFrame f = StartFrame(p, scaleU, scaleV);
    f.uEnd = (p.imageX + sw * (p.x1 - p.x0)) / scaleU;
    f.vEnd = (p.imageY + sh * (p.y1 - p.y0)) / scaleV;
    // Only game 9 splits, and only along a direction whose scale is not 0.
    if (gameHackId == 9) {
        if (sw != 0) {
            // The remaining texels are divided by the scale to get pixels: 220 texels at 0.5 put
            // the split 440 pixels right of x0. The continued part is multiplied by the scale
            // again to return to texels.
            f.xs = p.x0 + (p.imageW - p.imageX) / sw;
            f.ur = sw * (p.x1 - f.xs) / scaleU;
            f.splitX = p.x1 > f.xs;
        }
        if (sh != 0) {
            f.ys = p.y0 + (p.imageH - p.imageY) / sh;
            f.vb = sh * (p.y1 - f.ys) / scaleV;
            f.splitY = p.y1 > f.ys;
        }
    }
    return Split(f);
}

// The corners are meaningful only when this returns true; form 1 may already have written x0 and
// y0 when it finds a zero base scale.
bool PlaceObjectRectangle(const ObjectDrawRecord& o, int form, const ObjectMatrix& m,
                          bool incTexRectEdge, float& x0, float& y0, float& x1, float& y1) {
    const float scaleW = o.ScaleW() / 1024.0f, scaleH = o.ScaleH() / 1024.0f;
    if (scaleW == 0 || scaleH == 0) return false;
    float w = o.ImageW() / 32.0f, h = o.ImageH() / 32.0f;
    if (incTexRectEdge) {
        w += 1;
        h += 1;
    }
    x0 = o.ObjX() / 4.0f;
    y0 = o.ObjY() / 4.0f;
    // Object scales divide, unlike the background ones. An ImageW of 512 is 16 texels; at ScaleW
    // 2048 (2.0) that is 8 pixels, so x0 = 10 gives the edge 18 and, in form 0, x1 = 17.
    const float xe = w / scaleW + x0, ye = h / scaleH + y0;
    // This form goes through the base scale and the matrix offset and returns before the flip
    // flags are looked at. The 1 is taken off after the base scale is applied, so it stays one
    // whole pixel.
    if (form == 1) {
        if (m.baseScaleX == 0 || m.baseScaleY == 0) return false;
        x0 = x0 / m.baseScaleX + m.X;
        x1 = m.X + xe / m.baseScaleX - 1;
        y0 = m.Y + y0 / m.baseScaleY;
        y1 = ye / m.baseScaleY + m.Y - 1;
        return true;
    }
    x1 = xe - 1;
    y1 = ye - 1;
    // A flip exchanges the finished corners, so x0 may end up greater than x1.
    if (o.Flags() & kObjectFlipS) std::swap(x0, x1);
    if (o.Flags() & kObjectFlipT) std::swap(y0, y1);
    return true;
}

bool PlaceObjectSprite(const ObjectDrawRecord& o, const ObjectMatrix& m, float windowScaleX,
                       float windowScaleY, float s0, float t0, float width, float height,
                       float scaleU, float scaleV, ObjectSpriteQuad& out) {
    const float scaleW = o.ScaleW() / 1024.0f, scaleH = o.ScaleH() / 1024.0f;
    if (scaleW == 0 || scaleH == 0) return false;
    scaleU = Scale(scaleU);
    scaleV = Scale(scaleV);
    const float xl = o.ObjX() / 4.0f, xr = xl + (o.ImageW() / 32.0f) / scaleW;
    const float yt = o.ObjY() / 4.0f, yb = yt + (o.ImageH() / 32.0f) / scaleH;
    const bool flipS = o.Flags() & kObjectFlipS, flipT = o.Flags() & kObjectFlipT;
    // Flips exchange the positions while the texture corners keep their order, which mirrors the
    // image.
    const float xa = flipS ? xr : xl, xb = flipS ? xl : xr;
    const float ya = flipT ? yb : yt, yc = flipT ? yt : yb;
    // The corners run around the rectangle, not in rows; `s` and `t` below follow the same order
    // and have to change with it.
    const float px[4] = {xa, xb, xb, xa}, py[4] = {ya, ya, yc, yc};
    const float s[4] = {s0, s0 + width, s0 + width, s0};
    const float t[4] = {t0, t0, t0 + height, t0 + height};
    for (int i = 0; i < 4; i++) {
        // The window scale is applied last, so it also scales the matrix offset.
        out.x[i] = windowScaleX * (m.X + m.A * px[i] + m.B * py[i]);
        out.y[i] = windowScaleY * (m.Y + m.C * px[i] + m.D * py[i]);
        out.u[i] = s[i] / scaleU;
        out.v[i] = t[i] / scaleV;
    }
    return true;
}

bool PlaceSprite2D(const Sprite2DState& state, const Sprite2DRecord& r, float scaleU, float scaleV,
                   int32_t gameHackId, Sprite2DPlacement& out) {
    // An infinite scale would have a reciprocal of 0 and collapse the rectangle, so it is refused
    // like 0 and NaN.
    if (state.scaleX == 0 || state.scaleY == 0 || !std::isfinite(state.scaleX) ||
        !std::isfinite(state.scaleY))
        return false;
    scaleU = Scale(scaleU);
    scaleV = Scale(scaleV);
    out.scaleX = 1 / state.scaleX;
    out.scaleY = 1 / state.scaleY;
    out.x0 = state.x;
    // The drawn size is cut to whole pixels: width 33 at a state scale of 2 gives 16.5, hence 16.
    out.x1 = state.x + std::trunc(r.width * out.scaleX);
    if (state.flipX) std::swap(out.x0, out.x1);
    out.y0 = state.y;
    out.y1 = state.y + std::trunc(r.height * out.scaleY);
    if (state.flipY) std::swap(out.y0, out.y1);
    float width = r.width, height = r.height;
    // Game 10 scales the texture extent too, since MakeSprite2DRequest divides the requested size
    // by its scale for this game.
    if (gameHackId == 10) {
        width *= out.scaleX;
        height *= out.scaleY;
    }
    out.uEnd = width / scaleU;
    out.vEnd = height / scaleV;
    return true;
}
