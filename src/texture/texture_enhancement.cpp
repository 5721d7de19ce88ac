/*
 * Makes altered versions of cached textures: enlarged by 2 or 4 and optionally smoothed,
 * sharpened, or laid out with mirrored copies beside the original. ApplyTextureEnhancement picks
 * the work from g_pluginOptions and uses the entry's enhancementState to skip what is already done
 * or refused. Enlarging and mirroring lock the source, fill a second texture and hand it to the
 * entry, which owns it; sharpening overwrites the source's own texels instead. The pixel loops are
 * templates over the channel layout, so 32-bit and 16-bit texels share one algorithm.
 */
#include "texture/texture_enhancement.h"

#include <new>

#include "backend/graphics_context.h"
#include "backend/graphics_factory.h"
#include "filters/filters.h"
#include "shell/host_records.h"
#include "shell/options.h"

namespace {

// Shares the enhancementState field with the option numbers, so an option with the value 12 would
// be taken as already applied.
constexpr int32_t kMirroredState = 12;
constexpr int32_t kTextureRectanglePrimitive = 5;

// Per-depth channel layout.
struct Channels8888 {
    using Texel = uint32_t;
    static constexpr int kBits = 8;
    static constexpr uint32_t kMax = 255;
};
struct Channels4444 {
    using Texel = uint16_t;
    static constexpr int kBits = 4;
    static constexpr uint32_t kMax = 15;
};

// Extracts channel k counted from the lowest bits: with Channels4444, texel 0x1234 and k = 1 give
// (0x1234 >> 4) & 15 = 3.
template <class C> uint32_t Channel(typename C::Texel t, int k) {
    return (uint32_t(t) >> (k * C::kBits)) & C::kMax;
}

template <typename Texel> Texel* RowAt(void* pixels, int32_t pitch, uint32_t y) {
    return reinterpret_cast<Texel*>(static_cast<uint8_t*>(pixels) + intptr_t(y) * pitch);
}
template <typename Texel> const Texel* RowAt(const void* pixels, int32_t pitch, uint32_t y) {
    return reinterpret_cast<const Texel*>(static_cast<const uint8_t*>(pixels) +
                                          intptr_t(y) * pitch);
}

// Averages each channel on its own so that no carry runs into the next one. The division
// truncates: 4-bit values 15 and 4 give 19 / 2 = 9. The list must not be empty, since its size is
// the divisor.
template <class C> typename C::Texel Average(std::initializer_list<typename C::Texel> texels) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t sum = 0;
        for (auto t : texels)
            sum += Channel<C>(t, k);
        out |= (sum / uint32_t(texels.size())) << (k * C::kBits);
    }
    return typename C::Texel(out);
}

// Each source texel becomes a 2x2 block: itself top left, its average with the right neighbour top
// right, with the lower one bottom left, and of all four bottom right. The target must hold 2 *
// width by 2 * height texels; ApplyTextureEnhancement checks that first.
template <class C> void ScaleBilinear2x(const TextureLockInfo& source, TextureLockInfo& target) {
    using Texel = typename C::Texel;
    const uint32_t w = source.width, h = source.height;
    for (uint32_t y = 0; y < h; ++y) {
        const Texel* row = RowAt<Texel>(source.pixels, source.pitch, y);
        // At the bottom and right edges a texel stands in for its missing neighbour, so nothing
        // outside width by height is read.
        const Texel* next = RowAt<Texel>(source.pixels, source.pitch, y + 1 < h ? y + 1 : y);
        Texel* top = RowAt<Texel>(target.pixels, target.pitch, 2 * y);
        Texel* bottom = RowAt<Texel>(target.pixels, target.pitch, 2 * y + 1);
        const bool lastRow = y + 1 == h;
        for (uint32_t x = 0; x < w; ++x) {
            const bool lastColumn = x + 1 == w;
            const Texel t = row[x];
            const Texel r = lastColumn ? t : row[x + 1];
            const Texel b = next[x];
            const Texel d = lastColumn ? b : next[x + 1];
            top[2 * x] = t;
            top[2 * x + 1] = lastColumn ? t : Average<C>({t, r});
            bottom[2 * x] = lastRow ? t : Average<C>({t, b});
            if (lastColumn)
                bottom[2 * x + 1] = bottom[2 * x];
            else if (lastRow)
                bottom[2 * x + 1] = top[2 * x + 1];
            else
                bottom[2 * x + 1] = Average<C>({t, r, b, d});
        }
    }
}

// Raises each channel of an interior texel that is brighter than the mean of its eight neighbours
// and keeps the others. The outer ring is left alone because it lacks a full set of neighbours.
// Reading from a copy stops sharpened texels from feeding the next ones; if the copy can't be
// allocated, the image stays unchanged.
template <class C>
void SharpenTexels(typename C::Texel* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                   int32_t option) {
    using Texel = typename C::Texel;
    if (width < 3 || height < 3) return;
    Texel* copy = new (std::nothrow) Texel[size_t(height) * pitch];
    if (copy == nullptr) return;
    for (size_t i = 0; i < size_t(height) * pitch; ++i)
        copy[i] = pixels[i];
    for (uint32_t y = 1; y + 1 < height; ++y) {
        for (uint32_t x = 1; x + 1 < width; ++x) {
            const Texel* centre = copy + size_t(y) * pitch + x;
            uint32_t out = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t c = Channel<C>(*centre, k);
                uint32_t n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) n += Channel<C>(centre[intptr_t(dy) * pitch + dx], k);
                uint32_t v = c;
                // The test also keeps the unsigned subtractions from wrapping. With c = 100 and n
                // = 720 (neighbours averaging 90), option 10 gives (1200 - 720) >> 2 = 120 and any
                // other option (1600 - 720) >> 3 = 110.
                if (n < 8 * c) {
                    v = option == 10 ? (12 * c - n) >> 2 : (16 * c - n) >> 3;
                    if (v > C::kMax) v = C::kMax;
                }
                out |= v << (k * C::kBits);
            }
            pixels[size_t(y) * pitch + x] = Texel(out);
        }
    }
    delete[] copy;
}

// Weighted averaging in place, read from a copy as in SharpenTexels. Controls 1 and 2 run a 3x3
// kernel over all rows; 3 and 4 blend only odd rows with the rows above and below. Other values
// leave the pixels as they were.
template <class C>
void SmoothTexels(typename C::Texel* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                  int32_t control) {
    using Texel = typename C::Texel;
    if (width == 0 || height == 0) return;
    Texel* copy = new (std::nothrow) Texel[size_t(height) * pitch];
    if (copy == nullptr) return;
    for (size_t i = 0; i < size_t(height) * pitch; ++i)
        copy[i] = pixels[i];
    if (control == 1 || control == 2) {
        // The weights sum to 16, matching the shift by 4: 4 * 1 + 4 * 2 + 4 for control 1, 4 * 1 +
        // 4 * 1 + 8 for control 2. A flat area therefore keeps its value and no channel can exceed
        // its maximum.
        const uint32_t e = control == 1 ? 2 : 1, cw = control == 1 ? 4 : 8;
        for (uint32_t y = 0; y < height; ++y) {
            // Top and bottom rows stand in for their missing neighbour, whereas the x loop skips
            // the first and last columns, which keep their texels.
            const Texel* up = copy + size_t(y > 0 ? y - 1 : y) * pitch;
            const Texel* mid = copy + size_t(y) * pitch;
            const Texel* down = copy + size_t(y + 1 < height ? y + 1 : y) * pitch;
            for (uint32_t x = 1; x + 1 < width; ++x) {
                uint32_t out = 0;
                for (int k = 0; k < 4; ++k) {
                    const uint32_t diag = Channel<C>(up[x - 1], k) + Channel<C>(up[x + 1], k) +
                                          Channel<C>(down[x - 1], k) + Channel<C>(down[x + 1], k);
                    const uint32_t side = Channel<C>(up[x], k) + Channel<C>(down[x], k) +
                                          Channel<C>(mid[x - 1], k) + Channel<C>(mid[x + 1], k);
                    out |= ((diag + side * e + Channel<C>(mid[x], k) * cw) >> 4) << (k * C::kBits);
                }
                pixels[size_t(y) * pitch + x] = Texel(out);
            }
        }
    } else if (control == 3 || control == 4) {
        // Again the weights match the shift: 1 + 1 + 2 = 4 for control 3 and 1 + 1 + 6 = 8 for
        // control 4, which changes a row less.
        const uint32_t cw = control == 3 ? 2 : 6, s = control == 3 ? 2 : 3;
        // Even rows serve only as input. An odd last row has nothing below it and is left alone:
        // height 4 changes row 1 only.
        for (uint32_t y = 1; y + 1 < height; y += 2) {
            const Texel* up = copy + size_t(y - 1) * pitch;
            const Texel* mid = copy + size_t(y) * pitch;
            const Texel* down = copy + size_t(y + 1) * pitch;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t out = 0;
                for (int k = 0; k < 4; ++k)
                    out |= ((Channel<C>(up[x], k) + Channel<C>(down[x], k) +
                             Channel<C>(mid[x], k) * cw) >>
                            s)
                           << (k * C::kBits);
                pixels[size_t(y) * pitch + x] = Texel(out);
            }
        }
    }
    delete[] copy;
}

// The old texture is deleted here, and null drops it without a successor. texture must not be the
// one the entry already holds, as it would be deleted before being stored.
void ReplaceEnhancedTexture(CachedTexture* entry, DeviceTexture* texture) {
    delete entry->enhancedTexture;
    entry->enhancedTexture = texture;
}

// Runs the scaler of `option` from the source lock into the target lock.
template <typename Texel>
void RunScaler(int32_t option, const TextureLockInfo& s, TextureLockInfo& t) {
    // The filters take typed pointers, so if constexpr is needed: it discards the branch whose
    // pointer types don't match Texel.
    constexpr bool k32 = sizeof(Texel) == 4;
    const uint32_t sw = s.surfaceWidth, h = s.height;
    const Texel* src = static_cast<const Texel*>(s.pixels);
    Texel* dst = static_cast<Texel*>(t.pixels);
    switch (option) {
    case 2:
        if constexpr (k32)
            Scale2xSai8888(src, s.pitch, dst, t.pitch, sw, h);
        else
            Scale2xSai4444(src, s.pitch, dst, t.pitch, sw, h);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        SetFilterBitDepth(k32 ? 32 : 16);
        if constexpr (k32) {
            if (option == 3) ScaleHq2x8888(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 4) ScaleHq2xS8888(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 5) ScaleLq2x8888(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 6) ScaleLq2xS8888(src, s.pitch, dst, t.pitch, sw, h);
        } else {
            if (option == 3) ScaleHq2x4444(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 4) ScaleHq2xS4444(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 5) ScaleLq2x4444(src, s.pitch, dst, t.pitch, sw, h);
            if (option == 6) ScaleLq2xS4444(src, s.pitch, dst, t.pitch, sw, h);
        }
        break;
    case 7:
        BuildHq4xYuvTable();
        // This filter takes the source pitch in texels, hence the division by the texel size,
        // while the target pitch goes in as bytes. It also gets width, not surfaceWidth.
        if constexpr (k32)
            ScaleHq4x8888(src, dst, s.width, s.height, s.pitch / 4, t.pitch);
        else
            ScaleHq4x4444(src, dst, s.width, s.height, s.pitch / 2, t.pitch);
        break;
    default:
        if constexpr (k32)
            ScaleBilinear2x8888(s, t);
        else
            ScaleBilinear2x4444(s, t);
        break;
    }
}

} // namespace

void ScaleBilinear2x8888(const TextureLockInfo& source, TextureLockInfo& target) {
    ScaleBilinear2x<Channels8888>(source, target);
}
void ScaleBilinear2x4444(const TextureLockInfo& source, TextureLockInfo& target) {
    ScaleBilinear2x<Channels4444>(source, target);
}
void SharpenTexels8888(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       int32_t option) {
    SharpenTexels<Channels8888>(pixels, width, height, pitch, option);
}
void SharpenTexels4444(uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                       int32_t option) {
    SharpenTexels<Channels4444>(pixels, width, height, pitch, option);
}
void SmoothTexels8888(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                      int32_t control) {
    SmoothTexels<Channels8888>(pixels, width, height, pitch, control);
}
void SmoothTexels4444(uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                      int32_t control) {
    SmoothTexels<Channels4444>(pixels, width, height, pitch, control);
}

// Brings the entry into line with the current option. The early returns for TexRectOnly, a missing
// source or a failed source lock leave enhancementState alone, so a later call tries again.
void ApplyTextureEnhancement(CachedTexture* entry) {
    const int32_t option = int32_t(g_pluginOptions.TextureEnhancement);
    // For the sharpening options this also prevents a second pass over texels already sharpened in
    // place.
    if (entry->enhancementState == option) return;
    if (option == 0) {
        ReplaceEnhancedTexture(entry, nullptr);
        entry->enhancementState = 0;
        return;
    }
    if (g_pluginOptions.TexRectOnly &&
        g_runtimeState.lastPrimitiveKind != kTextureRectanglePrimitive)
        return;
    DeviceTexture* source = entry->deviceTexture;
    if (source == nullptr) {
        ReplaceEnhancedTexture(entry, nullptr);
        return;
    }
    const bool sharpen = option == 9 || option == 10;
    const bool hq4x = option == 7;
    if (!sharpen) {
        // Refused before anything is locked; the state remembers the refusal.
        const uint32_t sides = source->surfaceWidth + source->surfaceHeight;
        // Size is judged by width plus height: 128 x 128 (256) may go through hq4x, 256 x 256
        // (512) only through the 2x scalers and only with SmallTextureOnly off. Sharpening skips
        // the test.
        if ((g_pluginOptions.SmallTextureOnly && sides > 256) || (hq4x && sides > 256) ||
            (!hq4x && sides > 512)) {
            ReplaceEnhancedTexture(entry, nullptr);
            entry->enhancementState = option;
            return;
        }
    }
    TextureLockInfo sourceLock{};
    if (!source->Lock(sourceLock)) {
        ReplaceEnhancedTexture(entry, nullptr);
        return;
    }
    const uint32_t bytes = source->GetBytesPerTexel();
    if (sharpen) {
        const uint32_t pitch = uint32_t(sourceLock.pitch) / bytes;
        if (bytes == 4)
            SharpenTexels8888(static_cast<uint32_t*>(sourceLock.pixels), sourceLock.surfaceWidth,
                              sourceLock.surfaceHeight, pitch, option);
        else
            SharpenTexels4444(static_cast<uint16_t*>(sourceLock.pixels), sourceLock.surfaceWidth,
                              sourceLock.surfaceHeight, pitch, option);
        entry->enhancementState = option;
        source->Unlock(sourceLock);
        ReplaceEnhancedTexture(entry, nullptr);
        return;
    }
    // Recorded before the target exists, so a failed creation is not repeated on every call while
    // option and state stay the same.
    entry->enhancementState = option;
    const uint32_t factor = hq4x ? 4 : 2;
    const uint32_t sw = sourceLock.surfaceWidth, sh = sourceLock.surfaceHeight;
    DeviceTexture* texture = GetGraphicsFactory()->MakeTexture(factor * sw, factor * sh, 0);
    if (texture != nullptr) {
        TextureLockInfo targetLock{};
        if (texture->Lock(targetLock)) {
            // The scalers need a target of the source's texel width and full size.
            if (texture->GetBytesPerTexel() == bytes && targetLock.surfaceWidth >= factor * sw &&
                targetLock.surfaceHeight >= factor * sh) {
                if (bytes == 4)
                    RunScaler<uint32_t>(option, sourceLock, targetLock);
                else
                    RunScaler<uint16_t>(option, sourceLock, targetLock);
                const int32_t control = int32_t(g_pluginOptions.TextureEnhancementControl);
                if (control != 0) {
                    const uint32_t pitch = uint32_t(targetLock.pitch) / bytes;
                    const uint32_t w = factor * sourceLock.width, h = factor * sourceLock.height;
                    if (bytes == 4)
                        SmoothTexels8888(static_cast<uint32_t*>(targetLock.pixels), w, h, pitch,
                                         control);
                    else
                        SmoothTexels4444(static_cast<uint16_t*>(targetLock.pixels), w, h, pitch,
                                         control);
                }
            }
            texture->Unlock(targetLock);
        }
        texture->UpdateFillFlags();
        texture->enhanced = 1;
    }
    source->Unlock(sourceLock);
    ReplaceEnhancedTexture(entry, texture);
}

// Stands in for mirror addressing by storing flipped copies next to the original, which doubles
// the texture in each mirrored direction. A null context counts as a device without mirror
// support.
void BuildMirroredTextureFor(bool mirrorS, bool mirrorT, CachedTexture* entry) {
    if (!mirrorS && !mirrorT) return;
    if (g_graphicsContext != nullptr && g_graphicsContext->supportsMirrorAddressing) return;
    if (entry->enhancedTexture != nullptr) return;
    DeviceTexture* source = entry->deviceTexture;
    TextureLockInfo sourceLock{};
    if (source == nullptr || !source->Lock(sourceLock)) {
        ReplaceEnhancedTexture(entry, nullptr);
        return;
    }
    const uint32_t w = sourceLock.width, h = sourceLock.height;
    // With a 32 x 64 source and only mirrorS set, rx = 2 and ry = 1 give a 64 x 64 target: the
    // plain block at x = 0 and the reversed one at x = 32.
    const uint32_t rx = mirrorS ? 2 : 1, ry = mirrorT ? 2 : 1;
    const uint32_t bytes = source->GetBytesPerTexel();
    DeviceTexture* texture = GetGraphicsFactory()->MakeTexture(w * rx, h * ry, 0);
    if (texture != nullptr) {
        TextureLockInfo targetLock{};
        if (texture->Lock(targetLock)) {
            if (texture->GetBytesPerTexel() == bytes && targetLock.surfaceWidth >= w * rx &&
                targetLock.surfaceHeight >= h * ry) {
                for (uint32_t i = 0; i < ry; ++i)
                    for (uint32_t j = 0; j < rx; ++j) {
                        if (bytes == 4)
                            CopyTexelBlockToQuadrant<uint32_t>(targetLock, sourceLock, w * j, h * i,
                                                               j & 1, i & 1);
                        else
                            CopyTexelBlockToQuadrant<uint16_t>(targetLock, sourceLock, w * j, h * i,
                                                               j & 1, i & 1);
                    }
            }
            texture->Unlock(targetLock);
            texture->UpdateFillFlags();
        }
    }
    source->Unlock(sourceLock);
    entry->enhancementState = kMirroredState;
    // Nothing has to be deleted first, because the function returned early if an enhanced texture
    // was present.
    entry->enhancedTexture = texture;
}
