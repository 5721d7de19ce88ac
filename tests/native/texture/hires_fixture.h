// Shared set-up of the hi-res and dump tests: a real module folder of the test's
// own, recorded window messages, fake devices and a renderer for the image writers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/graphics_factory.h"
#include "backend/host_window.h"
#include "fake_devices.h"
#include "recording_render.h"
#include "render/image_files.h"
#include "shell/platform.h"
#include "texture/hires_textures.h"
#include "texture/texture_file_names.h"
#include "texture_fixture.h"

// Files in a fresh folder under the temporary folder, removed at the end.
class FolderPlatform : public PortablePlatformServices {
  public:
    // The process id keeps test programs that run side by side apart, and the counter does the
    // same for the fixtures within one process.
    FolderPlatform() {
        static int made = 0;
        folder_ = (std::filesystem::temp_directory_path() /
                   ("vant-hires-" + std::to_string(getpid()) + "-" + std::to_string(made++)))
                      .string() +
                  "/";
        // A process id can come round again, so a folder of that name may be left from an earlier
        // run.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // Comes last, so the folder exists before other code can ask for it.
        SetPlatform(this);
    }
    ~FolderPlatform() override {
        SetPlatform(nullptr);
        // The overload with an error code does not throw when removal fails; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // The path ends in a slash, so file and folder names can be appended directly.
    std::string ModuleDirectory() override { return folder_; }
    const std::string& Folder() const { return folder_; }

  private:
    std::string folder_;
};

// One recorded draw call. The text is copied, so it stays valid after the caller's buffer is gone.
struct DrawnMessage {
    std::string text;
    HostRect rect;
    uint32_t format;
};

// Registers itself for as long as it lives and records messages instead of showing them, in the
// order they arrive.
class RecordingWindows : public HostWindowServices {
  public:
    RecordingWindows() { SetHostWindowServices(this); }
    ~RecordingWindows() override { SetHostWindowServices(nullptr); }
    // Every handle counts as a window, including the invented status bar handle that the fixture
    // sets.
    bool IsWindow(HostHandle) override { return true; }
    void DrawWindowMessage(HostHandle, const char* text, HostRect rect, uint32_t format) override {
        drawn.push_back({text, rect, format});
    }
    void ShowStatusText(HostHandle, const char* text) override { status.push_back(text); }
    std::vector<DrawnMessage> drawn;
    std::vector<std::string> status;
};

// Members are constructed before SetUp runs, so the module folder and the window recorder are
// already in place there. SetUp then resets the globals that an earlier test may have changed and
// installs a recording renderer.
class HiResTest : public TextureTest {
  protected:
    void SetUp() override {
        TextureTest::SetUp();
        UseFakeDevices(true);
        g_deviceLog = {};
        g_apiFamily = 9;
        g_displayState = {};
        g_displayState.renderWidth = 640;
        // Any non-null value will do, since RecordingWindows ignores the handle and never follows
        // it.
        g_hostStatusBar = reinterpret_cast<HostHandle>(uintptr_t(0x5B));
        SetGameName("GAMENAME");
        // Owned by the fixture; g_pRender only borrows it until TearDown.
        render_ = new RecordingRender;
        g_pRender = render_;
        ClearTextureLists();
    }
    void TearDown() override {
        // The lists are emptied while the renderer and the factory still exist. After that the
        // global pointer is cleared before the delete, so it never points to a destroyed renderer.
        ClearTextureLists();
        g_pRender = nullptr;
        delete render_;
        g_hostStatusBar = nullptr;
        DestroyGraphicsFactory();
        SetGraphicsFactoryCreator(nullptr);
    }

    static void SetGameName(const char* name) {
        // A name that is too long is cut to fit the array and still ends with a zero.
        std::snprintf(g_currentGameOptions.name, sizeof g_currentGameOptions.name, "%s", name);
    }

    std::string Module() const { return platform.Folder(); }
    // The game name is fixed in both paths, so they match only while the name set by SetUp is in
    // force.
    std::string HiResFolder() const { return Module() + "hires_texture/GAMENAME/"; }
    std::string DumpFolder() const { return Module() + "texture_dump/GAMENAME/"; }

    static void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // A missing file gives an empty result, the same as an empty file, so one check for content
    // covers both cases.
    static std::vector<uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A PNG of `width` x `height` A8R8G8B8 texels given top row first; RGB only without `alpha`.
    static void WritePng(const std::string& path, uint32_t width, uint32_t height,
                         const std::vector<uint32_t>& topDown, bool alpha) {
        // The image writers take the bottom row first and the bytes in the order blue, green, red,
        // alpha. With height 2, r = 0 reads row 1 of topDown, and 0xFF112233 is stored as 33 22 11
        // FF.
        std::vector<uint8_t> bottomUp;
        for (uint32_t r = 0; r < height; r++) {
            for (uint32_t x = 0; x < width; x++) {
                const uint32_t c = topDown[size_t(height - 1 - r) * width + x];
                bottomUp.push_back(uint8_t(c));
                bottomUp.push_back(uint8_t(c >> 8));
                bottomUp.push_back(uint8_t(c >> 16));
                if (alpha) bottomUp.push_back(uint8_t(c >> 24));
            }
        }
        // The writers get a copy because they can change the path they are given; the second check
        // below fails if they did.
        std::string p = path;
        const bool ok =
            alpha ? WriteRgbaPngFile(p, bottomUp.data(), int32_t(width), int32_t(height), -1)
                  : WriteRgbImageFile(p, bottomUp.data(), int32_t(width), int32_t(height), -1);
        // A failed check returns from this helper only; the calling test goes on.
        ASSERT_TRUE(ok) << path;
        ASSERT_EQ(p, path) << "the path needs its .png ending";
    }
    static void WriteFilledPng(const std::string& path, uint32_t width, uint32_t height,
                               uint32_t colour, bool alpha) {
        WritePng(path, width, height, std::vector<uint32_t>(size_t(width) * height, colour), alpha);
    }

    // A cached texture as the cache leaves it after converting a w x h texture.
    CachedTexture Entry(uint32_t format, uint32_t size, uint32_t w, uint32_t h, uint32_t crc,
                        uint32_t paletteCrc = 0) {
        // Only the key, the two checksums and maxColorIndex are set below; the other members keep
        // their zero-initialised values.
        CachedTexture e{};
        // The bytes per row are w * 2 for every texel size, so only for 16-bit texels do they
        // match the width.
        e.key = Desc(format, size, w, h, int32_t(w * 2));
        e.crc = crc;
        e.paletteCrc = paletteCrc;
        e.maxColorIndex = -1;
        return e;
    }

    // Declared before the window recorder and therefore destroyed after it, once TearDown has
    // already deleted the renderer.
    FolderPlatform platform;
    RecordingWindows windows;
    RecordingRender* render_ = nullptr;
};
