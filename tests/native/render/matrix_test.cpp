/*
 * Checks the matrix stacks, the combined matrix built from them, and the viewport, clip and
 * scissor values. Loads and pops change the stacks, and RefreshCombinedMatrix then brings
 * g_combinedMatrix up to date, so the tests call it before reading the product. Points are row
 * vectors, with translation in row 3. The viewport tests also read the recorded operations to see
 * whether work was done or skipped.
 */
#include "render_fixture.h"

namespace {

using MatrixTest = RenderTest;

void ExpectMatrix(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(a.m[i][j], b.m[i][j]) << i << "," << j;
}

TEST_F(MatrixTest, ResetGivesIdentityCombined) {
    ExpectMatrix(g_combinedMatrix, IdentityMatrix());
    g_gameHackId = 17;
    render_->ResetMatrixStacks();
    // Game 17 mirrors both x and y, and the mirror is already in the combined matrix after a
    // reset.
    ExpectMatrix(g_combinedMatrix, DiagonalMatrix(-1, -1, 1, 1));
}

TEST_F(MatrixTest, TranslateThenScaleAppliesTranslationFirst) {
    // Model view: translate by (10, 0, 0), then the projection scales by 2.
    render_->LoadModelViewMatrix(Translation(10, 0, 0), false, true);
    render_->LoadProjectionMatrix(DiagonalMatrix(2, 2, 2, 1), false, true);
    RefreshCombinedMatrix();
    const Vector4 p = TransformPoint(1, 1, 1, g_combinedMatrix);
    EXPECT_FLOAT_EQ(p.x, 22); // (1 + 10) * 2
    EXPECT_FLOAT_EQ(p.y, 2);
    // The transpose is kept for the SSE path even when it is not in use.
    EXPECT_FLOAT_EQ(g_combinedTransposed.m[0][3], g_combinedMatrix.m[3][0]);
}

TEST_F(MatrixTest, MultiplyLoadIsNewTimesOld) {
    render_->LoadModelViewMatrix(DiagonalMatrix(3, 3, 3, 1), false, true);
    render_->LoadModelViewMatrix(Translation(1, 0, 0), false, false);
    // M x old: translate first, then scale: x = (0 + 1) * 3.
    const Vector4 p = TransformPoint(0, 0, 0, g_modelViewMatrix);
    EXPECT_FLOAT_EQ(p.x, 3);
}

TEST_F(MatrixTest, ProjectionPushAtLimitMultipliesWithSlot58) {
    // The top starts at 0, so 58 pushes bring it to 58 and the next one to 59, the last slot.
    for (int i = 1; i < 59; i++) render_->LoadProjectionMatrix(DiagonalMatrix(1, 1, 1, 1), true, true);
    ASSERT_EQ(g_rsp.projectionTop, 58u);
    render_->LoadProjectionMatrix(Translation(5, 0, 0), true, true);
    ASSERT_EQ(g_rsp.projectionTop, 59u);
    // Slot 58 gets a scale and slot 59 holds a translation, so the product below shows which of
    // them was used. At the limit a multiplying push keeps the top and writes new x slot 58 into
    // slot 59.
    g_rsp.projectionStack[58] = DiagonalMatrix(2, 2, 2, 1);
    render_->LoadProjectionMatrix(Translation(1, 0, 0), true, false);
    EXPECT_EQ(g_rsp.projectionTop, 59u);
    ExpectMatrix(g_rsp.projectionStack[59], MultiplyMatrices(Translation(1, 0, 0), DiagonalMatrix(2, 2, 2, 1)));
    render_->LoadProjectionMatrix(Translation(7, 0, 0), true, true);
    EXPECT_EQ(g_rsp.projectionTop, 59u);
    ExpectMatrix(g_rsp.projectionStack[59], Translation(7, 0, 0));
}

TEST_F(MatrixTest, ModelViewPushAtLimitStaysAndPopAtBottomIsIgnored) {
    // Slot 59 is the last, so after it is reached each further push overwrites it, and it ends up
    // with the matrix from i = 69.
    for (int i = 0; i < 70; i++) render_->LoadModelViewMatrix(Translation(float(i), 0, 0), true, true);
    EXPECT_EQ(g_rsp.modelViewTop, 59u);
    ExpectMatrix(g_rsp.modelViewStack[59], Translation(69, 0, 0));
    for (int i = 0; i < 59; i++) render_->PopModelViewMatrix();
    EXPECT_EQ(g_rsp.modelViewTop, 0u);
    RefreshCombinedMatrix();
    // A pop at the bottom changes nothing, so it must not mark the combined matrix as stale. The
    // planted 42 survives the second refresh only if that holds.
    g_combinedMatrix.m[0][0] = 42; // a rebuild would overwrite this
    render_->PopModelViewMatrix();
    EXPECT_EQ(g_rsp.modelViewTop, 0u);
    RefreshCombinedMatrix();
    EXPECT_EQ(g_combinedMatrix.m[0][0], 42);
}

TEST_F(MatrixTest, PopRefreshesCurrentModelView) {
    render_->LoadModelViewMatrix(Translation(1, 0, 0), false, true);
    render_->LoadModelViewMatrix(Translation(2, 0, 0), true, false);
    // The multiplying push adds the translations, 2 + 1 = 3; the pop must bring back 1 in both the
    // matrix and its transpose.
    EXPECT_FLOAT_EQ(g_modelViewMatrix.m[3][0], 3);
    render_->PopModelViewMatrix();
    EXPECT_FLOAT_EQ(g_modelViewMatrix.m[3][0], 1);
    EXPECT_FLOAT_EQ(g_modelViewTransposed.m[0][3], 1);
}

// A forced matrix replaces the product of the stacks, but the mirror of game 18 still applies: y
// turns from 5 to -5 while x stays 4. The getter hands out the global itself, not a copy.
TEST_F(MatrixTest, ForcedMatrixGetsOnlyTheMirror) {
    g_gameHackId = 18;
    render_->ForceCombinedMatrix(Translation(4, 5, 6));
    RefreshCombinedMatrix();
    EXPECT_FLOAT_EQ(g_combinedMatrix.m[3][0], 4);
    EXPECT_FLOAT_EQ(g_combinedMatrix.m[3][1], -5);
    EXPECT_EQ(render_->GetCombinedMatrix(), &g_combinedMatrix);
}

TEST_F(MatrixTest, ViewportExample) {
    g_rdpScissor.right = 640;
    g_rdpScissor.bottom = 640;
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    const auto& ds = g_displayState;
    EXPECT_EQ(ds.windowViewportX, 0);
    EXPECT_EQ(ds.windowViewportY, 0);
    // The right edge is the last N64 pixel times the scale, 319 x 2 = 638, while the width counts
    // pixels first: 320 x 2 = 640. The vertical scale is negative because screen y grows
    // downwards.
    EXPECT_EQ(ds.windowViewportRight, 638);
    EXPECT_EQ(ds.windowViewportBottom, 478);
    EXPECT_EQ(ds.windowViewportWidth, 640);
    EXPECT_EQ(ds.windowViewportHeight, 480);
    EXPECT_FLOAT_EQ(g_rsp.viewportScaleY, -240.0f);
    EXPECT_FLOAT_EQ(g_rsp.viewportScaleX, 320.0f);
    EXPECT_FLOAT_EQ(g_rsp.viewportOffsetX, 320.0f);
    EXPECT_EQ(g_rsp.clipLeft, 0);
    EXPECT_EQ(g_rsp.clipTop, 0);
    EXPECT_EQ(g_rsp.clipRight, 320);
    EXPECT_EQ(g_rsp.clipBottom, 240);
    EXPECT_TRUE(render_->Has("ApplyClipWindowScissor 1"));
}

TEST_F(MatrixTest, ScissorClampsToScreen) {
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    g_rdpScissor = RdpScissor{};
    // 320 is one past the last pixel, so it is clamped to 319, which scales to 638.
    g_rdpScissor.right = 320;
    g_rdpScissor.bottom = 240;
    g_displayState.windowedWidth = 640;
    g_displayState.windowedHeight = 480;
    render_->IntersectScissorWithClipWindow();
    EXPECT_EQ(g_rsp.scissorRight, 319);
    EXPECT_EQ(g_rsp.scissorBottom, 239);
    EXPECT_EQ(g_displayState.windowScissorWidth, 640);
    EXPECT_EQ(g_displayState.windowScissorRight, 638);
    EXPECT_EQ(g_displayState.windowScissorActive, 1); // 638 < 639
    EXPECT_FLOAT_EQ(g_rsp.ndcScissorLeft, -1.0f);
    // The edge is measured from the centre at 160 in units of half the width, so 319 falls just
    // short of 1.
    EXPECT_FLOAT_EQ(g_rsp.ndcScissorRight, (319 - 160) / 160.0f);
}

TEST_F(MatrixTest, ClipRatioOffsets) {
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    render_->ops.clear();
    // Selector 20 stores its value negated, while 4 stores it as a signed half, so both end at -2.
    // Selector 8 is ignored and triggers no work.
    render_->SetViewportClipRatio(20, 2);
    EXPECT_EQ(g_rsp.clipRatioPosX, -2);
    EXPECT_TRUE(render_->Has("ApplyClipWindowScissor 1"));
    render_->ops.clear();
    render_->SetViewportClipRatio(8, 5);
    EXPECT_TRUE(render_->ops.empty());
    render_->SetViewportClipRatio(4, 0xFFFE); // -2 as a signed half
    EXPECT_EQ(g_rsp.clipRatioNegX, -2);
}

TEST_F(MatrixTest, SameViewportTwiceIsComputedOnce) {
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    render_->ops.clear();
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    EXPECT_TRUE(render_->ops.empty());
    // A repeated viewport is skipped, but the scale is part of the comparison: the same rectangle
    // at scale 1 must be computed again and gives a width of 320.
    g_displayState.scaleX = 1.0f;
    render_->SetN64Viewport(0, 0, 319, 239, 0);
    EXPECT_EQ(g_displayState.windowViewportWidth, 320);
}

} // namespace
