/*
 * Turns the running game's stored options and the plug-in's global options into the effective
 * settings. ApplyGameSettings does this under the plug-in lock: it derives a hack id from the
 * game's name, picks the game's value or the global one for each option, and has
 * UpdateFrameBufferFlags expand the chosen levels into single flags. The levels must be stored
 * before that expansion, and adjustments by hack id must follow it, because it resets the flags
 * first.
 */
#include <cstring>

#include "shell/host_records.h"
#include "shell/plugin_lock.h"
#include "shell/settings.h"

namespace {

// Prefix, Contains and ContainsBoth are case-sensitive; only the AnyCase kinds fold letters, and
// only A to Z.
enum class Match { Prefix, PrefixAnyCase, Contains, ContainsBoth, WholeNameAnyCase };

struct GameHackRule {
    // Becomes g_gameHackId. 0 must stay unused here, since FindGameHackId returns it when no rule
    // matches.
    int32_t id;
    Match match;
    // Unused places are null, and the loop in Matches stops at the first null.
    const char* texts[3]; // alternatives; for ContainsBoth, both must be found
};

// Tested in order; the first match wins.
constexpr GameHackRule kGameHackRules[] = {
    {1, Match::Prefix, {"BANJO TOOIE"}},
    {2, Match::Prefix, {"DR.MARIO"}},
    {8, Match::PrefixAnyCase, {"Pilot"}},
    {9, Match::PrefixAnyCase, {"YOSHI"}},
    {10, Match::PrefixAnyCase, {"NITRO"}},
    {11, Match::PrefixAnyCase, {"TONY HAWK", "THPS", "SPIDERMAN"}},
    {12, Match::PrefixAnyCase, {"NASCAR"}},
    {34, Match::ContainsBoth, {"ZELDA", "MASK"}},
    {3, Match::Contains, {"ZELDA"}},
    {25, Match::Contains, {"Ogre"}},
    {26, Match::Contains, {"TWINE"}},
    {28, Match::Contains, {"Squadron"}},
    {15, Match::ContainsBoth, {"Baseball", "Star"}},
    {16, Match::ContainsBoth, {"Tigger", "Honey"}},
    {24, Match::ContainsBoth, {"Bust", "Move"}},
    {4, Match::PrefixAnyCase, {"MarioTennis"}},
    {13, Match::PrefixAnyCase, {"SUPER BOWLING"}},
    {14, Match::PrefixAnyCase, {"CONKER"}},
    {18, Match::PrefixAnyCase, {"MK_MYTHOLOGIES"}},
    {17, Match::PrefixAnyCase, {"Fighting Force"}},
    {19, Match::PrefixAnyCase, {"GOLDENEYE"}},
    {20, Match::PrefixAnyCase, {"F-ZERO"}},
    {21, Match::PrefixAnyCase, {"Command&Conquer"}},
    {22, Match::PrefixAnyCase, {"READY 2 RUMBLE", "READY to RUMBLE"}},
    {23, Match::PrefixAnyCase, {"South Park Rally"}},
    {27, Match::PrefixAnyCase, {"Extreme G 2"}},
    {29, Match::PrefixAnyCase, {"MarioGolf64"}},
    {30, Match::PrefixAnyCase, {"MLB FEATURING"}},
    {31, Match::PrefixAnyCase, {"POLARISSNOCROSS"}},
    {32, Match::PrefixAnyCase, {"TOP GEAR RALLY"}},
    {33, Match::PrefixAnyCase, {"DUKE NUKEM"}},
    {35, Match::WholeNameAnyCase, {"MARIOKART64"}},
};

int LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Compares at most n characters. The zero test comes after the inequality test, so both texts end
// there and neither is read past its terminator.
bool EqualsAnyCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool Matches(const GameHackRule& rule, const char* name) {
    switch (rule.match) {
    case Match::ContainsBoth:
        return std::strstr(name, rule.texts[0]) && std::strstr(name, rule.texts[1]);
    case Match::WholeNameAnyCase:
        // The extra 1 takes in the terminator, which turns a prefix test into a whole-name test:
        // "MarioKart64" matches, while "MARIOKART64 X" fails at the twelfth character.
        return EqualsAnyCase(name, rule.texts[0], std::strlen(rule.texts[0]) + 1);
    default:
        break;
    }
    for (const char* text : rule.texts) {
        if (text == nullptr) break;
        size_t n = std::strlen(text);
        bool hit = rule.match == Match::Prefix          ? std::strncmp(name, text, n) == 0
                   : rule.match == Match::PrefixAnyCase ? EqualsAnyCase(name, text, n)
                                                        : std::strstr(name, text) != nullptr;
        if (hit) return true;
    }
    return false;
}

// A game value of 0 or less means "use the global setting"; larger ones are stored one too high.
// With a global value of 3, game 0 gives 3, game 1 gives 0 and game 3 gives 2.
int32_t GameOrDefault(int32_t game, uint32_t global) {
    return game > 0 ? game - 1 : int32_t(global);
}

// Write-back intervals are "every 1 to 8 frames".
constexpr int32_t kMaxWriteBackInterval = 7;

} // namespace

// Table order settles overlaps: a name with both ZELDA and MASK gives 34, because that rule stands
// before the one for ZELDA alone, which gives 3.
int32_t FindGameHackId(const char* name) {
    for (const GameHackRule& rule : kGameHackRules)
        if (Matches(rule, name)) return rule.id;
    return 0;
}

void ApplyGameSettings() {
    g_pluginLock.Acquire();
    const CurrentGameOptions& game = g_currentGameOptions;
    const PluginOptions& o = g_pluginOptions;
    EffectiveGameOptions& e = g_effectiveGameOptions;

    uint32_t interval = o.FrameBufferWriteBackControl;
    e.writeBackInterval =
        interval > uint32_t(kMaxWriteBackInterval) ? kMaxWriteBackInterval : int32_t(interval);
    // Works on a copy with a forced terminator, so the text searches stay within bounds even if
    // the stored name fills its whole array.
    char name[sizeof game.name];
    std::memcpy(name, game.name, sizeof name);
    name[sizeof name - 1] = 0;
    g_gameHackId = FindGameHackId(name);

    e.frameBufferLevel = GameOrDefault(game.FrameBufferEmulation, o.FrameBufferSetting);
    e.renderToTextureLevel = GameOrDefault(game.RenderToTexture, o.RenderToTexture);
    // Unlike the options around it, this one is not shifted by one: a nonzero game value is used
    // as it stands, so a game cannot select 0 over a nonzero global setting.
    e.screenUpdate =
        game.ScreenUpdateSetting == 0 ? int32_t(o.ScreenUpdateSetting) : game.ScreenUpdateSetting;
    e.normalCombiner = GameOrDefault(game.NormalColorCombiner, o.normalCombinerDefault);
    e.normalBlender = GameOrDefault(game.NormalAlphaBlender, o.NormalAlphaBlender);
    e.fastTextureCrc = GameOrDefault(game.FastTextureCRC, o.FastTextureLoading);
    e.accurateTextureMapping = GameOrDefault(game.AccurateTextureMapping, o.AccurateTextureMapping);

    // Game value 0 follows the global switch, 2 turns the feature on whatever the switch says, and
    // other values turn it off.
    if (o.FullTMEMEmulation != 0)
        g_pluginOptions.fullTmemEffective = (game.FullTMEM == 0 || game.FullTMEM == 2) ? 1 : 0;
    else
        g_pluginOptions.fullTmemEffective = game.FullTMEM == 2 ? 1 : 0;

    UpdateFrameBufferFlags();
    // Has to come after UpdateFrameBufferFlags, which clears this flag on each call.
    if (g_gameHackId == 4 || g_gameHackId == 29) e.skipOffscreenTexRects = 1;
    g_pluginLock.Release();
}

// Rebuilds the flags from the three stored levels, so it can be called again after a level
// changes. Under OpenGL it also overwrites the two buffer levels, reducing any nonzero one to 1.
void UpdateFrameBufferFlags() {
    EffectiveGameOptions& e = g_effectiveGameOptions;
    if (g_apiFamily == kApiFamilyOpenGL) {
        if (e.frameBufferLevel != 0) e.frameBufferLevel = 1;
        if (e.renderToTextureLevel != 0) e.renderToTextureLevel = 1;
    }

    uint8_t keepClear = e.clearNewRenderTexture;
    e.frameBufferEmulationOn = e.checkFrameBufferTextures = e.frameBufferWriteBack = 0;
    e.frameBufferReload = e.renderToTextureOn = e.checkRenderTextures = 0;
    e.renderTextureWriteBack = e.renderTextureReload = e.writeBackEveryFrame = 0;
    e.trackHostWrites = e.serveHostReads = e.skipOffscreenTexRects = 0;
    e.hideOffscreenDrawing = 1;
    e.clearNewRenderTexture = keepClear;

    // Levels 1 to 4 build on each other by falling through: 3 sets write-back, texture checking
    // and emulation, but not reload. Levels 5 to 9 are separate combinations, of which only 7
    // falls through, adding texture checking to 6.
    switch (uint32_t(e.frameBufferLevel)) {
    case 4:
        e.frameBufferReload = 1;
        [[fallthrough]];
    case 3:
        e.frameBufferWriteBack = 1;
        [[fallthrough]];
    case 2:
        e.checkFrameBufferTextures = 1;
        [[fallthrough]];
    case 1:
        e.frameBufferEmulationOn = 1;
        break;
    case 5:
        e.frameBufferEmulationOn = e.writeBackEveryFrame = e.trackHostWrites = e.serveHostReads = 1;
        break;
    case 7:
        e.checkFrameBufferTextures = 1;
        [[fallthrough]];
    case 6:
        e.frameBufferEmulationOn = e.trackHostWrites = e.serveHostReads = 1;
        break;
    case 8:
        e.frameBufferEmulationOn = e.serveHostReads = 1;
        break;
    case 9:
        e.frameBufferEmulationOn = e.trackHostWrites = 1;
        break;
    default:
        break;
    }

    // Cumulative in the same way. Levels 1 to 4 also switch frame buffer emulation on, even when
    // the frame buffer level is 0.
    switch (uint32_t(e.renderToTextureLevel)) {
    case 0:
        e.renderToTextureOn = 0;
        break;
    case 4:
        e.renderTextureReload = 1;
        [[fallthrough]];
    case 3:
        e.renderTextureWriteBack = 1;
        [[fallthrough]];
    case 2:
        e.checkRenderTextures = 1;
        e.hideOffscreenDrawing = 0;
        [[fallthrough]];
    case 1:
        e.frameBufferEmulationOn = e.renderToTextureOn = 1;
        break;
    default:
        break;
    }

    // The unsigned comparison makes a negative value count as 3 or more too.
    if (uint32_t(e.screenUpdate) >= 3) e.frameBufferEmulationOn = 1;
}
