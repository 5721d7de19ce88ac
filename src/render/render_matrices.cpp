// Matrix stacks, viewport, clip window and scissor.
#include "backend/render_texture_records.h"
#include "dlist/rdp_state.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"

RspState g_rsp;
TileTextureInfo g_tileTextures[8];
Matrix4 g_modelViewMatrix = IdentityMatrix();
Matrix4 g_modelViewTransposed = IdentityMatrix();
Matrix4 g_combinedMatrix = IdentityMatrix();
Matrix4 g_combinedTransposed = IdentityMatrix();
// Both matrices are applied as the right-hand factor, so in the row-vector convention they act
// last, on the already transformed x and y.
const Matrix4 g_mirrorXYMatrix = DiagonalMatrix(-1, -1, 1, 1);
const Matrix4 g_mirrorYMatrix = DiagonalMatrix(1, -1, 1, 1);
int32_t g_renderNestingDepth = 0;

namespace {

Matrix4 ApplyGameMirror(const Matrix4& m) {
    if (g_gameHackId == 17) return MultiplyMatrices(m, g_mirrorXYMatrix);
    if (g_gameHackId == 18) return MultiplyMatrices(m, g_mirrorYMatrix);
    return m;
}

// Call after any change to the top of the modelview stack. The stack keeps the unmirrored matrix;
// only the copy in g_modelViewMatrix is mirrored, so repeated multiplications do not pile up
// mirrors.
void RefreshCurrentModelView() {
    g_modelViewMatrix = ApplyGameMirror(g_rsp.modelViewStack[g_rsp.modelViewTop]);
    g_modelViewTransposed = TransposeMatrix(g_modelViewMatrix);
    g_rsp.combinedDirty = 1;
}

// Returns false when a push found the stack full.
bool LoadOntoStack(Matrix4* stack, uint32_t& top, const Matrix4& m, bool push, bool load) {
    bool moved = false;
    // Pulls a top beyond the stack back to the last slot, 59, before it is used as an index.
    if (top >= kMatrixStackDepth) top = kMatrixStackDepth - 1;
    // On a full stack the top stays at 59 and the new matrix replaces what was there.
    if (push && top < kMatrixStackDepth - 1) {
        top++;
        moved = true;
    }
    // A load stores m as it is. A pushed multiply takes the slot below as its right-hand factor,
    // because the new top holds nothing useful yet; without a push the top is multiplied in place.
    // In each product m stands on the left and so applies before the older matrix.
    if (load) stack[top] = m;
    else if (push && top > 0) stack[top] = MultiplyMatrices(m, stack[top - 1]);
    else stack[top] = MultiplyMatrices(m, stack[top]);
    return !push || moved;
}

// The display scales at the last accepted viewport. SetN64Viewport compares them because the
// window rectangle depends on them even when the N64 rectangle stays the same.
float g_viewportScaleXSeen = 0;
float g_viewportScaleYSeen = 0;

} // namespace

// Works in two stages. combinedDirty asks for a new product of the stack tops, and combinedPending
// asks for the mirror and the transpose. Clearing both flags ensures the mirror is applied once
// per matrix; a second pass would undo it.
void RefreshCombinedMatrix() {
    if (g_rsp.combinedDirty) {
        // Modelview on the left applies first, then projection. The unmirrored stack entry is used
        // because the mirror follows below.
        g_combinedMatrix = MultiplyMatrices(g_rsp.modelViewStack[g_rsp.modelViewTop],
                                            g_rsp.projectionStack[g_rsp.projectionTop]);
        g_rsp.combinedDirty = 0;
        g_rsp.combinedPending = 1;
    }
    if (g_rsp.combinedPending) {
        g_combinedMatrix = ApplyGameMirror(g_combinedMatrix);
        // Kept whichever loader runs: the choice can change while a game runs.
        g_combinedTransposed = TransposeMatrix(g_combinedMatrix);
        g_rsp.combinedPending = 0;
    }
}

void Render::ResetMatrixStacks() {
    g_rsp.projectionTop = 0;
    g_rsp.modelViewTop = 0;
    g_rsp.projectionStack[0] = IdentityMatrix();
    g_rsp.modelViewStack[0] = IdentityMatrix();
    g_rsp.combinedDirty = 1;
    RefreshCombinedMatrix();
}

// The product is only marked stale here; RefreshCombinedMatrix builds it when it is next called,
// so several loads in a row cost one multiplication.
void Render::LoadProjectionMatrix(const Matrix4& m, bool push, bool load) {
    LoadOntoStack(g_rsp.projectionStack, g_rsp.projectionTop, m, push, load);
    g_rsp.combinedDirty = 1;
}

void Render::LoadModelViewMatrix(const Matrix4& m, bool push, bool load) {
    if (!LoadOntoStack(g_rsp.modelViewStack, g_rsp.modelViewTop, m, push, load))
        EmitDebugTrace("Pushing past modelview stack limits! %s", load ? "Load" : "Mul");
    RefreshCurrentModelView();
}

// The bottom entry is never popped, so a surplus pop changes nothing. A top beyond the stack is
// first set to 60, and the decrement then lands on the last valid slot, 59.
void Render::PopModelViewMatrix() {
    if (g_rsp.modelViewTop == 0) return;
    if (g_rsp.modelViewTop >= kMatrixStackDepth) g_rsp.modelViewTop = kMatrixStackDepth;
    g_rsp.modelViewTop--;
    RefreshCurrentModelView();
}

// Clearing combinedDirty keeps the next refresh from replacing m with the product of the stacks,
// while combinedPending still gives m its mirror and transpose. A later stack change sets
// combinedDirty again and ends the override.
void Render::ForceCombinedMatrix(const Matrix4& m) {
    g_combinedMatrix = m;
    g_rsp.combinedDirty = 0;
    g_rsp.combinedPending = 1;
}

void Render::SetN64Viewport(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int32_t maxZ) {
    // While a render texture is active the viewport comes from its buffer size, so the N64
    // rectangle is left alone.
    if (g_runtimeState.renderTextureActive) return;
    RspState& r = g_rsp;
    const auto& ds = g_displayState;
    if (ulx == r.viewportUlx && uly == r.viewportUly && lrx == r.viewportLrx &&
        lry == r.viewportLry && ds.scaleX == g_viewportScaleXSeen && ds.scaleY == g_viewportScaleYSeen)
        return;
    g_viewportScaleXSeen = ds.scaleX;
    g_viewportScaleYSeen = ds.scaleY;
    r.viewportMaxZ = maxZ;
    r.viewportUlx = ulx;
    r.viewportUly = uly;
    r.viewportLrx = lrx;
    r.viewportLry = lry;
    // The corners are inclusive: 0 to 319 gives a width of 320.
    r.viewportWidth = lrx - ulx + 1;
    r.viewportHeight = lry - uly + 1;
    ComputeWindowViewport();
    ApplyViewport();
}

// Takes the low half of the word as a signed ratio. The positive sides arrive negated, so 0xFFFE
// at offset 20 is -2 and is stored as 2; all four fields then hold distances outwards from the
// centre. Other offsets are ignored.
void Render::SetViewportClipRatio(uint32_t offset, uint32_t value) {
    const int32_t v = int16_t(value & 0xFFFF);
    int32_t* field;
    int32_t stored;
    switch (offset) {
    case 4: field = &g_rsp.clipRatioNegX; stored = v; break;
    case 12: field = &g_rsp.clipRatioNegY; stored = v; break;
    case 20: field = &g_rsp.clipRatioPosX; stored = -v; break;
    case 28: field = &g_rsp.clipRatioPosY; stored = -v; break;
    default: return;
    }
    if (*field == stored) return;
    *field = stored;
    ComputeWindowViewport();
}

// Derives the window viewport, the clip-to-window scale and offset, and the clip window from
// either the pending render texture or the N64 viewport. It ends by intersecting the scissor,
// which depends on the clip window set here.
void Render::ComputeWindowViewport() {
    RspState& r = g_rsp;
    auto& ds = g_displayState;
    int32_t hw, hh, cx, cy;
    if (g_runtimeState.renderTextureActive) {
        const int32_t w = int32_t(g_pendingRenderTexture.bufferWidth);
        const int32_t h = int32_t(g_pendingRenderTexture.bufferHeight);
        ds.windowViewportX = ds.windowViewportY = 0;
        ds.windowViewportRight = ds.windowViewportWidth = w;
        ds.windowViewportBottom = ds.windowViewportHeight = h;
        hw = w / 2;
        hh = h / 2;
        cx = hw;
        cy = hh;
    } else {
        ds.windowViewportX = int32_t(r.viewportUlx * ds.scaleX);
        ds.windowViewportY = int32_t(r.viewportUly * ds.scaleY);
        ds.windowViewportRight = int32_t(r.viewportLrx * ds.scaleX);
        ds.windowViewportBottom = int32_t(r.viewportLry * ds.scaleY);
        ds.windowViewportWidth = int32_t(r.viewportWidth * ds.scaleX);
        ds.windowViewportHeight = int32_t(r.viewportHeight * ds.scaleY);
        hw = r.viewportWidth / 2;
        hh = r.viewportHeight / 2;
        cx = r.viewportUlx + hw;
        cy = r.viewportUly + hh;
    }
    const float width = float(ds.windowViewportWidth), height = float(ds.windowViewportHeight);
    // Clip x from -1 to 1 covers the viewport: with a width of 640 at x = 0 both scale and offset
    // are 320, giving 0 to 640. The y scale is negative because clip y points up and window y
    // points down.
    r.viewportScaleX = width / 2;
    r.viewportOffsetX = ds.windowViewportX + width / 2;
    r.viewportScaleY = -height / 2;
    r.viewportOffsetY = height / 2 + ds.windowViewportY + ds.renderAreaTopOffset;
    // The ratio stretches the window around the viewport centre. A 320-wide viewport at 0 with
    // ratio 2 on both sides has centre and half width 160, so it reaches from -160 to 480.
    r.clipLeft = cx - hw * r.clipRatioNegX;
    r.clipTop = cy - hh * r.clipRatioNegY;
    r.clipRight = cx + hw * r.clipRatioPosX;
    r.clipBottom = cy + hh * r.clipRatioPosY;
    IntersectScissorWithClipWindow();
}

// Takes the overlap of the clip window and the RDP scissor, in N64 pixels, and limits it to the
// screen. Run it again whenever either rectangle changes, since the window and NDC forms are
// stored results.
void Render::IntersectScissorWithClipWindow() {
    RspState& r = g_rsp;
    auto& ds = g_displayState;
    int32_t left = r.clipLeft > g_rdpScissor.left ? r.clipLeft : g_rdpScissor.left;
    int32_t top = r.clipTop > g_rdpScissor.top ? r.clipTop : g_rdpScissor.top;
    int32_t right = g_rdpScissor.right < r.clipRight ? g_rdpScissor.right : r.clipRight;
    int32_t bottom = g_rdpScissor.bottom < r.clipBottom ? g_rdpScissor.bottom : r.clipBottom;
    if (left < 1) left = 0;
    if (top < 1) top = 0;
    if (right > int32_t(ds.n64WidthPixels) - 1) right = int32_t(ds.n64WidthPixels) - 1;
    if (bottom > int32_t(ds.n64HeightPixels) - 1) bottom = int32_t(ds.n64HeightPixels) - 1;
    r.scissorLeft = left;
    r.scissorTop = top;
    r.scissorRight = right;
    r.scissorBottom = bottom;
    ds.windowScissorLeft = int32_t(left * ds.scaleX);
    ds.windowScissorTop = int32_t(top * ds.scaleY);
    ds.windowScissorRight = int32_t(right * ds.scaleX);
    ds.windowScissorBottom = int32_t(bottom * ds.scaleY);
    // Right and bottom are inclusive, hence the added 1: 0 to 319 at scale 2 gives a width of 640,
    // although the right edge itself maps to 638.
    ds.windowScissorWidth = int32_t((right - left + 1) * ds.scaleX);
    ds.windowScissorHeight = int32_t((bottom - top + 1) * ds.scaleY);
    ds.windowScissorActive =
        (ds.windowScissorLeft != 0 || ds.windowScissorTop != 0 ||
         uint32_t(ds.windowScissorRight) < uint32_t(ds.windowedWidth) - 1u ||
         uint32_t(ds.windowScissorBottom) < uint32_t(ds.windowedHeight) - 1u)
            ? 1
            : 0;
    const float hw = r.viewportWidth / 2.0f, hh = r.viewportHeight / 2.0f;
    const float cx = r.viewportUlx + hw, cy = r.viewportUly + hh;
    // A viewport of no size has no NDC rectangle; keep the last one.
    if (hw != 0 && hh != 0) {
        // Expresses the edges relative to the viewport centre in half sizes. For a 320-wide
        // viewport at 0, left 0 becomes -1 and right 319 becomes 159 / 160 = 0.99375.
        r.ndcScissorLeft = (left - cx) / hw;
        r.ndcScissorTop = (top - cy) / hh;
        r.ndcScissorRight = (right - cx) / hw;
        r.ndcScissorBottom = (bottom - cy) / hh;
    }
    ApplyClipWindowScissor(true);
}
