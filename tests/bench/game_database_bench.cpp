#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "shell/game_database.h"
#include "shell/platform.h"

namespace {

// A module folder of the benchmark's own, holding the database file.
class BenchFolder : public PortablePlatformServices {
  public:
    BenchFolder() {
        folder_ =
            (std::filesystem::temp_directory_path() / ("vant-db-bench-" + std::to_string(getpid())))
                .string() +
            "/";
        std::filesystem::create_directories(folder_);
        SetPlatform(this);
    }
    ~BenchFolder() override {
        SetPlatform(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string ModuleDirectory() override { return folder_; }

  private:
    std::string folder_;
};

// A database of `sections` games, each with a name and two values.
void WriteDatabase(const std::string& path, int64_t sections) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "// Per-game options\n");
    for (int64_t i = 0; i < sections; i++)
        std::fprintf(f, "{%08x%08x-%02x}\nName=GAME %lld\nVIWidth=320\nZHack\n\n",
                     unsigned(i * 2654435761u), unsigned(i), unsigned(i & 0xFF), (long long)i);
    std::fclose(f);
}

// One rewrite of a database whose every section is already in memory.
void BM_SaveGameDatabase(benchmark::State& state) {
    BenchFolder folder;
    WriteDatabase(folder.ModuleDirectory() + kGameDatabaseFileName, state.range(0));
    ClearGameDatabase();
    if (!LoadGameDatabase()) {
        state.SkipWithError("the database could not be read");
        return;
    }
    for (auto _ : state) {
        if (!SaveGameDatabase()) state.SkipWithError("the save failed");
    }
    state.counters["sections"] = double(state.range(0));
    ClearGameDatabase();
}
BENCHMARK(BM_SaveGameDatabase)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
