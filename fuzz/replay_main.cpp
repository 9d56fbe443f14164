// zxreel-fuzz-replay: runs saved inputs through the fuzz targets' entry
// functions, without the fuzzer. Used by the tests to replay the crash
// reproducers in fuzz/crashers/ and the generated seeds in every build,
// the sanitizer build included.
//   zxreel-fuzz-replay DIR...           DIR/<target>/* for every target folder in DIR
//   zxreel-fuzz-replay -t TARGET FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"

// The entry functions, each renamed at compile time (see fuzz/CMakeLists.txt).
extern "C" int zxreel_fuzz_parse(const uint8_t* data, size_t size);
extern "C" int zxreel_fuzz_frame(const uint8_t* data, size_t size);
extern "C" int zxreel_fuzz_tables(const uint8_t* data, size_t size);
extern "C" int zxreel_fuzz_decoder(const uint8_t* data, size_t size);
extern "C" int zxreel_fuzz_video(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};
constexpr Target kTargets[] = {
    {"parse", zxreel_fuzz_parse},
    {"frame", zxreel_fuzz_frame},
    {"tables", zxreel_fuzz_tables},
    {"decoder", zxreel_fuzz_decoder},
    {"video", zxreel_fuzz_video},
};

const Target* findTarget(const std::string& name) {
    for (const Target& t : kTargets)
        if (name == t.name) return &t;
    return nullptr;
}

bool replayFile(const Target& t, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zxreel-fuzz-replay: cannot read %s\n", file.string().c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Named before it runs, so that a crash report says which input it was.
    std::fprintf(stderr, "%s: %s (%zu bytes)\n", t.name, file.string().c_str(), bytes.size());
    // A block of exactly the input's size, as the fuzzer gives it, so that
    // reading past the end is caught by the address checker.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    t.entry(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

// Plain files of a folder in name order; names starting with '.' are skipped.
std::vector<fs::path> filesOf(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().front() != '.') files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

int usage() {
    std::fprintf(stderr,
                 "usage: zxreel-fuzz-replay DIR...          replays DIR/<target>/* for the targets parse, frame,\n"
                 "                                          tables, decoder and video\n"
                 "       zxreel-fuzz-replay -t TARGET FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
#if ZXREEL_FUZZ_FILL_CHECKS
    // Pictures up to 32 MB come from the heap rather than from fresh (zeroed)
    // pages, so that the targets' checks for reads of unwritten memory see
    // them too; the tests also turn off glibc's per-thread cache
    // (GLIBC_TUNABLES=glibc.malloc.tcache_count=0), whose blocks are not filled.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    int replayed = 0;
    bool ok = true;
    if (std::strcmp(argv[1], "-t") == 0) {
        if (argc < 4) return usage();
        const Target* t = findTarget(argv[2]);
        if (!t) {
            std::fprintf(stderr, "zxreel-fuzz-replay: no target '%s'\n", argv[2]);
            return 2;
        }
        for (int i = 3; i < argc; ++i, ++replayed) ok = replayFile(*t, argv[i]) && ok;
    } else {
        for (int i = 1; i < argc; ++i) {
            const fs::path dir = argv[i];
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) {
                std::fprintf(stderr, "zxreel-fuzz-replay: %s is not a folder\n", dir.string().c_str());
                return 1;
            }
            for (const auto& e : fs::directory_iterator(dir)) {
                if (!e.is_directory()) continue;
                const std::string name = e.path().filename().string();
                const Target* t = findTarget(name);
                if (!t) {
                    // A misspelt folder would otherwise never be replayed.
                    std::fprintf(stderr, "zxreel-fuzz-replay: %s: no target is called '%s'\n", dir.string().c_str(),
                                 name.c_str());
                    ok = false;
                    continue;
                }
                for (const fs::path& f : filesOf(e.path())) {
                    ok = replayFile(*t, f) && ok;
                    ++replayed;
                }
            }
        }
    }
    std::fprintf(stderr, "zxreel-fuzz-replay: %d inputs replayed\n", replayed);
    return ok ? 0 : 1;
}
