/*
 * Edits the texels of a locked texture so that the part of the API surface beyond the image holds
 * sensible data, and derives alpha from colour. Each editing method locks the surface through the
 * subclass, wraps it in a TexelSurface that bounds the writes, and unlocks it again. The stretched
 * and edgeFilled flags record per axis what has been dealt with, so the edge extensions do not
 * repeat work. When both edges need filling, the right one must go first, because the bottom fill
 * copies whole surface rows.
 */
#include "texture/device_texture.h"

#include <cstring>
#include <vector>

TexelSurface TexelSurface::FromLock(const TextureLockInfo& info, uint32_t bytesPerTexel) {
    TexelSurface view;
    // Zero or negative pitches are refused because the width limit below divides the pitch as an
    // unsigned number.
    if (info.pixels == nullptr || (bytesPerTexel != 2 && bytesPerTexel != 4) || info.pitch <= 0) {
        return view;
    }
    view.pixels = static_cast<uint8_t*>(info.pixels);
    view.pitch = info.pitch;
    view.bytesPerTexel = bytesPerTexel;
    view.height = info.surfaceHeight;
    // A row never reaches past the pitch.
    const uint32_t texelsPerPitch = static_cast<uint32_t>(info.pitch) / bytesPerTexel;
    // With a pitch of 256 bytes and 4-byte texels, a claimed width of 100 is cut to 64.
    view.width = info.surfaceWidth < texelsPerPitch ? info.surfaceWidth : texelsPerPitch;
    return view;
}

DeviceTexture::DeviceTexture(uint32_t w, uint32_t h, int32_t use)
    : width(w), height(h), surfaceWidth(w), surfaceHeight(h), scaleS(1.0f), scaleT(1.0f),
      stretchedS(0), stretchedT(0), edgeFilledS(0), edgeFilledT(0), enhanced(0), usage(use),
      apiObject(nullptr), is16Bit(0) {}

// An axis whose image size equals its surface size has nothing left to stretch or fill; any other
// axis is marked as still open.
void DeviceTexture::UpdateFillFlags() {
    stretchedS = edgeFilledS = (width == surfaceWidth);
    stretchedT = edgeFilledT = (height == surfaceHeight);
}

// Enlarges the image to the full surface by nearest-texel sampling, on the chosen axes. An axis
// that is not stretched uses the full surface size as its source size, which makes its mapping one
// to one.
void DeviceTexture::StretchToSurface(bool stretchS, bool stretchT) {
    if (!stretchS && !stretchT) return;
    TextureLockInfo info{};
    if (!Lock(info)) return;
    const TexelSurface view = TexelSurface::FromLock(info, GetBytesPerTexel());
    if (view.IsUsable()) {
        const uint32_t bpt = view.bytesPerTexel;
        uint32_t sourceWidth = stretchS ? width : view.width;
        uint32_t sourceHeight = stretchT ? height : view.height;
        if (sourceWidth > view.width) sourceWidth = view.width;
        if (sourceHeight > view.height) sourceHeight = view.height;
        if (sourceWidth != 0 && sourceHeight != 0) {
            // Every source row the stretch reads, packed at the surface width.
            std::vector<uint8_t> scratch(static_cast<size_t>(sourceHeight) * view.width * bpt);
            const size_t rowBytes = static_cast<size_t>(view.width) * bpt;
            for (uint32_t y = 0; y < sourceHeight; ++y) {
                // The stretch writes into the rows it reads from, so it works from a copy; in
                // place, texel 1 would be overwritten before texel 2 had read it.
                std::memcpy(&scratch[y * rowBytes], view.RowBytes(y), rowBytes);
            }
            for (uint32_t y = 0; y < view.height; ++y) {
                const uint8_t* sourceRow = &scratch[static_cast<size_t>(y) * sourceHeight / view.height * rowBytes];
                uint8_t* row = view.RowBytes(y);
                for (uint32_t x = 0; x < view.width; ++x) {
                    // For a width of 48 on a surface of 64, x = 63 reads texel 63 * 48 / 64 = 47,
                    // the last image texel. The 64-bit product cannot overflow.
                    const uint32_t sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * sourceWidth / view.width);
                    std::memcpy(row + x * bpt, sourceRow + sx * bpt, bpt);
                }
            }
        }
    }
    Unlock(info);
    if (stretchS) stretchedS = 1;
    if (stretchT) stretchedT = 1;
}

void DeviceTexture::ExtendRightEdge() {
    // The width > 0 test matters because the fill reads texel width - 1 of each row.
    if (!edgeFilledS && width < surfaceWidth && width > 0) {
        TextureLockInfo info{};
        if (Lock(info)) {
            const TexelSurface view = TexelSurface::FromLock(info, GetBytesPerTexel());
            const uint32_t rows = height < view.height ? height : view.height;
            if (view.IsUsable() && width <= view.width) {
                for (uint32_t y = 0; y < rows; ++y) {
                    if (uint32_t* r = view.Row32(y)) {
                        for (uint32_t x = width; x < view.width; ++x) r[x] = r[width - 1];
                    } else if (uint16_t* r16 = view.Row16(y)) {
                        for (uint32_t x = width; x < view.width; ++x) r16[x] = r16[width - 1];
                    }
                }
            }
            Unlock(info);
        }
    }
    edgeFilledS = 1;
}

void DeviceTexture::ExtendBottomEdge() {
    if (!edgeFilledT && height < surfaceHeight && height > 0) {
        TextureLockInfo info{};
        if (Lock(info)) {
            const TexelSurface view = TexelSurface::FromLock(info, GetBytesPerTexel());
            if (view.IsUsable() && height <= view.height) {
                const size_t rowBytes = static_cast<size_t>(view.width) * view.bytesPerTexel;
                const uint8_t* last = view.RowBytes(height - 1);
                // Copies the row at its full surface width, so the corner right of the image gets
                // whatever the last image row holds there.
                for (uint32_t y = height; y < view.height; ++y) std::memcpy(view.RowBytes(y), last, rowBytes);
            }
            Unlock(info);
        }
    }
    edgeFilledT = 1;
}

void DeviceTexture::SetAlphaFromIntensity() {
    TextureLockInfo info{};
    if (!Lock(info)) return;
    const TexelSurface view = TexelSurface::FromLock(info, GetBytesPerTexel());
    // An unusable lock gives an empty view of height 0, so the loop is skipped and the unlock
    // still happens.
    const uint32_t rows = height < view.height ? height : view.height;
    const uint32_t columns = width < view.width ? width : view.width;
    for (uint32_t y = 0; y < rows; ++y) {
        if (uint32_t* r = view.Row32(y)) {
            for (uint32_t x = 0; x < columns; ++x) {
                const uint32_t c = r[x];
                // The average drops its remainder: 0xFF306090 has (48 + 96 + 144) / 3 = 96, so the
                // texel becomes 0x60306090.
                const uint32_t grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
                r[x] = (c & 0x00FFFFFF) | (grey << 24);
            }
        } else if (uint16_t* r16 = view.Row16(y)) {
            for (uint32_t x = 0; x < columns; ++x) {
                const uint32_t c = r16[x];
                // The same with 4-bit channels: 0xF369 averages to 6 and becomes 0x6369.
                const uint32_t grey = (((c >> 8) & 0xF) + ((c >> 4) & 0xF) + (c & 0xF)) / 3;
                r16[x] = static_cast<uint16_t>((c & 0x0FFF) | (grey << 12));
            }
        }
    }
    Unlock(info);
}
