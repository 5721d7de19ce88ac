// Texture requests of the current tiles: extents, the cache look-up and the binding.
#include <cstdlib>

#include "combiner/color_combiner.h"
#include "combiner/combiner_mux.h"
#include "dlist/rdp_commands.h"
#include "dlist/rdp_images.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "texture/device_texture.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"
#include "texture/texture_enhancement.h"

// Look-ups, constant entries and the blank entry all go through this pointer, so one draw's
// textures come from the same cache.
TextureCache* g_drawTextureCache = &g_textureCache;

// Rounds 2048 / x up: 3 words give 683. Zero gives 1 instead of dividing by zero.
uint32_t DxtToLineWords(uint32_t x) {
    return x == 0 ? 1 : (x + 2047) / x;
}

// Whole 64-bit words in a row, at least 1. Size 0 packs 16 texels into a word; 32 texels of size 2
// take 64 bytes, or 8 words.
uint32_t RowWordsForWidth(uint32_t width, uint32_t size) {
    if (size == 0) return width > 15 ? width / 16 : 1;
    static const uint32_t kBytes[4] = {0, 1, 2, 4};
    const uint32_t p = width * kBytes[size & 3];
    return p > 7 ? p / 8 : 1;
}

// Inverts DxtToLineWords. Because that rounds up, several line lengths can share one dxt, so the
// candidates lo to hi are found first and the width picks among them. For dxt 20 they are 103 to
// 107: a 424-texel row of size 2 needs 106 and gets it, while a width matching none gets the
// midpoint, 105.
uint32_t LineWordsFromDxt(uint32_t dxt, uint32_t width, uint32_t size) {
    // Also keeps dxt - 1 below from being a zero divisor.
    if (dxt == 2048 || dxt <= 1) return 1;
    uint32_t lo = 2047 / dxt;
    // The truncated quotient can be one too short: 2047 / 683 is 2, but 2 words would give dxt
    // 1024, so lo becomes 3.
    if (dxt < DxtToLineWords(lo)) lo++;
    const uint32_t hi = 2047 / (dxt - 1);
    if (lo == hi) return lo;
    const uint32_t wanted = RowWordsForWidth(width, size);
    for (uint32_t i = lo; i <= hi; i++)
        if (i == wanted) return i;
    return (lo + hi) / 2;
}

// Splits one axis into convertWidth, the texels decoded from memory, and width, the texels the
// finished texture spans. With a 32-texel mask, an extent of 96 decodes 32 and spans 96 if clamped
// or 32 if not. An empty extent or a zero mask passes through unchanged.
void ComputeMaskedExtent(uint32_t maskBits, bool clamp, bool mirror, int32_t extent, int32_t& width,
                         int32_t& convertWidth) {
    width = convertWidth = extent;
    if (maskBits == 0 || extent <= 0) return;
    const int32_t m = 1 << maskBits;
    if (extent > m) {
        convertWidth = m;
        if (!clamp) width = m;
    } else if (extent < m) {
        // An unclamped extent that divides the mask can repeat by itself, so 32 under a mask of 64
        // stays 32, whereas 48 is widened to 64.
        if (clamp || m % extent != 0 || (((m / extent) & 1) && mirror)) width = m;
    }
    // Large masks are not worth filling when the data covers half or less: a mask of 512 with an
    // extent of 200 keeps 200.
    if (maskBits >= 8 && m / extent >= 2) width = extent;
}

void InitTextureInfoFromTile(TextureSourceDesc& request, uint32_t tile) {
    const TileDescriptor& t = g_tiles[tile & 7];
    request.format = t.format;
    request.size = t.size;
    request.paletteNumber = t.palette;
    request.maskS = t.maskS;
    request.maskT = t.maskT;
    request.mirrorS = t.mirrorS;
    request.mirrorT = t.mirrorT;
    request.clampS = t.clampS;
    request.clampT = t.clampT;
}

namespace {

// Steps shared by both extents algorithms: TMEM fit, the game rule of 3 and 34, RDRAM fit.
bool FitTmemAndRdram(uint32_t tileNo, const TmemLoadRecord& rec, TextureSourceDesc& request,
                     int32_t& width, int32_t& height) {
    TileDescriptor& tile = g_tiles[tileNo];
    const int32_t size = int32_t(tile.size);
    const int32_t tmem = int32_t(tile.tmem);
    int32_t cw = int32_t(request.convertWidth), ch = int32_t(request.convertHeight);
    // The pitch is a divisor below, so zero must be rejected here. The request's extents are
    // written only on success, but the tile's width and height may already have changed when a
    // later step returns false.
    if (cw <= 0 || ch <= 0 || request.pitch <= 0) return false;
    // Converts texels to 64-bit words: 32 by 32 texels of size 2 make 1024 >> 2 = 256 of TMEM's
    // 512 words.
    const int64_t words = (int64_t(ch) * cw) >> (4 - size);
    if (words + tmem > 512) {
        // A wide texture keeps its width, rounded down to even and limited to one pitch, and loses
        // rows. At size 2, width 64 and TMEM word 0, (512 << 2) / 64 leaves 32 rows.
        if (ch < cw) {
            int32_t w = (request.pitch * 2) >> size;
            if ((cw & ~1) < w) w = cw & ~1;
            if (w <= 0) return false;
            width = cw = tile.width = w;
            height = ch = tile.height = ((512 - tmem) << (4 - size)) / w;
        } else {
            const int32_t rowQuarterWords = (cw << size) >> 1;
            if (rowQuarterWords <= 0) return false;
            height = ch = tile.height = rec.length / rowQuarterWords;
        }
        if (ch <= 0) return false;
    }
    if ((g_gameHackId == 3 || g_gameHackId == 34) && tileNo != g_rsp.currentTile &&
        uint32_t(rec.length / 4) < uint32_t(words + tmem - rec.tmem - 4))
        return false;
    // Drops rows that would run past the end of RDRAM: with 1000 bytes left and a pitch of 64, 15
    // rows remain. The product is 64-bit so that it cannot wrap, and FillTextureRequest has masked
    // the address below g_rdramSize, so the subtraction stays positive.
    if (uint64_t(ch) * uint32_t(request.pitch) + request.address >= g_rdramSize) {
        height = ch = tile.height =
            int32_t((g_rdramSize - request.address) / uint32_t(request.pitch));
        if (ch <= 0) return false;
    }
    request.convertWidth = uint32_t(cw);
    request.convertHeight = uint32_t(ch);
    request.width = uint32_t(width);
    request.height = uint32_t(height);
    return true;
}

// Tile bounds are inclusive, so 0 and 31 give 32; reversed bounds give the same.
int32_t AbsDiffPlusOne(int32_t a, int32_t b) {
    return std::abs(a - b) + 1;
}

} // namespace

// Works with two measures per axis: w and h from the mask or the load, a and b2 from the second
// copy of the tile size. They are reconciled so that ms and mt end as the texture's size and cw
// and ch as the decoded size, which FitTmemAndRdram then trims.
bool ComputeTileExtentsB(uint32_t tileNo, const TmemLoadRecord& rec, TextureSourceDesc& request) {
    TileDescriptor& tile = g_tiles[tileNo & 7];
    const int32_t size = int32_t(tile.size);
    int32_t ms = tile.maskS ? 1 << tile.maskS : 0;
    int32_t mt = tile.maskT ? 1 << tile.maskT : 0;
    int32_t a = AbsDiffPlusOne(tile.sh2, tile.sl2);
    int32_t b2 = AbsDiffPlusOne(tile.th2, tile.tl2);
    request.linesSwapped = rec.swapped;
    int32_t w, h, pitch;
    if (rec.loadKind == 3) {
        // The shifts convert texels of the load's size into texels of the tile's: 64 texels loaded
        // at size 2 are 256 texels at size 0.
        w = (AbsDiffPlusOne(rec.sh, rec.sl) << rec.size) >> size;
        h = (AbsDiffPlusOne(rec.th, rec.tl) << rec.size) >> size;
        pitch = (rec.imageWidth << rec.size) >> 1;
        // FitTmemAndRdram would refuse a pitch of 0.
        if (pitch == 0) pitch = 1024;
        request.left = (rec.sl << rec.size) >> size;
        request.top = rec.tl;
    } else {
        w = tile.maskS ? ms : AbsDiffPlusOne(tile.sh, tile.sl);
        h = tile.maskT ? mt : AbsDiffPlusOne(tile.th, tile.tl);
        // 32-bit texels are split between the two halves of TMEM and line counts one half, so a
        // row takes 16 bytes per line unit instead of 8.
        if (size == 3) {
            pitch = int32_t(tile.line) * 16;
        } else if (rec.dxt == 0) {
            // With dxt 0 the load does no row counting, so the row length has to come from the
            // tile's line field.
            pitch = int32_t(tile.line) * 8;
            request.linesSwapped = 1;
        } else if (rec.dxt == 1) {
            pitch = 8;
        } else {
            pitch = int32_t(LineWordsFromDxt(uint32_t(rec.dxt), uint32_t(w), uint32_t(size))) * 8;
        }
        request.left = (rec.sl << rec.size) >> size;
        request.top = (rec.tl << rec.size) >> size;
    }
    const int32_t imageTexels = int32_t((g_textureImage.width << g_textureImage.size) >> size);
    // This game's rule removes a single surplus texel, such as 65 against a mask of 64, and makes
    // the other axis even at the same time.
    if (g_gameHackId == 35) {
        if (w - ms == 1 && tile.maskS) {
            w--;
            if (h & 1) h--;
        }
        if (h - mt == 1 && tile.maskT) {
            if (w & 1) w--;
            h--;
        }
        if (w - imageTexels == 1) {
            w--;
            if (h & 1) h--;
        }
    }
    if (g_currentGameOptions.UseSmallerTexture) {
        // Shrinks a clamped and masked axis to what has to be stored, and forces the wrap or clamp
        // mode that draws the rest. With m 32, a mirrored extent of 128 becomes 64 and an
        // unmirrored 96 becomes 32, both wrapped; extent 20 under m 64 lowers m to 20 and clamps.
        // Extent and m are references, so the caller's values change.
        auto shrink = [](bool masked, bool clamp, bool mirror, int32_t& extent, int32_t& m,
                         uint8_t& forcedWrap, uint8_t& forcedClamp) {
            if (!masked || !clamp || m == 0) return;
            if (mirror) {
                if (extent / m == 2) {
                    extent = 2 * m;
                    forcedWrap = 0;
                } else if (extent / m > 2) {
                    extent = 2 * m;
                    forcedWrap = 1;
                }
            } else if (extent / m >= 2) {
                extent = m;
                forcedWrap = 1;
            } else if (extent != 0 && m / extent >= 2) {
                m = extent;
                forcedClamp = 1;
            }
        };
        shrink(tile.maskS, tile.clampS, tile.mirrorS, a, ms, tile.forcedWrapS, tile.forcedClampS);
        shrink(tile.maskT, tile.clampT, tile.mirrorT, b2, mt, tile.forcedWrapT, tile.forcedClampT);
    } else {
        if (a > 512 && b2 > 512) {
            if (ms > 0 && ms < a) a = ms;
            if (mt > 0 && mt < b2) b2 = mt;
        }
        // Masks this large would give oversized textures, so the extents in w and h take their
        // place. This matters for loadKind 3, where w and h come from the load; otherwise they
        // started out equal to the masks.
        if (tile.maskS > 8 && tile.maskT > 8) {
            ms = w;
            mt = h;
        } else {
            if (tile.maskS > 10) ms = w;
            if (tile.maskT > 10) mt = h;
        }
    }
    request.pitch = pitch;
    tile.pitch = pitch;
    const int32_t lineTexels = int32_t(tile.line) << (5 - size);
    int32_t cw, ch;
    // A clamped or unmasked axis spans the whole tile extent but decodes no more than one mask
    // period: a of 96 with ms 32 gives cw 32 and a final ms of 96. A lineTexels of 0 sets no cap.
    if (tile.maskS == 0 || tile.clampS) {
        const int32_t cap = (ms != 0 && a >= ms) ? ms : a;
        cw = lineTexels ? (lineTexels < cap ? lineTexels : cap) : a;
        if ((tile.maskS && a < ms) || ms < a) ms = a;
    } else {
        // On a wrapping axis a load narrower than the mask is decoded as it is and the width stays
        // at the mask; fewer than 3 texels are not believed and the full mask is used.
        if (w < 3 || w >= ms) w = ms;
        cw = w;
        if (lineTexels && cw > lineTexels) cw = lineTexels;
    }
    int32_t width = ms;
    tile.width = ms;
    if (tile.maskT == 0 || tile.clampT) {
        ch = (mt != 0 && b2 >= mt) ? mt : b2;
        if ((tile.maskT && b2 < mt) || mt < b2) mt = b2;
    } else {
        if (h < 3 || h >= mt) h = mt;
        ch = h;
    }
    int32_t height = mt;
    tile.height = mt;
    if (g_gameHackId == 35 && cw - imageTexels == 1) {
        cw--;
        if (ch & 1) ch--;
    }
    // Negative extents become 0, which FitTmemAndRdram refuses.
    request.convertWidth = uint32_t(cw > 0 ? cw : 0);
    request.convertHeight = uint32_t(ch > 0 ? ch : 0);
    return FitTmemAndRdram(tileNo & 7, rec, request, width, height);
}

// The alternative method: it picks one extent per axis from the tile's bounds, mask or line, lets
// ComputeMaskedExtent split it, and then corrects the decoded part with the pitch and the load
// length.
bool ComputeTileExtentsA(uint32_t tileNo, const TmemLoadRecord& rec, TextureSourceDesc& request) {
    TileDescriptor& tile = g_tiles[tileNo & 7];
    const int32_t size = int32_t(tile.size);
    const int32_t ms = tile.maskS ? 1 << tile.maskS : 0;
    const int32_t mt = tile.maskT ? 1 << tile.maskT : 0;
    const TileDescriptor& seven = g_tiles[7];
    int32_t w, h;
    if (rec.loadKind == 3) {
        w = tile.sl < tile.sh ? tile.sh - tile.sl + 1 : (rec.imageWidth << rec.size) >> size;
        h = tile.tl < tile.th ? tile.th - tile.tl + 1 : rec.th - rec.tl + 1;
    } else {
        // Either copy of the tile size may be the wider one, and the larger extent wins.
        if (tile.maskS == 0 || tile.clampS) {
            w = tile.sh2 - tile.sl2 + 1;
            if (tile.sh - tile.sl + 1 > w) w = tile.sh - tile.sl + 1;
            if (w <= 0) EmitDebugTrace("Error");
        } else if (tile.maskS < 8) {
            w = ms;
        } else if (tile.line != 0) {
            w = int32_t(tile.line << 5) >> size;
        } else {
            w = tile.sh - tile.sl + 1;
            // Reversed bounds give no usable extent, so tile 7's are used if they are in order.
            if (tile.sl > tile.sh && seven.sl <= seven.sh) w = seven.sh - seven.sl + 1;
        }
        if (tile.maskT == 0 || tile.clampT) {
            h = tile.th2 - tile.tl2 + 1;
            if (tile.th - tile.tl + 1 > h) h = tile.th - tile.tl + 1;
            if (h <= 0) EmitDebugTrace("Error");
        } else if (tile.maskT < 8) {
            h = mt;
        } else {
            h = tile.th - tile.tl + 1;
            if (tile.tl > tile.th && seven.tl <= seven.th) h = seven.th - seven.tl + 1;
        }
    }
    // One negative extent makes both axes fall back, to the mask where there is one and to the
    // magnitude where there is none.
    if (w < 0 || h < 0) {
        w = ms ? ms : std::abs(w);
        h = mt ? mt : std::abs(h);
    }
    // Bounds one texel too large on both axes, such as 33 by 33 under masks of 32, are cut to the
    // masks.
    if (w - ms == 1 && h - mt == 1 && tile.maskS && tile.maskT) {
        w--;
        h--;
    }
    int32_t width, cw, height, ch;
    ComputeMaskedExtent(tile.maskS, tile.clampS, tile.mirrorS, w, width, cw);
    tile.width = width;
    ComputeMaskedExtent(tile.maskT, tile.clampT, tile.mirrorT, h, height, ch);
    tile.height = height;
    request.linesSwapped = rec.swapped;

    int32_t pitch;
    if (rec.loadKind == 3) {
        pitch = rec.size > 0 ? rec.imageWidth << (rec.size - 1) : rec.imageWidth >> 1;
        if (pitch == 0) pitch = 1024;
    } else if (size == 3) {
        pitch = int32_t(tile.line) * 16;
    } else if (rec.dxt != 0 && rec.tmem == int32_t(tile.tmem)) {
        pitch = rec.dxt == 1
                    ? 8
                    : int32_t(LineWordsFromDxt(uint32_t(rec.dxt), uint32_t(w), uint32_t(size))) * 8;
    } else {
        pitch = int32_t(tile.line) * 8;
        request.linesSwapped = 1;
    }
    tile.pitch = pitch;
    request.pitch = pitch;

    // If the pitch shows that memory holds the full mask width, all of it is decoded: pitch 128 at
    // size 2 is 64 texels. Rows are checked likewise from the length: 2048 * 2 / 128 is 32.
    if (rec.loadKind == 2 && pitch > 0) {
        if ((cw < width || !tile.sizeValid) && tile.maskS && ms != cw) {
            const int32_t byPitch = (pitch * 2) >> size;
            if (byPitch == ms) cw = byPitch;
        }
        if ((ch < height || !tile.sizeValid) && tile.maskT && mt != ch) {
            const int32_t t = rec.length * 2 / pitch;
            if (t == mt || ch == 1) ch = t;
        }
    }
    // The finished texture must be at least as large as its decoded part.
    if (cw > width) width = cw;
    if (ch > height) height = ch;
    request.left = (rec.sl << rec.size) >> size;
    request.top = rec.loadKind == 3 ? rec.tl : (rec.tl << rec.size) >> size;
    request.convertWidth = uint32_t(cw > 0 ? cw : 0);
    request.convertHeight = uint32_t(ch > 0 ? ch : 0);
    return FitTmemAndRdram(tileNo & 7, rec, request, width, height);
}

bool FillTextureRequest(uint32_t tileNo, TextureSourceDesc& request) {
    tileNo &= 7;
    const TileDescriptor& tile = g_tiles[tileNo];
    const TileDescriptor& current = g_tiles[g_rsp.currentTile & 7];
    // A tile may point into the middle of a load. The record is then the one at the load's start,
    // and the address below advances 8 bytes per word: a tile at word 256 of a load from 0x1000
    // reads 0x1800.
    const uint32_t start =
        IsTmemWordLoaded(tile.tmem) ? tile.tmem : FindTmemLoadStartStub(tile.tmem);
    const TmemLoadRecord& rec = g_tmemLoads[start];
    // Refuses a second tile that shares the current tile's TMEM but agrees in format with neither
    // the load nor that tile.
    if (tileNo != g_rsp.currentTile && tile.tmem == current.tmem &&
        int32_t(tile.format) != rec.format && tile.format != current.format)
        return false;
    request = TextureSourceDesc{};
    InitTextureInfoFromTile(request, tileNo);
    request.tlutType = g_rdp.otherModeHigh & 0xC000;
    // Colour-indexed texels need a palette type, so RGBA16 is assumed when the mode sets none.
    if (tile.format == 2 && request.tlutType == 0) request.tlutType = 0x8000;
    request.palette = g_tlutCopy;
    // 4-bit texels index one bank of 16 entries, so palette 3 starts at entry 48.
    if (tile.size == 0 && !g_pluginOptions.fullTmemEffective)
        request.palette = g_tlutCopy + 16 * tile.palette;
    request.address = (uint32_t(rec.address) + (tile.tmem - start) * 8) & (g_rdramSize - 1);
    request.source = g_rdram.bytes ? g_rdram.bytes + request.address : nullptr;
    request.tile = int32_t(tileNo);
    const bool ok = g_currentGameOptions.AlternativeTxtSizeMethod
                        ? ComputeTileExtentsA(tileNo, rec, request)
                        : ComputeTileExtentsB(tileNo, rec, request);
    if (!ok) return false;
    if (g_currentGameOptions.FastLoadTile && rec.loadKind == 3) {
        const int32_t w = (request.pitch * 2) >> tile.size;
        const int32_t i = int32_t(tileNo) - int32_t(g_rsp.currentTile);
        // Only the current tile and the next one have an offset slot. The request is widened to
        // the whole image row, and the column where the load began is kept in tileLoadSOffset
        // instead of left.
        if (w <= 1024 && (i == 0 || i == 1)) {
            g_runtimeState.tileLoadSOffset[i] = request.left;
            request.left = 0;
            request.width = request.convertWidth = uint32_t(w);
            g_runtimeState.tileLoadSOffsetValid[i] = 1;
        }
    }
    return true;
}

// Null means the request was refused; BindDrawTextures then binds the blank entry.
CachedTexture* BuildTextureInfo(uint32_t tile) {
    TextureSourceDesc request;
    if (!FillTextureRequest(tile, request)) return nullptr;
    return g_drawTextureCache->LookUpEntry(request, true, true, true);
}

void BindDrawTextures() {
    Render* render = g_pRender;
    if (render == nullptr) return;
    const CombinerMux* mux = render->colorCombiner ? render->colorCombiner->mux : nullptr;
    const int32_t constants[2] = {mux ? mux->textureConstants[0] : 0,
                                  mux ? mux->textureConstants[1] : 0};
    // Skipping needs fastTextureCrc as well as unchanged state; without that option the textures
    // are looked up again on every call. A texture constant also rules out the shortcut.
    if (!g_textureStateChanged && g_effectiveGameOptions.fastTextureCrc && constants[0] == 0 &&
        constants[1] == 0)
        return;
    // Must come before the look-ups, because FillTextureRequest sets these flags again for the
    // tiles that need them.
    g_runtimeState.tileLoadSOffsetValid[0] = g_runtimeState.tileLoadSOffsetValid[1] = 0;
    const uint32_t current = g_rsp.currentTile & 7;
    // Cycle type 2, copy mode, draws from texture 0 whatever the combiner says. Tile 7 has no
    // following tile, so it cannot supply a second texture.
    const bool used[2] = {render->IsTexture0Used() || CurrentCycleType() == 2,
                          current < 7 && render->IsTexture1Used()};
    TextureCache& cache = *g_drawTextureCache;
    for (int i = 0; i < 2; i++) {
        if (!used[i]) continue;
        const uint32_t tile = current + uint32_t(i);
        if (constants[i] != 0) {
            CachedTexture* entry = cache.ConstantEntryForInput(uint32_t(constants[i]));
            render->BindTileTexture(tile, entry ? entry->deviceTexture : nullptr, 4, 4, entry);
            continue;
        }
        CachedTexture* entry = BuildTextureInfo(tile);
        if (entry != nullptr && entry->deviceTexture != nullptr) {
            if (entry->renderTextureIndex <= 0) {
                // Once hi-res textures are switched off, an enhanced texture in state 11 is
                // deleted and cleared, so that the steps below build a new one. The entry owns
                // this texture.
                if (entry->enhancedTexture && entry->enhancementState == 11 &&
                    !g_pluginOptions.LoadHiResTextures) {
                    delete entry->enhancedTexture;
                    entry->enhancedTexture = nullptr;
                }
                // The order sets the priority: mirroring first, then a hi-res replacement, and the
                // ordinary enhancement if there is still no texture or the chosen setting differs
                // from the entry's state below 11.
                if (entry->enhancedTexture == nullptr) BuildMirroredTexture(g_tiles[tile & 7], entry);
                if (g_pluginOptions.LoadHiResTextures &&
                    (entry->enhancedTexture == nullptr || entry->enhancementState < 11))
                    InstallHiResReplacement(entry);
                if (entry->enhancedTexture == nullptr ||
                    (entry->enhancementState != int32_t(g_pluginOptions.TextureEnhancement) &&
                     entry->enhancementState < 11))
                    ApplyTextureEnhancement(entry);
            }
            render->BindTileTexture(
                tile, entry->enhancedTexture ? entry->enhancedTexture : entry->deviceTexture,
                entry->key.convertWidth, entry->key.convertHeight, entry);
        } else {
            CachedTexture* blank = cache.BlankEntry();
            render->BindTileTexture(tile, blank ? blank->deviceTexture : nullptr, 4, 4, blank);
            EmitDebugNote("Fail to load texture, use black to replace");
        }
    }
    // Cleared after both textures are bound; the tile and texture-image commands set it again.
    g_textureStateChanged = 0;
}
