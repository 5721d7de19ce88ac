/*
 * Turns calls on the renderer into lines of text appended to ops, so a test can compare the order
 * and arguments of device operations without a device. A few overrides also keep state: the alpha
 * threshold and the address modes are stored in the renderer's fields, and drawing a batch copies
 * its geometry out of the global buffers. Return values come from fields a test sets beforehand,
 * or are plain success.
 */
#include "recording_render.h"

#include <algorithm>

#include "backend/vertex_shader_path.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"

FakeCombiner* g_fakeCombiner = nullptr;
FakeBlender* g_fakeBlender = nullptr;

namespace {
// Gives "SwitchFog 1" or "SwitchFog 0". Tests look entries up by this exact text, so a change of
// spacing here breaks their comparisons.
std::string On(const char* name, bool on) { return std::string(name) + (on ? " 1" : " 0"); }
std::string Num(const char* name, uint32_t v) { return std::string(name) + " " + std::to_string(v); }
} // namespace

// Compares whole entries, arguments included: after "SetPolygonMode 2", a search for
// "SetPolygonMode" counts 0.
int RecordingRender::Count(const std::string& op) const {
    return int(std::count(ops.begin(), ops.end(), op));
}

void RecordingRender::SetFogRange(float min, float max) {
    // The casts drop the fraction, so a range of 996.7 to 1000 is recorded as "SetFogRange 996
    // 1000".
    Record("SetFogRange " + std::to_string(int(min)) + " " + std::to_string(int(max)));
}
void RecordingRender::SwitchFog(bool on) { Record(On("SwitchFog", on)); }
// The depth is left out, and the colour is written in decimal: 0xFF000000 appears as 4278190080.
void RecordingRender::ClearColorAndDepth(uint32_t color, float) { Record(Num("ClearColorAndDepth", color)); }
void RecordingRender::ClearDepth(float) { Record("ClearDepth"); }
void RecordingRender::EnableDepthBuffer(bool on) { Record(On("EnableDepthBuffer", on)); }
void RecordingRender::EnableDepthTest(bool on) { Record(On("EnableDepthTest", on)); }
void RecordingRender::EnableDepthWrite(bool on) { Record(On("EnableDepthWrite", on)); }
void RecordingRender::SetDepthBias(bool on) { Record(On("SetDepthBias", on)); }
void RecordingRender::EnableAlphaTest(bool on) { Record(On("EnableAlphaTest", on)); }
void RecordingRender::UpdateTextureFilters() { Record("UpdateTextureFilters"); }
void RecordingRender::SelectShadingMode(uint32_t mode) { Record(Num("SelectShadingMode", mode)); }
void RecordingRender::SetAlphaThreshold(uint32_t r) {
    // Also stored in the field, which SetAlphaThresholdUncached leaves alone.
    alphaReference = r;
    Record(Num("SetAlphaThreshold", r));
}
void RecordingRender::SetAlphaThresholdUncached(uint32_t r) { Record(Num("SetAlphaThresholdUncached", r)); }
// Leaves no entry in ops, and neither does the specular counterpart below.
uint32_t RecordingRender::AdjustDiffuseColor(uint32_t color) { return color ^ diffuseAdjustXor; }
uint32_t RecordingRender::AdjustSpecularColor() { return specularColor; }
bool RecordingRender::DrawTriangleBatch() {
    // Taken before the count is limited, so a test can see that a batch asked for more than
    // kRenderBatchSize even though the copy stops there.
    drawnVertexCount = g_rsp.renderVertexCount;
    const uint32_t count = std::min(g_rsp.renderVertexCount, kRenderBatchSize);
    // The path is decided at the moment of drawing; the vector of the path not taken stays empty.
    DrawnBatch batch{VertexShaderDrawsBatch(), {}, {}};
    if (batch.shader)
        batch.slots.assign(g_triangleIndices, g_triangleIndices + count);
    else
        batch.vertices.assign(g_renderVertices, g_renderVertices + count);
    batches.push_back(std::move(batch));
    Record("DrawTriangleBatch");
    // The batch and its entry are recorded even when this reports failure.
    return drawResult;
}
void RecordingRender::SetAddressModeU(uint32_t mode, uint32_t tile) {
    // The mask keeps the index within 0 to 7: tile 9 sets entry 1, while the recorded text still
    // says 9.
    addressModeU[tile & 7] = mode;
    Record("SetAddressModeU " + std::to_string(mode) + " " + std::to_string(tile));
}
void RecordingRender::SetAddressModeV(uint32_t mode, uint32_t tile) {
    addressModeV[tile & 7] = mode;
    Record("SetAddressModeV " + std::to_string(mode) + " " + std::to_string(tile));
}
// The pointers and sizes are never read, so null will do for them.
void RecordingRender::BindTileTexture(uint32_t tile, DeviceTexture*, uint32_t, uint32_t, CachedTexture*) {
    Record(Num("BindTileTexture", tile));
}
void RecordingRender::BindTileTextureFromCache(uint32_t tile, CachedTexture*) {
    Record(Num("BindTileTextureFromCache", tile));
}
void RecordingRender::RestoreDeviceState() { Record("RestoreDeviceState"); }
void RecordingRender::DropDeviceObjects() { Record("DropDeviceObjects"); }
void RecordingRender::SetPolygonMode(uint32_t mode) { Record(Num("SetPolygonMode", mode)); }
bool RecordingRender::DrawTexturedRect(float, float, float, float, float, float, float, float,
                                       uint32_t, uint32_t, float, float) {
    Record("DrawTexturedRect");
    return true;
}
bool RecordingRender::DrawFilledRect(uint32_t color, float) {
    Record(Num("DrawFilledRect", color));
    return true;
}
bool RecordingRender::DrawWideLine() {
    Record("DrawWideLine");
    return true;
}
bool RecordingRender::DrawPreparedTexRect() {
    Record("DrawPreparedTexRect");
    return true;
}
void RecordingRender::ApplyClipWindowScissor(bool force) { Record(On("ApplyClipWindowScissor", force)); }
