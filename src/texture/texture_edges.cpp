// Edge fills beyond the converted rectangle: clamp, wrap and mirror.
#include <cstring>

#include "texture/device_texture.h"
#include "texture/texture_cache.h"

namespace {

// One fill over texels `stride` apart per row; direction 0 columns of `rows` rows,
// direction 1 whole rows of `rowLength` texels. `source(j)` names the position copied to j.
template <typename SourceFn>
void FillPositions(void* texels, uint32_t from, uint32_t to, uint32_t stride, uint32_t rows, uint32_t rowLength,
                   int direction, uint32_t bytesPerTexel, SourceFn&& source) {
    // An empty or reversed range does nothing, so callers can pass limits without comparing them
    // first.
    if (texels == nullptr || from >= to) return;
    // Any size other than 4 is handled as 2 bytes per texel.
    const uint32_t bpt = bytesPerTexel == 4 ? 4 : 2;
    uint8_t* bytes = static_cast<uint8_t*>(texels);
    if (direction == 0) {
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = bytes + static_cast<size_t>(r) * stride * bpt;
            for (uint32_t j = from; j < to; ++j) std::memcpy(row + j * bpt, row + source(j) * bpt, bpt);
        }
    } else {
        // Here j is a row number, and each step copies rowLength texels; rows is not used.
        for (uint32_t j = from; j < to; ++j) {
            std::memmove(bytes + static_cast<size_t>(j) * stride * bpt,
                         bytes + static_cast<size_t>(source(j)) * stride * bpt, static_cast<size_t>(rowLength) * bpt);
        }
    }
}

void Clamp(void* texels, uint32_t from, uint32_t to, uint32_t stride, uint32_t rows, uint32_t rowLength,
           int direction, uint32_t bpt) {
    if (from == 0) return; // nothing to repeat
    // With from = 5, each position from 5 on copies position 4. The test above keeps from - 1 from
    // wrapping round at 0.
    FillPositions(texels, from, to, stride, rows, rowLength, direction, bpt, [from](uint32_t) { return from - 1; });
}

void Wrap(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t stride, uint32_t rows,
          uint32_t rowLength, int direction, uint32_t bpt) {
    // Mask 3 gives m = 7, a repeat of 8 texels. With from = 8, position 10 copies position 2.
    const uint32_t m = (1u << (mask & 15)) - 1;
    if (direction == 0) {
        FillPositions(texels, from, to, stride, rows, rowLength, direction, bpt, [=](uint32_t j) {
            const uint32_t s = j & m;
            return s < from ? s : to - s;
        });
    } else {
        FillPositions(texels, from, to, stride, rows, rowLength, direction, bpt,
                      [=](uint32_t j) { return j <= m ? j - from : j & m; });
    }
}

void Mirror(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t stride, uint32_t rows,
            uint32_t rowLength, int direction, uint32_t bpt) {
    // Mask 3 gives m = 7 and m2 = 15, so the pattern runs forward for 8 texels and back for 8:
    // position 8 copies 7, 9 copies 6, 15 copies 0, and 16 starts again at 0.
    const uint32_t m = (1u << (mask & 15)) - 1;
    const uint32_t m2 = (1u << ((mask & 15) + 1)) - 1;
    FillPositions(texels, from, to, stride, rows, rowLength, direction, bpt, [=](uint32_t j) {
        const uint32_t s = j & m2;
        return s > m ? m2 - s : j & m;
    });
}

} // namespace

// The three public fills pass pitch both as stride and as row length, so direction 1 copies rows
// over the whole pitch. ExtendTextureEdges calls the helpers directly and gives the view's width
// as row length.
void TextureCache::ExtendByClamp(void* texels, uint32_t from, uint32_t to, uint32_t pitch, uint32_t rows,
                                 int direction, uint32_t bytesPerTexel) {
    Clamp(texels, from, to, pitch, rows, pitch, direction, bytesPerTexel);
}

void TextureCache::ExtendByWrap(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t pitch,
                                uint32_t rows, int direction, uint32_t bytesPerTexel) {
    Wrap(texels, from, mask, to, pitch, rows, pitch, direction, bytesPerTexel);
}

void TextureCache::ExtendByMirror(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t pitch,
                                  uint32_t rows, int direction, uint32_t bytesPerTexel) {
    Mirror(texels, from, mask, to, pitch, rows, pitch, direction, bytesPerTexel);
}

// Passes the converted width as size, the requested width as required and the device width as
// surface.
void TextureCache::ExtendEdgesInS(CachedTexture* entry) {
    if (entry == nullptr || entry->deviceTexture == nullptr) return;
    ExtendTextureEdges(entry, entry->key.convertWidth, entry->key.width, entry->deviceTexture->surfaceWidth, 0,
                       entry->key.maskS, entry->key.mirrorS, entry->key.clampS);
}

// Meant to run after ExtendEdgesInS: it copies rows over the full view width, so columns already
// filled on the right are repeated below and the corner is covered too.
void TextureCache::ExtendEdgesInT(CachedTexture* entry) {
    if (entry == nullptr || entry->deviceTexture == nullptr) return;
    ExtendTextureEdges(entry, entry->key.convertHeight, entry->key.height, entry->deviceTexture->surfaceHeight, 1,
                       entry->key.maskT, entry->key.mirrorT, entry->key.clampT);
}

// Chooses clamp, wrap or mirror by comparing size, required and the repeat length p. Sizes that
// fit none of the cases leave the texels alone.
void TextureCache::ExtendTextureEdges(CachedTexture* entry, uint32_t size, uint32_t required, uint32_t surface,
                                      int direction, uint32_t mask, uint32_t mirror, uint32_t clamp) {
    if (entry == nullptr || entry->deviceTexture == nullptr) return;
    if (size >= surface) return;
    DeviceTexture* texture = entry->deviceTexture;
    // Mask 5 gives 32. Mask 0 gives 1, but the clamp case below takes it before p is compared.
    const uint32_t p = 1u << (mask & 15);
    TextureLockInfo info{};
    if (!texture->Lock(info)) return;
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    if (view.IsUsable()) {
        // Never past the locked surface.
        const uint32_t limitOfView = direction == 0 ? view.width : view.height;
        if (surface > limitOfView) surface = limitOfView;
        if (size > surface) size = surface;
        // The view's pitch is in bytes while the fills count texels: 256 bytes at 4 per texel make
        // a stride of 64.
        const uint32_t stride = static_cast<uint32_t>(view.pitch) / view.bytesPerTexel;
        // Only direction 0 needs a row count, and it stops at the converted rows; the T fill
        // builds the rows below.
        uint32_t rows = direction == 0 ? entry->key.convertHeight : 0;
        if (rows > view.height) rows = view.height;
        const uint32_t bpt = view.bytesPerTexel;
        void* texels = view.pixels;
        auto clampFill = [&](uint32_t from, uint32_t to) {
            Clamp(texels, from, to, stride, rows, view.width, direction, bpt);
        };
        if ((mask & 15) == 0) {
            clampFill(size, surface);
        } else if (size == p) {
            // The converted part is one full period. Take size 32, required 48 and surface 64:
            // with clamp set, 32 to 47 repeat or mirror and 48 to 63 copy 47; without it the
            // pattern runs on to 63.
            uint32_t limit = clamp ? required : surface;
            if (limit > surface) limit = surface;
            if (mirror) {
                Mirror(texels, size, mask, limit, stride, rows, view.width, direction, bpt);
            } else {
                Wrap(texels, size, mask, limit, stride, rows, view.width, direction, bpt);
            }
            if (limit < surface) clampFill(limit, surface);
        } else if (size < required && required == p && p == surface) {
            Wrap(texels, size, mask, surface, stride, rows, view.width, direction, bpt);
        } else if (size <= required && required < p) {
            // The texture ends before its period does, as with 20 of 24 texels and a period of 32,
            // so texel 19 is repeated to the surface edge.
            clampFill(size, surface);
        }
    }
    // Also reached when the view is unusable, since a lock once taken must be given back.
    texture->Unlock(info);
}
