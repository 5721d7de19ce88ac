/*
 * Turns N64 texels from RDRAM or the TMEM image into A8R8G8B8 or A4R4G4B4 texels in a device
 * texture. SelectTexelDecoder picks a function from tables indexed by format and size, according
 * to output depth, TLUT mode and the TMEM option. The decoder prepares its source and often a
 * lookup table; RunConversion then locks the texture and calls back for each row. The row code
 * fetches runs of source units into a small buffer with the row's swizzle applied, and converts
 * them. Out8888 and Out4444 supply the rules per texel, so one template serves both depths.
 */
#include "texture/texel_decoders.h"

#include <cmath>
#include <cstring>

#include "dlist/convert_coefficients.h"
#include "dlist/rdp_state.h"
#include "dlist/tiles.h"
#include "dlist/tmem.h"
#include "shell/host_records.h"
#include "shell/options.h"
#include "texture/device_texture.h"
#include "texture/texel_conversions.h"
#include "texture/texel_row_convert.h"
#include "texture/texel_rows.h"

// Acts on one conversion: ConvertRdram4Bit reads it for intensity textures with swapped lines and
// sets it back to 0 after converting such a texture.
uint8_t g_i4SwizzleFlip = 0;
int g_texelDecodeLockFailures = 0;
bool g_texelRowsCheckEveryUnit = false;

// Uses fixed coefficients and chroma centred on 128. For y = 128, u = 128, v = 255 red comes to
// about 302 and is clamped to 255, green is cut to 39 and blue stays 128, giving 0xFFFF2780.
uint32_t ConvertYuvTo8888(int32_t y, int32_t u, int32_t v) {
    auto channel = [](float value) -> uint32_t {
        const int32_t c = static_cast<int32_t>(value); // toward zero
        return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
    };
    const float fy = static_cast<float>(y);
    const float fu = static_cast<float>(u - 128);
    const float fv = static_cast<float>(v - 128);
    const uint32_t r = channel(fy + 1.370705f * fv);
    const uint32_t g = channel(fy - 0.698001f * fv - 0.337633f * fu);
    const uint32_t b = channel(fy + 1.732446f * fu);
    return PackArgb8888(0xFF, r, g, b);
}

// Takes its coefficients from g_convertCoefficients, so the result depends on their values at the
// time of the call. The channel step applies k4 and k5, clamps to 0-255 and only then keeps the
// upper four bits: 200 becomes 12.
uint16_t ConvertYuvTo4444(int32_t y, int32_t u, int32_t v) {
    const ConvertCoefficients& k = g_convertCoefficients;
    auto channel = [&k](int32_t c) -> uint32_t {
        c = c + (c - k.k4) * k.k5;
        c = c < 0 ? 0 : (c > 255 ? 255 : c);
        return static_cast<uint32_t>(c) >> 4;
    };
    const uint32_t r = channel(y + k.k0 * v);
    const uint32_t g = channel(y + k.k1 * u + k.k2 * v);
    const uint32_t b = channel(y + k.k3 * u);
    return PackArgb4444(0xF, r, g, b);
}

bool IsTlutEnabled() {
    // Bits 14 and 15 hold the TLUT mode; 2 and 3 both count as on, 0 and 1 as off.
    return ((g_rdp.otherModeHigh >> 14) & 3) >= 2;
}

namespace {

using texel_rows::kSlack;
using texel_rows::RdramRows;

// The values double as row numbers of the decoder tables, so they must keep the order of those
// rows.
constexpr uint32_t kFormatRgba = 0, kFormatYuv = 1, kFormatCi = 2, kFormatIa = 3, kFormatI = 4;

// Rows are converted in runs of at most this many texels.
constexpr uint32_t kChunk = 256;

inline uint32_t ChunkLength(uint32_t x0, uint32_t columns) {
    // Needs x0 below columns, as the subtraction is unsigned. A row of 600 texels is split into
    // runs of 256, 256 and 88.
    return columns - x0 < kChunk ? columns - x0 : kChunk;
}

// The 32-bit output rules. The converters are templates over this type and Out4444, so a member
// added to one for use in a converter is needed in the other under the same name.
struct Out8888 {
    using Texel = uint32_t;
    static constexpr Texel Rgba5551(uint16_t v) { return ConvertRgba5551To8888(v); }
    static constexpr Texel Ia88(uint16_t v) { return ConvertIa88To8888(v); }
    static constexpr Texel Ia31(uint8_t n) { return ConvertIa31To8888(n); }
    static constexpr Texel I4(uint8_t n) { return ConvertI4To8888(n); }
    static constexpr Texel Ia8(uint8_t b) { return texel_rows::Ia8To8888(b); }
    static constexpr Texel I8(uint8_t b) { return b * 0x01010101u; }
    static constexpr Texel Rgba32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return PackArgb8888(a, r, g, b);
    }
    static Texel Yuv(int32_t y, int32_t u, int32_t v) { return ConvertYuvTo8888(y, u, v); }
    static constexpr Texel FullAlpha(Texel t) { return t | 0xFF000000u; }
    static void Rgba5551Row(const uint16_t* in, uint32_t n, Texel* out) {
        texel_rows::Rgba5551Row(in, n, out);
    }
    static void Ia88Row(const uint16_t* in, uint32_t n, Texel* out) {
        texel_rows::Ia88Row(in, n, out);
    }
};

// The 16-bit output rules. Channels with 8 source bits lose their lower four: an I8 texel of 0xAB
// becomes 0xAAAA here, but 0xABABABAB in Out8888.
struct Out4444 {
    using Texel = uint16_t;
    static constexpr Texel Rgba5551(uint16_t v) { return ConvertRgba5551To4444(v); }
    static constexpr Texel Ia88(uint16_t v) { return ConvertIa88To4444(v); }
    static constexpr Texel Ia31(uint8_t n) { return ConvertIa31To4444(n); }
    static constexpr Texel I4(uint8_t n) { return ConvertI4To4444(n); }
    static constexpr Texel Ia8(uint8_t b) { return texel_rows::Ia8To4444(b); }
    static constexpr Texel I8(uint8_t b) { return kFourBitToGrey16[b >> 4]; }
    static constexpr Texel Rgba32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return PackArgb4444(a >> 4, r >> 4, g >> 4, b >> 4);
    }
    static Texel Yuv(int32_t y, int32_t u, int32_t v) { return ConvertYuvTo4444(y, u, v); }
    static constexpr Texel FullAlpha(Texel t) { return static_cast<Texel>(t | 0xF000); }
    static void Rgba5551Row(const uint16_t* in, uint32_t n, Texel* out) {
        texel_rows::Rgba5551Row(in, n, out);
    }
    static void Ia88Row(const uint16_t* in, uint32_t n, Texel* out) {
        texel_rows::Ia88Row(in, n, out);
    }
};

// A texel for every source value below N.
template <typename Texel, int N> struct TexelTable { Texel texels[N]; };
// The index is passed on as a uint8_t, so N may be at most 256. Being constexpr, it lets
// FixedTables be built at compile time.
template <typename Texel, int N, typename Fn> constexpr TexelTable<Texel, N> MakeTable(Fn fn) {
    TexelTable<Texel, N> t{};
    for (int v = 0; v < N; ++v)
        t.texels[v] = fn(static_cast<uint8_t>(v));
    return t;
}

// The fixed 4-bit and 8-bit expansions.
template <typename Out> struct FixedTables {
    using Texel = typename Out::Texel;
    // Shared by all textures of a depth, as these expansions depend on no palette or RDP state.
    static constexpr TexelTable<Texel, 16> kIa4 =
        MakeTable<Texel, 16>([](uint8_t n) { return Out::Ia31(n); });
    static constexpr TexelTable<Texel, 16> kI4 =
        MakeTable<Texel, 16>([](uint8_t n) { return Out::I4(n); });
    static constexpr TexelTable<Texel, 256> kI8 =
        MakeTable<Texel, 256>([](uint8_t b) { return Out::I8(b); });
};

// The odd-line swizzle of one output row.
struct RowSwizzle {
    // Exclusive-or values for the offsets of 8-, 16- and 32-bit source units. The plain 3 and 2
    // reorder units inside a 32-bit word, and a whole word needs none.
    int byteXor, halfXor, wordXor;
};
inline RowSwizzle SwizzleForRow(const TextureSourceDesc& desc, uint32_t y) {
    // Odd rows add 4 to the plain values, which swaps the two words of each 8-byte group: byte
    // offset 1 maps to 2 on a plain row and to 6 on a swapped one. For 32-bit texels the 8 swaps
    // the halves of a 16-byte group. The parity is that of the output row; desc.top plays no part
    // in it.
    if (desc.linesSwapped && (y & 1)) return {7, 6, 8};
    return {3, 2, 0};
}

inline int64_t RowStart(const TextureSourceDesc& desc, uint32_t y) {
    // With a top of 3 and a pitch of 64, row 2 starts at byte 320. The left edge is added by the
    // callers, because its size in bytes depends on the texel size.
    return (static_cast<int64_t>(y) + desc.top) * desc.pitch;
}

// Where a tile's rows start in the TMEM image.
struct TmemTile {
    uint32_t base = 0;
    uint32_t line = 0;
    explicit TmemTile(int32_t tile) {
        // The mask keeps the index within the eight tiles. It would also turn a negative tile into
        // a valid index, so callers must test for "no tile" first.
        const TileDescriptor& t = g_tiles[tile & 7];
        // The descriptor counts TMEM in 8-byte words; the base is in bytes.
        base = t.tmem * 8;
        line = t.line;
    }
    uint64_t RowStart(uint32_t y, uint32_t bytesPerWord) const {
        // With a line of 4, row 3 starts 96 bytes past the base at 8 bytes per word. 32-bit texels
        // pass 16 and get 192, as their line value covers only half of the row's bytes.
        return base + static_cast<uint64_t>(y) * line * bytesPerWord;
    }
};

// Palette entry i of a 4-bit palette p (or of the 8-bit palette) in the TMEM palette area;
// the TLUT load leaves it in the console's byte order, high byte first.
inline uint16_t TmemPaletteEntry(uint32_t index16) {
    // The index counts 16-bit units, so entry 0x400 lies at byte 0x800, the start of the upper
    // half of the 4 KB TMEM. There is no range check here; TmemTexelRule goes no higher than index
    // 2044.
    const uint8_t* at = g_tmemImage + 2 * index16;
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

// Locks, writes rows of texels through `rowFn(y, row, columns)`, unlocks.
template <typename Out, typename RowFn>
void RunConversion(DeviceTexture* texture, const TextureSourceDesc& desc, RowFn&& rowFn) {
    // The shared frame of the converters. Once the lock has succeeded, control reaches Unlock and
    // UpdateFillFlags even if no texel was written. A null texture is ignored.
    if (texture == nullptr) return;
    TextureLockInfo info{};
    // A failed lock is only counted; it must not be followed by Unlock.
    if (!texture->Lock(info)) {
        ++g_texelDecodeLockFailures;
        return;
    }
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    // The texel size of the surface must equal that of Out. Otherwise the row pointer cast below
    // would write texels of the wrong width and could run past the row.
    if (view.IsUsable() && view.bytesPerTexel == sizeof(typename Out::Texel)) {
        // Rows and columns are cut to the smaller of the convert size and the view, so a
        // descriptor larger than the texture cannot write outside it.
        const uint32_t rows = desc.convertHeight < view.height ? desc.convertHeight : view.height;
        const uint32_t columns = desc.convertWidth < view.width ? desc.convertWidth : view.width;
        for (uint32_t y = 0; y < rows; ++y) {
            rowFn(y, reinterpret_cast<typename Out::Texel*>(view.RowBytes(y)), columns);
        }
    }
    texture->Unlock(info);
    texture->UpdateFillFlags();
}

// 4-bit texels from RDRAM through a table of 16: texel left + x sits in byte
// (left + x) / 2 of the line, high nibble first.
template <typename Out>
void ConvertRdram4Bit(DeviceTexture* texture, const TextureSourceDesc& desc,
                      const typename Out::Texel* table) {
    const RdramRows rdram(desc.source);
    if (!rdram.Readable()) return;
    const bool intensity = desc.format == kFormatI;
    const bool flip = intensity && desc.linesSwapped && g_i4SwizzleFlip;
    // An odd left edge starts in the low nibble of its byte: left = 5 gives byte 2 and phase 1.
    const int64_t firstByte = static_cast<int64_t>(desc.left) >> 1;
    const uint32_t phase = static_cast<uint32_t>(desc.left) & 1;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        int byteXor = SwizzleForRow(desc, y).byteXor;
        // Rows 4-7 of each group of eight exchange the two swizzles: even rows there get 7 and odd
        // rows 3.
        if (flip && (y & 4)) byteXor = (y & 1) ? 3 : 7;
        const int64_t start = RowStart(desc, y) + firstByte;
        alignas(16) uint8_t bytes[kChunk / 2 + kSlack];
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t n = ChunkLength(x0, columns);
            // x0 is a multiple of 256, so x0 / 2 is exact and the phase stays the same for each
            // run. The byte count is rounded up: 4 texels at phase 1 touch 3 bytes. A full run at
            // phase 1 needs 129 bytes, one more than kChunk / 2, which falls in the slack.
            rdram.Bytes(start + x0 / 2, byteXor, (phase + n + 1) / 2, bytes);
            texel_rows::NibbleRow(bytes, phase, n, table, row + x0);
        }
    });
    // Cleared after the rows are done, so the flip stays in force for the whole texture but not
    // for the next one.
    if (intensity && desc.linesSwapped) g_i4SwizzleFlip = 0;
}

// 8-bit texels from RDRAM: `convertRow(bytes, n, out)` turns a run of source bytes into texels.
template <typename Out, typename ConvertRow>
void ConvertRdram8Bit(DeviceTexture* texture, const TextureSourceDesc& desc,
                      ConvertRow&& convertRow) {
    const RdramRows rdram(desc.source);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int byteXor = SwizzleForRow(desc, y).byteXor;
        // At 8 bits a texel is one byte, so the left edge is added unscaled.
        const int64_t start = RowStart(desc, y) + desc.left;
        alignas(16) uint8_t bytes[kChunk + kSlack];
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t n = ChunkLength(x0, columns);
            rdram.Bytes(start + x0, byteXor, n, bytes);
            convertRow(bytes, n, row + x0);
        }
    });
}

template <typename Out>
void ConvertRdram8BitTable(DeviceTexture* texture, const TextureSourceDesc& desc,
                           const typename Out::Texel* table) {
    // The table is indexed by the raw source byte and therefore needs all 256 entries.
    ConvertRdram8Bit<Out>(texture, desc,
                          [table](const uint8_t* in, uint32_t n, typename Out::Texel* out) {
                              texel_rows::TableRow(in, n, table, out);
                          });
}

// 16-bit texels from RDRAM: `convertRow(halves, n, out)` as for 8 bits.
template <typename Out, typename ConvertRow>
void ConvertRdram16Bit(DeviceTexture* texture, const TextureSourceDesc& desc,
                       ConvertRow&& convertRow) {
    const RdramRows rdram(desc.source);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int halfXor = SwizzleForRow(desc, y).halfXor;
        // The left edge is in texels, two bytes each; widening it first makes the product 64-bit.
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 2;
        alignas(16) uint16_t halves[kChunk + kSlack];
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t n = ChunkLength(x0, columns);
            rdram.Halves(start + 2 * static_cast<int64_t>(x0), halfXor, n, halves);
            convertRow(halves, n, row + x0);
        }
    });
}

// The texel of every palette index below N: entry i at index i ^ 1 of the pointer.
template <typename Out, int N>
bool BuildPaletteTable(const TextureSourceDesc& desc, TexelTable<typename Out::Texel, N>& table) {
    // Types other than 0x8000 (RGBA 5551) and 0xC000 (IA 88) give no table. DecodeCi then returns
    // before locking, and the texture keeps its contents.
    if (desc.palette == nullptr || (desc.tlutType != 0x8000 && desc.tlutType != 0xC000))
        return false;
    const bool rgba = desc.tlutType == 0x8000;
    for (int i = 0; i < N; ++i) {
        // The palette has the two 16-bit entries of each 32-bit word exchanged: entry 0 is read
        // from palette[1] and entry 1 from palette[0]. N is even, so i ^ 1 stays below N.
        const uint16_t entry = desc.palette[i ^ 1];
        table.texels[i] = rgba ? Out::Rgba5551(entry) : Out::Ia88(entry);
    }
    return true;
}

// Colour-indexed texels; `Bits` is 4 or 8.
template <typename Out, int Bits>
void DecodeCi(DeviceTexture* texture, const TextureSourceDesc& desc) {
    // Uninitialised until BuildPaletteTable succeeds, so its result must be tested before the
    // table is used.
    TexelTable<typename Out::Texel, (1 << Bits)> table;
    if (!BuildPaletteTable<Out>(desc, table)) return;
    if constexpr (Bits == 4) {
        ConvertRdram4Bit<Out>(texture, desc, table.texels);
    } else {
        ConvertRdram8BitTable<Out>(texture, desc, table.texels);
    }
}

template <typename Out> void DecodeRgba32(DeviceTexture* texture, const TextureSourceDesc& desc) {
    using Texel = typename Out::Texel;
    if (g_pluginOptions.fullTmemEffective) {
        // With full TMEM there is no fallback to RDRAM here: without a tile nothing is written.
        // DecodeYuv16 does fall back.
        if (desc.tile < 0) return;
        const TmemTile tmem(desc.tile);
        RunConversion<Out>(texture, desc, [&](uint32_t y, Texel* row, uint32_t columns) {
            const uint64_t start = tmem.RowStart(y, 16);
            // TMEM rows swap by row parity alone; linesSwapped matters only to the RDRAM path. The
            // swap is 8, not 4, because a row of 32-bit texels is laid out in 16-byte units.
            const int swap = (y & 1) ? 8 : 0;
            alignas(16) uint8_t bytes[4 * kChunk + kSlack];
            for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
                const uint32_t n = ChunkLength(x0, columns);
                texel_rows::TmemBytes(start + 4 * static_cast<uint64_t>(x0), swap, 4 * n, bytes);
                for (uint32_t x = 0; x < n; ++x) {
                    const uint8_t* b = bytes + 4 * x;
                    // TMEM bytes arrive in the order red, green, blue, alpha.
                    row[x0 + x] = Out::Rgba32(b[0], b[1], b[2], b[3]);
                }
            }
        });
        return;
    }
    const RdramRows rdram(desc.source);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, Texel* row, uint32_t columns) {
        const int wordXor = SwizzleForRow(desc, y).wordXor;
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 4;
        alignas(16) uint32_t words[kChunk + kSlack];
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t n = ChunkLength(x0, columns);
            rdram.Words(start + 4 * static_cast<int64_t>(x0), wordXor, n, words);
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t w = words[x];
                // RDRAM words arrive with red in the top byte: 0x11223344 gives red 0x11, green
                // 0x22, blue 0x33 and alpha 0x44.
                row[x0 + x] = Out::Rgba32(w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
            }
        }
    });
}

// Texel pairs from words U, Y0, V, Y1.
template <typename Out>
void YuvPairs(const uint8_t* bytes, uint32_t pairs, typename Out::Texel* row) {
    for (uint32_t k = 0; k < pairs; ++k) {
        // Four bytes make two texels that share their chroma: 100, 50, 120, 60 gives (y 50, u 100,
        // v 120) and (y 60, u 100, v 120).
        const uint8_t* b = bytes + 4 * k;
        row[2 * k] = Out::Yuv(b[1], b[0], b[2]);
        row[2 * k + 1] = Out::Yuv(b[3], b[0], b[2]);
    }
}

template <typename Out> void DecodeYuv16(DeviceTexture* texture, const TextureSourceDesc& desc) {
    using Texel = typename Out::Texel;
    // One buffer serves both paths: a full run of 256 texels takes 512 bytes.
    alignas(16) uint8_t bytes[2 * kChunk + kSlack];
    if (g_pluginOptions.fullTmemEffective && desc.tile >= 0) {
        const TmemTile tmem(desc.tile);
        RunConversion<Out>(texture, desc, [&](uint32_t y, Texel* row, uint32_t columns) {
            const uint64_t start = tmem.RowStart(y, 8);
            const int swap = (y & 1) ? 4 : 0;
            for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
                // Only whole pairs are converted. With 5 columns there are 2 pairs, and the fifth
                // texel keeps its contents.
                const uint32_t pairs = ChunkLength(x0, columns) / 2;
                texel_rows::TmemBytes(start + 2 * static_cast<uint64_t>(x0), swap, 4 * pairs,
                                      bytes);
                YuvPairs<Out>(bytes, pairs, row + x0);
            }
        });
        return;
    }
    const RdramRows rdram(desc.source);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, Texel* row, uint32_t columns) {
        // The byte swizzle brings the RDRAM bytes into the same U, Y0, V, Y1 order that TMEM
        // gives, so YuvPairs serves both.
        const int byteXor = SwizzleForRow(desc, y).byteXor;
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 2;
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t pairs = ChunkLength(x0, columns) / 2;
            rdram.Bytes(start + 2 * static_cast<int64_t>(x0), byteXor, 4 * pairs, bytes);
            YuvPairs<Out>(bytes, pairs, row + x0);
        }
    });
}

// How a Tmem-table converter of 4 or 8 bits turns an index or intensity into a texel.
template <typename Out> struct TmemTexelRule {
    bool colourIndex;
    bool forceAlpha;
    bool iaPalette;
    bool fromTmem;
    bool fourBit;
    uint32_t format;
    uint32_t paletteBase16; // 16-bit index of entry 0 in the TMEM palette area
    const uint16_t* palette;

    TmemTexelRule(const TextureSourceDesc& desc, bool isFourBit) {
        format = desc.format;
        fourBit = isFourBit;
        const bool iaOrI = format == kFormatIa || format == kFormatI;
        colourIndex = IsTlutEnabled() || !iaOrI;
        forceAlpha = ((format == kFormatRgba || format == kFormatYuv || format == kFormatCi) &&
                      desc.tlutType == 0) ||
                     (iaOrI && desc.tlutType == 0x4000);
        iaPalette = desc.tlutType == 0xC000;
        fromTmem = desc.tile >= 0;
        // The TMEM palette area holds each entry four times, so entries lie four 16-bit units
        // apart and a 16-colour palette spans 64. Palette 3 starts at 0x400 + 192 = 0x4C0. The
        // 8-bit palette starts at 0x400 itself.
        paletteBase16 = 0x400 + (isFourBit ? (desc.paletteNumber & 0xF) * 16 * 4 : 0);
        palette = desc.palette;
    }
    // A palette pointer is needed only for indices without a tile; otherwise the colours come from
    // TMEM or from the value itself.
    bool Usable() const { return !colourIndex || fromTmem || palette != nullptr; }
    typename Out::Texel operator()(uint8_t value) const {
        typename Out::Texel t;
        if (colourIndex) {
            const uint16_t entry =
                fromTmem ? TmemPaletteEntry(paletteBase16 + value * 4u) : palette[value ^ 1];
            // Whatever type is not 0xC000 is read as RGBA 5551, including 0, unlike in
            // BuildPaletteTable.
            t = iaPalette ? Out::Ia88(entry) : Out::Rgba5551(entry);
        } else if (fourBit) {
            t = format == kFormatIa ? Out::Ia31(value) : Out::I4(value);
        } else {
            t = format == kFormatIa ? Out::Ia8(value) : Out::I8(value);
        }
        // Applied last, so it overrides the alpha that the palette entry or intensity produced.
        return forceAlpha ? Out::FullAlpha(t) : t;
    }
};

// Rows of a tile's 8-byte TMEM words, odd rows with their 32-bit words swapped:
// `convertRow(bytes, x0, n, out)` turns the run's source bytes into texels.
template <typename Out, typename ConvertRow>
void ConvertTmemRows(DeviceTexture* texture, const TextureSourceDesc& desc, uint32_t bitsPerTexel,
                     ConvertRow&& convertRow) {
    // Rows start at the tile's TMEM address; desc.left and desc.top are not used. The caller must
    // have checked that desc.tile is not negative.
    const TmemTile tmem(desc.tile);
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const uint64_t start = tmem.RowStart(y, 8);
        const int swap = (y & 1) ? 4 : 0;
        // Sized for the widest use, 256 texels of 16 bits.
        alignas(16) uint8_t bytes[2 * kChunk + kSlack];
        for (uint32_t x0 = 0; x0 < columns; x0 += kChunk) {
            const uint32_t n = ChunkLength(x0, columns);
            // A second run starts at byte 128 for 4-bit texels and at byte 512 for 16-bit ones.
            // The division is exact because x0 is a multiple of 256.
            const uint64_t first = static_cast<uint64_t>(x0) * bitsPerTexel / 8;
            // Rounded up to whole bytes: 5 texels of 4 bits fetch 3 bytes.
            texel_rows::TmemBytes(start + first, swap, (n * bitsPerTexel + 7) / 8, bytes);
            convertRow(bytes, n, row + x0);
        }
    });
}

// 4- or 8-bit texels through a TmemTexelRule, from TMEM or (no tile) from RDRAM.
template <typename Out, bool FourBit>
void DecodeTmemIndexed(DeviceTexture* texture, const TextureSourceDesc& desc) {
    using Texel = typename Out::Texel;
    const TmemTexelRule<Out> rule(desc, FourBit);
    if (!rule.Usable()) return;
    // The rule runs once per possible value, not per texel, so palette and format tests stay out
    // of the row loops. This reads all 16 or 256 palette entries, even those no texel uses.
    TexelTable<Texel, FourBit ? 16 : 256> table;
    for (int v = 0; v < (FourBit ? 16 : 256); ++v)
        table.texels[v] = rule(static_cast<uint8_t>(v));
    // Without a tile the texels come from RDRAM, through the same table.
    if (desc.tile < 0) {
        if constexpr (FourBit) {
            ConvertRdram4Bit<Out>(texture, desc, table.texels);
        } else {
            ConvertRdram8BitTable<Out>(texture, desc, table.texels);
        }
        return;
    }
    ConvertTmemRows<Out>(texture, desc, FourBit ? 4 : 8,
                         [&](const uint8_t* bytes, uint32_t n, Texel* out) {
                             if constexpr (FourBit) {
                                 // The phase is 0 because TMEM rows begin on a word boundary.
                                 texel_rows::NibbleRow(bytes, 0, n, table.texels, out);
                             } else {
                                 texel_rows::TableRow(bytes, n, table.texels, out);
                             }
                         });
}

template <typename Out>
void DecodeTmem16Bit(DeviceTexture* texture, const TextureSourceDesc& desc) {
    using Texel = typename Out::Texel;
    // The row converter is chosen once, before the texture is locked, so unsupported formats
    // return without touching it.
    void (*convertRow)(const uint16_t*, uint32_t, Texel*) = nullptr;
    if (desc.format == kFormatRgba) {
        convertRow = &Out::Rgba5551Row;
    } else if (desc.format == kFormatIa || desc.format == kFormatI) {
        convertRow = &Out::Ia88Row;
    } else {
        return; // YUV and CI 16-bit texels stay unwritten
    }
    if (desc.tile < 0) {
        ConvertRdram16Bit<Out>(texture, desc, convertRow);
        return;
    }
    // TMEM holds 16-bit texels big-endian.
    ConvertTmemRows<Out>(texture, desc, 16, [&](const uint8_t* bytes, uint32_t n, Texel* out) {
        alignas(16) uint16_t halves[kChunk + kSlack];
        // Joins the bytes by value, high byte first, so the result does not depend on the host's
        // byte order.
        for (uint32_t x = 0; x < n; ++x)
            halves[x] = static_cast<uint16_t>((bytes[2 * x] << 8) | bytes[2 * x + 1]);
        convertRow(halves, n, out);
    });
}

} // namespace

// Both depths of each converter; the plain RDRAM ones pick texels with an Out rule.
#define VANT_DECODER_PAIR(Name, ...)                                                               \
    void Name##To8888(DeviceTexture* t, const TextureSourceDesc& d) {                              \
        using Out = Out8888;                                                                       \
        __VA_ARGS__;                                                                               \
    }                                                                                              \
    void Name##To4444(DeviceTexture* t, const TextureSourceDesc& d) {                              \
        using Out = Out4444;                                                                       \
        __VA_ARGS__;                                                                               \
    }

// Each use defines two functions, here DecodeTmem4BitTo8888 and DecodeTmem4BitTo4444. The
// arguments t, d and Out refer to names declared inside the macro's function bodies.
VANT_DECODER_PAIR(DecodeTmem4Bit, (DecodeTmemIndexed<Out, true>(t, d)))
VANT_DECODER_PAIR(DecodeTmem8Bit, (DecodeTmemIndexed<Out, false>(t, d)))
VANT_DECODER_PAIR(DecodeTmem16Bit, DecodeTmem16Bit<Out>(t, d))
VANT_DECODER_PAIR(DecodeCi4, (DecodeCi<Out, 4>(t, d)))
VANT_DECODER_PAIR(DecodeCi8, (DecodeCi<Out, 8>(t, d)))
VANT_DECODER_PAIR(DecodeRgba16, ConvertRdram16Bit<Out>(t, d, &Out::Rgba5551Row))
VANT_DECODER_PAIR(DecodeRgba32, DecodeRgba32<Out>(t, d))
VANT_DECODER_PAIR(DecodeYuv16, DecodeYuv16<Out>(t, d))
VANT_DECODER_PAIR(DecodeIa4, ConvertRdram4Bit<Out>(t, d, FixedTables<Out>::kIa4.texels))
VANT_DECODER_PAIR(DecodeIa8, ConvertRdram8Bit<Out>(t, d,
                                                   [](const uint8_t* in, uint32_t n,
                                                      typename Out::Texel* out) {
                                                       texel_rows::Ia8Row(in, n, out);
                                                   }))
VANT_DECODER_PAIR(DecodeIa16, ConvertRdram16Bit<Out>(t, d, &Out::Ia88Row))
VANT_DECODER_PAIR(DecodeI4, ConvertRdram4Bit<Out>(t, d, FixedTables<Out>::kI4.texels))
VANT_DECODER_PAIR(DecodeI8, ConvertRdram8BitTable<Out>(t, d, FixedTables<Out>::kI8.texels))
#undef VANT_DECODER_PAIR

// Rows: RGBA, YUV, CI, IA, I, then formats 5-7; columns: 4, 8, 16, 32 bits.
#define VANT_DECODER_TABLE(T4, T8, T16, CI4, CI8, RGBA16, RGBA32, YUV16, IA4, IA8, IA16, I4, I8)   \
    {                                                                                              \
        T4, T8, T16, RGBA32,                  /* RGBA */                                           \
            nullptr, nullptr, YUV16, nullptr, /* YUV */                                            \
            CI4, CI8, nullptr, nullptr,       /* CI */                                             \
            IA4, IA8, IA16, nullptr,          /* IA */                                             \
            I4, I8, IA16, nullptr,            /* I */                                              \
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,       \
            nullptr, nullptr, nullptr                                                              \
    }

#define VANT_TMEM_TABLE(D)                                                                         \
    VANT_DECODER_TABLE(DecodeTmem4BitTo##D, DecodeTmem8BitTo##D, DecodeTmem16BitTo##D,             \
                       DecodeTmem4BitTo##D, DecodeTmem8BitTo##D, DecodeTmem16BitTo##D,             \
                       DecodeRgba32To##D, DecodeYuv16To##D, DecodeTmem4BitTo##D,                   \
                       DecodeTmem8BitTo##D, DecodeTmem16BitTo##D, DecodeTmem4BitTo##D,             \
                       DecodeTmem8BitTo##D)
// With TLUT on, IA and I texels of 4 and 8 bits are palette indices.
#define VANT_RDRAM_TABLE(D, IA4, IA8, I4, I8)                                                      \
    VANT_DECODER_TABLE(DecodeCi4To##D, DecodeCi8To##D, DecodeRgba16To##D, DecodeCi4To##D,          \
                       DecodeCi8To##D, DecodeRgba16To##D, DecodeRgba32To##D, DecodeYuv16To##D,     \
                       IA4##To##D, IA8##To##D, DecodeIa16To##D, I4##To##D, I8##To##D)

const TexelDecoder g_decoders8888Tmem[32] = VANT_TMEM_TABLE(8888);
// The RDRAM decoders for TLUT off. The RGBA row still uses the CI decoders at 4 and 8 bits, so
// those need a palette type of 0x8000 or 0xC000 to write anything.
const TexelDecoder g_decoders8888[32] =
    VANT_RDRAM_TABLE(8888, DecodeIa4, DecodeIa8, DecodeI4, DecodeI8);
const TexelDecoder g_decoders8888Tlut[32] =
    VANT_RDRAM_TABLE(8888, DecodeCi4, DecodeCi8, DecodeCi4, DecodeCi8);
// This table has no TLUT twin, because TmemTexelRule checks the TLUT mode itself when the decoder
// runs.
const TexelDecoder g_decoders4444Tmem[32] = VANT_TMEM_TABLE(4444);
const TexelDecoder g_decoders4444[32] =
    VANT_RDRAM_TABLE(4444, DecodeIa4, DecodeIa8, DecodeI4, DecodeI8);
const TexelDecoder g_decoders4444Tlut[32] =
    VANT_RDRAM_TABLE(4444, DecodeCi4, DecodeCi8, DecodeCi4, DecodeCi8);
#undef VANT_RDRAM_TABLE
#undef VANT_TMEM_TABLE
#undef VANT_DECODER_TABLE

// May return null for combinations without a decoder, such as 32-bit CI or formats 5-7, so the
// result must be tested before it is called.
TexelDecoder SelectTexelDecoder(bool sixteenBit, const TextureSourceDesc& desc, bool fromTileLoad) {
    // The masks keep the index within the 32 entries: at most 7 * 4 + 3 = 31. An 8-bit IA texture
    // gives 3 * 4 + 1 = 13.
    const uint32_t format = desc.format & 7;
    const uint32_t size = desc.size & 3;
    const bool tlut = IsTlutEnabled();
    // This test comes first, so the TMEM tables win over the YUV case below. All three conditions
    // must hold.
    if (g_pluginOptions.fullTmemEffective && fromTileLoad && g_runtimeState.useTmemDecoders) {
        return (sixteenBit ? g_decoders4444Tmem : g_decoders8888Tmem)[format * 4 + size];
    }
    // For 32-bit output, a YUV format in tile 7 overrides the texture's own format. Only the
    // 16-bit column of that row has a decoder, at index 6; other sizes give null.
    if (!sixteenBit && g_tiles[7].format == kFormatYuv) {
        return (tlut ? g_decoders8888Tlut : g_decoders8888)[kFormatYuv * 4 + size];
    }
    if (sixteenBit) return (tlut ? g_decoders4444Tlut : g_decoders4444)[format * 4 + size];
    return (tlut ? g_decoders8888Tlut : g_decoders8888)[format * 4 + size];
}
