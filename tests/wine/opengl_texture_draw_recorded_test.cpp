// Every OpenGL combiner after a texture drawn unchanged (the RDRAM picture): the next draw
// in the mode drawn before sends its whole set-up again, checked by recording the calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/combiner_choice.h"
#include "combiner/opengl/opengl_combiners.h"
#include "recorded_combiner_fixture.h"
#include "shell/options.h"

namespace {

// Drives each combiner kind through four draws in one mode and looks in the recorded OpenGL calls
// for its set-up. The first draw must send it, and a repeat must not unless the kind sends it at
// every draw. PrepareTextureDraw then disturbs the state, so the third draw must send everything
// again and the fourth nothing. A table gives each kind its extensions and the call prefixes to
// look for.
constexpr const char* kCombineExtensions = "GL_ARB_multitexture GL_ARB_texture_env_combine";

struct KindRow {
    const char* name;
    OpenGLCombinerKind kind;
    // The extension string reported while this row runs; it has to list what the kind needs.
    const char* extensions;
    // The calls that carry the mode's set-up (prefixes).
    std::vector<std::string> setUp;
    bool everyDraw; // the combiner sends its set-up at every draw
};

// A prefix that stops early accepts more calls: the four-argument row takes any value after
// 0x8571, where the rows above it also require 0x2100.
const KindRow kKinds[] = {
    {"basic", OpenGLCombinerKind::Basic, kCombineExtensions, {"glTexEnvi 0x2200 0x2100"}, true},
    {"staged",
     OpenGLCombinerKind::Staged,
     kCombineExtensions,
     {"glTexEnvi 0x2200 0x8570", "glTexEnvi 0x8571 0x2100"},
     false},
    {"extension",
     OpenGLCombinerKind::Extension,
     kCombineExtensions,
     {"glTexEnvi 0x2200 0x8570", "glTexEnvi 0x8571 0x2100"},
     false},
    {"constant unit",
     OpenGLCombinerKind::ConstantUnit,
     kCombineExtensions,
     {"glTexEnvi 0x2200 0x8570", "glTexEnvi 0x8571 0x2100"},
     false},
    {"four-argument combine",
     OpenGLCombinerKind::Tnt2,
     "GL_ARB_multitexture GL_ARB_texture_env_combine GL_NV_texture_env_combine4",
     {"glTexEnvi 0x2200 0x8503", "glTexEnvi 0x8571"},
     false},
    {"register combiners",
     OpenGLCombinerKind::NvRegister,
     "GL_ARB_multitexture GL_ARB_texture_env_combine GL_NV_register_combiners",
     {"glCombinerParameteriNV", "glCombinerInputNV", "glFinalCombinerInputNV"},
     false},
    {"fragment program",
     OpenGLCombinerKind::FragmentProgram,
     "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_fragment_program",
     {"glBindProgramARB", "glEnable 0x8804"},
     false},
};

class TextureDrawRecorded : public RecordedCombinerTest {
  protected:
    // The base fixture goes first, and the program and register-combiner entry points are in place
    // before any combiner is made.
    void SetUp() override {
        RecordedCombinerTest::SetUp();
        rec.InstallProgramEntryPoints();
        rec.InstallRegisterCombinerEntryPoints();
        g_effectiveGameOptions.normalCombiner = 0;
        g_rdp.otherModeHigh = 0; // one cycle
    }
    // The set-up calls of the last draw missing from the record, or found in it.
    std::vector<std::string> Missing(const KindRow& row) const {
        std::vector<std::string> out;
        // One matching call is enough for a prefix, so an empty result means every part of the
        // set-up was sent at least once.
        for (const std::string& call : row.setUp)
            if (Calls(call).empty()) out.push_back(call);
        return out;
    }
    // Returns the calls themselves rather than the prefixes, so a failed comparison prints what
    // was sent needlessly.
    std::vector<std::string> Found(const KindRow& row) const {
        std::vector<std::string> out;
        for (const std::string& call : row.setUp)
            for (const std::string& c : Calls(call))
                out.push_back(c);
        return out;
    }
};

TEST_F(TextureDrawRecorded, TheNextDrawInTheModeSendsTheWholeSetUp) {
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.name);
        // Set before the combiner is made, so each row starts from its own extensions and not
        // those of the row before.
        Extensions(row.extensions);
        std::unique_ptr<ColorCombiner> combiner(MakeOpenGLCombiner(row.kind, &renderer));
        ASSERT_NE(combiner, nullptr);
        ASSERT_TRUE(combiner->InitializeDevice());
        Select(*combiner, kTexelTimesShade, kTexelTimesShade);
        combiner->ApplyForCycleType();
        EXPECT_EQ(Missing(row), std::vector<std::string>{}) << "first draw";
        rec.Clear();
        combiner->ApplyForCycleType();
        // Only kinds that skip an unchanged mode are held to silence; the basic row sends its
        // set-up each time and is exempt.
        if (!row.everyDraw) EXPECT_EQ(Found(row), std::vector<std::string>{}) << "same mode";

        combiner->PrepareTextureDraw(0);
        // Cleared after the texture draw is prepared, so calls made by the preparation cannot pass
        // for the set-up of the next draw.
        rec.Clear();
        combiner->ApplyForCycleType();
        // The mode has not changed since the last draw, so a combiner that compared modes alone
        // would send nothing and fail here.
        EXPECT_EQ(Missing(row), std::vector<std::string>{}) << "after the texture draw";
        rec.Clear();
        combiner->ApplyForCycleType();
        if (!row.everyDraw) EXPECT_EQ(Found(row), std::vector<std::string>{}) << "then again";
        EXPECT_TRUE(platform.messages.empty());
        // Destroyed by hand so that the combiner is gone before the renderer caches are reset;
        // left to the end of the loop body, it would outlive the reset.
        combiner.reset();
        ResetOpenGLRendererCaches();
    }
}

} // namespace
