// S2DEX backgrounds: the texture loads and the rectangles of the copy and one-cycle forms.
#include "dlist/s2dex_records.h"
#include "render/image_layout.h"
#include "render/image_requests.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Draws the placed rectangles in array order. Depth is read once, so all pieces of one background
// lie at the same depth and share one pair of colours; a count of 0 draws nothing.
void DrawQuads(Render& render, const BackgroundQuads& quads, uint32_t diffuse, uint32_t specular) {
    const float z = RectangleDepth();
    for (int i = 0; i < quads.count; i++) {
        const ImageQuad& q = quads.quads[i];
        render.DrawTexturedRect(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, diffuse, specular,
                                z, 1.0f);
    }
}

} // namespace

bool Render::LoadBackgroundImage(const BackgroundRecord& background) {
    TextureSourceDesc desc;
    // No texture is bound when the request cannot be made, so a false result means the caller has
    // nothing new to draw with.
    if (!MakeBackgroundRequest(CurrentImageRequestContext(), background, false, desc)) return false;
    return BindImageTexture(desc);
}

bool Render::LoadScaledBackgroundImage(const BackgroundRecord& background) {
    TextureSourceDesc desc;
    if (!MakeBackgroundRequest(CurrentImageRequestContext(), background, true, desc)) return false;
    return BindImageTexture(desc);
}

// Placement takes its texture scales from g_tileTextures[0], so the background's image has to be
// loaded before this runs.
void Render::DrawUnscaledBackground(const BackgroundRecord& background) {
    BeginImageDraw();
    uint32_t diffuse, specular;
    ImageColors(diffuse, specular);
    // Placement gets its rules as a record filled from the same context the image request uses, so
    // both see the same colour image and width.
    const ImageRequestContext c = CurrentImageRequestContext();
    BackgroundRules rules;
    rules.gameHackId = c.gameHackId;
    rules.enableHacks = c.enableHacks;
    rules.colorImage = c.colorImage;
    rules.viWidth = c.viWidth;
    const TileTextureInfo& tile0 = g_tileTextures[0];
    DrawQuads(*this, PlaceUnscaledBackground(background, tile0.scaleU, tile0.scaleV, rules),
              diffuse, specular);
}

void Render::DrawScaledBackground(const BackgroundRecord& background, int) {
    ActivateImageTarget();
    // The target is already active here: DisableObjBG skips the drawing and its bookkeeping, not
    // the switch of target.
    if (g_currentGameOptions.DisableObjBG) return;
    NoteImageDrawn();
    EnableAlphaTest(false);
    uint32_t diffuse, specular;
    ImageColors(diffuse, specular);
    const TileTextureInfo& tile0 = g_tileTextures[0];
    DrawQuads(*this, PlaceScaledBackground(background, tile0.scaleU, tile0.scaleV, g_gameHackId),
              diffuse, specular);
}
