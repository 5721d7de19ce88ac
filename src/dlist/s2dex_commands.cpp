/*
 * Runs the S2DEX object and background commands: w1 leads to a record in RDRAM, the renderer loads
 * its image, and the object is drawn if that succeeds. A texture load and its rectangle may be
 * separate commands, linked by g_lastObjectTexture and g_lastLoadKind, so the load has to come
 * first. Combined commands read texture and sprite together. Move-memory commands update the
 * object matrix, which persists between commands. Records that cannot be read are dropped without
 * drawing.
 */
#include "dlist/s2dex_commands.h"

#include "dlist/display_list.h"
#include "dlist/rdp_commands.h"
#include "dlist/rsp_commands.h"
#include "dlist/s2dex_records.h"
#include "dlist/tmem.h"
#include "render/render.h"
#include "render/rsp_state.h"
#include "shell/host_records.h"
#include "shell/rdram_access.h"

// Persists between commands; the short form of S2dexObjMoveMem replaces the placement and base
// scales but leaves A to D alone.
ObjectMatrix g_objectMatrix = {1, 0, 0, 1, 0, 0, 0, 0};
// Holds an address, not a copy: a later rectangle command reads the texture record again, so it
// must still be intact in RDRAM by then.
uint32_t g_lastObjectTexture = 0;

namespace {

// Value of g_lastLoadKind meaning that the latest load was an object texture.
constexpr int32_t kObjectLoadKind = 6;

// The record address of an object load: segaddr(w1) within RDRAM.
uint32_t ObjectLoadAddress(uint32_t w1) {
    // The mask wraps the address and relies on the RDRAM size being a power of two. With 0x400000
    // bytes, 0x400100 becomes 0x100.
    return SegmentedToPhysical(w1) & (g_rdramSize - 1);
}

// Entries of an object palette record go into the palette copy.
void LoadObjectPalette(const ObjectDrawRecord& record) {
    // Palette positions start at 256, and the count is stored less one: fields 272 and 15 fill
    // entries 16-31. The end is clipped to entry 255.
    const int32_t start = int32_t(record.PaletteFirstField()) - 256;
    int32_t count = int32_t(record.PaletteCountField()) + 1;
    if (start + count > 256) count = 256 - start;
    const uint64_t source = SegmentedToPhysical(record.ImageAddress());
    for (int32_t i = start; i < start + count; i++) {
        // Entries before the table are skipped, yet the source position still advances with them.
        if (i < 0) continue;
        // 64-bit arithmetic keeps an address near the top of the range from wrapping round to low
        // memory.
        const uint64_t at = source + 2 * uint64_t(i - start);
        if (at > 0xFFFFFFFFu || !RdramSpanInRange(uint32_t(at), 2)) continue;
        // Halfwords are stored swapped in pairs, so entry 0 goes to position 1.
        g_tlutCopy[i ^ 1] = ReadRdramHalf(uint32_t(at));
    }
}

// The object texture and sprite of a 48-byte record at segaddr(w1); false when it
// does not lie inside RDRAM.
bool LoadTextureAndSprite(const uint32_t* command, ObjectDrawRecord& record) {
    const uint32_t address = ObjectLoadAddress(command[1]);
    if (!ReadObjectRecordPart(record, 0, address, 2 * kObjectRecordSize)) return false;
    // Recorded only after the read succeeded, so a failed load leaves the earlier texture in
    // effect.
    g_lastObjectTexture = address;
    g_lastLoadKind = kObjectLoadKind;
    return true;
}

void LoadAndDrawObjectRectangle(const uint32_t* command, int form) {
    ObjectDrawRecord record;
    if (!LoadTextureAndSprite(command, record)) return;
    Render* render = g_pRender;
    if (render != nullptr && render->LoadObjectTexture(record, 0))
        render->DrawObjectRectangle(record, form);
}

// The sprite record at segaddr(w1) as the second half of `record`; false when it does not
// lie inside RDRAM or no renderer exists.
bool ReadSpritePart(const uint32_t* command, ObjectDrawRecord& record) {
    // This null test is what lets the callers use g_pRender without checking it again.
    return g_pRender != nullptr &&
           ReadObjectRecordPart(record, kObjectSpriteOffset, SegmentedToPhysical(command[1]),
                                kObjectRecordSize);
}

void DrawObjectRectangleCommand(const uint32_t* command, int form) {
    ObjectDrawRecord record{};
    if (!ReadSpritePart(command, record)) return;
    Render* render = g_pRender;
    // After an object load, the remembered texture record is joined with the sprite half read
    // above. After any other kind of load, the sprite uses the ordinary tile textures.
    if (g_lastLoadKind == kObjectLoadKind) {
        if (!ReadObjectRecordPart(record, 0, g_lastObjectTexture, kObjectRecordSize) ||
            !render->LoadObjectTexture(record, 1))
            return;
    } else {
        BindDrawTextures();
    }
    render->DrawObjectRectangle(record, form);
}

// The copy-form or one-cycle background at segaddr(w1), loaded and drawn.
void RunBackgroundCommand(const uint32_t* command, bool scaled) {
    // Cycles are charged once the record is readable, even when there is no renderer. Drawing
    // depends on the image load succeeding.
    BackgroundRecord record;
    if (!ReadBackgroundRecord(SegmentedToPhysical(command[1]), scaled, record)) return;
    g_runtimeState.rspCycles += 160;
    g_runtimeState.rdpCycles += 160;
    Render* render = g_pRender;
    if (render == nullptr) return;
    if (!scaled) {
        if (render->LoadBackgroundImage(record)) render->DrawUnscaledBackground(record);
    } else if (render->LoadScaledBackgroundImage(record)) {
        render->DrawScaledBackground(record, 1);
    }
}

} // namespace

// One opcode serves both commands; a matrix load is recognised by a nonzero value in the low 24
// bits of w0.
void S2dex1MatrixOrBg1Cycle(const uint32_t* command) {
    if (command[0] & 0xFFFFFF)
        RspLoadMatrix(command);
    else
        S2dexBg1Cycle(command);
}

void S2dexBgCopy(const uint32_t* command) {
    RunBackgroundCommand(command, false);
}
void S2dexBg1Cycle(const uint32_t* command) {
    RunBackgroundCommand(command, true);
}

void S2dexObjRectangle(const uint32_t* command) {
    DrawObjectRectangleCommand(command, 0);
}
void S2dexObjRectangleR(const uint32_t* command) {
    DrawObjectRectangleCommand(command, 1);
}

void S2dexObjSprite(const uint32_t* command) {
    ObjectDrawRecord record{};
    if (!ReadSpritePart(command, record)) return;
    Render* render = g_pRender;
    const uint32_t tile = g_rsp.currentTile;
    // The TMEM decoders are off only while the textures are bound. The flag is then set to 1,
    // whatever it was before.
    g_runtimeState.useTmemDecoders = 0;
    BindDrawTextures();
    g_runtimeState.useTmemDecoders = 1;
    // Image sizes have five fraction bits: 1024 becomes 32 texels.
    render->DrawObjectSpriteWithMatrix(record, 0, tile, 0, 0, float(record.ImageW() >> 5),
                                       float(record.ImageH() >> 5));
}

// Accepts two record forms: 24 bytes with the full matrix, or 8 bytes with the placement and base
// scales alone. Other index and offset pairs change nothing.
void S2dexObjMoveMem(const uint32_t* command) {
    const uint32_t w0 = command[0];
    const uint32_t index = (w0 >> 16) & 0xFF, offset = w0 & 0xFFFF;
    const uint32_t address = SegmentedToPhysical(command[1]);
    ObjectMatrix& m = g_objectMatrix;
    uint8_t b[24];
    // Assembles values from big-endian bytes, independent of the host's byte order.
    auto half = [&b](uint32_t o) { return uint16_t(b[o] << 8 | b[o + 1]); };
    auto word = [&half](uint32_t o) { return int32_t(uint32_t(half(o)) << 16 | half(o + 2)); };
    uint32_t placement = 0; // offset of X, Y and the base scales in the record
    if (offset == 0 && index == 0x17) {
        if (!CopyFromRdram(address, b, 24)) return;
        m.A = word(0) / 65536.0f;
        m.B = word(4) / 65536.0f;
        m.C = word(8) / 65536.0f;
        m.D = word(12) / 65536.0f;
        placement = 16;
    } else if (offset == 2 && index == 7) {
        if (!CopyFromRdram(address, b, 8)) return;
    } else {
        return;
    }
    // Positions have two fraction bits, which the shift drops: 7 becomes 1. Base scales have ten,
    // so 0x0400 is 1.0.
    m.X = float(int16_t(half(placement)) >> 2);
    m.Y = float(int16_t(half(placement + 2)) >> 2);
    m.baseScaleX = half(placement + 4) / 1024.0f;
    m.baseScaleY = half(placement + 6) / 1024.0f;
}

void S2dexSelectDisplayList(const uint32_t*) {}
void S2dexObjRenderMode(const uint32_t*) {}

// A render-mode command shares this opcode. It is recognised by an empty w0 apart from the opcode
// and a w1 below 256, and is ignored.
void S2dex1Tri2OrRenderMode(const uint32_t* command) {
    if ((command[0] & 0xFFFFFF) != 0 || command[1] >= 256) Gbi1DrawTriangles2(command);
}

// A palette is copied at once and leaves g_lastLoadKind as it was. Any other texture is only noted
// here; its image is loaded by the rectangle command that uses it.
void SPObjLoadTxtr(const uint32_t* command) {
    const uint32_t address = ObjectLoadAddress(command[1]);
    ObjectDrawRecord record;
    if (!ReadObjectRecordPart(record, 0, address, kObjectRecordSize)) return;
    g_lastObjectTexture = address;
    if (record.TextureType() == kObjectTexturePalette)
        LoadObjectPalette(record);
    else
        g_lastLoadKind = kObjectLoadKind;
}

void SPObjLoadTxSprite(const uint32_t* command) {
    ObjectDrawRecord record;
    if (!LoadTextureAndSprite(command, record)) return;
    Render* render = g_pRender;
    if (render != nullptr && render->LoadObjectTexture(record, 0))
        render->DrawObjectSpriteWithMatrix(record, 1, 0, 0, 0, 0, 0);
}

void S2dexObjLdTxRect(const uint32_t* command) {
    LoadAndDrawObjectRectangle(command, 0);
}
void S2dexObjLdTxRectR(const uint32_t* command) {
    LoadAndDrawObjectRectangle(command, 1);
}

// The rectangle is handled only when opcode 0xB4 follows. The peek does not consume that command,
// so RdpTexRect still finds it next in the list.
void S2dex1TexRect(const uint32_t* command) {
    uint32_t w0 = 0, w1 = 0;
    if (PeekNextCommand(w0, w1) && (w0 >> 24) == 0xB4) RdpTexRect(command);
}
