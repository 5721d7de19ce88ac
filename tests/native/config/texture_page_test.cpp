/*
 * Covers storing the texture page and what that does to the texture lists and cache of a running
 * game. TextureListSteps compares the old and new choices and returns an ordered plan, and
 * StoreTexturePage is then checked by its effects on the options, g_hiResList, g_dumpList,
 * g_textureCache and the messages shown. The fixture supplies a fake host, a window that records
 * its text and one real cache entry, so that forgetting the cache can be observed. Without a game
 * only the options change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backend/host_window.h"
#include "config/texture_page.h"
#include "config_fixture.h"
#include "fake_host.h"
#include "shell/rdram_access.h"
#include "texture/hires_textures.h"
#include "texture/texture_cache.h"
#include "texture/texture_file_names.h"

namespace {

using Step = TextureListStep;

// Leaves the four lists without a selection, while the boxes stay unchecked. Storing this as it is
// keeps the list options but switches hi-res loading and dumping off.
TexturePageControls NothingChosen() {
    TexturePageControls c{};
    c.enhancement = c.enhancementControl = c.filter = c.quality = std::nullopt;
    return c;
}

// A step follows from a difference between before and now, not from the present value, so two
// unchanged choices give an empty plan even when both are on. Switching on scans and forgets the
// cache; switching off only clears a list. When both are switched on, the cache is forgotten once,
// between the two scans.
TEST(TextureListSteps, OnlyAChangedChoiceDuringAGameTouchesTheLists) {
    const struct {
        bool running, hiResBefore, hiResNow, dumpBefore, dumpNow;
        std::vector<Step> steps;
    } cases[] = {
        {true, false, true, false, false, {Step::ScanHiRes, Step::ForgetCachedTextures}},
        {true, true, false, false, false, {Step::ClearHiRes}},
        // Cached textures are converted, and so dumped, again.
        {true, false, false, false, true, {Step::ScanDumps, Step::ForgetCachedTextures}},
        {true, false, false, true, false, {Step::ClearDumps}},
        // Both changed: the hi-res step first.
        {true,
         false,
         true,
         false,
         true,
         {Step::ScanHiRes, Step::ForgetCachedTextures, Step::ScanDumps}},
        {true, true, false, true, false, {Step::ClearHiRes, Step::ClearDumps}},
        {true, true, true, true, true, {}},
        {true, false, false, false, false, {}},
        // No game: the lists are built when the next game starts.
        {false, false, true, false, true, {}},
        {false, true, false, true, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextureListSteps(c.running, c.hiResBefore, c.hiResNow, c.dumpBefore, c.dumpNow),
                  c.steps)
            << "running " << c.running << " hi-res " << c.hiResBefore << "->" << c.hiResNow
            << " dump " << c.dumpBefore << "->" << c.dumpNow;
}

class TexturePage : public ConfigPageTest {
  protected:
    // The base fixture comes first because the steps after it build on its fresh state; TearDown
    // undoes them in reverse and calls the base last.
    void SetUp() override {
        ConfigPageTest::SetUp();
        host.Install();
        ClearTextureLists();
        SetHostWindowServices(&windows);
        // A made-up handle that is never dereferenced here: the fake window service accepts any
        // handle, so status text reaches it.
        g_hostStatusBar = reinterpret_cast<HostHandle>(uintptr_t(0x5B));
        g_displayState.renderWidth = 640;
        // This name becomes a folder in the dump path that a later test puts together.
        std::snprintf(g_currentGameOptions.name, sizeof g_currentGameOptions.name, "TEXTURE PAGE");
    }
    void TearDown() override {
        // Cached entries and list records are global and would otherwise reach the next test.
        g_textureCache.FreeAll();
        ClearTextureLists();
        g_hostStatusBar = nullptr;
        // The service is a member of this fixture, so the global pointer has to be cleared before
        // the object is destroyed.
        SetHostWindowServices(nullptr);
        g_currentGameOptions = {};
        ConfigPageTest::TearDown();
    }

    // Records text in the order it was shown and keeps drawn messages apart from status text,
    // because the two can differ in wording.
    struct Windows : HostWindowServices {
        bool IsWindow(HostHandle) override { return true; }
        void DrawWindowMessage(HostHandle, const char* text, HostRect, uint32_t) override {
            drawn.push_back(text);
        }
        void ShowStatusText(HostHandle, const char* text) override { status.push_back(text); }
        std::vector<std::string> drawn, status;
    };

    // A 4 x 2 RGBA16 texture at 0x1000, converted into the global cache.
    static TextureSourceDesc CachedDesc() {
        // Built anew on each call with equal fields, so a later FindEntry asks for the same
        // texture that was put in. Four texels of two bytes each give the pitch of 8.
        TextureSourceDesc d{};
        d.width = d.convertWidth = 4;
        d.height = d.convertHeight = 2;
        d.address = 0x1000;
        d.source = g_rdram.bytes + d.address;
        d.size = 2;
        d.pitch = 8;
        d.tile = -1;
        return d;
    }
    static void CacheOneTexture() {
        // LookUpEntry creates the entry if needed, whereas FindEntry only searches. The second
        // check proves that the entry can be found, without which a later null would not show that
        // the cache was emptied.
        ASSERT_NE(g_textureCache.LookUpEntry(CachedDesc(), true, true, false), nullptr);
        ASSERT_NE(g_textureCache.FindEntry(CachedDesc()), nullptr);
    }

    // The descriptor above points into g_rdram.bytes, so the host must be installed before a
    // texture is cached.
    FakeHost host{0x400000};
    Windows windows;
};

TEST_F(TexturePage, OkStoresTheRowValuesAndTheBoxes) {
    TexturePageControls c = NothingChosen();
    // Row 8 carries the value 9, so this list needs a lookup from row to value, while the other
    // three store the row number itself.
    c.enhancement = 8; // "Sharpen"
    c.enhancementControl = 4;
    c.filter = 2;
    c.quality = 1;
    c.fullTmem = c.smallTextureOnly = true;
    StoreTexturePage(c);
    const PluginOptions& o = g_pluginOptions;
    EXPECT_EQ(o.TextureEnhancement, 9u) << "the row's value, not its position";
    EXPECT_EQ(o.TextureEnhancementControl, 4u);
    EXPECT_EQ(o.ForceTextureFilter, 2u);
    EXPECT_EQ(o.TextureQuality, 1u);
    EXPECT_EQ(o.FullTMEMEmulation, 1u);
    EXPECT_EQ(o.TexRectOnly, 0u);
    EXPECT_EQ(o.SmallTextureOnly, 1u);
    EXPECT_EQ(o.LoadHiResTextures, 0u);
    EXPECT_EQ(o.DumpTexturesToFiles, 0u);
    EXPECT_TRUE(store.writes.empty()) << "the page writes the registry itself";
}

TEST_F(TexturePage, ListsWithoutSelectionKeepTheirOptions) {
    PluginOptions& o = g_pluginOptions;
    // The value 8 would be lost if the store went by way of a row, so it must stay untouched when
    // nothing is selected.
    o.TextureEnhancement = 8; // no row carries it
    o.TextureEnhancementControl = 3;
    o.ForceTextureFilter = 7;
    o.TextureQuality = 2;
    // Starts at 1 to show that an unchecked box is stored as 0 even while the lists keep their
    // options.
    o.TexRectOnly = 1;
    TexturePageControls c = NothingChosen();
    c.filter = 3; // past the list
    StoreTexturePage(c);
    EXPECT_EQ(o.TextureEnhancement, 8u);
    EXPECT_EQ(o.TextureEnhancementControl, 3u);
    EXPECT_EQ(o.ForceTextureFilter, 7u);
    EXPECT_EQ(o.TextureQuality, 2u);
    EXPECT_EQ(o.TexRectOnly, 0u);
}

TEST_F(TexturePage, HiResSwitchedOnDuringAGameScansItsFolderAndForgetsTheCache) {
    // The game flag must be set before the store; without it the choice is saved but nothing is
    // scanned.
    g_runtimeState.gameRunning = 1;
    CacheOneTexture();
    TexturePageControls c = NothingChosen();
    c.loadHiRes = true;
    StoreTexturePage(c);
    EXPECT_EQ(g_pluginOptions.LoadHiResTextures, 1u);
    EXPECT_EQ(windows.drawn, (std::vector<std::string>{"Texture loading option is enabled",
                                                       "Finding all hires textures"}));
    EXPECT_EQ(windows.status, (std::vector<std::string>{"Finding all hires textures"}));
    EXPECT_EQ(g_textureCache.FindEntry(CachedDesc()), nullptr) << "every texture is built anew";
}

// The lists and the cache change only between display lists, which run under the lock.
TEST_F(TexturePage, TheListsChangeOnlyWhenNoDisplayListRuns) {
    g_runtimeState.gameRunning = 1;
    CacheOneTexture();
    // The checks in this function describe the state before the change: while the list holds the
    // lock, neither the options, the cache nor the messages may have moved.
    ListRunningElsewhere list([this] {
        EXPECT_EQ(g_pluginOptions.LoadHiResTextures, 0u);
        EXPECT_EQ(g_pluginOptions.DumpTexturesToFiles, 0u);
        EXPECT_NE(g_textureCache.FindEntry(CachedDesc()), nullptr);
        EXPECT_TRUE(windows.drawn.empty());
    });
    std::atomic<bool> stored{false};
    std::thread dialog([&] {
        TexturePageControls c = NothingChosen();
        c.loadHiRes = c.dumpTextures = true;
        StoreTexturePage(c);
        stored = true;
    });
    // Gives the dialog thread time to reach the store while the list still runs. Finish then lets
    // it continue, and the join makes its results visible to the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stored);
    list.Finish();
    dialog.join();
    EXPECT_EQ(g_textureCache.FindEntry(CachedDesc()), nullptr);
    // Both options went on, and each scan draws two messages, so the total is four.
    EXPECT_EQ(windows.drawn.size(), 4u);
}

TEST_F(TexturePage, HiResSwitchedOffDuringAGameOnlyEmptiesItsList) {
    g_runtimeState.gameRunning = 1;
    g_pluginOptions.LoadHiResTextures = 1;
    TextureFileRecord record{};
    // One record makes the list non-empty, so a count of 0 afterwards shows that it was cleared.
    PutTextureFileRecord(g_hiResList, 1, record);
    CacheOneTexture();
    StoreTexturePage(NothingChosen());
    EXPECT_EQ(g_hiResList.GetCount(), 0);
    // Textures already converted stay in the cache; switching off removes only the list of files.
    EXPECT_NE(g_textureCache.FindEntry(CachedDesc()), nullptr);
    EXPECT_TRUE(windows.drawn.empty());
}

TEST_F(TexturePage, DumpingSwitchedOnDuringAGameListsWhatIsDumpedAlready) {
    g_runtimeState.gameRunning = 1;
    CacheOneTexture();
    TexturePageControls c = NothingChosen();
    c.dumpTextures = true;
    StoreTexturePage(c);
    EXPECT_EQ(windows.drawn, (std::vector<std::string>{"Texture dump option is enabled",
                                                       "Finding all dumpped textures"}));
    EXPECT_EQ(windows.status, (std::vector<std::string>{"Finding all dumped textures"}));
    EXPECT_EQ(g_textureCache.FindEntry(CachedDesc()), nullptr) << "converted, and dumped, anew";
    const std::string sep(1, kFolderSeparator);
    // The path is built from the module directory, the game name set in SetUp and the platform's
    // separator, and it ends in a separator because the fake platform records it that way.
    const std::string folder =
        platform.moduleDirectory + "texture_dump" + sep + "TEXTURE PAGE" + sep + "png_all" + sep;
    EXPECT_EQ(platform.directories.count(folder), 1u) << "the dump folders are made";
}

TEST_F(TexturePage, DumpingSwitchedOffDuringAGameEmptiesTheDumpList) {
    g_runtimeState.gameRunning = 1;
    g_pluginOptions.DumpTexturesToFiles = 1;
    PutTextureFileRecord(g_dumpList, 7, TextureFileRecord{});
    // All boxes are unchecked, so this store changes dumping from 1 to 0, and that difference is
    // what clears the list.
    StoreTexturePage(NothingChosen());
    EXPECT_EQ(g_dumpList.GetCount(), 0);
    EXPECT_EQ(g_pluginOptions.DumpTexturesToFiles, 0u);
}

TEST_F(TexturePage, WithoutAGameNoListOrCacheIsTouched) {
    CacheOneTexture();
    // Both choices change here, dumping to off and hi-res to on, so with a game running this store
    // would clear one list, scan for the other and empty the cache.
    g_pluginOptions.DumpTexturesToFiles = 1;
    PutTextureFileRecord(g_dumpList, 7, TextureFileRecord{});
    TexturePageControls c = NothingChosen();
    c.loadHiRes = true;
    StoreTexturePage(c);
    EXPECT_TRUE(windows.drawn.empty());
    EXPECT_EQ(g_dumpList.GetCount(), 1);
    EXPECT_NE(g_textureCache.FindEntry(CachedDesc()), nullptr);
    EXPECT_EQ(g_pluginOptions.LoadHiResTextures, 1u);
    EXPECT_EQ(g_pluginOptions.DumpTexturesToFiles, 0u);
}

} // namespace
