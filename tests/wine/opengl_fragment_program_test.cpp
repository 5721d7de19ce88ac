// Fragment programs on Mesa (llvmpipe through WGL under Xvfb): every program the text
// builder makes for the prepared combiners and for the captures' modes compiles, and the
// combiner copes with errors left over and with a program the driver rejects.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/opengl/opengl_api.h"
#include "backend/opengl/opengl_graphics_context.h"
#include "capture/capture_file.h"
#include "capture/common_scenes.h"
#include "combiner/combine_stages.h"
#include "combiner/fragment_program_text.h"
#include "combiner/opengl/opengl_fragment_program_combiner.h"
#include "dlist/rdp_state.h"
#include "opengl_test_window.h"
#include "process_runner.h"
#include "render/rsp_state.h"
#include "scene_captures.h"

namespace {

using Mode = std::pair<uint32_t, uint32_t>; // mux0 (24 bits), mux1

// Reads one word in host byte order. On a bad offset it returns 0 and sets ok to false; it does
// not set ok back to true, so a caller can do several loads and test once. The size must be at
// least 4, since size - 4 is unsigned.
uint32_t LoadWord(const uint8_t* base, size_t size, uint32_t offset, bool& ok) {
    // With a size of 16 the last offset accepted is 12; 13 fails both tests and 6 fails the
    // alignment.
    if (offset > size - 4 || (offset & 3) != 0) {
        ok = false;
        return 0;
    }
    uint32_t value;
    std::memcpy(&value, base + offset, 4);
    return value;
}

// The set-combine commands of one frame's display list (F3DEX2: 0xDE calls and branches,
// 0xDF ends a list; 0xB8 ends one in every map), or false when the walk leaves RDRAM or
// never ends.
bool CollectCombineModes(const CaptureFrame& frame, std::set<Mode>& modes) {
    // A frame of another kind has no list to walk and counts as a success that adds nothing.
    if (frame.kind != kCaptureKindDisplayList) return true;
    bool ok = true;
    // The list's address is the word at 0xFC0 + 48 = 0xFF0 of DMEM. Its low 24 bits are kept, as
    // for the call targets below, to give an offset into RDRAM.
    const uint32_t dataPtr = LoadWord(frame.dmem, sizeof frame.dmem, 0xFC0 + 48, ok);
    std::vector<uint32_t> stack = {dataPtr & 0x00FFFFFF};
    // The step limit ends a list that branches back to itself. Running out of steps and a failed
    // load both leave the loop for the final return false.
    for (int step = 0; step < 200000 && ok; ++step) {
        if (stack.empty()) return true;
        const uint32_t pc = stack.back();
        const uint32_t w0 = LoadWord(frame.rdram.data(), frame.rdram.size(), pc, ok);
        const uint32_t w1 = LoadWord(frame.rdram.data(), frame.rdram.size(), pc + 4, ok);
        // The resume address is stored before the command is looked at. A call at 0x100 leaves
        // 0x108 here and pushes its target, so the end of the called list pops back to 0x108.
        stack.back() = pc + 8;
        switch (w0 >> 24) {
        case 0xFC:
            modes.insert({w0 & 0x00FFFFFF, w1});
            break;
        case 0xDE:
            if (((w0 >> 16) & 0xFF) != 0) stack.pop_back(); // a branch replaces the list
            // At most 16 lists may be open. The test follows the pop, so a branch at full depth
            // still passes while a call there is refused.
            if (stack.size() >= 16) return false;
            stack.push_back(w1 & 0x00FFFFFF);
            break;
        case 0xDF:
        case 0xB8:
            // Popping the outermost list empties the stack, and the next step then returns true.
            stack.pop_back();
            break;
        default:
            break;
        }
    }
    return false;
}

// Fills the folder by running make-samples.exe from the test program's own folder, then reads each
// .n64cap file in it. The checks are EXPECT_ because ASSERT_ needs a function returning void.
std::vector<CaptureFile> SampleCaptures(const std::string& folder) {
    std::vector<CaptureFile> captures;
    // The result is ignored, as an existing folder will do. Just the last level is created, so the
    // parent has to exist.
    CreateDirectoryA(folder.c_str(), nullptr);
    const ProcessResult made =
        RunProcess(ExecutableFolder() + "make-samples.exe", {folder}, 120000);
    EXPECT_TRUE(made.started && made.exitCode == 0) << made.failure << made.err;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.n64cap").c_str(), &found);
    // Without a match there is no search handle to close, so the empty list is returned at once.
    if (search == INVALID_HANDLE_VALUE) return captures;
    // FindFirstFileA has already filled in the first match, so the body runs before the next one
    // is asked for.
    do {
        CaptureFile capture;
        std::string error;
        EXPECT_TRUE(ReadCaptureFile(folder + "\\" + found.cFileName, capture, error)) << error;
        captures.push_back(capture);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return captures;
}

class FragmentProgramOnMesa : public OpenGLWindowTest {
  protected:
    void SetUp() override {
        OpenGLWindowTest::SetUp();
        // Both states are globals shared by all tests of the process; resetting them keeps an
        // earlier test's fog or colours out of this one.
        g_rsp = RspState{};
        g_rdp = RdpState{};
        ASSERT_TRUE(context->OpenDisplay(host.main, host.status, 320, 240, true));
        ASSERT_TRUE(context->HasExtension("GL_ARB_fragment_program"));
        ASSERT_NE(glProgramStringARB, nullptr);
    }

    // An accepted program gives GL_NO_ERROR and position -1; otherwise position is the offset in
    // the text where the driver stopped.
    struct Compiled {
        GLenum error;
        GLint position;
        std::string message;
    };
    // Loads the text into a program of its own and deletes it again. A context must be current,
    // which SetUp sees to.
    static Compiled Compile(const std::string& text) {
        GLuint name = 0;
        glGenProgramsARB(1, &name);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, name);
        // glGetError hands out one recorded error per call, so it is repeated until none is left;
        // the error read after the load then belongs to the load.
        while (glGetError() != GL_NO_ERROR) {
        }
        glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                           GLsizei(text.size()), text.c_str());
        // The position starts at -2, which the driver does not report, so a query that writes
        // nothing cannot pass for the -1 of success.
        Compiled c{glGetError(), -2, ""};
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &c.position);
        const GLubyte* message = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        if (message != nullptr) c.message = reinterpret_cast<const char*>(message);
        // Deleting the bound program also returns the binding to 0, so nothing carries over to the
        // next text.
        glDeleteProgramsARB(1, &name);
        return c;
    }
};

TEST_F(FragmentProgramOnMesa, EveryProgramOfThePreparedTableAndTheCapturesCompiles) {
    std::set<Mode> modes;
    for (int k = 0; k < g_premadeCombinerCount; ++k)
        modes.insert({g_premadeCombiners[k].mux0, g_premadeCombiners[k].mux1});
    // This counts distinct modes, since the set merges repeated table rows; it is the base for the
    // check that the captures add at least four.
    const size_t prepared = modes.size();
    const TemporaryFolder folder("fp_samples");
    std::vector<CaptureFile> captures = SampleCaptures(folder / "samples");
    for (const Scene& scene : CommonScenes())
        captures.push_back(scene.build());
    for (CaptureFile& c : TexturedSceneCaptures())
        captures.push_back(c);
    for (CaptureFile& c : ShadingSceneCaptures())
        captures.push_back(c);
    for (size_t i = 0; i < captures.size(); ++i)
        for (const CaptureFrame& frame : captures[i].frames)
            EXPECT_TRUE(CollectCombineModes(frame, modes)) << "capture " << i;
    // The textured scenes and the two-cycle scenes bring modes of their own.
    EXPECT_GE(modes.size(), prepared + 4);

    for (const Mode& mode : modes)
        for (bool fog : {false, true}) {
            ShaderMux m; // prepared as the combiner's SelectMux does
            m.Decode(mode.first, mode.second);
            // The types are reset after the decode and before Simplify, and the text is generated
            // from the mux as these steps leave it.
            for (int32_t& t : m.channelTypes)
                t = CM_FMT_TYPE_NOT_CLASSIFIED;
            m.ApplyGameFixes();
            m.Simplify();
            std::string text;
            GenerateFragmentProgramText(m, fog, text);
            const Compiled c = Compile(text);
            EXPECT_EQ(c.position, -1) << std::hex << mode.first << " " << mode.second << " fog "
                                      << fog << ": " << c.message << "\n"
                                      << text;
            EXPECT_EQ(c.error, GLenum(GL_NO_ERROR)) << std::hex << mode.first << " " << mode.second;
        }
}

// A shade-times-texel mode, selected as the renderer would.
void SelectTexelTimesShade(ColorCombiner& combiner) {
    // The first word has its top byte clear, like the modes collected above, and turns up again as
    // mux0 of the setting built from it.
    combiner.SelectMux(0x00127E24, 0xFFFFF3F9);
}

TEST_F(FragmentProgramOnMesa, AnErrorLeftOverDoesNotFailAGoodProgram) {
    OpenGLFragmentProgramCombiner combiner(nullptr);
    ASSERT_TRUE(combiner.InitializeDevice());
    ASSERT_EQ(combiner.fragmentProgramSupported, 1);
    SelectTexelTimesShade(combiner);
    // GL keeps this error until it is read. Unless it is drained before the program is loaded, it
    // would look like a rejection of a good program.
    glEnable(0x7FFF); // GL_INVALID_ENUM, left for the combiner to find
    const int index = combiner.BuildSetting();
    ASSERT_EQ(index, 0);
    EXPECT_NE(combiner.programs[0].programId, 0u);
    // -1 means the mode has no texture environment setting, which fits the empty settings list
    // below.
    EXPECT_EQ(combiner.programs[0].environmentSetting, -1);
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(combiner.settings.empty());
}

// A combiner whose program text the driver cannot read.
class BrokenTextCombiner : public OpenGLFragmentProgramCombiner {
  public:
    BrokenTextCombiner() : OpenGLFragmentProgramCombiner(nullptr) {}
    // Just the text is replaced; loading it, noticing the error and falling back run in the base
    // class. BOGUS is no instruction of the language, so the load fails.
    void GenerateProgramText() override {
        g_fragmentProgramText = "!!ARBfp1.0\nBOGUS result.color, fragment.color;\nEND\n";
    }
};

TEST_F(FragmentProgramOnMesa, ARejectedProgramLeavesTheModeATextureEnvironmentSetting) {
    BrokenTextCombiner combiner;
    ASSERT_TRUE(combiner.InitializeDevice());
    SelectTexelTimesShade(combiner);
    // The index returned is that of the programs entry, which exists even though its program was
    // rejected.
    ASSERT_EQ(combiner.BuildSetting(), 0);
    const FragmentProgramEntry& entry = combiner.programs[0];
    EXPECT_EQ(entry.programId, 0u);
    ASSERT_EQ(entry.environmentSetting, 0);
    ASSERT_EQ(combiner.settings.size(), 1u);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // The extension combiner's set-up of the mode: texel 0 times the shade on one unit.
    const EnvCombineSetting& s = combiner.settings[0];
    EXPECT_EQ(s.units[0].colorOp, GLuint(GL_MODULATE));
    EXPECT_EQ(s.mux0, 0x00127E24u);
    // Found again, not compiled again.
    EXPECT_EQ(combiner.FindSetting(), 0);
    EXPECT_EQ(combiner.programs.size(), 1u);
}

} // namespace
