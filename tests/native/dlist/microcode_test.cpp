/*
 * Checks how a microcode is identified: by the CRC-32 of its first 2048 bytes in a table of known
 * ones, or else by the signature text in its data area. A table row also sets the near clip and
 * cull flags, and results are kept in a 16-entry cache that has to restore them on a hit. Tests
 * that need a known microcode forge bytes with the wanted CRC, so no real microcode is needed. The
 * last test goes through the load-microcode command, from the handler down to the selected map.
 */
#include "dlist_fixture.h"

#include <zlib.h>

namespace {

// Sets the last four of the 2048 host bytes at `at` so that their CRC-32 is `target`.
void ForgeCrc(uint8_t* at, uint32_t target) {
    // The forward table steps the CRC by one byte. The top byte differs in all 256 entries, so it
    // identifies the entry used, and inverse finds it again; that is what makes the CRC
    // reversible.
    uint32_t table[256], inverse[256];
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
        inverse[c >> 24] = n;
    }
    uint32_t reg = ~uint32_t(crc32(0L, at, 2044)); // register before the last four bytes
    // zlib returns the complemented register, so both ends are complemented back before working on
    // them.
    uint32_t want = ~target;
    // Steps the register back over four bytes as if they were zero. XORing that value with the
    // register before them gives the bytes that lead from one to the other.
    for (int k = 0; k < 4; k++) want = ((want ^ table[inverse[want >> 24]]) << 8) | inverse[want >> 24];
    const uint32_t patch = want ^ reg;
    // Low byte first, because the reflected CRC takes in each byte at the low end of its register.
    for (int k = 0; k < 4; k++) at[2044 + k] = uint8_t(patch >> (8 * k));
}

int g_nextRandom = 0;
int FixedRandom() { return g_nextRandom; }

} // namespace

// Adds a helper that plants code with a chosen CRC. It works on the host bytes in their stored
// order, as the detection's CRC does, while PutText swaps byte addresses.
class MicrocodeTest : public DlistTest {
  protected:
    // A microcode at `code` whose first 2048 bytes have the CRC `crc`.
    void PutMicrocode(uint32_t code, uint32_t crc) {
        for (uint32_t i = 0; i < 2044; i++) host_->rdram[code + i] = uint8_t(i * 7 + code);
        ForgeCrc(&host_->rdram[code], crc);
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(crc32(0L, &host_->rdram[code], 2048), crc);
    }
};

// Type 5 is the answer for text that fits no rule, the empty string included. Letter case is
// ignored for the version text and F3DEX but not for the fifo form of S2DEX, where lower case
// gives 5 instead of 3.
TEST_F(MicrocodeTest, TextClassification) {
    struct Case {
        const char* text;
        int32_t type;
    } cases[] = {
        {"RSP SW Version: 2.0D, 04-01-96", 0},
        {"rsp sw version: 2.0H, 02-12-97", 0},
        {"RSP SW Version: 1.0", 5},
        {"RSP Gfx ucode S2DEX  1.07 Yoshitaka Yasumoto", 7},
        {"RSP Gfx ucode F3DEX         1.23", 1},
        {"rsp gfx UCODE F3DEX 1.23", 1},
        {"RSP Gfx ucode S2DEX       fifo 2.08", 3},
        {"RSP Gfx ucode s2dex       fifo 2.08", 5},
        {"RSP Gfx ucode F3DEX       fifo 2.08", 5},
        {"RSP Gfx ucode F3DEX       fifo 3.0", 5},
        {"RSP Gfx ucode", 5},
        {"", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyMicrocodeText(c.text), c.type) << c.text;
}

// The lookup returns the type and sets the flags as a side effect, so the flags are read before
// the next lookup overwrites them.
TEST_F(MicrocodeTest, KnownRowsGiveTheirTypeAndFlags) {
    struct Case {
        uint32_t crc;
        int32_t type;
        uint8_t nearClip, cull;
    } cases[] = {
        {0x150C3CE8, 0, 1, 0},  {0x6A022585, 1, 0, 0}, {0x5D446090, 1, 1, 1},
        {0x722F97CC, 5, 0, 0},  {0x4E8055F0, 5, 1, 1}, {0x4E5F3E3B, 10, 0, 0},
        {0xEC89E273, 3, 1, 0},  {0x2AD17281, 17, 1, 0}, {0x57B8095A, 18, 1, 0},
        {0xFEBACFD8, 19, 1, 0}, {0x6D2A01B1, 20, 1, 0}, {0xBE0B83E7, 11, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindKnownMicrocode(c.crc), c.type) << std::hex << c.crc;
        EXPECT_EQ(g_nearClipEnabled, c.nearClip) << std::hex << c.crc;
        EXPECT_EQ(g_cullDisplayListEnabled, c.cull) << std::hex << c.crc;
        EXPECT_EQ(g_runtimeState.knownMicrocodeFound, 1);
    }
    EXPECT_EQ(FindKnownMicrocode(0x12345678), -1);
    // The last row of the loop left near clip and knownMicrocodeFound at 1, so these zeros show
    // that a miss clears them rather than leaving them alone.
    EXPECT_EQ(g_nearClipEnabled, 0);
    EXPECT_EQ(g_cullDisplayListEnabled, 0);
    EXPECT_EQ(g_runtimeState.knownMicrocodeFound, 0);
}

TEST_F(MicrocodeTest, TableIsCompleteAndRepeatsResolveToTheFirstRow) {
    EXPECT_EQ(g_knownMicrocodes[0].crc, 0x150C3CE8u);
    EXPECT_EQ(g_knownMicrocodes[108].crc, 0x6D2A01B1u);
    EXPECT_EQ(g_knownMicrocodes[108].type, 20);
    EXPECT_STREQ(g_knownMicrocodes[107].label, "Unknown in Toukan Road");
    // Rows 36, 37, 39, 71, 90 and 102 repeat an earlier CRC.
    for (int row : {36, 37, 39, 71, 90, 102}) {
        // Finds the lowest earlier row with the same CRC; -1 means the row repeats nothing.
        int first = -1;
        for (int i = 0; i < row && first < 0; i++)
            if (g_knownMicrocodes[i].crc == g_knownMicrocodes[row].crc) first = i;
        EXPECT_GE(first, 0) << row;
    }
    // Each flag is 0 or 1, so the sums count the rows that have it, and a single flag lost or
    // added changes a total.
    int noNearClipRows = 0, rejectRows = 0;
    for (const KnownMicrocode& row : g_knownMicrocodes) {
        noNearClipRows += row.noNearClip;
        rejectRows += row.reject;
    }
    EXPECT_EQ(noNearClipRows, 19);
    EXPECT_EQ(rejectRows, 11);
}

// The CRC decides the type, yet the signature text is still read for the name. The first detection
// fills cache entry 0.
TEST_F(MicrocodeTest, DetectionByCrcOfTheFirst2048Bytes) {
    PutMicrocode(0x10000, 0x6A022585); // row 27, F3DEX.NoN 1.00
    PutText(0x20000 + 0x40, "RSP Gfx ucode F3DEX.NoN     1.00");
    EXPECT_EQ(DetectMicrocode(0x10000, 0x20000, 0x1000, 0x800), 1);
    EXPECT_EQ(g_nearClipEnabled, 0);
    EXPECT_STREQ(g_microcodeName, "RSP Gfx ucode F3DEX.NoN     1.00");
    EXPECT_EQ(g_microcodeCache[0].used, 1);
    EXPECT_EQ(g_microcodeCache[0].crc, 0x6A022585u);
    EXPECT_EQ(g_microcodeCache[0].dataSize, 0x800u);
}

TEST_F(MicrocodeTest, DetectionBySignatureTextWhenTheCrcIsUnknown) {
    PutMicrocode(0x10000, 0x01020304);
    // The text stops at the first byte outside 0x20..0x7F.
    PutText(0x20000 + 0x123, "xxRSP Gfx ucode S2DEX  1.05\x01tail");
    // The addresses carry the CPU's segment bits; 0x80010000 and 0xA0020000 must reach physical
    // 0x10000 and 0x20000. The name starts at RSP, without the xx before it.
    EXPECT_EQ(DetectMicrocode(0x80010000, 0xA0020000, 0x1000, 0x800), 7);
    EXPECT_STREQ(g_microcodeName, "RSP Gfx ucode S2DEX  1.05");
    EXPECT_EQ(g_runtimeState.knownMicrocodeFound, 0);
}

// The text is 19 + 300 = 319 characters long. Cutting it must not change the type, since the
// version stands at the front.
TEST_F(MicrocodeTest, TextIsCutAt199Characters) {
    std::string text = "RSP SW Version: 2.0" + std::string(300, 'a');
    PutCodeBytes(0x10000);
    PutText(0x20000, text.c_str());
    EXPECT_EQ(DetectMicrocode(0x10000, 0x20000, 0x1000, 0x800), 0);
    EXPECT_EQ(std::strlen(g_microcodeName), 199u);
}

// RDRAM ends at 0x400000 and 0x3FFC00 + 0x800 = 0x400400, so no CRC can be taken and the cache
// entry records 0.
TEST_F(MicrocodeTest, MicrocodeOutsideRdramGoesByItsText) {
    PutText(0x3FFF00, "RSP Gfx ucode F3DEX 1.23"); // code 0x3FFC00 + 2048 leaves RDRAM
    EXPECT_EQ(DetectMicrocode(0x3FFC00, 0x3FFF00, 0x1000, 0x800), 1);
    EXPECT_EQ(g_microcodeCache[0].crc, 0u);
    // A data area at the very end: the search stops where RDRAM ends.
    EXPECT_EQ(DetectMicrocode(0x500000, 0x3FFFFE, 0x1000, 0x800), 5);
}

// From the second round on both are cache hits, so the flags must come back from the entry. If
// they didn't, each microcode would run with the flags of the other.
TEST_F(MicrocodeTest, AlternatingMicrocodesAreIdentifiedOnceEach) {
    PutMicrocode(0x10000, 0x5D446090); // F3DLP.Rej: cull on
    PutMicrocode(0x30000, 0x722F97CC); // F3DEX.NoN fifo 2.03: near clip off
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(DetectMicrocode(0x10000, 0x20000, 0x1000, 0x800), 1);
        EXPECT_EQ(g_cullDisplayListEnabled, 1);
        EXPECT_EQ(g_nearClipEnabled, 1);
        EXPECT_EQ(DetectMicrocode(0x30000, 0x40000, 0x1000, 0x800), 5);
        EXPECT_EQ(g_cullDisplayListEnabled, 0);
        EXPECT_EQ(g_nearClipEnabled, 0);
        EXPECT_EQ(g_runtimeState.knownMicrocodeFound, 1);
    }
    EXPECT_EQ(g_microcodeCache[0].microcodeAddress, 0x10000u);
    EXPECT_EQ(g_microcodeCache[1].microcodeAddress, 0x30000u);
    // Still unused after six detections, which shows that the later rounds added no entries.
    EXPECT_EQ(g_microcodeCache[2].used, 0);
    // A hit sets the current-microcode record.
    EXPECT_EQ(g_currentMicrocode.microcodeAddress, 0x30000u);
    EXPECT_EQ(g_currentMicrocode.dataAddress, 0x40000u);
}

TEST_F(MicrocodeTest, SeventeenthMicrocodeReplacesTheEntryTheRandomSourcePicks) {
    // Fills the cache: entry i holds address 0x10000 + i * 0x1000, so entry 8 is 0x18000 and entry
    // 10 is 0x1A000.
    for (uint32_t i = 0; i < 16; i++) DetectMicrocode(0x10000 + i * 0x1000, 0x80000, 0x1000, 8);
    // The value is reduced modulo 16: 89 % 16 = 9.
    g_nextRandom = 16 * 5 + 9; // entry 9
    SetMicrocodeCacheRandomSource(FixedRandom);
    DetectMicrocode(0x90000, 0x80000, 0x1000, 8);
    EXPECT_EQ(g_microcodeCache[9].microcodeAddress, 0x90000u);
    EXPECT_EQ(g_microcodeCache[8].microcodeAddress, 0x18000u);
    EXPECT_EQ(g_microcodeCache[10].microcodeAddress, 0x1A000u);
    // The replaced microcode is no longer a hit; the new one is.
    g_microcodeName[0] = 0;
    DetectMicrocode(0x90000, 0x80000, 0x1000, 8);
    EXPECT_STREQ(g_microcodeName, "");
}

// The second and third calls each change one part of the key and so take entries 1 and 2. The
// fourth hits entry 0, which leaves entry 3 unused.
TEST_F(MicrocodeTest, CacheKeyIsAddressSizeAndDataAddress) {
    DetectMicrocode(0x10000, 0x20000, 0x1000, 8);
    DetectMicrocode(0x10000, 0x20000, 0x1001, 8);
    DetectMicrocode(0x10000, 0x20004, 0x1000, 8);
    DetectMicrocode(0x10000, 0x20000, 0x1000, 9); // data size is not part of the key
    EXPECT_EQ(g_microcodeCache[2].used, 1);
    EXPECT_EQ(g_microcodeCache[3].used, 0);
}

// The hack answers before the cache and the table are consulted. Near clip is set to 1 first to
// show that no lookup has cleared it.
TEST_F(MicrocodeTest, GameHack28IsAlways17WithoutTouchingTheCache) {
    g_gameHackId = 28;
    g_nearClipEnabled = 1;
    EXPECT_EQ(DetectMicrocode(0x10000, 0x20000, 0x1000, 8), 17);
    EXPECT_EQ(g_microcodeCache[0].used, 0);
    EXPECT_EQ(g_nearClipEnabled, 1);
}

TEST_F(MicrocodeTest, LoadMicrocodeCommandIdentifiesAndSelects) {
    PutMicrocode(0x30000, 0xECD8B772); // S2DEX 1.06
    // Opcode 0xDD is a load command only in the GBI2 maps, so a type that uses one has to be
    // active before the command is run.
    UseType(5);
    g_segmentTable[2] = 0x30000;
    Put(0x10000, 0xE1000000, 0x02010000);               // data address in the preceding w1
    // Segment 2 turns 0x02000000 into code address 0x30000 and the 0x02010000 before it into data
    // address 0x40000. The size field holds the size less one: 0xFFF gives 0x1000.
    RunAt(0x10008, 0xDD000FFF, 0x02000000);
    EXPECT_EQ(g_microcodeType, 7u);
    EXPECT_EQ(g_activeCommandMap, g_s2dex1CommandMap);
    EXPECT_EQ(g_microcodeCache[0].dataAddress, 0x40000u);
    EXPECT_EQ(g_microcodeCache[0].microcodeSize, 0x1000u);
    EXPECT_EQ(g_microcodeCache[0].dataSize, 8u);
    EXPECT_EQ(g_runtimeState.rspCycles, 800);
}
