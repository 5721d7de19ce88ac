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

uint8_t g_i4SwizzleFlip = 0;
int g_texelDecodeLockFailures = 0;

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

bool IsTlutEnabled() { return ((g_rdp.otherModeHigh >> 14) & 3) >= 2; }

namespace {

constexpr uint32_t kFormatRgba = 0, kFormatYuv = 1, kFormatCi = 2, kFormatIa = 3, kFormatI = 4;

struct Out8888 {
    using Texel = uint32_t;
    static Texel Rgba5551(uint16_t v) { return ConvertRgba5551To8888(v); }
    static Texel Ia88(uint16_t v) { return ConvertIa88To8888(v); }
    static Texel Ia31(uint8_t n) { return ConvertIa31To8888(n); }
    static Texel I4(uint8_t n) { return ConvertI4To8888(n); }
    static Texel Ia8(uint8_t b) { return PackArgb8888(kFourBitTo8[b & 0xF], kFourBitTo8[b >> 4], kFourBitTo8[b >> 4], kFourBitTo8[b >> 4]); }
    static Texel I8(uint8_t b) { return b * 0x01010101u; }
    static Texel Rgba32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return PackArgb8888(a, r, g, b); }
    static Texel Yuv(int32_t y, int32_t u, int32_t v) { return ConvertYuvTo8888(y, u, v); }
    static Texel FullAlpha(Texel t) { return t | 0xFF000000u; }
};

struct Out4444 {
    using Texel = uint16_t;
    static Texel Rgba5551(uint16_t v) { return ConvertRgba5551To4444(v); }
    static Texel Ia88(uint16_t v) { return ConvertIa88To4444(v); }
    static Texel Ia31(uint8_t n) { return ConvertIa31To4444(n); }
    static Texel I4(uint8_t n) { return ConvertI4To4444(n); }
    static Texel Ia8(uint8_t b) { return PackArgb4444(b & 0xF, b >> 4, b >> 4, b >> 4); }
    static Texel I8(uint8_t b) { return kFourBitToGrey16[b >> 4]; }
    static Texel Rgba32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return PackArgb4444(a >> 4, r >> 4, g >> 4, b >> 4); }
    static Texel Yuv(int32_t y, int32_t u, int32_t v) { return ConvertYuvTo4444(y, u, v); }
    static Texel FullAlpha(Texel t) { return static_cast<Texel>(t | 0xF000); }
};

// RDRAM bytes from the texture's host pointer; reads outside RDRAM give 0.
struct RdramReader {
    const uint8_t* base = nullptr;
    int64_t lo = 0, hi = 0; // readable offsets [lo, hi) from base

    explicit RdramReader(const TextureSourceDesc& desc) {
        if (desc.source == nullptr || g_rdram.bytes == nullptr) return;
        const uintptr_t start = reinterpret_cast<uintptr_t>(g_rdram.bytes);
        const uintptr_t at = reinterpret_cast<uintptr_t>(desc.source);
        if (at < start || at >= start + g_rdramSize) return;
        base = desc.source;
        lo = -static_cast<int64_t>(at - start);
        hi = static_cast<int64_t>(start + g_rdramSize - at);
    }
    bool Readable() const { return base != nullptr; }
    uint8_t Byte(int64_t o) const { return (o >= lo && o < hi) ? base[o] : 0; }
    uint16_t Half(int64_t o) const {
        uint16_t v = 0;
        if (o >= lo && o + 2 <= hi) std::memcpy(&v, base + o, 2);
        return v;
    }
    uint32_t Word(int64_t o) const {
        uint32_t v = 0;
        if (o >= lo && o + 4 <= hi) std::memcpy(&v, base + o, 4);
        return v;
    }
};

// The odd-line swizzle of one output row.
struct RowSwizzle {
    int byteXor, halfXor, wordXor;
};
inline RowSwizzle SwizzleForRow(const TextureSourceDesc& desc, uint32_t y) {
    if (desc.linesSwapped && (y & 1)) return {7, 6, 8};
    return {3, 2, 0};
}

inline int64_t RowStart(const TextureSourceDesc& desc, uint32_t y) {
    return (static_cast<int64_t>(y) + desc.top) * desc.pitch;
}

// TMEM image bytes of a tile; offsets outside the 4 KB read 0.
struct TmemReader {
    uint32_t base = 0;
    uint32_t line = 0;
    explicit TmemReader(int32_t tile) {
        const TileDescriptor& t = g_tiles[tile & 7];
        base = t.tmem * 8;
        line = t.line;
    }
    static uint8_t Byte(uint64_t o) { return o < kTmemBytes ? g_tmemImage[o] : 0; }
    static uint16_t Half(uint64_t o) { return static_cast<uint16_t>((Byte(o) << 8) | Byte(o + 1)); }
    uint64_t RowStart(uint32_t y, uint32_t bytesPerWord) const {
        return base + static_cast<uint64_t>(y) * line * bytesPerWord;
    }
};

// Palette entry i of a 4-bit palette p (or of the 8-bit palette) in the TMEM palette area.
inline uint16_t TmemPaletteEntry(uint32_t index16) {
    uint16_t v;
    std::memcpy(&v, g_tmemImage + 2 * index16, 2);
    return v;
}

// Locks, writes rows of texels through `rowFn(y, row, columns)`, unlocks.
template <typename Out, typename RowFn>
void RunConversion(DeviceTexture* texture, const TextureSourceDesc& desc, RowFn&& rowFn) {
    if (texture == nullptr) return;
    TextureLockInfo info{};
    if (!texture->Lock(info)) {
        ++g_texelDecodeLockFailures;
        return;
    }
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    if (view.IsUsable() && view.bytesPerTexel == sizeof(typename Out::Texel)) {
        const uint32_t rows = desc.convertHeight < view.height ? desc.convertHeight : view.height;
        const uint32_t columns = desc.convertWidth < view.width ? desc.convertWidth : view.width;
        for (uint32_t y = 0; y < rows; ++y) {
            rowFn(y, reinterpret_cast<typename Out::Texel*>(view.RowBytes(y)), columns);
        }
    }
    texture->Unlock(info);
    texture->UpdateFillFlags();
}

// 4-bit texels from RDRAM: texel left + x sits in byte (left + x) / 2, high nibble first.
template <typename Out, typename TexelFn>
void ConvertRdram4Bit(DeviceTexture* texture, const TextureSourceDesc& desc, TexelFn&& texelFn) {
    const RdramReader rdram(desc);
    if (!rdram.Readable()) return;
    const bool intensity = desc.format == kFormatI;
    const bool flip = intensity && desc.linesSwapped && g_i4SwizzleFlip;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        int byteXor = SwizzleForRow(desc, y).byteXor;
        if (flip && (y & 4)) byteXor = (y & 1) ? 3 : 7;
        const int64_t start = RowStart(desc, y);
        for (uint32_t x = 0; x < columns; ++x) {
            const int64_t t = static_cast<int64_t>(desc.left) + x;
            const uint8_t b = rdram.Byte((start + (t >> 1)) ^ byteXor);
            row[x] = texelFn((t & 1) ? (b & 0xF) : (b >> 4));
        }
    });
    if (intensity && desc.linesSwapped) g_i4SwizzleFlip = 0;
}

template <typename Out, typename TexelFn>
void ConvertRdram8Bit(DeviceTexture* texture, const TextureSourceDesc& desc, TexelFn&& texelFn) {
    const RdramReader rdram(desc);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int byteXor = SwizzleForRow(desc, y).byteXor;
        const int64_t start = RowStart(desc, y) + desc.left;
        for (uint32_t x = 0; x < columns; ++x) row[x] = texelFn(rdram.Byte((start + x) ^ byteXor));
    });
}

template <typename Out, typename TexelFn>
void ConvertRdram16Bit(DeviceTexture* texture, const TextureSourceDesc& desc, TexelFn&& texelFn) {
    const RdramReader rdram(desc);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int halfXor = SwizzleForRow(desc, y).halfXor;
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 2;
        for (uint32_t x = 0; x < columns; ++x) row[x] = texelFn(rdram.Half((start + 2 * x) ^ halfXor));
    });
}

// Palette lookups through the descriptor's pointer: entry i at index i ^ 1.
template <typename Out>
bool PaletteConverter(const TextureSourceDesc& desc, typename Out::Texel (*&convert)(uint16_t)) {
    if (desc.palette == nullptr) return false;
    if (desc.tlutType == 0x8000) {
        convert = &Out::Rgba5551;
        return true;
    }
    if (desc.tlutType == 0xC000) {
        convert = &Out::Ia88;
        return true;
    }
    return false;
}

template <typename Out>
void DecodeCi4(DeviceTexture* texture, const TextureSourceDesc& desc) {
    typename Out::Texel (*convert)(uint16_t) = nullptr;
    if (!PaletteConverter<Out>(desc, convert)) return;
    const uint16_t* palette = desc.palette;
    ConvertRdram4Bit<Out>(texture, desc, [&](uint8_t n) { return convert(palette[n ^ 1]); });
}

template <typename Out>
void DecodeCi8(DeviceTexture* texture, const TextureSourceDesc& desc) {
    typename Out::Texel (*convert)(uint16_t) = nullptr;
    if (!PaletteConverter<Out>(desc, convert)) return;
    const uint16_t* palette = desc.palette;
    ConvertRdram8Bit<Out>(texture, desc, [&](uint8_t b) { return convert(palette[b ^ 1]); });
}

template <typename Out>
void DecodeRgba16(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram16Bit<Out>(texture, desc, [](uint16_t v) { return Out::Rgba5551(v); });
}

template <typename Out>
void DecodeIa16(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram16Bit<Out>(texture, desc, [](uint16_t v) { return Out::Ia88(v); });
}

template <typename Out>
void DecodeIa4(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram4Bit<Out>(texture, desc, [](uint8_t n) { return Out::Ia31(n); });
}

template <typename Out>
void DecodeI4(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram4Bit<Out>(texture, desc, [](uint8_t n) { return Out::I4(n); });
}

template <typename Out>
void DecodeIa8(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram8Bit<Out>(texture, desc, [](uint8_t b) { return Out::Ia8(b); });
}

template <typename Out>
void DecodeI8(DeviceTexture* texture, const TextureSourceDesc& desc) {
    ConvertRdram8Bit<Out>(texture, desc, [](uint8_t b) { return Out::I8(b); });
}

template <typename Out>
void DecodeRgba32(DeviceTexture* texture, const TextureSourceDesc& desc) {
    if (g_pluginOptions.fullTmemEffective) {
        if (desc.tile < 0) return;
        const TmemReader tmem(desc.tile);
        RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
            const uint64_t start = tmem.RowStart(y, 16);
            const uint64_t swap = (y & 1) ? 8 : 0;
            for (uint32_t x = 0; x < columns; ++x) {
                const uint64_t o = (start + 4 * static_cast<uint64_t>(x)) ^ swap;
                row[x] = Out::Rgba32(TmemReader::Byte(o), TmemReader::Byte(o + 1), TmemReader::Byte(o + 2),
                                     TmemReader::Byte(o + 3));
            }
        });
        return;
    }
    const RdramReader rdram(desc);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int wordXor = SwizzleForRow(desc, y).wordXor;
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 4;
        for (uint32_t x = 0; x < columns; ++x) {
            const uint32_t w = rdram.Word((start + 4 * static_cast<int64_t>(x)) ^ wordXor);
            row[x] = Out::Rgba32(w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
        }
    });
}

template <typename Out>
void DecodeYuv16(DeviceTexture* texture, const TextureSourceDesc& desc) {
    auto writePair = [](typename Out::Texel* row, uint32_t k, uint8_t u, uint8_t y0, uint8_t v, uint8_t y1) {
        row[2 * k] = Out::Yuv(y0, u, v);
        row[2 * k + 1] = Out::Yuv(y1, u, v);
    };
    if (g_pluginOptions.fullTmemEffective && desc.tile >= 0) {
        const TmemReader tmem(desc.tile);
        RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
            const uint64_t start = tmem.RowStart(y, 8);
            const uint64_t swap = (y & 1) ? 4 : 0;
            for (uint32_t k = 0; k < columns / 2; ++k) {
                const uint64_t o = start + 4 * static_cast<uint64_t>(k);
                writePair(row, k, TmemReader::Byte(o ^ swap), TmemReader::Byte((o + 1) ^ swap),
                          TmemReader::Byte((o + 2) ^ swap), TmemReader::Byte((o + 3) ^ swap));
            }
        });
        return;
    }
    const RdramReader rdram(desc);
    if (!rdram.Readable()) return;
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const int byteXor = SwizzleForRow(desc, y).byteXor;
        const int64_t start = RowStart(desc, y) + static_cast<int64_t>(desc.left) * 2;
        for (uint32_t k = 0; k < columns / 2; ++k) {
            const int64_t o = start + 4 * static_cast<int64_t>(k);
            writePair(row, k, rdram.Byte(o ^ byteXor), rdram.Byte((o + 1) ^ byteXor), rdram.Byte((o + 2) ^ byteXor),
                      rdram.Byte((o + 3) ^ byteXor));
        }
    });
}

// How a Tmem-table converter of 4 or 8 bits turns an index or intensity into a texel.
template <typename Out>
struct TmemTexelRule {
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
        forceAlpha = ((format == kFormatRgba || format == kFormatYuv || format == kFormatCi) && desc.tlutType == 0) ||
                     (iaOrI && desc.tlutType == 0x4000);
        iaPalette = desc.tlutType == 0xC000;
        fromTmem = desc.tile >= 0;
        paletteBase16 = 0x400 + (isFourBit ? (desc.paletteNumber & 0xF) * 16 * 4 : 0);
        palette = desc.palette;
    }
    bool Usable() const { return !colourIndex || fromTmem || palette != nullptr; }
    typename Out::Texel operator()(uint8_t value) const {
        typename Out::Texel t;
        if (colourIndex) {
            const uint16_t entry = fromTmem ? TmemPaletteEntry(paletteBase16 + value * 4u) : palette[value ^ 1];
            t = iaPalette ? Out::Ia88(entry) : Out::Rgba5551(entry);
        } else if (fourBit) {
            t = format == kFormatIa ? Out::Ia31(value) : Out::I4(value);
        } else {
            t = format == kFormatIa ? Out::Ia8(value) : Out::I8(value);
        }
        return forceAlpha ? Out::FullAlpha(t) : t;
    }
};

template <typename Out>
void DecodeTmem4Bit(DeviceTexture* texture, const TextureSourceDesc& desc) {
    const TmemTexelRule<Out> rule(desc, true);
    if (!rule.Usable()) return;
    if (desc.tile < 0) {
        ConvertRdram4Bit<Out>(texture, desc, rule);
        return;
    }
    const TmemReader tmem(desc.tile);
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const uint64_t start = tmem.RowStart(y, 8);
        const uint64_t swap = (y & 1) ? 4 : 0;
        for (uint32_t x = 0; x < columns; ++x) {
            const uint8_t b = TmemReader::Byte((start + x / 2) ^ swap);
            row[x] = rule((x & 1) ? (b & 0xF) : (b >> 4));
        }
    });
}

template <typename Out>
void DecodeTmem8Bit(DeviceTexture* texture, const TextureSourceDesc& desc) {
    const TmemTexelRule<Out> rule(desc, false);
    if (!rule.Usable()) return;
    if (desc.tile < 0) {
        ConvertRdram8Bit<Out>(texture, desc, rule);
        return;
    }
    const TmemReader tmem(desc.tile);
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const uint64_t start = tmem.RowStart(y, 8);
        const uint64_t swap = (y & 1) ? 4 : 0;
        for (uint32_t x = 0; x < columns; ++x) row[x] = rule(TmemReader::Byte((start + x) ^ swap));
    });
}

template <typename Out>
void DecodeTmem16Bit(DeviceTexture* texture, const TextureSourceDesc& desc) {
    typename Out::Texel (*convert)(uint16_t) = nullptr;
    if (desc.format == kFormatRgba) {
        convert = &Out::Rgba5551;
    } else if (desc.format == kFormatIa || desc.format == kFormatI) {
        convert = &Out::Ia88;
    } else {
        return; // YUV and CI 16-bit texels stay unwritten
    }
    if (desc.tile < 0) {
        ConvertRdram16Bit<Out>(texture, desc, convert);
        return;
    }
    const TmemReader tmem(desc.tile);
    RunConversion<Out>(texture, desc, [&](uint32_t y, typename Out::Texel* row, uint32_t columns) {
        const uint64_t start = tmem.RowStart(y, 8);
        const uint64_t swap = (y & 1) ? 4 : 0;
        for (uint32_t x = 0; x < columns; ++x) {
            row[x] = convert(TmemReader::Half((start + 2 * static_cast<uint64_t>(x)) ^ swap));
        }
    });
}

} // namespace

void DecodeTmem4BitTo8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem4Bit<Out8888>(t, d); }
void DecodeTmem8BitTo8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem8Bit<Out8888>(t, d); }
void DecodeTmem16BitTo8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem16Bit<Out8888>(t, d); }
void DecodeCi4To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeCi4<Out8888>(t, d); }
void DecodeCi8To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeCi8<Out8888>(t, d); }
void DecodeRgba16To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeRgba16<Out8888>(t, d); }
void DecodeRgba32To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeRgba32<Out8888>(t, d); }
void DecodeYuv16To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeYuv16<Out8888>(t, d); }
void DecodeIa4To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa4<Out8888>(t, d); }
void DecodeIa8To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa8<Out8888>(t, d); }
void DecodeIa16To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa16<Out8888>(t, d); }
void DecodeI4To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeI4<Out8888>(t, d); }
void DecodeI8To8888(DeviceTexture* t, const TextureSourceDesc& d) { DecodeI8<Out8888>(t, d); }

void DecodeTmem4BitTo4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem4Bit<Out4444>(t, d); }
void DecodeTmem8BitTo4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem8Bit<Out4444>(t, d); }
void DecodeTmem16BitTo4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeTmem16Bit<Out4444>(t, d); }
void DecodeCi4To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeCi4<Out4444>(t, d); }
void DecodeCi8To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeCi8<Out4444>(t, d); }
void DecodeRgba16To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeRgba16<Out4444>(t, d); }
void DecodeRgba32To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeRgba32<Out4444>(t, d); }
void DecodeYuv16To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeYuv16<Out4444>(t, d); }
void DecodeIa4To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa4<Out4444>(t, d); }
void DecodeIa8To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa8<Out4444>(t, d); }
void DecodeIa16To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeIa16<Out4444>(t, d); }
void DecodeI4To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeI4<Out4444>(t, d); }
void DecodeI8To4444(DeviceTexture* t, const TextureSourceDesc& d) { DecodeI8<Out4444>(t, d); }

// Rows: RGBA, YUV, CI, IA, I, then formats 5-7; columns: 4, 8, 16, 32 bits.
#define VANT_DECODER_TABLE(T4, T8, T16, CI4, CI8, RGBA16, RGBA32, YUV16, IA4, IA8, IA16, I4, I8) \
    {                                                                                              \
        T4, T8, T16, RGBA32,               /* RGBA */                                              \
        nullptr, nullptr, YUV16, nullptr,  /* YUV */                                               \
        CI4, CI8, nullptr, nullptr,        /* CI */                                                \
        IA4, IA8, IA16, nullptr,           /* IA */                                                \
        I4, I8, IA16, nullptr,             /* I */                                                 \
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   \
        nullptr, nullptr                                                                           \
    }

const TexelDecoder g_decoders8888Tmem[32] = VANT_DECODER_TABLE(
    DecodeTmem4BitTo8888, DecodeTmem8BitTo8888, DecodeTmem16BitTo8888, DecodeTmem4BitTo8888, DecodeTmem8BitTo8888,
    DecodeTmem16BitTo8888, DecodeRgba32To8888, DecodeYuv16To8888, DecodeTmem4BitTo8888, DecodeTmem8BitTo8888,
    DecodeTmem16BitTo8888, DecodeTmem4BitTo8888, DecodeTmem8BitTo8888);
const TexelDecoder g_decoders8888[32] = VANT_DECODER_TABLE(
    DecodeCi4To8888, DecodeCi8To8888, DecodeRgba16To8888, DecodeCi4To8888, DecodeCi8To8888, DecodeRgba16To8888,
    DecodeRgba32To8888, DecodeYuv16To8888, DecodeIa4To8888, DecodeIa8To8888, DecodeIa16To8888, DecodeI4To8888,
    DecodeI8To8888);
const TexelDecoder g_decoders8888Tlut[32] = VANT_DECODER_TABLE(
    DecodeCi4To8888, DecodeCi8To8888, DecodeRgba16To8888, DecodeCi4To8888, DecodeCi8To8888, DecodeRgba16To8888,
    DecodeRgba32To8888, DecodeYuv16To8888, DecodeCi4To8888, DecodeCi8To8888, DecodeIa16To8888, DecodeCi4To8888,
    DecodeCi8To8888);
const TexelDecoder g_decoders4444Tmem[32] = VANT_DECODER_TABLE(
    DecodeTmem4BitTo4444, DecodeTmem8BitTo4444, DecodeTmem16BitTo4444, DecodeTmem4BitTo4444, DecodeTmem8BitTo4444,
    DecodeTmem16BitTo4444, DecodeRgba32To4444, DecodeYuv16To4444, DecodeTmem4BitTo4444, DecodeTmem8BitTo4444,
    DecodeTmem16BitTo4444, DecodeTmem4BitTo4444, DecodeTmem8BitTo4444);
const TexelDecoder g_decoders4444[32] = VANT_DECODER_TABLE(
    DecodeCi4To4444, DecodeCi8To4444, DecodeRgba16To4444, DecodeCi4To4444, DecodeCi8To4444, DecodeRgba16To4444,
    DecodeRgba32To4444, DecodeYuv16To4444, DecodeIa4To4444, DecodeIa8To4444, DecodeIa16To4444, DecodeI4To4444,
    DecodeI8To4444);
const TexelDecoder g_decoders4444Tlut[32] = VANT_DECODER_TABLE(
    DecodeCi4To4444, DecodeCi8To4444, DecodeRgba16To4444, DecodeCi4To4444, DecodeCi8To4444, DecodeRgba16To4444,
    DecodeRgba32To4444, DecodeYuv16To4444, DecodeCi4To4444, DecodeCi8To4444, DecodeIa16To4444, DecodeCi4To4444,
    DecodeCi8To4444);
#undef VANT_DECODER_TABLE

TexelDecoder SelectTexelDecoder(bool sixteenBit, const TextureSourceDesc& desc, bool fromTileLoad) {
    const uint32_t format = desc.format & 7;
    const uint32_t size = desc.size & 3;
    const bool tlut = IsTlutEnabled();
    if (g_pluginOptions.fullTmemEffective && fromTileLoad && g_runtimeState.useTmemDecoders) {
        return (sixteenBit ? g_decoders4444Tmem : g_decoders8888Tmem)[format * 4 + size];
    }
    if (!sixteenBit && g_tiles[7].format == kFormatYuv) {
        return (tlut ? g_decoders8888Tlut : g_decoders8888)[kFormatYuv * 4 + size];
    }
    if (sixteenBit) return (tlut ? g_decoders4444Tlut : g_decoders4444)[format * 4 + size];
    return (tlut ? g_decoders8888Tlut : g_decoders8888)[format * 4 + size];
}
