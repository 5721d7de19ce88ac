// The host CPU's reads and writes of frame buffers.
#include "backend/host_frame_buffer.h"

#include "backend/frame_buffer_emulator.h"
#include "backend/frame_buffer_rules.h"
#include "backend/rdram_checksum.h"
#include "backend/render_texture_records.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/options.h"

std::vector<uint32_t> g_cpuWriteAddresses;
CpuWriteBlockTable::Flags g_dirtyBlockFlags;
CpuWriteBlockTable::Rects g_dirtyBlockRects;

namespace {
// Frames within which a colour image still counts as being read.
constexpr uint32_t kReadFrames = 4;
} // namespace

// Only records the address; the drawing waits for DrawCpuWrittenAreas, which handles the writes
// together.
void FrameBufferEmulator::NoteCpuWrite(uint32_t address, uint32_t) {
    if (!g_effectiveGameOptions.trackHostWrites) return;
    g_runtimeState.cpuWroteFrameBuffer = 1;
    // Further addresses are dropped once the list is full, but the flag above is already set, so
    // the recorded ones still get drawn.
    if (g_cpuWriteAddresses.size() >= kMaxCpuWriteAddresses) return;
    if (g_cpuWriteAddresses.capacity() == 0) g_cpuWriteAddresses.reserve(4096);
    // The mask works as a wrap only for a power-of-two RDRAM size: with 0x800000 bytes, 0x80200000
    // becomes 0x200000.
    g_cpuWriteAddresses.push_back(address & (g_rdramSize - 1));
}

void FrameBufferEmulator::NoteCpuRead(uint32_t address) {
    if (!g_effectiveGameOptions.serveHostReads) return;
    const uint32_t a = address & (g_rdramSize - 1);
    const int32_t k = FindColorImageContaining(a);
    if (k < 0) return;
    const ColorImageRecord& c = *g_recentColorImages[k];
    // At display list 10, an image set at 7 is 3 lists old and is flushed, while one set at 6 is 4
    // lists old and is not.
    if (g_runtimeState.displayListCount - c.frameSet < kReadFrames && c.copiedBack == 0)
        FlushColorImageBeforeRead(a);
}

// Returns the index of the colour image holding the address, or -1 when there is none or a later
// render texture covers it. The index comes back even if the image was too old or already copied,
// so it does not tell that a copy took place.
int32_t FrameBufferEmulator::FlushColorImageBeforeRead(uint32_t address) {
    const int32_t k = FindColorImageContaining(address);
    if (k < 0) return -1;
    ColorImageRecord& c = *g_recentColorImages[k];
    for (const RenderTextureRecord& r : g_renderTextures) {
        // A newer render texture holds the data.
        if (address >= r.image.address && address - r.image.address < RenderTextureByteCount(r) &&
            c.commandStamp < r.commandStamp)
            return -1;
    }
    if (g_runtimeState.displayListCount - c.frameSet < kReadFrames && c.copiedBack == 0)
        PreserveBackBuffer(k, nullptr, true);
    return k;
}

bool FrameBufferEmulator::CollectCpuWriteRects() {
    if (g_cpuWriteAddresses.empty()) return false;
    // The first recorded address picks the colour image for the whole batch; addresses outside
    // that image are skipped below.
    const int32_t k = FindColorImageContaining(g_cpuWriteAddresses.front());
    const ColorImageRecord* c = k >= 0 ? g_recentColorImages[k] : nullptr;
    // A zero width would make rowBytes zero and the division below fail.
    if (c == nullptr || c->width == 0) {
        g_cpuWriteAddresses.clear();
        return false;
    }
    const uint32_t base = c->address, rowBytes = c->width * 2;
    CpuWriteBlockTable blocks = DirtyBlocks();
    for (uint32_t v : g_cpuWriteAddresses) {
        if (v < base || v - base >= c->memorySize) continue;
        const uint32_t offset = v - base;
        // Turns a byte offset into a 16-bit pixel position. With a width of 320 a row is 640
        // bytes, so offset 1290 gives column 5 of row 2.
        blocks.Note((offset % rowBytes) / 2, offset / rowBytes);
    }
    g_cpuWriteAddresses.clear();
    return true;
}

// Compares a hash of the newest entry's RDRAM with the stored one. A different hash is stored at
// once, so the same change is reported only once. The entry at index 0 must exist.
bool FrameBufferEmulator::CheckColorImageUnchanged() {
    ColorImageRecord& c = *g_recentColorImages[0];
    uint32_t v = 0;
    if (g_rdram.bytes != nullptr && c.address < g_rdramSize)
        v = HashRdramBlock(g_rdram.bytes + c.address, 0, 0, c.width, c.height, c.sizeCode,
                           int32_t((c.width << c.sizeCode) >> 1));
    if (v == c.checksum) return true;
    c.checksum = v;
    return false;
}

void FrameBufferEmulator::DrawCpuWrittenAreas() {
    const EffectiveGameOptions& game = g_effectiveGameOptions;
    PluginRuntimeState& rs = g_runtimeState;
    const bool written = game.trackHostWrites && rs.cpuWroteFrameBuffer;
    // Recorded writes are enough to go on, and the hash is then not computed; it is the fallback
    // when no write was noted.
    if (!written && !(game.frameBufferReload && !CheckColorImageUnchanged())) return;
    // Without recorded addresses there is no telling which pixels changed, so the full width and
    // height are drawn.
    if (!game.trackHostWrites) {
        const ColorImageRecord& c = *g_recentColorImages[0];
        if (g_pRender != nullptr) g_pRender->DrawRdramFrameBuffer(false, 0, 0, c.width, c.height);
        ZeroColorImage(0, 0, 0, 0);
        return;
    }
    if (CollectCpuWriteRects()) {
        using Table = CpuWriteBlockTable;
        // This table works on the same global flags and rectangles that CollectCpuWriteRects has
        // just filled.
        Table blocks = DirtyBlocks();
        for (uint32_t i = 0; i < Table::kColumns; i++) {
            for (uint32_t j = 0; j < Table::kRows; j++) {
                if (!blocks.IsFlagged(i, j) || g_pRender == nullptr) continue;
                // The edges are inclusive, hence the + 1 in the sizes: left 5 and right 5 make one
                // column.
                const Table::Rect& r = blocks.RectOf(i, j);
                g_pRender->DrawRdramFrameBuffer(false, unsigned(r.left), unsigned(r.top),
                                                unsigned(r.right - r.left + 1),
                                                unsigned(r.bottom - r.top + 1));
            }
        }
        // Zeroing is a second pass so that every block is drawn before any of the image is wiped.
        // It also clears the flags, leaving an empty table for the next batch.
        for (uint32_t i = 0; i < Table::kColumns; i++) {
            for (uint32_t j = 0; j < Table::kRows; j++) {
                if (!blocks.IsFlagged(i, j)) continue;
                const Table::Rect& r = blocks.RectOf(i, j);
                ZeroColorImage(uint32_t(r.left), uint32_t(r.top), uint32_t(r.right - r.left + 1),
                               uint32_t(r.bottom - r.top + 1));
                blocks.Clear(i, j);
            }
        }
    }
    rs.cpuWroteFrameBuffer = 0;
}
