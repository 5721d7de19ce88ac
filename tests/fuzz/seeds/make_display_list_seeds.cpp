// make-display-list-seeds DIR: writes the display-list fuzzer's seed inputs, one per
// frame of the sample and scene captures, into DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "display_list_fuzz_input.h"
#include "display_list_seed_scenes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-display-list-seeds DIR\n");
        return 1;
    }
    std::string dir = argv[1];
    // An empty DIR stays empty, so the seeds then go to the current directory and not to the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    int failures = 0;
    FuzzPlayer player;
    for (const SeedFrame& seed : DisplayListSeedFrames()) {
        std::vector<uint8_t> input;
        std::string error;
        // A frame that fails is reported and counted, and the loop goes on, so one bad capture
        // does not stop the other seeds.
        if (!MakeDisplayListFuzzSeed(player, seed.frame, input, error)) {
            std::fprintf(stderr, "make-display-list-seeds: %s: %s\n", seed.name.c_str(),
                         error.c_str());
            ++failures;
            continue;
        }
        const std::string path = dir + seed.name + ".seed";
        FILE* f = std::fopen(path.c_str(), "wb");
        // A short write counts as a failure too. The file is closed below only if it was opened,
        // since the first half of this test also lands there.
        if (f == nullptr || std::fwrite(input.data(), 1, input.size(), f) != input.size()) {
            std::fprintf(stderr, "make-display-list-seeds: cannot write %s\n", path.c_str());
            if (f) std::fclose(f);
            ++failures;
            continue;
        }
        std::fclose(f);
        std::printf("%s: %zu bytes\n", path.c_str(), input.size());
    }
    // 0 means that all seeds were written, 2 that at least one failed; 1 is kept for wrong usage.
    return failures == 0 ? 0 : 2;
}
