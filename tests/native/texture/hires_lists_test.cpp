/*
 * Tests how replacement and dumped textures are listed and looked up. The first tests put records
 * straight into g_hiResList and query MatchHiResScale and FindTextureFileRecord; the later ones
 * write a folder tree, scan it and compare the records with the progress text collected in
 * windows. Files must be on disk and the matching g_pluginOptions flag set before
 * ScanHiResTextureFolder or ScanDumpedTextureFolder runs. A key carries the CRC in its high word
 * and, in its low word, the palette CRC with its last byte replaced by format and size. The last
 * test runs scans and clears against the plugin lock from a second thread.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "hires_fixture.h"
#include "shell/plugin_lock.h"

namespace {

constexpr uint32_t kCi = 2, kRgba = 0, kIa = 3;

TextureFileRecord Record(int32_t width, int32_t height, int32_t type = kTextureFileRgbaPng) {
    TextureFileRecord r{};
    r.imageWidth = width;
    r.imageHeight = height;
    r.fileType = type;
    // A shift that no match gives, so a test can tell that the lookup wrote the field.
    r.scaleShift = 99;
    return r;
}

void Put(TextureFileList& list, uint32_t crc, uint32_t paletteCrc, const CachedTexture& e,
         TextureFileRecord r) {
    // The record is a copy, so the caller's stays as it was; the fields are filled from the same
    // values as the key so that the two agree.
    r.crc = crc;
    r.paletteCrc = paletteCrc;
    r.format = int32_t(e.key.format);
    r.size = int32_t(e.key.size);
    PutTextureFileRecord(list, MakeTextureFileKey(crc, paletteCrc, e.key.format, e.key.size), r);
}

using HiResListTest = HiResTest;

TEST_F(HiResListTest, ScaleIsTheFirstPowerThatFitsBothSides) {
    const CachedTexture e = Entry(kRgba, 2, 32, 16, 1);
    // Both sides must be the texture's size shifted by the same amount: 128 x 64 is 32 << 2 by 16
    // << 2. 1024 x 512 would need shift 5, one past the largest accepted, and 64 x 16 doubles one
    // side only. Smaller, zero and negative sizes are refused as well.
    const struct {
        int32_t width, height, shift;
    } cases[] = {{32, 16, 0},   {64, 32, 1},     {128, 64, 2},  {256, 128, 3},
                 {512, 256, 4}, {1024, 512, -1}, {64, 16, -1},  {32, 32, -1},
                 {16, 8, -1},   {0, 0, -1},      {-64, -32, -1}};
    for (const auto& c : cases) {
        TextureFileRecord r = Record(c.width, c.height);
        EXPECT_EQ(MatchHiResScale(r, &e), c.shift) << c.width << " x " << c.height;
        EXPECT_EQ(r.scaleShift, c.shift);
    }
}

TEST_F(HiResListTest, PaletteRecordWinsThenTheRecordWithoutPalette) {
    g_rdp.otherModeHigh = 0x8000; // TLUT on
    const CachedTexture ci = Entry(kCi, 1, 16, 16, 0xABCD0001, 0x00FF00FF);
    TextureFileList& list = g_hiResList;
    // Neither an index nor -1, so the check below proves that the lookup writes its output even on
    // an empty list.
    int32_t withoutPalette = -5;
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, false), -1);
    EXPECT_EQ(withoutPalette, -1);

    Put(list, ci.crc, kNoPaletteCrc, ci, Record(16, 16, kTextureFilePalettedBmp));
    const int32_t plain = list.FindIndex(MakeTextureFileKey(ci.crc, kNoPaletteCrc, kCi, 1));
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, false), plain);
    // Dumping a palettised texture needs its own palette's record.
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, true), -1);
    // The output names the record without palette even when the call itself returns -1.
    EXPECT_EQ(withoutPalette, plain);

    Put(list, ci.crc, ci.paletteCrc, ci, Record(32, 32, kTextureFilePaletteRgbaPng));
    const int32_t own = list.FindIndex(MakeTextureFileKey(ci.crc, ci.paletteCrc, kCi, 1));
    // Looked up again because keys are kept sorted: own has low word 0x00FF0021 and plain
    // 0xFFFFFF21 under the same CRC, so the insertion moved plain from index 0 to 1.
    const int32_t plainNow = list.FindIndex(MakeTextureFileKey(ci.crc, kNoPaletteCrc, kCi, 1));
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, false), own);
    EXPECT_EQ(list.GetValueAt(own)->scaleShift, 1);
    EXPECT_EQ(withoutPalette, plainNow);
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, true), own);

    // The own palette's image of an unusable size gives way to the one without palette.
    Put(list, ci.crc, ci.paletteCrc, ci, Record(48, 48, kTextureFilePaletteRgbaPng));
    // 48 is three times 16, which no shift gives, so this record's match fails and the search
    // falls back.
    EXPECT_EQ(FindTextureFileRecord(list, &ci, withoutPalette, false), plainNow);
    // Another palette's record is not this texture's.
    CachedTexture other = ci;
    other.paletteCrc = 0x12345678;
    EXPECT_EQ(FindTextureFileRecord(list, &other, withoutPalette, false), plainNow);
    EXPECT_EQ(FindTextureFileRecord(list, &other, withoutPalette, true), -1);
}

TEST_F(HiResListTest, NonPalettisedTexturesIgnorePaletteRecords) {
    const CachedTexture rgba = Entry(kRgba, 2, 8, 8, 0x11110000, 0x22222222);
    // Filed under a palette CRC that the texture even shares, yet an RGBA texture is looked up
    // under kNoPaletteCrc.
    Put(g_hiResList, rgba.crc, rgba.paletteCrc, rgba, Record(8, 8));
    int32_t withoutPalette = 0;
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &rgba, withoutPalette, false), -1);
    // 8-bit IA is palettised only while TLUT is on.
    const CachedTexture ia = Entry(kIa, 1, 8, 8, 0x33330000, 0x44444444);
    Put(g_hiResList, ia.crc, ia.paletteCrc, ia, Record(8, 8));
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &ia, withoutPalette, false), -1);
    // Turns TLUT on; the same entry and the same record now match, so the answer depends on g_rdp
    // at the time of the call.
    g_rdp.otherModeHigh = 0xC000;
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &ia, withoutPalette, false),
              g_hiResList.FindIndex(MakeTextureFileKey(ia.crc, ia.paletteCrc, kIa, 1)));
}

TEST_F(HiResListTest, TexturesThreeTimesTheirConvertSizeAreNeverMatched) {
    CachedTexture e = Entry(kRgba, 2, 8, 8, 0x55550000);
    Put(g_hiResList, e.crc, kNoPaletteCrc, e, Record(8, 8));
    int32_t withoutPalette = 0;
    e.key.width = 23; // 23 / 8 = 2
    EXPECT_GE(FindTextureFileRecord(g_hiResList, &e, withoutPalette, false), 0);
    // 24 / 8 reaches 3, the first ratio refused; the same limit holds for the height below.
    e.key.width = 24;
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &e, withoutPalette, false), -1);
    e.key.width = 8;
    e.key.height = 24;
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &e, withoutPalette, false), -1);
    e.key.height = 8;
    // The ratio test divides by this width, so zero must be turned away before it and give no
    // match.
    e.key.convertWidth = 0;
    EXPECT_EQ(FindTextureFileRecord(g_hiResList, &e, withoutPalette, false), -1);
}

TEST_F(HiResListTest, ScanListsEveryUsableFileOfTheGameBelowItsFolder) {
    const std::string deep = HiResFolder() + "pack/more/";
    MakeFolder(deep);
    MakeFolder(Module() + "hires_texture/OTHER/");
    // Names read game#CRC#format#size, then an ending that sets the file type; an optional palette
    // CRC comes before the ending.
    WriteFilledPng(HiResFolder() + "GAMENAME#0000000A#0#2_all.png", 16, 16, 0x80FF0000, true);
    WriteFilledPng(deep + "GAMENAME#0000000B#4#1_rgb.png", 8, 4, 0xFF00FF00, false);
    // Shares the key of the _rgb file and sets its hasAlphaFile instead of adding a record.
    WriteFilledPng(deep + "GAMENAME#0000000B#4#1_a.png", 8, 4, 0xFF808080, false);
    WriteFilledPng(HiResFolder() + "pack/GAMENAME#0000000C#2#1#DEADBEEF_ciByRGBA.png", 32, 32,
                   0xFF0000FF, true);
    WriteFilledPng(HiResFolder() + "pack/GAMENAME#0000000D#2#0_allciByRGBA.png", 16, 8, 0xFF0000FF,
                   true);
    // Not listed: wrong pixel format for the ending, another game, unparsable.
    WriteFilledPng(HiResFolder() + "GAMENAME#0000000E#0#2_all.png", 8, 8, 0xFF0000FF, false);
    WriteFilledPng(HiResFolder() + "GAMENAME#0000000F#0#2_rgb.png", 8, 8, 0xFF0000FF, true);
    WriteFilledPng(Module() + "hires_texture/OTHER/OTHER#00000010#0#2_all.png", 8, 8, 0xFF0000FF,
                   true);
    WriteFilledPng(HiResFolder() + "GAMENAME#00000011#9#2_all.png", 8, 8, 0xFF0000FF, true);
    WriteFilledPng(HiResFolder() + "notes_all.png", 8, 8, 0xFF0000FF, true);
    WriteBytes(HiResFolder() + "GAMENAME#00000012#0#2_all.png.txt", {1, 2, 3});
    WriteBytes(HiResFolder() + "GAMENAME#00000013#0#2_all.png",
               {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    // A folder whose name starts with a dot is a folder like any other.
    MakeFolder(HiResFolder() + ".hidden/");
    WriteFilledPng(HiResFolder() + ".hidden/GAMENAME#00000014#0#2_all.png", 8, 8, 0xFF0000FF, true);

    g_pluginOptions.LoadHiResTextures = 1;
    ScanHiResTextureFolder();
    // CRCs 0A, 0B, 0C, 0D and 14; the others fail on pixel format, game folder, format digit, name
    // or content.
    ASSERT_EQ(g_hiResList.GetCount(), 5);
    const int32_t dotted = g_hiResList.FindIndex(0x00000014FFFFFF02ull);
    ASSERT_GE(dotted, 0);
    EXPECT_STREQ(g_hiResList.GetValueAt(dotted)->folder, (HiResFolder() + ".hidden/").c_str());

    const TextureFileRecord* all =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x0000000AFFFFFF02ull));
    EXPECT_EQ(all->fileType, kTextureFileRgbaPng);
    EXPECT_EQ(all->imageWidth, 16);
    EXPECT_EQ(all->imageHeight, 16);
    EXPECT_EQ(all->crc, 0x0000000Au);
    EXPECT_EQ(all->paletteCrc, kNoPaletteCrc);
    EXPECT_STREQ(all->folder, HiResFolder().c_str());
    EXPECT_STREQ(all->fileSuffix, "_all.png");
    EXPECT_STREQ(all->alphaSuffix, "");

    const TextureFileRecord* rgb =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x0000000BFFFFFF41ull));
    EXPECT_EQ(rgb->fileType, kTextureFileRgbPng);
    EXPECT_EQ(rgb->imageWidth, 8);
    EXPECT_EQ(rgb->imageHeight, 4);
    EXPECT_EQ(rgb->hasAlphaFile, 1);
    EXPECT_STREQ(rgb->folder, deep.c_str());
    EXPECT_STREQ(rgb->fileSuffix, "_rgb.png");
    EXPECT_STREQ(rgb->alphaSuffix, "_a.png");

    // The palette CRC's low byte gives way to format 2 and size 1: DEADBEEF becomes DEADBE21 in
    // the key. The record keeps the full CRC, as the next lines check.
    const TextureFileRecord* own =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x0000000CDEADBE21ull));
    EXPECT_EQ(own->fileType, kTextureFilePaletteRgbaPng);
    EXPECT_EQ(own->paletteCrc, 0xDEADBEEFu);
    EXPECT_STREQ(own->fileSuffix, "#DEADBEEF_ciByRGBA.png");

    const TextureFileRecord* every =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x0000000DFFFFFF20ull));
    EXPECT_EQ(every->fileType, kTextureFileAllPalettesPng);
    EXPECT_STREQ(every->fileSuffix, "_allciByRGBA.png");

    // Progress: two lines centred in their bands, then the folders and files checked.
    ASSERT_GE(windows.drawn.size(), 4u);
    EXPECT_EQ(windows.drawn[0].text, "Texture loading option is enabled");
    EXPECT_EQ(windows.drawn[1].text, "Finding all hires textures");
    const HostRect first{0, 100, 640, 200}, second{0, 150, 640, 250};
    EXPECT_EQ(std::memcmp(&windows.drawn[0].rect, &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&windows.drawn[1].rect, &second, sizeof second), 0);
    EXPECT_EQ(windows.drawn[0].format, 0x25u); // centred on one line
    EXPECT_EQ(windows.drawn[2].text, "Processing folder: " + HiResFolder());
    EXPECT_EQ(windows.drawn[2].rect.top, 200);
    EXPECT_EQ(windows.drawn[3].rect.top, 300);
    ASSERT_FALSE(windows.status.empty());
    EXPECT_EQ(windows.status[0], "Finding all hires textures");
    // rfind with position 0 looks at the start of the string alone, which makes this a prefix
    // test.
    EXPECT_EQ(windows.status[1].rfind("Checking 1: ", 0), 0u) << windows.status[1];
}

TEST_F(HiResListTest, AlphaFileOfAnotherSizeDropsTheColourFileWhenSizesAreChecked) {
    MakeFolder(HiResFolder());
    WriteFilledPng(HiResFolder() + "GAMENAME#00000001#0#2_rgb.png", 16, 16, 0xFF102030, false);
    WriteFilledPng(HiResFolder() + "GAMENAME#00000001#0#2_a.png", 16, 8, 0xFF808080, false);
    WriteFilledPng(HiResFolder() + "GAMENAME#00000002#0#2_rgb.png", 16, 16, 0xFF102030, false);
    WriteFilledPng(HiResFolder() + "GAMENAME#00000002#0#2_a.png", 16, 16, 0x80808080, true);
    // The third argument turns the size check on: file 1 has a 16 x 8 alpha file beside a 16 x 16
    // picture and is left out as a whole.
    ScanTextureFolder(HiResFolder(), g_hiResList, true, false);
    EXPECT_LT(g_hiResList.FindIndex(0x00000001FFFFFF02ull), 0);
    // An alpha file with alpha of its own is no alpha file.
    const int32_t second = g_hiResList.FindIndex(0x00000002FFFFFF02ull);
    ASSERT_GE(second, 0);
    EXPECT_EQ(g_hiResList.GetValueAt(second)->hasAlphaFile, 0);

    // Without the check the same pair is listed; the list is emptied first so that the record can
    // come from the second scan alone.
    ClearHiResList();
    ScanTextureFolder(HiResFolder(), g_hiResList, false, false);
    EXPECT_GE(g_hiResList.FindIndex(0x00000001FFFFFF02ull), 0);
}

TEST_F(HiResListTest, SameKeyKeepsTheFirstFileOfATypeAndTakesAnotherType) {
    MakeFolder(HiResFolder() + "a/");
    MakeFolder(HiResFolder() + "b/");
    WriteFilledPng(HiResFolder() + "a/GAMENAME#00000001#0#2_all.png", 8, 8, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "b/GAMENAME#00000001#0#2_all.png", 16, 16, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "a/GAMENAME#00000002#0#2_all.png", 8, 8, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "b/GAMENAME#00000002#0#2_rgb.png", 16, 16, 0xFF000000, false);
    g_pluginOptions.LoadHiResTextures = 1;
    ScanHiResTextureFolder();
    ASSERT_EQ(g_hiResList.GetCount(), 2);
    const TextureFileRecord* same =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x00000001FFFFFF02ull));
    EXPECT_EQ(same->imageWidth, 8);
    EXPECT_STREQ(same->folder, (HiResFolder() + "a/").c_str());
    const TextureFileRecord* other =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x00000002FFFFFF02ull));
    // a/ is scanned first, so the record of the same type was kept above (8 wide), while a file of
    // another type takes over the key.
    EXPECT_EQ(other->fileType, kTextureFileRgbPng);
    EXPECT_STREQ(other->folder, (HiResFolder() + "b/").c_str());
    // A rescan starts afresh (the replaced folder copies are freed, as ASan's leak check sees).
    ScanHiResTextureFolder();
    EXPECT_EQ(g_hiResList.GetCount(), 2);
}

TEST_F(HiResListTest, EntriesAreTakenInNameOrderWithLettersAsCapitals) {
    // Listed as A, EXTRA, GAMENAME#..., _B: each folder is scanned where it stands.
    for (const char* sub : {"a/", "extra/", "_b/"})
        MakeFolder(HiResFolder() + sub);
    WriteFilledPng(HiResFolder() + "GAMENAME#00000001#0#2_all.png", 8, 8, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "extra/GAMENAME#00000001#0#2_all.png", 16, 16, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "a/GAMENAME#00000002#0#2_all.png", 8, 8, 0xFF000000, true);
    WriteFilledPng(HiResFolder() + "_b/GAMENAME#00000002#0#2_all.png", 16, 16, 0xFF000000, true);
    g_pluginOptions.LoadHiResTextures = 1;
    ScanHiResTextureFolder();

    // Each folder counts from 1, and the outer count goes on after it: extra is 2 and the file
    // behind it 3. An underscore sorts after the capitals (0x5F against 0x5A for Z) but before
    // small letters, so _b comes last here.
    const std::vector<std::string> expected = {
        "Finding all hires textures",
        "Checking 1: a",
        "Checking 1: GAMENAME#00000002#0#2_all.png",
        "Checking 2: extra",
        "Checking 1: GAMENAME#00000001#0#2_all.png",
        "Checking 3: GAMENAME#00000001#0#2_all.png",
        "Checking 4: _b",
        "Checking 1: GAMENAME#00000002#0#2_all.png",
    };
    EXPECT_EQ(windows.status, expected);
    // The first file of a type is kept.
    ASSERT_EQ(g_hiResList.GetCount(), 2);
    // extra/ is entered before the file in the top folder is reached, so its 16 x 16 picture is
    // first and the 8 x 8 one of the same type is dropped.
    const TextureFileRecord* first =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x00000001FFFFFF02ull));
    EXPECT_EQ(first->imageWidth, 16);
    EXPECT_STREQ(first->folder, (HiResFolder() + "extra/").c_str());
    const TextureFileRecord* second =
        g_hiResList.GetValueAt(g_hiResList.FindIndex(0x00000002FFFFFF02ull));
    EXPECT_EQ(second->imageWidth, 8);
    EXPECT_STREQ(second->folder, (HiResFolder() + "a/").c_str());
}

// A folder listing as Windows gives it: "." and ".." first.
class WindowsListing : public FolderPlatform {
  public:
    // Adds the two entries to the base listing, marked as folders. A scan that entered "." would
    // come back to the same folder without end.
    std::vector<DirectoryEntry> ListDirectory(const std::string& folder) override {
        std::vector<DirectoryEntry> entries = FolderPlatform::ListDirectory(folder);
        entries.insert(entries.begin(), {{".", true}, {"..", true}});
        return entries;
    }
};

// Every file of a pack starts with the game's name, which may start with a dot; only
// the folder's own and parent entries are passed over.
TEST_F(HiResListTest, GameNameStartingWithADotHasItsPackListed) {
    WindowsListing listing;
    SetGameName(".HACK");
    const std::string folder = listing.Folder() + "hires_texture/.HACK/";
    MakeFolder(folder + ".more/");
    WriteFilledPng(folder + ".HACK#0000000A#0#2_all.png", 8, 8, 0xFF000000, true);
    WriteFilledPng(folder + ".more/.HACK#0000000B#0#2_all.png", 8, 8, 0xFF000000, true);
    g_pluginOptions.LoadHiResTextures = 1;
    ScanHiResTextureFolder();

    EXPECT_EQ(g_hiResList.GetCount(), 2);
    EXPECT_GE(g_hiResList.FindIndex(0x0000000AFFFFFF02ull), 0);
    EXPECT_GE(g_hiResList.FindIndex(0x0000000BFFFFFF02ull), 0);
    // The two special entries leave no line and use up no number, whereas .more is entered like
    // other folders.
    const std::vector<std::string> expected = {
        "Finding all hires textures",
        "Checking 1: .HACK#0000000A#0#2_all.png",
        "Checking 2: .more",
        "Checking 1: .HACK#0000000B#0#2_all.png",
    };
    EXPECT_EQ(windows.status, expected);
}

TEST_F(HiResListTest, OptionsOffScanNothingAndMakeNoFolder) {
    ScanHiResTextureFolder();
    ScanDumpedTextureFolder();
    EXPECT_TRUE(windows.drawn.empty());
    EXPECT_TRUE(windows.status.empty());
    EXPECT_FALSE(Exists(Module() + "hires_texture"));
    EXPECT_FALSE(Exists(Module() + "texture_dump"));
}

TEST_F(HiResListTest, DumpScanMakesTheFiveFoldersAndListsWhatIsThere) {
    MakeFolder(DumpFolder() + "png_all/");
    WriteFilledPng(DumpFolder() + "png_all/GAMENAME#0000ABCD#0#2_all.png", 8, 8, 0xFF000000, true);
    g_pluginOptions.DumpTexturesToFiles = 1;
    ScanDumpedTextureFolder();
    // png_all was there before the scan; the other four show that it makes the missing ones and
    // leaves existing content to be listed.
    for (const char* sub :
         {"png_all", "png_by_rgb_a", "ci_bmp", "ci_bmp_with_pal_crc", "ci_by_png"})
        EXPECT_TRUE(std::filesystem::is_directory(DumpFolder() + sub)) << sub;
    EXPECT_EQ(g_dumpList.GetCount(), 1);
    EXPECT_GE(g_dumpList.FindIndex(0x0000ABCDFFFFFF02ull), 0);
    ASSERT_GE(windows.drawn.size(), 2u);
    EXPECT_EQ(windows.drawn[0].text, "Texture dump option is enabled");
    EXPECT_EQ(windows.drawn[1].text, "Finding all dumpped textures");
    EXPECT_EQ(windows.status[0], "Finding all dumped textures");
}

TEST_F(HiResListTest, AHostileGameNameStaysInsideItsFolder) {
    SetGameName("../../ESCAPE");
    g_pluginOptions.DumpTexturesToFiles = 1;
    ScanDumpedTextureFolder();
    // The six characters of ../../ turn into six dashes, which leaves one plain folder name.
    EXPECT_TRUE(std::filesystem::is_directory(Module() + "texture_dump/------ESCAPE/png_all"));
    // Where the raw name would lead: texture_dump/../../ESCAPE is ESCAPE beside the module folder.
    // Module() ends in a slash, so the first parent_path strips that and the second goes up.
    EXPECT_FALSE(Exists(std::filesystem::path(Module()).parent_path().parent_path() / "ESCAPE"));
}

TEST_F(HiResListTest, RescanAtGameStartFollowsTheOptions) {
    MakeFolder(HiResFolder());
    WriteFilledPng(HiResFolder() + "GAMENAME#00000001#0#2_all.png", 8, 8, 0xFF000000, true);
    g_pluginOptions.LoadHiResTextures = 1;
    RescanTextureFolders();
    EXPECT_EQ(g_hiResList.GetCount(), 1);
    EXPECT_FALSE(Exists(Module() + "texture_dump"));
    // With the option off a rescan still empties the list, so records of an earlier game or
    // setting do not linger.
    g_pluginOptions.LoadHiResTextures = 0;
    RescanTextureFolders();
    EXPECT_EQ(g_hiResList.GetCount(), 0);
}

TEST_F(HiResListTest, DialogCallsWaitForThePluginLockAndNestInsideIt) {
    MakeFolder(HiResFolder());
    WriteFilledPng(HiResFolder() + "GAMENAME#00000001#0#2_all.png", 8, 8, 0xFF000000, true);
    g_pluginOptions.LoadHiResTextures = 1;
    std::atomic<bool> done{false};
    g_pluginLock.Acquire(); // the emulation thread is in a display list
    // The thread takes the lock and then calls functions that take it again, so the lock has to be
    // recursive for its owner.
    std::thread dialog([&] {
        g_pluginLock.Acquire(); // the page confirms with the lock held
        ScanHiResTextureFolder();
        ClearDumpList();
        g_pluginLock.Release();
        ClearHiResList(); // also without the lock
        ScanHiResTextureFolder();
        done = true;
    });
    // The wait can miss an error but not cause a failure: a slow thread just leaves done false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    // Reading the list here needs no more locking, since this thread still holds the lock.
    EXPECT_EQ(g_hiResList.GetCount(), 0);
    // Released before the join; the other way round the two threads would wait for each other.
    g_pluginLock.Release();
    dialog.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(g_hiResList.GetCount(), 1);
}

} // namespace
