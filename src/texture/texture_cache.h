// The global texture cache.
#pragma once

#include <cstdint>

class DeviceTexture;

// Tells where texels lie and how to convert them. It serves as the request and, copied into an
// entry, as the cache key.
struct TextureSourceDesc {
    uint32_t width, height;
    uint32_t address;
    const uint8_t* source;
    uint32_t format;
    // 0 means 4-bit texels.
    uint32_t size;
    int32_t left, top;
    // The part converted from the source; the edge fills supply what lies beyond it on the
    // surface.
    uint32_t convertWidth, convertHeight;
    int32_t pitch;
    const uint16_t* palette;
    uint32_t tlutType;
    uint32_t paletteNumber;
    int32_t linesSwapped;
    // The low four bits give the repeat length as a power of two: 5 repeats every 32 texels. If
    // they are 0, the edge is clamped.
    uint32_t maskS, maskT;
    uint32_t clampS, clampT, mirrorS, mirrorT;
    int32_t tile;

    // Every field but `source` and `tile`.
    bool Equals(const TextureSourceDesc& other) const;
    // A shallow copy: source and palette still point at memory the descriptor does not own.
    void Assign(const TextureSourceDesc& other) { *this = other; }
};

struct CachedTexture {
    // Shared by the bucket, reuse pool and forgotten lists, so an entry can be in only one of
    // them.
    CachedTexture* next;
    TextureSourceDesc key;
    uint32_t crc;
    // 0 for textures without palette indices, or when checksums are off.
    uint32_t paletteCrc;
    // Highest palette index in the texels, or -1 when it was not worked out.
    int32_t maxColorIndex;
    uint32_t lastUseTime;
    // Display list count at the last use; ExpireIdle judges age by this, not by lastUseTime.
    uint32_t lastUseList;
    // Null after a failed creation, so test it before use.
    DeviceTexture* deviceTexture;
    DeviceTexture* enhancedTexture;
    int32_t enhancementState;
    int32_t renderTextureIndex;
    uint8_t hiResChecked;
};

// Deletes the entry's device texture and enhanced texture, then the entry.
void DestroyCachedTexture(CachedTexture* entry);
// Grey = (R + G + B) / 3 in R, G and B; alpha kept or set to grey (32-bit textures).
void MakeCachedTextureGrey(CachedTexture* entry, bool keepAlpha);
// The smallest prime not below n.
uint32_t FindPrimeAtLeast(uint32_t n);

// Owns the entries in its lists; callers get borrowed pointers. Copying is barred because two
// caches would delete the same entries.
class TextureCache {
  public:
    TextureCache();
    virtual ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Virtual so that tests can record the requests.
    virtual CachedTexture* LookUpEntry(const TextureSourceDesc& desc, bool fromTileLoad, bool checkCrc, bool extendEdges);
    virtual CachedTexture* ConstantEntryForInput(uint32_t inputCode);
    virtual CachedTexture* BlankEntry();
    void ExpireIdle();
    void ReturnAllToPool();
    void FreeAll();
    void ForgetAll();
    // Releases entries ForgetAll unlinked; called at the start of a display list.
    void ReleaseForgottenEntries();

    // In these fills pitch counts texels, not bytes. Direction 0 extends each row to the right,
    // direction 1 adds whole rows below.
    static void ExtendByClamp(void* texels, uint32_t from, uint32_t to, uint32_t pitch, uint32_t rows,
                              int direction, uint32_t bytesPerTexel);
    static void ExtendByWrap(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t pitch,
                             uint32_t rows, int direction, uint32_t bytesPerTexel);
    static void ExtendByMirror(void* texels, uint32_t from, uint32_t mask, uint32_t to, uint32_t pitch,
                               uint32_t rows, int direction, uint32_t bytesPerTexel);
    void ExtendEdgesInS(CachedTexture* entry);
    void ExtendEdgesInT(CachedTexture* entry);
    void ExtendTextureEdges(CachedTexture* entry, uint32_t size, uint32_t required, uint32_t surface,
                            int direction, uint32_t mask, uint32_t mirror, uint32_t clamp);

    void RunDecoder8888(CachedTexture* entry, bool fromTileLoad);
    void RunDecoder4444(CachedTexture* entry, bool fromTileLoad);

    CachedTexture* FindEntry(const TextureSourceDesc& desc) const;
    void InsertEntry(CachedTexture* entry);
    void RemoveEntry(CachedTexture* entry);
    void AddToReusePool(CachedTexture* entry);
    CachedTexture* TakeFromReusePool(uint32_t width, uint32_t height);
    CachedTexture* CreateEntry(uint32_t address, uint32_t width, uint32_t height);
    // Addresses within one 4-byte word share a bucket. With 809 buckets, 0x1000 gives 1024 % 809 =
    // 215.
    uint32_t BucketOf(uint32_t address) const { return (address / 4) % bucketCount; }

    CachedTexture* reusePool;
    CachedTexture** buckets;
    uint32_t bucketCount;
    CachedTexture blankEntry;
    CachedTexture primEntry;
    CachedTexture envEntry;
    CachedTexture lodFracEntry;
    CachedTexture primLodFracEntry;
    // Meaningful only while primEntry has a texture; the same holds for the three values below and
    // their entries.
    uint32_t lastPrimColor = 0;
    uint32_t lastEnvColor = 0;
    uint32_t lastLodFrac = 0;
    uint32_t lastPrimLodFrac = 0;

  private:
    CachedTexture* MakeConstantEntry(CachedTexture& entry);
    void FillConstantTexture(DeviceTexture* texture, uint32_t color);
    void ResetConstantEntries();
    CachedTexture* forgotten_ = nullptr; // unlinked by ForgetAll, released later
};

extern TextureCache g_textureCache;
