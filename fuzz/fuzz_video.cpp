// Fuzzes the reading of a video held in memory: the container, the video
// decoder, the choice of frames, their fitting into the picture, and the
// sound track. The input is the file's bytes as they are; its size picks the
// fit. The work per input is bounded: frames of at most 512 x 512 pixels'
// worth, eight frames read, two seconds of sound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "video/VideoInput.h"

using namespace zxreel;

namespace {

const std::string kName = "fuzz.video";
const std::string kLabel = "video file " + kName;

bool named(const std::string& message) { return message.compare(0, kLabel.size(), kLabel) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VideoOptions options;
    options.maxFramePixels = 512 * 512;
    options.fit = size % 3 == 0 ? FrameFit::None : size % 3 == 1 ? FrameFit::Crop : FrameFit::Letterbox;
    std::string error;
    const auto video = VideoInput::openMemory({data, size}, kName, options, error);
    if (!video) {
        ZXREEL_FUZZ_CHECK(named(error), "a refused video is refused with a message naming it");
        return 0;
    }
    const int64_t count = video->frameCount();
    ZXREEL_FUZZ_CHECK(count >= 1, "an opened video has a frame");

    static auto picture = std::make_unique<Picture>();
    static auto again = std::make_unique<Picture>();
    // On from the start, far on, back, and the end.
    const int64_t frames[] = {0, 1, 2, count - 1, count / 2, 1, count};
    for (const int64_t n : frames) {
        error.clear();
        const auto r = video->readFrame(n, *picture, error);
        if (n >= count) {
            ZXREEL_FUZZ_CHECK(r == VideoInput::Read::NoSuchFrame, "the frame after the last is no such frame");
            continue;
        }
        ZXREEL_FUZZ_CHECK(r != VideoInput::Read::NoSuchFrame, "every frame below the count exists");
        if (r == VideoInput::Read::Failed) {
            ZXREEL_FUZZ_CHECK(named(error), "a failed frame has a message naming the video");
            continue;
        }
        if (n == 0) {
            // The same frame again, as a preview asks for it.
            ZXREEL_FUZZ_CHECK(video->readFrame(n, *again, error) == VideoInput::Read::Frame && *again == *picture,
                              "a frame read twice is the same picture");
        }
    }

    std::string notice;
    const auto sound = video->openSound(notice);
    ZXREEL_FUZZ_CHECK(sound || notice.find(kLabel) != std::string::npos, "silence comes with a notice naming the video");
    if (sound) {
        std::vector<int16_t> block(8192, 1);
        size_t total = 0;
        for (size_t got; total < 4 * 44100 && (got = sound->fill(block.data(), block.size())) > 0; total += got) {
            ZXREEL_FUZZ_CHECK(got <= block.size(), "no more samples than asked for");
            if (total == 0 && got >= 2) ZXREEL_FUZZ_CHECK(block[0] == 0 && block[1] == 0, "the sound starts with a silent pair");
        }
    }
    return 0;
}
