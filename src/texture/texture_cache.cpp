/*
 * Finds or builds the device texture for a block of texels in RDRAM. A lookup hashes the address
 * to a bucket, compares texel and palette checksums with the stored ones, and on a difference
 * decodes into the entry's texture and fills its edges. An entry sits in one list at a time, a
 * bucket, the reuse pool or the forgotten list, all chained through the same next pointer. Idle
 * entries move from their bucket to the pool and are later destroyed, with age measured in display
 * lists. Small textures of a single colour live outside these lists as members of the cache.
 */
#include "texture/texture_cache.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "backend/frame_buffer_emulator.h"
#include "backend/graphics_factory.h"
#include "backend/rdram_checksum.h"
#include "backend/render_texture_records.h"
#include "dlist/rdp_state.h"
#include "dlist/tmem.h"
#include "shell/host_records.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "texture/device_texture.h"
#include "texture/hires_textures.h"
#include "texture/texel_decoders.h"

TextureCache g_textureCache;

namespace {
// Both limits count from lastUseList, which pooling does not change. An entry last used at list
// 100 can be pooled from list 251 on (151 > 150) and destroyed from list 1001 on (901 > 900).
constexpr uint32_t kIdleListsBeforePool = 150;
constexpr uint32_t kIdleListsBeforeDestroy = 900;
constexpr uint32_t kFormatRgba = 0, kFormatCi = 2, kFormatIa = 3, kFormatI = 4;
} // namespace

// The palette is compared as a pointer, not by its contents; changed colours are left to
// paletteCrc in LookUpEntry.
bool TextureSourceDesc::Equals(const TextureSourceDesc& o) const {
    return width == o.width && height == o.height && address == o.address && format == o.format &&
           size == o.size && left == o.left && top == o.top && convertWidth == o.convertWidth &&
           convertHeight == o.convertHeight && pitch == o.pitch && palette == o.palette &&
           tlutType == o.tlutType && paletteNumber == o.paletteNumber &&
           linesSwapped == o.linesSwapped && maskS == o.maskS && maskT == o.maskT &&
           clampS == o.clampS && clampT == o.clampT && mirrorS == o.mirrorS && mirrorT == o.mirrorT;
}

// The entry must already be out of its list, as nothing here repairs the link that leads to it. It
// must also come from new: the constant entries are members of the cache, and FreeAll deletes only
// their textures.
void DestroyCachedTexture(CachedTexture* entry) {
    if (entry == nullptr) return;
    delete entry->deviceTexture;
    delete entry->enhancedTexture;
    delete entry;
}

// Tries odd numbers upward, dividing each by the odd numbers up to its root. For 800, which the
// constructor asks for, 801, 803, 805 and 807 have the divisors 3, 11, 5 and 3, so the result is
// 809.
uint32_t FindPrimeAtLeast(uint32_t n) {
    uint32_t x = (n % 2 == 0) ? n + 1 : n;
    for (;; x += 2) {
        // One is added so that rounding down cannot leave out the root itself when x is a square.
        const uint32_t limit = static_cast<uint32_t>(std::sqrt(static_cast<double>(x))) + 1;
        bool prime = true;
        for (uint32_t i = 3; i <= limit; i += 2) {
            if (x % i == 0 && i != x) {
                prime = false;
                break;
            }
        }
        if (prime) return x;
    }
}

// Changes the texels in place, so the colours are lost. 0x80FF0000 has grey 255 / 3 = 0x55 and
// becomes 0x80555555 with keepAlpha, 0x55555555 without. Textures that are not 4 bytes per texel,
// or cannot be locked, stay as they are.
void MakeCachedTextureGrey(CachedTexture* entry, bool keepAlpha) {
    if (entry == nullptr || entry->deviceTexture == nullptr) return;
    DeviceTexture* texture = entry->deviceTexture;
    if (texture->GetBytesPerTexel() != 4) return;
    TextureLockInfo info{};
    if (!texture->Lock(info)) return;
    const TexelSurface view = TexelSurface::FromLock(info, 4);
    for (uint32_t y = 0; y < view.height; ++y) {
        uint32_t* row = view.Row32(y);
        for (uint32_t x = 0; row != nullptr && x < view.width; ++x) {
            const uint32_t c = row[x];
            const uint32_t grey = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            const uint32_t alpha = keepAlpha ? (c >> 24) : grey;
            row[x] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
        }
    }
    texture->Unlock(info);
}

TextureCache::TextureCache()
    : reusePool(nullptr), buckets(nullptr), bucketCount(FindPrimeAtLeast(800)) {
    // The trailing parentheses set each bucket to null, which the list walks need in order to
    // stop.
    buckets = new (std::nothrow) CachedTexture*[bucketCount]();
    if (buckets == nullptr) {
        ReportError("Creater out of memory");
        throw std::runtime_error("Creater out of memory");
    }
    // The constant entries have no initialisers, so this gives them the null texture pointers that
    // mark them as not built yet.
    ResetConstantEntries();
}

TextureCache::~TextureCache() {
    FreeAll();
    // FreeAll walks the buckets, so the array has to go after it.
    delete[] buckets;
    buckets = nullptr;
}

// Frees nothing: FreeAll deletes the textures first, or the memset would lose their pointers.
void TextureCache::ResetConstantEntries() {
    for (CachedTexture* e :
         {&blankEntry, &primEntry, &envEntry, &lodFracEntry, &primLodFracEntry}) {
        std::memset(e, 0, sizeof(*e));
        e->maxColorIndex = -1;
    }
}

// Matches the descriptor only. The texels may have changed since, so a hit is a candidate that
// LookUpEntry still has to check by checksum.
CachedTexture* TextureCache::FindEntry(const TextureSourceDesc& desc) const {
    for (CachedTexture* e = buckets[BucketOf(desc.address)]; e != nullptr; e = e->next) {
        if (e->key.Equals(desc)) return e;
    }
    return nullptr;
}

// key.address must be final before the call, since it picks the bucket that later searches look
// in.
void TextureCache::InsertEntry(CachedTexture* entry) {
    CachedTexture*& head = buckets[BucketOf(entry->key.address)];
    entry->next = head;
    head = entry;
}

// Searches by key and unlinks the first equal entry. AddToReusePool may delete it, so the caller
// must not use its pointer afterwards.
void TextureCache::RemoveEntry(CachedTexture* entry) {
    CachedTexture** link = &buckets[BucketOf(entry->key.address)];
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->key.Equals(entry->key)) {
            CachedTexture* found = *link;
            *link = found->next;
            found->next = nullptr;
            AddToReusePool(found);
            return;
        }
    }
}

// The entry must be unlinked already, because next is overwritten. Without a device texture there
// is nothing to reuse, so it is destroyed at once, as is any entry while the API family is 0.
void TextureCache::AddToReusePool(CachedTexture* entry) {
    if (GetApiFamily() == 0 || entry->deviceTexture == nullptr) {
        DestroyCachedTexture(entry);
        return;
    }
    delete entry->enhancedTexture;
    entry->enhancedTexture = nullptr;
    entry->enhancementState = 0;
    entry->next = reusePool;
    reusePool = entry;
}

// Needs an exact size match, because CreateEntry keeps the device texture as it is. The entry
// leaves the pool with its old texels and checksums, which the caller must replace.
CachedTexture* TextureCache::TakeFromReusePool(uint32_t width, uint32_t height) {
    for (CachedTexture** link = &reusePool; *link != nullptr; link = &(*link)->next) {
        CachedTexture* e = *link;
        if (e->key.width == width && e->key.height == height) {
            *link = e->next;
            e->next = nullptr;
            return e;
        }
    }
    return nullptr;
}

// Tries a pooled entry of the same size before allocating. Null means the entry itself could not
// be allocated; if just the texture fails, the entry is still inserted and returned with a null
// deviceTexture, so callers must test for that.
CachedTexture* TextureCache::CreateEntry(uint32_t address, uint32_t width, uint32_t height) {
    CachedTexture* entry = TakeFromReusePool(width, height);
    if (entry == nullptr) {
        entry = new (std::nothrow) CachedTexture();
        if (entry == nullptr) {
            EmitDebugNote("Error to create an texture entry");
            return nullptr;
        }
        entry->key.width = width;
        entry->key.height = height;
        try {
            entry->deviceTexture = GetGraphicsFactory()->MakeTexture(width, height, 0);
        } catch (...) {
            entry->deviceTexture = nullptr;
        }
        if (entry->deviceTexture == nullptr) {
            EmitDebugNote("Error to create an texture");
        } else {
            entry->deviceTexture->stretchedS = 0;
            entry->deviceTexture->stretchedT = 0;
        }
    }
    // From here a pooled entry and a new one are treated alike: the old checksum and index are
    // cleared, and the address is set before InsertEntry hashes it.
    entry->key.address = address;
    entry->lastUseTime = g_runtimeState.listStartTime;
    entry->lastUseList = g_runtimeState.displayListCount;
    entry->crc = 0;
    entry->maxColorIndex = -1;
    entry->hiResChecked = 0;
    InsertEntry(entry);
    return entry;
}

// SelectTexelDecoder may return null for a key; the texture is then left untouched.
void TextureCache::RunDecoder8888(CachedTexture* entry, bool fromTileLoad) {
    if (TexelDecoder decoder = SelectTexelDecoder(false, entry->key, fromTileLoad)) {
        decoder(entry->deviceTexture, entry->key);
    }
}

void TextureCache::RunDecoder4444(CachedTexture* entry, bool fromTileLoad) {
    if (TexelDecoder decoder = SelectTexelDecoder(true, entry->key, fromTileLoad)) {
        decoder(entry->deviceTexture, entry->key);
    }
}

// The order matters: render textures first, then the flush of a colour image into RDRAM, then the
// checksums, then reuse or conversion. Hashing before the flush would miss the picture being
// flushed. Null means that no entry could be allocated or that the conversion failed. The caller
// never owns the result.
CachedTexture* TextureCache::LookUpEntry(const TextureSourceDesc& desc, bool fromTileLoad,
                                         bool checkCrc, bool extendEdges) {
    // The early return for a match needs checkCrc, so without checksums an existing entry is
    // converted again on each lookup that gets that far.
    if (g_currentGameOptions.DisableTextureCRC) checkCrc = false;
    g_texturesChanged = 1;
    uint32_t crc = 0;
    uint32_t paletteCrc = 0;
    const PluginRuntimeState& run = g_runtimeState;
    const EffectiveGameOptions& game = g_effectiveGameOptions;

    CachedTexture* entry = FindEntry(desc);

    // A texture drawn by the game into a render target.
    int32_t match = -1;
    // Sets match before testing surface and format, so a render texture of another format or size
    // returns null yet is remembered. The code below then uses its checksum and loads the picture
    // from it instead of decoding RDRAM.
    auto findRenderTexture = [&]() -> CachedTexture* {
        const int32_t index = g_frameBufferEmulator->FindRenderTextureAt(desc.address, true);
        if (index < 0 || index >= kRenderTextureCount) return nullptr;
        match = index;
        RenderTextureRecord& record = g_renderTextures[index];
        const uint32_t imageFormat = record.image.format & 7;
        const uint32_t imageSize = record.image.size & 3;
        if (record.surface != nullptr && imageFormat == desc.format && imageSize == desc.size) {
            // This entry belongs to the render texture record and is in no bucket; it skips the
            // checksums and the use counters.
            record.cachedTexture.key.Assign(desc);
            return &record.cachedTexture;
        }
        return nullptr;
    };
    if (g_frameBufferEmulator != nullptr &&
        (game.checkRenderTextures || game.checkFrameBufferTextures) && !game.frameBufferWriteBack) {
        if (CachedTexture* own = findRenderTexture()) return own;
    }
    // A texture inside a recent colour image: its picture goes into RDRAM first, and without
    // write-back a render texture may hold it now.
    if (g_frameBufferEmulator != nullptr && game.checkFrameBufferTextures &&
        g_frameBufferEmulator->FlushColorImageBeforeRead(desc.address) >= 0 &&
        !game.frameBufferWriteBack) {
        if (CachedTexture* own = findRenderTexture()) return own;
    }

    // Texel checksum, once per display list for an entry.
    if (entry != nullptr && entry->lastUseList == run.displayListCount &&
        run.displayListCount != 0 && !run.previousColorImageOffscreen) {
        // Within one display list the texels of an entry are taken as unchanged and the stored
        // checksum is used again.
        crc = entry->crc;
    } else if (checkCrc) {
        crc = match >= 0 ? g_renderTextures[match].checksum
                         : HashRdramBlock(desc.source, desc.left, desc.top, desc.convertWidth,
                                          desc.convertHeight, desc.size, desc.pitch);
    }

    // Checksum of the palette entries the texels use.
    int32_t maxIndex = -1;
    // Besides CI, 4-bit and 8-bit texels marked as RGBA are treated as palette indices.
    const bool indexed = desc.format == kFormatCi || (desc.format == kFormatRgba && desc.size <= 1);
    if (checkCrc && indexed) {
        // Equal checksums stand for equal texels, so the highest index found last time still holds
        // and the scan is saved.
        if (entry != nullptr && entry->crc == crc && entry->maxColorIndex >= 0) {
            maxIndex = entry->maxColorIndex;
        } else {
            maxIndex = FindMaxColorIndex(desc.source, desc.left, desc.top, desc.convertWidth,
                                         desc.convertHeight, desc.size, desc.pitch);
        }
        // A 4-bit texture sees the 16 entries of its palette number, an 8-bit one all 256. With
        // palette 3 and highest index 4, first is 48 and used is 5, rounded up to 6 below; a
        // change to a colour beyond those does not cause a new conversion.
        const bool fourBit = desc.size == 0;
        const uint32_t count = fourBit ? 16 : 256;
        const uint32_t first = fourBit ? 16 * (desc.paletteNumber & 15) : 0;
        uint32_t used = static_cast<uint32_t>(maxIndex) + 1 < count
                            ? static_cast<uint32_t>(maxIndex) + 1
                            : count;
        // Entries are stored in swapped pairs: hash whole words so every used entry is covered.
        used = (used + 1) & ~1u;
        paletteCrc =
            HashMemoryBlock(reinterpret_cast<const uint8_t*>(g_tlutCopy), sizeof(g_tlutCopy),
                            reinterpret_cast<const uint8_t*>(&g_tlutCopy[first]), 0, 0, used, 1, 2,
                            static_cast<int32_t>(2 * count));
    }

    // Both checksums must agree. If a render texture is involved, its stamp must also be older
    // than the entry's last use; an equal stamp counts as newer and forces a reload.
    if (entry != nullptr && checkCrc && entry->crc == crc && entry->paletteCrc == paletteCrc &&
        (match < 0 || g_renderTextures[match].frameStamp < entry->lastUseList)) {
        entry->lastUseTime = run.listStartTime;
        entry->lastUseList = run.displayListCount;
        return entry;
    }

    if (entry == nullptr) {
        entry = CreateEntry(desc.address, desc.width, desc.height);
        if (entry == nullptr) {
            EmitDebugNote("Fail to create new texture entry");
            return nullptr;
        }
    }

    // An entry found by FindEntry can take the new key in place: its address is the same, so it
    // stays in the right bucket. This also refreshes source and tile, which Equals ignores.
    entry->key.Assign(desc);
    entry->crc = crc;
    entry->paletteCrc = paletteCrc;
    entry->maxColorIndex = maxIndex;
    entry->hiResChecked = 0;
    entry->lastUseTime = run.listStartTime;
    entry->lastUseList = run.displayListCount;
    DeviceTexture* texture = entry->deviceTexture;
    if (texture != nullptr) {
        // The convert size is cut to the surface while loading or decoding: a 64-wide request on a
        // 32-wide surface converts 32 columns.
        if (texture->surfaceWidth < desc.width) {
            entry->key.convertWidth = texture->surfaceWidth < desc.convertWidth
                                          ? texture->surfaceWidth
                                          : desc.convertWidth;
            texture->stretchedS = texture->stretchedT = 0;
        }
        if (texture->surfaceHeight < desc.height) {
            entry->key.convertHeight = texture->surfaceHeight < desc.convertHeight
                                           ? texture->surfaceHeight
                                           : desc.convertHeight;
            texture->stretchedS = texture->stretchedT = 0;
        }
    }

    if (texture != nullptr) {
        bool converted = true;
        try {
            // The enhanced texture belongs to the texels about to be replaced, so it goes before
            // the load.
            delete entry->enhancedTexture;
            entry->enhancedTexture = nullptr;
            entry->enhancementState = 0;
            // Format 2 textures are neither loaded nor decoded; format 0 gets the 8888 decoder and
            // the others the 4444 one.
            if (texture->GetTexelFormat() != 2) {
                if (match >= 0) {
                    g_frameBufferEmulator->LoadRenderTextureAsTile(entry, match);
                    if (g_currentRenderTexture != nullptr) {
                        const uint32_t imageFormat = g_currentRenderTexture->image.format & 7;
                        if (imageFormat == kFormatI)
                            MakeCachedTextureGrey(entry, false);
                        else if (imageFormat == kFormatIa)
                            MakeCachedTextureGrey(entry, true);
                    }
                } else {
                    // No result is taken from the decoder itself. A failed lock shows in this
                    // global counter, and a changed count marks the conversion as failed.
                    const int lockCountBefore = g_texelDecodeLockFailures;
                    if (texture->GetTexelFormat() == 0)
                        RunDecoder8888(entry, fromTileLoad);
                    else
                        RunDecoder4444(entry, fromTileLoad);
                    converted = g_texelDecodeLockFailures == lockCountBefore;
                }
            }
            // Puts the requested size back. Equals compares these fields, so a cut value left here
            // would keep the next FindEntry from matching.
            entry->key.convertWidth = desc.convertWidth;
            entry->key.convertHeight = desc.convertHeight;
            if (converted && extendEdges) {
                ExtendEdgesInS(entry);
                ExtendEdgesInT(entry);
            }
            if (converted && g_pluginOptions.DumpTexturesToFiles && match < 0)
                DumpTextureToFiles(entry);
        } catch (...) {
            converted = false;
        }
        if (!converted) {
            // Not valid under the new checksums: the next lookup starts afresh.
            RemoveEntry(entry);
            // RemoveEntry may have deleted the entry, so the pointer must not be handed out.
            return nullptr;
        }
    }
    return entry;
}

void TextureCache::FillConstantTexture(DeviceTexture* texture, uint32_t color) {
    g_texturesChanged = 1;
    if (texture == nullptr) return;
    TextureLockInfo info{};
    if (!texture->Lock(info)) return;
    const TexelSurface view = TexelSurface::FromLock(info, texture->GetBytesPerTexel());
    // Keeps the top four bits of each 8-bit channel: 0x12345678 becomes 0x1357.
    const uint16_t color16 =
        static_cast<uint16_t>(((color >> 28) << 12) | (((color >> 20) & 0xF) << 8) |
                              (((color >> 12) & 0xF) << 4) | ((color >> 4) & 0xF));
    for (uint32_t y = 0; y < 4 && y < view.height; ++y) {
        for (uint32_t x = 0; x < 4 && x < view.width; ++x) {
            if (uint32_t* row = view.Row32(y))
                row[x] = color;
            else if (uint16_t* row16 = view.Row16(y))
                row16[x] = color16;
        }
    }
    texture->Unlock(info);
}

// Call this only while deviceTexture is null, since the old pointer is overwritten without a
// delete. After a failure it stays null, so the next request tries again.
CachedTexture* TextureCache::MakeConstantEntry(CachedTexture& entry) {
    try {
        entry.deviceTexture = GetGraphicsFactory()->MakeTexture(4, 4, 0);
    } catch (...) {
        entry.deviceTexture = nullptr;
    }
    if (entry.deviceTexture != nullptr) {
        entry.key.width = entry.key.height = 4;
        entry.key.convertWidth = entry.key.convertHeight = 4;
    }
    return &entry;
}

// Maps an input code to one of four 4 by 4 textures and refills it only when the colour differs
// from the last one recorded. The result points at a member, so it is never null and must not be
// deleted, but its deviceTexture can be null.
CachedTexture* TextureCache::ConstantEntryForInput(uint32_t inputCode) {
    CachedTexture* entry;
    uint32_t* last;
    uint32_t color;
    switch (inputCode) {
    case 5:
        entry = &primEntry, last = &lastPrimColor, color = g_rdp.primitiveColor;
        break;
    case 7:
        entry = &envEntry, last = &lastEnvColor, color = g_rdp.environmentColor;
        break;
    case 14:
        // The low byte is copied into all four channels: a fraction of 0x40 gives 0x40404040.
        entry = &lodFracEntry, last = &lastLodFrac,
        color = (g_rdp.lodFraction & 0xFF) * 0x01010101u;
        break;
    default:
        entry = &primLodFracEntry, last = &lastPrimLodFrac,
        color = (g_rdp.primitiveLodFraction & 0xFF) * 0x01010101u;
        break;
    }
    // A missing texture must be filled even if the colour equals the last one, because the
    // recorded colours survive FreeAll.
    if (entry->deviceTexture == nullptr) {
        MakeConstantEntry(*entry);
        FillConstantTexture(entry->deviceTexture, color);
        *last = color;
    } else if (color != *last) {
        FillConstantTexture(entry->deviceTexture, color);
        *last = color;
    }
    return entry;
}

CachedTexture* TextureCache::BlankEntry() {
    if (blankEntry.deviceTexture == nullptr) {
        MakeConstantEntry(blankEntry);
        FillConstantTexture(blankEntry.deviceTexture, 0);
    }
    return &blankEntry;
}

// Forgotten entries go to the pool first, idle bucket entries follow, and the pool is swept last,
// so an entry idle for more than 900 lists can pass from its bucket to deletion in one call.
void TextureCache::ExpireIdle() {
    ReleaseForgottenEntries();
    const uint32_t now = g_runtimeState.displayListCount;
    for (uint32_t b = 0; b < bucketCount; ++b) {
        CachedTexture** link = &buckets[b];
        while (*link != nullptr) {
            CachedTexture* e = *link;
            // Unsigned subtraction keeps the age right when the counter wraps: now 5 and last use
            // 0xFFFFFFFB give 10.
            if (now - e->lastUseList > kIdleListsBeforePool) {
                *link = e->next;
                e->next = nullptr;
                AddToReusePool(e);
            } else {
                // Moves on only past an entry that stays; after a removal the link already names
                // the next one.
                link = &e->next;
            }
        }
    }
    CachedTexture** link = &reusePool;
    while (*link != nullptr) {
        CachedTexture* e = *link;
        if (now - e->lastUseList > kIdleListsBeforeDestroy) {
            *link = e->next;
            DestroyCachedTexture(e);
        } else {
            link = &e->next;
        }
    }
}

// Empties the buckets but keeps the array, so new entries can be inserted straight away.
void TextureCache::ReturnAllToPool() {
    for (uint32_t b = 0; buckets != nullptr && b < bucketCount; ++b) {
        while (CachedTexture* e = buckets[b]) {
            buckets[b] = e->next;
            e->next = nullptr;
            AddToReusePool(e);
        }
    }
}

// Sends bucket and forgotten entries through the pool and then destroys the pool, so each is
// deleted once. The bucket array stays and the cache can fill again. The constant entries are
// members, so only their textures are deleted.
void TextureCache::FreeAll() {
    ReturnAllToPool();
    ReleaseForgottenEntries();
    while (CachedTexture* e = reusePool) {
        reusePool = e->next;
        DestroyCachedTexture(e);
    }
    for (CachedTexture* e :
         {&blankEntry, &primEntry, &envEntry, &lodFracEntry, &primLodFracEntry}) {
        delete e->deviceTexture;
        delete e->enhancedTexture;
    }
    ResetConstantEntries();
}

// Unlinks entries without freeing or pooling them, so pointers handed out earlier stay usable
// until ReleaseForgottenEntries runs. The next lookup finds no entry and creates one.
void TextureCache::ForgetAll() {
    for (uint32_t b = 0; b < bucketCount; ++b) {
        while (CachedTexture* e = buckets[b]) {
            buckets[b] = e->next;
            e->hiResChecked = 0;
            e->next = forgotten_;
            forgotten_ = e;
        }
    }
}

void TextureCache::ReleaseForgottenEntries() {
    while (CachedTexture* e = forgotten_) {
        // next has to be read before AddToReusePool relinks or deletes the entry.
        forgotten_ = e->next;
        e->next = nullptr;
        AddToReusePool(e);
    }
}
