// make-samples DIR: writes the sample captures into DIR.
#include <cstdio>
#include <string>

#include "capture/capture_file.h"
#include "capture/sample_scenes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-samples DIR\n");
        return 1;
    }
    std::string dir = argv[1];
    // An empty DIR is left alone, so the files go to the current directory; otherwise a separator
    // is added unless one is already there.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    int failures = 0;
    for (const sample_scenes::SampleScene& scene : sample_scenes::kSampleScenes) {
        const std::string path = dir + scene.fileName;
        std::string error;
        // One failed scene doesn't stop the rest; failures are counted, and the exit code becomes
        // 2, apart from 1 for bad usage.
        if (!WriteCaptureFile(path, scene.build(), scene.compress, error)) {
            std::fprintf(stderr, "make-samples: %s\n", error.c_str());
            ++failures;
            continue;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return failures == 0 ? 0 : 2;
}
