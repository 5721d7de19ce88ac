#include "display_list_fuzz_input.h"

#include <algorithm>
#include <cstring>

#include "dlist/display_list.h"
#include "dlist/microcode_detect.h"
#include "fake_devices.h"
#include "fake_host.h"
#include "recording_render.h"
#include "render/render_vertex.h"
#include "render/rsp_state.h"
#include "shell/options.h"
#include "texture/texture_cache.h"

namespace {

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutWord(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

constexpr uint32_t kBlock = 256;

// A span of the capture's RDRAM and where it lies in the window.
struct Move {
    uint32_t from, size, to;
    bool pointerTarget; // the list and its data, not the microcode
};

} // namespace

// Records, with each triangle batch, a hash of where its vertices landed, and each
// rectangle's corners and texture coordinates.
class GeometryRecordingRender : public RecordingRender {
  public:
    bool DrawTriangleBatch() override {
        uint32_t hash = 2166136261u;
        const auto* bytes = reinterpret_cast<const uint8_t*>(g_renderVertices);
        for (size_t i = 0; i < g_rsp.renderVertexCount * sizeof(RenderVertex); ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
        RecordingRender::DrawTriangleBatch();
        Record("vertices " + std::to_string(g_rsp.renderVertexCount) + " " + std::to_string(hash));
        return true;
    }
    bool DrawTexturedRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                          float t1, uint32_t color, uint32_t tile, float, float) override {
        std::string op = "DrawTexturedRect";
        for (float v : {x0, y0, x1, y1, s0, t0, s1, t1})
            op += " " + std::to_string(v);
        Record(op + " " + std::to_string(color) + " " + std::to_string(tile));
        return true;
    }
};

void ResetForFuzzInput(RecordingRender* render) {
    ResetDisplayListState();
    ResetGeometryState();
    ClearRecordings(render);
    g_textureCache.FreeAll();
    g_pRender = render;
}

void RunDisplayListFuzzInput(FakeHost& host, RecordingRender* render, const uint8_t* data,
                             size_t size) {
    if (size < kFuzzHeaderSize) return;
    ResetForFuzzInput(render);
    const uint8_t flags = data[0];
    g_pluginOptions.EnableHacks = flags & kFuzzFlagHacks;
    g_pluginOptions.SkipFrame = (flags & kFuzzFlagSkipFrame) != 0;
    g_currentGameOptions.DisableCulling = (flags & kFuzzFlagNoCulling) != 0;
    g_currentGameOptions.ForceDepthBuffer = (flags & kFuzzFlagForceDepth) != 0;
    g_gameHackId = data[1] % 36;

    std::memset(host.rdram.data(), 0, kFuzzRdramSize);
    std::memcpy(host.rdram.data(), data + kFuzzHeaderSize,
                std::min<size_t>(size - kFuzzHeaderSize, kFuzzRdramSize));

    // Task record: microcode, sizes and list address from the header.
    uint8_t* task = host.dmem + kTaskRecordDmemOffset;
    std::memset(task, 0, 0x40);
    std::memcpy(task + kTaskMicrocodeAddress, data + kFuzzMicrocodeAddress, 4);
    std::memcpy(task + kTaskMicrocodeSize, data + kFuzzMicrocodeSize, 4);
    std::memcpy(task + kTaskMicrocodeDataAddress, data + kFuzzMicrocodeDataAddress, 4);
    std::memcpy(task + kTaskMicrocodeDataSize, data + kFuzzMicrocodeDataSize, 4);
    std::memcpy(task + kTaskDisplayListAddress, data + kFuzzListAddress, 4);

    // Either identification runs, or a type (each of the 21, variants included) is
    // selected beforehand.
    if (flags & kFuzzFlagSelectMicrocode) {
        g_currentTask = task;
        SelectMicrocode(int32_t(data[2] % kMicrocodeTypeCount), Word(data + kFuzzMicrocodeAddress),
                        Word(data + kFuzzMicrocodeDataAddress), Word(data + kFuzzMicrocodeSize));
    }
    g_segmentTable[data[3] & 0xF] = Word(data + kFuzzSegmentBase) & 0xFFFF;

    if (flags & kFuzzFlagRdpList) {
        host.dpc[0] = Word(data + kFuzzListAddress) & (kFuzzRdramSize * 2 - 1);
        host.dpc[1] = Word(data + kFuzzDpcEnd) & (kFuzzRdramSize * 2 - 1);
        RunRdpList();
    } else {
        RunDisplayList(task);
    }
}

FuzzPlayer::FuzzPlayer() {
    UseFakeDevices(); // before the renderer, which makes its combiner through them
    render_ = new GeometryRecordingRender;
    g_pRender = render_;
}

FuzzPlayer::~FuzzPlayer() {
    g_textureCache.FreeAll();
    g_pRender = nullptr;
    delete render_;
}

FuzzOutcome FuzzPlayer::Observe() const {
    FuzzOutcome out{render_->ops, {}};
    for (uint32_t b = 0; b < g_textureCache.bucketCount; ++b)
        for (const CachedTexture* e = g_textureCache.buckets[b]; e != nullptr; e = e->next) {
            out.textures.push_back(e->crc);
            out.textures.push_back(e->key.width << 16 | e->key.height);
        }
    std::sort(out.textures.begin(), out.textures.end());
    return out;
}

FuzzOutcome FuzzPlayer::PlayFrame(const CaptureFrame& frame) {
    FakeHost host(uint32_t(frame.rdram.size()));
    host.rdram = frame.rdram;
    std::memcpy(host.dmem, frame.dmem, sizeof(host.dmem));
    std::memcpy(host.imem, frame.imem, sizeof(host.imem));
    host.Install();
    ResetForFuzzInput(render_);
    g_pluginOptions.EnableHacks = 0;
    g_pluginOptions.SkipFrame = false;
    g_currentGameOptions.DisableCulling = false;
    g_currentGameOptions.ForceDepthBuffer = false;
    g_gameHackId = 0;
    g_segmentTable[0] = 0;
    if (frame.kind == kCaptureKindRdpList) {
        host.dpc[0] = frame.dpc[kDpcStart];
        host.dpc[1] = frame.dpc[kDpcEnd];
        RunRdpList();
    } else {
        RunDisplayList(host.dmem + kTaskRecordDmemOffset);
    }
    return Observe();
}

FuzzOutcome FuzzPlayer::PlayInput(const std::vector<uint8_t>& input) {
    FakeHost host(kFuzzRdramSize);
    host.Install();
    RunDisplayListFuzzInput(host, render_, input.data(), input.size());
    return Observe();
}

bool MakeDisplayListFuzzSeed(FuzzPlayer& player, const CaptureFrame& frame,
                             std::vector<uint8_t>& out, std::string& error) {
    const bool rdp = frame.kind == kCaptureKindRdpList;
    if (!rdp && frame.kind != kCaptureKindDisplayList) {
        error = "the frame holds no list";
        return false;
    }
    const std::vector<uint8_t>& ram = frame.rdram;
    const uint32_t ramSize = uint32_t(ram.size());
    const uint8_t* task = frame.dmem + kTaskRecordDmemOffset;
    std::vector<Move> moves;
    std::vector<bool> covered(ramSize / kBlock, false);
    uint32_t next = kBlock; // address 0 stays empty
    auto place = [&](uint32_t from, uint32_t size, bool target) {
        moves.push_back({from, size, next + from % kBlock, target});
        // A zero block after each span, as after the blocks it came from.
        next = (next + from % kBlock + size + 2 * kBlock - 1) / kBlock * kBlock;
        for (uint32_t b = from / kBlock; b < (from + size + kBlock - 1) / kBlock; ++b)
            covered[b] = true;
    };

    // The microcode and its data whole, as identification reads them.
    const uint32_t ucode = Word(task + kTaskMicrocodeAddress) & 0x00FFFFFF,
                   ucodeSize = Word(task + kTaskMicrocodeSize),
                   ucodeData = Word(task + kTaskMicrocodeDataAddress) & 0x00FFFFFF,
                   ucodeDataSize = Word(task + kTaskMicrocodeDataSize);
    if (!rdp) {
        if (ucode >= ramSize || ucodeSize > ramSize - ucode || ucodeData >= ramSize ||
            ucodeDataSize > ramSize - ucodeData) {
            error = "the microcode lies outside RDRAM";
            return false;
        }
        place(ucode, ucodeSize, false);
        place(ucodeData, ucodeDataSize, false);
    }
    // Every other run of non-zero blocks: the lists, vertices, matrices, images, records.
    auto blank = [&](uint32_t block) {
        const uint8_t* p = ram.data() + size_t(block) * kBlock;
        return covered[block] || std::all_of(p, p + kBlock, [](uint8_t v) { return v == 0; });
    };
    for (uint32_t b = 0; b < ramSize / kBlock;) {
        if (blank(b)) {
            ++b;
            continue;
        }
        uint32_t end = b + 1;
        while (end < ramSize / kBlock && !blank(end))
            ++end;
        place(b * kBlock, (end - b) * kBlock, true);
        b = end;
    }
    uint32_t used = 0;
    for (const Move& m : moves)
        used = std::max(used, m.to + m.size);
    if (used > kFuzzRdramSize) {
        error = "the frame's data needs " + std::to_string(used) + " bytes of RDRAM";
        return false;
    }

    // The moved span a physical or KSEG0/KSEG1 address points into, if any.
    auto target = [&](uint32_t v) -> const Move* {
        const uint32_t top = v >> 24;
        if (top != 0x00 && top != 0x80 && top != 0xA0) return nullptr;
        const uint32_t p = v & 0x00FFFFFF;
        for (const Move& m : moves)
            if (m.pointerTarget && p >= m.from && p - m.from < m.size) return &m;
        return nullptr;
    };
    auto relocate = [&](uint32_t v, uint32_t& moved) {
        const Move* m = target(v);
        if (m == nullptr) return false;
        moved = (v & 0xFF000000) | ((v & 0x00FFFFFF) - m->from + m->to);
        return true;
    };

    // The header: flags, microcode and list, or the RDP list's ends.
    uint8_t header[kFuzzHeaderSize] = {};
    if (rdp) {
        header[0] = kFuzzFlagRdpList;
        uint32_t start, end;
        if (!relocate(frame.dpc[kDpcStart], start) || !relocate(frame.dpc[kDpcEnd] - 8, end)) {
            error = "the RDP list lies outside the frame's data";
            return false;
        }
        PutWord(header + kFuzzListAddress, start);
        PutWord(header + kFuzzDpcEnd, end + 8);
    } else {
        uint32_t list;
        if (!relocate(Word(task + kTaskDisplayListAddress), list)) {
            error = "the display list lies outside the frame's data";
            return false;
        }
        PutWord(header + kFuzzMicrocodeAddress, moves[0].to);
        PutWord(header + kFuzzMicrocodeSize, ucodeSize);
        PutWord(header + kFuzzMicrocodeDataAddress, moves[1].to);
        PutWord(header + kFuzzMicrocodeDataSize, ucodeDataSize);
        PutWord(header + kFuzzListAddress, list);
    }

    // Words that look like pointers into a moved span.
    struct Candidate {
        uint32_t at, window; // RDRAM offset of the word, and of its copy in the window
        const Move* span;    // the span it points into
    };
    std::vector<Candidate> candidates;
    for (const Move& m : moves) {
        if (!m.pointerTarget) continue;
        for (uint32_t o = 0; o + 4 <= m.size; o += 4)
            if (const Move* t = target(Word(ram.data() + m.from + o)))
                candidates.push_back({m.from + o, m.to + o, t});
    }
    // The input with the chosen candidates moved.
    auto build = [&](const std::vector<bool>& moved) {
        std::vector<uint8_t> input(kFuzzHeaderSize + used, 0);
        std::memcpy(input.data(), header, kFuzzHeaderSize);
        uint8_t* window = input.data() + kFuzzHeaderSize;
        for (const Move& m : moves)
            std::memcpy(window + m.to, ram.data() + m.from, m.size);
        for (size_t i = 0; i < candidates.size(); ++i) {
            uint32_t v = 0;
            if (moved[i] && relocate(Word(ram.data() + candidates[i].at), v))
                PutWord(window + candidates[i].window, v);
        }
        // Trailing zero bytes are the fuzzer's own fill.
        while (input.size() > kFuzzHeaderSize && input.back() == 0)
            input.pop_back();
        return input;
    };
    const FuzzOutcome reference = player.PlayFrame(frame);
    // How far an outcome agrees with the frame's: the operations in common at the start.
    auto agreement = [&](const FuzzOutcome& o) {
        size_t n = 0;
        while (n < o.ops.size() && n < reference.ops.size() && o.ops[n] == reference.ops[n])
            ++n;
        return n;
    };
    auto tryInput = [&](const std::vector<bool>& moved, size_t& agreed) {
        out = build(moved);
        const FuzzOutcome o = player.PlayInput(out);
        agreed = agreement(o);
        return o == reference;
    };

    // First every candidate moved.
    std::vector<bool> moved(candidates.size(), true);
    size_t agreed = 0;
    if (tryInput(moved, agreed)) return true;

    // Then only those that the frame itself treats as pointers: with the span copied to
    // the top of RDRAM and the word pointing at the copy, the frame draws the same.
    std::vector<bool> probed(candidates.size(), true);
    CaptureFrame probe = frame;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Move& t = *candidates[i].span;
        const uint32_t copy = (ramSize - t.size - kBlock) / kBlock * kBlock + t.from % kBlock;
        if (!std::all_of(ram.begin() + copy, ram.begin() + copy + t.size,
                         [](uint8_t v) { return v == 0; }))
            continue;
        std::memcpy(probe.rdram.data() + copy, ram.data() + t.from, t.size);
        const uint32_t v = Word(ram.data() + candidates[i].at);
        PutWord(probe.rdram.data() + candidates[i].at, v - t.from + copy);
        probed[i] = player.PlayFrame(probe) == reference;
        PutWord(probe.rdram.data() + candidates[i].at, v);
        std::memset(probe.rdram.data() + copy, 0, t.size);
    }
    size_t probedAgreed = 0;
    if (tryInput(probed, probedAgreed)) return true;
    if (probedAgreed > agreed) {
        moved = probed;
        agreed = probedAgreed;
    }

    // Last, leave moved words where they are one at a time, as long as that brings the
    // first difference later (pointers whose blocks the list also writes through another
    // pointer only agree when moved together, which the probe cannot see).
    for (;;) {
        size_t best = candidates.size(), bestAgreed = agreed;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!moved[i]) continue;
            moved[i] = false;
            size_t a = 0;
            if (tryInput(moved, a)) return true;
            moved[i] = true;
            if (a > bestAgreed) {
                best = i;
                bestAgreed = a;
            }
        }
        if (best == candidates.size()) break;
        moved[best] = false;
        agreed = bestAgreed;
    }
    error = "the input draws other than the frame (they part at operation " +
            std::to_string(agreed) + " of " + std::to_string(reference.ops.size()) + ")";
    return false;
}
