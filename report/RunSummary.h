#pragma once
// The plain summary of a run: what it converted and sent, how many bytes it
// wrote, how long it took, and the files it wrote with their sizes. The batch
// converter prints it and writes it to "summary.txt"; the window shows it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zxreel {

inline constexpr const char* kSummaryFileName = "summary.txt";

struct RunSummary {
    bool mode16 = false;
    int64_t framesConverted = 0;  // frames found and converted
    int64_t framesShown = 0;      // 16-colour mode: frames that wrote cells
    int64_t framesSkipped = 0;    // 16-colour mode: frames over budget ("SKIPPED!")
    int64_t cellsSent = 0;        // all cells sent (pixel data and standards)
    int64_t standardsSent = 0;    // attribute mode: of those, as standard characters
    std::optional<int> standardsUsed;  // attribute mode: distinct standards used since start-up
    int64_t streamBytes = 0;
    int64_t soundBlocks = 0;
    double seconds = 0;  // the time the run took
    struct File {
        std::string what;  // "streams", "settings", ...
        std::filesystem::path path;
        std::optional<uintmax_t> bytes;  // none when it could not be found
    };
    std::vector<File> files;
};

// The summary as lines of plain text.
std::vector<std::string> summaryLines(const RunSummary& s);

// The size of a file, when it is there.
std::optional<uintmax_t> fileSize(const std::filesystem::path& p);

// Writes the lines to DIR/summary.txt. On failure returns false and says why.
bool writeSummaryFile(const std::filesystem::path& dir, const std::vector<std::string>& lines, std::string& err);

}  // namespace zxreel
